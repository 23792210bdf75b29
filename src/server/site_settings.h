#pragma once
// A site folder on disk and its host settings. The folder holds www/ (the
// web root: static files, generated pages, uploads) and data/ (database,
// settings, secret, logs), so nothing of data/ can ever be downloaded.
#include <filesystem>
#include <string>

#include "host/application.h"

namespace server {

struct SiteLayout {
    std::filesystem::path root;
    std::filesystem::path www() const { return root / "www"; }
    std::filesystem::path data() const { return root / "data"; }
    std::filesystem::path settings_file() const { return data() / "site.conf"; }
    std::filesystem::path secret_file() const { return data() / "secret"; }
    std::filesystem::path log_dir() const { return data() / "logs"; }
};

// data/site.conf: "name = value" lines; "#" starts a comment.
struct SiteSettings {
    std::string connection = "sqlite:data/site.db";
    int sql_flavour = 0;  // 1 = statements in the SQL Server flavour
    int debug = 0;
    int save_log = 1;
    std::string trusted_proxies = "127.0.0.1,::1";
    std::string listen = "127.0.0.1:8080";
    int threads = 8;
    std::size_t max_body_kb = 65536;  // the largest body, taken by the upload pages only
    std::size_t max_form_kb = 1024;   // the largest body of every other page
    std::size_t max_sessions = 10000; // sessions kept for visitors nobody signed in as
    int login_code = 1;               // 0: the login page asks for no check code
    int comment_code = 1;             // 0: the visitors' comment form asks for no check code
    int register_code = 1;            // 0: the members' registration and sign-in ask for no check code
    // Private addresses and prefixes (comma-separated) the site's pages may
    // fetch from; public addresses need no entry.
    std::string remote_allow;
    // Dynamic pages kept in memory: on (1) or off (0), the memory they may
    // take in MB, and the seconds a kept page serves at most.
    int page_cache = 1;
    std::size_t page_cache_mb = 64;
    int page_cache_ttl = 60;
    // In static mode the server writes the pages a back-end change made
    // stale by itself (1), this many seconds after the last change.
    int auto_publish = 1;
    int auto_publish_delay = 3;
    // The server makes a backup of the site in data/backups every this many
    // hours (0: never) and keeps the newest backup_keep of them.
    int backup_every_hours = 0;
    int backup_keep = 7;
    // The memory (MB) the visitors' search may keep the site's texts in;
    // beyond it, longer keywords are looked up in the database's indexes.
    std::size_t search_memory_mb = 48;
    // Folders below www (comma-separated, relative to it) whose files are
    // never served, though pages may read them.
    std::string private_folders;
    // Addresses and ranges (comma-separated) that may read /metrics; the
    // connection's own address counts, never a forwarded one. Empty: nobody.
    std::string metrics_allow = "127.0.0.1,::1";

    static SiteSettings load(const SiteLayout& layout);  // defaults for a missing file or name
    void save(const SiteLayout& layout) const;
};

// The per-installation secret (data/secret, created on first use, mode 0600).
std::string site_secret(const SiteLayout& layout);

// The installation key of the site and the application variables its pages
// read: connection string, statement flavour, debug and log flags, trusted
// proxies, the secret and the private addresses remote fetches may reach.
std::string installation_key_of_site(const SiteLayout& layout);
void apply_settings(const SiteLayout& layout, const SiteSettings& settings, host::ApplicationStore& application);

}  // namespace server
