/*
 * TempDir owns a uniquely named folder under the system temp directory and removes it on
 * destruction. TestHost roots an in-memory host's web root at its "www" subfolder. RequestBuilder
 * collects RawRequest fields step by step and converts to a RawRequest when passed on, adding
 * gathered cookies at that moment.
 */
#include "support/test_host.h"

#include <random>

#include "site/site_registry.h"

namespace testing_support {

TempDir::TempDir() {
    std::random_device rd;
    // Two random numbers are concatenated so parallel runs do not share a folder.
    path_ = std::filesystem::temp_directory_path() / ("orvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

RequestBuilder& RequestBuilder::form(std::string body) {
    raw_.method = "POST";
    raw_.body = std::move(body);
    // form and post append a Content-Type header rather than replacing one, so calling both leaves
    // two.
    raw_.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return *this;
}

RequestBuilder& RequestBuilder::post(std::string body, std::string content_type) {
    raw_.method = "POST";
    raw_.body = std::move(body);
    raw_.headers.emplace_back("Content-Type", std::move(content_type));
    return *this;
}

RequestBuilder& RequestBuilder::cookie(const std::string& name, const std::string& value) {
    // Cookies accumulate as "a=1; b=2" and become a single Cookie header only at conversion.
    cookies_ += (cookies_.empty() ? "" : "; ") + name + "=" + value;
    return *this;
}

RequestBuilder& RequestBuilder::header(std::string name, std::string value) {
    raw_.headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

RequestBuilder& RequestBuilder::server_var(std::string name, std::string value) {
    raw_.server_variables.emplace_back(std::move(name), std::move(value));
    return *this;
}

RequestBuilder& RequestBuilder::server(std::string name, std::string port) {
    raw_.server_name = std::move(name);
    raw_.server_port = std::move(port);
    return *this;
}

RequestBuilder::operator host::RawRequest() const {
    host::RawRequest r = raw_;
    // Conversion works on a copy, so the builder can be converted again with the same result.
    if (!cookies_.empty()) r.headers.emplace_back("Cookie", cookies_);
    return r;
}

// dir_ is declared before host_, so the folder exists by the time the host is built over it.
TestHost::TestHost() : host_(dir_.path() / "www", site::full_registry()) {
    std::filesystem::create_directories(www());
}

std::shared_ptr<host::Context> TestHost::context(const RequestBuilder& req, std::shared_ptr<host::Session> session) {
    return host_.context(req, std::move(session));
}

}  // namespace testing_support
