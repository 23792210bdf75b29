// Create_SoftInfo: set-up, the generator page and the dynamic page. The
// rendering of one page and its value builders are in
// create_softinfo_page.cpp.
#include "publish/software/create_softinfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "publish/generator_page.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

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

Create_SoftInfo::Create_SoftInfo(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    if (!bound()) return;
    ignore_errors([&] { kernel->LoadTemplates("softinfo"); });
    ads_.emplace(Server(), kAdColumn);
}

const host::Members<Create_SoftInfo>& Create_SoftInfo::members() {
    using Self = Create_SoftInfo;
    using Args = std::span<Variant>;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_CreateSoftInfo", [](Self& s, Args) { s.Init_CreateSoftInfo(); return Variant(); })
            .method("CreateSoftInfo", [](Self& s, Args a) { return s.CreateSoftInfo(host::arg(a, 0)); })
            .method("GetSoftInfo", [](Self& s, Args) { s.GetSoftInfo(); return Variant(); })
            .property("Written", [](Self& s, Args) { return Variant(s.Written()); })
            .property("Hidden", [](Self& s, Args) { return Variant(s.Hidden()); });
        return m;
    }();
    return table;
}

std::string Create_SoftInfo::setting(std::int16_t i) const {
    std::string value;
    ignore_errors([&] { value = kernel->Setting(i); });
    return value;
}

bool Create_SoftInfo::static_mode() const { return publish::static_mode(*kernel); }

// Opened keyset and read-only, so the record count is known.
std::shared_ptr<host::Recordset> Create_SoftInfo::query(const std::string& sql) {
    return publish::open_keyset(Conn, *kernel, sql);
}

// ---- the generator page ----------------------------------------------------

void Create_SoftInfo::Init_CreateSoftInfo() {
    check->set_AdminChk(Variant("32"));
    check->Check_();
    Response().Buffer = true;
    Server().ScriptTimeout = 99999;
    publish::ProgressPage page(Response(), {"完成进度：", 2, "软件", "2", [&](publish::RunReport::Outcome,
                                                                            const std::string& name) {
                                   return publish::progress_row("90%", "　  " + outcome_line(host::html_encode(name)));
                               }});
    publish::RunReport& report = publish::report_for(*context(), page);
    if (!static_mode()) {
        publish::refuse_dynamic_mode(*check, report);
        return;
    }
    kernel->admin_header();
    const std::string action = host::trim(Request()("action").text());
    if (action == "Create") CreateBatch(report);
    else if (action == "update") MarkAllForUpdate();
    else CreateMenu();
    kernel->admin_footer();
}

void Create_SoftInfo::CreateMenu() {
    std::string message;
    if (Request()("type").text() == "ok") {
        message = "操作成功:共生成页面<font color=\"#FF0000\">" + host::html_encode(Request()("num").text()) +
                  "</font>个" + publish::unwritten_note(Request()("bad")) + ",总费时<font color=\"#FF0000\">" +
                  publish::run_seconds(Request()("D")) +
                  "</font>秒,完成时间" + host::Date::now().full_text();
    }
    std::string total;
    ignore_errors([&] { total = query("select count(*) from OV_softinfo")->field(Variant(0)).text(); });
    const auto today = host::Date::now().parts();

    std::string html = "<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
                       "<tr><th colspan=2>批量生成软件下载HTML页</th></tr>\r\n"
                       "<tr><td class=forumRowHighlight colspan=2 align=center>" + message + "</td></tr>\r\n";
    html += publish::form_row("?action=Create&type=date", "按日期生成下载Html页",
                     "<select name=\"datYear\">" + options(2001, today.year, today.year) + "</select>年 " +
                         "<select name=\"datMonth\">" + options(1, 12, today.month) + "</select>月 " +
                         "<select name=\"datDay\">" + options(1, 31, today.day) + "</select>日" + publish::kGenerateSubmit);
    html += publish::form_row("?action=Create&type=new", "按个数生成下载Html页",
                     std::string("<input type=\"text\" name=\"newnum\" size=10 value=\"1\">") + publish::kGenerateSubmit +
                         " *将按最近更新的顺序生成");
    html += publish::form_row("?action=Create&type=seid", "按软件ID生成下载Html页",
                     std::string("开始ID：<input type=\"text\" name=\"StartID\" size=6 value=\"1\"> "
                                 "结束ID：<input type=\"text\" name=\"EndID\" size=6 value=\"10\">") + publish::kGenerateSubmit);
    html += publish::form_row("?action=Create", "生成全部下载HTML页",
                     std::string(publish::kGenerateSubmit) +
                         " <input type=\"radio\" name=\"type\" value=\"update\" checked>生成已更新"
                         " <input type=\"radio\" name=\"type\" value=\"all\">生成全部");
    html += publish::form_row("?action=update", "更新全部软件",
                     "<input type=\"submit\" name=\"Submit\" value=\"更新全部软件\" class=button>");
    html += publish::generator_buttons_row();
    html += "<tr><td class=forumRow colspan=2> (共有软件 <font color=\"#FF3300\"><B>" + total +
            "</B></font> 个)</td></tr>\r\n</table>\r\n";
    Response().Write(html);
}

void Create_SoftInfo::MarkAllForUpdate() {
    kernel->Execute("update OV_SoftInfo set isUpdate=1");
    const std::string back = Request().ServerVariables("HTTP_REFERER");
    Response().Redirect(back.empty() ? "Create_SoftInfo.asp" : back);
}

// The selection of this request. A value that would go into the statement
// and is not a whole number (or a day that does not exist) ends the request.
Create_SoftInfo::Selection Create_SoftInfo::select_records(publish::RunReport& report) {
    Selection sel;
    auto req = [&](const char* name) { return Request()(name).text(); };
    sel.type = req("type");
    sel.seid = req("seid");
    sel.StartID = req("StartID");
    sel.EndID = req("EndID");
    sel.update = req("update");
    sel.newnum = req("newnum");
    sel.datYear = req("datYear");
    sel.datMonth = req("datMonth");
    sel.datDay = req("datDay");
    if (sel.type == "date") {
        const auto y = whole_number(sel.datYear), m = whole_number(sel.datMonth),
                   d = whole_number(sel.datDay);
        const bool valid = y && m && d && *y >= 1900 && *y <= 9999 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= 31 &&
                           host::Date::from_parts(*y, *m, *d).parts().day == *d;
        if (!valid) publish::refuse_request(report, Response(), "对不起!你选择的日期不正确，请重新选择。");
        if (kernel->isSqlDataBase == 1) {
            const double today = std::floor(host::Date::now().serial);
            const long days = static_cast<long>(today - host::Date::from_parts(*y, *m, *d).serial);
            sel.where = "datediff(d,SoftTime,getdate())=" + std::to_string(days);
        } else {
            sel.where = "softTime like '%" + std::to_string(*y) + "-" + std::to_string(*m) + "-" + std::to_string(*d) +
                        "%'";
        }
    } else if (sel.type == "new") {
        const auto n = whole_number(sel.newnum);
        if (!n || *n <= 0 || *n > INT16_MAX) {
            // Nothing to take: back to where the form was.
            report.nothing_to_do(Request().ServerVariables("HTTP_REFERER"));
            Response().End();
        }
        sel.by_last_id = false;
        sel.sql = "select top " + std::to_string(*n) +
                  " softid,SoftName,SoftVer from OV_softinfo order by softTime desc,softid desc";
    } else if (sel.type == "all") {
        sel.where = "1=1";
    } else if (sel.type == "update") {
        sel.where = "isUpdate=1";
    } else if (sel.type == "seid") {
        const auto from = whole_number(sel.StartID), to = whole_number(sel.EndID);
        if (!from || !to) publish::refuse_request(report, Response(), "对不起!开始ID和结束ID必须是数字，请重新输入。");
        sel.where = "softid >= " + std::to_string(*from) + " and softid <= " + std::to_string(*to);
    } else {
        sel.by_last_id = false;  // no selection: nothing to write
    }
    return sel;
}

// This request's rows, with one row more than a request takes when there
// is one, so the request knows whether the run goes on. A selection going
// down the ids reads only the next slice below the last id done, so every
// request costs the same however large the selection; "new" is bounded by
// its count and positioned by row number.
std::shared_ptr<host::Recordset> Create_SoftInfo::open_slice(const Selection& sel, long p) {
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
    if (const auto last = whole_value(Request()("lastid"))) where += " and softid < " + std::to_string(*last);
    ignore_errors([&] {
        rs = query("select top " + std::to_string(kSliceSize + 1) + " softid,SoftName,SoftVer from OV_softinfo where " +
                   where + " order by softid desc");
    });
    return rs;
}

// How many records the whole selection holds; `rs` is this request's rows,
// which hold the whole of a selection positioned by row number.
long Create_SoftInfo::selection_size(const Selection& sel, host::Recordset* rs) {
    long n = 0;
    if (!sel.by_last_id) {
        if (rs && rs->is_open() && !rs->eof()) ignore_errors([&] { n = rs->RecordCount(); });
        return n;
    }
    ignore_errors([&] { n = query("select count(*) from OV_softinfo where " + sel.where)->field(Variant(0)).to_long(); });
    return n;
}

// The records whose pages were written, and those in the recycle bin (their
// page is not public), get their regeneration flag cleared in one statement
// per request, also when the request ends early.
class Create_SoftInfo::ClearedFlags {
public:
    explicit ClearedFlags(DownLoad_Cls& kernel) : kernel_(kernel) {}
    ClearedFlags(const ClearedFlags&) = delete;
    ClearedFlags& operator=(const ClearedFlags&) = delete;
    ~ClearedFlags() {
        try {
            flush();
        } catch (...) {
        }
    }
    void add(long softid) { ids_ += (ids_.empty() ? "" : ",") + std::to_string(softid); }
    void flush() {
        if (ids_.empty()) return;
        const std::string ids = std::move(ids_);
        ids_.clear();
        ignore_errors([&] { kernel_.Execute("update OV_Softinfo set isUpdate = 0 where softid in (" + ids + ")"); });
    }

private:
    DownLoad_Cls& kernel_;
    std::string ids_;
};

std::string Create_SoftInfo::outcome_line(const std::string& item) const {
    switch (outcome_) {
    case Outcome::Written:
        return "生成软件 [" + item + "] 完成。";
    case Outcome::Hidden:
        return "<font color=#999999>软件 [" + item + "] 在回收站中，不生成页面。</font>";
    case Outcome::NoCategory:
        return "<font color=red>软件 [" + item + "] 没有生成页面：找不到它的分类。</font>";
    case Outcome::NotWritten:
        return "<font color=red>软件 [" + item + "] 没有生成页面：文件 [" + host::html_encode(unwritten_file_) +
               "] 没有写入，请检查网站目录的写入权限和磁盘空间。</font>";
    case Outcome::BadId:
        break;
    }
    return "<font color=red>软件 [" + item + "] 没有生成页面。</font>";
}

void Create_SoftInfo::CreateBatch(publish::RunReport& report) {
    kernel->CheckFso();
    publish::posted_id_range(report, Request(), Response());

    publish::write_progress_head(Response(),
                                 "<b><font color=\"RED\">正在生成软件下载页的HTML文件,请稍候......</font></b><BR>\r\n");
    const double T0 = seconds_since_midnight();
    const auto sel = select_records(report);

    // The run's state as the previous request handed it on.
    RunState run;
    run.D = T0;
    auto carried = [&](const char* name) { return whole_value(Request()(name)).value_or(-1); };
    if (const long p = carried("p"); p >= 1) {
        run.p = p;
        const Variant d = Request()("D");
        if (d.is_numeric() && !host::trim(d.text()).empty()) ignore_errors([&] { run.D = d.to_double(); });
    }
    run.written = std::max(carried("num"), 0L);
    run.failed = std::max(carried("bad"), 0L);
    // The first request counts the selection; the "update" selection shrinks
    // as the run clears flags, so later requests keep the first count.
    const auto rs = open_slice(sel, run.p);
    const long given_total = carried("total");
    run.N = run.p > 1 && given_total >= 0 ? given_total : selection_size(sel, rs.get());
    report.total(run.N);
    const bool has_rows = rs && rs->is_open() && !rs->eof();
    long done = 0;
    bool more = false;
    ClearedFlags cleared(*kernel);
    in_batch_ = true;
    if (has_rows) {
        while (!rs->eof()) {
            if (done == kSliceSize) {
                more = true;  // the row past the slice: the next request starts there
                break;
            }
            if (!Response().IsClientConnected()) Response().End();
            Response().Flush();
            const Variant softid = rs->field(Variant("softid"));
            const std::string name = rs->field(Variant("SoftName")).text(), ver = rs->field(Variant("SoftVer")).text();
            CreateSoftInfo(softid);
            ignore_errors([&] { run.last_id = softid.to_long(); });
            if (outcome_ == Outcome::Written || outcome_ == Outcome::Hidden) cleared.add(run.last_id);
            if (outcome_ == Outcome::Written) ++run.written;
            else if (outcome_ != Outcome::Hidden) ++run.failed;
            ++done;
            report.step(kSliceSize * (run.p - 1) + done);
            report.item(outcome_ == Outcome::Written  ? publish::RunReport::Outcome::Written
                        : outcome_ == Outcome::Hidden ? publish::RunReport::Outcome::LeftOut
                                                      : publish::RunReport::Outcome::Failed,
                        name + "  " + ver);
            rs->MoveNext();
        }
    }
    in_batch_ = false;
    cleared.flush();
    if (rs) ignore_errors([&] { rs->Close(); });
    finish_slice(report, sel, more, run, kSliceSize * (run.p - 1) + done);
}

// Either the next request of the run or the start page with the result.
void Create_SoftInfo::finish_slice(publish::RunReport& report, const Selection& sel, bool more, const RunState& run,
                                   long items) {
    auto enc = [&](const std::string& v) { return Server().URLEncode(v); };
    const std::string counts = "&num=" + std::to_string(run.written) + "&D=" + host::number_text(run.D) +
                               "&bad=" + std::to_string(run.failed);
    if (more) {
        std::string url = "?action=Create&type=" + enc(sel.type) + "&seid=" + enc(sel.seid) + "&StartID=" + enc(sel.StartID) +
              "&EndID=" + enc(sel.EndID) + "&update=" + enc(sel.update) + "&newnum=" + enc(sel.newnum) +
              "&datYear=" + enc(sel.datYear) + "&datMonth=" + enc(sel.datMonth) + "&datDay=" + enc(sel.datDay) +
              counts + "&total=" + std::to_string(run.N) + "&p=" + std::to_string(run.p + 1);
        if (sel.by_last_id && run.last_id) url += "&lastid=" + std::to_string(run.last_id);
        report.next_request(url);
    } else {
        report.end(items, "?type=ok" + counts + "&p=" + std::to_string(run.p + 1));
    }
}

// ---- the dynamic page ------------------------------------------------------

void Create_SoftInfo::GetSoftInfo() {
    if (!static_mode()) {
        const Variant id = Request()("id");
        const std::string text = host::trim(id.text());
        if (!text.empty() && !id.is_numeric()) {
            Response().Write("错误的系统参数!ID必须是数字");
            Response().End();
        }
        const auto softid = whole_value(id);
        if (text.empty() || !softid || *softid == 0) {
            Response().Write("<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。");
            Response().End();
        }
        Response().Write(CreateSoftInfo(Variant(*softid)).text());
        return;
    }
    Response().Redirect(kernel->SetupDir + setting(6));
}

}  // namespace orvane
