#pragma once
// Entries of the file system object: FileItem (a file or folder), Folder
// (with its files and subfolders) and FileCollection (a folder's listing).
// Properties are read from the disk when asked, not remembered.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/dispatch.h"

namespace host {

class FileCollection;

class FileItem : public Dispatchable<FileItem> {
public:
    explicit FileItem(std::filesystem::path path);

    std::string_view class_name() const override { return "File"; }
    static const Members<FileItem>& members();

    std::string Name() const;
    std::string Path() const { return path_.string(); }
    // Bytes; for a folder, everything below it.
    long long Size() const;
    Date DateLastModified() const;  // local time

    const std::filesystem::path& path() const { return path_; }
    bool is_folder() const;

protected:
    // What a missing entry raises: FileNotFound here, PathNotFound for folders.
    virtual long missing_error() const;

private:
    std::filesystem::path path_;
};

class Folder : public FileItem {
public:
    using FileItem::FileItem;

    std::string_view class_name() const override { return "Folder"; }
    static const Members<Folder>& members();
    Variant invoke(std::string_view member, Invoke kind, std::span<Variant> args) override {
        return members().invoke(*this, member, kind, args);
    }
    bool has_member(std::string_view member) const override { return members().contains(member); }

    // Listings sorted by name.
    std::shared_ptr<FileCollection> Files() const;
    std::shared_ptr<FileCollection> SubFolders() const;

protected:
    long missing_error() const override;

private:
    std::vector<std::filesystem::path> entries(bool folders) const;
};

class FileCollection : public Dispatchable<FileCollection> {
public:
    // `missing_error` is raised by Item for a name not in the listing.
    FileCollection(std::vector<std::shared_ptr<FileItem>> items, long missing_error)
        : items_(std::move(items)), missing_error_(missing_error) {}

    std::string_view class_name() const override { return "Files"; }
    static const Members<FileCollection>& members();

    long Count() const { return static_cast<long>(items_.size()); }
    const std::vector<std::shared_ptr<FileItem>>& items() const { return items_; }
    // By name: exact first, then without regard to case.
    std::shared_ptr<FileItem> Item(std::string_view name) const;

private:
    std::vector<std::shared_ptr<FileItem>> items_;
    long missing_error_;
};

}  // namespace host
