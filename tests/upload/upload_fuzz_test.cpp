// Mutated browser bodies (bytes changed, cut, boundary pieces and line
// breaks put in) never crash the parser nor make it read past the body: run
// under the sanitizers, a stray read fails the test. A fixed seed keeps any
// failure replayable.
#include <gtest/gtest.h>

#include <random>

#include "upload_fixtures.h"

using host::Variant;
using namespace upload_test;

namespace {

// Makes one to four random edits to its own copy of body: overwrite a byte, cut the body at a
// position, insert a framing piece, or erase up to 16 bytes. Every choice comes from rng, so one
// seed always gives the same bodies.
std::string mutate(std::string body, std::mt19937& rng) {
    const std::string pieces[] = {"\r\n", "\r\n\r\n", "--", "--" + kBoundary, "\r\n--" + kBoundary + "--",
                                  "\"", "filename=\"", "\xFF\xD8\xFF\xC0", "name=\""};
    const int steps = 1 + static_cast<int>(rng() % 4);
    // The loop stops once a cut empties the body, because rng() % body.size() would then divide by
    // zero.
    for (int i = 0; i < steps && !body.empty(); ++i) {
        const std::size_t at = rng() % body.size();
        switch (rng() % 4) {
            case 0: body[at] = static_cast<char>(rng()); break;
            case 1: body.resize(at); break;
            case 2: body.insert(at, pieces[rng() % std::size(pieces)]); break;
            default: body.erase(at, 1 + rng() % 16); break;
        }
    }
    return body;
}

}  // namespace

TEST(UploadFuzz, MutatedBodiesStayWithinTheBody) {
    const std::string seeds[] = {
        Body()
            .field("title", host::gbk_encode("\u4E0B\u8F7D"))
            .file("a", "C:\\x\\a.jpg", "image/jpeg", exif_jpeg(5, 4))
            .file("b", "b.png", "image/png", image(Format::Png, 3, 3))
            .empty_file("c")
            .done(),
        Body().file("g", "g.gif", "image/gif", image(Format::Gif, 2, 9)).field("t", "1\r\n2").done(),
        Body().file("m", "m.bmp", "image/bmp", image(Format::Bmp, 3, 2)).done(),
    };
    std::mt19937 rng(20261213);
    testing_support::TestHost site;
    // Rounds rotate through the three seed bodies as round % 3, and each round mutates a fresh
    // copy, since mutate takes its argument by value.
    for (int round = 0; round < 5000; ++round) {
        const std::string body = mutate(seeds[round % std::size(seeds)], rng);
        host::RawRequest raw;
        raw.method = "POST";
        raw.headers.emplace_back("Content-Type", content_type());
        raw.body = body;
        orvane::Upload_Cls upload(site.host().context(raw));
        upload.AutoSave(Variant(2));
        upload.FileType("");
        upload.FileSize(Variant(0));
        upload.UploadOpen();
        const int error = upload.Error();
        // Only error codes 0, 2, 4 and 5 are accepted for a mutated body; any other value fails
        // that round.
        ASSERT_TRUE(error == 0 || error == 2 || error == 4 || error == 5) << "round " << round;
        for (const auto& name : upload.FileItem.array().items()) {
            const std::string n = name.text();
            // Items with an empty name or no _From entry are skipped, because there is no offset
            // to check.
            if (n.empty() || upload.Form(n + "_From").text().empty()) continue;
            const double from = upload.Form(n + "_From").to_double(), size = upload.Form(n + "_Size").to_double();
            // Offset plus size must stay inside the body; for example, a part at 300 holding 50
            // bytes needs a body of at least 350.
            ASSERT_LE(from + size, static_cast<double>(body.size())) << "round " << round;
            const std::string data = upload.GetData(n).is_bytes() ? upload.GetData(n).bytes() : "";
            if (!data.empty()) {
                // Returned data must be exactly the body's slice at those offsets, not merely a
                // string of the same length.
                ASSERT_EQ(data, body.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(size)));
            }
        }
    }
}
