#pragma once
// A tiny HTTP server for client tests: listens on 127.0.0.1 on a free port
// and answers each request with the canned response for its path, one
// connection at a time. A path without a response is accepted and never
// answered (for time-out tests).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_http {

class TestHttpServer {
public:
    explicit TestHttpServer(std::map<std::string, std::string> responses) : responses_(std::move(responses)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            pipe(wake_) != 0)
            throw std::runtime_error("test server cannot listen");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~TestHttpServer() {
        (void)!write(wake_[1], "x", 1);
        thread_.join();
        close(listener_);
        close(wake_[0]);
        close(wake_[1]);
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // The head and body of the last request received.
    std::string last_request() const {
        std::lock_guard lock(mutex_);
        return last_request_;
    }

private:
    // Waits until `fd` is readable; false when the server is stopping.
    bool wait_readable(int fd) const {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        return poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN);
    }

    void serve() {
        while (wait_readable(listener_)) {
            int conn = accept(listener_, nullptr, nullptr);
            if (conn < 0) continue;
            answer(conn);
            close(conn);
        }
    }

    void answer(int conn) {
        std::string request = read_request(conn);
        {
            std::lock_guard lock(mutex_);
            last_request_ = request;
        }
        const auto start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        auto it = responses_.find(path);
        if (it == responses_.end()) {
            // Never answer; wait for the client to give up (or the server to stop).
            char sink[256];
            while (wait_readable(conn) && read(conn, sink, sizeof sink) > 0) {
            }
            return;
        }
        const std::string& out = it->second;
        for (std::size_t sent = 0; sent < out.size();) {
            ssize_t n = send(conn, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client went away
            sent += static_cast<std::size_t>(n);
        }
    }

    // Reads the head and a Content-Length body.
    std::string read_request(int conn) const {
        std::string data;
        char buf[4096];
        while (data.find("\r\n\r\n") == std::string::npos || data.size() < expected_size(data)) {
            if (!wait_readable(conn)) break;
            ssize_t n = read(conn, buf, sizeof buf);
            if (n <= 0) break;
            data.append(buf, static_cast<std::size_t>(n));
        }
        return data;
    }

    static std::size_t expected_size(const std::string& data) {
        const auto head_end = data.find("\r\n\r\n") + 4;
        const auto cl = data.find("Content-Length: ");
        if (cl == std::string::npos || cl > head_end) return head_end;
        return head_end + std::stoul(data.substr(cl + 16));
    }

    std::map<std::string, std::string> responses_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string last_request_;
    std::thread thread_;
};

// A complete response with a Content-Length.
inline std::string canned(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace testing_http
