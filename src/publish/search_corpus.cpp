#include "publish/search_corpus.h"

#include <algorithm>
#include <cstring>

#include "host/text.h"
#include "publish/record_reader.h"

namespace orvane::publish {

namespace {

// The text without its tags, line breaks as spaces.
std::string plain(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    bool in_tag = false;
    for (char c : stored) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag)
            out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out;
}

struct Read {
    const Section* section;
    long id;
    std::string time, title, text;
};

}  // namespace

SearchCorpus SearchCorpus::read(const host::Variant& connection, DownLoad_Cls& kernel, std::size_t text_budget) {
    std::vector<Read> rows;
    bool whole = true;
    std::size_t text_bytes = 0;
    // Past the budget every text keeps its start only, those read so far too.
    const auto keep = [&](std::string text) {
        if (whole && text_bytes + text.size() > text_budget) {
            whole = false;
            for (auto& r : rows) r.text = host::left_chars(r.text, kTextStart);
        }
        if (!whole) text = host::left_chars(text, kTextStart);
        text_bytes += text.size();
        return text;
    };
    for (const Section* s : {&kSoftware, &kArticles}) {
        const std::string version = s->record_version;
        auto rs =
            open_keyset(connection, kernel,
                        std::string("select ") + s->record_id + " as id, " + s->record_time + " as t, " +
                            s->record_title + " as title, " + (version.empty() ? "''" : version) + " as version, " +
                            s->search.text + " as body from " + s->records + " where isLock = 0");
        for (; !rs->eof(); rs->MoveNext())
            rows.push_back({s, long_field(*rs, "id"), text_field(*rs, "t"),
                            text_field(*rs, "title") + text_field(*rs, "version"),
                            keep(plain(text_field(*rs, "body")))});
    }
    // Newest first; the order the results show within title and text matches.
    const auto rank = [](const Read& r) { return r.section == &kSoftware ? 0 : 1; };
    std::sort(rows.begin(), rows.end(), [&](const Read& a, const Read& b) {
        if (a.time != b.time) return a.time > b.time;
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a.id > b.id;
    });
    SearchCorpus corpus;
    corpus.whole_texts_ = whole;
    corpus.entries_.reserve(rows.size());
    for (const auto& r : rows) {
        corpus.entries_.push_back({r.section, r.id});
        corpus.title_starts_.push_back(static_cast<std::uint32_t>(corpus.titles_.size()));
        // A line break of a title would join it to the next one's.
        corpus.titles_ += host::lower(host::replace_all(r.title, "\n", " ")) + "\n";
        corpus.text_starts_.push_back(static_cast<std::uint32_t>(corpus.texts_.size()));
        corpus.texts_ += host::lower(r.text) + "\n";
    }
    return corpus;
}

std::size_t SearchCorpus::entry_at(const std::vector<std::uint32_t>& starts, std::size_t place) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), place) - starts.begin()) - 1;
}

SearchMatches SearchCorpus::find(std::span<const Section* const> sections, const std::string& keyword, long skip,
                                 long count) const {
    const std::string needle = host::lower(keyword);
    std::vector<char> in_title(entries_.size(), 0), in_text(entries_.size(), 0);
    const auto mark = [&](const std::string& joined, const std::vector<std::uint32_t>& starts,
                          std::vector<char>& marks) {
        if (needle.empty() || starts.empty()) return;
        // memmem, not find: find stops at every byte like the keyword's first,
        // and most Chinese characters begin with the same few bytes.
        const char* const begin = joined.data();
        const char* const end = begin + joined.size();
        for (const char* at = begin; at < end;) {
            const void* found = memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size());
            if (!found) break;
            const auto place = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
            const std::size_t entry = entry_at(starts, place);
            marks[entry] = 1;
            // On to the next entry: one mark each is enough.
            at = begin + (entry + 1 < starts.size() ? starts[entry + 1] : joined.size());
        }
    };
    mark(titles_, title_starts_, in_title);
    mark(texts_, text_starts_, in_text);
    // Title matches, then the others: counted all, kept only in the range.
    SearchMatches matches;
    for (const bool titles : {true, false})
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (titles ? !in_title[i] : (in_title[i] || !in_text[i])) continue;
            if (std::find(sections.begin(), sections.end(), entries_[i].section) == sections.end()) continue;
            if (matches.total >= skip && matches.total < skip + count)
                matches.first.push_back({entries_[i].section, entries_[i].id, titles});
            ++matches.total;
        }
    return matches;
}

}  // namespace orvane::publish
