/*
 * Runs the administration page of one kind of record, described by a RecordKind: run checks the
 * right, writes the header, dispatches on the action parameter, turns any COM failure into an
 * error message, and always ends with messages and footer. Storing validates the form and the
 * chosen category, saves the record through an updatable recordset, then raises category counts
 * and isUpdate marks so list pages are rewritten, and may write the record's static page. Settings
 * are read from the kernel by index; a failing read gives an empty text.
 */
#include "admin/content/record_admin.h"

#include "admin/kit/changes.h"
#include "admin/kit/form_rows.h"
#include "admin/kit/selection.h"

#include <algorithm>

#include "host/connection.h"
#include "host/regexp.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"

namespace orvane {

using host::Variant;

namespace {
// Indexes into the kernel's settings, read through setting(): page mode ("0" = static pages),
// editor ("1" = rich editor), picture size limit in KB, picture folder below SetupDir.
constexpr std::int16_t kPageMode = 5;
constexpr std::int16_t kEditor = 19;
constexpr std::int16_t kImageLimitKB = 22;
constexpr std::int16_t kImageFolder = 26;
// The form's box that asks for copies of remote pictures.
constexpr const char* kSaveRemotePictures = "SaveRemotePic";
}  // namespace

RecordAdmin::RecordAdmin(std::shared_ptr<host::Context> context, const RecordKind& record_kind)
    : PageBase(std::move(context), Resources::Database), kind(record_kind) {}

void RecordAdmin::run() {
    // Storing may copy remote pictures and write a page, so the script timeout is raised well
    // above the default.
    Server().ScriptTimeout = 9999;
    // The right is checked before the header or any action is written.
    check->set_AdminChk(Variant(kind.purview));
    check->Check_();
    kernel->admin_header();
    const std::string action = host::trim(Request()(kind.action_param).text());
    // A failing step ends its operation and is reported; the page still
    // gets its messages and footer.
    try {
        // "add" and "edit" share the form, "save" and "modify" store a new or an existing record,
        // and any other action is first offered to run_action, with the normal list as the
        // fallback.
        if (action == "add" || action == "edit") record_form();
        else if (action == "save") store(true);
        else if (action == "modify") store(false);
        else if (action == "recycle")
            list(true);
        else if (!run_action(action))
            list(false);
    } catch (const host::ComError& e) {
        // The error description is HTML-encoded before it joins the messages.
        add_error("操作没有完成：" + host::html_encode(e.description()));
    }
    // Founderr, set by failing checks, decides whether the collected ErrMsg is shown before the
    // footer.
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// ---- helpers ----

std::string RecordAdmin::setting(std::int16_t index) const {
    std::string value;
    // Errors while reading are ignored, so a missing setting reads as "".
    host::ignore_errors([&] { value = kernel->Setting(index); });
    return value;
}

bool RecordAdmin::static_mode() const { return host::trim(setting(kPageMode)) == "0"; }
bool RecordAdmin::rich_editor() const { return host::trim(setting(kEditor)) == "1"; }

// Splits a comma list and trims each item, dropping empty ones: " a, ,b " gives {"a","b"}.
std::vector<std::string> RecordAdmin::setting_items(std::int16_t index) const {
    std::vector<std::string> items;
    for (const auto& item : host::split(setting(index), ",")) {
        const std::string trimmed = host::trim(item);
        if (!trimmed.empty()) items.push_back(trimmed);
    }
    return items;
}

std::string RecordAdmin::form(const std::string& name) const { return Request().Form(name).text(); }

// Every statement opens a keyset cursor with the given lock, and each one adds 1 to the kernel's
// query count.
std::shared_ptr<host::Recordset> RecordAdmin::open(const std::string& statement, long lock) {
    auto rs = std::make_shared<host::Recordset>();
    rs->Open(statement, Conn.as<host::Connection>(), host::Recordset::Keyset, lock);
    kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1);
    return rs;
}

std::optional<long> RecordAdmin::request_id() const {
    const auto id = whole_value(Request()(kind.id_param));
    // Zero, negative or non-numeric ids give none.
    return id && *id > 0 ? id : std::nullopt;
}

std::optional<RecordAdmin::Category> RecordAdmin::category(long id) {
    const auto& s = kind.section;
    auto rs = open(std::string("select ") + s.category_id + ", " + s.category_name + ", rootid, depth from " + s.categories +
                   " where " + s.category_id + " = " + std::to_string(id));
    if (rs->eof()) return std::nullopt;
    // rootid and depth are read as numbers and truncated to whole values; a missing row gives
    // none.
    return Category{static_cast<long>(rs->field(Variant("rootid")).to_double()), id,
                    rs->field(Variant(s.category_name)).text(),
                    static_cast<long>(rs->field(Variant("depth")).to_double())};
}

// The choice posts "root,id,name"; only the id is taken from it.
std::optional<RecordAdmin::Category> RecordAdmin::chosen_category() {
    // E.g. "3,12,Tools" gives items[1] = "12", and category 12 is then read from the table, so
    // root, name and depth come from the row, not the post.
    const auto items = host::split(host::trim(form(kind.category_field)), ",");
    if (items.size() < 2) return std::nullopt;
    const auto id = whole_number(items[1]);
    if (!id || *id <= 0) return std::nullopt;
    auto found = category(*id);
    if (!found || found->depth == 0) return std::nullopt;  // records live below a root only
    return found;
}

std::string RecordAdmin::description_for_form(const std::string& stored) const {
    // Strips every [br], whatever its case, and every [align=right]…[/align] note, so the form
    // shows the text without them.
    host::RegExp notes;  // the modification notes
    notes.Pattern = "\\[align=right\\](.*)\\[\\/align\\]";
    notes.IgnoreCase = true;
    notes.Global = true;
    std::string text = host::ireplace_all(stored, "[br]", "");
    text = notes.Replace(text, "");
    return text;
}

std::string RecordAdmin::text_area(const std::string& stored, int rows) const {
    // The script runs once the field is written and turns stored markup back into plain text: br
    // and p tags become line breaks and entities are decoded, &amp; last, so a stored "&amp;lt;"
    // becomes "&lt;", not "<". It needs the form named myform.
    return kit::text_area("content1", stored, "style=\"width:100%\" rows=" + std::to_string(rows)) +
           "\r\n<script language=\"JavaScript\">(function () {\r\n"
           "  var t = document.forms.myform.content1;\r\n"
           "  t.value = t.value.replace(/<br\\s*\\/?>(&nbsp;)?/gi, '\\n').replace(/<\\/?p>/gi, '\\n')\r\n"
           "    .replace(/&nbsp;/g, ' ').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '\"')\r\n"
           "    .replace(/&#39;/g, \"'\").replace(/&amp;/g, '&');\r\n"
           "})();</script>";
}

std::string RecordAdmin::type_radios(const std::string& stored, bool edit) const {
    std::string out;
    long n = 0;
    for (const auto& type : setting_items(kind.type_setting)) {
        // When editing, the stored type is checked (trimmed, exact match), so a type no longer
        // configured leaves none checked; when adding, the first type is checked.
        const bool checked = edit ? host::trim(stored) == type : n == 0;
        out += "<input type=radio name=" + std::string(kind.type_column) + " value=\"" +
               escape::attr(escape::Kind::Text, type) + "\"" + (checked ? " checked" : "") + ">" +
               escape::text(escape::Kind::Text, type) + " ";
        // n keeps counting, so only one line break is written, after the seventh type.
        if (++n == 7) out += "<br>";
    }
    return out;
}

std::string RecordAdmin::yes_no(const char* name, const char* no, const char* yes, bool set) {
    // The value 0 stands for no and 1 for yes.
    const std::vector<kit::Choice> choices = {{"0", no}, {"1", yes}};
    return kit::radio_group(name, choices, set ? "1" : "0");
}

void RecordAdmin::write_description(const std::string& text, int rows, const char* editor_entry,
                                    const char* plain_heading) {
    // The rich editor replaces the textarea when setting kEditor is "1"; the box for saving remote
    // pictures is written either way.
    Response().Write(kit::heading_row(rich_editor() ? "HTML编辑器 (不支持UBB代码)" : plain_heading) +
                     "<tr><td colspan=2 class=forumRow>");
    if (rich_editor()) Server().CreateObject("OrvaneAsp.HtmlEditor")->call(editor_entry);
    else Response().Write(text_area(text, rows));
    Response().Write("<br>" + kit::check_box(kSaveRemotePictures, "yes", "保存远程图片") + "</td></tr>\r\n");
}

std::string RecordAdmin::upload_frame(const char* name, const char* page) {
    return kit::form_row("", std::string("<iframe name=\"") + name + "\" id=\"" + name +
                                 "\" frameborder=0 width=\"100%\" height=42 scrolling=no src=\"" + page + "\"></iframe>");
}

std::string RecordAdmin::form_buttons() {
    return "<tr><td colspan=2 align=center class=forumRow>" +
           kit::button("button", "查看内容长度", "checklength(document.myform)") + " " +
           kit::button("reset", "清 除", "ClearReset()") + " " + kit::button("submit", "提 交") + "</td></tr>\r\n";
}

std::string RecordAdmin::description_to_store() {
    const std::string posted = form("content1");
    // Plain text is HTML-encoded by the kernel, while the editor's output is stored as posted;
    // remote pictures are copied only when the box was ticked.
    const std::string text = rich_editor() ? posted : kernel->HTMLEncodes(Variant(posted)).text();
    return host::trim(form(kSaveRemotePictures)) == "yes" ? with_local_images(text) : text;
}

// The pictures go where the editor's uploads go: the picture folder's month folder.
std::string RecordAdmin::with_local_images(const std::string& text) {
    auto copier = Server().CreateObject("OrvaneAsp.DownSysObject");
    // CreateNowPath returns the month folder below the picture folder (backslashes made slashes);
    // the copier stores the pictures there.
    const std::string folder = host::replace_all(kernel->SetupDir + setting(kImageFolder), "\\", "/");
    const std::string month = copier->call("CreateNowPath", {Variant(folder)}).text();
    if (month.empty()) return text;  // no folder to store them in: the text keeps its addresses
    copier->put("UploadImageDir", Variant(folder + month));
    const Variant limit(host::trim(setting(kImageLimitKB)));
    // The size limit is passed only when the setting is a positive number; otherwise
    // AllowImageSize is not set.
    if (limit.is_numeric() && limit.to_double() > 0) copier->put("AllowImageSize", limit);
    return copier->call("ReplaceRemoteUrl", {Variant(text)}).text();
}

std::string RecordAdmin::jump_list(long selected) {
    // Article kinds use the kernel's class jump list, other kinds its sorting list; the marker of
    // selected is replaced to preselect that category.
    const std::string list = kind.article_categories ? kernel->ClassJumpList() : kernel->SortingJumpList();
    return host::replace_all(list, kind.jump_marker + std::to_string(selected) + "}", "selected");
}

bool RecordAdmin::run_checks(std::span<const RecordCheck> checks) {
    // Stops at the first empty field, adding only its message; zero_is_empty also refuses "0", the
    // value a choice posts for nothing chosen.
    for (const auto& c : checks) {
        std::string value = form(c.field);
        if (c.trimmed) value = host::trim(value);
        if (value.empty() || (c.zero_is_empty && value == "0")) {
            ErrMsg += c.message;
            Founderr = true;
            return false;
        }
    }
    return true;
}

bool RecordAdmin::is_configured_type(const std::string& value) const {
    const auto types = setting_items(kind.type_setting);
    // A type counts only when its trimmed value equals a configured item exactly, case included.
    return std::find(types.begin(), types.end(), host::trim(value)) != types.end();
}

std::string RecordAdmin::record_link(long id, long category) const {
    // Static mode gives static_folder + category + "/" + id + ".html", e.g. category 12, record
    // 345 gives "12/345.html" below that folder; otherwise dynamic_page + id.
    if (static_mode())
        return std::string(kind.static_folder) + std::to_string(category) + "/" + std::to_string(id) + ".html";
    return kind.dynamic_page + std::to_string(id);
}

// A category's lists show the records of the categories below it too: the
// category and every ancestor up to its root are marked.
void RecordAdmin::mark_categories(const std::vector<long>& categories, bool rows_only) {
    const auto& s = kind.section;
    // A category whose row is gone is skipped; non-positive items of strParent (the "0" at the
    // top) are not added, so id 9 with strParent "5,7" marks "9,5,7".
    for (long id : categories) {
        auto rs = open(std::string("select strParent from ") + s.categories + " where " + s.category_id + "=" +
                       std::to_string(id));
        if (rs->eof()) continue;
        std::string ids = std::to_string(id);
        for (const auto& item : host::split(rs->field(Variant(0)).text(), ","))
            if (const auto ancestor = whole_number(item); ancestor && *ancestor > 0) ids += "," + std::to_string(*ancestor);
        // A whole-list mark is never weakened to a rows-only one.
        kernel->Execute(std::string("update ") + s.categories + " set isUpdate=" + (rows_only ? "2" : "1") + " where " +
                        s.category_id + " in (" + ids + ")" + (rows_only ? " and isUpdate=0" : ""));
    }
}

void RecordAdmin::alert_back(const std::string& text) {
    // The text is escaped as a script string before the alert, then the browser goes back one
    // page.
    Response().Write("<script language=javascript>alert(\"" + escape::script_string(text) +
                     "\");javascript:history.back(1);</script>");
}

bool RecordAdmin::create_page(long id) {
    auto generator = Server().CreateObject(kind.generator);
    generator->call(kind.generator_method, {Variant(id)});
    // The result is the generator's Written property after the call.
    return generator->get("Written").to_bool();
}

// ---- the form and storing ----

void RecordAdmin::record_form() {
    const bool edit = host::trim(Request()(kind.action_param).text()) == "edit";
    // Adding writes an empty form; editing needs a positive id and an existing row, otherwise the
    // missing message is reported.
    if (!edit) return write_form(nullptr);
    const auto id = request_id();
    std::shared_ptr<host::Recordset> rs;
    if (id)
        rs = open(std::string("select * from ") + kind.section.records + " where " + kind.section.record_id + "=" +
                  std::to_string(*id));
    if (!rs || rs->eof()) return add_error(kind.texts.missing);
    // A recycled record (isLock not 0) gets a notice with a link to the bin, but its form is still
    // written.
    if (rs->field(Variant("isLock")).to_double() != 0)
        Response().Write(
            "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>"
            "<tr><td class=forumRowHighlight><font color=red>" +
            std::string(kind.texts.in_bin) + "</font> <a href=\"" + escape::attr(escape::Kind::Text, bin_address()) +
            "\">" + kind.texts.bin_heading + "</a></td></tr></table>\r\n");
    write_form(rs.get());
    rs->Close();
}

void RecordAdmin::fill_bookkeeping(host::Recordset& rs, bool adding) {
    const auto set = [&](const char* column, Variant value) { rs.set_field(Variant(column), std::move(value)); };
    set("isUpdate", Variant(1));
    if (adding) {
        set("isLock", Variant(0));  // an edit leaves a recycled record in the bin
        set("username", Session()(kernel->CacheName + "AdminName"));
        // A new record starts with zero hits, its author from the session and both times set to
        // now; an edit renews its time only when the form's new-time box posts "yes".
        for (const char* column : {"DayHits", "WeekHits", "MonthHits", "Hits"}) set(column, Variant(0));
        set("HitsTime", kernel->NowTime);
        set(kind.section.record_time, kernel->NowTime);
    } else if (host::trim(form(kind.new_time_field)) == "yes") {
        set(kind.section.record_time, kernel->NowTime);
    }
}

void RecordAdmin::store(bool adding) {
    const auto& s = kind.section;
    // Checks run in order: the form, then the category (it must exist below a root), then the type
    // (it must be a configured one); the first failure ends the step.
    if (!form_valid()) return;
    const auto category = chosen_category();
    if (!category) return add_error(kind.texts.bad_category);
    if (!is_configured_type(form(kind.type_column))) return add_error(kind.texts.bad_type);

    std::shared_ptr<host::Recordset> rs;
    std::vector<long> stale = {category->id};
    bool moved = adding;  // whether the record changes its place on any list page
    std::vector<std::string> ordered_by;
    std::optional<std::string> former_title;
    std::vector<std::string> listed;  // what other pages show of it, before the change
    int pending_flag = 0;
    bool recycled = false;
    if (adding) {
        // The null-id select matches no row; it only opens an updatable recordset for AddNew.
        rs = open(std::string("select * from ") + s.records + " where (" + s.record_id + " is null)",
                  host::Recordset::Optimistic);
        rs->AddNew();
    } else {
        const auto id = whole_value(Request().Form(kind.id_param));
        if (id)
            rs = open(std::string("select * from ") + s.records + " where " + s.record_id + "=" + std::to_string(*id),
                      host::Recordset::Optimistic);
        if (!rs || rs->eof()) return add_error(kind.texts.missing);
        const long old_category = static_cast<long>(rs->field(Variant(s.record_category)).to_double());
        // A new category makes the old one stale as well and deletes the record's page in the old
        // folder, because static pages live in per-category folders.
        if (old_category != category->id) {
            stale.push_back(old_category);
            delete_pages(std::to_string(*id));  // its page in the old category's folder
            moved = true;
        }
        // Order columns, title, listed columns, the pending isUpdate flag and the recycled state
        // are read before fill_record overwrites them, to compare against afterwards.
        for (const auto& column : host::split(kind.order_columns, ","))
            ordered_by.push_back(rs->field(Variant(column)).text());
        former_title = rs->field(Variant(s.record_title)).text();
        for (const auto& column : host::split(kind.listed_columns, ","))
            listed.push_back(rs->field(Variant(column)).text());
        pending_flag = static_cast<int>(rs->field(Variant("isUpdate")).to_double());
        recycled = rs->field(Variant("isLock")).to_double() != 0;
    }
    fill_record(*rs, adding, *category);
    fill_bookkeeping(*rs, adding);
    // Only its text changed: other pages' boxes and the top lists stay as
    // they are (unless a change before this one is still to be written).
    const auto listed_now = [&] {
        std::vector<std::string> values;
        for (const auto& column : host::split(kind.listed_columns, ",")) values.push_back(rs->field(Variant(column)).text());
        return values;
    };
    if (!adding && listed == listed_now() && pending_flag != publish::kRecordChanged)
        rs->set_field(Variant("isUpdate"), Variant(publish::kTextChanged));
    const auto columns = host::split(kind.order_columns, ",");
    // Any changed order column counts as a move; when adding, ordered_by is empty and moved is
    // already true.
    for (std::size_t i = 0; i < ordered_by.size(); ++i)
        moved = moved || rs->field(Variant(columns[i])).text() != ordered_by[i];
    rs->Update();
    const long id = static_cast<long>(rs->field(Variant(s.record_id)).to_double());
    // Pages whose related boxes showed the record under its old title.
    if (former_title && *former_title != rs->field(Variant(s.record_title)).text())
        kit::mark_former_title(Conn.as<host::Connection>()->session(), s, id, *former_title);
    rs->Close();

    if (adding) {
        // A new record raises the count, and sets isUpdate, of its own category and of its root;
        // categories between them are not counted here.
        const std::string counted = std::string("update ") + s.categories + " set " + s.category_count + "=" +
                                    s.category_count + "+1,isUpdate=1 where ";
        kernel->Execute(counted + "depth<>0 and " + s.category_id + "=" + std::to_string(category->id));
        kernel->Execute(counted + "depth=0 and rootid=" + std::to_string(category->root));
    }
    // A record that kept its place marks its categories for rows only, a moved or new one marks
    // whole lists.
    mark_categories(stale, !moved);
    after_store(id, adding, *category);

    const std::string name = escape::text(s.title_kind, form(kind.title_field));
    // An edited record goes back to its list: the bin's when it is recycled.
    const std::string list = recycled ? bin_address() : std::string(kind.page);
    // After adding, the success message leads back to the same-site referrer; after editing, to
    // the list, or to the bin for a recycled record.
    check->Succeed_Msg(std::string("<li>") + (adding ? "添加" : "修改") + name + "成功!</li>",
                       adding ? kit::same_site_referrer(Request()) : list);
    // A recycled record has no page to write.
    if (!recycled && host::trim(form("isCreateHtml")) == "yes" && static_mode()) create_page(id);
    const std::string referrer = kit::same_site_referrer(Request());
    const std::string back = adding && !referrer.empty() ? referrer : list;
    // The refresh waits the kind's delay, then goes to the referrer after adding (the list when
    // there is none) or to the list after editing.
    Response().Write(std::string("<meta http-equiv=refresh content=\"") +
                     (adding ? kind.refresh_after_add : kind.refresh_after_edit) + ";URL=" + escape::url(back) +
                     "\">\r\n");
}

}  // namespace orvane
