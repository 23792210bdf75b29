/*
 * Holds one visitor's values in a case-insensitive map, and every accessor takes the mutex because
 * that visitor's requests share the object. set drops a name when given an empty value. Abandon
 * clears the values but keeps the id. renew_id swaps the id and keeps the values.
 */
#include "host/session.h"

#include "host/crypto.h"

namespace host {

namespace {
// 192 bits from the operating system's random source.
constexpr std::size_t id_bytes = 24;
}  // namespace

Variant Session::operator()(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    // An absent name reads as an empty Variant, the same as a name that was removed.
    return it == values_.end() ? Variant() : it->second;
}

void Session::set(std::string_view name, Variant value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    if (value.is_empty()) {
        if (it != values_.end()) values_.erase(it);
    } else if (it == values_.end()) {
        values_.emplace(std::string(name), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void Session::Remove(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    if (it != values_.end()) values_.erase(it);
}

void Session::Abandon() {
    std::lock_guard lock(mutex_);
    values_.clear();
    // The id is left unchanged; only the values go, and the flag stays set.
    abandoned_ = true;
}

std::string Session::SessionID() const {
    std::lock_guard lock(mutex_);
    return id_;
}

bool Session::empty() const {
    std::lock_guard lock(mutex_);
    return values_.empty();
}

std::map<std::string, Variant, ILess> Session::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void Session::renew_id(bool signed_in) {
    // The random id is made before locking, so readers are not held up while it is generated.
    std::string fresh = random_hex(id_bytes);
    std::lock_guard lock(mutex_);
    id_ = std::move(fresh);
    signed_in_ = signed_in;
}

bool Session::signed_in() const {
    std::lock_guard lock(mutex_);
    return signed_in_;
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
    // The steady clock keeps idle time unaffected by changes to the wall clock.
    last_used_ = std::chrono::steady_clock::now();
}

}  // namespace host
