#pragma once
// Late-bound objects: every host object and every library class can be called
// by member name with variant arguments, since member names and argument
// orders are the contract between pages and classes. Arguments are passed as
// a span so members that take them by reference can write them back.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/com_error.h"
#include "host/text.h"
#include "host/variant.h"

namespace host {

enum class Invoke { Method, Get, Put };

class Dispatch : public std::enable_shared_from_this<Dispatch> {
public:
    virtual ~Dispatch() = default;
    // The class name the object answers to (for messages).
    virtual std::string_view class_name() const = 0;
    // Calls a member by name (case-insensitive). For Put, the value is the
    // last argument. Unknown members raise error 438.
    virtual Variant invoke(std::string_view member, Invoke kind, std::span<Variant> args) = 0;
    // Whether the object answers to a member of this name (case-insensitive).
    virtual bool has_member(std::string_view member) const = 0;

    // Conveniences for callers holding a Dispatch.
    Variant call(std::string_view member, std::vector<Variant> args = {});
    Variant get(std::string_view member, std::vector<Variant> index = {});
    void put(std::string_view member, Variant value, std::vector<Variant> index = {});
};

// Argument access for member handlers: missing optional arguments read as Empty.
inline const Variant& arg(std::span<Variant> args, std::size_t i) {
    static const Variant empty;
    return i < args.size() ? args[i] : empty;
}

// Conversion between C++ member types and variants, for `Members::var`.
template <class T>
T from_variant(const Variant& v) {
    if constexpr (std::is_same_v<T, Variant>) return v;
    else if constexpr (std::is_same_v<T, std::string>) return v.text();
    else if constexpr (std::is_same_v<T, bool>) return v.to_bool();
    else if constexpr (std::is_same_v<T, std::int16_t>) return v.to_int16();
    else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, long>) return v.to_long();
    else if constexpr (std::is_same_v<T, double>) return v.to_double();
    else static_assert(sizeof(T) == 0, "no variant conversion for this member type");
}

// A class's member table: name → handler, looked up without regard to case.
// Built once per class (a function-local static) and read-only afterwards.
template <class T>
class Members {
public:
    using Getter = std::function<Variant(T&, std::span<Variant>)>;
    using Putter = std::function<void(T&, std::span<Variant>, const Variant&)>;

    // A function or sub: called for Method and Get.
    Members& method(std::string_view name, Getter fn) {
        entries_[lower(name)].get = std::move(fn);
        return *this;
    }
    // A property with a getter and an optional setter (index arguments first).
    Members& property(std::string_view name, Getter get, Putter put = {}) {
        auto& e = entries_[lower(name)];
        e.get = std::move(get);
        e.put = std::move(put);
        return *this;
    }
    // A public variable.
    template <class V>
    Members& var(std::string_view name, V T::*field) {
        return property(
            name, [field](T& self, std::span<Variant>) { return Variant(self.*field); },
            [field](T& self, std::span<Variant>, const Variant& v) { self.*field = from_variant<V>(v); });
    }

    bool contains(std::string_view name) const { return entries_.contains(lower(name)); }

    Variant invoke(T& self, std::string_view name, Invoke kind, std::span<Variant> args) const {
        auto it = entries_.find(lower(name));
        if (it == entries_.end()) err::raise(err::NoSuchMember, std::string(self.class_name()) + "." + std::string(name));
        const auto& e = it->second;
        if (kind == Invoke::Put) {
            if (!e.put || args.empty()) err::raise(err::WrongArguments, std::string(name));
            e.put(self, args.first(args.size() - 1), args.back());
            return {};
        }
        if (!e.get) err::raise(err::NoSuchMember, std::string(name));
        return e.get(self, args);
    }

private:
    struct Entry {
        Getter get;
        Putter put;
    };
    std::unordered_map<std::string, Entry> entries_;
};

// Base for classes with a member table: `static const Members<T>& members()`.
template <class T>
class Dispatchable : public Dispatch {
public:
    Variant invoke(std::string_view member, Invoke kind, std::span<Variant> args) override {
        return T::members().invoke(static_cast<T&>(*this), member, kind, args);
    }
    bool has_member(std::string_view member) const override { return T::members().contains(member); }
};

}  // namespace host
