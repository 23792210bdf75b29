#pragma once
// The manifest a backup archive ends with: what made it, the schema and the
// row counts of its database, and the size and SHA-256 of every member.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::cli {

// The version of this orvane, as a backup names its maker.
std::string_view program_version();

struct BackupManifest {
    static constexpr std::string_view kName = "orvane-backup.txt";  // the archive's last member
    static constexpr int kFormat = 1;

    std::string program;                                    // the orvane that made it
    std::size_t schema = 0;                                 // the schema version of its database
    std::string engine;                                     // the site's engine then: "sqlite" or "postgresql"
    std::string made;                                       // "YYYY-MM-DD HH:MM:SS" UTC
    bool pages = true;                                      // the generated pages are in it
    std::vector<std::pair<std::string, long long>> tables;  // rows per table of the database

    struct Member {
        std::string name;
        bool folder = false;
        std::uintmax_t size = 0;
        std::string sha256;
    };
    std::vector<Member> members;

    std::string text() const;
    // Raises ArchiveError for a text that is not a manifest of this format.
    static BackupManifest parse(std::string_view text);
};

}  // namespace orvane::cli
