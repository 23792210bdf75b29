#include "host/session.h"

namespace host {

Variant Session::operator()(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    return it == values_.end() ? Variant() : it->second;
}

void Session::set(std::string_view name, Variant value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    if (it == values_.end())
        values_.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

void Session::Remove(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    if (it != values_.end()) values_.erase(it);
}

void Session::Abandon() {
    std::lock_guard lock(mutex_);
    values_.clear();
    abandoned_ = true;
}

bool Session::abandoned() const {
    std::lock_guard lock(mutex_);
    return abandoned_;
}

std::chrono::steady_clock::time_point Session::last_used() const {
    std::lock_guard lock(mutex_);
    return last_used_;
}

void Session::touch() {
    std::lock_guard lock(mutex_);
    last_used_ = std::chrono::steady_clock::now();
}

}  // namespace host
