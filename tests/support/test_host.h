#pragma once
// Test host: a temporary site folder, an in-memory host over it with the
// standard registry, and a small builder for requests.
#include <filesystem>
#include <memory>
#include <string>

#include "host/memory_host.h"

namespace testing_support {

// A folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Builds a RawRequest step by step.
class RequestBuilder {
public:
    explicit RequestBuilder(std::string path = "/index.asp") { raw_.path = std::move(path); }
    RequestBuilder& query(std::string q) { raw_.query = std::move(q); return *this; }
    RequestBuilder& form(std::string body);
    // A posted body of another type (a multipart form).
    RequestBuilder& post(std::string body, std::string content_type);
    // A body the server did not read, being over the page's limit.
    RequestBuilder& refused_body() { raw_.method = "POST"; raw_.body_refused = true; return *this; }
    RequestBuilder& cookie(const std::string& name, const std::string& value);
    RequestBuilder& header(std::string name, std::string value);
    RequestBuilder& server_var(std::string name, std::string value);
    RequestBuilder& remote(std::string addr) { raw_.remote_addr = std::move(addr); return *this; }
    RequestBuilder& server(std::string name, std::string port = "80");
    operator host::RawRequest() const;

private:
    host::RawRequest raw_;
    std::string cookies_;
};

class TestHost {
public:
    TestHost();
    // The web root of the test site.
    std::filesystem::path www() const { return dir_.path() / "www"; }
    std::shared_ptr<host::Context> context(const RequestBuilder& req = RequestBuilder(),
                                           std::shared_ptr<host::Session> session = nullptr);
    host::MemoryHost& host() { return host_; }
    const host::MemorySink& output() const { return *host_.last_sink(); }

private:
    TempDir dir_;
    host::MemoryHost host_;
};

}  // namespace testing_support
