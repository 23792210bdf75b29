/*
 * Runs the HTTP listener on Boost.Asio. Impl owns the logs, router, page runner, worker pool and
 * connection set, and builds the ConnectionEnv that each connection reads. run accepts on the
 * first I/O context, hands accepted sockets to each context in turn and runs the extra contexts on
 * their own threads. stop closes the acceptor, calls close_when_idle on every connection and waits
 * up to stop_wait for workers and connections. It then closes the rest and releases the work
 * guards so run returns, and the destructor waits for that.
 */
#include "server/http_server.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "server/connection.h"
#include "server/health.h"

namespace server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
// After a failed accept (no file descriptors left, say), wait before the next.
constexpr auto accept_retry = std::chrono::milliseconds(100);
// Large upload bodies received at once; more get 503.
constexpr std::size_t large_bodies_at_once = 4;

struct HostPort {
    std::string host;
    std::string port;
};

// Splits at the last colon so bracketed IPv6 literals work: "[::1]:8080" gives host "::1" and port
// "8080", and ":80" gives host 0.0.0.0.
HostPort split_listen(const std::string& listen) {
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("listen address needs a port: " + listen);
    std::string host = listen.substr(0, colon), port = listen.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error("bad port in listen address: " + listen);
    // The resolver would take the port modulo 65536.
    if (port.size() > 5 || std::stoul(port) > 65535)
        throw std::runtime_error("port of listen address " + listen + " is above 65535");
    return {host, port};
}
}  // namespace

std::vector<std::unique_ptr<asio::io_context>> make_contexts(std::size_t n) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // Each context gets a concurrency hint of 1, since only one thread runs it.
    for (std::size_t i = 0; i < n; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
}

std::vector<asio::executor_work_guard<asio::io_context::executor_type>> make_guards(
    const std::vector<std::unique_ptr<asio::io_context>>& contexts) {
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    // The work guards keep each run() from returning while it has nothing queued; stop resets them
    // so the threads can finish.
    for (const auto& c : contexts) guards.push_back(asio::make_work_guard(*c));
    return guards;
}

namespace {
// Upload bodies a stopped server left behind belong to no request any more.
std::filesystem::path empty_spool(const SiteLayout& layout) {
    const auto spool = layout.data() / "spool";
    std::error_code ec;
    std::filesystem::remove_all(spool, ec);
    return spool;
}
}  // namespace

struct HttpServer::Impl {
    // env is declared after every member it refers to, so each is already built when env takes a
    // reference. The port starts at 0 and is set by listen once the socket is bound.
    Impl(SiteHost& site, ServerOptions opts)
        : options(opts),
          metrics(site),
          error_log(site.layout().log_dir() / "error.log"),
          access_log(site.layout().log_dir() / "access.log"),
          router(
              site.layout().www(), [&site] { return site.static_pages(); }, site.settings().private_folders),
          pages(site, error_log),
          workers(static_cast<std::size_t>(std::max(site.settings().threads, 1)), options.queue_limit),
          env{options,
              site.settings().max_body_kb * 1024,
              [&site] { return site.upload_body_limit(); },
              site.settings().max_form_kb * 1024,
              empty_spool(site.layout()),
              large_bodies,
              0,
              router,
              pages,
              workers,
              access_log,
              connections,
              stopping,
              metrics,
              [&site] { return health_reply(site); },
              site.settings().trusted_proxies} {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void listen(const std::string& address);
    void accept();

    ServerOptions options;
    Metrics metrics;
    LogFile error_log;
    AccessLog access_log;
    Router router;
    PageRunner pages;
    ConnectionSet connections;
    BodyQuota large_bodies{large_bodies_at_once};
    std::atomic<bool> stopping = false;
    // One I/O context per I/O thread (no locking between threads); accepted
    // connections are dealt out in turn. Declared after what connections
    // use, so they go before it.
    std::vector<std::unique_ptr<asio::io_context>> iocs = make_contexts(std::max<std::size_t>(options.io_threads, 1));
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards = make_guards(iocs);
    std::size_t next_context = 0;
    asio::io_context& ioc = *iocs.front();
    tcp::acceptor acceptor{asio::make_strand(ioc)};
    asio::steady_timer retry{acceptor.get_executor()};
    // Declared last, so its workers end first.
    WorkerPool workers;
    ConnectionEnv env;

    std::mutex stop_mutex;
    bool stopped = false;
    std::mutex run_mutex;
    std::condition_variable run_done;
    bool running = false;
};

void HttpServer::Impl::listen(const std::string& address) {
    const auto [host, port] = split_listen(address);
    tcp::resolver resolver(ioc);
    boost::system::error_code ec;
    const auto found = resolver.resolve(host, port, tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) throw std::runtime_error("cannot resolve listen address " + address + ": " + ec.message());
    // Only the first resolved endpoint is used, so a name that resolves to several addresses
    // listens on one of them.
    const tcp::endpoint endpoint = found.begin()->endpoint();
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + address + ": " + ec.message());
    // The port is read back from the socket, so listening on port 0 reports the port the system
    // chose.
    env.port = acceptor.local_endpoint().port();
}

void HttpServer::Impl::accept() {
    // Round robin: with three contexts, successive accepts target 0, 1, 2, 0 and so on.
    asio::io_context& target = *iocs[next_context++ % iocs.size()];
    acceptor.async_accept(asio::make_strand(target), [this](boost::system::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        // A failed accept is retried through the timer after accept_retry rather than at once, so
        // a shortage of descriptors does not spin.
        if (ec) {
            retry.expires_after(accept_retry);
            retry.async_wait([this](boost::system::error_code) {
                if (acceptor.is_open()) accept();
            });
            return;
        }
        // While stopping, an accepted socket is dropped and closed by its destructor, but
        // accepting goes on until the acceptor closes.
        if (!stopping) {
            auto connection = std::make_shared<Connection>(std::move(socket), env);
            connections.add(connection);
            connection->start();
        }
        accept();
    });
}

HttpServer::HttpServer(SiteHost& site, const std::string& listen, ServerOptions options)
    : impl_(std::make_unique<Impl>(site, options)) {
    impl_->listen(listen);
}

HttpServer::~HttpServer() {
    stop();
    std::unique_lock lock(impl_->run_mutex);
    // Waits until a run in progress on another thread has returned before Impl is destroyed.
    impl_->run_done.wait(lock, [this] { return !impl_->running; });
}

unsigned short HttpServer::port() const { return impl_->env.port; }

Metrics& HttpServer::metrics() { return impl_->metrics; }

void HttpServer::reopen_logs() {
    impl_->error_log.reopen();
    impl_->access_log.reopen();
}

void HttpServer::run() {
    {
        std::lock_guard lock(impl_->run_mutex);
        // run does nothing once stop has begun or while another run is active; both flags are
        // guarded by run_mutex.
        if (impl_->stopping || impl_->running) return;
        impl_->running = true;
    }
    // The first accept is posted to the acceptor's strand, so it starts on the thread that runs
    // ioc.
    asio::post(impl_->acceptor.get_executor(), [this] { impl_->accept(); });
    std::vector<std::thread> extra;
    for (std::size_t i = 1; i < impl_->iocs.size(); ++i) extra.emplace_back([this, i] { impl_->iocs[i]->run(); });
    // The calling thread runs the first context and returns only after its guard is reset and its
    // work drains; the extra threads are then joined.
    impl_->ioc.run();
    for (auto& t : extra) t.join();
    {
        std::lock_guard lock(impl_->run_mutex);
        impl_->running = false;
    }
    impl_->run_done.notify_all();
}

void HttpServer::stop() {
    std::lock_guard stop_lock(impl_->stop_mutex);
    if (impl_->stopped) return;
    {
        std::lock_guard lock(impl_->run_mutex);
        impl_->stopping = true;
    }
    Impl& s = *impl_;
    // Closing happens on the acceptor's strand, so it does not race a completion handler; the
    // pending accept then sees is_open false and ends the chain.
    asio::post(s.acceptor.get_executor(), [&s] {
        boost::system::error_code ec;
        s.acceptor.close(ec);
        s.retry.cancel();
    });
    s.connections.for_each([](Connection& c) { c.close_when_idle(); });
    const auto deadline = std::chrono::steady_clock::now() + s.options.stop_wait;
    // Connections are awaited only if the workers went idle in time. Both waits share one
    // deadline, so together they take at most stop_wait.
    if (s.workers.wait_idle(deadline)) s.connections.wait_empty(deadline);
    s.connections.for_each([](Connection& c) { c.close_now(); });
    s.workers.stop();
    // Releasing the guards lets each context's run return once its handlers finish, which ends run
    // and wakes the destructor.
    for (auto& g : s.guards) g.reset();
    s.access_log.flush();
    s.stopped = true;
}

}  // namespace server
