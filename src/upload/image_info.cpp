#include "upload/image_info.h"

#include <cstdint>
#include <cstdlib>

namespace orvane::upload {

namespace {

unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Whole numbers of `n` bytes at `at`; nothing when they lie past the end.
std::optional<std::uint32_t> big_endian(std::string_view s, std::size_t at, std::size_t n) {
    if (at > s.size() || s.size() - at < n) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | byte_at(s, at + i);
    return v;
}
std::optional<std::uint32_t> little_endian(std::string_view s, std::size_t at, std::size_t n) {
    if (at > s.size() || s.size() - at < n) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | byte_at(s, at + i);
    return v;
}

void set_size(ImageInfo& info, std::optional<long> width, std::optional<long> height) {
    if (!width || !height) return;
    info.width = width;
    info.height = height;
}

// Walks the JPEG segments to the first start-of-frame marker (C0 to C3) and
// reads the height and width there. Every step moves forward by at least two
// bytes and the walk stops at the end of the content, at the start of the
// image data, or at a segment length below 2.
void jpeg_size(std::string_view s, ImageInfo& info) {
    std::size_t pos = 2;  // after FF D8
    while (pos < s.size()) {
        if (byte_at(s, pos) != 0xFF) {  // bytes between segments: find the next marker
            ++pos;
            continue;
        }
        while (pos < s.size() && byte_at(s, pos) == 0xFF) ++pos;  // fill bytes
        if (pos >= s.size()) return;
        const unsigned code = byte_at(s, pos++);
        if (code >= 0xC0 && code <= 0xC3) {
            const auto height = big_endian(s, pos + 3, 2);
            const auto width = big_endian(s, pos + 5, 2);
            if (height && width) set_size(info, static_cast<long>(*width), static_cast<long>(*height));
            return;
        }
        if (code == 0xD9 || code == 0xDA) return;                    // end of image, image data
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // markers without a length
        const auto length = big_endian(s, pos, 2);
        if (!length || *length < 2) return;
        pos += *length;
    }
}

bool starts_with_bytes(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<ImageInfo> recognise_image(std::string_view s) {
    using namespace std::string_view_literals;
    ImageInfo info;
    // JPEG: start-of-image followed by a marker (JFIF and EXIF headers alike).
    if (s.size() >= 4 && starts_with_bytes(s, "\xFF\xD8\xFF"sv) && byte_at(s, 3) >= 0xC0 && byte_at(s, 3) != 0xFF) {
        info.extension = "jpg";
        jpeg_size(s, info);
        return info;
    }
    if (starts_with_bytes(s, "\x89PNG\r\n\x1A\n"sv)) {
        info.extension = "png";
        // The stored values are 32 bits; the low 16 are kept.
        const auto width = big_endian(s, 18, 2), height = big_endian(s, 22, 2);
        if (width && height) set_size(info, static_cast<long>(*width), static_cast<long>(*height));
        return info;
    }
    if (starts_with_bytes(s, "GIF89a"sv) || starts_with_bytes(s, "GIF87a"sv)) {
        info.extension = "gif";
        const auto width = little_endian(s, 6, 2), height = little_endian(s, 8, 2);
        if (width && height) set_size(info, static_cast<long>(*width), static_cast<long>(*height));
        return info;
    }
    if (starts_with_bytes(s, "BM"sv)) {
        info.extension = "bmp";
        // Signed values; a negative height marks rows stored top-down.
        const auto width = little_endian(s, 18, 4), height = little_endian(s, 22, 4);
        if (width && height)
            set_size(info, std::labs(static_cast<long>(static_cast<std::int32_t>(*width))),
                     std::labs(static_cast<long>(static_cast<std::int32_t>(*height))));
        return info;
    }
    return std::nullopt;
}

}  // namespace orvane::upload
