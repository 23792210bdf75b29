#pragma once
// The replacement text of RegExp.Replace, read once into pieces: literal
// text, a group ($1..$99), the whole match ($&), the text before ($`) or
// after ($') it. "$$" is a dollar; any other "$" stays as written, and so
// does a group number the pattern does not have.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/regex_program.h"

namespace host {

class Replacement {
public:
    Replacement(std::string_view text, std::size_t group_count);

    // Appends the replacement for match `m` of `subject` to `out`.
    void append_to(std::string& out, std::string_view subject, const MatchSpans& m) const;

private:
    enum class Kind { Literal, Group, Before, After };
    struct Piece {
        Kind kind;
        std::string literal;    // Literal
        std::size_t group = 0;  // Group (0 is the whole match)
    };

    // Reads the "$..." at `text[i]`; returns how many bytes it took.
    std::size_t read_dollar(std::string_view text, std::size_t i, std::size_t group_count);
    void add_literal(std::string_view s);

    std::vector<Piece> pieces_;
};

}  // namespace host
