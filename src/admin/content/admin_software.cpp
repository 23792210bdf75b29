/*
 * Runs the software-download back-end page on the RecordAdmin engine. It builds the add and edit
 * form, checks and stores the posted fields, and keeps each record's download addresses in
 * OV_SoftSite. write_form writes its output in two parts around write_description, so the
 * description editor sits between them. The form lists the record's stored addresses as numbered
 * fields and adds a script that generates rows for new ones; after_store reads both sets back for
 * the stored softid. The delsite action, routed through run_action, removes one address and
 * returns to the referring page.
 */
#include "admin/content/admin_software.h"

#include <algorithm>
#include <cmath>

#include "admin/kit/form_rows.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

// Settings of the software form.
constexpr std::int16_t kHomepage = 1, kContact = 2, kRunSystems = 34, kTypes = 35, kNoteOn = 44, kRunSystem = 45,
                       kImpowers = 46, kLanguages = 47;
// At most this many download addresses are taken from one form.
constexpr long kMostAddresses = 200;

// Required form fields, each with the message shown when it is missing; form_valid runs these
// through run_checks before any number is parsed.
constexpr RecordCheck kChecks[] = {
    {"softname", false, false, "<li>软件名称不能为空！</li>"},
    {"sortid", false, false, "<li>软件分类不能为空！</li>"},
    {"content1", false, false, "<li>软件简介不能为空！</li>"},
    {"RunSystem", false, false, "<li>运行环境不能为空！</li>"},
    {"SoftType", false, false, "<li>软件类型不能为空！</li>"},
    {"isTop", true, false, "<li>兄弟！软件是否置顶你总要选择吧。</li>"},
    {"isCommend", true, false, "<li>呵呵！软件是否推荐还没有选择。</li>"},
    {"Language", false, true, "<li>软件语言不能为空！</li>"},
    {"impower", false, true, "<li>授权方式不能为空！</li>"},
    {"SoftSize", false, false, "<li>软件大小不能为空！</li>"},
};

// Number fields of the form: the field, its range and the message for a
// value that is not a whole number in it. An empty MoneyNum or isMember
// counts as 0.
struct NumberField {
    const char* field;
    // Inclusive bounds: a value below min or above max fails.
    long min, max;
    const char* message;
};
// Grades 1 to 5 matches the five star choices that write_form offers. For example, an empty
// MoneyNum passes as 0, while "-3" is below min and fails.
constexpr NumberField kNumbers[] = {
    {"Grades", 1, 5, "<li>软件等级必须是 1 到 5 的整数！</li>"},
    {"isTop", 0, 1, "<li>软件是否置顶只能选择是或否！</li>"},
    {"isCommend", 0, 1, "<li>软件是否推荐只能选择是或否！</li>"},
    {"isMember", 0, 999999999, "<li>会员软件设置必须是整数！</li>"},
    {"MoneyNum", 0, 999999999, "<li>下载软件所需的点数必须是不小于 0 的整数！</li>"},
};

// Escapes a value as plain text, for use in an HTML attribute or an option label.
std::string attr(std::string_view value) { return escape::attr(escape::Kind::Text, value); }

// Shorthand for kit::text_input that sets only the fields this page varies; every other option
// keeps its default.
std::string text_input(std::string_view name, std::string_view value, int size, std::string_view attributes = {},
                       std::string_view id = {}) {
    return kit::text_input({.name = name, .value = value, .size = size, .id = id, .attributes = attributes});
}

// The trimmed items of a setting as choices; the stored value first when
// the form edits a record (it may no longer be listed).
std::vector<kit::Choice> setting_choices(const std::vector<std::string>& items, const std::string& stored) {
    std::vector<kit::Choice> out;
    // An empty stored value adds no entry, and field() always returns empty when adding.
    if (!stored.empty()) out.push_back({stored, attr(stored)});
    for (const auto& item : items) out.push_back({item, attr(item)});
    return out;
}

}  // namespace

Admin_Software::Admin_Software(std::shared_ptr<host::Context> context)
    : RecordAdmin(std::move(context), kSoftwareRecords) {
    // With no kernel nothing is loaded, and errors from template loading are ignored, so
    // construction still completes.
    if (kernel) host::ignore_errors([&] { kernel->LoadTemplates(""); });
}

bool Admin_Software::run_action(const std::string& action) {
    // Only delsite is handled here; returning false leaves any other action to the engine.
    if (action != "delsite") return false;
    delete_address();
    return true;
}

// ---- the form ----

std::string Admin_Software::DownServerSelect(long selected, const std::string& name) {
    // Value 0 is the prompt, so a posted 0 means no server, and after_store stores it as serverid
    // 0.
    std::vector<kit::Choice> servers = {{"0", "↓请选择下载服务器↓"}};
    // Only depth-0 servers are offered. Each option's value is the row's rootid, and that value is
    // what the address rows later store as serverid.
    auto rs = open("select serverid,ServerName,depth,rootid from OV_ServerSite where depth=0");
    for (; !rs->eof(); rs->MoveNext())
        servers.push_back({rs->field(Variant("rootid")).text(),
                           escape::text(escape::kind_of("OV_ServerSite", "ServerName"), rs->field(Variant("ServerName")).text())});
    return kit::drop_down(name, servers, std::to_string(selected), "size=1");
}

// ToRunsystem appends a clicked item to RunSystem with a slash, e.g. "A" plus "B" gives "A/B",
// while an empty field takes the item alone. The quick links in write_form call it.
std::string Admin_Software::form_scripts(bool edit) const {
    std::string out = "<script language=\"JavaScript\">\r\n"
                      "function ToRunsystem(addTitle) {\r\n"
                      "  var f = document.myform.RunSystem;\r\n"
                      "  f.value = f.value ? f.value + '/' + addTitle : addTitle;\r\n"
                      "  f.focus();\r\n"
                      "}\r\n"
                      "</script>\r\n"
                      "<script src=\"inc/checksave.js\" type=\"text/javascript\"></script>\r\n";
    (void)edit;
    return out;
}

std::string Admin_Software::address_rows(long softid) {
    // softid is a long, so it enters the SQL as digits. Ordering by ID gives each address the same
    // number every time the form is built.
    auto rs = open("select * from OV_softsite where SoftID=" + std::to_string(softid) + " order by ID");
    // With no stored addresses no totalPut field is written, so after_store reads a count of 0 and
    // updates nothing.
    if (rs->eof()) return kit::form_row("下载地址：", "目前还没有添加任何下载连接！");
    std::string cells;
    long n = 0;
    for (; !rs->eof(); rs->MoveNext()) {
        // Fields are numbered from 1, one set per address: the third address posts stRsiteName3,
        // server3, strDownSite3 and ID3.
        const std::string i = std::to_string(++n);
        const std::string id = rs->field(Variant("ID")).text();
        // The delete link carries both ID and SoftID, and delete_address needs both to match the
        // row to this record.
        cells += text_input("stRsiteName" + i, rs->field(Variant("SiteName")).text(), 12) + " " +
                 DownServerSelect(static_cast<long>(rs->field(Variant("serverid")).to_double()), "server" + i) +
                 " URL：" + text_input("strDownSite" + i, rs->field(Variant("DownSite")).text(), 35) +
                 " <a href=\"admin_software.asp?action=delsite&amp;id=" + id + "&amp;SoftID=" + std::to_string(softid) +
                 "\" data-post onclick=\"return confirm('您确定要删除该连接吗?')\">删 除</a>" +
                 kit::hidden_field("ID" + i, id) + "<br>\r\n";
    }
    // totalPut tells after_store how many numbered rows to read back, e.g. three stored addresses
    // post totalPut=3.
    return kit::form_row("下载地址：", cells + kit::hidden_field("totalPut", std::to_string(n)));
}

// The rows of new download addresses, made in the browser from the count.
std::string Admin_Software::new_address_script() {
    // The server drop-down is rendered once under the placeholder name SERVERFIELD and escaped for
    // a single-quoted script string. setid replaces the placeholder with serverid1, serverid2 and
    // so on.
    const std::string servers = escape::script_string(DownServerSelect(0, "SERVERFIELD"), '\'');
    // setid clamps the typed count to 1..kMostAddresses, the same cap after_store uses: 0 or
    // non-numeric text gives one row, 500 gives 200. Each call replaces the whole contents of the
    // upid div.
    return "<script language=\"JavaScript\">\r\n"
           "function setid() {\r\n"
           "  var n = parseInt(document.myform.no.value, 10);\r\n"
           "  if (!(n > 0)) n = 1;\r\n"
           "  if (n > " + std::to_string(kMostAddresses) + ") n = " + std::to_string(kMostAddresses) + ";\r\n"
           "  var str = '';\r\n"
           "  for (var i = 1; i <= n; i++) {\r\n"
           "    str += '<input type=text name=\"SiteName' + i + '\" value=\"下载地址' + i + '\" size=12> URL：' +\r\n"
           "      '<input type=text name=\"DownSite' + i + '\" size=40> ' + '" + servers + "'.replace('SERVERFIELD', 'serverid' + i) + '<br>';\r\n"
           "  }\r\n"
           "  str += '<font color=red>* 如果选择了下载服务器，请根据相应的下载地址输入软件名称，前面请不要添加“/”。</font>';\r\n"
           "  document.getElementById('upid').innerHTML = str;\r\n"
           "}\r\n"
           "</script>\r\n";
}

void Admin_Software::write_form(host::Recordset* record) {
    // A null record means adding; otherwise the form edits that record and its stored values fill
    // the fields.
    const bool edit = record != nullptr;
    // When adding, every field reads as an empty string.
    const auto field = [&](const char* name) { return edit ? record->field(Variant(name)).text() : std::string(); };
    const std::string title = edit ? "编辑软件" : "添加软件";
    const long softid = edit ? static_cast<long>(record->field(Variant("softid")).to_double()) : 0;
    // When adding, the category can be preselected from the sortid query value, else 0.
    const long sortid = edit ? static_cast<long>(record->field(Variant("sortid")).to_double())
                             : whole_value(Request()("sortid")).value_or(0);
    const std::string description = edit ? description_for_form(field("content")) : "";

    std::string out = form_scripts(edit) + new_address_script();
    // The hidden action is modify when editing and save when adding, and the session's form token
    // goes with every post.
    out +=
        "<div onkeydown=\"CtrlEnter(event)\">\r\n<form name=myform method=post action=\"admin_software.asp\" "
        "onsubmit=\"return CheckSoft(this)\">\r\n" +
        form_token::hidden_field(Session()) + "<input type=hidden name=action value=\"" +
        std::string(edit ? "modify" : "save") + "\">\r\n";
    if (rich_editor()) out += kit::hidden_field("content1", description, "body") + "\r\n";
    if (edit) out += kit::hidden_field("softid", std::to_string(softid)) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
           "<tr><th colspan=2>" + title + " 注意事项</th></tr>\r\n"
           "<tr><td colspan=2 class=forumRowHighlight>①添加软件时请先选择分类，不能选择一级分类做为软件分类；<br>"
           "②添加或者修改软件简介时需要HTML语法支持，请在基本设置开启HTML编辑器，文本编辑器会过滤所有的HTML标签；"
           "如果您以前添加的软件简介使用了HTML编辑器，请修改的时候一定要使用HTML编辑器；<br>"
           "③HTML编辑器和文本编辑器都不支持UBB代码。</td></tr>\r\n<tr><th colspan=2>" + title + "</th></tr>\r\n";
    out += kit::form_row("软件分类：", jump_list(sortid));
    // Fields stored encoded keep their references, so they show as typed.
    const auto stored = [&](const char* name, const std::string& value, int size, escape::Kind kind) {
        return kit::text_input({.name = name, .value = value, .size = size, .kind = kind});
    };
    out += kit::form_row("软件名称：", stored("softname", field("SoftName"), 40, escape::kind_of("OV_SoftInfo", "SoftName")));
    out += kit::form_row("版本:", stored("softver", field("SoftVer"), 20, escape::kind_of("OV_SoftInfo", "SoftVer")));

    std::string quick;
    long n = 0;
    // A line break follows the eighth link only; any items after that continue on the same line.
    for (const auto& item : setting_items(kRunSystems)) {
        // The item is escaped as a single-quoted script string first and then as an attribute. The
        // browser undoes the attribute escaping before the script runs, so the order matters.
        quick += "<a href=\"javascript:ToRunsystem('" + attr(escape::script_string(item, '\'')) + "')\"><u>" + attr(item) +
                 "</u></a> | ";
        if (++n == 8) quick += "<br>";
    }
    // Adding starts from the site's default run-system setting rather than an empty field.
    out += kit::form_row("运行环境：", stored("RunSystem", edit ? field("RunSystem") : setting(kRunSystem), 50,
                                           escape::kind_of("OV_SoftInfo", "RunSystem")) + "<br>" + quick);

    out += kit::form_row("软件类型：", type_radios(field("SoftType"), edit));
    // Each picture field has its own upload frame, which fills that field.
    out += kit::form_row("界面预览：", text_input("PreviewImg", field("PreviewImg"), 40, {}, "image2") + " 软件界面预览图片，大小不定");
    out += upload_frame("preview", "upfile.asp?type=image&amp;to=image2");
    out += kit::form_row("缩略图：", text_input("Softimg", field("softimg"), 30, {}, "image1") + " 软件的缩略图，建议大小为：120×95 px");
    out += upload_frame("image", "upfile.asp?type=image&amp;to=image1");
    // SoftSize is stored in KB and the KB radio is checked by default, so an edited record shows
    // its KB number with KB selected.
    out += kit::form_row("软件大小：", text_input("SoftSize", host::trim(field("SoftSize")), 14,
                                   "onkeyup=\"if(isNaN(this.value))this.value=''\"") +
                             " <input type=radio name=SizeUnit value=\"KB\" checked>KB <input type=radio name=SizeUnit "
                             "value=\"MB\">MB <font color=red>！</font>");
    out += kit::form_row("解压密码:", kit::text_input({.name = "Decode", .value = host::trim(field("Decode")), .size = 15,
                                                       .max_length = 100}) + " 没有请留空");
    // Offers the stored value first even if the setting no longer lists it, so saving unchanged
    // keeps it.
    const auto impowers = setting_choices(setting_items(kImpowers), field("impower"));
    out += kit::form_row("授权方式：", kit::drop_down("impower", impowers, field("impower")));
    const auto languages = setting_choices(setting_items(kLanguages), field("Language"));
    out += kit::form_row("软件语言:", kit::drop_down("Language", languages, field("Language")));
    const std::vector<kit::Choice> stars = {{"1", "一星级"}, {"2", "二星级"}, {"3", "三星级"}, {"4", "四星级"}, {"5", "五星级"}};
    // Adding defaults to three stars.
    out += kit::form_row("软件等级:", kit::drop_down("Grades", stars, edit ? host::trim(field("Grades")) : "3"));
    // The author fields start with the site's defaults, which clear on a click.
    const auto author_field = [&](const char* name, const std::string& stored, std::int16_t fallback, int size) {
        // Editing shows the stored value; adding starts from the site default.
        const std::string start = edit ? stored : setting(fallback);
        // The default is escaped for the single-quoted script comparison and then for the
        // attribute. Focusing the untouched field clears it, and leaving it empty puts the default
        // back.
        const std::string js = escape::script_string(setting(fallback), '\'');
        const std::string handlers = "onfocus=\"if(this.value=='" + attr(js) + "')this.value=''\" onblur=\"if(this.value=='')this.value='" + attr(js) + "'\"";
        return text_input(name, start, size, handlers);
    };
    out += kit::form_row("联系作者：", author_field("Contact", field("Contact"), kContact, 25));
    out += kit::form_row("作者主页:", author_field("Homepage", field("Homepage"), kHomepage, 30));
    // The first half is written before write_description emits the description editor, so the
    // editor lands between the author fields and the rows below.
    Response().Write(out);
    write_description(description, 12, "Init_HtmlEdit",
                      "您现在使用的编辑器不支持HTML语法，如果需要HTML语法支持，请在基本设置开启HTML编辑器。");
    // A box is ticked only when editing and the stored text is exactly "1".
    const auto set = [&](const char* name) { return edit && field(name) == "1"; };
    out = kit::form_row("是否推荐置顶：", yes_no("isCommend", "不推荐", "软件推荐", set("isCommend")) + "&nbsp;" +
                                          yes_no("isTop", "不置顶", "软件置顶", set("isTop")));
    // Everybody (grade 0), then each member group by its grade: a member
    // downloads the record when his group's grade is at least the one chosen.
    std::vector<kit::Choice> groups = {{"0", "所有用户"}};
    auto rs = open("select GroupName, Grades from OV_UserGroup where Grades > 0 order by Grades, groupid");
    for (; !rs->eof(); rs->MoveNext()) {
        const std::string grade = host::trim(rs->field(Variant("Grades")).text());
        // Grades are compared as trimmed text; when several groups share a grade, only the first
        // by groupid is listed.
        if (std::any_of(groups.begin(), groups.end(), [&](const kit::Choice& c) { return c.value == grade; })) continue;
        groups.push_back({grade, attr(rs->field(Variant("GroupName")).text()) + "（等级 " + grade + " 以上）"});
    }
    // A grade no group has any more stays what the record asks for.
    const std::string asked = edit ? host::trim(field("isMember")) : "0";
    // For example, a record asking for grade 7 when no group has grade 7 gets an extra choice for
    // 7, so saving it unchanged keeps 7.
    if (!asked.empty() &&
        std::none_of(groups.begin(), groups.end(), [&](const kit::Choice& c) { return c.value == asked; }))
        groups.push_back({asked, "等级 " + asked + " 以上"});
    out += kit::form_row("会员软件设置：", kit::drop_down("isMember", groups, asked));
    out += kit::form_row("下载软件所需的点数：", text_input("MoneyNum", edit ? field("MoneyNum") : "0", 6));
    std::string options_row;
    // The update-time box appears only on edit; the HTML-generation box appears only in static
    // mode and starts ticked. The row is written only if one of them is present.
    if (edit) options_row += kit::check_box("updateTime", "yes", "更新时间") + " ";
    if (static_mode()) options_row += kit::check_box("isCreateHtml", "yes", "同时生成（HTML）", true);
    if (!options_row.empty()) out += kit::form_row("", options_row);
    // Stored addresses exist only when editing, since adding has no softid yet.
    if (edit) out += address_rows(softid);
    out += kit::form_row("设置添加地址的数量:", text_input("no", "1", 2) + " " + kit::button("button", "添加下载地址数", "setid()") +
                                                " <font color=red>* 如果没有选择下载服务器请输入完整的下载路径</font>");
    out += kit::form_row("", "<div id=\"upid\"></div>");
    out += upload_frame("ad", "upfile.asp?type=file");
    // Calling setid() at load shows one new-address row, matching the count field's initial value
    // of 1.
    out += form_buttons() + "</table></form></div>\r\n<script language=\"JavaScript\">setid();</script>\r\n";
    Response().Write(out);
}

// ---- checks and columns ----

std::optional<long> Admin_Software::size_in_kb() const {
    // For example, 1.5 with MB gives 1536 KB, and 0.4 in KB rounds to 0. A non-numeric or negative
    // size, or more than 2147483647 KB, gives no value, which form_valid reports.
    const Variant size(host::trim(form("SoftSize")));
    if (!size.is_numeric() || size.to_double() < 0) return std::nullopt;
    // The unit is compared without regard to case, and anything other than MB counts as KB.
    const double kb = size.to_double() * (host::iequals(host::trim(form("SizeUnit")), "MB") ? 1024 : 1);
    if (kb > 2147483647.0) return std::nullopt;
    return static_cast<long>(std::llround(kb));
}

bool Admin_Software::form_valid() {
    // Stops at the first failure, checking required fields, then the size, then each number range
    // in kNumbers order, so only one problem is reported.
    if (!run_checks(kChecks)) return false;
    if (!size_in_kb()) {
        add_error("软件大小必须是数字！");
        return false;
    }
    for (const auto& f : kNumbers) {
        const std::string value = host::trim(form(f.field));
        const bool empty_is_zero = std::string(f.field) == "MoneyNum" || std::string(f.field) == "isMember";
        const auto n = value.empty() && empty_is_zero ? std::optional<long>(0) : whole_number(value);
        if (!n || *n < f.min || *n > f.max) {
            ErrMsg += f.message;
            Founderr = true;
            return false;
        }
    }
    return true;
}

void Admin_Software::fill_record(host::Recordset& rs, bool adding, const Category& category) {
    const auto set = [&](const char* column, Variant value) { rs.set_field(Variant(column), std::move(value)); };
    const auto number = [&](const char* name) {
        // After form_valid has passed, value_or(0) matters only for an empty MoneyNum or isMember,
        // which form_valid accepted as 0.
        return Variant(static_cast<int>(whole_number(host::trim(form(name))).value_or(0)));
    };
    set("softname", Variant(kernel->ChkFormStr(Variant(form("softname")))));
    set("SoftVer", Variant(kernel->ChkFormStr(Variant(form("softver")))));
    set("rootid", Variant(static_cast<int>(category.root)));
    set("sortid", Variant(static_cast<int>(category.id)));
    set("SortName", Variant(category.name));
    // The stored description comes from description_to_store and is passed through the kernel's
    // JAPEncode.
    std::string content = kernel->JAPEncode(Variant(description_to_store()));
    // Only on edit, and only when that setting is exactly "1", is a right-aligned last-modified
    // note appended in the record's own markup, with {$Now} replaced by the kernel's current time.
    if (!adding && host::trim(setting(kNoteOn)) == "1") {
        std::string note = "最后修改于 {$Now}";  // a skin without the note text
        // If reading the site's note text throws, the built-in text is kept.
        host::ignore_errors([&] { note = kernel->mainset(43); });
        note = host::replace_all(note, "{$Now}", kernel->NowTime.text());
        content += "[br][align=right]" + note + "[/align]";
    }
    set("content", Variant(content));
    // These columns are stored as posted, without ChkFormStr.
    for (const char* column : {"Language", "SoftType", "impower", "Decode", "Homepage", "Contact", "PreviewImg", "Softimg"})
        set(column, Variant(form(column)));
    for (const char* column : {"isCommend", "Grades", "isMember", "isTop", "MoneyNum"}) set(column, number(column));
    set("RunSystem", Variant(kernel->ChkFormStr(Variant(form("RunSystem")))));
    set("SoftSize", Variant(static_cast<int>(*size_in_kb())));
    set("Errcode", Variant(0));
}

// Download addresses: the stored ones of this record as edited, then the
// new ones.
void Admin_Software::after_store(long softid, bool adding, const Category& category) {
    const auto count = [&](const char* name) {
        // Both counts are clamped to 0..kMostAddresses, e.g. a posted totalPut of 500 reads only
        // 200 rows.
        return std::clamp(whole_number(host::trim(form(name))).value_or(0), 0L, kMostAddresses);
    };
    const auto server = [&](const std::string& name) {
        // A missing or negative server becomes 0, the no-server choice.
        return Variant(static_cast<int>(std::max(0L, whole_number(host::trim(form(name))).value_or(0))));
    };
    if (!adding) {
        for (long i = 1, n = count("totalPut"); i <= n; ++i) {
            const std::string k = std::to_string(i);
            const auto id = whole_number(host::trim(form("ID" + k)));
            // A row whose URL was cleared, or whose ID is not a whole number, is skipped and stays
            // unchanged.
            if (form("StrDownSite" + k).empty() || !id) continue;
            auto rs = open("select * from OV_SoftSite where ID=" + std::to_string(*id) + " and SoftID=" + std::to_string(softid),
                           host::Recordset::Optimistic);
            if (rs->eof()) continue;  // an address of another record is left alone
            rs->set_field(Variant("SiteName"), Variant(form("StRsiteName" + k)));
            rs->set_field(Variant("DownSite"), Variant(form("StrDownSite" + k)));
            // Each edited address takes the record's current category, so a record moved to
            // another category carries its edited addresses with it.
            rs->set_field(Variant("sortid"), Variant(static_cast<int>(category.id)));
            rs->set_field(Variant("serverid"), server("server" + k));
            rs->Update();
        }
    }
    // New rows are added whether adding or editing; the count comes from the same no field that
    // setid read in the browser.
    for (long i = 1, n = count("no"); i <= n; ++i) {
        const std::string k = std::to_string(i);
        if (form("DownSite" + k).empty()) continue;
        // The condition matches no rows, so the set opens empty and updatable just to take the new
        // row.
        auto rs = open("select * from OV_SoftSite where (ID is null)", host::Recordset::Optimistic);
        rs->AddNew();
        rs->set_field(Variant("SiteName"), Variant(form("SiteName" + k)));
        rs->set_field(Variant("DownSite"), Variant(form("DownSite" + k)));
        rs->set_field(Variant("sortid"), Variant(static_cast<int>(category.id)));
        rs->set_field(Variant("SoftID"), Variant(static_cast<int>(softid)));
        rs->set_field(Variant("serverid"), server("serverid" + k));
        rs->Update();
    }
}

// Deletes one download address of the record named with it.
void Admin_Software::delete_address() {
    const auto id = whole_value(Request()("ID"));
    const auto softid = whole_value(Request()("SoftID"));
    // Both ID and SoftID must be whole numbers, or nothing is deleted; the redirect happens either
    // way.
    if (id && softid) {
        kernel->Execute("delete from OV_SoftSite where ID=" + std::to_string(*id) + " and SoftID=" + std::to_string(*softid));
        // After the address is removed, the record is flagged isUpdate=1.
        kernel->Execute("update OV_SoftInfo set isUpdate=1 where softid=" + std::to_string(*softid));
    }
    const std::string referrer = Request().ServerVariables("HTTP_REFERER");
    // The referrer is used only when it is non-empty and escape::linkable accepts it; otherwise
    // the page returns to the software list.
    Response().Redirect(escape::linkable(referrer) && !referrer.empty() ? referrer : "admin_software.asp");
}

const host::Members<Admin_Software>& Admin_Software::members() {
    static const host::Members<Admin_Software> table = [] {
        host::Members<Admin_Software> m;
        m.method("Init_Software", [](Admin_Software& s, std::span<Variant>) {
             s.Init_Software();
             return Variant();
         }).method("DownServerSelect", [](Admin_Software& s, std::span<Variant> a) {
            return Variant(s.DownServerSelect(static_cast<long>(host::arg(a, 0).to_double()), host::arg(a, 1).text()));
        });
        return m;
    }();
    return table;
}

}  // namespace orvane
