// DownLoad_Cls: check codes, component tests and file writing.
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

#include "host/file_io.h"
#include "host/text.h"
#include "kernel/download_cls.h"

namespace orvane {

using host::Variant;

namespace {

// A value in [0, limit) from the operating system's random source. Passwords
// and check codes must not be guessable from the time they were made.
double system_random(double limit) {
    std::uint64_t bits = 0;
    auto* out = reinterpret_cast<unsigned char*>(&bits);
    std::size_t filled = 0;
    while (filled < sizeof bits) {
        const ssize_t n = getrandom(out + filled, sizeof bits - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<double>(bits >> 11) * 0x1.0p-53 * limit;
}

// A whole number from 0 to about `limit`, rounded as the runtime rounds.
int rounded_random(double limit) { return static_cast<int>(host::round_half_even(system_random(limit))); }

// A page is written in milliseconds: a temporary file this old belongs to
// no write still under way.
constexpr std::chrono::minutes kStaleTempAge{10};

// The error number of a component that exists but failed while starting.
constexpr long kComponentStartFailed = -2147352567L;

}  // namespace

// 16 characters: about a quarter upper-case letters, half digits, a quarter
// lower-case letters (the rounding of a draw in [0, 2) makes that split).
std::string DownLoad_Cls::Createpass() const {
    std::string pass;
    for (int i = 0; i < 16; ++i) {
        switch (rounded_random(2)) {
            case 0: pass += static_cast<char>('A' + rounded_random(25)); break;
            case 1: pass += static_cast<char>('0' + rounded_random(9)); break;
            default: pass += static_cast<char>('a' + rounded_random(25)); break;
        }
    }
    return pass;
}

// The check-code image when the site can draw it (it needs the stream
// object); otherwise the code itself, kept in the session for IsValidCode.
Variant DownLoad_Cls::GetCode() {
    if (host::ignore_errors([&] { Server().CreateObject("Adodb.Stream"); }) == 0)
        return "<img src=\"" + GetSetupDir + "Getcode.asp\">";
    const long code = 1000 + static_cast<long>(system_random(9000));
    Session().set("GetCode", Variant(code));
    return Variant(code);
}

// A code is good for one check only.
bool DownLoad_Cls::IsValidCode() {
    const std::string code = host::trim(Request()("CodeStr").text());
    const bool valid = !code.empty() && code == Session()("GetCode").text();
    Session().set("GetCode", Variant());
    return valid;
}

bool DownLoad_Cls::IsObjectFSO(const std::string& ObjString) {
    const long error = host::ignore_errors([&] { Server().CreateObject(ObjString); });
    return error == 0 || error == kComponentStartFailed;
}

void DownLoad_Cls::CheckFso() {
    if (IsObjectFSO(Script_FSO)) return;
    Response().Redirect(SetupDir + "admin/showerr.asp?Message=" +
                        "<li><font color=red>对不起!你的服务器不支持 FSO(Scripting.FileSystemObject)；不能使用本程序</li> ");
}

// Writes the text and CR LF over the file, in the file object's code page
// (GBK). Failures, a path outside the site among them, are swallowed.
void DownLoad_Cls::CreateNewFiles(const std::string& FileName, const std::string& FileStr) {
    write_text_file(FileName, FileStr);
}

bool DownLoad_Cls::write_text_file(const std::string& FileName, const std::string& FileStr) {
    CheckFso();
    return host::ignore_errors([&] {
               auto fso = Server().CreateObject(Script_FSO);
               const Variant stream = fso->call("CreateTextFile", {Variant(Server().MapPath(FileName))});
               stream.object()->call("WriteLine", {Variant(FileStr)});
               stream.object()->call("Close");
           }) == 0;
}

bool DownLoad_Cls::remove_file(const std::string& FileName) {
    CheckFso();
    bool removed = false;
    host::ignore_errors([&] {
        auto fso = Server().CreateObject(Script_FSO);
        const Variant path(Server().MapPath(FileName));
        if (!fso->call("FileExists", {path}).to_bool()) return;
        fso->call("DeleteFile", {path, Variant(true)});
        removed = true;
    });
    return removed;
}

// Creates the last level only; a missing parent fails silently.
void DownLoad_Cls::CreateNewFolder(const std::string& FolderName) {
    CheckFso();
    host::ignore_errors([&] {
        auto fso = Server().CreateObject(Script_FSO);
        const Variant path(Server().MapPath(FolderName));
        if (!fso->call("FolderExists", {path}).to_bool()) fso->call("CreateFolder", {path});
    });
}

void DownLoad_Cls::remove_stale_temp_files(const std::string& FolderName) {
    host::ignore_errors([&] { host::remove_stale_temp_files(Server().MapPath(FolderName), kStaleTempAge); });
}

void DownLoad_Cls::add_file_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    m.method("Createpass", [](Self& s, Args) { return Variant(s.Createpass()); })
        .method("GetCode", [](Self& s, Args) { return s.GetCode(); })
        .method("IsValidCode", [](Self& s, Args) { return Variant(s.IsValidCode()); })
        .method("IsObjectFSO", [](Self& s, Args a) { return Variant(s.IsObjectFSO(host::arg(a, 0).text())); })
        .method("CheckFso", [](Self& s, Args) { s.CheckFso(); return Variant(); })
        .method("CreateNewFiles",
                [](Self& s, Args a) {
                    s.CreateNewFiles(host::arg(a, 0).text(), host::arg(a, 1).text());
                    return Variant();
                })
        .method("CreateNewFolder", [](Self& s, Args a) { s.CreateNewFolder(host::arg(a, 0).text()); return Variant(); });
}

}  // namespace orvane
