/*
 * Runs the server inside the test process. ServerHarness writes a site folder that uses SQLite and
 * four threads, and registers the host objects plus a TestPage under two prog IDs. It then runs
 * HttpServer on a free loopback port in a background thread. TestPage answers by the "do" query
 * value with behaviours the tests check, such as streaming, redirects, session counts, errors,
 * binary output and posted bodies. Gate holds a streaming page between flushes until the test
 * opens it.
 */
#include "server/server_harness.h"

#include <fstream>

#include "host/dispatch.h"
#include "kernel/form_token.h"

namespace testing_server {

namespace {
// What the test page does, by the "do" query value.
class TestPage : public host::Dispatchable<TestPage> {
public:
    TestPage(std::shared_ptr<host::Context> context, Gate& gate) : context_(std::move(context)), gate_(gate) {}
    std::string_view class_name() const override { return "TestPage"; }
    static const host::Members<TestPage>& members();

    void Run() {
        auto& request = context_->request();
        auto& out = context_->response();
        // An unknown or missing value matches no branch, so the page writes nothing.
        const std::string action = request.QueryString("do").text();
        if (action == "hello") {
            out.Write("中文页面");
        } else if (action == "stream") {
            out.Write("first");
            out.Flush();
            // After "first" is flushed, this worker blocks until the test opens the gate, so a
            // test can check that flushed output arrives before the page ends.
            gate_.wait();
            out.Write("second");
            out.Flush();
            out.Write("third");
        } else if (action == "redirect") {
            // Writes text before Redirect so a test can see what happens to output already
            // written.
            out.Write("lost");
            out.Redirect("/target.html");
        } else if (action == "count") {
            auto& session = context_->session();
            // A missing n reads as 0 through atol, so the first request in a session writes 1 and
            // each later one adds 1.
            const long n = std::atol(session("n").text().c_str()) + 1;
            session.set("n", host::Variant(n));
            out.Write(std::to_string(n));
        } else if (action == "scheme") {
            // Whether the page sees https; it keeps a session, so the cookie goes out.
            context_->session().set("seen", host::Variant(1L));
            out.Write(request.ServerVariables("HTTPS") + "|" + request.ServerVariables("SERVER_PORT_SECURE"));
        } else if (action == "token") {
            // The session's form token, which a back-end page's changes carry.
            out.Write(orvane::form_token::of(context_->session()));
        } else if (action == "fail") {
            // Raises a ComError with code 5 and a description containing markup instead of writing
            // output.
            throw host::ComError(5, "TestPage", "broken <page>");
        } else if (action == "binary") {
            out.content_type = "image/png";
            // The explicit length 6 keeps the bytes after the NUL, where a plain char* constructor
            // would stop.
            out.BinaryWrite(std::string("\x89PNG\x00\xff", 6));
        } else if (action == "body") {
            // The posted body's size, where it was kept, and its last bytes read back.
            if (request.raw().body_refused) return out.Write("refused");
            const long size = request.TotalBytes();
            // Skips all but the last 4 bytes, so the next BinaryRead(4) returns the tail. A
            // 10-byte body skips 6 and returns bytes 7 to 10; a body of 4 bytes or fewer skips
            // nothing.
            request.BinaryRead(size > 4 ? size - 4 : 0);
            out.Write(std::to_string(size) + "|" + (request.raw().body_file ? "file" : "memory") + "|" +
                      request.BinaryRead(4).data);
        } else if (action == "echo") {
            out.Write(request.Form("name").text() + "|" + request.ServerVariables("SERVER_NAME") + "|" +
                      request.ServerVariables("SERVER_PORT") + "|" + request.ServerVariables("REMOTE_ADDR") + "|" +
                      request.ServerVariables("URL"));
        }
    }

private:
    std::shared_ptr<host::Context> context_;
    Gate& gate_;
};

const host::Members<TestPage>& TestPage::members() {
    // Built once on first use; C++ runs a function-local static initialiser once even with
    // concurrent callers.
    static const host::Members<TestPage> table = [] {
        host::Members<TestPage> m;
        // Run and Init_UpFile both lead to Run, so calling either method does the same dispatch by
        // "do".
        for (const char* entry : {"Run", "Init_UpFile"})
            m.method(entry, [](TestPage& self, std::span<host::Variant>) {
                self.Run();
                return host::Variant();
            });
        return m;
    }();
    return table;
}
}  // namespace

void Gate::wait() {
    std::unique_lock lock(mutex_);
    // The predicate form copes with spurious wakeups and with a gate that was opened before wait
    // was called.
    opened_.wait(lock, [this] { return open_; });
}

void Gate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    // Notifies after unlocking and wakes every waiter. open_ never goes back to false, so any
    // later wait returns at once.
    opened_.notify_all();
}

ServerHarness::ServerHarness(const std::string& settings) {
    std::filesystem::create_directories(www());
    std::filesystem::create_directories(root() / "data");
    // The settings text is appended verbatim after the two defaults, so it must be made of
    // complete lines.
    std::ofstream(root() / "data" / "site.conf") << "connection = sqlite:data/site.db\nthreads = 4\n" << settings;

    host::register_host_objects(registry_);
    for (const char* prog_id : {"OrvaneSite.ShowErr", "OrvaneAsp.UpLoadFile"})
        registry_.add(prog_id, [this](const std::shared_ptr<host::Context>& context) {
            return std::make_shared<TestPage>(context, gate_);
        });
    site_ = std::make_unique<server::SiteHost>(server::SiteLayout{root()}, registry_);
    // Port 0 lets the system pick a free port.
    server_ = std::make_unique<server::HttpServer>(*site_, "127.0.0.1:0");
    // run blocks, so it gets its own thread, which stop ends and joins.
    thread_ = std::thread([this] { server_->run(); });
}

ServerHarness::~ServerHarness() {
    gate_.open();  // a failed test must not leave a page waiting
    stop();
}

void ServerHarness::write(const std::string& relative, const std::string& content) const {
    // relative is taken under www(). Missing parent folders are created, and content is written as
    // raw bytes.
    const auto file = www() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void ServerHarness::stop() {
    // The server is stopped first so that run returns and the join can finish. The joinable check
    // skips a thread that an earlier stop already joined.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace testing_server
