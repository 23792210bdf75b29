/*
 * Escapes stored field values for the place they are written: element text and quoted attributes
 * (text, attr), XML (xml), script string literals (script_string) and link addresses (url, gated
 * by linkable). text and attr choose the flags of escape_markup by Kind. Text escapes every markup
 * character, while Encoded keeps the back end's character references and "<BR>" breaks. plain goes
 * the other way through markup_text, which drops tags and decodes references with referenced.
 */
#include "kernel/escape.h"

#include "host/text.h"

namespace orvane::escape {

namespace {

// The markup characters of a quoted attribute or element text; "&" only
// for text that holds no character references of its own.
std::string escape_markup(std::string_view value, bool ampersand, bool keep_breaks) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case '<':
                // The line breaks the back end's encoders write.
                if (keep_breaks && value.size() - i >= 4 && host::iequals(value.substr(i, 4), "<BR>")) {
                    out += value.substr(i, 4);
                    // Copies the four characters as written and moves past them: i += 3 plus the
                    // loop's ++i skips the whole "<BR>", in any letter case.
                    i += 3;
                } else {
                    out += "&lt;";
                }
                break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // With ampersand false an existing reference survives, so "a&amp;b" stays as it is;
            // with true it becomes "a&amp;amp;b".
            case '&': out += ampersand ? "&amp;" : "&"; break;
            default: out += c;
        }
    }
    return out;
}

// Bytes below space, and DEL; bytes 0x80 and above, which belong to UTF-8 sequences, never count.
bool is_control(unsigned char c) { return c < ' ' || c == 0x7f; }

// The character a reference names ("amp", "#39", "#x4e2d"); 0 for one it does not know.
char32_t referenced(std::string_view name) {
    static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", U'&'},        {"lt", U'<'},         {"gt", U'>'},         {"quot", U'"'},        {"apos", U'\''},
        {"nbsp", U' '},       {"copy", U'\u00a9'},  {"reg", U'\u00ae'},   {"middot", U'\u00b7'}, {"hellip", U'\u2026'},
        {"ldquo", U'\u201c'}, {"rdquo", U'\u201d'}, {"mdash", U'\u2014'},
    };
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // At most seven digits, so the value cannot overflow char32_t before the range check:
        // seven hex digits top out at 0xFFFFFFF.
        if (digits.empty() || digits.size() > 7) return 0;
        char32_t cp = 0;
        for (const char c : digits) {
            const int d = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
            if (d < 0) return 0;
            cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        }
        // Values past the Unicode range read as unknown, and "#0" yields 0 too, so the caller
        // keeps either as text; "#x4e2d" gives 0x4E2D.
        return cp <= 0x10ffff ? cp : 0;
    }
    // Named references match without regard to case, so "AMP" works like "amp".
    for (const auto& [n, cp] : kNamed)
        if (host::iequals(n, name)) return cp;
    return 0;
}

// Markup read as text: tags dropped (those that break a line leave one),
// character references decoded.
std::string markup_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '<') {
            const auto end = value.find('>', i);
            // A "<" with no later ">" ends the output there, and the rest of the value is dropped.
            if (end == std::string_view::npos) break;
            std::string tag = host::lower(std::string(value.substr(i + 1, end - i - 1)));
            if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
            // The tag name is lowercased, loses a leading "/" and is cut at the first space, slash
            // or line break, so "<BR/>" and "</P>" give "br" and "p" and each adds a line break.
            const std::string name = tag.substr(0, tag.find_first_of(" /\t\r\n"));
            if (name == "br" || name == "p" || name == "div" || name == "li" || name == "tr") out += '\n';
            i = end;
        } else if (c == '&') {
            const auto end = value.find(';', i);
            const char32_t cp =
                end == std::string_view::npos || end - i > 10 ? 0 : referenced(value.substr(i + 1, end - i - 1));
            if (cp == 0) {
                out += c;
                // An unknown reference keeps its "&", and scanning goes on with the next
                // character, so its name is copied as plain text.
                continue;
            }
            host::append_utf8(out, cp);
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string text(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::Text: return escape_markup(value, true, false);
        case Kind::Encoded: return escape_markup(value, false, true);
        case Kind::Html: return std::string(value);
        case Kind::Url: return url(value);
    }
    // Reached only by a value outside the four enumerators, which yields empty text.
    return {};
}

std::string attr(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::Text: return escape_markup(value, true, false);
        // Encoded and Html both keep "&" so character references survive, but Html's tags become
        // escaped text here.
        case Kind::Encoded:
        case Kind::Html: return escape_markup(value, false, false);
        case Kind::Url: return url(value);
    }
    return {};
}

std::string plain(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::Encoded:
        case Kind::Html:
            return markup_text(value);
        case Kind::Text:
        case Kind::Url:
            break;
    }
    return std::string(value);
}

std::string xml(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '&':
                out += "&amp;";
                break;
            default:
                // Tab, line feed and carriage return are kept and other control bytes dropped;
                // bytes 0x80 and above are copied as they are.
                if (c == '\n' || c == '\t' || c == '\r' || !is_control(static_cast<unsigned char>(c))) out += c;
        }
    }
    return out;
}

bool linkable(std::string_view address) {
    // Browsers drop tabs and line breaks inside an address ("java\tscript:").
    for (unsigned char c : address)
        if (is_control(c)) return false;
    // Trimmed only after the control check, so a control byte anywhere in the address rejects it.
    const std::string trimmed = host::trim(address);
    const std::string_view a = trimmed;
    if (a.empty()) return false;
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    // Two leading slashes or backslashes in any mix ("//x", "\\x", "/\x") name another host.
    if (a.size() >= 2 && slash(a[0]) && slash(a[1])) return false;  // another host
    const auto colon = a.find(':');
    if (colon == std::string_view::npos || colon > a.find_first_of("/\\?#")) return true;  // no scheme
    const std::string_view scheme = a.substr(0, colon);
    return host::iequals(scheme, "http") || host::iequals(scheme, "https");
}

// Escaped as Text, so "&" in a query becomes "&amp;" inside href or src.
std::string url(std::string_view address) { return linkable(address) ? escape_markup(address, true, false) : ""; }

std::string script_string(std::string_view value, char quote) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const std::string_view rest = value.substr(i);
        // Only the chosen quote is escaped; the other one passes as it is.
        if (c == '\\' || c == quote) {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if ((rest.size() >= 8 && host::iequals(rest.substr(0, 8), "</script")) || rest.starts_with("<!--")) {
            out += "<\\";  // "<\/script", "<\!--": the same string, no end of the element
        } else if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
            out += rest.starts_with("\u2028") ? "\\u2028" : "\\u2029";
            // Each of these characters is three UTF-8 bytes, so i += 2 plus ++i consumes all of
            // them; JavaScript source treats them as line terminators.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace orvane::escape
