#pragma once
// Dictionary: key → item pairs in insertion order. Keys compare by their
// text, case-sensitively (CompareMode 0) or without regard to case (1);
// object keys by identity.
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "host/dispatch.h"

namespace host {

class Dictionary : public Dispatchable<Dictionary> {
public:
    static constexpr long BinaryCompare = 0;
    static constexpr long TextCompare = 1;
    // Raised by Remove for a missing key.
    static constexpr long ElementNotFound = 32811;

    std::string_view class_name() const override { return "Dictionary"; }
    static const Members<Dictionary>& members();

    long CompareMode() const { return mode_; }
    // Only while empty (InvalidCall otherwise).
    void set_CompareMode(long mode);

    // Raises KeyExists when the key is present.
    void Add(const Variant& key, Variant item);
    bool Exists(const Variant& key) const;
    // A missing key is added with an Empty item, which is returned.
    Variant Item(const Variant& key);
    // Adds the key or replaces its item.
    void set_Item(const Variant& key, Variant item);
    // Renames a key; raises ElementNotFound / KeyExists.
    void set_Key(const Variant& key, Variant new_key);
    void Remove(const Variant& key);
    void RemoveAll();
    long Count() const { return static_cast<long>(entries_.size()); }
    std::shared_ptr<SafeArray> Keys() const;
    std::shared_ptr<SafeArray> Items() const;

private:
    struct Entry {
        Variant key;
        Variant item;
    };
    using Entries = std::list<Entry>;

    std::string index_key(const Variant& key) const;
    Entries::iterator find(const Variant& key);
    Entries::const_iterator find(const Variant& key) const;
    [[noreturn]] static void raise_not_found(const Variant& key);

    Entries entries_;
    std::unordered_map<std::string, Entries::iterator> index_;
    long mode_ = BinaryCompare;
};

}  // namespace host
