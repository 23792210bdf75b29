/*
 * Implements the runtime's value model. A Date is a serial day count from 1899-12-30, with the
 * time as a fraction of a day. The file also converts between text, numbers and dates, applies
 * Variant's type coercions and their errors, stores SafeArray items in several dimensions, and
 * adds call helpers for Dispatch. Text-to-number and text-to-date conversion goes through
 * parse_number and parse_date, which to_double, to_date, is_numeric and loosely_equals share.
 * Conversion to the integer types rounds halves to even and raises Overflow outside the target
 * range.
 */
#include "host/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "host/com_error.h"
#include "host/dispatch.h"
#include "host/text.h"

namespace host {

// ---- Date ----------------------------------------------------------------

namespace {
// Days from 1970-01-01 for a civil date (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Years start in March, so January and February count as the previous year and the leap day
    // falls at the year's end. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080,
    // and 4·146097+135080−719468 = 0.
    y -= m <= 2;
    // Floor division, so negative years land in the era below.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d) {
    // Shifts day 0 to 0000-03-01, which is 719468 days before 1970-01-01.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of era (0..399), corrected for the leap days that fall every 4, 100 and 400 years.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index counted from March: mp 0 is March and mp 11 is February.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year, which undoes the March-based shift.
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// Days from the serial epoch 1899-12-30 to 1970-01-01, so serial 25569.0 is midnight on
// 1970-01-01.
constexpr long long kEpochOffset = 25569;  // 1899-12-30 → 1970-01-01
}  // namespace

Date Date::from_parts(int year, int month, int day, int hour, int minute, int second) {
    // Months outside 1..12 roll into neighbouring years, as date arithmetic does.
    long long y = year + (month - 1) / 12;
    // C++ % keeps the dividend's sign. Month 0 gives m=−1, which becomes m=11 with y=year−1
    // (December of the year before), and month 14 becomes February of the next year. Days are
    // added linearly, so January 32 is February 1.
    int m = (month - 1) % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    const long long days = days_from_civil(y, static_cast<unsigned>(m + 1), 1) + (day - 1) + kEpochOffset;
    // The time is added as a fraction of a day; out-of-range hours, minutes or seconds roll into
    // other days as well.
    const double seconds = hour * 3600.0 + minute * 60.0 + second;
    return Date{static_cast<double>(days) + seconds / 86400.0};
}

Date Date::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return from_parts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Date::Parts Date::parts() const {
    // Rounding to whole seconds before splitting prevents results like 23:59:59.9999. For example,
    // serial 0.5 gives 43200 s, which is 12:00:00.
    long long total = std::llround(serial * 86400.0);
    long long days = total / 86400;
    long long secs = total % 86400;
    // A negative serial leaves a negative remainder. For −0.25, total is −21600, so secs becomes
    // 64800 and days −1, which is 1899-12-29 18:00.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    Parts p{};
    civil_from_days(days - kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

std::string Date::full_text() const {
    const Parts p = parts();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

std::string Date::text() const {
    const Parts p = parts();
    char buf[40];
    // A time of exactly midnight prints as the date alone; full_text always includes the time.
    if (p.hour == 0 && p.minute == 0 && p.second == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                      p.minute, p.second);
    return buf;
}

// ---- numbers -------------------------------------------------------------

std::string number_text(double v) {
    // Negative zero also gives "0", because −0 == 0.
    if (v == 0) return "0";
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Keeps 15 significant digits, drops trailing zeros and uses an exponent when it is below −4
    // or at least 15. For example, 0.1+0.2 gives "0.3" and 1e20 gives "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    // "%G" writes at least two exponent digits ("1E+20", "1E-05"), as wanted.
    return s;
}

double round_half_even(double v) {
    // Depends on the current floating-point rounding mode; under the default mode 2.5 → 2 and 3.5
    // → 4.
    return std::nearbyint(v);  // default rounding mode rounds halves to even
}

bool parse_number(std::string_view s, double& out) {
    std::size_t i = 0, n = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n && blank(s[i])) ++i;
    while (n > i && blank(s[n - 1])) --n;
    // Only space, tab, CR and LF are trimmed; text that is blank or empty is not a number.
    if (i == n) return false;
    std::string body(s.substr(i, n - i));
    std::size_t j = 0;
    // Accepted grammar: an optional sign, digits with an optional '.', at least one digit in all,
    // and an optional exponent with at least one digit. ".5" and "5." pass, while ".", "1e", hex
    // and "inf" never reach strtod.
    if (body[j] == '+' || body[j] == '-') ++j;
    std::size_t digits = 0;
    while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j]))) ++j, ++digits;
    if (j < body.size() && body[j] == '.') {
        ++j;
        while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j]))) ++j, ++digits;
    }
    if (digits == 0) return false;
    if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
        std::size_t exp_digits = 0;
        while (k < body.size() && std::isdigit(static_cast<unsigned char>(body[k]))) ++k, ++exp_digits;
        if (exp_digits == 0) return false;
        j = k;
    }
    // Anything left after the number rejects the whole text.
    if (j != body.size()) return false;
    errno = 0;
    out = std::strtod(body.c_str(), nullptr);
    // Overflow sets ERANGE with an infinite result and is rejected; underflow gives a finite
    // result and is accepted, so "1e999" fails and "1e-999" passes.
    return errno != ERANGE || std::isfinite(out);
}

namespace {
// The stored form "YYYY-MM-DD[ HH:MM:SS]", read without scanf (the database
// returns every time in it, so this is the hot path).
bool parse_stored_date(std::string_view s, Date& out) {
    // Reads n ASCII digits starting at `at`; the length check below keeps every index inside s.
    auto digits = [&](std::size_t at, std::size_t n, int& v) {
        v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    // Only the two stored lengths are tried here; any other text falls through to the general
    // parser in parse_date.
    if (s.size() != 10 && s.size() != 19) return false;
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!digits(0, 4, y) || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' || !digits(8, 2, d)) return false;
    if (s.size() == 19 &&
        (s[10] != ' ' || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, sec)))
        return false;
    // The day is only checked against 31, so a day past the month's end, such as 2023-02-30, rolls
    // forward into the next month through from_parts.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return false;
    out = Date::from_parts(y, mo, d, h, mi, sec);
    return true;
}
}  // namespace

bool parse_date(std::string_view s, Date& out) {
    // After the fast path, the trimmed text is tried as Y-M-D or Y/M/D with an optional H:MM[:SS],
    // and then as a time alone.
    if (parse_stored_date(s, out)) return true;
    std::string t = trim(s);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    int used = 0;
    char sep1 = 0, sep2 = 0;
    // Both separators must be the same character, so "2024/5/6" passes and "2024-5/6" fails; %n is
    // not counted in sscanf's result.
    if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &y, &sep1, &mo, &sep2, &d, &used) == 5 && sep1 == sep2 &&
        (sep1 == '-' || sep1 == '/')) {
        std::string rest = trim(t.substr(static_cast<std::size_t>(used)));
        if (!rest.empty()) {
            int used2 = 0;
            // Text after the date must begin with hours and minutes; seconds are read only if
            // another ':' follows.
            if (std::sscanf(rest.c_str(), "%d:%d%n", &h, &mi, &used2) < 2) return false;
            if (static_cast<std::size_t>(used2) < rest.size() &&
                std::sscanf(rest.c_str() + used2, ":%d", &sec) != 1)
                return false;
        }
        if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
            return false;
        out = Date::from_parts(y, mo, d, h, mi, sec);
        return true;
    }
    int used3 = 0;
    // A time alone becomes a serial below 1, which is that time on day zero (1899-12-30). For
    // example, "12:30" gives 45000/86400 ≈ 0.5208.
    if (std::sscanf(t.c_str(), "%d:%d%n", &h, &mi, &used3) == 2) {
        if (static_cast<std::size_t>(used3) < t.size() && std::sscanf(t.c_str() + used3, ":%d", &sec) != 1)
            return false;
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return false;
        out = Date{(h * 3600.0 + mi * 60.0 + sec) / 86400.0};
        return true;
    }
    return false;
}

// ---- Variant -------------------------------------------------------------

Variant::Variant(long v) {
    // Values in 32-bit range are stored as Long; wider values, possible where long is 64 bits, are
    // stored as Double.
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        v_ = static_cast<std::int32_t>(v);
    else
        v_ = static_cast<double>(v);
}
// Delegates through long, which can truncate where long is narrower than long long, so the
// original value is checked again and stored as double if it is out of range.
Variant::Variant(long long v) : Variant(static_cast<long>(v)) {
    if constexpr (sizeof(long) < sizeof(long long)) {
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            v_ = static_cast<double>(v);
    }
}
Variant::Variant(std::shared_ptr<SafeArray> a) : v_(std::move(a)) {}
Variant::Variant(std::shared_ptr<Dispatch> o) : v_(std::move(o)) {}

bool Variant::is_number() const {
    switch (type()) {
        // Boolean counts as a number here but Empty does not; is_numeric also accepts Empty and
        // numeric strings.
        case Type::Boolean: case Type::Integer: case Type::Long: case Type::Double: return true;
        default: return false;
    }
}

std::string Variant::to_string() const {
    switch (type()) {
        // Empty gives ""; Null, arrays and objects raise.
        case Type::Empty: return {};
        case Type::Null: err::raise(err::InvalidNull);
        case Type::Boolean: return std::get<bool>(v_) ? "True" : "False";
        case Type::Integer: return std::to_string(std::get<std::int16_t>(v_));
        case Type::Long: return std::to_string(std::get<std::int32_t>(v_));
        case Type::Double: return number_text(std::get<double>(v_));
        case Type::String: return std::get<std::string>(v_);
        case Type::Date: return std::get<Date>(v_).text();
        case Type::Bytes: return std::get<ByteString>(v_).data;
        case Type::Array: err::raise(err::TypeMismatch);
        case Type::Object: err::raise(err::TypeMismatch, "object used as text");
    }
    return {};
}

std::string Variant::text() const {
    // A lenient to_string: Null, objects and arrays give "" instead of raising.
    if (is_null() || is_object() || is_array()) return {};
    return to_string();
}

double Variant::to_double() const {
    switch (type()) {
        case Type::Empty: return 0;
        case Type::Null: err::raise(err::InvalidNull);
        // True converts to −1 and False to 0.
        case Type::Boolean: return std::get<bool>(v_) ? -1 : 0;
        case Type::Integer: return std::get<std::int16_t>(v_);
        case Type::Long: return std::get<std::int32_t>(v_);
        case Type::Double: return std::get<double>(v_);
        case Type::Date: return std::get<Date>(v_).serial;
        case Type::String: {
            double d;
            const auto& s = std::get<std::string>(v_);
            if (parse_number(s, d)) return d;
            // Text that is not a number may still be "true" or "false" in any case, with
            // surrounding spaces, giving −1 or 0; any other text raises TypeMismatch quoting its
            // first 40 bytes.
            if (iequals(trim(s), "true")) return -1;
            if (iequals(trim(s), "false")) return 0;
            err::raise(err::TypeMismatch, "\"" + s.substr(0, 40) + "\"");
        }
        default: err::raise(err::TypeMismatch);
    }
}

std::int16_t Variant::to_int16() const {
    if (type() == Type::Integer) return std::get<std::int16_t>(v_);
    // Rounds halves to even, so "2.5" gives 2 and 32767.5 rounds to 32768, which raises Overflow.
    // The negated range test also rejects NaN.
    const double r = round_half_even(to_double());
    if (!(r >= -32768.0 && r <= 32767.0)) err::raise(err::Overflow);
    return static_cast<std::int16_t>(r);
}

std::int32_t Variant::to_long() const {
    if (type() == Type::Long) return std::get<std::int32_t>(v_);
    // Same rounding and range rule as to_int16, for the 32-bit range.
    const double r = round_half_even(to_double());
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) err::raise(err::Overflow);
    return static_cast<std::int32_t>(r);
}

bool Variant::to_bool() const {
    if (type() == Type::Boolean) return std::get<bool>(v_);
    // The words true and false are recognised before numeric conversion; otherwise "0" and Empty
    // are false, and unreadable text raises TypeMismatch through to_double.
    if (is_string()) {
        const std::string t = trim(std::get<std::string>(v_));
        if (iequals(t, "true")) return true;
        if (iequals(t, "false")) return false;
    }
    return to_double() != 0;
}

Date Variant::to_date() const {
    switch (type()) {
        case Type::Date: return std::get<Date>(v_);
        case Type::String: {
            Date d;
            // Date text is tried first, then a plain number taken as a serial: "45000" becomes
            // serial 45000.0.
            if (parse_date(std::get<std::string>(v_), d)) return d;
            double n;
            if (parse_number(std::get<std::string>(v_), n)) return Date{n};
            err::raise(err::TypeMismatch, "not a date");
        }
        // Numbers, Booleans and Empty become serials through to_double; Null raises InvalidNull.
        default: return Date{to_double()};
    }
}

// Returns a reference into this variant's storage, valid only while the variant is unchanged.
const std::string& Variant::bytes() const {
    if (type() == Type::Bytes) return std::get<ByteString>(v_).data;
    if (type() == Type::String) return std::get<std::string>(v_);
    err::raise(err::TypeMismatch, "bytes expected");
}

const std::shared_ptr<Dispatch>& Variant::object() const {
    // An Object variant holding a null pointer also raises ObjectRequired.
    if (!is_object() || !std::get<std::shared_ptr<Dispatch>>(v_)) err::raise(err::ObjectRequired);
    return std::get<std::shared_ptr<Dispatch>>(v_);
}

SafeArray& Variant::array() const {
    if (!is_array() || !std::get<std::shared_ptr<SafeArray>>(v_)) err::raise(err::TypeMismatch, "array expected");
    return *std::get<std::shared_ptr<SafeArray>>(v_);
}

bool Variant::is_numeric() const {
    switch (type()) {
        case Type::Empty: case Type::Boolean: case Type::Integer: case Type::Long: case Type::Double: return true;
        case Type::String: {
            double d;
            return parse_number(std::get<std::string>(v_), d);
        }
        default: return false;
    }
}

bool Variant::loosely_equals(const Variant& other) const {
    if (is_null() || other.is_null()) return false;
    // Objects equal only other objects, compared by pointer identity.
    if (is_object() || other.is_object()) return is_object() && other.is_object() && object() == other.object();
    // Dates count as numbers and compare by serial.
    const bool a_num = is_number() || type() == Type::Date;
    const bool b_num = other.is_number() || other.type() == Type::Date;
    if (a_num && b_num) return to_double() == other.to_double();
    if (a_num || b_num) {
        const Variant& num = a_num ? *this : other;
        const Variant& txt = a_num ? other : *this;
        // Empty equals only a numeric zero; other text is compared as a number if it parses, so "
        // 1.0 " equals Long 1 and "abc" equals no number.
        if (txt.is_empty()) return num.to_double() == 0;
        double d;
        if (parse_number(txt.text(), d)) return d == num.to_double();
        return false;
    }
    // Neither side is a number: text is compared exactly, so Empty equals "".
    return text() == other.text();
}

// ---- SafeArray -----------------------------------------------------------

SafeArray::SafeArray(std::vector<std::size_t> extents) : extents_(std::move(extents)) {
    // No dimensions means no items; any zero extent also gives zero items.
    std::size_t total = extents_.empty() ? 0 : 1;
    for (auto e : extents_) total *= e;
    items_.resize(total);
}

std::shared_ptr<SafeArray> SafeArray::make(std::vector<Variant> items) {
    // A single dimension sized to the list, so ubound(1) is the list size minus 1.
    auto a = std::make_shared<SafeArray>(std::vector<std::size_t>{items.size()});
    a->items_ = std::move(items);
    return a;
}

long SafeArray::ubound(std::size_t dim) const {
    // Dimensions are numbered from 1. The upper bound is extent − 1, so an empty dimension reports
    // −1.
    if (dim < 1 || dim > extents_.size()) err::raise(err::SubscriptOutOfRange);
    return static_cast<long>(extents_[dim - 1]) - 1;
}

std::size_t SafeArray::offset(std::initializer_list<long> index) const {
    if (index.size() != extents_.size()) err::raise(err::SubscriptOutOfRange);
    // The first index varies fastest: with extents {3,4}, index {2,1} gives 2 + 1·3 = 5.
    std::size_t off = 0, stride = 1, d = 0;
    for (long i : index) {
        if (i < 0 || static_cast<std::size_t>(i) >= extents_[d]) err::raise(err::SubscriptOutOfRange);
        off += static_cast<std::size_t>(i) * stride;
        stride *= extents_[d++];
    }
    return off;
}

Variant& SafeArray::at(std::initializer_list<long> index) { return items_[offset(index)]; }
const Variant& SafeArray::at(std::initializer_list<long> index) const { return items_[offset(index)]; }

void SafeArray::redim_preserve(long new_ubound) {
    // An array with no dimensions becomes one-dimensional.
    if (extents_.empty()) extents_.push_back(0);
    std::size_t inner = 1;
    for (std::size_t i = 0; i + 1 < extents_.size(); ++i) inner *= extents_[i];
    // Only the last dimension changes, and it has the largest stride, so existing items keep their
    // offsets. Going from {3,4} to ubound 5 gives 18 items with items 0..11 unchanged; new_ubound
    // −1 empties the array.
    extents_.back() = static_cast<std::size_t>(new_ubound + 1);
    items_.resize(inner * extents_.back());
}

// ---- Dispatch conveniences ------------------------------------------------

Variant Dispatch::call(std::string_view member, std::vector<Variant> args) {
    return invoke(member, Invoke::Method, args);
}
Variant Dispatch::get(std::string_view member, std::vector<Variant> index) {
    return invoke(member, Invoke::Get, index);
}
void Dispatch::put(std::string_view member, Variant value, std::vector<Variant> index) {
    // Put passes the new value as the last argument, after the index values.
    index.push_back(std::move(value));
    invoke(member, Invoke::Put, index);
}

}  // namespace host
