/*
 * Provides the string helpers the host works with. Case handling covers ASCII letters only. UTF-8
 * is decoded and re-encoded by hand for counting and slicing characters. GBK encoding reads a
 * table built once from iconv, while decoding runs a per-thread iconv converter from GB18030.
 * Searching, replacing and splitting work on bytes; URL encoding converts text to GBK before
 * escaping it, and number formatting adds thousands separators to printf output.
 */
#include "host/text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace host {

// ---- case ----------------------------------------------------------------

namespace {
// Only 'A'..'Z' and 'a'..'z' change, by the distance of 32 between the cases. Bytes of 0x80 and up
// are left alone, so multi-byte UTF-8 and GBK characters are never altered.
char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

std::string lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = lower_char(c);
    return r;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = upper_char(c);
    return r;
}

// Bytes are compared one by one after ASCII lowering; strings of different byte length are never
// equal.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_char(a[i]) != lower_char(b[i])) return false;
    return true;
}

bool ILess::operator()(std::string_view a, std::string_view b) const {
    // Orders case-insensitively, so "ABC" sorts before "abd".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower_char(x) < lower_char(y); });
}

std::size_t IHash::operator()(std::string_view s) const {
    std::size_t h = 1469598103934665603ull;
    // Hashes the lowered bytes by xor then multiply, so strings that iequals treats as equal hash
    // alike, as an unordered container keyed with IHash and case-insensitive equality needs.
    for (char c : s) h = (h ^ static_cast<unsigned char>(lower_char(c))) * 1099511628211ull;
    return h;
}

// ---- UTF-8 ---------------------------------------------------------------

namespace {
// Decodes one code point at s[i]; advances i. Invalid bytes give U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Sequence length from the lead byte: 110xxxxx gives 2, 1110xxxx 3 and 11110xxx 4. A stray
    // continuation byte or 0xF8 upward gives 0.
    int len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // 0x7F >> len keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    // Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // A bad byte advances by one only, so the next call resumes at the byte that failed.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Byte offset of the character with 0-based index `n` (or s.size()).
std::size_t offset_of_char(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    // Counting past the end stops at s.size(), so n beyond the string gives s.size().
    while (n > 0 && i < s.size()) {
        next_code_point(s, i);
        --n;
    }
    return i;
}
}  // namespace

std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    // Each code point uses at least one byte, so s.size() bounds the count.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(next_code_point(s, i));
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: 0xE9 gives 0xC0 | 0x03 = C3, then 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8(const std::vector<char32_t>& cps) {
    std::string out;
    for (char32_t c : cps) append_utf8(out, c);
    return out;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    // Counts every byte not of the form 10xxxxxx.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// n beyond the character count returns the whole string.
std::string left_chars(std::string_view s, std::size_t n) { return std::string(s.substr(0, offset_of_char(s, n))); }

std::string right_chars(std::string_view s, std::size_t n) {
    const std::size_t count = char_count(s);
    // Example: "héllo" has 5 characters; n = 2 starts at character 3, giving "lo".
    if (n >= count) return std::string(s);
    return std::string(s.substr(offset_of_char(s, count - n)));
}

std::string mid_chars(std::string_view s, std::size_t start, std::size_t n) {
    // start is 1-based, and 0 is treated as 1. Example: mid_chars("héllo", 2, 2) starts at byte 1
    // and returns "él"; n = npos returns the rest.
    if (start < 1) start = 1;
    const std::size_t from = offset_of_char(s, start - 1);
    std::string_view rest = s.substr(from);
    if (n == std::string::npos) return std::string(rest);
    return std::string(rest.substr(0, offset_of_char(rest, n)));
}

// ---- GBK -----------------------------------------------------------------

namespace {
struct IconvHandle {
    iconv_t cd;
    // iconv_open signals failure with (iconv_t)-1, turned here into a runtime_error. Copying is
    // deleted, so each handle is closed exactly once.
    IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv: ") + from + " -> " + to);
    }
    ~IconvHandle() { iconv_close(cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
};

// GBK code of every character of the basic plane (0 where GBK has none).
// Built once from the system's converter, then read-only.
const std::array<std::uint16_t, 0x10000>& gbk_table() {
    // A static local, so the table is built once even with several threads calling. Each code
    // point from 0x80 is converted alone and stored only when iconv yields exactly two bytes;
    // surrogates are skipped.
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        t->fill(0);
        IconvHandle conv("GBK", "UTF-32LE");
        for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            // UTF-32LE puts the low byte first; the upper two bytes are zero below 0x10000.
            char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), 0, 0};
            char out[8];
            char* ip = in;
            char* op = out;
            std::size_t il = 4, ol = sizeof out;
            // The converter state is reset before each character, so one failed conversion cannot
            // affect the next.
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(conv.cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && op - out == 2)
                (*t)[cp] = static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                                      static_cast<unsigned char>(out[1]));
        }
        return *t;
    }();
    return table;
}
}  // namespace

bool gbk_encodable(char32_t cp) { return cp < 0x80 || (cp < 0x10000 && gbk_table()[cp] != 0); }

// Two columns for non-ASCII characters GBK can encode, one for ASCII and for anything it cannot.
int gbk_width(char32_t cp) { return (cp >= 0x80 && gbk_encodable(cp)) ? 2 : 1; }

std::size_t display_width(std::string_view s) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size();) w += static_cast<std::size_t>(gbk_width(next_code_point(s, i)));
    return w;
}

namespace {
// The end of the run of ASCII bytes from `i`, eight bytes at a time.
std::size_t ascii_run_end(std::string_view s, std::size_t i) {
    // Tests eight bytes per step against their high bits. Once a word holds a non-ASCII byte, the
    // byte loop below finds its exact position.
    for (std::uint64_t word; i + 8 <= s.size(); i += 8) {
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}
}  // namespace

std::string gbk_encode(std::string_view s) {
    const auto& table = gbk_table();
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t ascii_end = ascii_run_end(s, i);
        out.append(s.data() + i, ascii_end - i);
        // ASCII runs are copied verbatim; the table is consulted only for the first non-ASCII
        // character after each run.
        if ((i = ascii_end) == s.size()) break;
        const char32_t cp = next_code_point(s, i);
        const std::uint16_t code = cp < 0x10000 ? table[cp] : 0;
        if (code) {
            const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            out.append(pair, 2);
        } else {
            // A character GBK lacks is written as a decimal character reference: U+1F600 becomes
            // "&#128512;".
            out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
        }
    }
    return out;
}

std::string gbk_decode(std::string_view bytes) {
    // Pure ASCII is the same in both encodings and skips iconv.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    // thread_local gives each thread its own converter, so no conversion state is shared. GB18030
    // also accepts the four-byte forms.
    thread_local IconvHandle conv("UTF-8", "GB18030");
    std::string out;
    out.reserve(bytes.size() * 3 / 2 + 4);
    char* ip = const_cast<char*>(bytes.data());
    std::size_t il = bytes.size();
    char buf[4096];
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    while (il > 0) {
        char* op = buf;
        std::size_t ol = sizeof buf;
        const std::size_t r = iconv(conv.cd, &ip, &il, &op, &ol);
        out.append(buf, static_cast<std::size_t>(op - buf));
        if (r == static_cast<std::size_t>(-1)) {
            // E2BIG only means buf was full; it has already been appended, so conversion
            // continues.
            if (errno == E2BIG) continue;
            // Invalid or truncated sequence: one replacement character, skip a byte.
            append_utf8(out, 0xFFFD);
            ++ip;
            --il;
            // Resets the shift state after skipping. A truncated tail loses one byte per pass
            // until il reaches 0, so the loop ends.
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// ---- searching and replacing --------------------------------------------

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    // An empty from would match at every position, so the input is returned unchanged.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    // Matches are replaced left to right without overlap: replace_all("aaa", "aa", "b") gives
    // "ba".
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}

std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from) {
    // An empty needle matches at from when from is within hay. A non-empty needle past the end
    // gives npos.
    if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
        if (iequals(hay.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
}

std::string ireplace_all(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    std::size_t pos = 0;
    // Same scan as replace_all, with matches found by ifind, so "ABC" with from "b" and to "x"
    // gives "AxC".
    for (std::size_t hit; (hit = ifind(s, from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    // An empty separator yields the whole string as one part.
    if (sep.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t pos = 0;
    for (std::size_t hit; (hit = s.find(sep, pos)) != std::string_view::npos; pos = hit + sep.size())
        parts.emplace_back(s.substr(pos, hit - pos));
    // Adjacent separators give empty parts: "a,,b" gives ["a", "", "b"], and "" gives [""].
    parts.emplace_back(s.substr(pos));
    return parts;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// ---- URL and HTML --------------------------------------------------------

std::string url_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Text becomes GBK bytes first, so each escape is a GBK byte. Only ASCII letters and digits
    // stay as they are; a space becomes '+', and everything else, including '-', '.' and '_',
    // becomes %XX. Example: "a b/" gives "a+b%2F".
    for (unsigned char c : gbk_encode(text)) {
        // c < 0x80 keeps bytes a locale might class as alphanumeric from passing unescaped.
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Returns raw bytes with no charset decoding. '+' becomes a space, "%41" becomes 'A', and a '%'
// not followed by two hex digits stays literal.
std::string url_decode_bytes(std::string_view s) {
    auto hexval = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
            out += static_cast<char>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string html_encode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            // Escapes the five characters that matter in element content and quoted attributes;
            // all other bytes pass through.
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace host

namespace host {

std::string format_number(double value, int decimals) {
    char digits[64];
    // snprintf rounds to decimals places. With 0 decimals no point is printed, so point falls back
    // to the end.
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    std::string text(digits);
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    std::size_t point = text.find('.');
    if (point == std::string::npos) point = text.size();
    // Commas go in from right to left, so earlier positions never shift, and the sign is skipped.
    // Example: "-1234567.89" has its point at 8; commas at 5 then 2 give "-1,234,567.89".
    for (std::size_t at = point; at > start + 3; at -= 3) text.insert(at - 3, ",");
    return text;
}

}  // namespace host
