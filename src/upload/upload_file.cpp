/*
 * Serves three upload pages to scripts: the editor's upload frame (Init_UpLoad), the record forms'
 * upload frame (Init_UpFile) and the file manager's upload (Init_UpFiles). Each first runs start,
 * which reads the query string and picks a Profile of allowed types, byte limit and folder from
 * the site settings. A save then passes save_gate (right, upload mode, body size) and parses the
 * body with Upload_Cls in check-only mode through open_upload. batch_allowed counts the file
 * fields before anything is stored, and store saves one field at a time, writing a script alert
 * when one is refused. All output goes straight to the response as HTML and script lines.
 */
#include "upload/upload_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "admin/kit/selection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "upload/file_names.h"
#include "upload/upload_cls.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

// Settings of the upload pages.
constexpr std::int16_t kImageLimitKB = 22;
constexpr std::int16_t kFileLimitKB = 23;
constexpr std::int16_t kFileFolder = 24;
constexpr std::int16_t kFileTypes = 25;
constexpr std::int16_t kImageFolder = 26;
constexpr std::int16_t kImageTypes = 27;
constexpr std::int16_t kUploadMode = 28;
constexpr std::int16_t kBatchAllowed = 29;
constexpr std::int16_t kMostFiles = 30;

// Values of the upload mode: the built-in parser, or the outside component
// of other hosts, which this server does not have (uploads are off then).
constexpr long kBuiltInEngine = 0;
// Any mode other than these two turns uploads off with kUploadsOffMessage.
constexpr long kOutsideComponent = 1;

// The right that allows storing files.
constexpr const char* kUploadRight = "66";

// How Upload_Cls::Save names a stored file.
constexpr int kGeneratedName = 0;
// These numbers are handed to Upload_Cls::Save as its naming argument.
constexpr int kSentName = 1;

// The id of the parent form's field a record form's frame fills (`to`):
// letters, digits and "_" only, as it goes into the frame's script; "" else.
std::string field_id(const std::string& sent) {
    // For example, "pic_1" is kept, while "a.b", "" or a name longer than 40 characters give "".
    if (sent.empty() || sent.size() > 40) return {};
    for (char c : sent)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};
    return sent;
}

// The text goes between single quotes unchanged, so callers pass constant text or in_script
// output.
std::string alert(std::string_view text) { return "<script>alert('" + std::string(text) + "');history.go(-1)</script>"; }

// Text from settings or the request inside the alert texts above.
std::string in_script(std::string_view text) { return escape::script_string(text, '\''); }

// The limit in KB as a plain number: 200 for 204800 bytes, 1.5 for 1536.
std::string kilobytes(std::int32_t bytes) { return Variant(bytes / 1024.0).text(); }

// A setting in KB as bytes, within 32 bits; 0 when it is not a number.
std::int32_t bytes_of(const std::string& kilobytes_text) {
    // The text "1.5" gives 1536 bytes.
    const Variant v(host::trim(kilobytes_text));
    if (!v.is_numeric()) return 0;
    const double bytes = std::round(v.to_double() * 1024);
    // The negated test also catches NaN along with zero and negative values. A 0 limit later
    // switches Upload_Cls's size check off.
    if (!(bytes > 0)) return 0;
    // Limits above the 32-bit range are capped at its maximum.
    return static_cast<std::int32_t>(std::min(bytes, double(std::numeric_limits<std::int32_t>::max())));
}

// These messages are built once, at static initialisation, through alert.
const std::string kNoFileMessage = alert("您没有选择要上传的文件名，文件上传失败!");
const std::string kNoRightMessage = alert("对不起!您没有上传文件的权限。");
const std::string kUploadsOffMessage = alert("本系统未开放上传功能!");
const std::string kNoComponentMessage =
    alert("本系统未开放上传功能!\\n网站设置选择了外部上传组件，本服务器没有该组件，请改用内置上传组件。");
const std::string kSaveFailedMessage = alert("文件保存失败!\\n请检查上传目录是否存在并且可以写入。");
const std::string kNoNameMessage = alert("上传的文件名无效!\\n文件名不能只由“.”和空格组成。");
const std::string kActiveFileMessage =
    alert("上传的文件类型不对!\\n网页、脚本和程序文件（html、svg、xml、js、asp 等）不能上传。");
// This one is not built with alert and takes the browser back without further text.
const std::string kAllStoredMessage = "<script language=javascript>alert('文件上传成功!');history.go(-1);</script>";

}  // namespace

UpLoadFile::UpLoadFile(std::shared_ptr<host::Context> context) : PageClass(std::move(context), Resources::NoDatabase) {}

// Errors raised by the setting lookup are swallowed, so a failing lookup reads as "".
std::string UpLoadFile::setting(std::int16_t index) const {
    std::string value;
    host::ignore_errors([&] { value = kernel->Setting(index); });
    return value;
}

// Text that is not a whole number counts as 0.
long UpLoadFile::setting_number(std::int16_t index) const { return whole_number(setting(index)).value_or(0); }

// This parameter is appended to each form's action, so the posted form carries the session's
// token.
std::string UpLoadFile::token_parameter() { return std::string(form_token::kField) + "=" + form_token::of(Session()); }

void UpLoadFile::write_line(std::string_view text) { Response().Write(std::string(text) + "\r\n"); }

// Sizes strictly between 1 and 1024 KB show as KB with two decimals, larger ones as MB. Anything
// else shows as a plain byte count, so exactly 1024 bytes shows as "1024 Bytes".
std::string UpLoadFile::SizeText(double bytes) {
    const double kb = bytes / 1024;
    const std::string shown = host::format_number(kb, 2);
    if (kb > 1 && kb < 1024) return "<font color=red><B>" + shown + "</B></font>&nbsp;KB";
    if (kb > 1024) return "<font color=red><B>" + host::format_number(kb / 1024, 2) + "</B></font>&nbsp;MB";
    return "<font color=red><B>" + Variant(bytes).text() + "</B></font>&nbsp;Bytes";
}

// ---- what every upload page does first ----

UpLoadFile::Profile UpLoadFile::profile_of(Entry entry) const {
    // Without a kernel the setup folder is "/". Each folder setting is taken relative to it.
    const std::string setup = kernel ? kernel->SetupDir : "/";
    const Profile image{setting(kImageTypes), bytes_of(setting(kImageLimitKB)), setup + setting(kImageFolder)};
    const Profile file{setting(kFileTypes), bytes_of(setting(kFileLimitKB)), setup + setting(kFileFolder)};
    switch (entry) {
        case Entry::Editor:
            if (type_ == "IMAGE") return image;
            // FLASH allows only swf, with the file size limit and the image folder.
            if (type_ == "FLASH") return {"swf", file.limit, image.folder};
            return file;
        case Entry::Form:
            return type_ == "IMAGE" ? image : file;
        case Entry::Manager: {
            // The folder the file manager showed last; its start folder before that.
            std::string folder = Session()("OV_CurrentDir").text();
            if (folder.empty()) folder = setup + "admin/";
            // The sum is taken in double, so two limits near the 32-bit maximum cap instead of
            // overflowing.
            const double sum = double(image.limit) + file.limit;
            return {file.types + "|" + image.types,
                    static_cast<std::int32_t>(std::min(sum, double(std::numeric_limits<std::int32_t>::max()))), folder};
        }
    }
    // Only reached with a value outside the enumeration.
    return file;
}

void UpLoadFile::start(Entry entry) {
    // Check_ runs before any query value is read.
    Server().ScriptTimeout = 99999;
    check->Check_();
    // Trimming and upper-casing let "save" or " Save " match "SAVE".
    action_ = host::upper(host::trim(Request().QueryString("action").text()));
    type_ = host::upper(host::trim(Request().QueryString("type").text()));
    // A negative or missing UpNum becomes 0.
    up_num_ = std::max(0L, whole_value(Request().QueryString("UpNum")).value_or(0));
    to_ = field_id(host::trim(Request().QueryString("to").text()));
    // The profile is chosen last because it depends on type_.
    profile_ = profile_of(entry);
}

bool UpLoadFile::save_gate() {
    // The checks run in this order and each failure writes exactly one message.
    if (!check->ChkAdmin(Variant(kUploadRight), check->Purview)) {
        Response().Write(kNoRightMessage);
        return false;
    }
    const long mode = setting_number(kUploadMode);
    if (mode != kBuiltInEngine) {
        Response().Write(mode == kOutsideComponent ? kNoComponentMessage : kUploadsOffMessage);
        return false;
    }
    // The server did not take a body larger than the uploads the settings allow.
    if (Request().raw().body_refused) {
        // The size shown is this page's profile limit.
        Response().Write(too_large_message());
        return false;
    }
    return true;
}

std::string UpLoadFile::too_large_message() const {
    return alert("文件尺寸过大!\\n允许上传的文件大小：" + kilobytes(profile_.limit) + " KB");
}

std::string UpLoadFile::result_message(long result) const {
    const std::string types = in_script(profile_.types);
    switch (result) {
        // A passing check (0) that still reaches here means storing failed. kEmptyFile and any
        // other value fall to the default.
        case Upload_Cls::kAccepted: return kSaveFailedMessage;
        case Upload_Cls::kTooLarge: return too_large_message();
        case Upload_Cls::kRefusedType: return alert("上传的文件类型不对!\\n可以上传的文件类型如下\\n" + types);
        case Upload_Cls::kTooLarge + Upload_Cls::kRefusedType:
            return alert("文件太大且格式不对，拒绝上传!\\n可以上传的文件类型如下\\n" + types +
                         "\\n允许上传的文件大小：" + kilobytes(profile_.limit) + " KB");
        default: return kNoFileMessage;
    }
}

// A file refused for a name of dots alone, or as a page, script or program
// (refused whatever the allowed types say), is told so: the list of allowed
// types alone would not explain it.
std::string UpLoadFile::refusal_of(const Upload_Cls& upload, const std::string& field, int naming, long result) const {
    // Only a positive result with the type bit gets the specific reasons. An empty name is what
    // name_allowed refused.
    if (result > 0 && (result & Upload_Cls::kRefusedType)) {
        const std::string name = upload.Form(field + "_Name").text();
        if (name.empty()) return kNoNameMessage;
        if (upload::is_active_extension(upload.Form(field + "_Ext").text()) ||
            (naming == kSentName && upload::is_active_name(name)))
            return kActiveFileMessage;
    }
    return result_message(result);
}

std::shared_ptr<Upload_Cls> UpLoadFile::open_upload(const std::string& save_path) const {
    auto upload = std::make_shared<Upload_Cls>(context());
    upload->FileType(profile_.types);
    upload->SavePath(save_path);
    upload->FileSize(Variant(profile_.limit));
    // FileType and FileSize are set before UploadOpen because check_file runs on each file while
    // parsing.
    upload->AutoSave(Variant(2));  // checked while parsing, stored after the batch checks
    upload->UploadOpen();
    return upload;
}

// Runs before anything is stored, so a refused batch leaves no file behind.
bool UpLoadFile::batch_allowed(const Upload_Cls& upload, bool long_texts) {
    // A malformed or empty body leaves FileItem with only its empty element, so it counts as no
    // file. When MostFiles is 0 or not a number, every upload is refused.
    const long fields = file_count(upload);
    std::string refusal;
    if (fields < 1)  // no file field at all: the same as an empty one
        refusal = kNoFileMessage;
    else if (fields > 1 && setting_number(kBatchAllowed) == 0)
        refusal = alert(long_texts ? "本系统没有开启批量上传功能!\\n文件上传失败,请重新上传。" : "本系统没有开启批量上传功能!");
    else if (fields > setting_number(kMostFiles))
        refusal = alert("批量上传超过了限制!\\n每次最多只能上传文件 " + in_script(setting(kMostFiles)) +
                        (long_texts ? " 个。\\n文件上传失败,请重新上传。" : " 个"));
    if (refusal.empty()) return true;
    Response().Write(refusal);
    return false;
}

long UpLoadFile::file_count(const Upload_Cls& upload) {
    // The leading empty element is not a field.
    return upload.FileItem.is_array() ? static_cast<long>(upload.FileItem.array().items().size()) - 1 : 0;
}

std::optional<std::string> UpLoadFile::store(Upload_Cls& upload, const std::string& field, int naming) {
    // Save replaces this Variant with the stored name on success.
    Variant name(naming);
    if (upload.Save(field, name)) return name.text();
    // Save leaves the check result; none means the field held no file.
    const Variant checked = upload.Form(field + "_Err");
    // A field with no "_Err" entry at all, such as a text field or a missing one, counts as an
    // empty file.
    const long result = checked.text().empty() ? Upload_Cls::kEmptyFile : whole_value(checked).value_or(0);
    Response().Write(refusal_of(upload, field, naming, result));
    return std::nullopt;
}

// ---- the editor's upload frame ----

void UpLoadFile::Init_UpLoad() {
    start(Entry::Editor);
    // The frame page is written on every call, including a save.
    editor_frame_page();
    if (action_ != "SAVE" || !save_gate()) return;
    editor_save();
}

void UpLoadFile::editor_frame_page() {
    for (const char* line :
         {"<HTML>", "<HEAD>", "<TITLE>文件上传</TITLE>", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
          "<Link rel=\"stylesheet\" type=\"text/css\" href=\"pop.css\">", "<style type=\"text/css\">",
          "body, a, table, div, span, td, th, input, select{font:9pt;font-family: \"宋体\", Verdana, Arial, Helvetica, sans-serif;}",
          "body {padding:0px;margin:0px}", "</style>", "<script language=\"JavaScript\" src=\"Editor/dialog.js\"></script>",
          "</head>", "<body bgcolor=menu>"})
        write_line(line);
    // The same type list is escaped three ways: as HTML text here, as an attribute below, and as a
    // script string in sAllowExt.
    const std::string types = escape::text(escape::Kind::Text, profile_.types);
    write_line("<form action=\"?action=save&amp;type=" + escape::attr(escape::Kind::Text, Server().URLEncode(type_)) +
               "&amp;" + token_parameter() + "\" method=post name=myform enctype=\"multipart/form-data\">");
    write_line("<input type=file name=uploadfile size=1 style=\"width:100%\">");
    write_line("可上传的文件：" + types + "<br>单个文件大小：" + kilobytes(profile_.limit) + " KB");
    write_line("</form>");
    // The check runs on the form's submit event and on a scripted submit()
    // by the dialog; a refused file never leaves the browser.
    write_line("<script language=\"JavaScript\">");
    write_line("var sAllowExt = \"" + escape::script_string(profile_.types) + "\";");
    for (const char* line : {
             "function CheckUploadForm() {",
             "\tif (!IsExt(document.myform.uploadfile.value, sAllowExt)) {",
             "\t\tparent.UploadError(\"提示：\\n\\n请选择一个有效的文件，\\n支持的格式有（\" + sAllowExt + \"）！\");",
             "\t\treturn false;",
             "\t}",
             "\treturn true;",
             "}",
             "var oForm = document.myform;",
             "oForm.addEventListener(\"submit\", function (e) { if (!CheckUploadForm()) e.preventDefault(); });",
             "if (!oForm.submitUpload) oForm.submitUpload = [];",
             "oForm.submitUpload.push(CheckUploadForm);",
             "if (!oForm.originalSubmit) {",
             "\toForm.originalSubmit = oForm.submit;",
             "\toForm.submit = function () {",
             "\t\tfor (var i = 0; i < this.submitUpload.length; i++) if (this.submitUpload[i]() === false) return;",
             "\t\tthis.originalSubmit();",
             "\t};",
             "}",
             "try { parent.UploadLoaded(); } catch (e) {}",
             "</script>",
             "</body>",
             "</html>",
         })
        write_line(line);
}

void UpLoadFile::editor_save() {
    // A temporary object creates the month folder. When that fails, month is "" and files go into
    // the profile folder itself.
    const std::string month = Upload_Cls(context()).CreatePath(profile_.folder);
    auto upload = open_upload(profile_.folder + month);
    // The editor posts a single field, "uploadfile", and its file is always stored under a
    // generated name.
    if (const auto name = store(*upload, "uploadfile", kGeneratedName))
        Response().Write("<script language=javascript>parent.UploadSaved('" +
                         in_script(profile_.folder + month + *name) + "');history.back()</script>");
}

// ---- the record forms' upload frame ----

void UpLoadFile::Init_UpFile() {
    start(Entry::Form);
    form_frame_head();
    if (action_ == "SAVE") {
        // The closing lines below are skipped on this return.
        if (!save_gate()) return;  // the message ends the answer
        form_frame_save();
    } else {
        form_frame_form();
    }
    for (const char* line : {"</td>", "</tr>", "</table>", "</div></body>", "</html>"}) write_line(line);
}

void UpLoadFile::form_frame_head() {
    // The id of the parent's frame resized when no `to` field is given.
    const std::string frame = type_ == "IMAGE" ? "image" : "ad";
    for (const char* line : {
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", "<html>", "<head>",
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
             "<meta name=\"keywords\" content=\"文件上传\">", "<meta name=\"description\" content=\"文件上传\">",
             "<title>文件上传</title>", "<LINK href=\"style.css\" type=text/css rel=stylesheet>",
             "<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></head>", "<script language=\"JavaScript\">",
             "<!--//", "function uploadframe() {",
             "\tdocument.getElementById(\"Setupload\").style.display = \"\";",
             "\tdocument.getElementById(\"allupload\").style.display = \"none\";",
             "\tdocument.getElementById(\"allupfile\").style.display = \"none\";", "}", "function setid(upcount) {",
             "\tvar n = parseInt(upcount, 10) || 1;", "\tvar str = \"\";",
             "\tfor (var i = 1; i <= n; i++)",
             "\t\tstr += \"文件\" + i + \":<input type=\\\"file\\\" name=\\\"upfile\" + i + \"\\\" style=\\\"width:90%\\\"><br>\";",
             "\tdocument.getElementById(\"upid\").innerHTML = str;"})
        write_line(line);
    // A frame that fills one named field is one of several: it resizes itself.
    write_line(to_.empty() ? "\tvar frame = parent.document.getElementById(\"" + frame + "\");"
                           : std::string("\tvar frame = window.frameElement;"));
    // For example, n = 3 gives a height of 42 + 4*18 = 114.
    for (const char* line : {"\tif (frame && parseInt(frame.height, 10) + (n + 1) * 18 >= 42) frame.height = 42 + (n + 1) * 18;",
                             "}", "//-->", "</script>"})
        write_line(line);
    for (const char* line : {"<body leftMargin=0 topMargin=0 marginwidth=0 marginheight=0>", "<div align=center>",
                             "<table style=\"width:100%;height:100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"3\" align=center>",
                             "<tr vAlign=top>", "<td class=forumRow>"})
        write_line(line);
}

void UpLoadFile::form_frame_form() {
    write_line("<table style=\"width:100%;height:100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" align=center>");
    // to_ holds only letters, digits and "_", so it goes into the action as it is.
    write_line("<form action='?action=save&amp;type=" + escape::attr(escape::Kind::Text, Server().URLEncode(type_)) +
               "&amp;upnum=" + std::to_string(up_num_) + (to_.empty() ? "" : "&amp;to=" + to_) + "&amp;" +
               token_parameter() + "' method=post name=form1 enctype=\"multipart/form-data\">");
    std::string options;
    // When MostFiles is 0 or below, the list has no options.
    const long most = setting_number(kMostFiles);
    for (long i = 1; i <= most; ++i)
        options += "<option value=\"" + std::to_string(i) + "\"" + (i == 1 ? " selected" : "") + ">" + std::to_string(i) +
                   "</option>";
    write_line("<tr><td nowrap valign=top><div id=\"allupfile\"><b>文件上传</b>： </div>"
               "<div id=\"Setupload\" style=\"display:none\">选择上传数量:<select name=\"upcount\" "
               "onchange=\"setid(this.value)\">" + options + "</select></div></td>");
    write_line("<td id=\"upid\" width=\"80%\" align=center><input type=\"file\" name=\"upfile1\" style=\"width:96%\"></td>");
    write_line("<td width=\"8%\"><input type=\"submit\" name=\"submit\" value=\"上传文件\"></td>");
    // The batch button appears only for a setting of exactly 1.
    if (setting_number(kBatchAllowed) == 1)
        write_line("<td id=\"allupload\" width=\"8%\"><input type=\"button\" name=\"setload\" value=\"批量上传\" "
                   "onclick=\"uploadframe()\"></td>");
    write_line("</tr><tr><td colspan=4>允许上传的文件类型：" + escape::text(escape::Kind::Text, profile_.types) + " 　大小：" +
               SizeText(profile_.limit) + "</td>");
    write_line("</tr></form>");
    write_line("</table>");
}

void UpLoadFile::form_frame_save() {
    const std::string month = Upload_Cls(context()).CreatePath(profile_.folder);
    auto upload = open_upload(profile_.folder + month);
    // Nothing is stored when the batch is refused.
    if (!batch_allowed(*upload, false)) return;
    const long fields = file_count(*upload);
    // A frame for one named field fills it with its first file; the others
    // fill image1, image2 ... up to UpNum.
    const long fills = to_.empty() ? up_num_ : 1;
    // The first refused field ends the page. Files stored before it stay on disk.
    for (long i = 1; i <= fields; ++i) {
        const std::string field = upload->FileArray(i);
        const auto name = store(*upload, field, kGeneratedName);
        if (!name) return;
        const std::string path = profile_.folder + month + *name;
        // Files within the fill count write their path into a parent field. Later files are listed
        // in text boxes with their sizes.
        if (i <= fills) {
            write_line("<script language=javascript>");
            write_line(to_.empty()
                           ? "parent.document.myform.image" + std::to_string(i) + ".value='" + in_script(path) + "';"
                           : "parent.document.getElementById('" + to_ + "').value='" + in_script(path) + "';");
            write_line("</script>");
        } else {
            write_line("<input type=\"text\" name=\"file1\" style=\"width:100%\" value='" +
                       escape::attr(escape::Kind::Text, path) + "'> 文件上传成功! 文件大小: " +
                       SizeText(upload->Form(field + "_Size").to_double()) +
                       "&nbsp;&nbsp;[ <a href=# onclick=history.go(-1)>继续上传</a> ]");
        }
    }
    // For example, with UpNum 2 and upcount "3" no closing alert is written. A missing upcount
    // counts as 0.
    if (fills >= whole_value(upload->Form("upcount")).value_or(0)) write_line(kAllStoredMessage);
}

// ---- the file manager's upload ----

void UpLoadFile::Init_UpFiles() {
    // This page writes no HTML of its own before the gate.
    start(Entry::Manager);
    if (!save_gate()) return;
    manager_save();
}

void UpLoadFile::manager_save() {
    // Files go into the folder the session records, without a month subfolder, under the browser's
    // names. Save's Replace mode overwrites files of the same name.
    auto upload = open_upload(profile_.folder);
    if (!batch_allowed(*upload, true)) return;
    for (long i = 1; i <= file_count(*upload); ++i)
        if (!store(*upload, upload->FileArray(i), kSentName)) return;
    // Back to the file manager; another site's address is never followed.
    kit::back_to_referrer(Request(), Response(), "admin_filemanage.asp");
}

const host::Members<UpLoadFile>& UpLoadFile::members() {
    using Self = UpLoadFile;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        // Wraps each parameterless entry as a script method that returns an empty Variant.
        auto entry = [&m](const char* name, void (Self::*op)()) {
            m.method(name, [op](Self& s, std::span<Variant>) {
                (s.*op)();
                return Variant();
            });
        };
        entry("Init_UpLoad", &Self::Init_UpLoad);
        entry("Init_UpFile", &Self::Init_UpFile);
        entry("Init_UpFiles", &Self::Init_UpFiles);
        return m;
    }();
    return table;
}

}  // namespace orvane
