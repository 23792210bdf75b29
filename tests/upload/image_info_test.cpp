/*
 * Checks recognise_image against real images made by libgd. Each format must give its extension
 * and its pixel size, and every cut prefix of an image must be read without going past its end.
 * Broken JPEG segment chains must give at most a sizeless "jpg" result. A top-down BMP must report
 * its height as a positive number. Every case passes raw bytes straight in, with no upload or site
 * state involved.
 */
#include <gtest/gtest.h>

#include "upload/image_info.h"
#include "upload_fixtures.h"

using orvane::upload::recognise_image;
using namespace upload_test;

TEST(ImageInfo, RecognisesEachFormatAndItsSize) {
    // Some sizes are above 255 (300 and 260), so they need more than one byte, and a reader that
    // takes those bytes in the wrong order gets a wrong size.
    struct Case {
        const char* what;
        std::string bytes;
        const char* extension;
        long width, height;
    } cases[] = {
        {"JFIF JPEG", image(Format::Jpeg, 33, 17), "jpg", 33, 17},
        {"EXIF JPEG", exif_jpeg(21, 40), "jpg", 21, 40},
        {"PNG", image(Format::Png, 300, 2), "png", 300, 2},
        {"GIF", image(Format::Gif, 5, 260), "gif", 5, 260},
        {"BMP", image(Format::Bmp, 12, 9), "bmp", 12, 9},
    };
    for (const auto& c : cases) {
        const auto info = recognise_image(c.bytes);
        // ASSERT returns from the whole test, so an unrecognised case stops the cases after it;
        // the checks below dereference info and need it set.
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->extension, c.extension) << c.what;
        EXPECT_EQ(info->width, c.width) << c.what;
        EXPECT_EQ(info->height, c.height) << c.what;
    }
}

// Every cut of a real image is read within its bytes (the sanitizers watch
// the reads): the format stays once its signature is whole, the size only
// when the bytes holding it are there.
TEST(ImageInfo, TruncatedImagesAreReadWithinTheirBytes) {
    for (auto format : {Format::Jpeg, Format::Png, Format::Gif, Format::Bmp}) {
        const std::string whole = image(format, 9, 8);
        // n runs from 0 to size - 1, so every proper prefix, the empty one included, is tried; the
        // whole image is covered by the test above.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const std::string cut = whole.substr(0, n);  // a copy, so a read past n is caught
            const auto info = recognise_image(cut);
            // A size is only compared when one came back, since a prefix may still give the format
            // without a size, or nothing at all.
            if (info && info->width) {
                EXPECT_EQ(*info->width, 9);
                EXPECT_EQ(*info->height, 8);
            }
        }
        // For JPEG, PNG and GIF a two-byte prefix must give no result; for BMP the right operand
        // is false, so the expectation holds whatever comes back.
        EXPECT_FALSE(recognise_image(whole.substr(0, 2)) && format != Format::Bmp);
    }
    // Twenty bytes hold the whole PNG signature but end before the height is complete, so the
    // format is known while width stays empty.
    const auto png_head = recognise_image(image(Format::Png, 9, 8).substr(0, 20));
    ASSERT_TRUE(png_head);
    EXPECT_EQ(png_head->extension, "png");
    EXPECT_FALSE(png_head->width);
}

TEST(ImageInfo, JpegWalkStopsOnBadSegments) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"segment length 0", "\xFF\xD8\xFF\xE0\x00\x00\xFF\xC0\x00\x11\x08\x00\x10\x00\x10"s},
        {"segment length 1", "\xFF\xD8\xFF\xE0\x00\x01\xFF\xC0\x00\x11\x08\x00\x10\x00\x10"s},
        {"length past the end", "\xFF\xD8\xFF\xE0\xFF\xF0"s},
        {"only fill bytes", "\xFF\xD8\xFF\xFF\xFF\xFF"s},
        {"image data before any frame", "\xFF\xD8\xFF\xDA\x00\x08\xFF\xC0\x00\x11\x08\x00\x10\x00\x10"s},
    };
    for (const auto& c : cases) {
        const auto info = recognise_image(c.bytes);
        if (info) {
            EXPECT_EQ(info->extension, "jpg") << c.what;
            EXPECT_FALSE(info->width) << c.what;
        }
    }
    // Plain text must not be taken for any format.
    EXPECT_FALSE(recognise_image("not an image"));
}

// A BMP stored top-down has a negative height; the picture is as tall.
TEST(ImageInfo, TopDownBmpHasItsPositiveHeight) {
    std::string bmp = image(Format::Bmp, 4, 6);
    const std::int32_t minus_six = -6;
    // Bytes 22 to 25 of the BMP are overwritten with -6 in little-endian order: as uint32 it is
    // 0xFFFFFFFA, so the bytes written are FA FF FF FF.
    for (int i = 0; i < 4; ++i) bmp[22 + i] = static_cast<char>((static_cast<std::uint32_t>(minus_six) >> (8 * i)) & 0xFF);
    const auto info = recognise_image(bmp);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->height, 6);
}
