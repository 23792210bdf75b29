/*
 * Tests the Variant value type's conversions: to 16-bit and long integers with round-half-to-even
 * and range checks, numeric detection, number and date formatting, null handling, loose comparison
 * and two-dimensional arrays. Failures surface as ComError, whose number error_of returns.
 */
#include <gtest/gtest.h>

#include "host/com_error.h"
#include "host/variant.h"

using host::Variant;

namespace {
// Returns the number of the ComError that f raises, or 0 when f returns normally; other exceptions
// pass through.
long error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const host::ComError& e) {
        return e.number();
    }
    return 0;
}
}  // namespace

TEST(Variant, SixteenBitConversionRoundsHalvesToEvenAndOverflows) {
    struct Case {
        Variant in;
        int out;
        long error;
    } cases[] = {
        {Variant(2.5), 2, 0},          {Variant(3.5), 4, 0},        {Variant(-2.5), -2, 0},
        {Variant("12.5"), 12, 0},      {Variant(" 7 "), 7, 0},      {Variant(), 0, 0},
        {Variant(true), -1, 0},        {Variant(32767), 32767, 0},  {Variant(32768), 0, host::err::Overflow},
        {Variant(-32769.0), 0, host::err::Overflow},               {Variant("abc"), 0, host::err::TypeMismatch},
        {Variant(""), 0, host::err::TypeMismatch},                 {Variant::null(), 0, host::err::InvalidNull},
    };
    // Halves round to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2), text is trimmed and
    // parsed, empty converts to 0 and true to -1. 32767 is the largest accepted value; blank or
    // non-numeric text is a type mismatch, while null raises its own error.
    for (const auto& c : cases) {
        int got = 0;
        EXPECT_EQ(error_of([&] { got = c.in.to_int16(); }), c.error) << c.in.text();
        // got is compared only when no error was expected, since a failed conversion never assigns
        // it.
        if (!c.error) {
            EXPECT_EQ(got, c.out) << c.in.text();
        }
    }
}

TEST(Variant, LongConversion) {
    // 1234567.5 and 1234568.5 both round to the even 1234568.
    EXPECT_EQ(Variant(1234567.5).to_long(), 1234568);
    EXPECT_EQ(Variant(1234568.5).to_long(), 1234568);
    EXPECT_EQ(Variant("-40000").to_long(), -40000);
    // 3e10 lies outside the range that to_long accepts.
    EXPECT_EQ(error_of([] { Variant(3e10).to_long(); }), host::err::Overflow);
}

TEST(Variant, NumericTest) {
    struct Case {
        Variant in;
        bool numeric;
    } cases[] = {
        {Variant("12"), true},    {Variant(" 12 "), true}, {Variant("-3.25"), true}, {Variant("+.5"), true},
        {Variant("1e5"), true},   {Variant("2.5E-3"), true}, {Variant(""), false},   {Variant("   "), false},
        {Variant("1e"), false},   {Variant("12a"), false}, {Variant("-"), false},    {Variant("."), false},
        {Variant(), true},        {Variant::null(), false}, {Variant(3.0), true},    {Variant("1 2"), false},
    };
    // The empty Variant counts as numeric and null does not; an exponent needs digits after the E,
    // and inner spaces make text non-numeric.
    for (const auto& c : cases) EXPECT_EQ(c.in.is_numeric(), c.numeric) << "'" << c.in.text() << "'";
}

TEST(Variant, NumberText) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {1.5, "1.5"},   {100, "100"},        {0.1, "0.1"},     {1.0 / 3, "0.333333333333333"},
        {-2.25, "-2.25"}, {1e20, "1E+20"},   {0, "0"},         {123456789012345.0, "123456789012345"},
    };
    // Doubles print with up to 15 significant digits, so one third shows fifteen threes, and large
    // values switch to E notation.
    for (const auto& c : cases) EXPECT_EQ(Variant(c.in).to_string(), c.out);
    EXPECT_EQ(Variant(42).to_string(), "42");
    EXPECT_EQ(Variant(true).to_string(), "True");
}

TEST(Variant, DatesRoundTripThroughText) {
    const auto d = host::Date::from_parts(2026, 1, 5, 13, 4, 9);
    EXPECT_EQ(Variant(d).to_string(), "2026-01-05 13:04:09");
    EXPECT_EQ(Variant("2026-01-05 13:04:09").to_date(), d);
    // Slash separators and unpadded parts are accepted, and a date parsed without a time prints
    // without one.
    EXPECT_EQ(Variant("2026/1/5").to_date().text(), "2026-01-05");
    // Serials count whole days: the first check fixes serial 0, and the second sits 36526 days
    // later.
    EXPECT_EQ(host::Date::from_parts(1899, 12, 30).serial, 0);
    EXPECT_EQ(host::Date::from_parts(2000, 1, 1).serial, 36526);
    EXPECT_EQ(error_of([] { Variant("2026-13-01").to_date(); }), host::err::TypeMismatch);
}

TEST(Variant, NullAndTextConcatenation) {
    EXPECT_EQ(Variant::null().text(), "");
    // text() maps null to an empty string, while to_string() refuses it.
    EXPECT_EQ(error_of([] { Variant::null().to_string(); }), host::err::InvalidNull);
    EXPECT_TRUE(Variant().loosely_equals(Variant("")));
    // The number 1 and the text 1.0 compare equal, while null equals nothing, not even null.
    EXPECT_TRUE(Variant(1).loosely_equals(Variant("1.0")));
    EXPECT_FALSE(Variant::null().loosely_equals(Variant::null()));
}

TEST(Variant, TwoDimensionalArraysAsGetRowsLaysThemOut) {
    auto a = std::make_shared<host::SafeArray>(std::vector<std::size_t>{3, 2});  // 3 columns, 2 rows
    a->at({2, 1}) = Variant("last");
    Variant v(a);
    // ubound takes a 1-based dimension number and returns the last index, one less than that
    // dimension's size.
    EXPECT_EQ(v.array().ubound(1), 2);
    EXPECT_EQ(v.array().ubound(2), 1);
    EXPECT_EQ(v.array().items().back().text(), "last");
    // Index 3 is past the first dimension's last index 2, and there is no third dimension.
    EXPECT_EQ(error_of([&] { v.array().at({3, 0}); }), host::err::SubscriptOutOfRange);
    EXPECT_EQ(error_of([&] { v.array().ubound(3); }), host::err::SubscriptOutOfRange);
}
