/*
 * Parses whole numbers by one rule for both text and variant values; positive counts and id lists
 * are built on top of whole_number.
 */
#include "kernel/request_number.h"

#include <cmath>

#include "host/text.h"

namespace orvane {

namespace {
constexpr long kLargest = 999999999;  // nine digits
}

std::optional<long> whole_number(std::string_view raw) {
    const std::string text = host::trim(raw);
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    // More than nine digits is refused, so stol cannot overflow and every result stays within
    // ±999999999; a lone "+" or "-" leaves no digits and is refused.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const long n = std::stol(std::string(digits));
    return text[0] == '-' ? -n : n;
}

std::optional<long> whole_value(const host::Variant& value) {
    if (value.is_null() || value.is_empty()) return std::nullopt;
    if (value.is_number()) {
        const double d = value.to_double();
        // A numeric value must be whole and within nine digits: 2.5 and 1e10 give nothing, while
        // 42.0 gives 42.
        if (d != std::floor(d) || std::fabs(d) > kLargest) return std::nullopt;
        return static_cast<long>(d);
    }
    return whole_number(value.text());
}

long positive_count(std::string_view text, long fallback) {
    const auto n = whole_number(text);
    return n && *n > 0 ? *n : fallback;
}

std::optional<std::vector<long>> id_list(std::string_view text) {
    std::vector<long> ids;
    for (const auto& item : host::split(std::string(text), ",")) {
        const auto id = whole_number(item);
        // One bad or non-positive item, such as "3,x" or "3,0", discards the whole list.
        if (!id || *id <= 0) return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

}  // namespace orvane
