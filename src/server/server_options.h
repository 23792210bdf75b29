#pragma once
// Limits and time-outs of the web server. The number of page workers and the
// largest body come from the site's settings.
#include <chrono>
#include <cstddef>

namespace server {

struct ServerOptions {
    std::size_t io_threads = 2;
    std::size_t max_header = 16u << 10;            // request line and header fields
    std::chrono::seconds read_timeout{30};         // for the head, and again for the body
    std::chrono::seconds idle_timeout{15};         // between requests of a kept-alive connection
    std::chrono::seconds write_timeout{30};        // for each piece written
    std::chrono::seconds stop_wait{10};            // running pages get this long to finish at stop
    std::size_t queue_limit = 256;                 // pages waiting for a worker; beyond it 503
};

}  // namespace server
