#pragma once
// Application: the collection shared by every request of one site. Names
// compare without regard to case. Lock/UnLock serialise writers across
// requests; single reads and writes are safe without them.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <typeindex>

#include "host/text.h"
#include "host/variant.h"

namespace host {

class ApplicationStore {
public:
    Variant get(std::string_view name) const;
    void set(std::string_view name, Variant value);
    void remove(std::string_view name);
    std::size_t count() const;
    void clear();
    // Removes every name that starts with `prefix` (compared without regard to case).
    void remove_prefixed(std::string_view prefix);

    // The writers' lock (recursive, so Lock and a write can nest).
    std::recursive_mutex& writer_lock() { return writer_; }

    // The site's one object of type T (made on first use), for what the
    // pages share beyond values: the login guard, for one. T is thread-safe.
    template <class T>
    T& shared() {
        std::lock_guard lock(objects_mutex_);
        auto& object = objects_[std::type_index(typeid(T))];
        if (!object) object = std::make_shared<T>();
        return *static_cast<T*>(object.get());
    }

private:
    std::mutex objects_mutex_;
    std::map<std::type_index, std::shared_ptr<void>> objects_;
    mutable std::shared_mutex data_mutex_;
    std::recursive_mutex writer_;
    std::map<std::string, Variant, ILess> values_;
};

// One request's handle on the store: remembers its own Lock calls and
// releases any left at the end of the request.
class Application {
public:
    explicit Application(std::shared_ptr<ApplicationStore> store) : store_(std::move(store)) {}
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Variant operator()(std::string_view name) const { return store_->get(name); }
    void set(std::string_view name, Variant value);
    void Lock();
    void UnLock();
    // Contents.Remove / Contents.Count
    void Remove(std::string_view name);
    std::size_t Count() const { return store_->count(); }
    ApplicationStore& store() { return *store_; }
    const std::shared_ptr<ApplicationStore>& shared_store() const { return store_; }
    // Releases Lock calls the page left open (at the end of the request).
    void release_locks();
    // The names this request stored or removed (for a host that tells other
    // processes of the site what changed).
    std::set<std::string, ILess> changed_names() const;

private:
    std::shared_ptr<ApplicationStore> store_;
    int locks_ = 0;
    mutable std::mutex changed_mutex_;
    std::set<std::string, ILess> changed_;
};

}  // namespace host
