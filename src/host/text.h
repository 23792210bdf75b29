#pragma once
// Text helpers. Inside the program text is UTF-8; character-level operations
// count characters (code points), never bytes. GBK is used only at the edges.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// ASCII lower/upper case (names, keys, paths compare this way).
std::string lower(std::string_view s);
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
struct ILess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
struct IHash {
    std::size_t operator()(std::string_view s) const;
};
struct IEqual {
    bool operator()(std::string_view a, std::string_view b) const { return iequals(a, b); }
};

// Code points of a UTF-8 text (invalid bytes read as U+FFFD each).
std::vector<char32_t> code_points(std::string_view s);
void append_utf8(std::string& out, char32_t cp);
std::string utf8(const std::vector<char32_t>& cps);

// Character count, and left / mid by characters (`start` is 1-based as in Mid).
std::size_t char_count(std::string_view s);
std::string left_chars(std::string_view s, std::size_t n);
std::string right_chars(std::string_view s, std::size_t n);
std::string mid_chars(std::string_view s, std::size_t start, std::size_t n = std::string::npos);

// Display width: 2 for every character GBK stores in two bytes, else 1.
int gbk_width(char32_t cp);
std::size_t display_width(std::string_view s);

// Replaces every occurrence of `from` (case-sensitive, left to right).
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);
// The same without regard to ASCII case.
std::string ireplace_all(std::string_view s, std::string_view from, std::string_view to);
// Position (0-based) of `needle` without regard to case, or npos.
std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from = 0);

std::vector<std::string> split(std::string_view s, std::string_view sep);
std::string trim(std::string_view s);  // spaces only, as the runtime's Trim

// GBK codec. Decoding uses the GB18030 decoder; invalid bytes give U+FFFD.
// Encoding writes characters GBK cannot store as "&#NNNN;" so nothing is lost.
std::string gbk_decode(std::string_view bytes);
std::string gbk_encode(std::string_view utf8);
bool gbk_encodable(char32_t cp);

// Percent-encoding of the GBK bytes (space as "+"), and its reverse
// (to bytes; pass the result to gbk_decode for text).
std::string url_encode(std::string_view utf8);
std::string url_decode_bytes(std::string_view s);

// <, >, &, " and ' as character references, so the text is safe between
// elements and inside attributes quoted either way.
std::string html_encode(std::string_view s);

// A number with `decimals` places and its thousands grouped by ",", the way
// the host formats numbers for people: 1234.5 → "1,234.50".
std::string format_number(double value, int decimals);

}  // namespace host
