#pragma once
// Binding of a library object to the request: the object context and the
// five intrinsic objects taken from it. Every library class holds one.
#include <memory>

#include "host/com_error.h"
#include "host/context.h"

namespace orvane {

class Bound {
public:
    explicit Bound(std::shared_ptr<host::Context> context) : context_(std::move(context)) {}

    bool bound() const { return context_ != nullptr; }
    host::Server& Server() const { return ctx().server(); }
    host::Application& Application() const { return ctx().application(); }
    host::Session& Session() const { return ctx().session(); }
    host::Request& Request() const { return ctx().request(); }
    host::Response& Response() const { return ctx().response(); }
    const std::shared_ptr<host::Context>& context() const { return context_; }

private:
    host::Context& ctx() const {
        if (!context_) host::err::raise(host::err::ObjectRequired, "no request context");
        return *context_;
    }
    std::shared_ptr<host::Context> context_;
};

}  // namespace orvane
