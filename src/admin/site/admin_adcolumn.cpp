/*
 * Serves the advertisement admin page and the placement texts that other pages call through the
 * members table. Init_Adcolumn runs the admin check and writes the header and menu. It then
 * dispatches on the action field: batch statements and the kActions entries marked as changes run
 * only for a POST, while the other entries and the list run for any request. The placement methods
 * read the newest unlocked ads through newest and build markup with the ads helpers. Deleting
 * selected ads also deletes their image files, but only those below a configured upload folder.
 */
#include "admin/site/admin_adcolumn.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>

#include "admin/kit/batch.h"
#include "admin/kit/form_rows.h"
#include "admin/kit/list_page.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/kit/selection.h"
#include "host/connection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;
using ads::kBreak;

namespace {

// Rows per list page; list_rows stops at this count and list_page pages by it.
constexpr int kPageSize = 12;
// The list preview never draws an ad larger than 468 by 60 pixels.
constexpr long kPreviewWidth = 468;
constexpr long kPreviewHeight = 60;

// Labels of the ad kinds (AdsType), by value.
constexpr const char* kKindLabels[] = {"弹出广告",   "Banner广告",   "栏目广告",     "内容页广告",
                                       "浮动广告",   "左边固定广告", "右边固定广告", "其它位置广告"};

// The pages an ad is shown on (ColumnID), by value.
struct Column {
    const char* menu;
    const char* option;
    const char* caption;
};
// Indexed by ColumnID, so the order here must match the stored values; the static_assert ties the
// count to DownLoad_Cls.
constexpr Column kColumns[] = {
    {"栏目共用广告", "栏目共用广告", "栏目共用广告管理"}, {"下载首页", "下载首页广告", "下载首页广告管理"},
    {"下载列表", "下载列表页广告", "下载列表广告管理"},   {"软件信息", "下载信息页广告", "软件信息广告管理"},
    {"文章首页", "文章首页广告", "文章首页广告管理"},     {"文章列表", "文章列表页广告", "文章列表广告管理"},
    {"文章内容", "文章内容页广告", "文章内容广告管理"},   {"其它页面", "其它页面广告", "其它页面广告管理"},
};
constexpr long kColumnCount = static_cast<long>(std::size(kColumns));
static_assert(kColumnCount == DownLoad_Cls::kAdColumnCount);
constexpr long kKindCount = static_cast<long>(std::size(kKindLabels));

// Numeric columns of the ad form: a value that is not a whole number in
// [min, max] is stored as the fallback.
struct NumberField {
    const char* name;
    long fallback, min, max;
};
// The widest accepted size or margin, in either direction.
constexpr long kAny = 99999;
// A value outside its range falls back. For example, topmargin "abc" is stored as 100, AdsType 9
// as 1, and ColumnID -1 as 0. The AdsType and ColumnID ranges follow the two label tables.
constexpr NumberField kNumberFields[] = {
    {"Height", 0, 0, kAny},         {"Width", 0, 0, kAny},           {"topmargin", 100, -kAny, kAny},
    {"sidemargin", 100, -kAny, kAny}, {"topmargin1", 110, -kAny, kAny}, {"sidemargin1", 20, -kAny, kAny},
    {"topmargin2", 110, -kAny, kAny}, {"sidemargin2", 20, -kAny, kAny}, {"AdsType", 1, 0, kKindCount - 1},
    {"ColumnID", 0, 0, kColumnCount - 1}, {"LinkType", 0, 0, 2},
};

// Settings rows of the form by kind; kinds without settings have an empty
// row so the client script finds one for every index.
struct SettingsRow {
    const char* label;
    const char* side_label;
    const char* side_field;
    const char* top_field;
};
// Indexed by AdsType. Only kinds 0, 5 and 6 carry margin fields, and each row's id, settable0 and
// so on, matches the kind index that the page script compares with.
constexpr SettingsRow kSettingsRows[] = {
    {"弹出广告设置:", "边距：", "sidemargin", "topmargin"},
    {}, {}, {}, {},
    {"左边固定广告设置:", "左边距：", "sidemargin1", "topmargin1"},
    {"右边固定广告设置:", "右边距：", "sidemargin2", "topmargin2"},
    {},
};

// A negative or unknown kind gets the last label, and kind 7 gets it as well.
const char* kind_label(long kind) { return kind >= 0 && kind < kKindCount - 1 ? kKindLabels[kind] : kKindLabels[7]; }

// Option values are the ColumnID numbers "0" to "7", so a posted value passes the range check in
// kNumberFields or move_selected.
std::vector<kit::Choice> column_choices() {
    std::vector<kit::Choice> out;
    for (long i = 0; i < kColumnCount; ++i) out.push_back({std::to_string(i), kColumns[i].option});
    return out;
}

// Margin and size boxes are 6 characters wide and take at most 5, which fits any value up to kAny.
std::string margin_input(const char* name, const std::string& value, std::string_view attributes = {}) {
    return kit::text_input({.name = name, .value = value, .size = 6, .max_length = 5, .attributes = attributes});
}

// The fields the save step refuses empty: marked, and checked by the browser too.
constexpr const char* kRequiredMark = " <font color=red>*</font>";
constexpr std::string_view kRequired = "required";

// Operations on the ticked ads that are one statement each.
constexpr kit::BatchStatement kBatch[] = {
    {"islock", "update OV_AdColumn set isLock = 1 where id in ({ids})"},
    {"unlock", "update OV_AdColumn set isLock = 0 where id in ({ids})"},
    {"indate", "update OV_AdColumn set AdsTime = {now} where id in ({ids})"},
};

// The position settings of the popup and the fixed layers, one row per kind.
std::string settings_rows(const ads::Ad& ad) {
    // This table parallels kSettingsRows: entry i gives the side and top values for settings row
    // i.
    const std::string margins[][2] = {{ad.side, ad.top}, {}, {}, {}, {}, {ad.side1, ad.top1}, {ad.side2, ad.top2}, {}};
    std::string out;
    for (std::size_t i = 0; i < std::size(kSettingsRows); ++i) {
        const SettingsRow& row = kSettingsRows[i];
        const std::string row_id = "settable" + std::to_string(i);
        // A kind without settings still gets a hidden, empty row, so getElementById finds a row
        // for each index.
        if (!row.label) {
            out += "<tr id=\"" + row_id + "\" style=\"display:none\"><td colspan=2></td></tr>\r\n";
            continue;
        }
        out += kit::form_row(row.label,
                             std::string(row.side_label) + margin_input(row.side_field, margins[i][0]) + " 上边距：" +
                                 margin_input(row.top_field, margins[i][1]),
                             row_id);
    }
    return out;
}

std::string link_type_radios(long checked) {
    const char* labels[] = {"图片", "FLASH", "代码"};
    return kit::radio_group("LinkType", kit::numbered_choices(labels), std::to_string(checked));
}

// What the form shows for a new ad.
ads::Ad new_ad() {
    ads::Ad ad;
    ad.kind = 1;
    ad.side = ad.top = "100";
    ad.side1 = ad.side2 = "20";
    ad.top1 = ad.top2 = "110";
    ad.link_url = "http://";
    return ad;
}

long clipped(const std::string& size, long limit) {
    // Text that is not a whole number counts as 0. With a limit of 468, "728" gives 468 and "300"
    // stays 300.
    const long n = whole_number(size).value_or(0);
    return std::min(n, limit);
}

// Whether `file` lies below `folder` (both physical, links resolved).
bool lies_below(const std::filesystem::path& file, const std::filesystem::path& folder) {
    // Whole path components are compared, so /up/a.gif lies below /up, but /upload/a.gif does not,
    // and /up does not lie below itself.
    const auto [f, r] = std::mismatch(file.begin(), file.end(), folder.begin(), folder.end());
    return r == folder.end() && f != file.end();
}

std::filesystem::path resolved(const std::string& physical) {
    std::error_code ec;
    // Resolves .. and links over the part of the path that exists. On error, the empty path makes
    // callers treat the file as outside every folder.
    auto p = std::filesystem::weakly_canonical(physical, ec);
    if (ec) return {};
    // A trailing separator leaves an empty last component; dropping it keeps the component
    // comparison in lies_below aligned.
    if (p.filename().empty()) p = p.parent_path();
    return p;
}

}  // namespace

Admin_Adcolumn::Admin_Adcolumn(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_Adcolumn>& Admin_Adcolumn::members() {
    using Self = Admin_Adcolumn;
    using Args = std::span<Variant>;
    // The table is built once, on first use, and shared by every instance.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        // These are the names the page scripts call; arguments are taken by position through
        // host::arg.
        m.method("Init_Adcolumn", [](Self& s, Args) { s.Init_Adcolumn(); return Variant(); })
            .method("RunScriptAds", [](Self& s, Args a) { return Variant(s.RunScriptAds(host::arg(a, 0))); })
            .method("BannerAds", [](Self& s, Args a) { return Variant(s.BannerAds(host::arg(a, 0))); })
            .method("AdsColumn",
                    [](Self& s, Args a) { return Variant(s.AdsColumn(host::arg(a, 0), host::arg(a, 1))); })
            .method("ScriptFloatAds", [](Self& s, Args a) { return Variant(s.ScriptFloatAds(host::arg(a, 0))); })
            .method("ScriptFixedAds", [](Self& s, Args a) { return Variant(s.ScriptFixedAds(host::arg(a, 0))); });
        return m;
    }();
    return table;
}

// ---- placement texts ----

void Admin_Adcolumn::count_statement() { kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1); }

std::shared_ptr<host::Recordset> Admin_Adcolumn::open(const std::string& statement, long lock) {
    auto rs = std::make_shared<host::Recordset>();
    // A keyset cursor, so that RecordCount and Move work for the list's paging.
    rs->Open(statement, Conn.as<host::Connection>(), host::Recordset::Keyset, lock);
    count_statement();
    return rs;
}

// A column that is not a whole number gives no ads. The statement includes ColumnID 0 with the
// requested column, so shared ads appear on every page. The kinds text is spliced into the SQL,
// and callers pass only fixed text or a formatted whole number.
std::vector<ads::Ad> Admin_Adcolumn::newest(const Variant& column, const std::string& kinds, int limit) {
    std::vector<ads::Ad> found;
    const auto c = whole_value(column);
    if (!c) return found;
    // Any database error stops the reading, and whatever rows were read before it are still
    // returned.
    host::ignore_errors([&] {
        auto rs = open("select Top " + std::to_string(limit) + " * from OV_Adcolumn where " + kinds +
                       " And isLock = 0 And ColumnID in (0, " + std::to_string(*c) + ") order by AdsTime desc, id desc");
        for (; rs->is_open() && !rs->eof(); rs->MoveNext()) found.push_back(ads::read_ad(*rs));
    });
    return found;
}

std::string Admin_Adcolumn::RunScriptAds(const Variant& ColumnID) {
    const auto found = newest(ColumnID, "AdsType = 0", 1);
    if (found.empty()) return {};
    const ads::Ad& ad = found.front();
    // The window name runads plus the id gives each popup ad its own window.
    const std::string id = std::to_string(ad.id);
    const std::string features = "toolbar=no,location=no,directories=no,status=no,menubar=no,scrollbars=no,width=" +
                                 ad.width + ",height=" + ad.height + ",top=" + ad.top + ",left=" + ad.side;
    // Both the install folder and the feature list are escaped for a double-quoted script string.
    return "<SCRIPT language=javascript>window.open(\"" + escape::script_string(kernel->SetupDir) + "runads.asp?id=" + id +
           "\",\"runads" + id + "\",\"" + escape::script_string(features) + "\");</script>" + kBreak;
}

std::string Admin_Adcolumn::BannerAds(const Variant& ColumnID) {
    const auto found = newest(ColumnID, "AdsType = 1", 1);
    if (!found.empty()) return ads::ad_markup(found.front());
    // The placeholder banner appears only when no ad was found and the column is a whole number; a
    // bad column yields nothing.
    if (!whole_value(ColumnID)) return {};
    return "<a href='" + kernel->SetupDir + "' target=_blank><img src='" + kernel->SetupDir +
           "images/Banner.gif' border=0 width=468 height=60></a>";
}

std::string Admin_Adcolumn::AdsColumn(const Variant& ColumnID, const Variant& TypeID) {
    // A TypeID that is not a whole number gives an empty string before any query runs.
    const auto kind = whole_value(TypeID);
    if (!kind) return {};
    std::string out;
    for (const auto& ad : newest(ColumnID, "AdsType = " + std::to_string(*kind), 12))
        out += ads::ad_markup(ad) + kBreak + "\t";
    return out;
}

std::string Admin_Adcolumn::ScriptFloatAds(const Variant& ColumnID) {
    const auto found = newest(ColumnID, "AdsType = 4", 1);
    if (found.empty()) return {};
    // floatads.js is loaded first, because the last script calls its adfloatbox function on the
    // div written before it.
    return "<SCRIPT LANGUAGE=JavaScript src=" + kernel->SetupDir + "js/floatads.js></SCRIPT>" + kBreak +
           "<div id='adfloatbox' style='position:absolute;'>" + ads::layer_content(found.front()) + "</div>" + kBreak +
           "<SCRIPT LANGUAGE=JavaScript>adfloatbox()</SCRIPT>" + kBreak;
}

// Every layer is written by a script and follows the page's scroll position
// a tenth of the remaining distance at a time.
std::string Admin_Adcolumn::ScriptFixedAds(const Variant& ColumnID) {
    // Kinds 5 and 6 are the left and right fixed ads, and up to 12 of them are written.
    const auto found = newest(ColumnID, "AdsType in (5,6)", 12);
    if (found.empty()) return {};
    std::string scroll_lines, layer_lines;
    for (const auto& ad : found) {
        const std::string id = std::to_string(ad.id);
        // A kind 6 ad is placed from the right using side2 and top2; every other kind here is
        // placed from the left using side1 and top1.
        const std::string style = ad.kind == 6
                                      ? "style='right:" + ad.side2 + "px;POSITION:absolute;TOP:" + ad.top2 + "px;'"
                                      : "style='left:" + ad.side1 + "px;POSITION:absolute;TOP:" + ad.top1 + "px;'";
        // Each layer's markup is kept in the script variable suspendcode<id> and then written with
        // document.write.
        layer_lines += std::string(ad.link_type == 1 ? " " : "") + "suspendcode" + id + "=\"<DIV id=fixedad" + id +
                       " " + style + ">" + escape::script_string(ads::layer_content(ad)) + "</div>\"" + kBreak +
                       "document.write(suspendcode" + id + "); " + kBreak;
        // On each tick, every layer moves by the same step.
        scroll_lines += "document.all.fixedad" + id + ".style.pixelTop+=percent;" + kBreak;
    }
    std::string out;
    // The step is a tenth of the remaining distance, rounded away from zero, so a layer keeps
    // moving until it reaches the scroll position. A scroll of 35 from 0 gives 3.5, which rounds
    // up to 4.
    for (const char* line : {"<script language=\"JavaScript\">", "lastScrollY=0;", "function heartBeat(){ ",
                             "diffY=document.body.scrollTop; ", "percent=.1*(diffY-lastScrollY); ",
                             "if(percent>0)percent=Math.ceil(percent); ", "else percent=Math.floor(percent); "})
        out += std::string(line) + kBreak;
    out += scroll_lines + "lastScrollY=lastScrollY+percent; " + kBreak + "} " + kBreak + layer_lines;
    // heartBeat is scheduled every millisecond.
    return out + "window.setInterval(\"heartBeat()\",1); " + kBreak + "</script>" + kBreak;
}

// ---- back end ----

void Admin_Adcolumn::Init_Adcolumn() {
    // A long timeout so that batch deletes of files can finish.
    Server().ScriptTimeout = 9999;
    check->set_AdminChk(Variant("01"));
    // The admin check runs before any header or menu is written.
    check->Check_();
    kernel->admin_header();
    write_menu();

    // Operations that change or delete ads run only for a posted form; a
    // followed link shows the list.
    using Operation = void (*)(Admin_Adcolumn&);
    struct Action {
        std::string_view name;
        Operation run;
        bool changes;
    };
    // Entries marked as changes run only for a POST; the others run for any method.
    static constexpr Action kActions[] = {
        {"add", [](Admin_Adcolumn& s) { s.ad_form(false); }, false},
        {"edit", [](Admin_Adcolumn& s) { s.ad_form(true); }, false},
        {"save", [](Admin_Adcolumn& s) { s.store_ad(false); }, false},
        {"modify", [](Admin_Adcolumn& s) { s.store_ad(true); }, false},
        {"del", [](Admin_Adcolumn& s) { s.delete_selected(); }, true},
        {"delall", [](Admin_Adcolumn& s) { s.delete_all(); }, true},
        {"move", [](Admin_Adcolumn& s) { s.move_selected(); }, true},
    };
    const std::string action = host::trim(Request()("action").text());
    const bool posted = kit::is_post(Request());
    const auto it = std::find_if(std::begin(kActions), std::end(kActions),
                                 [&](const Action& a) { return a.name == action; });
    // A batch name runs only when posted. A followed link such as ?action=islock matches no entry
    // in kActions, so it falls through to the list.
    if (const auto* batch = kit::find_batch(kBatch, action); batch && posted)
        run_selected(*batch);
    else if (it != std::end(kActions) && (posted || !it->changes))
        it->run(*this);
    else
        ad_list();
    // Pages keep the ads' markup; whatever a posted form changed shows at once.
    if (posted) kernel->ForgetAds();

    // The errors collected by add_error during the action are shown once, after it.
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

void Admin_Adcolumn::write_menu() {
    std::string out =
        "<script language=javascript>\r\n"
        "function showsetting(myform){\r\n"
        "  for (var j=0;j<=6;j++){\r\n"
        "    var row=document.getElementById(\"settable\"+j);\r\n"
        "    if (row) row.style.display=(myform.AdsType.selectedIndex==j)?\"\":\"none\";\r\n"
        "  }\r\n"
        "}\r\n"
        "</script>\r\n"
        "<table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder1>\r\n"
        "<tr><th>广告管理 | <a href=\"admin_adcolumn.asp?action=add\">添加广告</a></th></tr>\r\n"
        "<tr><td class=forumRow><b>管理:</b> <a href=\"admin_adcolumn.asp\">广告管理首页</a>";
    // One menu link per column, each listing only that ColumnID.
    for (long n = 0; n < kColumnCount; ++n)
        out += " | <a href=\"admin_adcolumn.asp?ColumnID=" + std::to_string(n) + "\">" + kColumns[n].menu + "</a>";
    out += " | <a href=\"admin_adcolumn.asp?action=add\">添加广告</a></td></tr>\r\n</table><br>\r\n";
    Response().Write(out);
}

std::optional<long> Admin_Adcolumn::request_number(const char* name) const { return whole_value(Request()(name)); }

// The check boxes of the list rows are posted as seladsid.
std::vector<long> Admin_Adcolumn::selected() const { return kit::selected_ids(Request(), "seladsid"); }

// ---- list ----

void Admin_Adcolumn::ad_list() {
    const auto requested = kit::requested_page(Request());
    // A malformed page number writes only the message; the list and its form are not drawn.
    if (!requested) return Response().Write(std::string(kit::kBadPageNumber));
    const auto column = request_number("ColumnID");
    // The known column is used only for the caption. The query filters by any whole-number column,
    // so an unknown column gives an empty list.
    const bool known_column = column && *column >= 0 && *column < kColumnCount;
    const std::string caption = known_column ? kColumns[*column].caption : "广告管理首页";

    std::string head = "<form name=myform method=post action=\"\">" + form_token::hidden_field(Session()) +
                       "\r\n"
                       "<table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder1>\r\n"
                       "<tr><th width=\"6%\">选项</th><th width=\"6%\">状态</th><th>" +
                       caption + "</th><th width=\"12%\">广告类型</th><th width=\"10%\">编辑广告</th></tr>\r\n";
    Response().Write(head);

    const std::string statement =
        column ? "select * from OV_AdColumn where ColumnID=" + std::to_string(*column) + " order by AdsTime desc,id desc"
               : "select * from OV_AdColumn order by AdsTime desc,id desc";
    std::shared_ptr<host::Recordset> rs;
    host::ignore_errors([&] { rs = open(statement); });
    // A failed open counts as no ads.
    const long total = rs && rs->is_open() ? rs->RecordCount() : 0;
    if (total <= 0) {
        Response().Write("<tr><td colspan=5 class=forumRow align=center>还没有找到任何广告信息！</td></tr>\r\n"
                         "</table></form>\r\n");
        return;
    }
    const kit::ListPage page = kit::list_page(total, kPageSize, *requested);
    list_rows(*rs, page);
    list_manage_row();
    Response().Write("</table></form>\r\n");
    // The pager's links do not carry the column.
    Response().Write(kit::page_bar({.action = "admin_adcolumn.asp",
                                    .address = "admin_adcolumn.asp",
                                    .noun = "共有广告 ",
                                    .look = kit::kPlainBarLook},
                                   page));
}

void Admin_Adcolumn::list_rows(host::Recordset& rs, const kit::ListPage& page) {
    // Skips the rows of the earlier pages before reading this page.
    if (page.skip() > 0) rs.Move(page.skip());
    std::string out;
    for (int shown = 0; shown < kPageSize && !rs.eof(); ++shown, rs.MoveNext()) {
        const ads::Ad ad = ads::read_ad(rs);
        // isLock is compared as text, and only "1" counts as locked.
        const bool locked = rs.field(Variant("isLock")).text() == "1";
        const std::string id = std::to_string(ad.id);
        out += "<tr><td class=forumRow align=center><input type=checkbox name=seladsid value=" + id +
               "></td><td class=forumRow align=center><img src=\"images/" + (locked ? "locks.gif" : "folder.gif") +
               "\" border=0></td><td class=forumRow>" + preview(ad) + "</td><td class=forumRow align=center>" +
               kind_label(ad.kind) + "</td><td class=forumRow align=center><a href=\"?action=edit&id=" + id +
               "\">编辑广告</a></td></tr>\r\n";
    }
    Response().Write(out);
}

// At most 468 x 60: an image, the movie, or the start of the code as text.
std::string Admin_Adcolumn::preview(const ads::Ad& ad) const {
    // A copy with clipped sizes is used, so the Flash preview is limited as well.
    ads::Ad shown = ad;
    shown.width = std::to_string(clipped(ad.width, kPreviewWidth));
    shown.height = std::to_string(clipped(ad.height, kPreviewHeight));
    if (ad.link_type == 0)
        return "<img src=\"" + escape::url(ad.image_url) + "\" border=0 width=\"" + shown.width + "\" height=\"" + shown.height +
               "\">";
    if (ad.link_type == 1) return ads::flash_markup(shown, '"');
    // Code ads are HTML-encoded and shown as their first 150 characters of text.
    return host::left_chars(kernel->HTMLEncode(Variant(ad.remark)).text(), 150);
}

void Admin_Adcolumn::list_manage_row() {
    Response().Write(
        std::string("<tr><td colspan=5 class=forumRowHighlight>管理："
                    "<input type=checkbox name=chkall value=on onclick=\"CheckAll(this.form)\">全选/反选　"
                    "<input type=radio name=action value=\"move\" title=\"把选中的广告移到所选栏目\">批量移动 -> ") +
        kit::drop_down("ColumnID", column_choices(), "0") + " "
        "<input type=radio name=action value=\"del\" title=\"删除选中的广告及其上传的图片\">批量删除 "
        "<input type=radio name=action value=\"indate\" title=\"把选中的广告排到最前面\">设置为最新广告 "
        "<input type=radio name=action value=\"islock\" title=\"锁定的广告不在页面上显示\">锁定广告 "
        "<input type=radio name=action value=\"unlock\" title=\"选中的广告重新在页面上显示\">解除锁定 " +
        kit::confirm_submit("执行操作", kit::kConfirmRun, "name=Submit") + "</td></tr>\r\n");
}

// ---- form ----

void Admin_Adcolumn::ad_form(bool edit) {
    // Starts from the new-ad defaults; when editing, the stored row replaces them.
    ads::Ad ad = new_ad();
    if (edit) {
        const auto id = request_number("id");
        std::shared_ptr<host::Recordset> rs;
        if (id) host::ignore_errors([&] { rs = open("select * from OV_AdColumn where id=" + std::to_string(*id)); });
        // A missing or non-numeric id, or a deleted row, ends with an error instead of a form.
        if (!rs || !rs->is_open() || rs->eof()) return add_error("找不到要编辑的广告，它可能已被删除！");
        ad = ads::read_ad(*rs);
    }

    std::string out =
        "<form name=myform method=post action=\"admin_adcolumn.asp\">" + form_token::hidden_field(Session()) + "\r\n";
    // The hidden action routes the post to store_ad through the save or modify entry of kActions.
    out += kit::hidden_field("action", edit ? "modify" : "save") + "\r\n";
    if (edit) out += kit::hidden_field("id", std::to_string(ad.id)) + "\r\n";
    out += "<table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder1>\r\n";
    out += kit::heading_row(edit ? "编辑广告" : "添加广告");
    out += kit::form_row("所属栏目:", kit::drop_down("ColumnID", column_choices(), std::to_string(ad.column)));
    out += kit::form_row("广告类型:", kit::drop_down("AdsType", kit::numbered_choices(kKindLabels),
                                                     std::to_string(ad.kind), "onchange=\"showsetting(this.form)\""));
    out += settings_rows(ad);
    out += kit::form_row(
        std::string("网站名称:") + kRequiredMark,
        kit::text_input({.name = "HomeName", .value = ad.home_name, .size = 30, .attributes = kRequired}));
    out += kit::form_row("网站连接URL:", kit::text_input({.name = "LinkUrl", .value = ad.link_url, .size = 60}));
    out +=
        kit::form_row(std::string("网站简介或广告代码:") + kRequiredMark +
                          "<br><B>注意：</B>如果你的连接类型选择了代码，请在此处输入代码，支持HTML语法。",
                      kit::text_area("Remark", edit ? ad.remark : "", "cols=60 rows=5 required", escape::Kind::Html));
    // The field is named image1, and fill_row stores it as ImageUrl; the upload frame below fills
    // it.
    out += kit::form_row("图片URL:",
                         kit::text_input({.name = "image1", .value = ad.image_url, .size = 60, .id = "image1"}));
    out += kit::form_row("", "<iframe name=\"image\" id=\"image\" frameborder=0 width=\"100%\" height=42 scrolling=no "
                             "src=\"upfile.asp?type=image&upnum=1\"></iframe>");
    out += kit::form_row(std::string("图片大小:") + kRequiredMark,
                         "宽度：" + margin_input("width", ad.width, kRequired) + "像素 高度：" +
                             margin_input("height", ad.height, kRequired) + "像素");
    out += kit::form_row("连接类型:", link_type_radios(ad.link_type));
    if (edit) out += kit::form_row("", kit::check_box("UpdateTime", "yes", "更新成最新广告"));
    out += "<tr><td colspan=2 align=center class=forumRowHighlight>" + kit::button("button", "返回上一页", "history.go(-1)") +
           " " + kit::button("submit", "保存广告") + "</td></tr>\r\n</table></form>\r\n"
           "<script language=javascript>showsetting(myform)</script>\r\n";
    Response().Write(out);
}

// ---- save and modify ----

bool Admin_Adcolumn::ad_form_valid(bool edit) {
    const auto form = [&](const char* name) { return Request().Form(name).text(); };
    // The checks run in order, and only the first failure is reported.
    if (form("HomeName").empty())
        add_error("网站名称不能为空！");
    else if (form("Remark").empty())
        add_error(edit ? "网站简介或广告代码！" : "网站简介或广告代码不能为空！");
    else if (!whole_number(form("Width")) || !whole_number(form("Height")))
        add_error("请输入图片大小！");
    return !Founderr;
}

void Admin_Adcolumn::fill_row(host::Recordset& rs, bool edit) {
    const auto form = [&](const char* name) { return Request().Form(name).text(); };
    const std::string name = form("HomeName");
    // HomeName is encoded with HTMLEncodes when editing and with the server's HTMLEncode when
    // adding.
    rs.set_field(Variant("HomeName"), edit ? kernel->HTMLEncodes(Variant(name)) : Variant(Server().HTMLEncode(name)));
    rs.set_field(Variant("Remark"), Variant(form("Remark")));
    rs.set_field(Variant("LinkUrl"), Variant(form("LinkUrl")));
    for (const auto& f : kNumberFields) {
        const auto n = whole_number(form(f.name));
        // Out-of-range and non-numeric values fall back; Width "-5" is stored as 0.
        rs.set_field(Variant(f.name), Variant(n && *n >= f.min && *n <= f.max ? *n : f.fallback));
    }
    rs.set_field(Variant("ImageUrl"), Variant(form("image1")));
    // Every save resets the hit count and unlocks the ad.
    rs.set_field(Variant("AdsHits"), Variant(0));
    // AdsTime, which orders the ads newest first, is set on add, and on edit only when UpdateTime
    // is "yes".
    if (!edit || form("UpdateTime") == "yes") rs.set_field(Variant("AdsTime"), kernel->NowTime);
    rs.set_field(Variant("isLock"), Variant(0));
}

void Admin_Adcolumn::store_ad(bool edit) {
    if (!ad_form_valid(edit)) return;
    std::shared_ptr<host::Recordset> rs;
    if (edit) {
        const auto id = whole_value(Request().Form("id"));
        // The id is read from the posted form, and an optimistic lock is used for the update.
        if (id) rs = open("select * from OV_AdColumn where id=" + std::to_string(*id), host::Recordset::Optimistic);
        if (!rs || !rs->is_open() || rs->eof()) return add_error("找不到要编辑的广告，它可能已被删除！");
    } else {
        // The condition matches no rows, which gives an empty recordset for AddNew.
        rs = open("select * from OV_AdColumn where (id is null)", host::Recordset::Optimistic);
        rs->AddNew();
    }
    fill_row(*rs, edit);
    rs->Update();
    rs->Close();
    // The same success text is shown for an add and for a modify.
    check->Succeed_Msg("<li>添加广告 " + host::html_encode(Request().Form("HomeName").text()) + " 成功!</li>");
    // Returns to the list after three seconds.
    Response().Write("<meta http-equiv=refresh content=\"3;URL=admin_adcolumn.asp\">\r\n");
}

// ---- operations on the selected ads ----

// Every selection operation needs ticked ads; one that is not an id is left out.
void Admin_Adcolumn::run_selected(const kit::BatchStatement& entry) {
    // When run_batch reports false, the error replaces the redirect.
    if (!kit::run_batch(*kernel, entry, selected())) return add_error("请先选择要操作的广告！");
    back_to_referrer();
}

void Admin_Adcolumn::back_to_referrer() { kit::back_to_referrer(Request(), Response(), "admin_adcolumn.asp"); }

void Admin_Adcolumn::move_selected() {
    // The target must be one of the known columns; any other value stops before any update.
    const auto column = whole_value(Request().Form("ColumnID"));
    if (!column || *column < 0 || *column >= kColumnCount) return add_error("请选择广告要移到的栏目！");
    const std::string statement = "update OV_AdColumn set ColumnID = " + std::to_string(*column) + " where id in ({ids})";
    // {ids} is left for run_batch to replace with the selected ids.
    run_selected({"move", statement});
}

void Admin_Adcolumn::delete_selected() {
    const std::string ids = kit::in_list(selected());
    if (ids.empty()) return add_error("请先选择要操作的广告！");
    // Files are removed before the rows, because their paths are read from those rows.
    remove_image_files(ids);
    kernel->Execute("delete from OV_AdColumn where id in (" + ids + ")");
    back_to_referrer();
}

void Admin_Adcolumn::delete_all() {
    // Deletes every ad, whatever is ticked, and deletes no image files.
    kernel->Execute("delete from OV_AdColumn");
    back_to_referrer();
}

// Uploaded images of the ads go with them; any other file is left alone.
void Admin_Adcolumn::remove_image_files(const std::string& ids) {
    // Without the file-system object, only the rows are deleted.
    if (!kernel->IsObjectFSO(kernel->Script_FSO)) return;
    host::ignore_errors([&] {
        const auto fso = Server().CreateObject(kernel->Script_FSO);
        auto rs = kernel->Execute("select id,ImageUrl from OV_Adcolumn where id in (" + ids + ")");
        for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
            const std::string url = host::replace_all(rs->field(Variant("ImageUrl")).text(), "http:/", "");
            std::string physical;
            // An address MapPath cannot map is skipped, and the loop goes on with the next ad.
            if (host::ignore_errors([&] { physical = Server().MapPath(url); }) != 0) continue;
            // Only files inside an upload folder are deleted.
            if (!in_upload_folder(physical)) continue;
            host::ignore_errors([&] {
                // The second argument, true, makes DeleteFile remove read-only files too.
                if (fso->call("FileExists", {Variant(physical)}).to_bool())
                    fso->call("DeleteFile", {Variant(physical), Variant(true)});
            });
        }
    });
}

// Below the file or image upload folder (settings 24 and 26 below SetupDir),
// and neither of them the whole site.
bool Admin_Adcolumn::in_upload_folder(const std::string& physical) const {
    const auto file = resolved(physical);
    if (file.empty()) return false;
    std::filesystem::path site;
    // The site root; if it cannot be resolved, it stays empty and no folder lies below it.
    host::ignore_errors([&] { site = resolved(Server().MapPath(kernel->SetupDir)); });
    for (int index : {24, 26}) {
        std::string folder;
        // An unset or unreadable setting skips that folder.
        host::ignore_errors([&] { folder = host::trim(kernel->Setting(static_cast<std::int16_t>(index))); });
        if (folder.empty()) continue;
        std::filesystem::path root;
        host::ignore_errors([&] { root = resolved(Server().MapPath(kernel->SetupDir + folder)); });
        // A folder that is the site itself, or lies outside it, is not used.
        if (root.empty() || root == site || !lies_below(root, site)) continue;
        if (lies_below(file, root)) return true;
    }
    return false;
}

}  // namespace orvane
