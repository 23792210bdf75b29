#pragma once
// RegExp: the script runtime's regular-expression object. Pages set Pattern
// and the flags, then call Test, Replace or Execute. Texts are UTF-8;
// positions and lengths it reports count characters.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/dispatch.h"
#include "host/regex_program.h"
#include "host/regexp_match.h"

namespace host {

class RegExp : public Dispatchable<RegExp> {
public:
    std::string_view class_name() const override { return "RegExp"; }
    static const Members<RegExp>& members();

    std::string Pattern;
    bool IgnoreCase = false;
    bool Global = false;  // every match instead of the first only
    bool Multiline = false;

    // Whether the pattern matches anywhere in `subject` (Global plays no part).
    bool Test(std::string_view subject) const;
    // `subject` with the first match (every match with Global) replaced.
    // The replacement understands $1..$99, $&, $`, $' and $$.
    std::string Replace(std::string_view subject, std::string_view replacement) const;
    std::shared_ptr<MatchCollection> Execute(std::string_view subject) const;

private:
    // The compiled pattern, built on first use and again after Pattern or a
    // flag that changes the compiled form has changed.
    const RegexProgram& program() const;

    struct Compiled {
        std::string pattern;
        RegexProgram::Flags flags;
        RegexProgram program;
    };
    mutable std::optional<Compiled> compiled_;
};

}  // namespace host
