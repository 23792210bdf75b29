/*
 * Drives the category-list generator page. page checks the purview and static mode, then either
 * shows the start page (menu) or runs a generation (run). A run selects categories from the posted
 * id range, from the flagged ones, or from all of them. It calls the section's ListCategory for
 * each category with the chosen orders, and it clears a category's isUpdate only when that call
 * returns Written. The progress callback built in page reads listed_ and count_ through
 * outcome_line, so run must set both before it reports each item. The run's end link carries num,
 * D, order, type=ok and bad back to menu for its summary.
 */
#include "publish/list_run.h"

#include "publish/outputs.h"

#include <vector>

#include "host/recordset.h"
#include "host/text.h"
#include "publish/generator_page.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"
#include "publish/run_lock.h"

namespace orvane::publish {

using host::Variant;

// Matches the posted value against each keyword exactly. No match, an empty value included,
// returns the span's front(), so callers pass at least one order.
const ListOrder& list_order_of(std::span<const ListOrder> orders, const std::string& value) {
    for (const auto& order : orders)
        if (value == order.keyword) return order;
    return orders.front();
}

void ListRunner::page(float started, const std::string& buttons, const ListCategory& list) {
    c_.check.set_AdminChk(Variant(section_.list_purview));
    c_.check.Check_();
    c_.kernel.admin_header();
    // The row callback ignores the outcome the report passes in. It rebuilds the line from listed_
    // and count_, which run sets just before each report.item call.
    ProgressPage progress(c_.response, {"生成进度：", 2, "分类", "1", [&](RunReport::Outcome, const std::string& name) {
                                            return progress_row("90%", " 　" + outcome_line(host::html_encode(name)));
                                        }});
    RunReport& report = report_for(c_.page, progress);
    // Only static mode writes files; any other page mode (or a broken setting) refuses.
    if (!static_mode(c_.kernel)) {
        refuse_dynamic_mode(c_.check, report);
        return;
    }
    // Only an action that is exactly Create after trimming starts a run. Anything else, no action
    // included, shows the start page.
    if (host::trim(c_.request("action").text()) == "Create") run(report, started, list);
    else menu(buttons);
    c_.kernel.admin_footer();
}

std::string ListRunner::outcome_line(const std::string& name) const {
    const std::string list = std::string(section_.list_run.list_noun) + " [" + name + "]";
    // Written shows count_ as the category's record count. Missing and NotWritten print in red,
    // and NotWritten means the flag stays set for the next run.
    switch (listed_) {
    case ListOutcome::Written:
        return "生成" + list + " 完成； 共有" + section_.noun + " [" + count_ + "] 个。";
    case ListOutcome::Missing:
        return "<font color=red>" + list + " Sorry！没有找到任何" + section_.noun +
               "信息。或者您选择了错误的系统参数!</font>";
    case ListOutcome::NotWritten:
        break;
    }
    return "<font color=red>" + list + " 的页面没有写入，分类保持待更新。</font>";
}

void ListRunner::menu(const std::string& buttons) {
    const ListRunTexts& texts = section_.list_run;
    std::string total;
    // A failing count query leaves total empty, so both totals on the page show blank instead of
    // stopping the page.
    host::ignore_errors([&] {
        total = c_.kernel.Execute(std::string("select count(") + section_.category_id + ") from [" +
                                  section_.categories + "]")
                    ->field(Variant(0))
                    .text();
    });
    std::string message;
    // type=ok arrives on the link that report.end builds after a run, carrying num, bad and the
    // start time D. The posted num is HTML-encoded before it goes into the page.
    if (c_.request("type").text() == "ok") {
        message = std::string("<b>") + texts.result + "<font color=\"#FF0000\">" +
                  host::html_encode(c_.request("num").text()) + "</font>个" + unwritten_note(c_.request("bad")) +
                  ",共有分类<font color=\"#FF0000\">" + total + "</font>个,总费时<font color=\"#FF0000\">" +
                  run_seconds(c_.request("D")) + "</font>秒,完成时间" + host::Date::now().full_text() + "</b>";
    }
    std::string html = std::string("<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 "
                                   "class=tableBorder>\r\n<tr><th colspan=2>") +
                       texts.heading + "</th></tr>\r\n<tr><td class=forumRowHighlight colspan=2 align=center>" +
                       message + "</td></tr>\r\n<tr><td class=forumRow colspan=2><font color=\"#FF0000\">说明：</font><BR>" +
                       texts.note + "</td></tr>\r\n";
    std::string radios;
    // Only the first order's radio is checked, because radios is still empty only for it. The All
    // choice comes last and is never preselected.
    for (const auto& order : orders_)
        radios += "<input type=\"radio\" name=\"order\" value=\"" + order.keyword + "\"" +
                  (radios.empty() ? " checked" : "") + ">" + order.label + "<BR>";
    radios += std::string("<input type=\"radio\" name=\"order\" value=\"") + kAllOrders + "\">" + texts.all_orders +
              "<BR>";
    html += form_row(
        c_.kernel.Session(), "?action=Create", texts.form_label,
        radios + kGenerateSubmit +
            " <input type=\"checkbox\" name=\"type\" value=\"all\" checked>选择生成全部，否则只生成更新过的分类");
    // The second form posts seid=1, which run reads as a request for the inclusive StartID..EndID
    // range instead of the flag or type choice.
    html += form_row(c_.kernel.Session(), "?action=Create&seid=1", "按分类ID生成",
                     std::string("开始ID：<input type=\"text\" name=\"StartID\" size=6 value=\"1\"> "
                                 "结束ID：<input type=\"text\" name=\"EndID\" size=6 value=\"10\">") +
                         kGenerateSubmit);
    html += buttons;
    html += "<tr><td class=forumRow colspan=2> (共有 <font color=\"#FF3300\"><B>" + total +
            "</B></font> 页)</td></tr>\r\n</table>\r\n";
    c_.response.Write(html);
}

std::set<long> ListRunner::flagged_records() {
    std::set<long> ids;
    host::ignore_errors([&] {
        // Collects records flagged as changed (kRecordChanged) or with only their text changed
        // (kTextChanged). An error part way through keeps the ids read before it.
        for (auto rs = open_keyset(c_.connection, c_.kernel,
                                   std::string("select ") + section_.record_id + " from " + section_.records +
                                       " where isUpdate in (" + std::to_string(kRecordChanged) + "," +
                                       std::to_string(kTextChanged) + ")");
             !rs->eof(); rs->MoveNext())
            ids.insert(long_field(*rs, section_.record_id));
    });
    return ids;
}

void ListRunner::run(RunReport& report, float started, const ListCategory& list) {
    c_.kernel.CheckFso();
    // The range is used only when seid=1. posted_id_range is handed the report and response along
    // with the request.
    const auto [start_id, end_id] = posted_id_range(report, c_.request, c_.response);
    // The lock is held as a local for the whole run and released when run returns.
    const auto lock = hold_run(*c_.kernel.context(), report);
    write_progress_head(c_.response, std::string("<b><font color=\"#FF0000\">  ") + section_.list_run.progress +
                                         ", 此操作可能要持续几分钟，请稍候......</font></b><BR>\r\n");
    const std::string order_value = c_.request("order").text();
    const bool all_orders = order_value == kAllOrders;
    const ListOrder& one_order = list_order_of(orders_, order_value);
    // For one order, the span points at the single matching element of orders_, so list sees a
    // span in either case.
    const std::span<const ListOrder> orders = all_orders ? orders_ : std::span(&one_order, 1);

    const std::string id = section_.category_id;
    std::string sql = "select " + id + "," + section_.category_name + "," + section_.category_count + ",isUpdate from [" +
                      section_.categories + "] ";
    // With seid=1 the run takes the inclusive id range. Otherwise an unchecked all box limits it
    // to categories whose isUpdate is not 0. Both sort by id ascending. Example: StartID 3 and
    // EndID 5 give where id >= 3 and id <= 5.
    if (c_.request("seid").text() == "1")
        sql += "where " + id + " >= " + std::to_string(start_id) + " and " + id + " <= " + std::to_string(end_id) + " ";
    else if (c_.request("type").text() != "all")
        sql += "where isUpdate <> 0 ";
    sql += "order by " + id + " asc";

    struct Item {
        long id;
        std::string name, count;
        bool rows_only;  // only the rows of flagged records changed
    };
    std::vector<Item> items;
    host::ignore_errors([&] {
        // Rows are copied into items before any page is written, so clearing flags later in the
        // loop does not touch the recordset being read.
        for (auto rs = open_keyset(c_.connection, c_.kernel, sql); !rs->eof(); rs->MoveNext())
            items.push_back({long_field(*rs, id.c_str()), text_field(*rs, section_.category_name),
                             text_field(*rs, section_.category_count), long_field(*rs, "isUpdate") == kRowsOnly});
    });
    // The records whose rows changed; a category marked for its rows while
    // none is flagged any more (their pages were written first) is written
    // whole.
    const std::set<long> stale = flagged_records();
    // With no categories the loop does nothing, and the report gets a total and an end of 0.
    if (items.empty()) c_.response.Write("Sorry！没有找到任何分类。或者分类没有更新!");

    const long n = static_cast<long>(items.size());
    report.total(n);
    long i = 1, written = 0;
    for (const auto& item : items) {
        // A client that went away ends the response before the next category. The flush pushes the
        // progress so far to the browser.
        if (!c_.response.IsClientConnected()) c_.response.End();
        c_.response.Flush();
        // A rows-only category gets the stale set only while some record is still flagged. With an
        // empty set it is passed null and written whole.
        listed_ = list(item.id, orders, report, item.rows_only && !stale.empty() ? &stale : nullptr);
        count_ = item.count;
        // A category that failed is taken up again by the next run.
        if (listed_ == ListOutcome::Written)
            host::ignore_errors([&] {
                c_.kernel.Execute(std::string("update ") + section_.categories + " set isUpdate = 0 where " + id +
                                  "=" + std::to_string(item.id));
            });
        // Example: 5 categories of which 4 return Written give num=4 and bad=1 in the end link.
        written += listed_ == ListOutcome::Written;
        report.step(i++);
        report.item(listed_ == ListOutcome::Written ? RunReport::Outcome::Written : RunReport::Outcome::Failed,
                    item.name);
    }
    // menu reads this query string back on the next request: num and bad for the counts, D for the
    // elapsed seconds.
    report.end(n, "?num=" + std::to_string(written) + "&D=" + host::number_text(started) + "&order=" +
                      (all_orders ? std::string(kAllOrders) : one_order.keyword) + "&type=ok&bad=" +
                      std::to_string(n - written));
}

}  // namespace orvane::publish
