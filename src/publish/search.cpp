/*
 * Answers the visitors' search in steps a page takes in order: search_matches finds a keyword's
 * first hits and keeps them, search_hits cuts one page of hits from those or looks that page up
 * again, search_records reads what each hit shows, and search_excerpt marks the keyword in a
 * record's text. Hits come from the in-memory corpus when corpus_for allows it. Otherwise they
 * come from one SQL statement over all the sections, whose form depends on the database engine.
 * Both sources put title matches first and newer records before older ones.
 */
#include "publish/search.h"

#include <algorithm>
#include <map>

#include "host/connection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/content_cache.h"
#include "publish/record_reader.h"
#include "publish/search_corpus.h"

namespace orvane::publish {

namespace {

using host::Variant;

// How a statement finds the records that hold the keyword: in the
// full-text table by a phrase (SQLite), or by "like" on the record's columns
// (PostgreSQL, whose trigram indexes answer it).
enum class Lookup { Phrase, Like };

// The keyword as an FTS5 phrase: in double quotes, its own doubled.
std::string phrase(const std::string& keyword) { return "\"" + host::replace_all(keyword, "\"", "\"\"") + "\""; }

// The statement that finds the matches of one section: which section (its
// place in `sections`), id, time and whether the title holds the keyword.
std::string section_matches(const Section& s, std::size_t place, const LikePattern& pattern, Lookup lookup,
                            const std::string& keyword, std::vector<Variant>& params) {
    // Whatever parameters pattern.in adds go into `params` in the order the fragments are built.
    // The title test comes first in the statement, so it is built before the where clause; built
    // the other way round, placeholders and values would not line up.
    const std::string id = s.record_id, title = s.record_title, version = s.record_version;
    const std::string text = s.search.text;
    std::vector<std::string> title_columns = {title};
    // Articles have an empty record_version, so only their title is tested. Software tests both
    // name and version, as "r.SoftName like … or r.SoftVer like …".
    if (!version.empty()) title_columns.push_back(version);
    std::string in_title;
    for (const auto& c : title_columns)
        in_title += (in_title.empty() ? "r." : " or r.") + c + " like " + pattern.in(params);
    std::string where;
    // On SQLite the record's id must be a rowid of the section's full-text table that matches the
    // quoted phrase. The intitle flag still comes from the like test above.
    if (lookup == Lookup::Phrase) {
        where = "r." + id + " in (select rowid from " + s.search.index + " where " + s.search.index + " match ?)";
        params.emplace_back(phrase(keyword));
    } else {
        // The keyword may be in the title, the version or the text, each tested with its own like.
        // The whole or-chain is wrapped in parentheses so it binds as one term after "r.isLock = 0
        // and".
        std::vector<std::string> searched = title_columns;
        searched.push_back(text);
        for (const auto& c : searched) where += (where.empty() ? "r." : " or r.") + c + " like " + pattern.in(params);
        where = "(" + where + ")";
    }
    // `place` becomes column k, so a row tells which entry of `sections` it came from. Only
    // records with isLock = 0 are found.
    return "select " + std::to_string(place) + " as k, r." + id + " as id, r." + s.record_time + " as t, case when " +
           in_title + " then 1 else 0 end as intitle from " + s.records + " r where r.isLock = 0 and " + where;
}

// All sections' matches as one statement, and its parameters.
struct MatchStatement {
    std::string sql;
    std::vector<Variant> params;
};
MatchStatement matches_statement(const Variant& connection, DownLoad_Cls& kernel,
                                 std::span<const Section* const> sections, const std::string& keyword) {
    const auto conn = connection.as<host::Connection>();
    // The phrase form is used only when the value is a host::Connection on SQLite. Any other
    // value, including one that is not a Connection, gets the like form.
    const Lookup lookup = conn && conn->session().engine() == host::DbEngine::Sqlite ? Lookup::Phrase : Lookup::Like;
    const LikePattern pattern(connection, kernel, keyword);
    MatchStatement m;
    for (std::size_t i = 0; i < sections.size(); ++i)
        m.sql += (i ? " union all " : "") + section_matches(*sections[i], i, pattern, lookup, keyword, m.params);
    m.sql = "(" + m.sql + ") x";
    return m;
}

// The hits `skip` .. `skip + count` in order, and how many there are in all
// (one statement: the engine finds the matches once).
SearchMatches ordered_hits(const Variant& connection, DownLoad_Cls& kernel, std::span<const Section* const> sections,
                           const std::string& keyword, long skip, long count) {
    const MatchStatement m = matches_statement(connection, kernel, sections, keyword);
    // count(*) over () is worked out before limit and offset, so every row carries the number of
    // all matches. Rows are ordered by title match, newest first, section place, then higher id.
    // When `skip` is past the last match no row comes back, and total stays 0.
    auto rs = open_keyset(connection, kernel,
                          "select k, id, intitle, count(*) over () as n from " + m.sql +
                              " order by intitle desc, t desc, k, id desc limit " + std::to_string(count) + " offset " +
                              std::to_string(skip),
                          m.params);
    SearchMatches found;
    for (; !rs->eof(); rs->MoveNext()) {
        found.total = long_field(*rs, "n");
        const auto place = static_cast<std::size_t>(long_field(*rs, "k"));
        // A row with a place outside `sections` is dropped, but it is still counted in total.
        if (place < sections.size())
            found.first.push_back({sections[place], long_field(*rs, "id"), long_field(*rs, "intitle") == 1});
    }
    return found;
}

// The key lists each section's search.type followed by a comma, in the order given. The same
// sections in another order are kept under another key.
std::string sections_key(std::span<const Section* const> sections) {
    std::string key;
    for (const Section* s : sections) key += std::string(s->search.type) + ",";
    return key;
}

// The memory the host lets the texts take (its setting in MB), else the default.
std::size_t text_budget(DownLoad_Cls& kernel) {
    // The setting is read per installation from the application collection. Blank or non-numeric
    // text falls back to kTextBudget, and a negative number counts as 0. For example, "16" gives
    // 16 × 1048576 = 16777216 bytes, and "0.5" gives 524288.
    const Variant mb = kernel.Application()(installation_key(kernel.Server()) + "OV_SearchMemory");
    if (host::trim(mb.text()).empty() || !mb.is_numeric()) return SearchCorpus::kTextBudget;
    return static_cast<std::size_t>(std::max(mb.to_double(), 0.0) * (1 << 20));
}

// One corpus serves every keyword, kept under a single name and read with the budget from
// text_budget.
std::shared_ptr<const SearchCorpus> corpus(const Variant& connection, DownLoad_Cls& kernel) {
    return kept<SearchCorpus>(kernel, "SearchCorpus",
                              [&] { return SearchCorpus::read(connection, kernel, text_budget(kernel)); });
}

// The kept titles and texts when they can answer `keyword`: always for one
// the trigram indexes cannot find (one or two characters), for a longer one
// while they hold the whole texts; null when the indexes are to answer.
std::shared_ptr<const SearchCorpus> corpus_for(const Variant& connection, DownLoad_Cls& kernel,
                                               const std::string& keyword) {
    // The corpus is fetched even for a long keyword, because only it tells whether the texts were
    // kept whole. So "ab" is always searched in memory, while "abc" goes to the database on a site
    // whose texts were cut.
    auto kept_texts = corpus(connection, kernel);
    return host::char_count(keyword) < 3 || kept_texts->whole_texts() ? kept_texts : nullptr;
}

}  // namespace

std::shared_ptr<const SearchMatches> search_matches(const Variant& connection, DownLoad_Cls& kernel,
                                                    std::span<const Section* const> sections,
                                                    const std::string& keyword) {
    // The key joins the section list and the keyword, so each keyword over each set of sections
    // keeps its own first kKeptHits (60) hits and its total.
    return kept<SearchMatches>(kernel, "Search_" + sections_key(sections) + keyword, [&] {
        if (const auto kept_texts = corpus_for(connection, kernel, keyword))
            return kept_texts->find(sections, keyword, 0, kKeptHits);
        return ordered_hits(connection, kernel, sections, keyword, 0, kKeptHits);
    });
}

std::vector<SearchHit> search_hits(const Variant& connection, DownLoad_Cls& kernel,
                                   std::span<const Section* const> sections, const std::string& keyword,
                                   const SearchMatches& matches, long skip, long count) {
    const long kept = static_cast<long>(matches.first.size());
    // The kept hits answer when the asked-for page lies within them, or when they are all the
    // matches. With 60 kept of 200, skip 40 count 20 is served from memory, but skip 60 is looked
    // up again. With 45 kept of 45, skip 40 count 20 gives 5 hits and skip 50 gives none.
    if (skip + count <= kept || kept == matches.total) {
        const long from = std::min(skip, kept), to = std::min(skip + count, kept);
        return {matches.first.begin() + from, matches.first.begin() + to};
    }
    // A page past the kept hits picks its source as search_matches does, so it is counted and
    // ordered like the first pages. Only its own range is returned.
    const auto kept_texts = corpus_for(connection, kernel, keyword);
    if (!kept_texts) return ordered_hits(connection, kernel, sections, keyword, skip, count).first;
    return kept_texts->find(sections, keyword, skip, count).first;
}

std::vector<SearchRecord> search_records(const Variant& connection, DownLoad_Cls& kernel,
                                         const std::vector<SearchHit>& hits) {
    std::map<std::pair<const Section*, long>, SearchRecord> found;
    std::map<const Section*, std::string> ids;
    // Ids are grouped per section into one list, such as "12,7,30", so each section takes one
    // query however many hits it has.
    for (const auto& h : hits) ids[h.section] += (ids[h.section].empty() ? "" : ",") + std::to_string(h.id);
    for (const auto& [section, list] : ids) {
        const Section& s = *section;
        const std::string version = s.record_version;
        // The left join keeps a record whose category row is gone. A section without a version
        // column selects '' instead, so every row has the same columns.
        auto rs = open_keyset(
            connection, kernel,
            std::string("select r.") + s.record_id + " as id, r." + s.record_category + " as category, r." +
                s.record_title + " as title, " + (version.empty() ? "''" : "r." + version) + " as version, r." +
                s.record_time + " as t, r." + s.search.measure + " as measure, r." + s.search.text + " as body, c." +
                s.category_name + " as category_name from " + s.records + " r left join " + s.categories + " c on c." +
                s.category_id + " = r." + s.record_category + " where r." + s.record_id + " in (" + list + ")");
        for (; !rs->eof(); rs->MoveNext()) {
            SearchRecord r;
            r.category = long_field(*rs, "category");
            // The shown title is the stored title with the stored version appended, with no
            // separator added.
            r.title = text_field(*rs, "title") + text_field(*rs, "version");
            r.category_name = text_field(*rs, "category_name");
            r.time = raw_field(*rs, "t");
            r.measure = raw_field(*rs, "measure");
            r.text = text_field(*rs, "body");
            found[{section, long_field(*rs, "id")}] = std::move(r);
        }
    }
    std::vector<SearchRecord> records;
    // Rows come back in the database's order, so the hits are walked again to restore their order.
    // A hit whose record is not found is skipped, and each record carries its hit along.
    for (const auto& h : hits) {
        const auto it = found.find({h.section, h.id});
        if (it == found.end()) continue;
        records.push_back(it->second);
        records.back().hit = h;
    }
    return records;
}

std::string search_excerpt(DownLoad_Cls& kernel, const std::string& stored_text, const std::string& keyword,
                           long length) {
    const auto shown = [](const std::string& text) { return escape::text(escape::Kind::Encoded, text); };
    const std::string plain = host::trim(kernel.CutString(Variant(stored_text), 1 << 30));
    // `at` is a byte offset into the trimmed text, and an empty keyword counts as not found.
    const std::size_t at = keyword.empty() ? std::string::npos : host::ifind(plain, keyword);
    const auto total = static_cast<long>(host::char_count(plain));
    // Without the keyword, the excerpt is the first `length` characters, with an ellipsis only
    // when the text is longer.
    if (at == std::string::npos)
        return shown(host::left_chars(plain, static_cast<std::size_t>(length))) + (total > length ? "…" : "");
    const auto before = static_cast<long>(host::char_count(std::string_view(plain).substr(0, at)));
    const auto found = static_cast<long>(host::char_count(keyword));
    // The window starts a third of `length` before the keyword, but no later than total - length,
    // so it is not cut short at the text's end. For example, with length 90, total 500 and a
    // 4-character keyword at character 100: start is 70 and after is 56, with ellipses on both
    // sides. With total 95 and the keyword at 90: start is 5, after is 1, and there is no closing
    // ellipsis.
    const long start = std::max(0L, std::min(before - length / 3, total - length));
    const long after = std::max(0L, start + length - before - found);
    // mid_chars counts from 1, hence from + 1. Each piece is escaped on its own, so the <em> tags
    // stay markup.
    const auto piece = [&](long from, long n) {
        return shown(host::mid_chars(plain, static_cast<std::size_t>(from + 1), static_cast<std::size_t>(n)));
    };
    return std::string(start > 0 ? "…" : "") + piece(start, before - start) + "<em>" + piece(before, found) + "</em>" +
           piece(before + found, after) + (before + found + after < total ? "…" : "");
}

}  // namespace orvane::publish
