/*
 * Gives RegExp its three operations on one lazily compiled RegexProgram, plus the member table
 * that exposes Pattern, the flags and the methods to scripts. Test, Replace and Execute each start
 * with program(), which compiles again only when Pattern, IgnoreCase or Multiline differ from the
 * cached copy. Global is read on every call and never forces a compile. Replace copies the text
 * between matches and expands the replacement for each match. Execute turns byte spans into Match
 * objects with character positions.
 */
#include "host/regexp.h"

#include "host/replacement.h"
#include "host/text.h"

namespace host {

const RegexProgram& RegExp::program() const {
    const RegexProgram::Flags flags{IgnoreCase, Multiline};
    if (!compiled_ || compiled_->pattern != Pattern || !(compiled_->flags == flags)) {
        // The reset has to come before the build: if RegexProgram's constructor throws, compiled_
        // is left empty, so the next call compiles again rather than running the previous pattern.
        compiled_.reset();  // a bad pattern leaves nothing stale behind
        compiled_.emplace(Compiled{Pattern, flags, RegexProgram(Pattern, flags)});
    }
    return compiled_->program;
}

bool RegExp::Test(std::string_view subject) const {
    bool found = false;
    // With all set to false, scan stops after the first match, so the callback's return value does
    // not matter here.
    program().scan(subject, false, [&](const MatchSpans&) { return found = true; });
    return found;
}

std::string RegExp::Replace(std::string_view subject, std::string_view replacement) const {
    const RegexProgram& prog = program();
    // Built once per call with the group count, so a $n that names no group stays literal text.
    const Replacement expander(replacement, prog.group_count());
    std::string out;
    std::size_t copied = 0;
    prog.scan(subject, Global, [&](const MatchSpans& m) {
        // copied is the byte end of the previous match. For example, with subject "a1b2", pattern
        // \d, replacement "#" and Global: the first match appends "a#" and sets copied to 2, and
        // the second appends "b#" and sets it to 4.
        out.append(subject, copied, m.begin(0) - copied);
        expander.append_to(out, subject, m);
        copied = m.end(0);
        return true;
    });
    // Appends the tail after the last match, or the whole subject when nothing matched.
    out.append(subject, copied);
    return out;
}

std::shared_ptr<MatchCollection> RegExp::Execute(std::string_view subject) const {
    std::vector<std::shared_ptr<Match>> matches;
    // Characters before `counted`, kept as we go so long inputs are counted once.
    std::size_t counted = 0;
    std::size_t chars = 0;
    program().scan(subject, Global, [&](const MatchSpans& m) {
        // Only the new stretch since the previous match start is counted, so each byte is counted
        // at most once. For "é1x2" matching digits: "1" at byte 2 gives chars 1, and "2" at byte 4
        // adds the count of "1x", giving 3.
        chars += char_count(subject.substr(counted, m.begin(0) - counted));
        counted = m.begin(0);
        std::vector<Variant> groups;
        for (std::size_t i = 1; i < m.count(); ++i)
            groups.push_back(m.is_set(i) ? Variant(std::string(m.text(subject, i))) : Variant());
        std::string value(m.text(subject, 0));
        const auto length = static_cast<long>(char_count(value));
        matches.push_back(
            std::make_shared<Match>(std::move(value), static_cast<long>(chars), length, std::move(groups)));
        return true;
    });
    return std::make_shared<MatchCollection>(std::move(matches));
}

const Members<RegExp>& RegExp::members() {
    // The function-local static builds the table on the first call only.
    static const Members<RegExp> table = [] {
        Members<RegExp> m;
        m.var("Pattern", &RegExp::Pattern);
        m.var("IgnoreCase", &RegExp::IgnoreCase);
        m.var("Global", &RegExp::Global);
        m.var("Multiline", &RegExp::Multiline);
        m.method("Test", [](RegExp& self, std::span<Variant> args) {
            return Variant(self.Test(arg(args, 0).text()));
        });
        m.method("Replace", [](RegExp& self, std::span<Variant> args) {
            return Variant(self.Replace(arg(args, 0).text(), arg(args, 1).text()));
        });
        m.method("Execute", [](RegExp& self, std::span<Variant> args) {
            return Variant(self.Execute(arg(args, 0).text()));
        });
        return m;
    }();
    return table;
}

}  // namespace host
