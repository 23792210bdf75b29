/*
 * Tests for host::Dictionary. They cover how keys match under binary and text compare modes, the
 * errors raised, the order of Keys and Items, and the same members reached by name through
 * host::Dispatch. host::ignore_errors runs a step and returns the error number it raised, so each
 * failure is checked by comparing numbers.
 */
#include "host/dictionary.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using host::Dictionary;
using host::Variant;

// Turns a SafeArray into the text of each element, in items() order, so a whole array can be
// checked with one EXPECT_EQ.
std::vector<std::string> texts(const host::SafeArray& array) {
    std::vector<std::string> out;
    for (const auto& v : array.items()) out.push_back(v.text());
    return out;
}

// One row: the compare mode set before Add, the key added, the key looked up, and whether Exists
// should find it.
struct KeyCase {
    long mode;
    Variant added;
    Variant looked_up;
    bool found;
};

TEST(Dictionary, KeysCompareByTextAndCompareMode) {
    // The last two rows show that a number and its text are the same key even in binary mode: 1 is
    // found as "1", and "2.5" is found as 2.5.
    const KeyCase cases[] = {
        {Dictionary::BinaryCompare, "Soft", "Soft", true},
        {Dictionary::BinaryCompare, "Soft", "soft", false},
        {Dictionary::TextCompare, "Soft", "SOFT", true},
        {Dictionary::TextCompare, "Soft", "Sofa", false},
        {Dictionary::BinaryCompare, 1, "1", true},
        {Dictionary::BinaryCompare, "2.5", 2.5, true},
    };
    for (const auto& c : cases) {
        // Each row needs a fresh dictionary because the compare mode may only change while the
        // dictionary is empty.
        Dictionary d;
        d.set_CompareMode(c.mode);
        d.Add(c.added, "x");
        EXPECT_EQ(d.Exists(c.looked_up), c.found) << c.mode << " " << c.added.text() << " / " << c.looked_up.text();
    }
}

TEST(Dictionary, DuplicateAddRaisesKeyExists) {
    Dictionary d;
    d.set_CompareMode(Dictionary::TextCompare);
    d.Add("Key", 1);
    // Under text compare "KEY" clashes with "Key", so the second Add fails, the first value stays
    // and Count stays 1.
    EXPECT_EQ(host::ignore_errors([&] { d.Add("KEY", 2); }), host::err::KeyExists);
    EXPECT_EQ(d.Item("key"), Variant(1));
    EXPECT_EQ(d.Count(), 1);
}

TEST(Dictionary, CompareModeChangesOnlyWhileEmpty) {
    Dictionary d;
    d.Add("a", 1);
    // Setting the mode on a non-empty dictionary raises InvalidCall; after RemoveAll the same call
    // succeeds.
    EXPECT_EQ(host::ignore_errors([&] { d.set_CompareMode(Dictionary::TextCompare); }), host::err::InvalidCall);
    d.RemoveAll();
    d.set_CompareMode(Dictionary::TextCompare);
    EXPECT_EQ(d.CompareMode(), Dictionary::TextCompare);
}

TEST(Dictionary, ItemReadOfMissingKeyAddsEmpty) {
    Dictionary d;
    // Reading a missing key is not an error: it returns Empty and also inserts the key, which is
    // why Count becomes 1.
    EXPECT_TRUE(d.Item("ghost").is_empty());
    EXPECT_TRUE(d.Exists("ghost"));
    EXPECT_EQ(d.Count(), 1);
}

TEST(Dictionary, KeysAndItemsKeepInsertionOrder) {
    Dictionary d;
    d.Add("c", 3);
    d.Add("a", 1);
    d.Add("b", 2);
    d.set_Item("a", 10);  // replacing keeps the place
    d.Remove("c");
    d.set_Item("c", 30);  // re-added at the end
    // Trace: c,a,b; removing c leaves a,b; re-adding c gives a,b,c with items 10,2,30, and ubound
    // is the last index, 2.
    EXPECT_EQ(texts(*d.Keys()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(texts(*d.Items()), (std::vector<std::string>{"10", "2", "30"}));
    EXPECT_EQ(d.Keys()->ubound(), 2);
}

TEST(Dictionary, EmptyDictionaryGivesEmptyArrays) {
    Dictionary d;
    // An empty result has ubound -1 and size 0, not a null array.
    EXPECT_EQ(d.Keys()->ubound(), -1);
    EXPECT_EQ(d.Items()->size(), 0u);
}

TEST(Dictionary, RemoveOfMissingKeyRaisesElementNotFound) {
    Dictionary d;
    d.Add("a", 1);
    // The error number is Dictionary's own ElementNotFound constant, and the failed Remove leaves
    // the entry count unchanged.
    EXPECT_EQ(host::ignore_errors([&] { d.Remove("b"); }), Dictionary::ElementNotFound);
    EXPECT_EQ(d.Count(), 1);
}

TEST(Dictionary, KeyRenamesInPlace) {
    Dictionary d;
    d.set_CompareMode(Dictionary::TextCompare);
    d.Add("a", 1);
    d.Add("b", 2);
    // set_Key keeps the entry's position and value; under text compare it is then found as "Z".
    d.set_Key("a", "z");
    EXPECT_EQ(texts(*d.Keys()), (std::vector<std::string>{"z", "b"}));
    EXPECT_EQ(d.Item("Z"), Variant(1));
    // Renaming to "B" clashes with the other key "b" under text compare.
    EXPECT_EQ(host::ignore_errors([&] { d.set_Key("z", "B"); }), host::err::KeyExists);
    d.set_Key("z", "Z");  // a change of case is no clash with itself
    EXPECT_EQ(d.Keys()->at({0}).text(), "Z");
}

TEST(Dictionary, ObjectKeysCompareByIdentity) {
    auto first = std::make_shared<Dictionary>();
    auto second = std::make_shared<Dictionary>();
    Dictionary d;
    // Both keys are empty dictionaries, yet they stay distinct because object keys match by
    // identity, not by content.
    d.Add(Variant(first), 1);
    d.Add(Variant(second), 2);
    EXPECT_EQ(d.Item(Variant(second)), Variant(2));
}

TEST(Dictionary, MembersByName) {
    auto d = std::make_shared<Dictionary>();
    host::Dispatch& obj = *d;
    // Member names match in any case ("comparemode", "ADD"); put with an argument sets Item, keys
    // keep the case they were given, and an unknown name raises NoSuchMember.
    obj.put("comparemode", 1);
    obj.call("Add", {"a", 1});
    obj.call("ADD", {"b", "two"});
    obj.put("Item", 3, {"C"});
    EXPECT_EQ(obj.get("Item", {"A"}), Variant(1));
    EXPECT_EQ(obj.get("Count"), Variant(3));
    EXPECT_EQ(obj.call("Exists", {"c"}), Variant(true));
    EXPECT_EQ(texts(obj.call("Keys").array()), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(host::ignore_errors([&] { obj.call("Add", {"B", 0}); }), host::err::KeyExists);
    obj.call("Remove", {"a"});
    EXPECT_EQ(obj.get("Count"), Variant(2));
    EXPECT_EQ(host::ignore_errors([&] { obj.call("Sort"); }), host::err::NoSuchMember);
}

}  // namespace
