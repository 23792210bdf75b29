#pragma once
// What a keyword of one or two characters is looked for in: the trigram
// tables cannot find it, and reading every record for each such keyword is
// slow on a large site. So the titles and the start of the texts of every
// published record are kept in memory, newest first, in two long strings,
// and such a keyword is found there. Kept while the content stays as it was.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/variant.h"
#include "kernel/download_cls.h"
#include "publish/search.h"

namespace orvane::publish {

class SearchCorpus {
public:
    // Characters of a record's text (without its tags) that are kept.
    static constexpr std::size_t kTextKept = 200;

    // The published records of both sections.
    static SearchCorpus read(const host::Variant& connection, DownLoad_Cls& kernel);

    // The records of `sections` whose title or kept text holds `keyword`
    // (without regard to ASCII case): title matches first, then the others,
    // newest first within each.
    std::vector<SearchHit> find(std::span<const Section* const> sections, const std::string& keyword) const;

private:
    struct Entry {
        const Section* section;
        long id;
    };
    // The entry a place in `joined` (titles or texts) belongs to.
    static std::size_t entry_at(const std::vector<std::uint32_t>& starts, std::size_t place);

    std::vector<Entry> entries_;  // newest first
    std::string titles_, texts_;  // lower-cased, each entry's followed by "\n"
    std::vector<std::uint32_t> title_starts_, text_starts_;
};

}  // namespace orvane::publish
