#pragma once
// Recognises JPEG, PNG, GIF and BMP images from their first bytes and reads
// their pixel size. Every read is bounded by the content: a truncated image
// keeps its format but gets no size.
#include <optional>
#include <string_view>

namespace orvane::upload {

struct ImageInfo {
    std::string_view extension;  // "jpg", "png", "gif" or "bmp"
    std::optional<long> width;
    std::optional<long> height;
};

std::optional<ImageInfo> recognise_image(std::string_view content);

}  // namespace orvane::upload
