#pragma once
// What a browser's or an administrator's file name may become on the server:
// its last component without trailing dots and spaces, its extension, and the
// names refused outright (control characters, "..", hidden names, and
// extensions a browser or the server would run).
#include <string>
#include <string_view>

namespace orvane::upload {

struct SentName {
    std::string folder;  // up to and including the last "/" or "\"
    std::string name;    // the rest
};
// Splits the name a browser sent on both kinds of separator.
SentName split_sent_name(std::string_view sent);

// The text after the last "." ("" when there is none).
std::string extension_of(std::string_view name);

// The name without its trailing dots and spaces, which Windows drops when it
// stores or opens a file ("x.html." is "x.html" there): every check and every
// stored name use what the name becomes. Empty when nothing else is left.
std::string without_trailing_dots(std::string_view name);

// Whether files with this extension are active content on this site: pages
// a browser would run as this origin's, or scripts and programs the server
// would run. Compared without regard to case.
bool is_active_extension(std::string_view extension);

// Whether a file of this name (trailing dots and spaces already dropped) is
// active content.
bool is_active_name(std::string_view name);

// An extension a file may be stored with: empty, or letters and digits only,
// and not active content.
bool is_storable_extension(std::string_view extension);

// A name that stays in its folder: not empty, no "/", "\\", "..", control
// characters or NUL, and not hidden (no leading ".").
bool is_plain_name(std::string_view name);

// A single file name a file may be stored under (no trailing dot or space).
bool is_storable_name(std::string_view name);

// A name relative to the upload folder: file names joined by "/", the last
// one the file's (for a name that puts the file in a dated sub-folder).
bool is_storable_relative_name(std::string_view name);

}  // namespace orvane::upload
