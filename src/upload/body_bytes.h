#pragma once
// The posted body as one read-only byte range: a small body is read from
// the request into memory, a large one that the server kept in a file is
// mapped, so files stay byte ranges of the body and are never copied.
#include <memory>
#include <string>
#include <string_view>

#include "host/request.h"

namespace orvane::upload {

class BodyBytes {
public:
    BodyBytes() = default;
    // Takes the whole body of the request (nothing when it has none).
    static BodyBytes from_request(host::Request& request);
    static BodyBytes from_text(std::string text);
    ~BodyBytes();
    BodyBytes(BodyBytes&& other) noexcept;
    BodyBytes& operator=(BodyBytes&& other) noexcept;
    BodyBytes(const BodyBytes&) = delete;
    BodyBytes& operator=(const BodyBytes&) = delete;

    std::string_view view() const;

private:
    void release() noexcept;
    std::string text_;
    std::shared_ptr<const host::BodyFile> file_;  // keeps the spooled file while mapped
    const char* map_ = nullptr;
    std::size_t map_size_ = 0;
};

}  // namespace orvane::upload
