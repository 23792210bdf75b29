#include <csignal>
#include <exception>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include "server/http_server.h"

namespace server {

// The server runs on its own thread; this one waits for a signal (or for
// the server to end by itself) and stops it.
void run_until_signal(HttpServer& server) {
    boost::asio::io_context waiter;
    boost::asio::signal_set signals(waiter, SIGINT, SIGTERM);
    signals.async_wait([&server](const boost::system::error_code& ec, int) {
        if (!ec) server.stop();
    });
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
