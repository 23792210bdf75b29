#pragma once
// Whole numbers from request values and settings, by one rule on every page:
// blanks around the value are ignored, then an optional sign and one to nine
// digits, nothing else. Values that arrive as numbers count when they are
// whole and within the same range.
#include <optional>
#include <string_view>
#include <vector>

#include "host/variant.h"

namespace orvane {

std::optional<long> whole_number(std::string_view text);
// The same for a value of any kind (Empty and Null are no number).
std::optional<long> whole_value(const host::Variant& value);
// A number above 0, or `fallback` (page sizes and lengths from settings).
long positive_count(std::string_view text, long fallback);
// A comma-separated list of ids, each a number above 0; nothing when any item is not.
std::optional<std::vector<long>> id_list(std::string_view text);

}  // namespace orvane
