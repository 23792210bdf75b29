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
                    i += 3;
                } else {
                    out += "&lt;";
                }
                break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '&': out += ampersand ? "&amp;" : "&"; break;
            default: out += c;
        }
    }
    return out;
}

bool is_control(unsigned char c) { return c < ' ' || c == 0x7f; }

}  // namespace

std::string text(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::Text: return escape_markup(value, true, false);
        case Kind::Encoded: return escape_markup(value, false, true);
        case Kind::Html: return std::string(value);
        case Kind::Url: return url(value);
    }
    return {};
}

std::string attr(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::Text: return escape_markup(value, true, false);
        case Kind::Encoded:
        case Kind::Html: return escape_markup(value, false, false);
        case Kind::Url: return url(value);
    }
    return {};
}

bool linkable(std::string_view address) {
    // Browsers drop tabs and line breaks inside an address ("java\tscript:").
    for (unsigned char c : address)
        if (is_control(c)) return false;
    const std::string trimmed = host::trim(address);
    const std::string_view a = trimmed;
    if (a.empty()) return false;
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    if (a.size() >= 2 && slash(a[0]) && slash(a[1])) return false;  // another host
    const auto colon = a.find(':');
    if (colon == std::string_view::npos || colon > a.find_first_of("/\\?#")) return true;  // no scheme
    const std::string_view scheme = a.substr(0, colon);
    return host::iequals(scheme, "http") || host::iequals(scheme, "https");
}

std::string url(std::string_view address) { return linkable(address) ? escape_markup(address, true, false) : ""; }

std::string script_string(std::string_view value, char quote) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const std::string_view rest = value.substr(i);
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
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace orvane::escape
