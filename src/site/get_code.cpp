// Getcode.asp: the check-code image of the login form. Four digits from the
// system's random source, kept in the session for IsValidCode, drawn with a
// little noise so the picture is not plain text to a script.
#include <gd.h>
#include <gdfontg.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "site/site_page.h"

namespace site {

namespace {

// With four digits placed 14 pixels apart from x 6, the last one starts at x 48 to 50 on this 64
// by 22 picture.
constexpr int kWidth = 64;
constexpr int kHeight = 22;
constexpr int kDigits = 4;

// The gd image and the PNG buffer are freed by gd's own functions on every path, including the
// errors thrown below.
struct ImageDeleter {
    void operator()(gdImage* image) const { gdImageDestroy(image); }
};
struct GdFree {
    void operator()(void* bytes) const { gdFree(bytes); }
};

// randombytes_uniform gives an evenly spread value in [0, limit), with no modulo bias, so every
// digit and position is equally likely.
int random_below(int limit) { return static_cast<int>(randombytes_uniform(static_cast<std::uint32_t>(limit))); }

// Each channel is drawn independently from low to high inclusive: for 220 to 250 the span is 31,
// so 0 to 30 is added to 220.
int random_colour(int low, int high) {
    const int span = high - low + 1;
    return gdTrueColor(low + random_below(span), low + random_below(span), low + random_below(span));
}

std::string random_code() {
    // sodium_init must succeed before randombytes_uniform is used; it returns 0 or 1 when it is
    // already set up, so calling it on every picture is allowed.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    std::string code;
    for (int i = 0; i < kDigits; ++i) code += static_cast<char>('0' + random_below(10));
    return code;
}

// The code as a PNG.
std::string draw(const std::string& code) {
    std::unique_ptr<gdImage, ImageDeleter> image(gdImageCreateTrueColor(kWidth, kHeight));
    if (!image) throw std::runtime_error("cannot create the check-code image");
    gdImage* im = image.get();
    // A light background (220 to 250), mid-tone dots and lines (120 to 210) and dark digits (10 to
    // 110) keep the digits readable over the noise.
    gdImageFilledRectangle(im, 0, 0, kWidth - 1, kHeight - 1, random_colour(220, 250));
    for (int i = 0; i < 40; ++i) gdImageSetPixel(im, random_below(kWidth), random_below(kHeight), random_colour(120, 200));
    for (int i = 0; i < 4; ++i)
        gdImageLine(im, random_below(kWidth), random_below(kHeight), random_below(kWidth), random_below(kHeight),
                    random_colour(140, 210));
    gdFontPtr font = gdFontGetGiant();
    for (int i = 0; i < kDigits; ++i) {
        const int x = 6 + i * 14 + random_below(3);
        // The top edge falls between 2 and kHeight - h - 1, so the glyph's bottom row is at most
        // kHeight - 2 and stays inside the border drawn below.
        const int y = 2 + random_below(kHeight - font->h - 2);
        gdImageChar(im, font, x, y, code[i], random_colour(10, 110));
    }
    // The border is drawn last so the dots and lines cannot break it.
    gdImageRectangle(im, 0, 0, kWidth - 1, kHeight - 1, gdTrueColor(160, 160, 160));

    int size = 0;
    // gdImagePngPtr allocates the encoded bytes with gd's allocator and reports their count
    // through size, hence gdFree and the copy into a string.
    std::unique_ptr<void, GdFree> png(gdImagePngPtr(im, &size));
    if (!png || size <= 0) throw std::runtime_error("cannot encode the check-code image");
    return std::string(static_cast<const char*>(png.get()), static_cast<std::size_t>(size));
}

}  // namespace

class GetCode : public BoundPage<GetCode> {
public:
    using BoundPage::BoundPage;
    std::string_view class_name() const override { return "GetCode"; }

    void Run() {
        // Each picture replaces the code in the session, so only the most recently loaded
        // picture's code can match.
        const std::string code = random_code();
        Session().set("GetCode", host::Variant(code));  // not prefixed: IsValidCode reads it so
        auto& response = Response();
        // Clear drops any buffered output so the body is the PNG bytes alone; the charset is
        // dropped for binary content, and no-store makes every load fetch a new code.
        response.Clear();
        response.content_type = "image/png";
        response.charset.clear();
        response.headers.emplace_back("Cache-Control", "no-store");
        response.BinaryWrite(draw(code));
    }
};

void add_get_code(host::Registry& registry) { add_page<GetCode>(registry, "GetCode"); }

}  // namespace site
