// DownLoad_Cls: text cleaning and validation. What these return is stored in
// the database and shown on the generated pages, so every table and order
// below is part of the site's behaviour.
#include <algorithm>
#include <string_view>
#include <utility>

#include "host/regexp.h"
#include "host/text.h"
#include "kernel/download_cls.h"

namespace orvane {

using host::Variant;

namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

// Applies each replacement in turn, every occurrence.
std::string replace_each(std::string text, std::initializer_list<Replacement> steps) {
    // Each step works on the previous step's output, so the order matters. In HTMLEncode, for
    // example, a tab first becomes a space and then "&nbsp;".
    for (const auto& [from, to] : steps) text = host::replace_all(text, from, to);
    return text;
}

// Code points JAPEncode escapes as "&#N;" (Latin and katakana letters old
// Chinese pages could not keep, a full-width bracket and backslash), in the order
// they are processed.
const std::vector<char32_t>& unstorable_code_points() {
    // Built once on first use. Each pair is an inclusive range, so {304, 305} adds two code
    // points.
    static const std::vector<char32_t> table = [] {
        static const std::pair<char32_t, char32_t> ranges[] = {
            {304, 305},     {430, 431},     {437, 438},     {12460, 12483}, {12485, 12490},
            {12496, 12510}, {12521, 12521}, {12532, 12533}, {65339, 65340},
        };
        std::vector<char32_t> t;
        for (const auto& [first, last] : ranges)
            for (char32_t c = first; c <= last; ++c) t.push_back(c);
        return t;
    }();
    return table;
}

std::string char_text(char32_t c) {
    std::string s;
    host::append_utf8(s, c);
    return s;
}

// Code point 304 becomes "&#304;".
std::string reference_text(char32_t c) { return "&#" + std::to_string(static_cast<unsigned long>(c)) + ";"; }

// Symbols a search keyword loses, after the first pass.
constexpr std::string_view kKeywordSymbols = "~!@#$%^&*()_+=`[]{};:\"',<>./\\|?";
constexpr std::string_view kForbiddenInStr = ":=%&$#@+-*/\\<>;, \"'\t";
// Passwords may contain characters that other strings may not, such as ':', '@', '-', '/' and '<'.
constexpr std::string_view kForbiddenInPassword = "=%&;, \"'\t";

std::string without_chars(std::string_view text, std::string_view chars) {
    std::string out;
    for (char c : text)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

bool free_of(const Variant& value, std::string_view forbidden) {
    // A Null value passes; any other value fails if its text holds any one of the forbidden
    // characters.
    if (value.is_null()) return true;
    return value.text().find_first_of(forbidden) == std::string::npos;
}

// Leaves `result` in the caller's variable, as members taking their first
// argument by reference do; a Null argument stays Null.
Variant write_back(std::span<Variant> args, Variant result) {
    if (!args.empty() && !args[0].is_null()) args[0] = result;
    return result;
}

}  // namespace

std::string DownLoad_Cls::checkStr(const Variant& str) const {
    // Each single quote is doubled, e.g. "it's" becomes "it''s".
    if (str.is_null()) return {};
    return host::replace_all(str.text(), "'", "''");
}

std::string DownLoad_Cls::ChkQueryStr(const Variant& str) const {
    if (str.is_null()) return {};
    // Each listed character, the full-width space included, becomes one plain space; nothing is
    // removed.
    return replace_each(str.text(), {{"!", " "}, {"]", " "}, {"[", " "}, {")", " "}, {"(", " "}, {"\u3000", " "},
                                     {"-", " "}, {"/", " "}, {"+", " "}, {"=", " "}, {",", " "}, {"'", " "}});
}

std::string DownLoad_Cls::ChkFormStr(const Variant& str) const {
    if (str.is_null()) return {};
    // Quotes are turned into entities, line breaks and tabs are dropped, and "&nbsp;" becomes a
    // space. JAPEncode then escapes the listed code points and trims.
    return JAPEncode(replace_each(str.text(), {{"'", "&#39;"}, {"\"", "&quot;"}, {"\r", ""}, {"\n", ""},
                                               {"\t", ""}, {"&nbsp;", " "}}));
}

std::string DownLoad_Cls::CheckTitle(const Variant& str) const {
    if (str.is_null()) return {};
    // The same steps as ChkFormStr, without the code-point escaping; only the trim is kept.
    return host::trim(replace_each(str.text(), {{"'", "&#39;"}, {"\"", "&quot;"}, {"\r", ""}, {"\n", ""},
                                                {"\t", ""}, {"&nbsp;", " "}}));
}

Variant DownLoad_Cls::ChkBadWords(const Variant& str) const {
    if (str.is_null()) return {};
    std::string text = str.text();
    const std::string words = Badwords.text();
    // With no bad words set, the text comes back unchanged.
    if (words.empty()) return text;
    const std::string replacements_text = Badwordr.text();
    const auto replacements = replacements_text.empty() ? std::vector<std::string>{}
                                                        : host::split(replacements_text, "|");
    const auto list = host::split(words, "|");
    // Words and replacements pair by index, and a word without a replacement becomes "*". E.g.
    // words "a|b" with replacements "x" turn a into x and b into *.
    for (std::size_t i = 0; i < list.size(); ++i)
        text = host::replace_all(text, list[i], i < replacements.size() ? replacements[i] : "*");
    return text;
}

Variant DownLoad_Cls::HTMLEncode(const Variant& fstring) const {
    if (fstring.is_null()) return {};
    // "\r" is removed, and "\n" becomes "<BR> " only after spaces were turned into "&nbsp;", so
    // that trailing space stays plain. Bad-word filtering then runs on the encoded text.
    return ChkBadWords(replace_each(fstring.text(), {{">", "&gt;"}, {"<", "&lt;"}, {"\t", " "}, {"\"", "&quot;"},
                                                     {"'", "&#39;"}, {"\r", ""}, {" ", "&nbsp;"}, {"\n", "<BR> "}}));
}

Variant DownLoad_Cls::HTMLEncodes(const Variant& fstring) const {
    if (fstring.is_null()) return {};
    // Here "\n" becomes "<BR> " before spaces are replaced, so a line break ends up as
    // "<BR>&nbsp;". No bad-word filtering is done.
    return replace_each(fstring.text(), {{"'", "&#39;"}, {">", "&gt;"}, {"<", "&lt;"}, {"\t", " "},
                                         {"\"", "&quot;"}, {"\r", ""}, {"\n", "<BR> "}, {" ", "&nbsp;"}});
}

std::string DownLoad_Cls::FixScript(const Variant& str) const {
    const std::string text = str.text();
    if (text.empty()) return text;
    // Backslashes are doubled first, so the backslashes that later steps add are not doubled
    // again.
    return replace_each(text, {{"\\", "\\\\"}, {"\"", "\\\""}, {"'", "\\'"}, {"\r", "\\n"}, {"\n", "\\r"},
                               {"'", "&#39;"}});
}

std::string DownLoad_Cls::JAPEncode(const Variant& str) const {
    if (str.is_null()) return {};
    std::string text = str.text();
    // Each listed code point is replaced everywhere by its "&#N;" reference, and the result is
    // trimmed.
    for (char32_t c : unstorable_code_points()) text = host::replace_all(text, char_text(c), reference_text(c));
    return host::trim(text);
}

std::string DownLoad_Cls::JAPUncode(const Variant& str) const {
    if (str.is_null()) return {};
    std::string text = str.text();
    // Turns the references JAPEncode writes back into characters, then trims.
    for (char32_t c : unstorable_code_points()) text = host::replace_all(text, reference_text(c), char_text(c));
    return host::trim(text);
}

std::string DownLoad_Cls::ChkKeyWord(const Variant& keyword) const {
    if (keyword.is_null()) return {};
    return keyword_text(keyword.text());
}

// Backslashes and the listed code points are dropped, and the first 100 characters are kept. Only
// then are the ASCII symbols removed, so a keyword can end up shorter than 100 characters.
std::string keyword_text(std::string_view text) {
    const auto& unstorable = unstorable_code_points();
    std::string kept;
    for (char32_t c : host::code_points(text))
        if (c != U'\\' && std::find(unstorable.begin(), unstorable.end(), c) == unstorable.end())
            host::append_utf8(kept, c);
    return host::trim(without_chars(host::left_chars(kept, 100), kKeywordSymbols));
}

bool DownLoad_Cls::IsValidStr(const Variant& str) const { return free_of(str, kForbiddenInStr); }

bool DownLoad_Cls::IsValidPassword(const Variant& str) const { return free_of(str, kForbiddenInPassword); }

bool DownLoad_Cls::isInteger(const Variant& para) const {
    // Null and blank text give false; anything else is decided by is_numeric alone.
    if (para.is_null() || host::trim(para.text()).empty()) return false;
    return para.is_numeric();
}

long DownLoad_Cls::strLength(const Variant& str) const { return static_cast<long>(host::display_width(str.text())); }

// Characters are added until their summed gbk_width reaches strlen, and the text cut there gets
// "...". Text that never reaches it gets a trailing space. With strlen 0 or less, the first
// character alone is returned with "...".
std::string DownLoad_Cls::gotTopic(const Variant& str, long strlen) const {
    const std::string text = host::replace_all(str.text(), "&nbsp;", " ");
    if (text.empty()) return text;
    std::string out;
    long width = 0;
    for (char32_t c : host::code_points(text)) {
        host::append_utf8(out, c);
        width += host::gbk_width(c);
        if (width >= strlen) return out + "...";
    }
    return text + " ";
}

namespace {

bool at_ignoring_case(std::string_view text, std::size_t at, std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Case is folded for ASCII letters only. The length check runs first, so the comparison never
    // reads past the end.
    return text.size() - at >= word.size() &&
           std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// The markup an excerpt leaves out, taken out in turn: "[br]", everything from
// the first "[align=right]" to the last "[/align]", and every tag ("<", at
// least one character, up to the next ">"). The text holds no line breaks.
std::string without_markup(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (at_ignoring_case(text, i, "[br]")) i += 4;
        else out += text[i++];
    }
    text.swap(out);
    out.clear();
    const std::string_view view(text);
    for (std::size_t i = 0; i < view.size(); ++i)
        if (at_ignoring_case(view, i, "[align=right]")) {
            // Searches backwards for the last "[/align]" after the 13-character opener and erases
            // from the opener through the closer. Without a closer nothing is erased, and only the
            // first opener is considered.
            for (std::size_t end = view.size(); end-- > i + 13;)
                if (at_ignoring_case(view, end, "[/align]")) {
                    text.erase(i, end + 8 - i);
                    break;
                }
            break;
        }
    for (std::size_t i = 0; i < text.size();) {
        // A tag needs a '>' at least two positions after its '<', so "<>" and an unclosed '<' stay
        // in the text.
        const std::size_t close = text[i] == '<' && i + 2 < text.size() ? text.find('>', i + 2) : std::string::npos;
        if (close != std::string::npos) i = close + 1;
        else out += text[i++];
    }
    return out;
}

}  // namespace

std::string DownLoad_Cls::CutString(const Variant& str, long strlen) const {
    // "<BR>" is removed here case-sensitively, unlike "[br]", and quotes are dropped before the
    // markup is stripped.
    const std::string text = without_markup(
        replace_each(str.text(), {{"&nbsp;", " "}, {"\"", ""}, {"\r", " "}, {"\n", " "}, {"<BR>", ""}}));
    // A negative strlen counts as 0, so any text, even an empty one, gets "...". With 5, "abcdef"
    // and "abcde" give "abcde...", and "abc" gives "abc ".
    const auto limit = static_cast<std::size_t>(std::max(strlen, 0L));
    if (host::char_count(text) >= limit) return host::left_chars(text, limit) + "...";
    return text + " ";
}

std::string DownLoad_Cls::ReadSoftsize(const Variant& para) const {
    static const std::string unknown = "未知";
    // Null, non-numeric and zero sizes all give the unknown text.
    if (para.is_null() || !para.is_numeric()) return unknown;
    const double kb = para.to_double();
    if (kb == 0) return unknown;
    // Sizes above 1024 KB are shown in MB, rounded half-even to two decimals, e.g. 1536 gives 1.5
    // MB. Exactly 1024 stays "1024 KB", using the original text.
    if (kb > 1024) return host::number_text(host::round_half_even(kb / 1024 * 100) / 100) + " MB";
    return para.text() + " KB";
}

// Whether the referring page is on this server: the referrer just after
// "http://" starts with the server name.
bool DownLoad_Cls::CheckPost() const {
    try {
        const std::string referrer = Request().ServerVariables("HTTP_REFERER");
        const std::string server = Request().ServerVariables("SERVER_NAME");
        return host::mid_chars(referrer, 8, host::char_count(server)) == server;
    } catch (const host::ComError&) {
        return true;
    }
}

bool DownLoad_Cls::CheckOuterUrl() const {
    const std::string referrer =
        host::replace_all(host::lower(host::trim(Request().ServerVariables("HTTP_REFERER"))), "http://", "");
    const std::string server = host::lower(host::trim(Request().ServerVariables("SERVER_NAME")));
    return referrer.empty() || referrer.starts_with(server);
}

void DownLoad_Cls::add_text_members(Members& m) {
    using Self = DownLoad_Cls;
    using Args = std::span<Variant>;
    // Members that return through write_back also overwrite the caller's first argument with the
    // result; the others leave it as it was.
    m.method("checkStr", [](Self& s, Args a) { return Variant(s.checkStr(host::arg(a, 0))); })
        .method("ChkQueryStr", [](Self& s, Args a) { return write_back(a, s.ChkQueryStr(host::arg(a, 0))); })
        .method("ChkFormStr", [](Self& s, Args a) { return write_back(a, s.ChkFormStr(host::arg(a, 0))); })
        .method("CheckTitle", [](Self& s, Args a) { return Variant(s.CheckTitle(host::arg(a, 0))); })
        .method("ChkBadWords", [](Self& s, Args a) { return write_back(a, s.ChkBadWords(host::arg(a, 0))); })
        .method("HTMLEncode", [](Self& s, Args a) { return write_back(a, s.HTMLEncode(host::arg(a, 0))); })
        .method("HTMLEncodes", [](Self& s, Args a) { return write_back(a, s.HTMLEncodes(host::arg(a, 0))); })
        .method("FixScript", [](Self& s, Args a) { return write_back(a, s.FixScript(host::arg(a, 0))); })
        .method("JAPEncode", [](Self& s, Args a) { return Variant(s.JAPEncode(host::arg(a, 0))); })
        .method("JAPUncode", [](Self& s, Args a) { return Variant(s.JAPUncode(host::arg(a, 0))); })
        .method("ChkKeyWord", [](Self& s, Args a) { return Variant(s.ChkKeyWord(host::arg(a, 0))); })
        .method("IsValidStr", [](Self& s, Args a) { return Variant(s.IsValidStr(host::arg(a, 0))); })
        .method("IsValidPassword", [](Self& s, Args a) { return Variant(s.IsValidPassword(host::arg(a, 0))); })
        .method("isInteger", [](Self& s, Args a) { return Variant(s.isInteger(host::arg(a, 0))); })
        .method("strLength", [](Self& s, Args a) { return Variant(s.strLength(host::arg(a, 0))); })
        .method("gotTopic",
                [](Self& s, Args a) {
                    const Variant result(s.gotTopic(host::arg(a, 0), host::arg(a, 1).to_long()));
                    // The caller's argument gets only the "&nbsp;" replacement, not the shortened
                    // result.
                    if (!a.empty() && !a[0].is_null()) a[0] = host::replace_all(a[0].text(), "&nbsp;", " ");
                    return result;
                })
        .method("CutString",
                [](Self& s, Args a) { return Variant(s.CutString(host::arg(a, 0), host::arg(a, 1).to_long())); })
        .method("ReadSoftsize", [](Self& s, Args a) { return Variant(s.ReadSoftsize(host::arg(a, 0))); })
        .method("CheckPost", [](Self& s, Args) { return Variant(s.CheckPost()); })
        .method("CheckOuterUrl", [](Self& s, Args) { return Variant(s.CheckOuterUrl()); });
}

}  // namespace orvane
