#pragma once
// Splits a multipart/form-data body into its parts without copying their
// contents: each part is its field name, its header text and the byte range
// of its content in the body. A body that does not follow the form (no
// boundary line, a boundary other than the announced one, a part without the
// blank line after its headers or without a field name, no closing boundary)
// gives nothing, so no part of a broken body is ever used.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::upload {

struct Part {
    std::string name;         // the field name
    std::string header_text;  // the header lines and the blank line after them, decoded
    bool is_file = false;     // the part names a file ("filename=")
    std::string filename;     // the file name as the browser sent it
    std::size_t from = 0;     // offset of the content's first byte in the body
    std::size_t size = 0;     // content length in bytes
};

// `boundary` is the one the request's content type announced ("" when it
// named none: the body's first line is taken as it stands).
std::optional<std::vector<Part>> split_parts(std::string_view body, std::string_view boundary);

// The boundary parameter of a multipart content type ("" when missing).
std::string boundary_of(std::string_view content_type);

}  // namespace orvane::upload
