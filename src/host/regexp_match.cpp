/*
 * Implements index lookup and the script member tables for the objects RegExp.Execute returns.
 * Match wraps the group values it is given in its own SubMatchCollection held by shared_ptr, so
 * each read of SubMatches returns that same object. Both collections index from 0 and share one
 * bounds check that raises InvalidCall.
 */
#include "host/regexp_match.h"

namespace host {

namespace {

// Index check shared by both collections.
void check_index(long index, std::size_t size) {
    // The sign is tested before the cast, so -1 raises instead of wrapping to a huge unsigned
    // value. With size 3, indexes 0 to 2 pass and 3 raises.
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        err::raise(err::InvalidCall, "index " + std::to_string(index) + " of " + std::to_string(size));
}

}  // namespace

const Variant& SubMatchCollection::Item(long index) const {
    check_index(index, groups_.size());
    // After the check the index lies in 0..size-1.
    return groups_[static_cast<std::size_t>(index)];
}

const Members<SubMatchCollection>& SubMatchCollection::members() {
    static const Members<SubMatchCollection> table = [] {
        Members<SubMatchCollection> m;
        m.property("Count", [](SubMatchCollection& self, std::span<Variant>) { return Variant(self.Count()); });
        m.property("Item", [](SubMatchCollection& self, std::span<Variant> args) {
            // The lambda's return type is deduced as Variant, so the group value is copied out of
            // the collection.
            return self.Item(arg(args, 0).to_long());
        });
        return m;
    }();
    return table;
}

Match::Match(std::string value, long first_index, long length, std::vector<Variant> groups)
    : value_(std::move(value)),
      first_index_(first_index),
      length_(length),
      groups_(std::make_shared<SubMatchCollection>(std::move(groups))) {}

const Members<Match>& Match::members() {
    static const Members<Match> table = [] {
        Members<Match> m;
        m.property("Value", [](Match& self, std::span<Variant>) { return Variant(self.Value()); });
        m.property("FirstIndex", [](Match& self, std::span<Variant>) { return Variant(self.FirstIndex()); });
        m.property("Length", [](Match& self, std::span<Variant>) { return Variant(self.Length()); });
        // SubMatches(i) reads one group directly; without an index the collection.
        m.property("SubMatches", [](Match& self, std::span<Variant> args) {
            if (args.empty()) return Variant(self.SubMatches());
            // The index goes through Item, so an out-of-range group raises just as SubMatches.Item
            // would.
            return self.SubMatches()->Item(args[0].to_long());
        });
        return m;
    }();
    return table;
}

const std::shared_ptr<Match>& MatchCollection::Item(long index) const {
    // Same bounds rule as the group collection.
    check_index(index, matches_.size());
    return matches_[static_cast<std::size_t>(index)];
}

const Members<MatchCollection>& MatchCollection::members() {
    static const Members<MatchCollection> table = [] {
        Members<MatchCollection> m;
        m.property("Count", [](MatchCollection& self, std::span<Variant>) { return Variant(self.Count()); });
        m.property("Item", [](MatchCollection& self, std::span<Variant> args) {
            // Wraps the shared Match itself, so the script gets the object held in the collection.
            return Variant(self.Item(arg(args, 0).to_long()));
        });
        return m;
    }();
    return table;
}

}  // namespace host
