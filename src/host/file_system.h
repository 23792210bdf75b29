#pragma once
// FileSystemObject: files and folders on the disk by physical path (mapped
// by the caller), text files in GBK, and path-name helpers. Failures raise
// the runtime's file errors (FileNotFound, PathNotFound, FileExists, ...).
#include <filesystem>
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "host/file_item.h"
#include "host/text_stream.h"

namespace host {

class FileSystemObject : public Dispatchable<FileSystemObject> {
public:
    static constexpr long ForReading = 1;
    static constexpr long ForWriting = 2;
    static constexpr long ForAppending = 8;

    std::string_view class_name() const override { return "FileSystemObject"; }
    static const Members<FileSystemObject>& members();

    bool FolderExists(const std::filesystem::path& path) const;
    bool FileExists(const std::filesystem::path& path) const;
    // One level: the parent must exist.
    std::shared_ptr<Folder> CreateFolder(const std::filesystem::path& path);
    // Without `force`, a read-only file is refused (PermissionDenied).
    void DeleteFile(const std::filesystem::path& path, bool force = false);
    // With everything inside it.
    void DeleteFolder(const std::filesystem::path& path, bool force = false);
    // A destination ending in a separator is the folder to move into.
    void MoveFile(const std::filesystem::path& source, const std::filesystem::path& destination);
    void MoveFolder(const std::filesystem::path& source, const std::filesystem::path& destination);
    void CopyFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                  bool overwrite = true);
    std::shared_ptr<Folder> GetFolder(const std::filesystem::path& path) const;
    std::shared_ptr<FileItem> GetFile(const std::filesystem::path& path) const;

    std::shared_ptr<TextStream> CreateTextFile(const std::filesystem::path& path, bool overwrite = true);
    // `mode` is ForReading, ForWriting or ForAppending; `create` makes a
    // missing file instead of raising FileNotFound.
    std::shared_ptr<TextStream> OpenTextFile(const std::filesystem::path& path, long mode = ForReading,
                                             bool create = false);

    // Path names as text; "/" and "\" both separate.
    static std::string GetFileName(std::string_view path);
    static std::string GetBaseName(std::string_view path);
    static std::string GetExtensionName(std::string_view path);
    static std::string GetParentFolderName(std::string_view path);
    static std::string BuildPath(std::string_view path, std::string_view name);
};

}  // namespace host
