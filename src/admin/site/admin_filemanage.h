#pragma once
// Admin_FileManage: the file manager of the back end (admin_filemanage.asp,
// entry Init_FileManage): lists a folder of the site, moves between folders,
// creates, renames, deletes and edits files, and holds the upload form that
// posts to UpFiles.asp. Every path is a folder of the web root plus one
// plain name (files::FileArea). A new or edited name loses its trailing dots
// and spaces first; pages, scripts and programs (upload::is_active_name) may
// be listed, viewed and deleted, never created, named or saved.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "admin/site/file_area.h"
#include "admin/site/folder_listing.h"
#include "kernel/page_class.h"

namespace orvane {

class Admin_FileManage : public PageClass<Admin_FileManage> {
public:
    explicit Admin_FileManage(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Admin_FileManage"; }
    static const host::Members<Admin_FileManage>& members();

    void Init_FileManage();
    void FileMain();
    void EditFile();
    void DelAll();
    void rename();
    void CreateNewFile();
    void CreateNewFolder();

    static std::string GetFileSize(std::uintmax_t Size);
    static std::string GetExtensionName(std::string_view Name);
    static std::string GetFileIcon(std::string_view Name);
    static std::string JoinChar(std::string_view strUrl);

private:
    // A folder the request names, checked: its address and physical path.
    struct Folder {
        std::string address;
        std::filesystem::path physical;
    };

    std::optional<Folder> folder_of(const std::string& requested);
    std::optional<Folder> posted_folder();
    std::optional<std::string> posted_new_name(const char* field, std::string_view missing);
    std::string start_folder() const;

    void upload_form();
    void folder_forms(const std::string& address);
    void rename_form(const std::string& address);
    void listing(const Folder& folder);
    std::string entry_rows(const Folder& folder, const files::FolderListing& list, long skip);
    std::string showpage2(const Folder& folder, const files::FolderListing& list, long page) const;
    void edit_window(const std::string& address, const std::string& text);
    void save_file(const Folder& folder, const std::filesystem::path& file);

    std::string setting(int index) const;

    std::unique_ptr<files::FileArea> area_;
};

}  // namespace orvane
