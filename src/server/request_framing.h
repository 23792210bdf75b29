#pragma once
// Requests whose framing servers read in different ways are refused: a proxy
// in front of us could take such a request for another one than we do, and
// pass a second request hidden in it (request smuggling). That is a header
// line folded onto the one before it, and any transfer coding other than
// chunked alone.
#include <cstddef>
#include <optional>
#include <string_view>

#include <boost/beast/http/message.hpp>

namespace server {

// The length of the header block at the start of `bytes`, through the empty
// line that ends it; nothing while the block is incomplete.
std::optional<std::size_t> header_block_length(std::string_view bytes);

// Whether a header line of `block` starts with a space or a tab, continuing
// the line before it.
bool has_folded_line(std::string_view block);

// Whether the body's framing is one we read: no Transfer-Encoding, or
// exactly "chunked".
bool transfer_coding_supported(const boost::beast::http::request_header<>& header);

}  // namespace server
