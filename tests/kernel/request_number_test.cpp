// One rule for whole numbers from the request, used by every page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/variant.h"
#include "kernel/request_number.h"

namespace {

using orvane::id_list;
using orvane::whole_number;
using orvane::whole_value;

// Only spaces count as blanks, so a leading tab fails. Leading zeros are fine. Ten digits fail
// even though 1000000000 would fit a long.
TEST(RequestNumber, TextIsASignAndAtMostNineDigitsWithBlanksAround) {
    const struct {
        const char* text;
        std::optional<long> number;
    } cases[] = {
        {"12", 12},     {" 7 ", 7},          {"+5", 5},         {"-3", -3},       {"0", 0},
        {"007", 7},     {"999999999", 999999999}, {"1000000000", std::nullopt}, {"", std::nullopt},
        {" ", std::nullopt}, {"-", std::nullopt}, {"+-1", std::nullopt}, {"1 2", std::nullopt},
        {"5.0", std::nullopt}, {"1e3", std::nullopt}, {"0x10", std::nullopt}, {"12a", std::nullopt},
        {"1;drop", std::nullopt}, {"\t4", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(whole_number(c.text), c.number) << "\"" << c.text << "\"";
}

// A numeric value must be whole and within range, which 1e12 is not. Text goes through the same
// rule as whole_number. Empty and Null give no number.
TEST(RequestNumber, ValuesThatAreNumbersCountWhenWholeAndInRange) {
    EXPECT_EQ(whole_value(host::Variant(3.0)), 3);
    EXPECT_EQ(whole_value(host::Variant(-8)), -8);
    EXPECT_EQ(whole_value(host::Variant(3.5)), std::nullopt);
    EXPECT_EQ(whole_value(host::Variant(1e12)), std::nullopt);
    EXPECT_EQ(whole_value(host::Variant()), std::nullopt);
    EXPECT_EQ(whole_value(host::Variant::null()), std::nullopt);
    EXPECT_EQ(whole_value(host::Variant(" +42")), 42);
}

// A single bad item voids the whole list instead of being skipped. positive_count returns its
// default when the text is 0.
TEST(RequestNumber, IdListsTakeOnlyNumbersAboveZero) {
    EXPECT_EQ(id_list("3, 5,8"), (std::vector<long>{3, 5, 8}));
    EXPECT_EQ(id_list("4"), (std::vector<long>{4}));
    for (const char* bad : {"", "3,,5", "3,0", "3,-1", "3,x", "1) or (1=1"})
        EXPECT_EQ(id_list(bad), std::nullopt) << bad;
    EXPECT_EQ(orvane::positive_count("0", 20), 20);
    EXPECT_EQ(orvane::positive_count("15", 20), 15);
}

}  // namespace
