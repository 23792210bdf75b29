#pragma once
// Variant: the value type every member call passes and returns. It holds the
// kinds a script value can hold (Empty, Null, Boolean, 16- and 32-bit whole
// numbers, Double, String, Date, byte string, arrays, objects) and converts
// between them the way the library relies on.
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

class Dispatch;
class SafeArray;

// A point in time as a day count from 1899-12-30 with the time of day as the
// fraction, so date arithmetic is plain arithmetic.
struct Date {
    double serial = 0;

    static Date from_parts(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0);
    static Date now();  // local time
    struct Parts {
        int year, month, day, hour, minute, second;
    };
    Parts parts() const;
    // "YYYY-MM-DD HH:MM:SS"; only the date when the time of day is midnight.
    std::string text() const;
    // Always "YYYY-MM-DD HH:MM:SS" (how the database stores times).
    std::string full_text() const;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// Binary data (posted bodies, downloaded files, streams).
struct ByteString {
    std::string data;
    friend bool operator==(const ByteString&, const ByteString&) = default;
};

struct NullValue {
    friend bool operator==(NullValue, NullValue) { return true; }
};

class Variant {
public:
    enum class Type { Empty, Null, Boolean, Integer, Long, Double, String, Date, Bytes, Array, Object };

    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(std::int16_t v) : v_(v) {}
    Variant(int v) : v_(static_cast<std::int32_t>(v)) {}
    Variant(long v);
    Variant(long long v);
    Variant(double v) : v_(v) {}
    Variant(const char* s) : v_(std::string(s)) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(std::string_view s) : v_(std::string(s)) {}
    Variant(Date d) : v_(d) {}
    Variant(ByteString b) : v_(std::move(b)) {}
    Variant(std::shared_ptr<SafeArray> a);
    Variant(std::shared_ptr<Dispatch> o);
    template <class T>
        requires std::is_base_of_v<Dispatch, T>
    Variant(std::shared_ptr<T> o) : Variant(std::static_pointer_cast<Dispatch>(std::move(o))) {}

    static Variant null() { Variant v; v.v_ = NullValue{}; return v; }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool is_empty() const { return type() == Type::Empty; }
    bool is_null() const { return type() == Type::Null; }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }
    bool is_bytes() const { return type() == Type::Bytes; }
    bool is_number() const;  // Boolean, Integer, Long or Double held

    // Conversions. Each raises the host error the runtime would raise
    // (type mismatch, overflow, invalid use of Null).
    std::string to_string() const;  // Null raises
    std::string text() const;       // like to_string, but Null and objects give ""
    double to_double() const;
    std::int16_t to_int16() const;  // halves round to even; outside 16 bits: overflow
    std::int32_t to_long() const;   // halves round to even; outside 32 bits: overflow
    bool to_bool() const;
    Date to_date() const;
    const std::string& bytes() const;  // Bytes held (a String gives its UTF-8)
    const std::shared_ptr<Dispatch>& object() const;  // Object required otherwise
    SafeArray& array() const;                        // Type mismatch otherwise
    // The object as a concrete host class, or null when it is another kind.
    template <class T>
    std::shared_ptr<T> as() const {
        if (!is_object()) return nullptr;
        return std::dynamic_pointer_cast<T>(std::get<std::shared_ptr<Dispatch>>(v_));
    }

    // The runtime's numeric test: signed whole numbers, decimals, exponent,
    // surrounding blanks. Blank text is not numeric; Empty is.
    bool is_numeric() const;

    // Equality the way two script values compare with "=" (numbers by value,
    // text by text, Empty equal to "" and 0); Null equals nothing.
    bool loosely_equals(const Variant& other) const;

    friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

private:
    std::variant<std::monostate, NullValue, bool, std::int16_t, std::int32_t, double, std::string, Date,
                 ByteString, std::shared_ptr<SafeArray>, std::shared_ptr<Dispatch>>
        v_;
};

// Script arrays: one or more dimensions, each from 0 to its upper bound,
// stored with the first index varying fastest (as GetRows lays out
// column/row pairs).
class SafeArray {
public:
    explicit SafeArray(std::vector<std::size_t> extents);
    static std::shared_ptr<SafeArray> make(std::vector<Variant> items);  // one dimension

    std::size_t dimensions() const { return extents_.size(); }
    // Upper bound of dimension `dim` (1-based, as UBound counts them); -1 when empty.
    long ubound(std::size_t dim = 1) const;
    std::size_t size() const { return items_.size(); }
    Variant& at(std::initializer_list<long> index);
    const Variant& at(std::initializer_list<long> index) const;
    Variant& operator[](long i) { return at({i}); }
    const Variant& operator[](long i) const { return at({i}); }
    // Grows or shrinks the last dimension, keeping the items (ReDim Preserve).
    void redim_preserve(long new_ubound);
    std::vector<Variant>& items() { return items_; }
    const std::vector<Variant>& items() const { return items_; }

private:
    std::size_t offset(std::initializer_list<long> index) const;
    std::vector<std::size_t> extents_;
    std::vector<Variant> items_;
};

// Numbers as text: shortest form with at most 15 significant digits, no
// trailing zeros, exponent form for very large or small values.
std::string number_text(double v);

// Rounds to the nearest whole number, halves to even (banker's rounding).
double round_half_even(double v);

// Parses a numeric text as the numeric test accepts it.
bool parse_number(std::string_view s, double& out);

// Parses "YYYY-MM-DD[ HH:MM[:SS]]" (also with "/") or "HH:MM[:SS]".
bool parse_date(std::string_view s, Date& out);

}  // namespace host
