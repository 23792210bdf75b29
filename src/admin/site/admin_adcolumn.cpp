#include "admin/site/admin_adcolumn.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>

#include "host/connection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"

namespace orvane {

using host::Variant;
using ads::kBreak;

namespace {

constexpr int kPageSize = 12;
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
constexpr Column kColumns[] = {
    {"栏目共用广告", "栏目共用广告", "栏目共用广告管理"}, {"下载首页", "下载首页广告", "下载首页广告管理"},
    {"下载列表", "下载列表页广告", "下载列表广告管理"},   {"软件信息", "下载信息页广告", "软件信息广告管理"},
    {"文章首页", "文章首页广告", "文章首页广告管理"},     {"文章列表", "文章列表页广告", "文章列表广告管理"},
    {"文章内容", "文章内容页广告", "文章内容广告管理"},   {"其它页面", "其它页面广告", "其它页面广告管理"},
};
constexpr long kColumnCount = static_cast<long>(std::size(kColumns));
constexpr long kKindCount = static_cast<long>(std::size(kKindLabels));

// Numeric columns of the ad form: a value that is not a whole number in
// [min, max] is stored as the fallback.
struct NumberField {
    const char* name;
    long fallback, min, max;
};
constexpr long kAny = 99999;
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
constexpr SettingsRow kSettingsRows[] = {
    {"弹出广告设置:", "边距：", "sidemargin", "topmargin"},
    {}, {}, {}, {},
    {"左边固定广告设置:", "左边距：", "sidemargin1", "topmargin1"},
    {"右边固定广告设置:", "右边距：", "sidemargin2", "topmargin2"},
    {},
};

const char* kind_label(long kind) { return kind >= 0 && kind < kKindCount - 1 ? kKindLabels[kind] : kKindLabels[7]; }

std::string options(std::span<const char* const> labels, long selected) {
    std::string out;
    for (std::size_t i = 0; i < labels.size(); ++i)
        out += "<option value=\"" + std::to_string(i) + "\"" + (static_cast<long>(i) == selected ? " selected" : "") +
               ">" + labels[i] + "</option>";
    return out;
}

std::string column_options(long selected) {
    const char* labels[kColumnCount];
    for (long i = 0; i < kColumnCount; ++i) labels[i] = kColumns[i].option;
    return options(labels, selected);
}

std::string form_row(const std::string& label, const std::string& input, const std::string& row_id = "") {
    return "<tr" + (row_id.empty() ? std::string() : " id=\"" + row_id + "\"") +
           "><td class=forumRow width=\"20%\" align=right>" + label + "</td><td class=forumRow>" + input +
           "</td></tr>\r\n";
}

std::string text_input(const char* name, const std::string& value, int size, bool short_number = false) {
    return "<input type=text name=\"" + std::string(name) + "\" size=" + std::to_string(size) +
           (short_number ? " maxlength=5" : "") + " value=\"" + host::html_encode(value) + "\">";
}

// The position settings of the popup and the fixed layers, one row per kind.
std::string settings_rows(const ads::Ad& ad) {
    const std::string margins[][2] = {{ad.side, ad.top}, {}, {}, {}, {}, {ad.side1, ad.top1}, {ad.side2, ad.top2}, {}};
    std::string out;
    for (std::size_t i = 0; i < std::size(kSettingsRows); ++i) {
        const SettingsRow& row = kSettingsRows[i];
        const std::string row_id = "settable" + std::to_string(i);
        if (!row.label) {
            out += "<tr id=\"" + row_id + "\" style=\"display:none\"><td colspan=2></td></tr>\r\n";
            continue;
        }
        out += form_row(row.label,
                        std::string(row.side_label) + text_input(row.side_field, margins[i][0], 6, true) + " 上边距：" +
                            text_input(row.top_field, margins[i][1], 6, true),
                        row_id);
    }
    return out;
}

std::string link_type_radios(long checked) {
    const char* labels[] = {"图片", "FLASH", "代码"};
    std::string out;
    for (long t = 0; t < 3; ++t)
        out += "<input type=radio name=LinkType value=\"" + std::to_string(t) + "\"" + (checked == t ? " checked" : "") +
               ">" + labels[t] + " ";
    return out;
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
    const long n = whole_number(size).value_or(0);
    return std::min(n, limit);
}

// Whether `file` lies below `folder` (both physical, links resolved).
bool lies_below(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto [f, r] = std::mismatch(file.begin(), file.end(), folder.begin(), folder.end());
    return r == folder.end() && f != file.end();
}

std::filesystem::path resolved(const std::string& physical) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(physical, ec);
    if (ec) return {};
    if (p.filename().empty()) p = p.parent_path();
    return p;
}

}  // namespace

Admin_Adcolumn::Admin_Adcolumn(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_Adcolumn>& Admin_Adcolumn::members() {
    using Self = Admin_Adcolumn;
    using Args = std::span<Variant>;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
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
    rs->Open(statement, Conn.as<host::Connection>(), host::Recordset::Keyset, lock);
    count_statement();
    return rs;
}

std::vector<ads::Ad> Admin_Adcolumn::newest(const Variant& column, const std::string& kinds, int limit) {
    std::vector<ads::Ad> found;
    const auto c = whole_value(column);
    if (!c) return found;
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
    const std::string id = std::to_string(ad.id);
    const std::string features = "toolbar=no,location=no,directories=no,status=no,menubar=no,scrollbars=no,width=" +
                                 ad.width + ",height=" + ad.height + ",top=" + ad.top + ",left=" + ad.side;
    return "<SCRIPT language=javascript>window.open(\"" + escape::script_string(kernel->SetupDir) + "runads.asp?id=" + id +
           "\",\"runads" + id + "\",\"" + escape::script_string(features) + "\");</script>" + kBreak;
}

std::string Admin_Adcolumn::BannerAds(const Variant& ColumnID) {
    const auto found = newest(ColumnID, "AdsType = 1", 1);
    if (!found.empty()) return ads::ad_markup(found.front());
    if (!whole_value(ColumnID)) return {};
    return "<a href='" + kernel->SetupDir + "' target=_blank><img src='" + kernel->SetupDir +
           "images/Banner.gif' border=0 width=468 height=60></a>";
}

std::string Admin_Adcolumn::AdsColumn(const Variant& ColumnID, const Variant& TypeID) {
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
    return "<SCRIPT LANGUAGE=JavaScript src=" + kernel->SetupDir + "js/floatads.js></SCRIPT>" + kBreak +
           "<div id='adfloatbox' style='position:absolute;'>" + ads::layer_content(found.front()) + "</div>" + kBreak +
           "<SCRIPT LANGUAGE=JavaScript>adfloatbox()</SCRIPT>" + kBreak;
}

// Every layer is written by a script and follows the page's scroll position
// a tenth of the remaining distance at a time.
std::string Admin_Adcolumn::ScriptFixedAds(const Variant& ColumnID) {
    const auto found = newest(ColumnID, "AdsType in (5,6)", 12);
    if (found.empty()) return {};
    std::string scroll_lines, layer_lines;
    for (const auto& ad : found) {
        const std::string id = std::to_string(ad.id);
        const std::string style = ad.kind == 6
                                      ? "style='right:" + ad.side2 + "px;POSITION:absolute;TOP:" + ad.top2 + "px;'"
                                      : "style='left:" + ad.side1 + "px;POSITION:absolute;TOP:" + ad.top1 + "px;'";
        layer_lines += std::string(ad.link_type == 1 ? " " : "") + "suspendcode" + id + "=\"<DIV id=fixedad" + id +
                       " " + style + ">" + escape::script_string(ads::layer_content(ad)) + "</div>\"" + kBreak +
                       "document.write(suspendcode" + id + "); " + kBreak;
        scroll_lines += "document.all.fixedad" + id + ".style.pixelTop+=percent;" + kBreak;
    }
    std::string out;
    for (const char* line : {"<script language=\"JavaScript\">", "lastScrollY=0;", "function heartBeat(){ ",
                             "diffY=document.body.scrollTop; ", "percent=.1*(diffY-lastScrollY); ",
                             "if(percent>0)percent=Math.ceil(percent); ", "else percent=Math.floor(percent); "})
        out += std::string(line) + kBreak;
    out += scroll_lines + "lastScrollY=lastScrollY+percent; " + kBreak + "} " + kBreak + layer_lines;
    return out + "window.setInterval(\"heartBeat()\",1); " + kBreak + "</script>" + kBreak;
}

// ---- back end ----

void Admin_Adcolumn::Init_Adcolumn() {
    Server().ScriptTimeout = 9999;
    check->set_AdminChk(Variant("01"));
    check->Check_();
    kernel->admin_header();
    write_menu();

    using Operation = void (*)(Admin_Adcolumn&);
    struct Action {
        std::string_view name;
        Operation run;
    };
    static constexpr Action kActions[] = {
        {"add", [](Admin_Adcolumn& s) { s.ad_form(false); }},
        {"edit", [](Admin_Adcolumn& s) { s.ad_form(true); }},
        {"save", [](Admin_Adcolumn& s) { s.store_ad(false); }},
        {"modify", [](Admin_Adcolumn& s) { s.store_ad(true); }},
        {"del", [](Admin_Adcolumn& s) { s.delete_selected(); }},
        {"delall", [](Admin_Adcolumn& s) { s.delete_all(); }},
        {"islock", [](Admin_Adcolumn& s) { s.update_selected("isLock = 1"); }},
        {"unlock", [](Admin_Adcolumn& s) { s.update_selected("isLock = 0"); }},
        {"indate", [](Admin_Adcolumn& s) { s.update_selected("AdsTime = " + s.kernel->SqlString); }},
        {"move", [](Admin_Adcolumn& s) { s.move_selected(); }},
    };
    const std::string action = host::trim(Request()("action").text());
    const auto it = std::find_if(std::begin(kActions), std::end(kActions),
                                 [&](const Action& a) { return a.name == action; });
    if (it == std::end(kActions))
        ad_list();
    else
        it->run(*this);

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
    for (long n = 0; n < kColumnCount; ++n)
        out += " | <a href=\"admin_adcolumn.asp?ColumnID=" + std::to_string(n) + "\">" + kColumns[n].menu + "</a>";
    out += " | <a href=\"admin_adcolumn.asp?action=add\">添加广告</a></td></tr>\r\n</table><br>\r\n";
    Response().Write(out);
}

std::optional<long> Admin_Adcolumn::request_number(const char* name) const { return whole_value(Request()(name)); }

// ---- list ----

void Admin_Adcolumn::ad_list() {
    long page = 1;
    if (!host::trim(Request()("page").text()).empty()) {
        const auto requested = request_number("page");
        if (!requested) return;
        page = *requested;
    }
    const auto column = request_number("ColumnID");
    const bool known_column = column && *column >= 0 && *column < kColumnCount;
    const std::string caption = known_column ? kColumns[*column].caption : "广告管理首页";

    std::string head =
        "<form name=myform method=post action=\"\">\r\n"
        "<table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder1>\r\n"
        "<tr><th width=\"6%\">选项</th><th width=\"6%\">状态</th><th>" + caption +
        "</th><th width=\"12%\">广告类型</th><th width=\"10%\">编辑广告</th></tr>\r\n";
    Response().Write(head);

    const std::string statement =
        column ? "select * from OV_AdColumn where ColumnID=" + std::to_string(*column) + " order by AdsTime desc,id desc"
               : "select * from OV_AdColumn order by AdsTime desc,id desc";
    std::shared_ptr<host::Recordset> rs;
    host::ignore_errors([&] { rs = open(statement); });
    const long total = rs && rs->is_open() ? rs->RecordCount() : 0;
    if (total <= 0) {
        Response().Write("<tr><td colspan=5 class=forumRow align=center>还没有找到任何广告信息！</td></tr>\r\n"
                         "</table></form>\r\n");
        return;
    }
    const long pages = total / kPageSize + (total % kPageSize ? 1 : 0);
    page = std::max(1L, std::min(page, pages));
    list_rows(*rs, page);
    list_manage_row();
    Response().Write("</table></form>\r\n");
    list_pager(total, page, pages);
}

void Admin_Adcolumn::list_rows(host::Recordset& rs, long page) {
    if (page > 1) rs.Move((page - 1) * kPageSize);
    std::string out;
    for (int shown = 0; shown < kPageSize && !rs.eof(); ++shown, rs.MoveNext()) {
        const ads::Ad ad = ads::read_ad(rs);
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
    ads::Ad shown = ad;
    shown.width = std::to_string(clipped(ad.width, kPreviewWidth));
    shown.height = std::to_string(clipped(ad.height, kPreviewHeight));
    if (ad.link_type == 0)
        return "<img src=\"" + escape::url(ad.image_url) + "\" border=0 width=\"" + shown.width + "\" height=\"" + shown.height +
               "\">";
    if (ad.link_type == 1) return ads::flash_markup(shown, '"');
    return host::left_chars(kernel->HTMLEncode(Variant(ad.remark)).text(), 150);
}

void Admin_Adcolumn::list_manage_row() {
    Response().Write(
        "<tr><td colspan=5 class=forumRowHighlight>管理："
        "<input type=checkbox name=chkall value=on onclick=\"CheckAll(this.form)\">全选/反选　"
        "<input type=radio name=action value=\"move\" title=\"把选中的广告移到所选栏目\">批量移动 -> "
        "<select name=ColumnID>" + column_options(0) + "</select> "
        "<input type=radio name=action value=\"del\" title=\"删除选中的广告及其上传的图片\">批量删除 "
        "<input type=radio name=action value=\"indate\" title=\"把选中的广告排到最前面\">设置为最新广告 "
        "<input type=radio name=action value=\"islock\" title=\"锁定的广告不在页面上显示\">锁定广告 "
        "<input type=radio name=action value=\"unlock\" title=\"选中的广告重新在页面上显示\">解除锁定 "
        "<input type=submit name=Submit value=\"执行操作\" onclick=\"return confirm('您确定执行此操作吗?');\">"
        "</td></tr>\r\n");
}

void Admin_Adcolumn::list_pager(long total, long page, long pages) {
    const std::string base = "admin_adcolumn.asp";
    auto link = [&](long to, const char* text) {
        return "<a href=\"" + base + "?page=" + std::to_string(to) + "\">" + text + "</a>";
    };
    std::string out = "<form method=post action=\"" + base +
                      "\"><table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1><tr>"
                      "<td align=center>共有广告 <font color=red><b>" + std::to_string(total) + "</b></font> ";
    out += page < 2 ? "首 页 上一页 " : link(1, "首 页") + " " + link(page - 1, "上一页") + " ";
    out += pages - page < 1 ? "下一页 尾 页 " : link(page + 1, "下一页") + " " + link(pages, "尾 页") + " ";
    out += "页次：" + std::to_string(page) + "/" + std::to_string(pages) + "页 转到：";
    out += "<select name=page size=1 onchange=\"javascript:submit()\">";
    for (long i = 1; i <= pages; ++i)
        out += "<option value=" + std::to_string(i) + (i == page ? " selected" : "") + ">第" + std::to_string(i) +
               "页</option>";
    out += "</select></td></tr></table></form>\r\n";
    Response().Write(out);
}

// ---- form ----

void Admin_Adcolumn::ad_form(bool edit) {
    ads::Ad ad = new_ad();
    if (edit) {
        const auto id = request_number("id");
        std::shared_ptr<host::Recordset> rs;
        if (id) host::ignore_errors([&] { rs = open("select * from OV_AdColumn where id=" + std::to_string(*id)); });
        if (!rs || !rs->is_open() || rs->eof()) return add_error("找不到要编辑的广告，它可能已被删除！");
        ad = ads::read_ad(*rs);
    }

    std::string out = "<form name=myform method=post action=\"admin_adcolumn.asp\">\r\n";
    out += std::string("<input type=hidden name=action value=\"") + (edit ? "modify" : "save") + "\">\r\n";
    if (edit) out += "<input type=hidden name=id value=\"" + std::to_string(ad.id) + "\">\r\n";
    out += "<table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder1>\r\n";
    out += std::string("<tr><th colspan=2>") + (edit ? "编辑广告" : "添加广告") + "</th></tr>\r\n";
    out += form_row("所属栏目:", "<select name=ColumnID>" + column_options(ad.column) + "</select>");
    out += form_row("广告类型:", "<select name=AdsType onchange=\"showsetting(this.form)\">" +
                                     options(kKindLabels, ad.kind) + "</select>");
    out += settings_rows(ad);
    out += form_row("网站名称:", text_input("HomeName", ad.home_name, 30));
    out += form_row("网站连接URL:", text_input("LinkUrl", ad.link_url, 60));
    out += form_row("网站简介或广告代码:<br><B>注意：</B>如果你的连接类型选择了代码，请在此处输入代码，支持HTML语法。",
                    "<textarea name=Remark cols=60 rows=5>" + (edit ? Server().HTMLEncode(ad.remark) : "") +
                        "</textarea>");
    out += form_row("图片URL:", "<input type=text name=\"image1\" id=\"image1\" size=60 value=\"" +
                                    host::html_encode(ad.image_url) + "\">");
    out += form_row("", "<iframe name=\"image\" id=\"image\" frameborder=0 width=\"100%\" height=42 scrolling=no "
                        "src=\"upfile.asp?type=image&upnum=1\"></iframe>");
    out += form_row("图片大小:", "宽度：" + text_input("width", ad.width, 6, true) + "像素 高度：" +
                                     text_input("height", ad.height, 6, true) + "像素");
    out += form_row("连接类型:", link_type_radios(ad.link_type));
    if (edit) out += form_row("", "<input type=checkbox name=UpdateTime value=\"yes\">更新成最新广告");
    out += "<tr><td colspan=2 align=center class=forumRowHighlight>"
           "<input type=button value=\"返回上一页\" onclick=\"history.go(-1)\"> "
           "<input type=submit value=\"保存广告\"></td></tr>\r\n</table></form>\r\n"
           "<script language=javascript>showsetting(myform)</script>\r\n";
    Response().Write(out);
}

// ---- save and modify ----

bool Admin_Adcolumn::ad_form_valid(bool edit) {
    const auto form = [&](const char* name) { return Request().Form(name).text(); };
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
    rs.set_field(Variant("HomeName"), edit ? kernel->HTMLEncodes(Variant(name)) : Variant(Server().HTMLEncode(name)));
    rs.set_field(Variant("Remark"), Variant(form("Remark")));
    rs.set_field(Variant("LinkUrl"), Variant(form("LinkUrl")));
    for (const auto& f : kNumberFields) {
        const auto n = whole_number(form(f.name));
        rs.set_field(Variant(f.name), Variant(n && *n >= f.min && *n <= f.max ? *n : f.fallback));
    }
    rs.set_field(Variant("ImageUrl"), Variant(form("image1")));
    rs.set_field(Variant("AdsHits"), Variant(0));
    if (!edit || form("UpdateTime") == "yes") rs.set_field(Variant("AdsTime"), kernel->NowTime);
    rs.set_field(Variant("isLock"), Variant(0));
}

void Admin_Adcolumn::store_ad(bool edit) {
    if (!ad_form_valid(edit)) return;
    std::shared_ptr<host::Recordset> rs;
    if (edit) {
        const auto id = whole_value(Request().Form("id"));
        if (id) rs = open("select * from OV_AdColumn where id=" + std::to_string(*id), host::Recordset::Optimistic);
        if (!rs || !rs->is_open() || rs->eof()) return add_error("找不到要编辑的广告，它可能已被删除！");
    } else {
        rs = open("select * from OV_AdColumn where (id is null)", host::Recordset::Optimistic);
        rs->AddNew();
    }
    fill_row(*rs, edit);
    rs->Update();
    rs->Close();
    check->Succeed_Msg("<li>添加广告 " + host::html_encode(Request().Form("HomeName").text()) + " 成功!</li>");
    Response().Write("<meta http-equiv=refresh content=\"3;URL=admin_adcolumn.asp\">\r\n");
}

// ---- operations on the selected ads ----

std::string Admin_Adcolumn::selected_ids() const {
    std::string ids;
    for (long id : id_list(Request()("seladsid").text()).value_or(std::vector<long>{}))
        ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    return ids;
}

void Admin_Adcolumn::back_to_referrer() {
    const std::string referrer = Request().ServerVariables("HTTP_REFERER");
    Response().Redirect(referrer.empty() ? "admin_adcolumn.asp" : referrer);
}

void Admin_Adcolumn::update_selected(const std::string& assignment) {
    const std::string ids = selected_ids();
    if (ids.empty()) return add_error("请先选择要操作的广告！");
    kernel->Execute("update OV_AdColumn set " + assignment + " where id in (" + ids + ")");
    back_to_referrer();
}

void Admin_Adcolumn::move_selected() {
    const auto column = whole_value(Request().Form("ColumnID"));
    if (!column || *column < 0 || *column >= kColumnCount) return add_error("请选择广告要移到的栏目！");
    update_selected("ColumnID = " + std::to_string(*column));
}

void Admin_Adcolumn::delete_selected() {
    const std::string ids = selected_ids();
    if (ids.empty()) return add_error("请先选择要操作的广告！");
    remove_image_files(ids);
    kernel->Execute("delete from OV_AdColumn where id in (" + ids + ")");
    back_to_referrer();
}

void Admin_Adcolumn::delete_all() {
    kernel->Execute("delete from OV_AdColumn");
    back_to_referrer();
}

// Uploaded images of the ads go with them; any other file is left alone.
void Admin_Adcolumn::remove_image_files(const std::string& ids) {
    if (!kernel->IsObjectFSO(kernel->Script_FSO)) return;
    host::ignore_errors([&] {
        const auto fso = Server().CreateObject(kernel->Script_FSO);
        auto rs = kernel->Execute("select id,ImageUrl from OV_Adcolumn where id in (" + ids + ")");
        for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
            const std::string url = host::replace_all(rs->field(Variant("ImageUrl")).text(), "http:/", "");
            std::string physical;
            if (host::ignore_errors([&] { physical = Server().MapPath(url); }) != 0) continue;
            if (!in_upload_folder(physical)) continue;
            host::ignore_errors([&] {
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
    host::ignore_errors([&] { site = resolved(Server().MapPath(kernel->SetupDir)); });
    for (int index : {24, 26}) {
        std::string folder;
        host::ignore_errors([&] { folder = host::trim(kernel->Setting(static_cast<std::int16_t>(index))); });
        if (folder.empty()) continue;
        std::filesystem::path root;
        host::ignore_errors([&] { root = resolved(Server().MapPath(kernel->SetupDir + folder)); });
        if (root.empty() || root == site || !lies_below(root, site)) continue;
        if (lies_below(file, root)) return true;
    }
    return false;
}

}  // namespace orvane
