#include "host/regex_program.h"

#include <algorithm>
#include <string>

#include "host/com_error.h"

namespace host {

namespace {

constexpr long kSyntaxError = 5017;
constexpr long kOutOfStackSpace = 28;

// Bounds on one search, so a pathological pattern or a huge input fails with
// an error instead of running for ever or exhausting memory. The interpreter
// keeps its backtracking frames on the heap, so the depth limit bounds memory,
// not the machine stack.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKiB = 256 * 1024;

// \w, \d, \s and \b stay ASCII as in the script regex, so no PCRE2_UCP; UTF
// mode still folds case for all letters. The other options give the
// JavaScript readings of \u, \x, [] and unset back-references; `$` matches
// only at the very end unless multiline.
constexpr std::uint32_t kBaseOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX |
                                       PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;

std::string pcre2_message(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<char*>(buffer), n);
}

struct CompileContextFree {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

// Where the search goes on after an empty match at `pos`: past one
// UTF-8 character.
std::size_t next_char(std::string_view s, std::size_t pos) {
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
    return pos;
}

}  // namespace

RegexProgram::RegexProgram(std::string_view pattern, Flags flags) {
    std::uint32_t options = kBaseOptions;
    if (flags.ignore_case) options |= PCRE2_CASELESS;
    options |= flags.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;

    // "." and the multiline anchors see only LF as a line end, whatever
    // default the library was built with.
    std::unique_ptr<pcre2_compile_context, CompileContextFree> cc(pcre2_compile_context_create(nullptr));
    pcre2_set_newline(cc.get(), PCRE2_NEWLINE_LF);

    int error = 0;
    PCRE2_SIZE offset = 0;
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                              &offset, cc.get()));
    if (!code_)
        throw ComError(kSyntaxError, "Runtime error",
                       "Syntax error in regular expression: " + pcre2_message(error) + " at offset " +
                           std::to_string(offset));


    std::uint32_t captures = 0;
    pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    groups_ = captures;

    limits_.reset(pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(limits_.get(), kMatchLimit);
    pcre2_set_depth_limit(limits_.get(), kDepthLimit);
    pcre2_set_heap_limit(limits_.get(), kHeapLimitKiB);
}

bool RegexProgram::find(std::string_view subject, std::size_t start, pcre2_match_data* data) const {
    auto run = [&](std::uint32_t options) {
        return pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                           options, data, limits_.get());
    };
    int rc = run(0);
    // The JIT's own stack is small and fixed; the interpreter can go deeper.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(PCRE2_NO_JIT);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw ComError(kOutOfStackSpace, "Runtime error", "Out of stack space: " + pcre2_message(rc));
    return true;
}

void RegexProgram::scan(std::string_view subject, bool all,
                        const std::function<bool(const MatchSpans&)>& on_match) const {
    // Machine code pays for its compilation only on long subjects; short
    // ones (titles, descriptions) are matched by the interpreter.
    if (!jit_tried_ && subject.size() >= kJitFrom) {
        jit_tried_ = true;
        pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE);  // the interpreter serves when it fails
    }
    std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    const MatchSpans spans(pcre2_get_ovector_pointer(data.get()), groups_ + 1);
    std::size_t start = 0;
    while (start <= subject.size() && find(subject, start, data.get())) {
        if (!on_match(spans) || !all) return;
        std::size_t end = std::max(spans.end(0), start);
        start = end > spans.begin(0) ? end : next_char(subject, end);
    }
}

}  // namespace host
