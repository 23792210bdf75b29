#pragma once
// A compiled pattern with the script regex's flavour (JavaScript-like syntax
// on PCRE2), and the search loop RegExp builds Test, Replace and Execute on.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

namespace host {

// Byte offsets of one match: pair 0 is the whole match, pair i group i.
class MatchSpans {
public:
    MatchSpans(const PCRE2_SIZE* ovector, std::size_t pairs) : ov_(ovector), pairs_(pairs) {}
    std::size_t count() const { return pairs_; }  // groups + 1
    bool is_set(std::size_t i) const { return ov_[2 * i] != PCRE2_UNSET; }
    std::size_t begin(std::size_t i) const { return ov_[2 * i]; }
    std::size_t end(std::size_t i) const { return ov_[2 * i + 1]; }
    std::string_view text(std::string_view subject, std::size_t i) const {
        return subject.substr(begin(i), end(i) - begin(i));
    }

private:
    const PCRE2_SIZE* ov_;
    std::size_t pairs_;
};

class RegexProgram {
public:
    struct Flags {
        bool ignore_case = false;
        bool multiline = false;
        friend bool operator==(const Flags&, const Flags&) = default;
    };
    // Raises ComError 5017 with PCRE2's message when the pattern is bad.
    RegexProgram(std::string_view pattern, Flags flags);

    std::size_t group_count() const { return groups_; }

    // Calls `on_match` for the first match, or with `all` for every
    // non-overlapping match left to right; after an empty match the search
    // goes on one character further. `on_match` returns false to stop.
    // Raises ComError when a match or memory limit is hit.
    void scan(std::string_view subject, bool all, const std::function<bool(const MatchSpans&)>& on_match) const;

private:
    struct CodeFree {
        void operator()(pcre2_code* p) const { pcre2_code_free(p); }
    };
    struct ContextFree {
        void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
    };

    // One search from byte `start` into `data`; false when there is no match.
    bool find(std::string_view subject, std::size_t start, pcre2_match_data* data) const;

    static constexpr std::size_t kJitFrom = 16u << 10;  // subject bytes

    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_context, ContextFree> limits_;
    std::size_t groups_ = 0;
    mutable bool jit_tried_ = false;  // a program belongs to one page's object
};

}  // namespace host
