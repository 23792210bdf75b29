#pragma once
// The visitors' search over the published records of one section or both:
// software by name, version and description, articles by title and text.
// Records whose title holds the keyword come first, then those whose text
// does, newest first within each. The titles and texts are kept in memory
// and searched there (see search_corpus.h); on a site whose texts do not fit,
// a keyword of three characters or more is looked up in the sections'
// trigram indexes instead.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/variant.h"
#include "kernel/download_cls.h"
#include "publish/section.h"

namespace orvane::publish {

struct SearchHit {
    const Section* section = nullptr;
    long id = 0;
    bool in_title = false;
};

// What a keyword finds: how many records, and the first of them in order.
struct SearchMatches {
    long total = 0;
    std::vector<SearchHit> first;
};

// Hits kept for a keyword: the first pages of results; later pages are read
// again each time they are asked for.
inline constexpr long kKeptHits = 60;

// The matches of `keyword` (already cleaned, not empty) in `sections`, kept
// for the content version of the request.
std::shared_ptr<const SearchMatches> search_matches(const host::Variant& connection, DownLoad_Cls& kernel,
                                                    std::span<const Section* const> sections,
                                                    const std::string& keyword);

// The hits `skip` .. `skip + count` of the matches, in order.
std::vector<SearchHit> search_hits(const host::Variant& connection, DownLoad_Cls& kernel,
                                   std::span<const Section* const> sections, const std::string& keyword,
                                   const SearchMatches& matches, long skip, long count);

// What a result shows of one record.
struct SearchRecord {
    SearchHit hit;
    long category = 0;
    std::string title;          // title and version, as stored
    std::string category_name;  // as stored
    host::Variant time;
    host::Variant measure;  // size or hits
    std::string text;       // the record's text, as stored
};

// The records of `hits`, in their order; a record gone since is left out.
std::vector<SearchRecord> search_records(const host::Variant& connection, DownLoad_Cls& kernel,
                                         const std::vector<SearchHit>& hits);

// The text around the first place that holds `keyword` (without regard to
// ASCII case), about `length` characters of it, as markup: the text without
// its tags, escaped, the keyword marked <em>; its start when the keyword is
// not in it.
std::string search_excerpt(DownLoad_Cls& kernel, const std::string& stored_text, const std::string& keyword,
                           long length);

}  // namespace orvane::publish
