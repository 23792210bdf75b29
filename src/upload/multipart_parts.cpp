#include "upload/multipart_parts.h"

#include <algorithm>
#include <functional>

#include "host/text.h"

namespace orvane::upload {

namespace {

constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::size_t kMaxBoundaryLine = 2 + 70;  // "--" and the longest boundary allowed

// The value of `param="..."` in a header line; the parameter must start the
// line's text or follow a ";" or a blank, so "name" does not match "filename".
std::optional<std::string> quoted_param(std::string_view line, std::string_view param) {
    const std::string key = std::string(param) + "=\"";
    for (std::size_t at = host::ifind(line, key); at != std::string_view::npos; at = host::ifind(line, key, at + 1)) {
        if (at > 0 && line[at - 1] != ';' && line[at - 1] != ' ' && line[at - 1] != '\t') continue;
        const std::size_t start = at + key.size();
        const std::size_t end = line.find('"', start);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(line.substr(start, end - start));
    }
    return std::nullopt;
}

// The Content-Disposition line of a header block ("" when there is none).
std::string_view disposition_line(std::string_view headers) {
    constexpr std::string_view key = "content-disposition:";
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find(kCrlf, start);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(start, end - start);
        if (line.size() >= key.size() && host::iequals(line.substr(0, key.size()), key)) return line;
        start = end + kCrlf.size();
    }
    return {};
}

// Fills name, file flag and file name from the part's header text; false
// when the part names no field.
bool read_disposition(Part& part) {
    const std::string_view line = disposition_line(part.header_text);
    const auto name = quoted_param(line, "name");
    if (!name || name->empty()) return false;
    part.name = *name;
    if (const auto filename = quoted_param(line, "filename")) {
        part.is_file = true;
        part.filename = *filename;
    }
    return true;
}

}  // namespace

std::string boundary_of(std::string_view content_type) {
    const std::size_t at = host::ifind(content_type, "boundary=");
    if (at == std::string_view::npos) return {};
    std::string_view value = content_type.substr(at + 9);
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        return std::string(value.substr(0, value.find('"')));
    }
    return std::string(value.substr(0, value.find_first_of("; \t")));
}

std::optional<std::vector<Part>> split_parts(std::string_view body, std::string_view boundary) {
    const std::size_t first_break = body.find(kCrlf);
    const std::string_view first_line = body.substr(0, std::min(first_break, body.size()));
    if (first_line.size() < 3 || !first_line.starts_with("--")) return std::nullopt;
    if (!boundary.empty()) {
        const std::string expected = "--" + std::string(boundary);
        if (first_line == expected + "--") return std::vector<Part>{};  // a form without fields
        if (first_line != expected) return std::nullopt;
    }
    if (first_break == std::string_view::npos || first_line.size() > kMaxBoundaryLine) return std::nullopt;

    // Every part ends at a line break followed by the boundary line; the
    // boundary never occurs inside a part, so each byte is looked at a
    // bounded number of times.
    const std::string delimiter = std::string(kCrlf) + std::string(first_line);
    const std::boyer_moore_horspool_searcher searcher(delimiter.begin(), delimiter.end());
    std::vector<Part> parts;
    std::size_t p = first_break + kCrlf.size();
    while (true) {
        const auto found = std::search(body.begin() + static_cast<std::ptrdiff_t>(p), body.end(), searcher);
        if (found == body.end()) return std::nullopt;  // truncated: no boundary after this part
        const std::size_t q = static_cast<std::size_t>(found - body.begin());
        const std::size_t blank = body.substr(p, q - p).find(kBlankLine);
        if (blank == std::string_view::npos) return std::nullopt;  // headers without their blank line
        Part part;
        part.from = p + blank + kBlankLine.size();
        part.size = q - part.from;
        part.header_text = host::gbk_decode(body.substr(p, part.from - p));
        if (!read_disposition(part)) return std::nullopt;
        parts.push_back(std::move(part));

        const std::string_view after = body.substr(q + delimiter.size(), 2);
        if (after == "--") return parts;
        if (after != kCrlf) return std::nullopt;
        p = q + delimiter.size() + kCrlf.size();
    }
}

}  // namespace orvane::upload
