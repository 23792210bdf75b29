#pragma once
// What RegExp.Execute hands back: a collection of matches, each with its
// text, its place in the searched text (in characters) and its group texts.
#include <memory>
#include <string>
#include <vector>

#include "host/dispatch.h"

namespace host {

// The texts of a match's groups, in group order; a group that took no part
// in the match is Empty.
class SubMatchCollection : public Dispatchable<SubMatchCollection> {
public:
    explicit SubMatchCollection(std::vector<Variant> groups) : groups_(std::move(groups)) {}
    std::string_view class_name() const override { return "SubMatches"; }
    static const Members<SubMatchCollection>& members();

    long Count() const { return static_cast<long>(groups_.size()); }
    // 0-based; raises InvalidCall outside the range.
    const Variant& Item(long index) const;
    const std::vector<Variant>& items() const { return groups_; }

private:
    std::vector<Variant> groups_;
};

class Match : public Dispatchable<Match> {
public:
    Match(std::string value, long first_index, long length, std::vector<Variant> groups);
    std::string_view class_name() const override { return "Match"; }
    static const Members<Match>& members();

    const std::string& Value() const { return value_; }
    long FirstIndex() const { return first_index_; }  // 0-based, in characters
    long Length() const { return length_; }           // in characters
    const std::shared_ptr<SubMatchCollection>& SubMatches() const { return groups_; }

private:
    std::string value_;
    long first_index_;
    long length_;
    std::shared_ptr<SubMatchCollection> groups_;
};

class MatchCollection : public Dispatchable<MatchCollection> {
public:
    explicit MatchCollection(std::vector<std::shared_ptr<Match>> matches) : matches_(std::move(matches)) {}
    std::string_view class_name() const override { return "MatchCollection"; }
    static const Members<MatchCollection>& members();

    long Count() const { return static_cast<long>(matches_.size()); }
    // 0-based; raises InvalidCall outside the range.
    const std::shared_ptr<Match>& Item(long index) const;
    const std::vector<std::shared_ptr<Match>>& items() const { return matches_; }

private:
    std::vector<std::shared_ptr<Match>> matches_;
};

}  // namespace host
