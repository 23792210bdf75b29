// DownLoad_Cls: configuration row, application cache and blocked addresses.
#include <chrono>
#include <cmath>
#include <ctime>

#include "host/crypto.h"
#include "host/text.h"
#include "kernel/blocked_address.h"
#include "kernel/download_cls.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {
constexpr long kCacheError = -2147221503;
constexpr const char* kCacheSource = "VelloxCacheServer";

// Today's date with the time dropped, so the Date cache entry compares equal all day and differs
// once the day changes.
host::Date today() {
    const auto p = host::Date::now().parts();
    return host::Date::from_parts(p.year, p.month, p.day);
}

// Element (column, 0) of the configuration row.
Variant config_column(const Variant& row, long column) { return row.array().at({column, 0}); }
}  // namespace

// ---- cache items ------------------------------------------------------------

void DownLoad_Cls::set_Name(const Variant& name) { CacheKey = host::lower(name.text()); }

// Stores the value with its storing time as a two-element array under CacheName_CacheKey, the key
// set by set_Name; ObjIsEmpty reads that time to judge expiry.
void DownLoad_Cls::set_Value(const Variant& value) {
    if (CacheKey.empty()) throw host::ComError(kCacheError, kCacheSource, " please change the CacheName.");
    CachePair = Variant(host::SafeArray::make({value, Variant(host::Date::now())}));
    Application().Lock();
    Application().set(CacheName + "_" + CacheKey, CachePair);
    Application().UnLock();
}

// Reads the entry afresh from the application store, so a value set by another request is seen; a
// missing or non-array entry throws.
Variant DownLoad_Cls::Value() {
    if (CacheKey.empty()) throw host::ComError(kCacheError, kCacheSource, " please change the CacheName.");
    CachePair = Application()(CacheName + "_" + CacheKey);
    if (!CachePair.is_array() || CachePair.array().size() < 1)
        throw host::ComError(kCacheError, kCacheSource, " The Cache_Data(" + CacheKey + ") Is Empty.");
    return CachePair.array()[0];
}

bool DownLoad_Cls::ObjIsEmpty() {
    CachePair = Application()(CacheName + "_" + CacheKey);
    if (!CachePair.is_array() || CachePair.array().size() < 2) return true;
    const Variant& stored = CachePair.array()[1];
    if (stored.type() != Variant::Type::Date) return true;
    // Age in whole seconds from the difference of day serials: with Reloadtime 5 the limit is 300,
    // so an entry stored 301 seconds ago is expired and one stored 300 seconds ago is not.
    const double age = std::round((host::Date::now().serial - stored.to_date().serial) * 86400.0);
    return age > Reloadtime.to_double() * 60;
}

// Unlike set_Name, this does not lower-case the name, so it must be given in lower case to match
// an entry stored through set_Value.
void DownLoad_Cls::DelCahe(const std::string& MyCaheName) {
    Application().Lock();
    Application().Remove(CacheName + "_" + MyCaheName);
    Application().UnLock();
}

// ---- configuration ------------------------------------------------------------

std::string DownLoad_Cls::Setting(std::int16_t index) const { return System_set.array()[index].text(); }

void DownLoad_Cls::ReloadConfig() {
    // Caches the first row under the current key, so set_Name must come first; set_Value throws on
    // an empty key.
    set_Value(Variant(Execute("Select * from OV_Config")->GetRows(1)));
    // The stored installation directory follows the page that reloaded it.
    Execute(" Update OV_Config Set SetupDir = '" + checkStr(Variant(GetSetupDir)) + "' ");
}

// n is the column of the configuration row (5 is tempid, as ResetTemplateId uses it); CacheData
// must already hold the row, and storing it again resets its age.
void DownLoad_Cls::ReloadConfigCache(const Variant& MyValue, long n) {
    // The cached row is shared by every request: change a copy, then store it.
    auto copy = std::make_shared<host::SafeArray>(CacheData.array());
    copy->at({n, 0}) = MyValue;
    CacheData = Variant(copy);
    set_Name(Variant("Config"));
    set_Value(CacheData);
}

// Loads or reloads the configuration row, reloads it when the day changes, unpacks settings and
// columns, then applies the time offset, address block and closed switch. Each step swallows its
// own errors, leaving its field as it was.
void DownLoad_Cls::System_Config() {
    ignore_errors([&] {
        set_Name(Variant("Config"));
        if (ObjIsEmpty()) ReloadConfig();
        CacheData = Value();
    });
    ignore_errors([&] {
        set_Name(Variant("Date"));
        // A missing or expired Date entry is just written with today; one holding another day
        // makes the configuration row reload.
        if (ObjIsEmpty()) {
            set_Value(Variant(today()));
        } else if (Value().text() != Variant(today()).text()) {
            set_Name(Variant("Config"));
            ReloadConfig();
            CacheData = Value();
        }
    });
    ignore_errors([&] {
        System_set = Variant(host::SafeArray::make([&] {
            std::vector<Variant> items;
            // Column 1 holds the settings joined by "|||": "A|||B" gives Setting(0) "A" and
            // Setting(1) "B".
            for (auto& s : host::split(config_column(CacheData, 1).text(), "|||")) items.emplace_back(s);
            return items;
        }()));
    });
    ignore_errors([&] { StopReadme = config_column(CacheData, 2).text(); });
    ignore_errors([&] { Badwords = config_column(CacheData, 3); });
    ignore_errors([&] { Badwordr = config_column(CacheData, 4); });
    ignore_errors([&] { tempid = config_column(CacheData, 5); });
    ignore_errors([&] { System_ver = config_column(CacheData, 8).text(); });
    ignore_errors([&] { SetupDir = config_column(CacheData, 9).text(); });
    ignore_errors([&] { Script_FSO = config_column(CacheData, 10).text(); });
    ignore_errors([&] { LockipList = config_column(CacheData, 11); });
    NowTime = Variant(host::Date::now());
    ignore_errors([&] {
        // Setting 16 is an hour offset taken as a fraction of a day: 8 adds 8/24, about 0.333; if
        // unreadable, NowTime keeps the server time set just above.
        NowTime = Variant(host::Date{host::Date::now().serial + Variant(Setting(16)).to_int16() / 24.0});
    });

    // Pages with Unlock_Page set skip the address check. A verdict of "1" redirects, "0" skips the
    // list test until the cookie's signed expiry, and no valid verdict runs ChecKIPlock, which
    // writes a fresh cookie.
    if (!Unlock_Page) {
        const std::string verdict = kill_cookie_verdict();
        if (verdict == "1") Response().Redirect(SetupDir + "showerr.asp?action=iplock");
        if (verdict != "0") ignore_errors([&] { ChecKIPlock(); });
    }
    bool closed = false;
    ignore_errors([&] { closed = Variant(Setting(7)).to_int16() == 1; });
    // A closed site sends every page except the back end's to the stop notice.
    if (closed && !Admin_Page) Response().Redirect(SetupDir + "showerr.asp?action=stop");
    SqlString = isSqlDataBase == 1 ? "GetDate()" : "Now()";
}

// Reads one setting from the cached entry named installation_key + "_config" without a
// DownLoad_Cls; it gives nullopt when the entry is absent, unparsable or too short, and ignores
// the entry's age.
std::optional<std::string> cached_setting(const host::ApplicationStore& application,
                                          const std::string& installation_key, std::size_t index) {
    const Variant pair = application.get(installation_key + "_config");
    if (!pair.is_array() || pair.array().size() < 1) return std::nullopt;
    std::optional<std::string> setting;
    ignore_errors([&] {
        const auto settings = host::split(config_column(pair.array()[0], 1).text(), "|||");
        if (index < settings.size()) setting = settings[index];
    });
    return setting;
}

// ---- blocked addresses -----------------------------------------------------------

namespace {
long long unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The secret that signs the kill cookie: set by the host from the site's
// data, or made up once for this process.
std::string DownLoad_Cls::installation_secret() {
    // Checked again under the lock so two requests that both saw an empty value store only one
    // secret.
    const std::string name = app_name("OV_Soft_Secret");
    std::string secret = Application()(name).text();
    if (secret.empty()) {
        Application().Lock();
        secret = Application()(name).text();
        if (secret.empty()) {
            secret = host::random_hex(32);
            Application().set(name, Variant(secret));
        }
        Application().UnLock();
    }
    return secret;
}

std::string DownLoad_Cls::visitor_signature(const std::string& purpose, const std::string& message) {
    // Purpose, message and visitor address are all signed, so a cookie carried to another address
    // or used for another purpose fails the check.
    return host::hmac_hex(installation_secret(), purpose + "|" + message + "|" + GetUserip);
}

std::string DownLoad_Cls::kill_signature(const std::string& verdict, const std::string& expires) {
    // The verdict holds for this address and this list only: a changed list
    // is tested again at once.
    return visitor_signature("kill", verdict + "|" + expires + "|" + host::trim(LockipList.text()));
}

// "1" or "0" from a valid kill cookie; "" when there is none, it expired, or
// its signature does not match (then the address is tested again).
std::string DownLoad_Cls::kill_cookie_verdict() {
    std::string verdict, expires, signature;
    ignore_errors([&] {
        const std::string name = "Kill" + DownLoad_sn;
        verdict = Request().Cookies(name, "kill");
        expires = Request().Cookies(name, "t");
        signature = Request().Cookies(name, "sig");
    });
    if (verdict != "0" && verdict != "1") return {};
    // A missing or non-numeric expiry reads as 0 and counts as expired; the cookie's own expiry is
    // not relied on.
    if (expires.empty() || std::atoll(expires.c_str()) < unix_now()) return {};
    if (!host::equal_in_constant_time(signature, kill_signature(verdict, expires))) return {};
    return verdict;
}

bool DownLoad_Cls::ChecKIPlock() {
    const std::string list = host::trim(LockipList.text());
    // An empty list or unknown address blocks nothing and writes no cookie, so the test runs again
    // next request.
    if (list.empty() || GetUserip.empty()) return false;
    const bool blocked = blocked::list_blocks(list, GetUserip);

    const std::string verdict = blocked ? "1" : "0";
    // One hour, both in the signed expiry and in the cookie's own expiry of 3600/86400 of a day.
    const std::string expires = std::to_string(unix_now() + 3600);
    auto& cookie = Response().Cookies("Kill" + DownLoad_sn);
    cookie.keys = {{"kill", verdict}, {"t", expires}, {"sig", kill_signature(verdict, expires)}};
    cookie.expires = host::Date{host::Date::now().serial + 3600.0 / 86400.0};
    cookie.path = SetupDir;
    cookie.http_only = true;
    if (blocked) Response().Redirect(SetupDir + "showerr.asp?action=iplock");
    return blocked;
}

// The lowest template becomes the default when the default one is missing.
void DownLoad_Cls::ResetTemplateId() {
    auto rs = Execute("Select Top 1 ID from [OV_Template] Order by ID");
    // With no template at all, the page stops with a notice.
    if (!rs->is_open() || rs->eof()) {
        Response().Write("模板数据是空的，请添加。");
        Response().End();
    }
    const Variant id = rs->field(Variant("ID"));
    // The cached row changes before the table does, so this and later requests see the new id at
    // once.
    ReloadConfigCache(id, 5);
    Execute(" Update OV_Config Set tempid = " + std::to_string(id.to_long()) + " ");
}

void DownLoad_Cls::add_config_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    // Fields are bound by member pointer; Name reads back empty and writing it sets the cache key,
    // while Value reads and writes the item under that key.
    m.var("System_set", &Self::System_set)
        .var("StopReadme", &Self::StopReadme)
        .var("Badwords", &Self::Badwords)
        .var("Badwordr", &Self::Badwordr)
        .var("tempid", &Self::tempid)
        .var("System_ver", &Self::System_ver)
        .var("SetupDir", &Self::SetupDir)
        .var("Script_FSO", &Self::Script_FSO)
        .var("LockipList", &Self::LockipList)
        .var("CacheData", &Self::CacheData)
        .var("NowTime", &Self::NowTime)
        .property("Setting", [](Self& s, Args a) { return Variant(s.Setting(host::arg(a, 0).to_int16())); })
        .property("Name", [](Self&, Args) { return Variant(); },
                  [](Self& s, Args, const Variant& v) { s.set_Name(v); })
        .property("Value", [](Self& s, Args) { return s.Value(); },
                  [](Self& s, Args, const Variant& v) { s.set_Value(v); })
        .method("ObjIsEmpty", [](Self& s, Args) { return Variant(s.ObjIsEmpty()); })
        .method("DelCahe", [](Self& s, Args a) { s.DelCahe(host::arg(a, 0).text()); return Variant(); })
        .method("System_Config", [](Self& s, Args) { s.System_Config(); return Variant(); })
        .method("ReloadConfig", [](Self& s, Args) { s.ReloadConfig(); return Variant(); })
        .method("ReloadConfigCache",
                [](Self& s, Args a) {
                    s.ReloadConfigCache(host::arg(a, 0), host::arg(a, 1).to_long());
                    return Variant();
                })
        .method("ChecKIPlock", [](Self& s, Args) { return Variant(s.ChecKIPlock()); });
}

}  // namespace orvane
