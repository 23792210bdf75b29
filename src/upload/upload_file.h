#pragma once
// UpLoadFile: the three upload pages of the back end. Init_UpLoad is the
// upload frame of the editor's insert dialogs (upload.asp), Init_UpFile the
// small frame of the record forms that writes stored paths into the parent
// form (upfile.asp), Init_UpFiles the file manager's upload (UpFiles.asp).
// Files are stored with the built-in parser (Upload_Cls); every refusal is a
// one-line script that shows a message box and steps the browser back.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kernel/page_class.h"

namespace orvane {

class Upload_Cls;

class UpLoadFile : public PageClass<UpLoadFile> {
public:
    explicit UpLoadFile(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "UpLoadFile"; }
    static const host::Members<UpLoadFile>& members();

    void Init_UpLoad();
    void Init_UpFile();
    void Init_UpFiles();

    // "<font color=red><B>2.00</B></font>&nbsp;KB" and the like.
    static std::string SizeText(double bytes);

private:
    // Which page runs: it decides the upload profile.
    enum class Entry { Editor, Form, Manager };
    // What may be stored and where.
    struct Profile {
        std::string types;   // extensions separated by "|"
        std::int32_t limit;  // largest file in bytes
        std::string folder;  // site folder, ending with "/"
    };

    void start(Entry entry);
    Profile profile_of(Entry entry) const;
    // Runs before anything is stored: the upload right, the upload mode and
    // a body the server did not take. False when the answer is written.
    bool save_gate();
    // The message of an Upload_Cls check result (-1, 1, 2, 3), or of a save
    // that failed after the checks passed (0).
    std::string result_message(long result) const;
    std::string too_large_message() const;
    // The message for a file field that was not stored (`result` as above).
    std::string refusal_of(const Upload_Cls& upload, const std::string& field, int naming, long result) const;
    // An Upload_Cls over this request, checking files as it parses and
    // storing nothing yet.
    std::shared_ptr<Upload_Cls> open_upload(const std::string& save_path) const;
    static long file_count(const Upload_Cls& upload);
    // The batch and count checks; false when the refusal is written.
    bool batch_allowed(const Upload_Cls& upload, bool long_texts);
    // Stores one file field (`naming` as Upload_Cls::Save takes it); the
    // name used, or nothing when the refusal is written.
    std::optional<std::string> store(Upload_Cls& upload, const std::string& field, int naming);

    void editor_frame_page();
    void editor_save();
    void form_frame_head();
    void form_frame_form();
    void form_frame_save();
    void manager_save();
    void write_line(std::string_view text);
    // "ov_token=..." for the address of an upload form (its body is not read as a form).
    std::string token_parameter();

    std::string setting(std::int16_t index) const;
    long setting_number(std::int16_t index) const;

    std::string action_;
    std::string type_;
    long up_num_ = 0;
    std::string to_;  // the id of the one parent field the record form's frame fills ("" = image1 ...)
    Profile profile_;
};

}  // namespace orvane
