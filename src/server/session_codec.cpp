/*
 * Turns a map of session values into tab-separated lines and back. Each value passes through
 * encoded to get a kind letter and a text. The name and the text are escaped, so tabs, newlines
 * and backslashes inside them cannot split a line or a field. Decoding splits on newlines, takes
 * the kind letter from a fixed place between two tabs, unescapes, and rebuilds the value through
 * decoded. A kind with no letter is skipped when encoding, and a line that does not parse is
 * skipped when decoding, so a round trip keeps only the kinds encoded lists.
 */
#include "server/session_codec.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace server {

using host::Variant;

namespace {

// A backslash becomes two backslashes, and tab, newline and carriage return become a backslash
// followed by t, n or r. The output then holds no tab or newline and can sit inside a
// tab-separated line.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Any letter other than t, n or r stands for itself, so a doubled backslash turns back
        // into one.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::string exact(double d) {
    char buffer[32];
    // Seventeen significant digits are enough for a double to read back to the same value through
    // from_chars.
    std::snprintf(buffer, sizeof buffer, "%.17g", d);
    return buffer;
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Each byte gives two lowercase digits, high nibble first: byte 0x3A becomes "3a".
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

std::optional<std::string> unhex(std::string_view text) {
    // An odd length cannot be whole bytes. Each from_chars call is bounded to two characters and
    // must consume both, so a pair that is not two hex digits fails the whole text.
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" fails instead of giving 12, and an empty text
    // fails too.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kind letter and the value's text; nothing for a kind that does not travel.
std::optional<std::pair<char, std::string>> encoded(const Variant& v) {
    // Each travelling kind maps to one letter. Integer is written through to_int16 and Long
    // through to_long.
    switch (v.type()) {
    case Variant::Type::Null: return std::pair('N', std::string());
    case Variant::Type::Boolean: return std::pair('B', std::string(v.to_bool() ? "1" : "0"));
    case Variant::Type::Integer: return std::pair('I', std::to_string(v.to_int16()));
    case Variant::Type::Long: return std::pair('L', std::to_string(v.to_long()));
    case Variant::Type::Double: return std::pair('D', exact(v.to_double()));
    case Variant::Type::String: return std::pair('S', v.to_string());
    case Variant::Type::Date: return std::pair('T', exact(v.to_date().serial));
    case Variant::Type::Bytes: return std::pair('Y', hex(v.bytes()));
    default: return std::nullopt;
    }
}

// An unknown letter, or a number that does not parse, falls through to nullopt, and the caller
// then drops the line. For B, any text other than "1" gives false.
std::optional<Variant> decoded(char kind, const std::string& text) {
    switch (kind) {
    case 'N': return Variant::null();
    case 'B': return Variant(text == "1");
    case 'I':
        if (auto n = number<std::int16_t>(text)) return Variant(*n);
        break;
    case 'L':
        if (auto n = number<std::int32_t>(text)) return Variant(static_cast<int>(*n));
        break;
    case 'D':
        if (auto d = number<double>(text)) return Variant(*d);
        break;
    case 'S': return Variant(text);
    case 'T':
        if (auto d = number<double>(text)) return Variant(host::Date{*d});
        break;
    case 'Y':
        if (auto bytes = unhex(text)) return Variant(host::ByteString{std::move(*bytes)});
        break;
    }
    return std::nullopt;
}

}  // namespace

// Lines come out in map order (names compared by host::ILess), each ending in a newline, so an
// empty map gives an empty text.
std::string encode_session_values(const SessionValues& values) {
    std::string out;
    for (const auto& [name, value] : values) {
        const auto item = encoded(value);
        if (!item) continue;
        out += escaped(name) + '\t' + item->first + '\t' + escaped(item->second) + '\n';
    }
    return out;
}

SessionValues decode_session_values(std::string_view text) {
    SessionValues values;
    for (const auto& line : host::split(text, "\n")) {
        const auto first = line.find('\t');
        // A line needs a tab, exactly one kind character after it and a second tab right after
        // that. In "cart<tab>S<tab>3 items", first is 4, the kind 'S' is at 5, the second tab at
        // 6, and the value starts at 7. An empty line has no tab and is skipped.
        if (first == std::string::npos || first + 2 >= line.size() || line[first + 2] != '\t') continue;
        // A later line with the same name replaces an earlier one.
        if (auto value = decoded(line[first + 1], unescaped(std::string_view(line).substr(first + 3))))
            values.insert_or_assign(unescaped(std::string_view(line).substr(0, first)), std::move(*value));
    }
    return values;
}

}  // namespace server
