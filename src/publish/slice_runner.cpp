#include "publish/slice_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/text.h"
#include "kernel/form_token.h"
#include "kernel/request_number.h"
#include "publish/generator_page.h"
#include "publish/record_reader.h"
#include "publish/run_lock.h"

namespace orvane::publish {

RunReport::Outcome run_outcome(PageOutcome outcome) {
    switch (outcome) {
    case PageOutcome::Written:
        return RunReport::Outcome::Written;
    case PageOutcome::Hidden:
        return RunReport::Outcome::LeftOut;
    default:
        return RunReport::Outcome::Failed;
    }
}

std::string page_outcome_line(const Section& section, PageOutcome outcome, const std::string& item,
                              const std::string& unwritten_file) {
    const std::string record = std::string(section.noun) + " [" + item + "]";
    switch (outcome) {
    case PageOutcome::Written:
        return "生成" + record + " 完成。";
    case PageOutcome::Hidden:
        return "<font color=#999999>" + record + " 在回收站中，不生成页面。</font>";
    case PageOutcome::NoCategory:
        return "<font color=red>" + record + " 没有生成页面：找不到它的分类。</font>";
    case PageOutcome::NotWritten:
        return "<font color=red>" + record + " 没有生成页面：文件 [" + host::html_encode(unwritten_file) +
               "] 没有写入，请检查网站目录的写入权限和磁盘空间。</font>";
    case PageOutcome::BadId:
        break;
    }
    return "<font color=red>" + record + " 没有生成页面。</font>";
}

using host::ignore_errors;
using host::Variant;

// One run's selection and the request values it carries along.
struct SliceRunner::Selection {
    std::string type;
    // Every selection but "new" goes down the ids: `where` is its condition
    // and each request continues below the last id done.
    std::string where;
    bool by_last_id = true;
    std::string sql;  // "new": the whole statement, positioned by row number
    std::string seid, StartID, EndID, update, newnum, datYear, datMonth, datDay;
};

// Where the run goes after this request and what it has done so far.
struct SliceRunner::RunState {
    long p = 1;        // this request's number
    double D = 0;      // the run's start time
    long N = 0;        // the whole selection's size, as the first request counted it
    long written = 0;  // pages written by the run
    long failed = 0;   // pages the run could not write
    long last_id = 0;  // the last record done
};

// The records whose pages were written, and those left out on purpose
// (their page is not public), get their regeneration flag cleared in one
// statement per request, also when the request ends early.
class SliceRunner::ClearedFlags {
public:
    ClearedFlags(DownLoad_Cls& kernel, const Section& section) : kernel_(kernel), section_(section) {}
    ClearedFlags(const ClearedFlags&) = delete;
    ClearedFlags& operator=(const ClearedFlags&) = delete;
    ~ClearedFlags() {
        try {
            flush();
        } catch (...) {
        }
    }
    void add(long id) { ids_ += (ids_.empty() ? "" : ",") + std::to_string(id); }
    void flush() {
        if (ids_.empty()) return;
        const std::string ids = std::move(ids_);
        ids_.clear();
        ignore_errors([&] {
            // Rows already clear are left alone (no new row version to write).
            kernel_.Execute(std::string("update ") + section_.records + " set isUpdate = 0 where isUpdate <> 0 and " +
                            section_.record_id + " in (" + ids + ")");
        });
    }

private:
    DownLoad_Cls& kernel_;
    const Section& section_;
    std::string ids_;
};

std::shared_ptr<host::Recordset> SliceRunner::query(const std::string& sql) {
    return open_keyset(c_.connection, c_.kernel, sql);
}

// The selection of this request. A value that would go into the statement
// and is not a whole number (or a day that does not exist) ends the request.
SliceRunner::Selection SliceRunner::select_records() {
    Selection sel;
    auto req = [&](const char* name) { return c_.request(name).text(); };
    sel.type = req("type");
    sel.seid = req("seid");
    sel.StartID = req("StartID");
    sel.EndID = req("EndID");
    sel.update = req("update");
    sel.newnum = req("newnum");
    sel.datYear = req("datYear");
    sel.datMonth = req("datMonth");
    sel.datDay = req("datDay");
    const std::string id = section_.record_id, time = section_.record_time;
    if (sel.type == "date") {
        const auto y = whole_number(sel.datYear), m = whole_number(sel.datMonth), d = whole_number(sel.datDay);
        const bool valid = y && m && d && *y >= 1900 && *y <= 9999 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= 31 &&
                           host::Date::from_parts(*y, *m, *d).parts().day == *d;
        if (!valid) refuse_request(report_, c_.response, "对不起!你选择的日期不正确，请重新选择。");
        if (c_.kernel.isSqlDataBase == 1) {
            const double today = std::floor(host::Date::now().serial);
            const long days = static_cast<long>(today - host::Date::from_parts(*y, *m, *d).serial);
            sel.where = "datediff(d," + time + ",getdate())=" + std::to_string(days);
        } else {
            sel.where = time + " like '%" + std::to_string(*y) + "-" + std::to_string(*m) + "-" + std::to_string(*d) +
                        "%'";
        }
    } else if (sel.type == "new") {
        const auto n = whole_number(sel.newnum);
        if (!n || *n <= 0 || *n > INT16_MAX) {
            // Nothing to take: back to where the form was.
            report_.nothing_to_do(c_.request.ServerVariables("HTTP_REFERER"));
            c_.response.End();
        }
        sel.by_last_id = false;
        sel.sql = "select top " + std::to_string(*n) + " " + columns() + " from " + section_.records + " order by " +
                  time + " desc," + id + " desc";
    } else if (sel.type == "all") {
        sel.where = "1=1";
    } else if (sel.type == "update") {
        // Any flag: the record changed, or what its page shows (see publish/outputs.h).
        sel.where = "isUpdate<>0";
    } else if (sel.type == "seid") {
        const auto from = whole_number(sel.StartID), to = whole_number(sel.EndID);
        if (!from || !to) refuse_request(report_, c_.response, "对不起!开始ID和结束ID必须是数字，请重新输入。");
        sel.where = id + " >= " + std::to_string(*from) + " and " + id + " <= " + std::to_string(*to);
    } else {
        sel.by_last_id = false;  // no selection: nothing to write
    }
    return sel;
}

std::string SliceRunner::columns() const {
    const std::string version = section_.record_version;
    return std::string(section_.record_id) + "," + section_.record_title + (version.empty() ? "" : "," + version);
}

// This request's rows, with one row more than a request takes when there
// is one, so the request knows whether the run goes on. A selection going
// down the ids reads only the next slice below the last id done, so every
// request costs the same however large the selection; "new" is bounded by
// its count and positioned by row number.
std::shared_ptr<host::Recordset> SliceRunner::open_slice(const Selection& sel, long p) {
    std::shared_ptr<host::Recordset> rs;
    if (!sel.by_last_id) {
        if (sel.sql.empty()) return rs;
        ignore_errors([&] {
            rs = query(sel.sql);
            for (long i = 0; i < kSliceSize * (p - 1) && !rs->eof(); ++i) rs->MoveNext();
        });
        return rs;
    }
    std::string where = sel.where;
    if (const auto last = whole_value(c_.request("lastid")))
        where += std::string(" and ") + section_.record_id + " < " + std::to_string(*last);
    ignore_errors([&] {
        rs = query("select top " + std::to_string(kSliceSize + 1) + " " + columns() + " from " + section_.records +
                   " where " + where + " order by " + section_.record_id + " desc");
    });
    return rs;
}

// How many records the whole selection holds; `rs` is this request's rows,
// which hold the whole of a selection positioned by row number.
long SliceRunner::selection_size(const Selection& sel, host::Recordset* rs) {
    long n = 0;
    if (!sel.by_last_id) {
        if (rs && rs->is_open() && !rs->eof()) ignore_errors([&] { n = rs->RecordCount(); });
        return n;
    }
    ignore_errors([&] {
        n = query(std::string("select count(*) from ") + section_.records + " where " + sel.where)
                ->field(Variant(0))
                .to_long();
    });
    return n;
}

void SliceRunner::run(const RenderRecord& render) {
    c_.kernel.CheckFso();
    posted_id_range(report_, c_.request, c_.response);
    auto lock = hold_run(*c_.kernel.context(), report_);

    write_progress_head(c_.response, std::string("<b><font color=\"RED\">") + section_.record_run.progress +
                                         "</font></b><BR>\r\n");
    const double T0 = seconds_since_midnight();
    const auto sel = select_records();

    // The run's state as the previous request handed it on.
    RunState run;
    run.D = T0;
    auto carried = [&](const char* name) { return whole_value(c_.request(name)).value_or(-1); };
    if (const long p = carried("p"); p >= 1) {
        run.p = p;
        const Variant d = c_.request("D");
        if (d.is_numeric() && !host::trim(d.text()).empty()) ignore_errors([&] { run.D = d.to_double(); });
    }
    run.written = std::max(carried("num"), 0L);
    run.failed = std::max(carried("bad"), 0L);
    // The first request counts the selection; the "update" selection shrinks
    // as the run clears flags, so later requests keep the first count.
    const auto rs = open_slice(sel, run.p);
    const long given_total = carried("total");
    run.N = run.p > 1 && given_total >= 0 ? given_total : selection_size(sel, rs.get());
    report_.total(run.N);
    const bool has_rows = rs && rs->is_open() && !rs->eof();
    const std::string version = section_.record_version;
    long done = 0;
    bool more = false;
    ClearedFlags cleared(c_.kernel, section_);
    if (has_rows) {
        while (!rs->eof()) {
            if (done == kSliceSize) {
                more = true;  // the row past the slice: the next request starts there
                break;
            }
            if (!c_.response.IsClientConnected()) c_.response.End();
            c_.response.Flush();
            const long id = long_field(*rs, section_.record_id);
            std::string name = text_field(*rs, section_.record_title);
            if (!version.empty()) name += "  " + text_field(*rs, version.c_str());
            const RunReport::Outcome outcome = render(id);
            run.last_id = id;
            if (outcome != RunReport::Outcome::Failed) cleared.add(id);
            if (outcome == RunReport::Outcome::Written) ++run.written;
            else if (outcome == RunReport::Outcome::Failed) ++run.failed;
            ++done;
            report_.step(kSliceSize * (run.p - 1) + done);
            report_.item(outcome, name);
            rs->MoveNext();
        }
    }
    cleared.flush();
    if (rs) ignore_errors([&] { rs->Close(); });
    finish(sel, more, run, kSliceSize * (run.p - 1) + done, lock ? &*lock : nullptr);
}

// Either the next request of the run or the start page with the result.
void SliceRunner::finish(const Selection& sel, bool more, const RunState& run, long items, RunLock* lock) {
    auto enc = [&](const std::string& v) { return c_.server.URLEncode(v); };
    const std::string counts = "&num=" + std::to_string(run.written) + "&D=" + host::number_text(run.D) +
                               "&bad=" + std::to_string(run.failed);
    if (!more) {
        if (lock) lock->end_run();
        report_.end(items, "?type=ok" + counts + "&p=" + std::to_string(run.p + 1));
        return;
    }
    // The run holds its kind until its next request comes, which names the run.
    std::string run_token;
    if (lock) {
        lock->keep_for_next_request();
        run_token = "&run=" + lock->holder();
    }
    std::string url = "?action=Create&type=" + enc(sel.type) + "&seid=" + enc(sel.seid) + "&StartID=" +
                      enc(sel.StartID) + "&EndID=" + enc(sel.EndID) + "&update=" + enc(sel.update) + "&newnum=" +
                      enc(sel.newnum) + "&datYear=" + enc(sel.datYear) + "&datMonth=" + enc(sel.datMonth) +
                      "&datDay=" + enc(sel.datDay) + counts + "&total=" + std::to_string(run.N) + run_token + "&p=" +
                      std::to_string(run.p + 1);
    if (sel.by_last_id && run.last_id) url += "&lastid=" + std::to_string(run.last_id);
    report_.next_request(form_token::in_address(c_.kernel.Session(), url));
}

// ---- the start page --------------------------------------------------------

namespace {

std::string options(int from, int to, int selected) {
    std::string html;
    for (int i = from; i <= to; ++i) {
        const std::string n = std::to_string(i);
        html += "<option value=\"" + n + "\"" + (i == selected ? " selected" : "") + ">" + n + "</option>";
    }
    return html;
}

}  // namespace

std::string record_run_menu(const Section& section, DownLoad_Cls& kernel, const host::Variant& connection,
                            const host::Request& request, const std::string& buttons) {
    std::string message;
    if (request("type").text() == "ok") {
        message = "操作成功:共生成页面<font color=\"#FF0000\">" + host::html_encode(request("num").text()) +
                  "</font>个" + unwritten_note(request("bad")) + ",总费时<font color=\"#FF0000\">" +
                  run_seconds(request("D")) + "</font>秒,完成时间" + host::Date::now().full_text();
    }
    std::string total;
    ignore_errors([&] {
        total = open_keyset(connection, kernel, std::string("select count(*) from ") + section.records)
                    ->field(Variant(0))
                    .text();
    });
    const auto today = host::Date::now().parts();
    const RecordRunTexts& t = section.record_run;

    std::string html = "<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
                       "<tr><th colspan=2>" + std::string(t.menu) + "</th></tr>\r\n"
                       "<tr><td class=forumRowHighlight colspan=2 align=center>" + message + "</td></tr>\r\n";
    html += form_row(kernel.Session(), "?action=Create&type=date", t.by_date,
                     "<select name=\"datYear\">" + options(2001, today.year, today.year) + "</select>年 " +
                         "<select name=\"datMonth\">" + options(1, 12, today.month) + "</select>月 " +
                         "<select name=\"datDay\">" + options(1, 31, today.day) + "</select>日" + kGenerateSubmit);
    html += form_row(kernel.Session(), "?action=Create&type=new", t.by_count,
                     std::string("<input type=\"text\" name=\"newnum\" size=10 value=\"1\">") + kGenerateSubmit +
                         " *将按最近更新的顺序生成");
    html += form_row(kernel.Session(), "?action=Create&type=seid", t.by_id,
                     std::string("开始ID：<input type=\"text\" name=\"StartID\" size=6 value=\"1\"> "
                                 "结束ID：<input type=\"text\" name=\"EndID\" size=6 value=\"10\">") +
                         kGenerateSubmit);
    html += form_row(kernel.Session(), "?action=Create", t.all,
                     std::string(kGenerateSubmit) +
                         " <input type=\"radio\" name=\"type\" value=\"update\" checked>生成已更新"
                         " <input type=\"radio\" name=\"type\" value=\"all\">生成全部");
    html += form_row(kernel.Session(), "?action=update", t.mark_all,
                     std::string("<input type=\"submit\" name=\"Submit\" value=\"") + t.mark_all + "\" class=button>");
    html += buttons;
    html += "<tr><td class=forumRow colspan=2> (共有" + std::string(section.noun) +
            " <font color=\"#FF3300\"><B>" + total + "</B></font> 个)</td></tr>\r\n</table>\r\n";
    return html;
}

void mark_all_for_update(const Section& section, DownLoad_Cls& kernel, const host::Request& request,
                         host::Response& response, const std::string& page) {
    kernel.Execute(std::string("update ") + section.records + " set isUpdate=1");
    const std::string back = request.ServerVariables("HTTP_REFERER");
    response.Redirect(back.empty() ? page : back);
}

}  // namespace orvane::publish
