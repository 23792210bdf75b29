#pragma once
// The site's pages: which class and entry operation each page name runs.
// Names compare without regard to case; a page lives in the web root or in
// its "admin" folder. A class that is not registered yet, or that does not
// have the page's entry operation yet, makes its page answer 404.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/outputs.h"

namespace site {

// Whether a file of a page's name, below the web root, is served in its
// place: the generators write some pages as files in static mode; an
// administrator may put up a file of his own.
enum class FileFirst { Never, InStaticMode, Always };

struct PageEntry {
    const char* folder;   // "" (web root) or "admin"
    const char* name;     // file name as linked, e.g. "admin_software.asp"
    const char* prog_id;  // e.g. "OrvaneAsp.Admin_Software"
    const char* entry;    // entry operation, e.g. "Init_Software"
    const char* group;    // back-end menu group ("" = not in the menu)
    const char* label;    // back-end menu label
    // A public page that only reads: in dynamic mode the server may keep
    // what it built and serve it again. Never a back-end page, nor one that
    // counts, votes, signs in, sets cookies or redirects.
    bool cacheable = false;
    // What the page's writes change as a whole, recorded for the
    // changed-pages run when a request of it wrote to the database (pages
    // of records flag their rows themselves).
    orvane::publish::Inputs changes = 0;
    // The requests of a back-end page that only show something: GETs whose
    // `action` is one of these ("|"-separated; an empty item is a request
    // without action, "*" any GET). Every other request of a back-end page
    // must prove it comes from this site's own pages (see forgery_guard.h);
    // null: none. A public page with views (the login page) has its POSTs
    // checked; other public pages (null) are not.
    const char* views = nullptr;
    FileFirst file_first = FileFirst::Never;
};

const std::vector<PageEntry>& page_table();

// Files the generators write in static mode in a folder of the web root
// (where no page can live): without the file, the address moves to the
// page that answers for it.
struct WrittenFile {
    const char* path;   // "/Software/rss.xml"
    const char* moved;  // "/rss.xml?section=soft"
};
const std::vector<WrittenFile>& written_files();

// Back-end menu entries beyond the pages' own: a page listed (again) under
// a group, with a query that chooses what it shows.
struct MenuLink {
    const char* group;
    const char* label;
    const char* page;   // a back-end page of page_table()
    const char* query;  // "?section=soft"
};
const std::vector<MenuLink>& menu_links();

// The page for a URL path ("/admin/Admin_Software.asp"), if it is one.
// `setup_dir` is the installation's URL folder ("/" or "/soft/").
std::optional<PageEntry> find_page(std::string_view url_path, std::string_view setup_dir = "/");

// Whether a page is one of the page generators (their writes are what
// publishing does, not changes to publish).
bool is_generator_page(const PageEntry& page);

// Whether a page takes file uploads: only these accept large bodies.
bool is_upload_page(const PageEntry& page);

}  // namespace site
