/*
 * Implements DownSysObject's scriptable methods and the member table that exposes them by name.
 * ReplaceRemoteUrl finds remote image addresses with a case-insensitive pattern and fetches each
 * through fetch_image under one shared deadline. It hands the bytes to store, which checks the
 * name and writes through upload::save_file in exclusive mode; an existing name makes the caller
 * draw another GetRndFileName. fetch_image applies the AllowImageSize limit and the remote address
 * policy, and keeps only 2xx image bodies. The path helpers build site-root paths and full
 * addresses from the request's SCRIPT_NAME, the cached site setting or the OV_Config row.
 */
#include "upload/down_sys_object.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <set>

#include "host/http_client.h"
#include "host/recordset.h"
#include "host/regexp.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "kernel/remote_policy.h"
#include "upload/file_names.h"
#include "upload/file_saver.h"
#include "upload/image_info.h"
#include "upload/upload_cls.h"

namespace orvane {

using host::Variant;
namespace fs = std::filesystem;

namespace {

// An image address on another server, as the texts pasted from other sites write them.
constexpr const char* kRemoteImage =
    R"(((http|https|ftp|rtsp|mms):(\/\/|\\\\){1}(([A-Za-z0-9_-])+[.]){1,}(net|com|cn|org|cc|tv|[0-9]{1,3})(\S*\/)((\S)+[.]{1}(gif|jpg|png|bmp))))";

// How often a new name is tried when a file of the drawn name exists.
constexpr int kNameAttempts = 20;
// The longest a connection may take to open.
constexpr std::chrono::seconds kConnectTimeout{10};
// The site address among the settings.
constexpr std::size_t kSiteAddressSetting = 1;

// Every pattern here is case-insensitive and global, so Execute returns all matches and Replace
// substitutes each one, not only the first.
host::RegExp pattern(const std::string& text) {
    host::RegExp re;
    re.Pattern = text;
    re.IgnoreCase = true;
    re.Global = true;
    return re;
}

// "http://host:port" of an http or https address; "" for anything else.
std::string origin_of(const std::string& address) {
    const std::string trimmed = host::trim(address);
    const std::string lowered = host::lower(trimmed);
    for (const std::string scheme : {"http://", "https://"}) {
        if (!lowered.starts_with(scheme)) continue;
        const std::string rest = trimmed.substr(scheme.size());
        const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
        // An authority with whitespace, quotes, angle brackets, a backslash or "@" yields ""
        // rather than part of an origin.
        const bool plain = !authority.empty() && authority.find_first_of(" \t\"'<>\\@") == std::string::npos;
        return plain ? scheme + authority : std::string();
    }
    return {};
}

}  // namespace

// ---- remote images ----

std::string DownSysObject::ReplaceRemoteUrl(const std::string& sHTML) {
    // Without the XMLHTTP component the text comes back unchanged.
    if (!IsObjInstalled("Microsoft.XMLHTTP")) return sHTML;
    std::string text = sHTML;
    host::ignore_errors([&] {
        std::vector<std::string> addresses;
        std::set<std::string> seen;  // upper-cased
        const auto matches = pattern(kRemoteImage).Execute(sHTML);
        // Addresses are deduplicated without regard to case, keeping the first spelling, so an
        // image written several times is fetched only once.
        for (const auto& match : matches->items())
            if (seen.insert(host::upper(match->Value())).second) addresses.push_back(match->Value());

        // With SCRIPT_NAME "/news/edit.asp" and the default "UpImages/", base is
        // "/news/UpImages/", the prefix each copy's name gets in the text.
        const std::string base = RelativePath2RootPath(UploadImageDir.text());
        // One deadline covers the whole loop: each fetch gets only the time left, and once budget_
        // is spent the remaining addresses return nothing without connecting.
        const auto deadline = Clock::now() + budget_;
        for (const auto& address : addresses) {
            const auto bytes = fetch_image(address, deadline);
            if (!bytes) continue;
            // The pattern makes every match end in gif, jpg, png or bmp (in any case), so the text
            // after the last dot is that extension.
            const std::string ext = address.substr(address.rfind('.') + 1);
            // Up to kNameAttempts names are tried; only NameTaken tries again, while Yes or No
            // ends the loop.
            for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
                const std::string name = GetRndFileName(ext);
                const Stored stored = store(name, *bytes);
                // ireplace_all rewrites every occurrence of the address, in any case, to the
                // copy's site-root path.
                if (stored == Stored::Yes) text = host::ireplace_all(text, address, base + name);
                if (stored != Stored::NameTaken) break;
            }
        }
    });
    return text;
}

bool DownSysObject::SaveRemoteFile(const std::string& s_LocalFileName, const std::string& s_RemoteFileUrl) {
    bool saved = false;
    host::ignore_errors([&] {
        // Gets a full budget of its own and saves under the caller's name, which store still
        // checks; false covers a failed fetch, a refused name and an existing file.
        const auto bytes = fetch_image(s_RemoteFileUrl, Clock::now() + budget_);
        saved = bytes && store(s_LocalFileName, *bytes) == Stored::Yes;
    });
    return saved;
}

long DownSysObject::size_limit() const {
    if (!AllowImageSize.is_numeric()) return -1;
    // AllowImageSize is in KB: the default 500 gives 512000 bytes. A non-numeric, negative or too
    // large value gives -1, and fetch_image then downloads nothing.
    const double bytes = AllowImageSize.to_double() * 1024;
    return bytes >= 0 && bytes < 2147483647.0 ? static_cast<long>(bytes) : -1;
}

std::optional<std::string> DownSysObject::fetch_image(const std::string& url, Clock::time_point deadline) {
    const long limit = size_limit();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (limit < 0 || left.count() <= 0) return std::nullopt;
    host::XmlHttp http;
    http.set_address_policy(remote_address_policy(*context()));
    http.set_timeout(left);
    // Opening the connection may take at most kConnectTimeout, and never more than the time left.
    http.set_connect_timeout(std::min<std::chrono::milliseconds>(left, kConnectTimeout));
    http.set_max_body(static_cast<std::size_t>(limit));
    try {
        http.Open("GET", url, false, "", "");
        http.Send();
    } catch (const host::ComError&) {
        return std::nullopt;
    }
    std::string body = http.ResponseBody().data;
    // The body is judged by its bytes through recognise_image, not by the extension in the
    // address.
    if (http.Status() < 200 || http.Status() > 299 || !upload::recognise_image(body)) return std::nullopt;
    return body;
}

DownSysObject::Stored DownSysObject::store(const std::string& name, const std::string& bytes) {
    // Names may carry "/"-separated folders, so a SaveRemoteFile caller can place the file in a
    // sub-folder of UploadImageDir.
    if (!upload::is_storable_relative_name(name)) return Stored::No;
    const std::string folder = UploadImageDir.text();
    upload::SaveTarget target;
    try {
        // Both the upload folder and the file are mapped through the server; a ComError from
        // MapPath counts as a refused path.
        target = {Server().site_root(), fs::path(Server().MapPath(folder)), fs::path(Server().MapPath(folder + name))};
    } catch (const host::ComError&) {  // the path leaves the site folder
        return Stored::No;
    }
    // Exclusive mode reports an existing name as Exists, which ReplaceRemoteUrl turns into another
    // attempt.
    switch (upload::save_file(target, bytes, upload::SaveMode::Exclusive)) {
        case upload::SaveOutcome::Saved: return Stored::Yes;
        case upload::SaveOutcome::Exists: return Stored::NameTaken;
        default: return Stored::No;
    }
}

std::string DownSysObject::GetRndFileName(const std::string& sExt) const {
    std::mt19937 random(std::random_device{}());
    const int r = std::uniform_int_distribution<int>(100, 999)(random);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::string name;
    // Parts are concatenated without zero-padding: 9:05:07 adds "957", followed by the random 100
    // to 999.
    for (int part : {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, r})
        name += std::to_string(part);
    return name + "." + sExt;
}

// ---- pages and text ----

std::string DownSysObject::GetHTTPPage(const std::string& url) {
    host::XmlHttp http;
    // Only the address policy is set here; the body is decoded as GBK text whatever the status.
    http.set_address_policy(remote_address_policy(*context()));
    http.Open("GET", url, false, "", "");
    http.Send();
    return host::gbk_decode(http.ResponseBody().data);
}

std::string DownSysObject::ReHttpData(const std::string& PatStr, const std::string& Str) const {
    std::string joined;
    const auto matches = pattern(PatStr).Execute(Str);
    // Matches are joined with nothing between them; no match gives "".
    for (const auto& match : matches->items()) joined += match->Value();
    return joined;
}

std::string DownSysObject::GetMidString(const std::string& Str, const std::string& Starts,
                                        const std::string& Overs) const {
    // 1-based character positions, 0 when a marker is missing.
    auto position = [&](const std::string& marker) -> long {
        if (marker.empty()) return 1;
        const auto at = Str.find(marker);
        // Positions count characters, not bytes. Str "a[xy]b" with Starts "[" and Overs "]" gives
        // s = 2 + 1 = 3 and e = 5, so the result is "xy".
        return at == std::string::npos ? 0 : static_cast<long>(host::char_count(Str.substr(0, at))) + 1;
    };
    const long s = position(Starts) + static_cast<long>(host::char_count(Starts));
    const long e = position(Overs);
    // A missing Overs gives e = 0 and so raises InvalidCall, as does an Overs found before the end
    // of Starts, since both markers are searched from the start of Str.
    if (s < 1 || e - s < 0) host::err::raise(host::err::InvalidCall, "GetMidString");
    return host::mid_chars(Str, static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
}

// Removes every <...> tag; a "<" with no closing ">" stays.
std::string DownSysObject::ChkHtmlCode(const std::string& Str) const { return pattern("<(.[^>]*)>").Replace(Str, ""); }

// ---- paths ----

std::string DownSysObject::RelativePath2RootPath(const std::string& url) const {
    // Other addresses resolve against the folder of SCRIPT_NAME, each leading "../" dropping one
    // folder: "/news/admin/edit.asp" with "../UpImages/" gives "/news/UpImages/". More "../" than
    // folders leaves "/" plus the rest.
    if (url.starts_with("/")) return url;
    const std::string script = Request().ServerVariables("SCRIPT_NAME");
    const auto last = script.rfind('/');
    std::string base = last == std::string::npos ? std::string() : script.substr(0, last);
    std::string rest = url;
    while (rest.starts_with("../")) {
        rest.erase(0, 3);
        const auto cut = base.rfind('/');
        base = cut == std::string::npos ? std::string() : base.substr(0, cut);
    }
    return base + "/" + rest;
}

std::string DownSysObject::configured_origin() const {
    std::optional<std::string> address;
    host::ignore_errors([&] {
        // The settings cached by pages are tried first; a failure leaves address empty and falls
        // through to the database.
        address = cached_setting(Application().store(), installation_key(Server()), kSiteAddressSetting);
    });
    if (!address) {  // no page has cached the configuration yet
        host::ignore_errors([&] {
            DownLoad_Cls kernel(context());
            // The first row's field 0 is split on "|||" and its entry at kSiteAddressSetting
            // taken; too few entries leave no address.
            auto rs = kernel.Execute("select System_set from OV_Config");
            if (!rs->eof()) {
                const auto settings = host::split(rs->field(Variant(0)).text(), "|||");
                if (kSiteAddressSetting < settings.size()) address = settings[kSiteAddressSetting];
            }
        });
    }
    // Anything that is not a plain http or https address ends as "", which makes
    // RootPath2DomainPath use the request instead.
    return origin_of(address.value_or(""));
}

std::string DownSysObject::RootPath2DomainPath(const std::string& url) const {
    if (const std::string origin = configured_origin(); !origin.empty()) return origin + url;
    // No site address configured: the request's own.
    const auto& req = Request();
    const std::string protocol = req.ServerVariables("SERVER_PROTOCOL");
    const std::string port = req.ServerVariables("SERVER_PORT");
    std::string out = protocol.substr(0, protocol.find('/')) + "://" + req.ServerVariables("HTTP_HOST");
    if (port != "80") out += ":" + port;
    return out + url;
}

std::string DownSysObject::CreateNowPath(std::string& formPath) {
    // formPath is rewritten before CreatePath runs, so the caller's variable gets the "/" form
    // even when CreatePath raises and month stays "".
    formPath = host::replace_all(formPath, "\\", "/");
    std::string month;
    host::ignore_errors([&] { month = Upload_Cls(context()).CreatePath(formPath); });
    return month;
}

void DownSysObject::CreateNewFolder(const std::string& FolderName) {
    auto fso = Server().CreateObject("Scripting.FileSystemObject");
    const Variant path(Server().MapPath(FolderName));
    // An existing folder is left as it is.
    if (!fso->call("FolderExists", {path}).to_bool()) fso->call("CreateFolder", {path});
}

void DownSysObject::CreateNewFiles(const std::string& FileName, const std::string& FileStr) {
    auto fso = Server().CreateObject("Scripting.FileSystemObject");
    // The true argument lets CreateTextFile overwrite an existing file; WriteLine ends FileStr
    // with a line break.
    const Variant stream = fso->call("CreateTextFile", {Variant(Server().MapPath(FileName)), Variant(true)});
    stream.object()->call("WriteLine", {Variant(FileStr)});
    stream.object()->call("Close");
}

bool DownSysObject::IsObjInstalled(const std::string& strClassString) {
    // Installed means the object could be created without an error; the object itself is
    // discarded.
    return host::ignore_errors([&] { Server().CreateObject(strClassString); }) == 0;
}

std::string DownSysObject::GetFileExt(const std::string& FileName) {
    // Without a dot the whole name is returned: "Photo.JPG" gives "jpg", "README" gives "readme".
    return host::lower(FileName.substr(FileName.rfind('.') == std::string::npos ? 0 : FileName.rfind('.') + 1));
}

// ---- members ----

const host::Members<DownSysObject>& DownSysObject::members() {
    using Self = DownSysObject;
    using Args = std::span<Variant>;
    // Built once on first use as a function-local static and shared by every instance; it binds
    // script names to fields and methods.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        auto text = [](Args a, std::size_t i) { return host::arg(a, i).text(); };
        m.var("UploadImageDir", &Self::UploadImageDir);
        m.var("AllowImageSize", &Self::AllowImageSize);
        m.var("Version", &Self::Version);
        m.method("ReplaceRemoteUrl", [text](Self& s, Args a) { return Variant(s.ReplaceRemoteUrl(text(a, 0))); });
        m.method("SaveRemoteFile",
                 [text](Self& s, Args a) { return Variant(s.SaveRemoteFile(text(a, 0), text(a, 1))); });
        m.method("GetRndFileName", [text](Self& s, Args a) { return Variant(s.GetRndFileName(text(a, 0))); });
        m.method("GetHTTPPage", [text](Self& s, Args a) { return Variant(s.GetHTTPPage(text(a, 0))); });
        m.method("ReHttpData", [text](Self& s, Args a) { return Variant(s.ReHttpData(text(a, 0), text(a, 1))); });
        m.method("GetMidString",
                 [text](Self& s, Args a) { return Variant(s.GetMidString(text(a, 0), text(a, 1), text(a, 2))); });
        m.method("ChkHtmlCode", [text](Self& s, Args a) { return Variant(s.ChkHtmlCode(text(a, 0))); });
        m.method("RelativePath2RootPath",
                 [text](Self& s, Args a) { return Variant(s.RelativePath2RootPath(text(a, 0))); });
        m.method("RootPath2DomainPath", [text](Self& s, Args a) { return Variant(s.RootPath2DomainPath(text(a, 0))); });
        // The only method that writes back into its argument.
        m.method("CreateNowPath", [](Self& s, Args a) {
            std::string path = host::arg(a, 0).text();
            const std::string month = s.CreateNowPath(path);
            if (!a.empty()) a[0] = Variant(path);  // the caller's variable gets the "/" form
            return Variant(month);
        });
        m.method("CreateNewFolder", [text](Self& s, Args a) {
            s.CreateNewFolder(text(a, 0));
            return Variant();
        });
        m.method("CreateNewFiles", [text](Self& s, Args a) {
            s.CreateNewFiles(text(a, 0), text(a, 1));
            return Variant();
        });
        m.method("IsObjInstalled", [text](Self& s, Args a) { return Variant(s.IsObjInstalled(text(a, 0))); });
        m.method("GetFileExt", [text](Self&, Args a) { return Variant(Self::GetFileExt(text(a, 0))); });
        return m;
    }();
    return table;
}

}  // namespace orvane
