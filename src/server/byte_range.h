#pragma once
// The Range header of a request, for one range of bytes.
#include <cstdint>
#include <string_view>

namespace server {

struct ByteRange {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a body of `size` bytes.
// Anything else (several ranges, other units, malformed) means the whole body;
// a position too large for 64 bits is unsatisfiable.
ByteRange parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace server
