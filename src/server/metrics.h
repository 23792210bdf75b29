#pragma once
// What /metrics tells the tools that watch a site, in the Prometheus text
// format: requests by kind and status class and how long they took, and
// what the server's own publishing did. Those counters are atomics bumped
// by the connections and the publishing thread; what the site holds now
// (kept pages, content items, sessions, database connections) is read at
// scrape time from the objects that hold it.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/reply.h"
#include "server/site_host.h"

namespace server {

enum class RequestKind { Static, Page, Backend, Other };

class Metrics {
public:
    // `site`: read at scrape time; its setting metrics_allow says who may read.
    explicit Metrics(SiteHost& site);
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // One answered request.
    void request(RequestKind kind, unsigned status, std::chrono::steady_clock::duration took);
    // A request for one of the back end's page generators.
    void generator_request() { ++generator_requests_; }
    // A run of the server's own publishing: generator steps run, pages
    // written and pages or items that failed.
    void publish_run(bool complete, std::uint64_t steps, std::uint64_t written, std::uint64_t failed);

    // Whether a connection from `peer` (the socket's own address) may read them.
    bool may_read(std::string_view peer) const;
    // The whole text; reads the site, so it runs on a worker.
    std::string text() const;
    // The answer to GET /metrics (never kept by anyone).
    Reply reply() const;

    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 11> kBuckets{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

private:
    using Counter = std::atomic<std::uint64_t>;
    static constexpr std::size_t kKinds = 4;
    static constexpr std::size_t kClasses = 5;  // 1xx to 5xx

    SiteHost& site_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::array<Counter, kKinds * kClasses> requests_{};
    std::array<Counter, kBuckets.size() + 1> latency_{};  // per bucket (not summed up), the last above every bound
    Counter latency_us_ = 0;
    Counter generator_requests_ = 0;
    Counter publish_runs_ = 0;
    Counter publish_incomplete_ = 0;
    Counter publish_steps_ = 0;
    Counter pages_written_ = 0;
    Counter page_failures_ = 0;
};

}  // namespace server
