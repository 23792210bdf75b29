/*
 * Counts answered requests and publishing runs in atomic counters and renders them as Prometheus
 * text, together with values read from the site at scrape time. request() maps a kind and status
 * to one cell of a kinds-by-classes array and to a latency slot. text() walks those arrays through
 * Exposition, which appends HELP, TYPE and sample lines to one string, and reply() wraps that
 * string as the /metrics answer. Counters are loaded one by one with no common lock, so a scrape
 * taken while requests are answered need not be one consistent snapshot.
 */
#include "server/metrics.h"

#include <cstdio>
#include <exception>
#include <functional>

#include "host/ip_address.h"
#include "publish/content_cache.h"

#ifndef ORVANE_VERSION
// Build info falls back to this label when the build defines no version.
#define ORVANE_VERSION "unknown"
#endif

namespace server {

namespace {
// Names in the order of RequestKind's values and of status_class's results; text() indexes them by
// those numbers.
constexpr std::array<const char*, 4> kKindNames{"static", "page", "backend", "other"};
constexpr std::array<const char*, 5> kClassNames{"1xx", "2xx", "3xx", "4xx", "5xx"};

// A bucket bound as written ("0.005", "2.5", "10").
std::string bound(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Fixed six decimals: 1234567 microseconds divided by 1e6 prints as 1.234567.
std::string seconds(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// One metric family at a time: its HELP and TYPE lines, then its samples.
class Exposition {
public:
    void family(std::string_view name, std::string_view type, std::string_view help) {
        out_ += "# HELP ";
        out_ += name;
        out_ += ' ';
        out_ += help;
        out_ += "\n# TYPE ";
        out_ += name;
        out_ += ' ';
        out_ += type;
        out_ += '\n';
    }
    void sample(std::string_view name, std::string_view labels, std::string_view value) {
        out_ += name;
        if (!labels.empty()) {
            out_ += '{';
            out_ += labels;
            out_ += '}';
        }
        out_ += ' ';
        out_ += value;
        out_ += '\n';
    }
    void sample(std::string_view name, std::string_view labels, std::uint64_t value) {
        sample(name, labels, std::to_string(value));
    }
    // A family of one sample, read now; left out when the site cannot tell
    // (a database that does not answer, say).
    void single(std::string_view name, std::string_view type, std::string_view help,
                const std::function<std::uint64_t()>& read) {
        // The value is read before the family lines are written, so a read that throws leaves out
        // the HELP and TYPE lines too, not just the sample; exceptions not derived from
        // std::exception are not caught here.
        std::uint64_t value = 0;
        try {
            value = read();
        } catch (const std::exception&) {
            return;
        }
        family(name, type, help);
        sample(name, {}, value);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

std::size_t status_class(unsigned status) {
    if (status < 100 || status > 599) return 4;  // none the server sends; counted with the failures
    // Example: 404 / 100 - 1 = 3, the 4xx slot; 200 gives 1.
    return status / 100 - 1;
}

// A label value: backslash, quote and line break escaped.
std::string label_value(std::string_view s) {
    std::string out;
    for (char c : s) {
        // A quote or backslash gets a backslash before it, so a"b becomes a\"b; a line break
        // becomes the two characters \n.
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}
}  // namespace

Metrics::Metrics(SiteHost& site) : site_(site) {}

void Metrics::request(RequestKind kind, unsigned status, std::chrono::steady_clock::duration took) {
    // Cells are laid out kind by kind: Page (1) with status 404 (class 3) lands at 1 × 5 + 3 = 8,
    // the order text() reads them back in.
    ++requests_[static_cast<std::size_t>(kind) * kClasses + status_class(status)];
    const double took_s = std::chrono::duration<double>(took).count();
    std::size_t bucket = 0;
    while (bucket < kBuckets.size() && took_s > kBuckets[bucket]) ++bucket;
    ++latency_[bucket];
    // The sum is kept in whole microseconds so it fits an integer atomic; text() divides it by
    // 1e6.
    latency_us_ += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
}

// Each counter is bumped on its own, so a scrape may see a run counted before its pages.
void Metrics::publish_run(bool complete, std::uint64_t steps, std::uint64_t written, std::uint64_t failed) {
    ++publish_runs_;
    if (!complete) ++publish_incomplete_;
    publish_steps_ += steps;
    pages_written_ += written;
    page_failures_ += failed;
}

bool Metrics::may_read(std::string_view peer) const {
    // The allow list is read from the site's settings on each call.
    return host::listed_address(site_.settings().metrics_allow, peer);
}

std::string Metrics::text() const {
    Exposition e;
    e.family("orvane_http_requests_total", "counter", "Requests answered, by kind of answer and status class.");
    for (std::size_t k = 0; k < kKinds; ++k)
        for (std::size_t c = 0; c < kClasses; ++c)
            e.sample("orvane_http_requests_total",
                     std::string("kind=\"") + kKindNames[k] + "\",status=\"" + kClassNames[c] + "\"",
                     requests_[k * kClasses + c].load());

    e.family("orvane_http_request_duration_seconds", "histogram",
             "Time from a whole request head to the last byte of its answer.");
    // latency_ holds per-slot counts; this running total turns them into the cumulative le buckets
    // a histogram needs, so +Inf and _count both equal every request counted.
    std::uint64_t below = 0;
    for (std::size_t b = 0; b < kBuckets.size(); ++b) {
        below += latency_[b];
        e.sample("orvane_http_request_duration_seconds_bucket", "le=\"" + bound(kBuckets[b]) + "\"", below);
    }
    below += latency_[kBuckets.size()];
    e.sample("orvane_http_request_duration_seconds_bucket", "le=\"+Inf\"", below);
    e.sample("orvane_http_request_duration_seconds_sum", {}, seconds(double(latency_us_.load()) / 1e6));
    e.sample("orvane_http_request_duration_seconds_count", {}, below);

    // References taken here are read inside the lambdas, which single() calls at once, before
    // text() returns.
    PageCache& cache = site_.page_cache();
    e.single("orvane_page_cache_hits_total", "counter", "Dynamic pages answered from the page cache.",
             [&] { return cache.hits(); });
    e.single("orvane_page_cache_misses_total", "counter", "Dynamic pages the page cache did not have.",
             [&] { return cache.misses(); });
    e.single("orvane_page_cache_bytes", "gauge", "Memory the kept pages take.", [&] { return cache.bytes(); });
    e.single("orvane_page_cache_entries", "gauge", "Pages kept.", [&] { return cache.entries(); });
    e.single("orvane_content_cache_items", "gauge", "Items public pages share, kept.",
             [&] { return site_.application().shared<orvane::publish::ContentCache>().size(); });

    e.single("orvane_generator_requests_total", "counter", "Requests for the back end's page generators.",
             [&] { return generator_requests_.load(); });
    e.single("orvane_auto_publish_runs_total", "counter", "Runs of the server's own publishing that had work.",
             [&] { return publish_runs_.load(); });
    e.single("orvane_auto_publish_incomplete_total", "counter", "Of those, runs that left something unwritten.",
             [&] { return publish_incomplete_.load(); });
    e.single("orvane_generator_runs_total", "counter", "Generator runs of the server's own publishing.",
             [&] { return publish_steps_.load(); });
    e.single("orvane_pages_written_total", "counter", "Pages the server's own publishing wrote.",
             [&] { return pages_written_.load(); });
    e.single("orvane_page_write_failures_total", "counter", "Pages or items the server's own publishing failed on.",
             [&] { return page_failures_.load(); });

    e.single("orvane_sessions", "gauge", "Visitors' sessions kept.", [&] { return site_.sessions().size(); });

    host::DbPools& pools = site_.databases();
    const std::string& connection = site_.settings().connection;
    e.single("orvane_db_pool_idle", "gauge", "Database connections kept open for the next request.",
             [&] { return pools.idle_count(connection); });
    e.single("orvane_db_pool_in_use", "gauge", "Database connections on loan to a request now.",
             [&] { return pools.leased(); });
    e.single("orvane_db_pool_waits_total", "counter",
             "Loans that found no idle connection and waited for a new one to open.", [&] { return pools.waits(); });
    e.family("orvane_db_pool_wait_seconds_total", "counter", "Time those loans waited.");
    e.sample("orvane_db_pool_wait_seconds_total", {}, seconds(double(pools.waited().count()) / 1e6));

    e.family("orvane_uptime_seconds", "gauge", "Seconds since the server started.");
    // Uptime is measured on the steady clock from construction, so changes to the wall clock do
    // not move it.
    e.sample("orvane_uptime_seconds", {},
             seconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count()));
    e.family("orvane_build_info", "gauge", "The version of the running program.");
    e.sample("orvane_build_info", "version=\"" + label_value(ORVANE_VERSION) + "\"", 1);
    return e.take();
}

Reply Metrics::reply() const {
    Reply r;
    // The text is built anew on each call and held in a shared string that the Reply points to.
    r.content = std::make_shared<const std::string>(text());
    r.length = r.content->size();
    r.headers = {{"Content-Type", "text/plain; version=0.0.4; charset=utf-8"}, {"Cache-Control", "no-store"}};
    return r;
}

}  // namespace server
