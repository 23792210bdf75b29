/*
 * Decides which files the file manager may edit, and turns a posted edit back into file bytes.
 * editable_bytes checks the file kind, the extension and the size before it reads anything, so
 * oversized files are never read. bytes_to_store keeps the old line ends and encodes the text as
 * GBK.
 */
#include "admin/site/text_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "host/text.h"
#include "upload/file_names.h"

namespace orvane::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTextExtensions[] = {
    "txt", "htm", "html", "shtml", "css", "js", "xml", "asp", "inc", "log", "ini", "json", "csv", "md", "tpl", "sql",
};

std::optional<std::string> file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

bool is_text_name(std::string_view name) {
    const std::string ext = host::lower(upload::extension_of(name));
    return std::ranges::find(kTextExtensions, ext) != std::end(kTextExtensions);
}

bool is_gbk_text(std::string_view bytes) {
    // Control characters other than tab, line ends and form feed mark a binary file.
    const bool binary = std::ranges::any_of(bytes, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F;
    });
    if (binary) return false;
    // Any byte sequence that changes when it is decoded and encoded again fails the test. This
    // rejects bytes that GBK cannot represent exactly.
    return host::gbk_encode(host::gbk_decode(bytes)) == bytes;
}

std::optional<std::string> editable_bytes(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || !is_text_name(file.filename().string())) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMostEditBytes) return std::nullopt;
    const auto bytes = file_bytes(file);
    if (!bytes || !is_gbk_text(*bytes)) return std::nullopt;
    return bytes;
}

std::string bytes_to_store(std::string_view posted, std::string_view old_bytes) {
    std::string text(posted);
    // Example: an old file "a\nb" with a posted "a\r\nb" is stored as "a\nb". If the old file has
    // any CR, or no line end at all, the posted CR LF pairs are kept.
    if (old_bytes.find('\n') != std::string_view::npos && old_bytes.find('\r') == std::string_view::npos)
        text = host::replace_all(text, "\r\n", "\n");
    return host::gbk_encode(text);
}

}  // namespace orvane::files
