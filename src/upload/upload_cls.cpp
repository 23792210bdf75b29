/*
 * Implements the scriptable upload object. UploadOpen reads the request body once, splits it into
 * parts and files each part into a case-insensitive item table: text fields as joined text, and
 * file fields as a group of "<name>_Type", "_Name", "_Path", "_Size", "_Ext", "_From" and "_Err"
 * entries that point into the kept body. check_file returns a result for one file and also adds to
 * the object-wide Error. Files are written by store, either while parsing (AutoSave 0 or 1) or
 * later through Save. GetData and Save repeat the checks from the stored entries, so UploadOpen
 * must run before them.
 */
#include "upload/upload_cls.h"

#include <chrono>
#include <ctime>

#include "host/file_io.h"
#include "host/request.h"
#include "host/server.h"
#include "upload/file_names.h"
#include "upload/file_saver.h"
#include "upload/image_info.h"

namespace orvane {

using host::Variant;
namespace fs = std::filesystem;

namespace {

// How often a generated name is tried again when a file of that name exists.
constexpr int kNameAttempts = 100;

// Milliseconds are the local clock time of day plus the sub-second part of the epoch count. For
// example, 13:05:07.250 gives (13*3600 + 5*60 + 7)*1000 + 250 = 47107250.
std::tm local_now(std::int64_t& ms_since_midnight) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    ms_since_midnight = (tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec) * 1000 + ms;
    return tm;
}

// Callers pass lists that start with "", so element 0 of the resulting array is empty and names
// start at index 1.
Variant name_list(const std::vector<std::string>& names) {
    std::vector<Variant> items(names.begin(), names.end());
    return Variant(host::SafeArray::make(std::move(items)));
}

// The header text after "Content-Type: " to the end of the header block.
std::string content_type_of(std::string_view headers) {
    constexpr std::string_view key = "Content-Type: ";
    // The key is matched case-insensitively. An empty string is returned when no such header
    // exists.
    const std::size_t at = host::ifind(headers, key);
    return at == std::string_view::npos ? std::string() : std::string(headers.substr(at + key.size()));
}

}  // namespace

Upload_Cls::Upload_Cls(std::shared_ptr<host::Context> context) : Bound(std::move(context)) {
    // The counter starts at the milliseconds since midnight, so objects created at different
    // moments of a day generate different names. Month and day are not zero-padded.
    const std::tm tm = local_now(name_counter_);
    name_stem_ = std::to_string(tm.tm_year + 1900) + std::to_string(tm.tm_mon + 1) + std::to_string(tm.tm_mday);
}

void Upload_Cls::FileSize(const Variant& lngSize) {
    // Non-numeric values leave the limit unchanged. A value of 0 or below turns the size check in
    // check_file off.
    if (!lngSize.is_numeric()) return;
    try {
        file_size_ = lngSize.to_long();
    } catch (const host::ComError&) {  // out of range: left as it is
    }
}

void Upload_Cls::SavePath(std::string_view strPath) {
    // NUL characters are dropped, so the path later handed to MapPath holds none.
    save_path_.clear();
    for (char c : strPath)
        if (c != '\0') save_path_ += c;
}

void Upload_Cls::AutoSave(const Variant& Flag) {
    std::int16_t value = 0;
    if (Flag.is_numeric()) {
        try {
            value = Flag.to_int16();
        } catch (const host::ComError&) {
        }
    }
    // Any other value becomes 0. This includes non-numeric values and values to_int16 rejects. 0
    // stores files under generated names while parsing, 1 stores them under the browser's name,
    // and 2 only checks them and leaves storing to Save.
    auto_save_ = (value == 1 || value == 2) ? value : 0;
}

std::string Upload_Cls::FileArray(long iIndex) const {
    if (!FileItem.is_array()) return {};
    const auto& items = FileItem.array().items();
    // Index 0 gives "" because the list starts with an empty element. A negative index, an index
    // past the end, or a FileItem that is not an array also give "".
    return iIndex >= 0 && static_cast<std::size_t>(iIndex) < items.size() ? items[static_cast<std::size_t>(iIndex)].text()
                                                                        : std::string();
}

void Upload_Cls::UploadOpen() {
    // Only the first call parses. error_ becomes kAccepted before any part is taken, so check_file
    // can add its bits to it.
    if (error_ != kNotOpened) return;
    error_ = kAccepted;
    body_ = upload::BodyBytes::from_request(Request());
    const auto parts = upload::split_parts(body_.view(), upload::boundary_of(Request().ServerVariables("CONTENT_TYPE")));
    // An empty body gives kNoData even when a part list exists. When the body does not split, no
    // part is taken at all.
    if (body_.view().empty()) error_ = kNoData;
    else if (!parts) error_ = kMalformed;
    else
        for (const auto& part : *parts) part.is_file ? take_file(part) : take_field(part);
    // Joined field text becomes Variants only after every part is taken. A name sent several times
    // is therefore joined first. FormItem and FileItem are set on every path, holding just "" when
    // nothing was taken.
    for (auto& [name, value] : field_text_) items_[name] = Variant(std::move(value));
    field_text_.clear();
    FormItem = name_list(form_names_);
    FileItem = name_list(file_names_);
}

// Field values gather in their own table while parsing, so a name sent many
// times is joined in place; a key a file part writes later replaces it.
void Upload_Cls::take_field(const upload::Part& part) {
    // Sending "a" as "1" and then "2" gives "1,2". A name already in items_ starts from that
    // entry's text, as happens when a field is called like a key a file part wrote.
    const std::string value = host::gbk_decode(body_.view().substr(part.from, part.size));
    if (auto it = field_text_.find(part.name); it != field_text_.end()) {
        it->second += ',';
        it->second += value;
    } else if (auto old = items_.find(part.name); old != items_.end()) {
        field_text_[part.name] = old->second.text() + "," + value;
    } else {
        form_names_.push_back(part.name);
        field_text_[part.name] = value;
    }
}

void Upload_Cls::set(const std::string& key, Variant value) {
    // Dropping the pending text keeps a field gathered earlier under this key from overwriting the
    // value when UploadOpen moves field text into items_.
    field_text_.erase(key);
    items_[key] = std::move(value);
}

void Upload_Cls::take_file(const upload::Part& part) {
    const std::string& n = part.name;
    // listed_files_ compares case-insensitively, so "Photo" and "photo" count as one field.
    if (!listed_files_.insert(n).second) return;  // only the first file field of a name counts
    file_names_.push_back(n);
    // An empty file is listed in FileItem but gets only "_Err". Without "_From", GetData and Save
    // refuse it.
    if (part.size == 0) {
        set(n + "_Err", Variant(kEmptyFile));
        return;
    }
    const auto sent = upload::split_sent_name(part.filename);
    // Checked and stored as the disk would name it: "x.html." is "x.html".
    const std::string sent_name = upload::without_trailing_dots(sent.name);
    const std::string type = content_type_of(part.header_text);
    std::string ext = upload::extension_of(sent_name);
    set(n + "_Type", Variant(type));
    set(n + "_Name", Variant(sent_name));
    set(n + "_Path", Variant(sent.folder));
    set(n + "_Size", Variant(static_cast<long long>(part.size)));

    const std::string_view bytes = body_.view().substr(part.from, part.size);
    // Only parts the browser calls image/... are examined. When their bytes are recognised, the
    // format's extension replaces the sent one unless the two match case-insensitively. For
    // example, "a.JPG" holding PNG data gets "png".
    if (host::lower(type).starts_with("image/")) {
        if (const auto image = upload::recognise_image(bytes)) {
            if (host::lower(ext) != image->extension) ext = std::string(image->extension);
            // Width and height are set together by set_size, so testing width alone is enough.
            if (image->width) {
                set(n + "_Width", Variant(*image->width));
                set(n + "_Height", Variant(*image->height));
            }
        }
    }
    set(n + "_Ext", Variant(ext));
    set(n + "_From", Variant(static_cast<long long>(part.from)));

    // Under AutoSave 2 the check still runs, so Error still accumulates, but "_Err" is left for
    // Save to write.
    const bool by_sent_name = auto_save_ == 1;
    const std::int16_t r = check_file(static_cast<long>(part.size), ext, name_allowed(sent_name, by_sent_name));
    if (auto_save_ == 2) return;
    set(n + "_Err", Variant(r));
    if (r != 0) return;
    // When storing fails, "_Err" stays 0 and no "<n>" entry is written.
    if (const auto saved = store(bytes, ext, by_sent_name ? sent_name : std::string())) set(n, Variant(*saved));
}

// A file needs a name that is more than dots and spaces; stored under that
// name, it must be one a file may have.
bool Upload_Cls::name_allowed(const std::string& sent_name, bool by_sent_name) {
    // An empty name is always refused. The stricter name check applies only when the name becomes
    // the stored name.
    return !sent_name.empty() && (!by_sent_name || upload::is_storable_name(sent_name));
}

std::int16_t Upload_Cls::check_file(long size, std::string_view ext, bool name_storable) {
    std::int16_t result = 0;
    // The result is a sum of bits: 1 too large, 2 refused type, 3 both. Error adds kTooLarge only
    // while it is 0 or 2, and kRefusedType only while it is below 2, so each bit is added at most
    // once. For example, a too-large first file and a wrong-typed second file end with Error 3.
    if (file_size_ > 0 && size > file_size_) {
        result += kTooLarge;
        if (error_ == 0 || error_ == 2) error_ += kTooLarge;
    }
    // Pipes around both sides keep "jpg" from matching inside "jpeg". For example, "|jpg|gif|"
    // contains "|gif|". An empty extension looks for "||", which only an empty list entry matches.
    // An empty FileType lists every extension, but is_storable_extension still applies.
    const bool listed =
        file_type_.empty() || host::lower("|" + file_type_ + "|").find(host::lower("|" + std::string(ext) + "|")) !=
                                  std::string::npos;
    if (!listed || !name_storable || !upload::is_storable_extension(ext)) {
        result += kRefusedType;
        if (error_ < 2) error_ += kRefusedType;
    }
    return result;
}

// The counter is pre-incremented, so the first name ends in the starting milliseconds plus 1.
std::string Upload_Cls::new_file_name() { return name_stem_ + std::to_string(++name_counter_); }

std::optional<std::string> Upload_Cls::store(std::string_view bytes, std::string_view ext, const std::string& name) {
    // MapPath throws ComError when the path leaves the site folder, and the lambda turns that into
    // nothing.
    auto target_of = [&](const std::string& file_name) -> std::optional<upload::SaveTarget> {
        try {
            // SavePath names a folder when it ends in a separator, else a folder and a name prefix
            const fs::path base(Server().MapPath(save_path_));
            // With SavePath "files/img_" and the name "7.jpg", the folder is the mapped "files"
            // and the file is the mapped "files/img_7.jpg".
            const bool names_folder = save_path_.empty() || save_path_.back() == '/' || save_path_.back() == '\\';
            upload::SaveTarget target{Server().site_root(), names_folder ? base : base.parent_path(),
                                      fs::path(Server().MapPath(save_path_ + file_name))};
            // the name as it lands, with any prefix SavePath adds
            if (!upload::is_storable_name(target.file.filename().string())) return std::nullopt;
            return target;
        } catch (const host::ComError&) {  // the path leaves the site folder
            return std::nullopt;
        }
    };
    // A given name replaces any file of that name. It must pass the relative-name check as well as
    // the target checks.
    if (!name.empty()) {
        const auto target = target_of(name);
        if (!upload::is_storable_relative_name(name) || !target ||
            upload::save_file(*target, bytes, upload::SaveMode::Replace) != upload::SaveOutcome::Saved)
            return std::nullopt;
        return name;
    }
    // Each try uses the next counter value with Exclusive mode. An outcome other than Saved or
    // Failed moves on to the next name. A refused target ends the loop at once, since every
    // generated name maps the same way.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string generated = new_file_name() + (ext.empty() ? "" : "." + std::string(ext));
        const auto target = target_of(generated);
        if (!target) return std::nullopt;
        const auto outcome = upload::save_file(*target, bytes, upload::SaveMode::Exclusive);
        if (outcome == upload::SaveOutcome::Saved) return generated;
        if (outcome == upload::SaveOutcome::Failed) return std::nullopt;
    }
    return std::nullopt;
}

Variant Upload_Cls::item(std::string_view key) const {
    const auto it = items_.find(key);
    // A missing key gives a "" Variant, never an error.
    return it == items_.end() ? Variant("") : it->second;
}

Variant Upload_Cls::Form(std::string_view Item) const { return item(Item); }

long Upload_Cls::stored_size(const std::string& key) const {
    // The size is read back through to_double, since "_Size" was stored as a long long Variant.
    return static_cast<long>(item(key + "_Size").to_double());
}

std::string_view Upload_Cls::content(std::string_view Item) const {
    // The offsets come from the item table. A start past the body gives an empty view, and substr
    // clips the size to the body's end.
    const auto from = static_cast<std::size_t>(item(std::string(Item) + "_From").to_double());
    const auto size = static_cast<std::size_t>(item(std::string(Item) + "_Size").to_double());
    const std::string_view body = body_.view();
    if (from > body.size()) return {};
    return body.substr(from, size);
}

Variant Upload_Cls::GetData(std::string_view Item) {
    const std::string key(Item);
    // Only fields holding a non-empty file have "_From". The check is repeated with the current
    // limits and types, and the sent name is not checked for storability.
    if (!has(key + "_From")) return Variant("");
    if (check_file(stored_size(key), item(key + "_Ext").text(), name_allowed(item(key + "_Name").text(), false)) != 0)
        return Variant("");
    return Variant(host::ByteString{std::string(content(Item))});
}

bool Upload_Cls::Save(std::string_view Item, Variant& strFnam) {
    const std::string key(Item);
    if (!has(key + "_From")) return false;
    // Only a numeric, non-string 0 or 1 selects naming. The string "0" is used as a file name.
    const bool generated = strFnam.is_number() && !strFnam.is_string() && strFnam.to_double() == 0;
    const bool by_sent_name = strFnam.is_number() && !strFnam.is_string() && strFnam.to_double() == 1;
    const std::string sent_name = item(key + "_Name").text();
    const std::string ext = item(key + "_Ext").text();
    const std::int16_t r = check_file(stored_size(key), ext, name_allowed(sent_name, by_sent_name));
    const auto stored = items_.find(key + "_Err");
    // A missing "_Err" (AutoSave 2) gets this result. An existing one is overwritten only by a
    // passing result.
    if (stored == items_.end()) items_[key + "_Err"] = Variant(r);
    else if (r == 0) stored->second = Variant(r);
    if (r != 0) return false;

    const std::string name = generated ? std::string() : by_sent_name ? sent_name : strFnam.text();
    if (!generated && name.empty()) return false;
    const auto saved = store(content(Item), ext, name);
    if (!saved) return false;
    // The name used is written back into the caller's argument and recorded under the field's own
    // key.
    strFnam = Variant(*saved);
    items_[key] = Variant(*saved);
    return true;
}

std::string Upload_Cls::CreatePath(std::string_view formPath) {
    std::int64_t unused = 0;
    const std::tm tm = local_now(unused);
    // The folder is the year and unpadded month, for example "2024-3".
    const std::string folder = std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1);
    try {
        const fs::path path = host::without_trailing_separator(Server().MapPath(std::string(formPath) + folder));
        std::error_code ec;
        // The parent must resolve inside the site before anything is created. symlink_status keeps
        // an existing link from being followed by the existence test.
        if (!upload::resolves_inside(path.parent_path(), Server().site_root())) return {};
        if (!fs::exists(fs::symlink_status(path, ec))) fs::create_directory(path, ec);
        // A creation error, a path resolving outside the site, or a non-directory gives "".
        // Callers then use formPath alone.
        if (ec || !upload::resolves_inside(path, Server().site_root()) || !fs::is_directory(path, ec)) return {};
    } catch (const host::ComError&) {
        return {};
    }
    return folder + "/";
}

const host::Members<Upload_Cls>& Upload_Cls::members() {
    using Self = Upload_Cls;
    // The table is built once, on first use, and maps script names to members.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.property(
            "FileSize", [](Self& s, std::span<Variant>) { return Variant(s.FileSize()); },
            [](Self& s, std::span<Variant>, const Variant& v) { s.FileSize(v); });
        m.property(
            "FileType", [](Self& s, std::span<Variant>) { return Variant(s.FileType()); },
            [](Self& s, std::span<Variant>, const Variant& v) { s.FileType(v.text()); });
        m.property(
            "SavePath", [](Self& s, std::span<Variant>) { return Variant(s.SavePath()); },
            [](Self& s, std::span<Variant>, const Variant& v) { s.SavePath(v.text()); });
        m.property(
            "AutoSave", [](Self& s, std::span<Variant>) { return Variant(s.AutoSave()); },
            [](Self& s, std::span<Variant>, const Variant& v) { s.AutoSave(v); });
        m.property("Error", [](Self& s, std::span<Variant>) { return Variant(s.Error()); });
        m.property("Version", [](Self&, std::span<Variant>) { return Variant(Self::Version()); });
        m.property("FileArray",
                   [](Self& s, std::span<Variant> a) { return Variant(s.FileArray(host::arg(a, 0).to_long())); });
        m.var("FormItem", &Self::FormItem);
        m.var("FileItem", &Self::FileItem);
        m.method("UploadOpen", [](Self& s, std::span<Variant>) {
            s.UploadOpen();
            return Variant();
        });
        m.method("Form", [](Self& s, std::span<Variant> a) { return s.Form(host::arg(a, 0).text()); });
        m.method("GetData", [](Self& s, std::span<Variant> a) { return s.GetData(host::arg(a, 0).text()); });
        m.method("Save", [](Self& s, std::span<Variant> a) {
            // Save needs both arguments. a[1] is passed by reference so the name used reaches the
            // script's variable.
            if (a.size() < 2) host::err::raise(host::err::WrongArguments, "Save");
            return Variant(s.Save(host::arg(a, 0).text(), a[1]));
        });
        m.method("CreatePath", [](Self& s, std::span<Variant> a) { return Variant(s.CreatePath(host::arg(a, 0).text())); });
        return m;
    }();
    return table;
}

}  // namespace orvane
