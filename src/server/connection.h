#pragma once
// One client connection. It reads requests within the limits and time-outs,
// answers files and errors itself on the I/O thread, hands pages to the
// worker pool and writes what they send. Requests of a kept-alive connection
// (pipelined ones too) are answered one after the other. All its own work
// runs on the connection's strand; the worker thread of a page reaches it
// through ByteChannel.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "host/body_file.h"
#include "server/access_log.h"
#include "server/body_quota.h"
#include "server/byte_channel.h"
#include "server/connection_set.h"
#include "server/metrics.h"
#include "server/page_runner.h"
#include "server/reply.h"
#include "server/router.h"
#include "server/server_options.h"
#include "server/worker_pool.h"

namespace server {

// What the connections of one server share.
struct ConnectionEnv {
    ServerOptions options;
    std::size_t max_body = 0;  // upload pages
    // The upload pages' limit now: what the site's upload settings allow, at
    // most max_body. A larger body is not read; the page answers with its
    // too-large message.
    std::function<std::size_t()> upload_limit;
    std::size_t max_form = 0;  // every other page
    std::filesystem::path spool_dir;  // large upload bodies, never below the web root
    BodyQuota& large_bodies;
    unsigned short port = 0;
    Router& router;
    PageRunner& pages;
    WorkerPool& workers;
    AccessLog& access_log;
    ConnectionSet& connections;
    const std::atomic<bool>& stopping;
    Metrics& metrics;
    std::function<Reply()> health;  // runs on a worker
    std::string trusted_proxies;    // whose X-Forwarded-For the access log believes
};

class Connection : public ByteChannel, public std::enable_shared_from_this<Connection> {
public:
    Connection(boost::asio::ip::tcp::socket socket, ConnectionEnv& env);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start();
    // For a stop: a connection waiting for a request closes now, a busy one
    // after its response.
    void close_when_idle();
    void close_now();

    // ByteChannel, for the worker running this connection's page.
    bool write(std::string bytes) override;
    void end(std::string bytes, unsigned status, std::uint64_t body_bytes, bool keep_alive) override;
    bool open() const override { return open_; }

private:
    enum class State { Waiting, Reading, Busy, Closing };
    struct FileSend;

    void wait_for_request();
    void read_header();
    void read_header_block();
    void on_header(boost::beast::error_code ec);
    void read_body();
    bool plan_body();
    void refuse_body();
    bool spool_body(std::uint64_t limit);
    void on_request(boost::beast::error_code ec);
    void answer_read_error(boost::beast::error_code ec);
    void refuse(unsigned status);
    const boost::beast::http::request_header<>* header() const;
    void dispatch(const boost::beast::http::request_header<>& req, bool keep_alive, std::string body,
                  bool body_refused = false);
    void note_request(const boost::beast::http::request_header<>* req);
    void run_page(const site::PageEntry& page, host::RawRequest request);
    void answer_own(OwnPage page, bool proxied);
    void send_reply(Reply reply);
    void send_file(std::shared_ptr<FileSend> file);
    bool send_file_directly(FileSend& file);
    void finish_response(unsigned status, std::uint64_t body_bytes);
    void close_after_response();
    void drain();
    void close();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    // A large upload body goes to a file: the head is read by parser_, the body by this one.
    std::optional<boost::beast::http::request_parser<boost::beast::http::file_body>> file_parser_;
    std::shared_ptr<const host::BodyFile> body_file_;
    std::optional<BodyQuota::Slot> large_slot_;
    ConnectionEnv& env_;
    std::string remote_addr_;
    std::string local_addr_;
    std::atomic<bool> open_ = true;
    State state_ = State::Waiting;
    bool closing_ = false;  // close after the current response
    bool first_request_ = true;
    bool refused_ = false;  // a request was refused before it was read whole
    bool upload_page_ = false;  // the request being read is for an upload page
    std::size_t drained_ = 0;

    // The request being answered.
    unsigned version_ = 11;
    bool keep_alive_ = false;
    bool head_request_ = false;
    std::string request_line_ = "-";
    std::string client_addr_;  // for the access log: as the trusted proxies forwarded it
    std::string referer_;
    std::string user_agent_;
    RequestKind kind_ = RequestKind::Other;
    OwnPage own_ = OwnPage::None;
    std::chrono::system_clock::time_point started_;
    std::chrono::steady_clock::time_point started_steady_;
};

}  // namespace server
