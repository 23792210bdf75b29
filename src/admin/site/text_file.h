#pragma once
// The files the file manager offers for editing, and how an edited text is
// stored: text by its extension and by its bytes (GBK that decodes and
// encodes back to the same bytes, no NUL or other control characters),
// small enough to post back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::files {

// Files larger than this are not edited in the page (the form could not
// post them back).
inline constexpr std::uintmax_t kMostEditBytes = 512 * 1024;

// Whether a file of this name is a text file by its extension.
bool is_text_name(std::string_view name);

// Whether the bytes are GBK text that shows and saves back unchanged:
// no control characters but tab, CR, LF and form feed.
bool is_gbk_text(std::string_view bytes);

// The bytes of an editable file: a regular file with a text name, at most
// kMostEditBytes, holding GBK text. Nothing for any other file.
std::optional<std::string> editable_bytes(const std::filesystem::path& file);

// The bytes to store for a posted text: GBK, with the line ends the file
// used (a browser posts CR LF; a file without CR keeps bare LF).
std::string bytes_to_store(std::string_view posted, std::string_view old_bytes);

}  // namespace orvane::files
