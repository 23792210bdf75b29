/*
 * Reads and writes a site's data/site.conf as "name = value" lines, keeps the per-site secret in
 * data/secret, and copies part of the settings into the application store under the site's
 * installation key. Loading starts from the struct defaults and lets each recognised line
 * overwrite one field, so a missing file, an unknown name or an unreadable number leaves the
 * default in place. Saving writes every field back with explanatory "#" lines, which loading then
 * skips. apply_settings reads the secret through site_secret, so its first call may create the
 * secret file.
 */
#include "server/site_settings.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "host/crypto.h"
#include "host/text.h"
#include "kernel/download_cls.h"

namespace server {

namespace {
// Maps one name to its field; a name it does not know is ignored, and when a name appears twice in
// the file the later line wins because each call overwrites the field.
void set_value(SiteSettings& s, const std::string& name, const std::string& value) {
    // Parses with std::stoi, which reads a leading number and stops, so "8 threads" gives 8; text
    // with no number, or a number too large for int, throws and yields the field's current value.
    auto number = [&](int fallback) {
        try {
            return std::stoi(value);
        } catch (...) {
            return fallback;
        }
    };
    // For the size_t fields a negative number also yields the current value, so "-5" keeps the
    // default instead of wrapping to a huge size; since -1 is the marker, "-1" keeps it as well.
    auto size = [&](std::size_t fallback) {
        const int n = number(-1);
        return n < 0 ? fallback : static_cast<std::size_t>(n);
    };
    // String settings are taken as they stand, without checks; an empty value sets the field to
    // empty.
    if (name == "connection") s.connection = value;
    else if (name == "sql_flavour") s.sql_flavour = number(s.sql_flavour);
    else if (name == "debug") s.debug = number(s.debug);
    else if (name == "save_log") s.save_log = number(s.save_log);
    else if (name == "trusted_proxies") s.trusted_proxies = value;
    else if (name == "listen") s.listen = value;
    else if (name == "threads") s.threads = number(s.threads);
    else if (name == "login_code") s.login_code = number(s.login_code);
    else if (name == "comment_code")
        s.comment_code = number(s.comment_code);
    else if (name == "register_code")
        s.register_code = number(s.register_code);
    else if (name == "max_body_kb") s.max_body_kb = size(s.max_body_kb);
    else if (name == "max_form_kb") s.max_form_kb = size(s.max_form_kb);
    else if (name == "max_sessions") s.max_sessions = size(s.max_sessions);
    else if (name == "remote_allow") s.remote_allow = value;
    else if (name == "page_cache") s.page_cache = number(s.page_cache);
    else if (name == "page_cache_mb") s.page_cache_mb = size(s.page_cache_mb);
    else if (name == "page_cache_ttl") s.page_cache_ttl = number(s.page_cache_ttl);
    else if (name == "auto_publish") s.auto_publish = number(s.auto_publish);
    else if (name == "auto_publish_delay") s.auto_publish_delay = number(s.auto_publish_delay);
    else if (name == "backup_every_hours") s.backup_every_hours = number(s.backup_every_hours);
    else if (name == "backup_keep") s.backup_keep = number(s.backup_keep);
    else if (name == "search_memory_mb")
        s.search_memory_mb = size(s.search_memory_mb);
    else if (name == "private_folders")
        s.private_folders = value;
    else if (name == "metrics_allow") s.metrics_allow = value;
}
}  // namespace

// A file that cannot be opened ends the loop at once, and the defaults are returned.
SiteSettings SiteSettings::load(const SiteLayout& layout) {
    SiteSettings s;
    std::ifstream in(layout.settings_file());
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' in the first column marks a comment; an indented one falls through and,
        // lacking a known name, is ignored.
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The split is at the first '=', so a value may itself hold '=', as a connection string
        // with key=value pairs does.
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        // Removes trailing spaces, tabs and the CR of a CRLF file, then leading spaces and tabs;
        // inner spaces stay, so " a b \r" becomes "a b".
        auto strip = [](std::string t) {
            while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\t')) t.pop_back();
            std::size_t b = 0;
            while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
            return t.substr(b);
        };
        set_value(s, strip(name), strip(value));
    }
    return s;
}

void SiteSettings::save(const SiteLayout& layout) const {
    // The data folder may not exist yet on a new site.
    std::filesystem::create_directories(layout.data());
    std::ostringstream out;
    out << "# Host settings of this site (read at start).\n"
        << "# Database: sqlite:PATH (relative to the site folder) or postgresql://...\n"
        << "connection = " << connection << "\n"
        << "# 1 = the library writes statements in the SQL Server flavour\n"
        << "sql_flavour = " << sql_flavour << "\n"
        << "debug = " << debug << "\n"
        << "save_log = " << save_log << "\n"
        << "# Proxies whose X-Forwarded-For and X-Forwarded-Proto headers are believed\n"
        << "trusted_proxies = " << trusted_proxies << "\n"
        << "listen = " << listen << "\n"
        << "threads = " << threads << "\n"
        << "# Largest request body in KB: on the upload pages, and on every other page\n"
        << "max_body_kb = " << max_body_kb << "\n"
        << "max_form_kb = " << max_form_kb << "\n"
        << "# Sessions kept for visitors nobody signed in as (beyond it the one unused longest goes)\n"
        << "max_sessions = " << max_sessions << "\n"
        << "# 0 = the login page asks for no check code\n"
        << "login_code = " << login_code << "\n"
        << "# 0 = the visitors' comment form asks for no check code\n"
        << "comment_code = " << comment_code << "\n"
        << "# 0 = the members' registration and sign-in forms ask for no check code\n"
        << "register_code = " << register_code << "\n"
        << "# Private addresses or prefixes (comma-separated) pages may fetch remote files from\n"
        << "remote_allow = " << remote_allow << "\n"
        << "# Dynamic pages kept in memory (0 = off), the memory they may take in MB, and the\n"
        << "# seconds a kept page is served at most (pages may show the time or today's marks)\n"
        << "page_cache = " << page_cache << "\n"
        << "page_cache_mb = " << page_cache_mb << "\n"
        << "page_cache_ttl = " << page_cache_ttl << "\n"
        << "# Static mode: the server writes the pages back-end changes made stale by itself (0 = off),\n"
        << "# this many seconds after the last change\n"
        << "auto_publish = " << auto_publish << "\n"
        << "auto_publish_delay = " << auto_publish_delay << "\n"
        << "# A backup of the site in data/backups every this many hours (0 = none), the newest kept\n"
        << "backup_every_hours = " << backup_every_hours << "\n"
        << "backup_keep = " << backup_keep << "\n"
        << "# Memory in MB the search may keep the texts in (beyond it, keywords of three characters\n"
        << "# or more are looked up in the database's indexes)\n"
        << "search_memory_mb = " << search_memory_mb << "\n"
        << "# Folders below www (comma-separated, e.g. skin/export, backup) whose files are never served;\n"
        << "# database files (.db, .sqlite, ...) never are, wherever they lie\n"
        << "private_folders = " << private_folders << "\n"
        << "# Addresses and ranges (comma-separated, e.g. 127.0.0.1, 10.0.0.0/8) that may read /metrics\n"
        << "metrics_allow = " << metrics_allow << "\n";
    // Writing the whole text to a side file and renaming it over site.conf replaces the file in
    // one step, so a reader never sees it half written.
    const auto tmp = layout.settings_file().string() + ".tmp";
    std::ofstream(tmp) << out.str();
    std::filesystem::rename(tmp, layout.settings_file());
}

// Returns the stored secret when its first whitespace-delimited word has at least 32 characters;
// otherwise makes a new one, stores it and returns it.
std::string site_secret(const SiteLayout& layout) {
    std::string secret;
    // A missing file leaves secret empty, which fails the length test below.
    std::ifstream(layout.secret_file()) >> secret;
    if (secret.size() >= 32) return secret;
    std::filesystem::create_directories(layout.data());
    secret = host::random_hex(32);
    const auto tmp = layout.secret_file().string() + ".tmp";
    {
        // The inner scope closes the stream, flushing the text, before the mode is set and the
        // file is renamed.
        std::ofstream out(tmp);
        out << secret << "\n";
    }
    ::chmod(tmp.c_str(), 0600);
    std::filesystem::rename(tmp, layout.secret_file());
    return secret;
}

// The key is computed from the path of www/index.asp.
std::string installation_key_of_site(const SiteLayout& layout) {
    return orvane::installation_key_of((layout.www() / "index.asp").string());
}

// Every variable name is prefixed with the installation key; only these eleven values are set, so
// listen, threads, the size limits, the page cache and the backups are not published here.
void apply_settings(const SiteLayout& layout, const SiteSettings& settings, host::ApplicationStore& application) {
    const std::string key = installation_key_of_site(layout);
    application.set(key + "OV_Soft_ConnectionDatabase", host::Variant(settings.connection));
    application.set(key + "OV_Soft_isSqlDataBase", host::Variant(settings.sql_flavour));
    application.set(key + "OV_Soft_isDeBug", host::Variant(settings.debug));
    application.set(key + "isSaveLog", host::Variant(settings.save_log));
    application.set(key + "OV_TrustedProxies", host::Variant(settings.trusted_proxies));
    // May create data/secret on the first call (see site_secret).
    application.set(key + "OV_Soft_Secret", host::Variant(site_secret(layout)));
    application.set(key + "OV_LoginCode", host::Variant(settings.login_code));
    application.set(key + "OV_CommentCode", host::Variant(settings.comment_code));
    application.set(key + "OV_RegisterCode", host::Variant(settings.register_code));
    application.set(key + "OV_RemoteAllow", host::Variant(settings.remote_allow));
    // Stored as a double, the only numeric setting passed that way here.
    application.set(key + "OV_SearchMemory", host::Variant(static_cast<double>(settings.search_memory_mb)));
}

}  // namespace server
