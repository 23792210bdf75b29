#pragma once
// DownSysObject: remote files and server paths for the site's own pages.
// ReplaceRemoteUrl copies the images a text references on other servers into
// a local folder and points the text at the copies; around it sit small
// helpers: fetching a page as text, cutting text by markers or a pattern,
// stripping tags, turning relative paths into site-root paths and full
// addresses, making the month folder and writing a text file.
//
// A fetched file counts only when the answer is 2xx and the body is a GIF,
// JPEG, PNG or BMP image no larger than AllowImageSize KB (the limit holds
// while the bytes arrive); the downloads of one call share one time budget;
// files are created under new names only, never replacing one, and only
// inside UploadImageDir.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/dispatch.h"
#include "kernel/bound.h"

namespace orvane {

class DownSysObject : public host::Dispatchable<DownSysObject>, public Bound {
public:
    // How long all downloads of one ReplaceRemoteUrl (or one SaveRemoteFile) may take.
    static constexpr std::chrono::seconds kTimeBudget{30};

    explicit DownSysObject(std::shared_ptr<host::Context> context) : Bound(std::move(context)) {}
    std::string_view class_name() const override { return "DownSysObject"; }
    static const host::Members<DownSysObject>& members();

    host::Variant UploadImageDir{"UpImages/"};
    host::Variant AllowImageSize{500};
    std::string Version = "1.03.0215";

    std::string ReplaceRemoteUrl(const std::string& sHTML);
    bool SaveRemoteFile(const std::string& s_LocalFileName, const std::string& s_RemoteFileUrl);
    std::string GetRndFileName(const std::string& sExt) const;
    std::string GetHTTPPage(const std::string& url);
    std::string ReHttpData(const std::string& PatStr, const std::string& Str) const;
    std::string GetMidString(const std::string& Str, const std::string& Starts, const std::string& Overs) const;
    std::string ChkHtmlCode(const std::string& Str) const;
    std::string RelativePath2RootPath(const std::string& url) const;
    std::string RootPath2DomainPath(const std::string& url) const;
    // `formPath` gets its backslashes turned into "/".
    std::string CreateNowPath(std::string& formPath);
    void CreateNewFolder(const std::string& FolderName);
    void CreateNewFiles(const std::string& FileName, const std::string& FileStr);
    bool IsObjInstalled(const std::string& strClassString);
    static std::string GetFileExt(const std::string& FileName);

    // For tests and callers with their own deadline: the budget of the next calls.
    void set_time_budget(std::chrono::milliseconds budget) { budget_ = budget; }

private:
    using Clock = std::chrono::steady_clock;
    // The body of a 2xx answer that is an image within the size limit, fetched
    // before `deadline`; nothing otherwise.
    std::optional<std::string> fetch_image(const std::string& url, Clock::time_point deadline);
    // Creates UploadImageDir & name holding `bytes`; never replaces a file.
    enum class Stored { Yes, NameTaken, No };
    Stored store(const std::string& name, const std::string& bytes);
    // The configured site address up to its path ("http://host:port"), or ""
    // when none is configured.
    std::string configured_origin() const;
    long size_limit() const;

    std::chrono::milliseconds budget_ = kTimeBudget;
};

}  // namespace orvane
