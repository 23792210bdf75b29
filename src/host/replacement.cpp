/*
 * Parses a replacement string into pieces once and replays them for every match. The constructor
 * alternates between copying text up to the next '$' and letting read_dollar consume one dollar
 * sequence and report its byte length. Runs of adjacent literal text merge into a single piece.
 */
#include "host/replacement.h"

namespace host {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Replacement::Replacement(std::string_view text, std::size_t group_count) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t dollar = text.find('$', i);
        // With no '$' left, the rest of the text is one literal.
        if (dollar == std::string_view::npos) dollar = text.size();
        add_literal(text.substr(i, dollar - i));
        i = dollar;
        if (i < text.size()) i += read_dollar(text, i, group_count);
    }
}

std::size_t Replacement::read_dollar(std::string_view text, std::size_t i, std::size_t group_count) {
    // A '$' at the very end sees '\0', matches no case and becomes a literal "$".
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (next) {
        case '$': add_literal("$"); return 2;
        // Group 0 is the whole match, which is always set.
        case '&': pieces_.push_back({Kind::Group, {}, 0}); return 2;
        case '`': pieces_.push_back({Kind::Before, {}, 0}); return 2;
        case '\'': pieces_.push_back({Kind::After, {}, 0}); return 2;
        default: break;
    }
    if (is_digit(next)) {
        // Two digits when that group exists, else one.
        const char second = i + 2 < text.size() ? text[i + 2] : '\0';
        // For example, with 12 groups "$12" takes group 12 and 3 bytes. With 3 groups it takes
        // group 1 and 2 bytes, and the constructor loop reads "2" as text.
        if (is_digit(second)) {
            const std::size_t two = static_cast<std::size_t>((next - '0') * 10 + (second - '0'));
            if (two >= 1 && two <= group_count) {
                pieces_.push_back({Kind::Group, {}, two});
                return 3;
            }
        }
        const auto one = static_cast<std::size_t>(next - '0');
        // "$0" and a "$5" beyond the group count both fall through to a literal dollar.
        if (one >= 1 && one <= group_count) {
            pieces_.push_back({Kind::Group, {}, one});
            return 2;
        }
    }
    // Only the '$' is consumed, so the next character is read again as ordinary text.
    add_literal("$");
    return 1;
}

void Replacement::add_literal(std::string_view s) {
    if (s.empty()) return;
    // "a$$b" ends as one Literal piece "a$b", not three.
    if (pieces_.empty() || pieces_.back().kind != Kind::Literal) pieces_.push_back({Kind::Literal, {}, 0});
    pieces_.back().literal.append(s);
}

void Replacement::append_to(std::string& out, std::string_view subject, const MatchSpans& m) const {
    for (const auto& p : pieces_) {
        switch (p.kind) {
            case Kind::Literal: out += p.literal; break;
            case Kind::Group:
                if (m.is_set(p.group)) out += m.text(subject, p.group);  // an unset group adds nothing
                break;
            // Before and After measure from the whole subject, not from the previous match.
            case Kind::Before: out += subject.substr(0, m.begin(0)); break;
            case Kind::After: out += subject.substr(m.end(0)); break;
        }
    }
}

}  // namespace host
