/*
 * Implements a scripting dictionary that keeps entries in insertion order and finds them through
 * index_, a map from a normalized key string to the entry's iterator. index_key decides when two
 * keys are the same: by text or lowercased text depending on CompareMode, and by identity for
 * objects. Every lookup, add and rename goes through index_key. The two structures must change
 * together, and members() exposes the methods and properties to scripts by name.
 */
#include "host/dictionary.h"

#include <cstdint>

namespace host {

const Members<Dictionary>& Dictionary::members() {
    static const Members<Dictionary> table = [] {
        using Args = std::span<Variant>;
        Members<Dictionary> m;
        m.property(
            "CompareMode", [](Dictionary& d, Args) { return Variant(d.CompareMode()); },
            [](Dictionary& d, Args, const Variant& v) { d.set_CompareMode(v.to_long()); });
        m.method("Add", [](Dictionary& d, Args a) {
            d.Add(arg(a, 0), arg(a, 1));
            return Variant();
        });
        m.method("Exists", [](Dictionary& d, Args a) { return Variant(d.Exists(arg(a, 0))); });
        m.property(
            "Item", [](Dictionary& d, Args a) { return d.Item(arg(a, 0)); },
            [](Dictionary& d, Args a, const Variant& v) { d.set_Item(arg(a, 0), v); });
        m.property("Key", nullptr,
                   [](Dictionary& d, Args a, const Variant& v) { d.set_Key(arg(a, 0), v); });
        m.method("Remove", [](Dictionary& d, Args a) {
            d.Remove(arg(a, 0));
            return Variant();
        });
        m.method("RemoveAll", [](Dictionary& d, Args) {
            d.RemoveAll();
            return Variant();
        });
        m.property("Count", [](Dictionary& d, Args) { return Variant(d.Count()); });
        m.method("Keys", [](Dictionary& d, Args) { return Variant(d.Keys()); });
        m.method("Items", [](Dictionary& d, Args) { return Variant(d.Items()); });
        return m;
    }();
    return table;
}

void Dictionary::set_CompareMode(long mode) {
    if (mode < 0) err::raise(err::InvalidCall, "CompareMode");
    // Existing index keys were built under the old mode and would no longer be found, so the mode
    // changes only while the dictionary is empty.
    if (!entries_.empty()) err::raise(err::InvalidCall, "CompareMode can only change while the dictionary is empty");
    mode_ = mode;
}

std::string Dictionary::index_key(const Variant& key) const {
    // Objects have no text: they are told apart by identity.
    if (key.is_object()) return "\x01object:" + std::to_string(reinterpret_cast<std::uintptr_t>(key.object().get()));
    // Any mode other than BinaryCompare lowercases, so "Key" and "KEY" name one entry, while Keys
    // still returns the key Variant as it was added.
    return mode_ == BinaryCompare ? key.text() : lower(key.text());
}

Dictionary::Entries::iterator Dictionary::find(const Variant& key) {
    auto it = index_.find(index_key(key));
    return it == index_.end() ? entries_.end() : it->second;
}

Dictionary::Entries::const_iterator Dictionary::find(const Variant& key) const {
    auto it = index_.find(index_key(key));
    return it == index_.end() ? entries_.cend() : Entries::const_iterator(it->second);
}

void Dictionary::raise_not_found(const Variant& key) {
    throw ComError(ElementNotFound, "Dictionary", "Element not found: " + key.text());
}

void Dictionary::Add(const Variant& key, Variant item) {
    std::string k = index_key(key);
    if (index_.contains(k)) err::raise(err::KeyExists, key.text());
    entries_.push_back({key, std::move(item)});
    // index_ stores an iterator to the new last entry, so entries_ must keep iterators valid when
    // other entries are added or erased.
    index_.emplace(std::move(k), std::prev(entries_.end()));
}

bool Dictionary::Exists(const Variant& key) const { return find(key) != entries_.end(); }

Variant Dictionary::Item(const Variant& key) {
    auto it = find(key);
    if (it != entries_.end()) return it->item;
    // Reading a missing key adds it with an empty item and returns empty; Exists does not add.
    Add(key, Variant());
    return {};
}

void Dictionary::set_Item(const Variant& key, Variant item) {
    auto it = find(key);
    if (it == entries_.end())
        Add(key, std::move(item));
    else
        it->item = std::move(item);
}

void Dictionary::set_Key(const Variant& key, Variant new_key) {
    auto it = find(key);
    if (it == entries_.end()) raise_not_found(key);
    std::string old_k = index_key(key);
    std::string new_k = index_key(new_key);
    // Renaming to a key equal under the compare mode, such as "a" to "A" in text mode, is allowed
    // and replaces the stored key.
    if (new_k != old_k && index_.contains(new_k)) err::raise(err::KeyExists, new_key.text());
    // The old index entry is erased before the new one is inserted, since both may be the same
    // string.
    index_.erase(old_k);
    it->key = std::move(new_key);
    index_.emplace(std::move(new_k), it);
}

void Dictionary::Remove(const Variant& key) {
    auto it = find(key);
    if (it == entries_.end()) raise_not_found(key);
    index_.erase(index_key(key));
    entries_.erase(it);
}

void Dictionary::RemoveAll() {
    index_.clear();
    entries_.clear();
}

// The keys come out in insertion order, matching Items position by position.
std::shared_ptr<SafeArray> Dictionary::Keys() const {
    std::vector<Variant> keys;
    keys.reserve(entries_.size());
    for (const auto& e : entries_) keys.push_back(e.key);
    return SafeArray::make(std::move(keys));
}

std::shared_ptr<SafeArray> Dictionary::Items() const {
    std::vector<Variant> items;
    items.reserve(entries_.size());
    for (const auto& e : entries_) items.push_back(e.item);
    return SafeArray::make(std::move(items));
}

}  // namespace host
