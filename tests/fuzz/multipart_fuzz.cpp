// libFuzzer target for the multipart parser and what reads the parts: the
// byte ranges of every part stay within the body, the image recogniser and
// the file-name rules take any bytes. Built and run by scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "upload/file_names.h"
#include "upload/image_info.h"
#include "upload/multipart_parts.h"

namespace {
constexpr std::string_view kBoundary = "----WebKitFormBoundaryq1Tb9XwLz3RcA0pE";

void check_parts(std::string_view body, std::string_view boundary) {
    const auto parts = orvane::upload::split_parts(body, boundary);
    if (!parts) return;
    for (const auto& part : *parts) {
        if (part.from > body.size() || part.size > body.size() - part.from) std::abort();
        const std::string_view content = body.substr(part.from, part.size);
        if (const auto image = orvane::upload::recognise_image(content); image && image->extension.empty()) std::abort();
        const auto sent = orvane::upload::split_sent_name(part.filename);
        if (sent.name.find_first_of("/\\") != std::string::npos) std::abort();
        orvane::upload::is_storable_name(sent.name);
        orvane::upload::extension_of(sent.name);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    check_parts(body, kBoundary);
    check_parts(body, "");  // no boundary announced: the first line is taken
    // Every part's content also goes to the recogniser alone.
    orvane::upload::recognise_image(body);
    return 0;
}
