#pragma once
// Where the bytes of a page's response go: the connection the request came
// on. Called from the worker thread that runs the page.
#include <cstdint>
#include <string>

namespace server {

class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    // Writes part of a response and waits until it is written; false once
    // the client has gone.
    virtual bool write(std::string bytes) = 0;
    // The rest of the response; does not wait. `status` and `body_bytes`
    // (the whole body) are for the access log; without `keep_alive` the
    // connection closes after it.
    virtual void end(std::string bytes, unsigned status, std::uint64_t body_bytes, bool keep_alive) = 0;
    virtual bool open() const = 0;
};

}  // namespace server
