#pragma once
// The titles and texts (without their tags) of every published record, kept
// in memory newest first in two long strings, where a keyword is found with
// one pass over each. A keyword of one or two characters, which the trigram
// indexes cannot find, is always looked for here. While the texts fit the
// memory budget they are kept whole and every keyword is looked for here;
// beyond it each text keeps only its start and longer keywords go to the
// indexes. Kept while the content stays as it was.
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
    // Bytes the texts may take before they are cut to their start.
    static constexpr std::size_t kTextBudget = 48u << 20;
    // Characters of a text kept when they do not fit.
    static constexpr std::size_t kTextStart = 200;

    // The published records of both sections.
    static SearchCorpus read(const host::Variant& connection, DownLoad_Cls& kernel,
                             std::size_t text_budget = kTextBudget);

    // Whether every text is kept whole (else only their starts).
    bool whole_texts() const { return whole_texts_; }

    // How many records of `sections` have a title or kept text that holds
    // `keyword` (without regard to ASCII case), and those `skip` ..
    // `skip + count` of them: title matches first, then the others, newest
    // first within each.
    SearchMatches find(std::span<const Section* const> sections, const std::string& keyword, long skip,
                       long count) const;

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
    bool whole_texts_ = true;
};

}  // namespace orvane::publish
