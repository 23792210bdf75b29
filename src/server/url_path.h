#pragma once
// The path part of a request target: percent-decoding for the file system
// and the page table, and encoding back for a Location header.
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct Target {
    std::string path;   // as sent (still percent-encoded)
    std::string query;  // as sent, without the "?"
};
// Splits "/a/b.asp?x=1"; nothing for a target that is not an absolute path.
std::optional<Target> split_target(std::string_view target);

// Percent-decodes a path ("+" stays "+"); nothing for a broken escape or a NUL.
std::optional<std::string> decode_path(std::string_view path);
// Percent-encodes the bytes a path may not carry as they are.
std::string encode_path(std::string_view path);

}  // namespace server
