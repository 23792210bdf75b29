#include <csignal>
#include <exception>
#include <functional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include "server/http_server.h"

namespace server {

// The server runs on its own thread; this one waits for signals (or for the
// server to end by itself): SIGINT and SIGTERM stop it, SIGHUP reopens the
// logs and the wait goes on.
void run_until_signal(HttpServer& server, const std::function<void()>& reopen_other_logs) {
    boost::asio::io_context waiter;
    boost::asio::signal_set signals(waiter, SIGINT, SIGTERM, SIGHUP);
    std::function<void()> wait = [&] {
        signals.async_wait([&](const boost::system::error_code& ec, int signal) {
            if (ec) return;
            if (signal != SIGHUP) return server.stop();
            server.reopen_logs();
            if (reopen_other_logs) reopen_other_logs();
            wait();
        });
    };
    wait();
    std::exception_ptr failure;
    std::thread runner([&] {
        try {
            server.run();
        } catch (...) {
            failure = std::current_exception();
        }
        boost::asio::post(waiter, [&signals] { signals.cancel(); });
    });
    waiter.run();
    runner.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace server
