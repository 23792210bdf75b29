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

    Variant operator()(std::string_view name) const;
    void set(std::string_view name, Variant value);
    void Remove(std::string_view name);
    void Abandon();
    const std::string& SessionID() const { return id_; }
    int Timeout = 20;  // minutes

    bool abandoned() const;
    std::chrono::steady_clock::time_point last_used() const;
    void touch();

private:
    std::string id_;
    mutable std::mutex mutex_;
    std::map<std::string, Variant, ILess> values_;
    bool abandoned_ = false;
    std::chrono::steady_clock::time_point last_used_ = std::chrono::steady_clock::now();
};

}  // namespace host
