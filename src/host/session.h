#pragma once
// Session: values of one visitor, names compared without regard to case.
// Shared by that visitor's concurrent requests, so access is locked.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "host/text.h"
#include "host/variant.h"

namespace host {

class Session {
public:
    explicit Session(std::string id = {}) : id_(std::move(id)) {}
    // A session a host kept elsewhere, brought back under its id.
    Session(std::string id, bool signed_in) : id_(std::move(id)), signed_in_(signed_in) {}

    Variant operator()(std::string_view name) const;
    // Storing an empty value removes the name.
    void set(std::string_view name, Variant value);
    void Remove(std::string_view name);
    void Abandon();
    std::string SessionID() const;
    int Timeout = 20;  // minutes

    // Whether the session holds nothing (a host keeps only sessions that hold something).
    bool empty() const;
    // A copy of the values (for a host that keeps sessions elsewhere).
    std::map<std::string, Variant, ILess> values() const;
    // A new random id for the same values, at login and at logout, so an id
    // known before either is worth nothing afterwards. `signed_in` tells the
    // host whether someone signed in owns the session now: the host keeps
    // only a limited number of sessions nobody signed into.
    void renew_id(bool signed_in);
    bool signed_in() const;

    bool abandoned() const;
    std::chrono::steady_clock::time_point last_used() const;
    void touch();

private:
    std::string id_;
    mutable std::mutex mutex_;
    std::map<std::string, Variant, ILess> values_;
    bool abandoned_ = false;
    bool signed_in_ = false;
    std::chrono::steady_clock::time_point last_used_ = std::chrono::steady_clock::now();
};

}  // namespace host
