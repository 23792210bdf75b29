// admin_setting.asp: the site settings (super administrators only). Every
// setting the system reads has a row of the table below; indices not listed
// keep their stored values. The blocked address list has its own page.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "admin/kit/form_rows.h"
#include "host/recordset.h"
#include "host/text.h"
#include "site/site_page.h"
#include "kernel/form_token.h"

namespace site {

namespace {

// Decides how a row is drawn and how its posted value is checked. Number must pass isInteger,
// YesNo is forced to 1 or 0, Choice must be one of its options, and Text and Area pass as sent.
enum class Input { Text, Area, Number, YesNo, Choice };

struct SettingField {
    int index;
    const char* label;
    Input input;
    const char* note;  // for Choice: the options, "value:text|value:text"
    // Shown when the stored value trims to empty. With setting 8 blank, "1" is shown, so 是 is
    // ticked.
    const char* unset = "";  // what an empty stored value means
};

// Indices are positions in System_set. Gaps such as 13 to 15 or 20 to 21 have no row and keep
// their stored values, because save overwrites only the listed indices.
constexpr SettingField kSettings[] = {
    {0, "网站名称", Input::Text, ""},
    {1, "网站地址", Input::Text, "如 http://www.example.com/"},
    {2, "站长信箱", Input::Text, ""},
    {3, "网站关键字", Input::Text, "用于搜索引擎"},
    {4, "版权信息", Input::Area, "可以使用HTML代码"},
    {5, "页面模式", Input::Choice, "0:生成静态页面|1:动态显示页面"},
    {6, "首页文件名", Input::Text, "如 index.html"},
    {7, "关闭网站", Input::YesNo, "关闭后访客只能看到网站关闭提示"},
    {8, "评论需要审核", Input::YesNo, "访客发表的评论经管理员审核后才显示", "1"},
    {9, "开放会员注册", Input::YesNo, "关闭后访客不能注册新会员", "1"},
    {10, "新会员需要审核", Input::YesNo, "新注册的会员经管理员审核后才能登录", "0"},
    {11, "新会员初始点数", Input::Number, "点，下载收费的会员软件要用点数", "0"},
    {12, "新会员所在会员组的等级", Input::Number, "新会员加入这个等级的会员组；0 为不加入任何会员组", "0"},
    {16, "服务器时差", Input::Number, "小时，服务器时间加上此数为网站时间"},
    {17, "下载首页显示友情链接", Input::YesNo, ""},
    {18, "后台显示运行统计", Input::YesNo, "执行时间、查询次数和缓存数"},
    {19, "后台使用在线编辑器", Input::YesNo, ""},
    {22, "图片上传大小上限", Input::Number, "KB"},
    {23, "文件上传大小上限", Input::Number, "KB"},
    {24, "文件上传目录", Input::Text, "安装目录下的文件夹，如 UploadFile/"},
    {25, "允许上传的文件类型", Input::Text, "扩展名，用“|”分隔"},
    {26, "图片上传目录", Input::Text, "安装目录下的文件夹，如 UploadPic/"},
    {27, "允许上传的图片类型", Input::Text, "扩展名，用“|”分隔"},
    {28, "上传方式", Input::Choice, "0:内置上传组件|1:外部上传组件（本服务器不可用）|999:关闭上传"},
    {29, "允许同时上传多个文件", Input::YesNo, ""},
    {30, "一次最多上传文件数", Input::Number, ""},
    {34, "运行环境快速选择", Input::Text, "用“,”分隔"},
    {35, "软件类型选项", Input::Text, "用“,”分隔"},
    {36, "文章类型选项", Input::Text, "用“,”分隔"},
    {37, "默认解压密码", Input::Text, ""},
    {44, "修改软件时附加修改说明", Input::YesNo, ""},
    {45, "默认运行环境", Input::Text, ""},
    {46, "授权方式选项", Input::Text, "用“,”分隔"},
    {47, "语言选项", Input::Text, "用“,”分隔"},
};

struct ColumnField {
    const char* column;
    const char* label;
    Input input;
    const char* note;
};

// Columns of OV_Config edited directly, each named in the form by its column name.
constexpr ColumnField kColumns[] = {
    {"StopReadme", "网站关闭提示", Input::Area, "网站关闭时显示给访客，可以使用HTML代码"},
    {"Badwords", "过滤字词", Input::Area, "多个字词用“|”分隔"},
    {"Badwordr", "替换字词", Input::Area, "与过滤字词依次对应，用“|”分隔"},
    {"SetupDir", "安装目录", Input::Text, "以“/”开头和结尾，如 / 或 /soft/"},
};

// System_set is padded to at least this many entries, so every index in kSettings (the highest is
// 47) can be read and written.
constexpr std::size_t kSettingCount = 48;

// Setting 5's input is named "set5", and posted_setting reads the same names back.
std::string field_name(int index) { return "set" + std::to_string(index); }

// "value:text" pairs of a Choice field.
std::vector<std::pair<std::string, std::string>> options_of(const char* note) {
    std::vector<std::pair<std::string, std::string>> out;
    // An item without a colon gives npos. substr(0, npos) is then the whole item, and colon + 1
    // wraps to 0, so both value and text are the whole item.
    for (const auto& item : host::split(note, "|")) {
        const auto colon = item.find(':');
        out.emplace_back(item.substr(0, colon), item.substr(colon + 1));
    }
    return out;
}

std::string input_html(const std::string& name, Input input, const char* note, const std::string& value) {
    switch (input) {
        case Input::Area:
            return orvane::kit::text_area(name, value, "rows=4 cols=60");
        case Input::Number:
            return orvane::kit::text_input({.name = name, .value = value, .size = 8});
        case Input::YesNo: {
            const orvane::kit::Choice yes_no[] = {{"1", "是"}, {"0", "否"}};
            // Anything but "1", including an empty value, shows 否 as checked.
            return orvane::kit::radio_group(name, yes_no, value == "1" ? "1" : "0");
        }
        case Input::Choice: {
            std::vector<orvane::kit::Choice> choices;
            for (const auto& [option, text] : options_of(note)) choices.push_back({option, text});
            return orvane::kit::drop_down(name, choices, value);
        }
        // Text falls through to the 50-wide input after the switch.
        case Input::Text:
            break;
    }
    return orvane::kit::text_input({.name = name, .value = value, .size = 50});
}

std::string form_row(const char* label, const std::string& input, const char* note, Input kind) {
    // A Choice note holds the option list, so it is never shown as a note.
    const bool shows_note = kind != Input::Choice && *note;
    return orvane::kit::form_row(std::string(label) + "：",
                                 input + (shows_note ? " <span class=note>" + std::string(note) + "</span>" : ""));
}

// An installation directory always starts and ends with "/".
std::string normalised_dir(std::string dir) {
    dir = host::trim(dir);
    // "soft" becomes "/soft/", and an empty or blank value becomes "/".
    if (dir.empty() || dir.front() != '/') dir.insert(dir.begin(), '/');
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

class AdminSetting : public SitePage<AdminSetting> {
public:
    explicit AdminSetting(std::shared_ptr<host::Context> context)
        : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "AdminSetting"; }

    void Run() {
        check->set_AdminChk(host::Variant(""));
        check->Check_();
        // Flag 1 is a super administrator; for anyone else this error is recorded before the form
        // page runs.
        if (check->Flag != 1) add_error("本页面为[<font color=red>超级管理员</font>]专用，您没有修改网站设置的权限。");
        finish_dispatch();
        run_form_page([&] { save(); }, [&] { form(); }, "<li>网站设置已保存。</li>");
    }

private:
    // The stored configuration row: the settings and the other edited columns.
    std::map<std::string, std::string, host::ILess> stored() {
        std::map<std::string, std::string, host::ILess> row;
        // If the table is empty or the query fails, the map stays empty and every setting shows
        // its unset value.
        auto rs = kernel->Execute("select System_set, StopReadme, Badwords, Badwordr, SetupDir from OV_Config");
        if (rs->is_open() && !rs->eof())
            for (std::size_t i = 0; i < rs->field_count(); ++i)
                row[rs->field_name(i)] = rs->field(host::Variant(static_cast<long>(i))).text();
        return row;
    }

    static std::vector<std::string> settings_of(const std::string& joined) {
        // Settings are stored joined by "|||". A short or empty string is padded with empty
        // entries, while a longer one is kept whole, so extra entries survive a save.
        auto settings = host::split(joined, "|||");
        if (settings.size() < kSettingCount) settings.resize(kSettingCount);
        return settings;
    }

    // Takes the posted value of one setting; false (with a message) when it is
    // refused. A setting the form did not send keeps its stored value.
    bool posted_setting(const SettingField& f, std::string& value) {
        // Looked up in form_values so that a missing field can be told apart from one posted
        // empty.
        if (!Request().form_values().contains(field_name(f.index))) return true;
        // "|||" is removed from every posted value, because it would split one setting into two
        // when stored.
        value = host::replace_all(Request().Form(field_name(f.index)).text(), "|||", "");
        switch (f.input) {
            case Input::Number:
                value = host::trim(value);
                // A bad number stops the save at the first refused field. For a posted " 12 ", the
                // trimmed "12" is what gets stored.
                if (!kernel->isInteger(host::Variant(value))) {
                    add_error(std::string(f.label) + "必须填写数字。");
                    return false;
                }
                break;
            case Input::YesNo:
                value = value == "1" ? "1" : "0";
                break;
            case Input::Choice: {
                const auto options = options_of(f.note);
                if (std::none_of(options.begin(), options.end(), [&](const auto& o) { return o.first == value; })) {
                    add_error("请选择" + std::string(f.label) + "。");
                    return false;
                }
                break;
            }
            default:
                break;
        }
        return true;
    }

    void save() {
        const auto row = stored();
        auto settings = settings_of(row.count("System_set") ? row.at("System_set") : "");
        for (const auto& f : kSettings)
            if (!posted_setting(f, settings[static_cast<std::size_t>(f.index)])) return;

        std::string joined;
        // Joined back in index order, so entry i lands at position i of System_set.
        for (std::size_t i = 0; i < settings.size(); ++i) joined += (i ? "|||" : "") + settings[i];
        // Built as one statement text, with each value passed through kernel->checkStr before it
        // is quoted.
        std::string statement = "update OV_Config set System_set = '" + kernel->checkStr(host::Variant(joined)) + "'";
        for (const auto& c : kColumns) {
            if (!Request().form_values().contains(c.column)) continue;
            std::string value = Request().Form(c.column).text();
            // Only SetupDir is normalised; the other columns are stored as posted.
            if (host::iequals(c.column, "SetupDir")) value = normalised_dir(value);
            statement += std::string(", ") + c.column + " = '" + kernel->checkStr(host::Variant(value)) + "'";
        }
        // One update covers System_set and every posted column. The statement has no where clause,
        // so it sets every OV_Config row.
        kernel->Execute(statement);
        kernel->set_Name(host::Variant("Config"));
        // The configuration is reloaded right after the write. Cached templates and ads are then
        // dropped, because they hold the folder and the page mode.
        kernel->ReloadConfig();
        kernel->ForgetAllTemplates();  // the menus hold the folder and the page mode
        kernel->ForgetAds();           // so do the ads' links
    }

    void form() {
        const auto row = stored();
        const auto settings = settings_of(row.count("System_set") ? row.at("System_set") : "");
        std::string out =
            "<form method=post action=\"admin_setting.asp?action=save\">" +
            orvane::form_token::hidden_field(Session()) +
            "\r\n"
            "<table width=\"95%\" cellpadding=4 cellspacing=1 border=0 align=center class=tableBorder1>\r\n"
            "<tr><th colspan=2>网站设置</th></tr>\r\n";
        for (const auto& f : kSettings) {
            const std::string& stored = settings[static_cast<std::size_t>(f.index)];
            // A blank stored value shows as the field's unset value. For setting 10, new members
            // needing approval, that is "0", shown as 否.
            const std::string value = host::trim(stored).empty() ? f.unset : stored;
            out += form_row(f.label, input_html(field_name(f.index), f.input, f.note, value), f.note, f.input);
        }
        for (const auto& c : kColumns) {
            // A column the query did not return shows empty.
            const auto it = row.find(c.column);
            out += form_row(c.label, input_html(c.column, c.input, c.note, it == row.end() ? "" : it->second), c.note,
                            c.input);
        }
        // The blocked address list is not edited on this page; this row only links to the page
        // that edits it.
        out += "<tr><td colspan=2 class=forumRowHighlight>限制访问的IP地址请在 <a href=\"admin_lockip.asp\">IP 限制</a> "
               "页面设置。</td></tr>\r\n"
               "<tr><td colspan=2 align=center class=forumRowHighlight><input type=submit value=\" 保存设置 \"></td></tr>\r\n"
               "</table></form>\r\n";
        Response().Write(out);
    }
};

void add_admin_setting(host::Registry& registry) { add_page<AdminSetting>(registry, "AdminSetting"); }

}  // namespace site
