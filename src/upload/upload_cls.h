#pragma once
// Upload_Cls: reads a form posted as multipart/form-data, keeps its fields
// as text and its files as byte ranges of the body, checks each file against
// the size limit and the allowed extensions, recognises image formats and
// sizes, and saves files below a site folder while parsing or on request.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/dispatch.h"
#include "kernel/bound.h"
#include "upload/body_bytes.h"
#include "upload/multipart_parts.h"

namespace orvane {

class Upload_Cls : public host::Dispatchable<Upload_Cls>, public Bound {
public:
    // Values of `Error`.
    static constexpr std::int16_t kNotOpened = -1;
    static constexpr std::int16_t kAccepted = 0;
    static constexpr std::int16_t kTooLarge = 1;
    static constexpr std::int16_t kRefusedType = 2;
    static constexpr std::int16_t kNoData = 4;
    // The body is not a well-formed multipart form (no or another boundary,
    // headers without their blank line, a part without a field name, no
    // closing boundary): nothing of it is used.
    static constexpr std::int16_t kMalformed = 5;
    // The check result of an empty file field.
    static constexpr std::int16_t kEmptyFile = -1;

    explicit Upload_Cls(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Upload_Cls"; }
    static const host::Members<Upload_Cls>& members();

    std::int32_t FileSize() const { return file_size_; }
    void FileSize(const host::Variant& lngSize);
    const std::string& FileType() const { return file_type_; }
    void FileType(std::string strType) { file_type_ = std::move(strType); }
    const std::string& SavePath() const { return save_path_; }
    void SavePath(std::string_view strPath);
    std::int16_t AutoSave() const { return auto_save_; }
    void AutoSave(const host::Variant& Flag);
    std::int16_t Error() const { return error_; }
    static std::string_view Version() { return "Orvane UpLoadClass Version 1.0"; }
    std::string FileArray(long iIndex) const;

    void UploadOpen();
    host::Variant Form(std::string_view Item) const;
    host::Variant GetData(std::string_view Item);
    // `strFnam`: 0 = a generated name, 1 = the browser's name, text = that
    // name (relative to SavePath); on return the name used.
    bool Save(std::string_view Item, host::Variant& strFnam);
    std::string CreatePath(std::string_view formPath);

    host::Variant FormItem;  // field names; element 0 is empty
    host::Variant FileItem;  // file field names; element 0 is empty

private:
    void take_field(const upload::Part& part);
    void take_file(const upload::Part& part);
    void set(const std::string& key, host::Variant value);
    static bool name_allowed(const std::string& sent_name, bool by_sent_name);
    std::int16_t check_file(long size, std::string_view ext, bool name_storable);
    std::string new_file_name();
    // Saves `bytes` of field `item`; `name` empty = a generated name. The
    // name used, or nothing when the file could not be saved.
    std::optional<std::string> store(std::string_view bytes, std::string_view ext, const std::string& name);
    std::string_view content(std::string_view item) const;
    long stored_size(const std::string& key) const;
    bool has(std::string_view key) const { return items_.contains(key); }
    host::Variant item(std::string_view key) const;

    std::int32_t file_size_ = 153600;
    std::string file_type_ = "jpg|gif";
    std::string save_path_;
    std::int16_t auto_save_ = 0;
    std::int16_t error_ = kNotOpened;

    upload::BodyBytes body_;
    std::map<std::string, host::Variant, host::ILess> items_;
    std::vector<std::string> form_names_{""};
    std::vector<std::string> file_names_{""};
    std::set<std::string, host::ILess> listed_files_;
    std::map<std::string, std::string, host::ILess> field_text_;  // field values while parsing
    std::string name_stem_;
    std::int64_t name_counter_ = 0;
};

}  // namespace orvane
