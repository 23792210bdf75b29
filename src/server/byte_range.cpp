#include "server/byte_range.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace server {

namespace {
std::optional<std::uint64_t> number(std::string_view s) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}
}  // namespace

ByteRange parse_byte_range(std::string_view header, std::uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit) return {};
    const std::string_view bytes = header.substr(unit.size());
    const auto dash = bytes.find('-');
    if (dash == std::string_view::npos || bytes.find(',') != std::string_view::npos) return {};
    const std::string_view a = bytes.substr(0, dash), b = bytes.substr(dash + 1);
    constexpr ByteRange unsatisfiable{ByteRange::Kind::Unsatisfiable};

    if (a.empty()) {  // the last n bytes
        const auto n = number(b);
        if (!n) return {};
        if (*n == 0 || size == 0) return unsatisfiable;
        const std::uint64_t len = std::min(*n, size);
        return {ByteRange::Kind::Part, size - len, len};
    }
    const auto first = number(a);
    if (!first) return {};
    std::uint64_t last = size ? size - 1 : 0;
    if (!b.empty()) {
        const auto given = number(b);
        if (!given || *given < *first) return {};
        last = std::min(*given, last);
    }
    if (*first >= size) return unsatisfiable;
    return {ByteRange::Kind::Part, *first, last - *first + 1};
}

}  // namespace server
