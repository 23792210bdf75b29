/*
 * Turns a BackupManifest into line-based text and back. text() writes one "key value" line per
 * field, table and member, while parse() reads such lines in any order into a new manifest,
 * appending tables and members and overwriting scalar fields with the last value seen. parse
 * raises ArchiveError for an unknown key, a malformed line, a different format number, or a
 * missing format or schema line. whole() guards every number before stoull or stoll touches it.
 */
#include "cli/backup_manifest.h"

#include "cli/archive.h"
#include "host/text.h"

namespace orvane::cli {

#ifndef ORVANE_VERSION
// Used when the build does not define ORVANE_VERSION.
#define ORVANE_VERSION "unknown"
#endif

std::string_view program_version() { return ORVANE_VERSION; }

namespace {
[[noreturn]] void unreadable(const std::string& what) {
    throw ArchiveError("the archive's manifest is unreadable (" + what + ")");
}

// At most 18 digits, so any accepted value stays below 10^18 and cannot overflow stoll or stoull.
// Signs, spaces and an empty text are refused.
bool whole(std::string_view text) {
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string_view::npos;
}
}  // namespace

// Line by line, "key value..."; a member's name comes last, so it may hold spaces.
std::string BackupManifest::text() const {
    // The format line is written first but parse accepts it anywhere.
    std::string out = "orvane-backup " + std::to_string(kFormat) + "\n";
    out += "program " + program + "\n";
    out += "schema " + std::to_string(schema) + "\n";
    out += "engine " + engine + "\n";
    out += "made " + made + "\n";
    out += std::string("pages ") + (pages ? "yes" : "no") + "\n";
    for (const auto& [table, rows] : tables) out += "table " + table + " " + std::to_string(rows) + "\n";
    // A file line is "file SHA256 SIZE NAME". The name comes last, so parse can take everything
    // after the second space as the name.
    for (const auto& m : members)
        out += m.folder ? "folder " + m.name + "\n"
                        : "file " + m.sha256 + " " + std::to_string(m.size) + " " + m.name + "\n";
    return out;
}

BackupManifest BackupManifest::parse(std::string_view text) {
    BackupManifest manifest;
    bool format_seen = false;
    // Blank lines are skipped. The key is the text before the first space, and a line with no
    // space has an empty value.
    for (const auto& line : host::split(std::string(text), "\n")) {
        if (line.empty()) continue;
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "orvane-backup") {
            if (value != std::to_string(kFormat))
                throw ArchiveError("the archive is of backup format " + value + ", which this orvane cannot read");
            format_seen = true;
        } else if (key == "program") {
            manifest.program = value;
        } else if (key == "schema") {
            if (!whole(value)) unreadable("schema " + value);
            manifest.schema = std::stoull(value);
        } else if (key == "engine") {
            manifest.engine = value;
        } else if (key == "made") {
            manifest.made = value;
        } else if (key == "pages") {
            // Any value other than "yes" reads as false.
            manifest.pages = value == "yes";
        } else if (key == "table") {
            // rfind splits at the last space, so a table name containing spaces stays whole, and
            // the count must be a whole number.
            const auto at = value.rfind(' ');
            if (at == std::string::npos || !whole(value.substr(at + 1))) unreadable(line);
            manifest.tables.emplace_back(value.substr(0, at), std::stoll(value.substr(at + 1)));
        } else if (key == "folder") {
            manifest.members.push_back({value, true, 0, {}});
        } else if (key == "file") {
            // `a` must be at 64, the length of a SHA-256 written in hex. The size lies between the
            // first and second spaces. So "file <64 hex> 120 www/a b.html" gives the name "www/a
            // b.html" with size 120.
            const auto a = value.find(' '), b = a == std::string::npos ? a : value.find(' ', a + 1);
            if (b == std::string::npos || a != 64 || !whole(value.substr(a + 1, b - a - 1))) unreadable(line);
            manifest.members.push_back(
                {value.substr(b + 1), false, std::stoull(value.substr(a + 1, b - a - 1)), value.substr(0, a)});
        } else {
            unreadable(line);
        }
    }
    // Both lines are required. A schema of 0 is refused here even when a "schema 0" line was
    // present.
    if (!format_seen || manifest.schema == 0) unreadable("no format or schema line");
    return manifest;
}

}  // namespace orvane::cli
