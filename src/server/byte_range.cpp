/*
 * Reads one "bytes=" range of a Range header against a body size into a Whole, Part or
 * Unsatisfiable result. number() tells digits that overflow 64 bits apart from text that is not
 * digits.
 */
#include "server/byte_range.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace server {

namespace {
// Digits only. A number too large for 64 bits cannot name a byte of ours:
// it is `too_large`, and the range unsatisfiable (not ignored).
struct Number {
    std::optional<std::uint64_t> value;
    bool too_large = false;
};

Number number(std::string_view s) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Empty text, a sign or any other character gives no value and not too_large, so the caller
    // serves the whole body.
    if (s.empty() || end != s.data() + s.size() || s.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    // Reached only for pure digits, for example twenty nines.
    if (ec == std::errc::result_out_of_range) return {std::nullopt, true};
    if (ec != std::errc()) return {};
    return {v, false};
}
}  // namespace

ByteRange parse_byte_range(std::string_view header, std::uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit) return {};
    const std::string_view bytes = header.substr(unit.size());
    const auto dash = bytes.find('-');
    // A comma means several ranges, which are answered with the whole body.
    if (dash == std::string_view::npos || bytes.find(',') != std::string_view::npos) return {};
    const std::string_view a = bytes.substr(0, dash), b = bytes.substr(dash + 1);
    constexpr ByteRange unsatisfiable{ByteRange::Kind::Unsatisfiable};

    if (a.empty()) {  // the last n bytes
        const auto [n, too_large] = number(b);
        if (too_large) return unsatisfiable;
        if (!n) return {};
        // "bytes=-0" or an empty body cannot be met.
        if (*n == 0 || size == 0) return unsatisfiable;
        // Size 100: "-30" gives first 70 and length 30; "-500" gives first 0 and length 100.
        const std::uint64_t len = std::min(*n, size);
        return {ByteRange::Kind::Part, size - len, len};
    }
    const auto [first, first_too_large] = number(a);
    const Number given = b.empty() ? Number{} : number(b);
    if (first_too_large || given.too_large) return unsatisfiable;
    if (!first || (!b.empty() && !given.value)) return {};
    std::uint64_t last = size ? size - 1 : 0;
    if (given.value) {
        // "bytes=20-10" is malformed and gives the whole body.
        if (*given.value < *first) return {};
        last = std::min(*given.value, last);
    }
    if (*first >= size) return unsatisfiable;
    // Size 15, "bytes=10-20": last is clamped to 14, so the length is 5.
    return {ByteRange::Kind::Part, *first, last - *first + 1};
}

}  // namespace server
