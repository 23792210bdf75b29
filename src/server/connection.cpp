#include "server/connection.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>

#include <future>
#include <limits>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "host/crypto.h"
#include "host/text.h"
#include "host/trusted_proxies.h"
#include "server/request_framing.h"
#include "server/url_path.h"
#include "site/page_table.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {
// When a connection closes with input left unread (a refused body, say),
// that input is read and dropped for a moment first: closing a socket with
// unread input resets the connection, and the client could lose the response.
constexpr auto linger_time = std::chrono::seconds(2);
constexpr std::size_t linger_bytes = 1u << 20;
constexpr std::size_t file_piece = 64u << 10;
// An upload body larger than this (or of unknown length) is received into a file.
constexpr std::uint64_t spool_above = 4u << 20;

std::string text(beast::string_view s) { return std::string(s.data(), s.size()); }

// "example.com:8080" → "example.com"; "[::1]:8080" → "[::1]".
std::string host_without_port(std::string_view host) {
    if (!host.empty() && host[0] == '[') return std::string(host.substr(0, host.find(']') + 1));
    return std::string(host.substr(0, host.find(':')));
}

bool is_parse_error(const beast::error_code& ec) {
    return ec.category() == beast::error_code(http::error::bad_target).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

unsigned status_for(const beast::error_code& ec) {
    if (ec == http::error::header_limit) return 431;
    if (ec == http::error::body_limit) return 413;
    return 400;
}
}  // namespace

struct Connection::FileSend {
    int fd = -1;
    unsigned status = 200;
    std::uint64_t offset = 0;
    std::uint64_t remaining = 0;
    std::uint64_t sent = 0;
    std::unique_ptr<char[]> buffer;  // only for answers read from disk
    ~FileSend() {
        if (fd >= 0) ::close(fd);
    }
};

Connection::Connection(asio::ip::tcp::socket socket, ConnectionEnv& env) : stream_(std::move(socket)), env_(env) {
    beast::error_code ec;
    remote_addr_ = stream_.socket().remote_endpoint(ec).address().to_string();
    local_addr_ = stream_.socket().local_endpoint(ec).address().to_string();
}

Connection::~Connection() { env_.connections.remove(this); }

void Connection::start() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
}

void Connection::close_when_idle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
        self->closing_ = true;
        if (self->state_ == State::Waiting) self->close();
    });
}

void Connection::close_now() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
}

// Waits for the first bytes of the next request (the idle time-out of a
// kept-alive connection), unless they are already here.
void Connection::wait_for_request() {
    state_ = State::Waiting;
    if (!open_) return;
    if (closing_ || env_.stopping) return close();
    if (buffer_.size() > 0) return read_header();
    stream_.expires_after(first_request_ ? env_.options.read_timeout : env_.options.idle_timeout);
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->buffer_.commit(n);
        if (ec) return self->close();
        self->read_header();
    });
}

void Connection::read_header() {
    state_ = State::Reading;
    parser_.emplace();
    upload_page_ = false;
    parser_->header_limit(static_cast<std::uint32_t>(env_.options.max_header));
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // set by plan_body once the page is known
    stream_.expires_after(env_.options.read_timeout);
    read_header_block();
}

// The header block is read whole before it is parsed, so that its lines can
// be checked as sent: the parser would quietly join a folded line.
void Connection::read_header_block() {
    const auto& data = buffer_.data();
    const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
    const auto block = header_block_length(bytes);
    if (block && has_folded_line(bytes.substr(0, *block))) return refuse(400);
    if (block || bytes.size() > env_.options.max_header) {  // too large: the parser answers that
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
        return;
    }
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->buffer_.commit(n);
        if (ec) return self->close();
        self->read_header_block();
    });
}

void Connection::on_header(beast::error_code ec) {
    if (ec) return answer_read_error(ec);
    if (!transfer_coding_supported(parser_->get().base())) return refuse(501);
    const bool has_body = !parser_->is_done();
    if (has_body && !plan_body()) return;
    const auto& req = *header();
    if (has_body && beast::iequals(req[http::field::expect], "100-continue")) {
        auto interim = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
        stream_.expires_after(env_.options.write_timeout);
        asio::async_write(stream_, asio::buffer(*interim),
                          [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              self->read_body();
                          });
        return;
    }
    read_body();
}

// The body limit of the page asked for: small forms everywhere but on the
// upload pages, whose large bodies go to a file. False when the request was
// refused.
bool Connection::plan_body() {
    const auto target = split_target(text(parser_->get().target()));
    const auto path = target ? decode_path(target->path) : std::nullopt;
    const auto page = path ? site::find_page(*path) : std::nullopt;
    const bool upload = page && site::is_upload_page(*page);
    upload_page_ = upload;
    const std::uint64_t limit =
        upload ? std::min<std::uint64_t>(env_.upload_limit(), env_.max_body) : std::min(env_.max_form, env_.max_body);
    const auto length = parser_->content_length();
    if (length && *length > limit) {
        refuse_body();
        return false;
    }
    parser_->body_limit(limit);
    if (upload && (!length || *length > spool_above)) return spool_body(limit);
    return true;
}

bool Connection::spool_body(std::uint64_t limit) {
    large_slot_ = env_.large_bodies.take();
    if (!large_slot_) {
        refuse(503);
        return false;
    }
    std::error_code made;
    std::filesystem::create_directories(env_.spool_dir, made);
    auto file = std::make_shared<host::BodyFile>(env_.spool_dir / ("body-" + host::random_hex(12)));
    file_parser_.emplace(std::move(*parser_));
    file_parser_->body_limit(limit);
    beast::error_code ec;
    file_parser_->get().body().open(file->path().c_str(), beast::file_mode::write_new, ec);
    if (ec) {
        refuse(500);
        return false;
    }
    body_file_ = std::move(file);
    return true;
}

// A body over the limit is not read. An upload page still runs, without
// it, and answers with its own message; any other page gets 413.
void Connection::refuse_body() {
    if (!upload_page_) return answer_read_error(http::error::body_limit);
    body_file_.reset();
    refused_ = true;
    const auto* req = header();
    dispatch(*req, false, {}, true);
}

void Connection::read_body() {
    auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_request(ec); };
    stream_.expires_after(env_.options.read_timeout);
    if (file_parser_) return http::async_read(stream_, buffer_, *file_parser_, std::move(done));
    if (parser_->is_done()) return on_request({});
    http::async_read(stream_, buffer_, *parser_, std::move(done));
}

void Connection::on_request(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse_body();
    if (ec) return answer_read_error(ec);
    if (!file_parser_) {
        auto& req = parser_->get();
        return dispatch(req.base(), req.keep_alive(), std::move(req.body()));
    }
    auto& req = file_parser_->get();
    req.body().close();
    dispatch(req.base(), req.keep_alive(), {});
}

const http::request_header<>* Connection::header() const {
    if (file_parser_) return &file_parser_->get().base();
    if (parser_ && parser_->is_header_done()) return &parser_->get().base();
    return nullptr;
}

// A request that cannot be read: a malformed or too large one gets its error
// status and the connection closes; time-outs and vanished clients just close.
void Connection::answer_read_error(beast::error_code ec) {
    if (!is_parse_error(ec)) return close();
    refuse(status_for(ec));
}

// Answers a request that is not read whole with an error, and closes.
void Connection::refuse(unsigned status) {
    state_ = State::Busy;
    started_ = std::chrono::system_clock::now();
    started_steady_ = std::chrono::steady_clock::now();
    note_request(header());
    version_ = 11;
    keep_alive_ = false;
    head_request_ = false;
    refused_ = true;
    send_reply(Reply::error(status));
}

void Connection::dispatch(const http::request_header<>& req, bool keep_alive, std::string body, bool body_refused) {
    state_ = State::Busy;
    first_request_ = false;
    started_ = std::chrono::system_clock::now();
    started_steady_ = std::chrono::steady_clock::now();
    version_ = req.version() == 10 ? 10 : 11;
    note_request(&req);
    keep_alive_ = keep_alive && !closing_ && !env_.stopping;
    head_request_ = req.method() == http::verb::head;

    const auto target = split_target(text(req.target()));
    const auto path = target ? decode_path(target->path) : std::nullopt;
    const auto hosts = req.count(http::field::host);
    if (!path || hosts > 1 || (version_ == 11 && hosts == 0)) {
        keep_alive_ = false;
        return send_reply(Reply::error(400));
    }

    host::RawRequest raw;
    raw.method = text(req.method_string());
    raw.path = *path;
    raw.query = target->query;
    for (const auto& field : req) raw.headers.emplace_back(text(field.name_string()), text(field.value()));
    raw.body = std::move(body);
    raw.body_file = std::move(body_file_);
    raw.body_refused = body_refused;
    raw.remote_addr = remote_addr_;
    raw.server_name = req.find(http::field::host) != req.end() ? host_without_port(text(req[http::field::host])) : local_addr_;
    raw.server_port = std::to_string(env_.port);
    raw.protocol = version_ == 10 ? "HTTP/1.0" : "HTTP/1.1";

    Route route;
    try {
        route = env_.router.route(raw);
    } catch (const std::exception&) {
        return send_reply(Reply::error(500));
    }
    if (route.own != OwnPage::None)
        return answer_own(route.own, req.count("X-Forwarded-For") > 0 || req.count(http::field::forwarded) > 0);
    if (route.page) {
        kind_ = host::iequals(route.page->folder, "admin") ? RequestKind::Backend : RequestKind::Page;
        if (site::is_generator_page(*route.page)) env_.metrics.generator_request();
        std::optional<Reply> kept;
        try {
            kept = env_.pages.cached(*route.page, raw);
        } catch (const std::exception&) {
            // the page runs and answers for itself
        }
        if (kept) return send_reply(std::move(*kept));
        return run_page(*route.page, std::move(raw));
    }
    kind_ = RequestKind::Static;
    send_reply(std::move(route.reply));
}

// What the access log and the metrics say of the request being answered
// (nothing is known of a request whose head could not be read).
void Connection::note_request(const http::request_header<>* req) {
    kind_ = RequestKind::Other;
    own_ = OwnPage::None;
    client_addr_ = remote_addr_;
    referer_.clear();
    user_agent_.clear();
    if (!req) {
        request_line_ = "-";
        return;
    }
    request_line_ =
        text(req->method_string()) + " " + text(req->target()) + (req->version() == 10 ? " HTTP/1.0" : " HTTP/1.1");
    client_addr_ = host::client_address(env_.trusted_proxies, remote_addr_, text((*req)["X-Forwarded-For"]));
    referer_ = text((*req)[http::field::referer]);
    user_agent_ = text((*req)[http::field::user_agent]);
}

// /healthz and /metrics: made on a worker, as they ask the database. The
// metrics go only to the addresses the site allows, by the socket's own
// address (a forwarded one is anybody's to write), and only over a direct
// connection: through a proxy (which says so in X-Forwarded-For) the socket's
// address is the proxy's, whoever asked it.
void Connection::answer_own(OwnPage page, bool proxied) {
    own_ = page;
    if (page == OwnPage::Metrics && (proxied || !env_.metrics.may_read(remote_addr_)))
        return send_reply(Reply::error(403));
    const bool queued = env_.workers.submit([self = shared_from_this(), page] {
        Reply reply;
        try {
            reply = page == OwnPage::Health ? self->env_.health() : self->env_.metrics.reply();
        } catch (const std::exception&) {
            reply = Reply::error(500);
        }
        asio::post(self->stream_.get_executor(),
                   [self, reply = std::move(reply)]() mutable { self->send_reply(std::move(reply)); });
    });
    if (!queued) send_reply(Reply::error(503));
}

void Connection::run_page(const site::PageEntry& page, host::RawRequest request) {
    auto job = std::make_shared<PageRunner::Job>(PageRunner::Job{page, std::move(request), version_, keep_alive_});
    const bool queued = env_.workers.submit([self = shared_from_this(), job] {
        self->env_.pages.run(std::move(*job), self);
    });
    if (!queued) send_reply(Reply::error(503));
}

bool Connection::write(std::string bytes) {
    if (!open_) return false;
    auto done = std::make_shared<std::promise<bool>>();
    auto written = done->get_future();
    auto data = std::make_shared<std::string>(std::move(bytes));
    asio::post(stream_.get_executor(), [self = shared_from_this(), data, done] {
        if (!self->open_) return done->set_value(false);
        self->stream_.expires_after(self->env_.options.write_timeout);
        asio::async_write(self->stream_, asio::buffer(*data),
                          [self, data, done](beast::error_code ec, std::size_t) {
                              if (ec) self->close();
                              done->set_value(!ec);
                          });
    });
    try {
        return written.get();
    } catch (const std::future_error&) {  // the server went away before writing
        return false;
    }
}

void Connection::end(std::string bytes, unsigned status, std::uint64_t body_bytes, bool keep_alive) {
    auto data = std::make_shared<std::string>(std::move(bytes));
    asio::post(stream_.get_executor(), [self = shared_from_this(), data, status, body_bytes, keep_alive] {
        self->keep_alive_ = self->keep_alive_ && keep_alive;
        if (!self->open_) return self->finish_response(status, body_bytes);
        self->stream_.expires_after(self->env_.options.write_timeout);
        asio::async_write(self->stream_, asio::buffer(*data),
                          [self, data, status, body_bytes](beast::error_code ec, std::size_t) {
                              if (ec) self->close();
                              self->finish_response(status, body_bytes);
                          });
    });
}

void Connection::send_reply(Reply reply) {
    reply.head_only = reply.head_only || head_request_;
    auto file = std::make_shared<FileSend>();
    if (!reply.file.empty() && !reply.head_only) {
        file->fd = ::open(reply.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (file->fd < 0) reply = Reply::error(404);
    }
    Headers headers = reply.headers;
    if (!reply.bodiless()) headers.emplace_back("Content-Length", std::to_string(reply.length));
    add_connection_headers(headers, version_, keep_alive_);
    auto head = std::make_shared<std::string>(format_head(version_, reply.status, headers));
    const bool body = !reply.head_only && !reply.bodiless() && reply.length > 0;

    std::vector<asio::const_buffer> buffers{asio::buffer(*head)};
    if (body && reply.content) buffers.push_back(asio::buffer(reply.content->data() + reply.offset, reply.length));
    const bool from_file = body && !reply.content;
    file->status = reply.status;
    file->offset = reply.offset;
    file->remaining = from_file ? reply.length : 0;
    file->sent = body && reply.content ? reply.length : 0;

    stream_.expires_after(env_.options.write_timeout);
    asio::async_write(stream_, buffers,
                      [self = shared_from_this(), head, content = reply.content, file](beast::error_code ec, std::size_t) {
                          if (ec) return self->close();
                          self->send_file(file);
                      });
}

// The rest of a file answer. What the socket takes at once goes straight
// from the file (sendfile: no copy through the program); when the socket is
// full, one piece is read and written the usual way, which waits for the
// client within the write time-out.
void Connection::send_file(std::shared_ptr<FileSend> file) {
    if (file->remaining == 0) return finish_response(file->status, file->sent);
    if (env_.stopping) return close();
    if (!send_file_directly(*file)) return close();  // the file shrank under us: the length sent is wrong
    if (file->remaining == 0) return finish_response(file->status, file->sent);
    if (!file->buffer) file->buffer.reset(new char[file_piece]);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(file->remaining, file_piece));
    const ssize_t got = ::pread(file->fd, file->buffer.get(), want, static_cast<off_t>(file->offset));
    if (got <= 0) return close();
    stream_.expires_after(env_.options.write_timeout);
    asio::async_write(stream_, asio::buffer(file->buffer.get(), static_cast<std::size_t>(got)),
                      [self = shared_from_this(), file](beast::error_code ec, std::size_t n) {
                          if (ec) return self->close();
                          file->offset += n;
                          file->remaining -= n;
                          file->sent += n;
                          self->send_file(file);
                      });
}

// Sends as much of the file as the socket takes without waiting; false when
// the file ended early or the socket failed.
bool Connection::send_file_directly(FileSend& file) {
    auto& socket = stream_.socket();
    beast::error_code ec;
    socket.native_non_blocking(true, ec);
    if (ec) return true;  // the buffered way still works
    while (file.remaining > 0) {
        auto offset = static_cast<off_t>(file.offset);
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(file.remaining, 1u << 30));
        const ssize_t n = ::sendfile(socket.native_handle(), file.fd, &offset, want);
        if (n > 0) {
            file.offset += static_cast<std::uint64_t>(n);
            file.remaining -= static_cast<std::uint64_t>(n);
            file.sent += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    return true;
}

void Connection::finish_response(unsigned status, std::uint64_t body_bytes) {
    file_parser_.reset();
    body_file_.reset();
    large_slot_.reset();
    env_.metrics.request(kind_, status, std::chrono::steady_clock::now() - started_steady_);
    // A health check that passes is not logged: probes every few seconds
    // would bury the visitors' lines. One that fails is.
    if (own_ != OwnPage::Health || status >= 400)
        env_.access_log.record({client_addr_, request_line_, status, body_bytes, started_, referer_, user_agent_});
    if (!open_) return;
    if (!keep_alive_ || closing_ || env_.stopping) return close_after_response();
    wait_for_request();
}

void Connection::close_after_response() {
    state_ = State::Closing;
    beast::error_code ec;
    const bool unread = refused_ || buffer_.size() > 0 || stream_.socket().available(ec) > 0;
    if (!unread) return close();
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    if (ec) return close();
    stream_.expires_after(linger_time);
    drain();
}

void Connection::drain() {
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->drained_ += n;
        if (ec || self->drained_ > linger_bytes) return self->close();
        self->drain();
    });
}

void Connection::close() {
    open_ = false;
    beast::error_code ec;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    stream_.close();
}

}  // namespace server
