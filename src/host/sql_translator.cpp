#include "host/sql_translator.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "host/text.h"

namespace host {
namespace {

// Raised for a statement shape the translator does not handle; the statement
// then goes to the engine unchanged.
struct Unsupported {};

// Deeper nesting than this is not a statement the library builds.
constexpr int kMaxDepth = 200;

// ---------------------------------------------------------------------------
// Tokens. Every character of the statement belongs to exactly one token, so
// joining the token texts gives the statement back.

enum class Kind { Space, Word, Number, String, Quoted, Bracket, Punct };

struct Token {
    Kind kind;
    std::string_view text;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_start(char c) { return is_alpha(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
bool is_word_char(char c) { return is_word_start(c) || is_digit(c) || c == '$'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Length of a literal or name from s[i] up to `close`, where a doubled `close`
// stands for itself ('it''s', [a]]b], "a""b").
std::size_t enclosed_length(std::string_view s, std::size_t i, char close) {
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != close) continue;
        if (j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1 - i;
    }
    throw Unsupported{};
}

// Whitespace, a "--" comment up to the end of the line, or a "/* */" comment.
std::size_t space_length(std::string_view s, std::size_t i) {
    if (s.substr(i, 2) == "--") {
        const std::size_t eol = s.find('\n', i);
        return (eol == std::string_view::npos ? s.size() : eol) - i;
    }
    if (s.substr(i, 2) == "/*") {
        const std::size_t stop = s.find("*/", i + 2);
        if (stop == std::string_view::npos) throw Unsupported{};
        return stop + 2 - i;
    }
    std::size_t j = i;
    while (j < s.size() && is_blank(s[j])) ++j;
    return j - i;
}

std::size_t digits_from(std::string_view s, std::size_t j) {
    while (j < s.size() && is_digit(s[j])) ++j;
    return j;
}

std::size_t number_length(std::string_view s, std::size_t i) {
    std::size_t j = digits_from(s, i);
    if (j < s.size() && s[j] == '.') j = digits_from(s, j + 1);
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && is_digit(s[k])) j = digits_from(s, k);
    }
    return j - i;
}

std::size_t word_length(std::string_view s, std::size_t i) {
    std::size_t j = i;
    while (j < s.size() && is_word_char(s[j])) ++j;
    return j - i;
}

std::size_t punct_length(std::string_view s, std::size_t i) {
    static constexpr std::string_view kPairs[] = {"<>", "!=", "<=", ">=", "||", "::"};
    for (std::string_view pair : kPairs)
        if (s.substr(i, 2) == pair) return 2;
    return 1;
}

Token next_token(std::string_view s, std::size_t i) {
    const char c = s[i];
    const std::string_view two = s.substr(i, 2);
    if (is_blank(c) || two == "--" || two == "/*") return {Kind::Space, s.substr(i, space_length(s, i))};
    if (c == '\'') return {Kind::String, s.substr(i, enclosed_length(s, i, '\''))};
    if (c == '"') return {Kind::Quoted, s.substr(i, enclosed_length(s, i, '"'))};
    if (c == '[') return {Kind::Bracket, s.substr(i, enclosed_length(s, i, ']'))};
    if (is_digit(c) || (c == '.' && i + 1 < s.size() && is_digit(s[i + 1])))
        return {Kind::Number, s.substr(i, number_length(s, i))};
    if (is_word_start(c)) return {Kind::Word, s.substr(i, word_length(s, i))};
    return {Kind::Punct, s.substr(i, punct_length(s, i))};
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < s.size();) {
        tokens.push_back(next_token(s, i));
        i += tokens.back().text.size();
    }
    return tokens;
}

// ---------------------------------------------------------------------------
// Function rewrites.

// A rendered call argument; `simple` when it needs no parentheses before a
// cast or an operator (a name, a literal, a call).
struct Arg {
    std::string sql;
    bool simple;
};
using Args = std::vector<Arg>;

std::string cast_to(const Arg& arg, std::string_view type) {
    std::string out = arg.simple ? arg.sql : "(" + arg.sql + ")";
    out += "::";
    out += type;
    return out;
}

// datediff(unit, a, b): the number of unit boundaries from a to b. Templates
// use {a}/{b} for the arguments, {ad}/{bd} and {at}/{bt} for them cast to date
// and timestamp. Weeks start on Sunday.
struct DateDiffRule {
    std::array<std::string_view, 3> units;
    std::string_view sqlite;
    std::string_view postgres;
};

constexpr DateDiffRule kDateDiff[] = {
    {{"d", "dd", "day"},
     "cast(julianday(date({b})) - julianday(date({a})) as integer)",
     "({bd} - {ad})"},
    {{"ww", "wk", "week"},
     "cast((julianday(date({b}, '-6 days', 'weekday 0')) - julianday(date({a}, '-6 days', 'weekday 0'))) / 7 "
     "as integer)",
     "((({bd} - extract(dow from {bd})::int) - ({ad} - extract(dow from {ad})::int)) / 7)"},
    {{"m", "mm", "month"},
     "((strftime('%Y', {b}) - strftime('%Y', {a})) * 12 + strftime('%m', {b}) - strftime('%m', {a}))",
     "((extract(year from {bt}) - extract(year from {at})) * 12 + extract(month from {bt}) - "
     "extract(month from {at}))::int"},
    {{"yyyy", "yy", "year"},
     "(strftime('%Y', {b}) - strftime('%Y', {a}))",
     "(extract(year from {bt}) - extract(year from {at}))::int"},
    {{"h", "hh", "hour"},
     "(strftime('%s', {b}) / 3600 - strftime('%s', {a}) / 3600)",
     "(floor(extract(epoch from {bt}) / 3600) - floor(extract(epoch from {at}) / 3600))::bigint"},
    {{"n", "mi", "minute"},
     "(strftime('%s', {b}) / 60 - strftime('%s', {a}) / 60)",
     "(floor(extract(epoch from {bt}) / 60) - floor(extract(epoch from {at}) / 60))::bigint"},
    {{"s", "ss", "second"},
     "(strftime('%s', {b}) - strftime('%s', {a}))",
     "(floor(extract(epoch from {bt})) - floor(extract(epoch from {at})))::bigint"},
};

// The unit may be written bare (d), or quoted as Access writes it ('d', "d").
const DateDiffRule& datediff_rule(std::string_view unit) {
    if (unit.size() >= 2 && (unit.front() == '\'' || unit.front() == '"') && unit.back() == unit.front())
        unit = unit.substr(1, unit.size() - 2);
    for (const DateDiffRule& rule : kDateDiff)
        for (std::string_view name : rule.units)
            if (iequals(unit, name)) return rule;
    throw Unsupported{};
}

std::string expand(std::string_view pattern, const Arg& a, const Arg& b) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const std::size_t open = pattern.find('{', i);
        if (open == std::string_view::npos) {
            out += pattern.substr(i);
            break;
        }
        const std::size_t close = pattern.find('}', open);
        out += pattern.substr(i, open - i);
        const std::string_view key = pattern.substr(open + 1, close - open - 1);
        const Arg& arg = key[0] == 'a' ? a : b;
        if (key.size() == 1) out += arg.sql;
        else out += cast_to(arg, key[1] == 'd' ? "date" : "timestamp");
        i = close + 1;
    }
    return out;
}

std::string datediff_sql(const Args& args, SqlDialect dialect) {
    const DateDiffRule& rule = datediff_rule(args[0].sql);
    return expand(dialect == SqlDialect::Sqlite ? rule.sqlite : rule.postgres, args[1], args[2]);
}

std::string now_sql(const Args&, SqlDialect dialect) {
    return dialect == SqlDialect::Sqlite ? "datetime('now','localtime')" : "localtimestamp(0)";
}

std::string today_sql(const Args&, SqlDialect dialect) {
    return dialect == SqlDialect::Sqlite ? "date('now','localtime')" : "current_date";
}

// IsNull(a, b) of SQL Server; IsNull(x) of Access is a test.
std::string isnull_sql(const Args& args, SqlDialect) {
    if (args.size() == 1) return "(" + args[0].sql + " is null)";
    return "coalesce(" + args[0].sql + ", " + args[1].sql + ")";
}

std::string length_sql(const Args& args, SqlDialect) { return "length(" + args[0].sql + ")"; }
std::string upper_sql(const Args& args, SqlDialect) { return "upper(" + args[0].sql + ")"; }
std::string lower_sql(const Args& args, SqlDialect) { return "lower(" + args[0].sql + ")"; }

struct FunctionRule {
    std::string_view name;
    std::size_t min_args;
    std::size_t max_args;
    std::string (*rewrite)(const Args&, SqlDialect);
};

// Calls with another number of arguments are left as written.
constexpr FunctionRule kFunctions[] = {
    {"getdate", 0, 0, now_sql},    {"now", 0, 0, now_sql},       {"date", 0, 0, today_sql},
    {"datediff", 3, 3, datediff_sql}, {"isnull", 1, 2, isnull_sql}, {"len", 1, 1, length_sql},
    {"ucase", 1, 1, upper_sql},    {"lcase", 1, 1, lower_sql},
};

const FunctionRule* function_rule(std::string_view name) {
    for (const FunctionRule& rule : kFunctions)
        if (iequals(rule.name, name)) return &rule;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Access day selection: `col like '%2026-1-5%'` matched the date text of one
// day. Returns that day as YYYY-MM-DD when the literal has this shape.

std::optional<std::string> day_of_pattern(std::string_view literal) {
    const std::string_view p = literal.substr(1, literal.size() - 2);
    if (p.size() < 2 || p.front() != '%' || p.back() != '%') return std::nullopt;
    const std::vector<std::string> parts = split(p.substr(1, p.size() - 2), "-");
    if (parts.size() != 3) return std::nullopt;
    const std::size_t max_len[] = {4, 2, 2};
    const std::size_t min_len[] = {4, 1, 1};
    int value[3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::string& part = parts[k];
        if (part.size() < min_len[k] || part.size() > max_len[k]) return std::nullopt;
        for (char c : part) {
            if (!is_digit(c)) return std::nullopt;
            value[k] = value[k] * 10 + (c - '0');
        }
    }
    if (value[1] < 1 || value[1] > 12 || value[2] < 1 || value[2] > 31) return std::nullopt;
    std::string day = parts[0] + "-";
    day += (value[1] < 10 ? "0" : "") + std::to_string(value[1]) + "-";
    day += (value[2] < 10 ? "0" : "") + std::to_string(value[2]);
    return day;
}

std::string day_condition(const std::string& column, const std::string& day, bool negated, SqlDialect dialect) {
    const std::string op = negated ? " <> " : " = ";
    if (dialect == SqlDialect::Sqlite) return "date(" + column + ")" + op + "'" + day + "'";
    return column + "::date" + op + "date '" + day + "'";
}

// ---------------------------------------------------------------------------
// Rewriting. render() turns a token range into the target dialect; the
// rewrite_* steps each recognise one construct at position i and advance it.

class Rewriter {
public:
    Rewriter(std::vector<Token> tokens, SqlDialect dialect)
        : tokens_(std::move(tokens)), partner_(tokens_.size(), kNone), dialect_(dialect) {
        match_parentheses();
    }

    std::string render_all() { return render(0, tokens_.size()); }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::vector<Token> tokens_;
    std::vector<std::size_t> partner_;  // index of the matching parenthesis
    SqlDialect dialect_;
    int depth_ = 0;

    void match_parentheses() {
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (is_punct(i, "(")) {
                open.push_back(i);
                if (open.size() > kMaxDepth) throw Unsupported{};
            } else if (is_punct(i, ")")) {
                if (open.empty()) throw Unsupported{};
                partner_[i] = open.back();
                partner_[open.back()] = i;
                open.pop_back();
            }
        }
        if (!open.empty()) throw Unsupported{};
    }

    bool is_punct(std::size_t i, std::string_view text) const {
        return i < tokens_.size() && tokens_[i].kind == Kind::Punct && tokens_[i].text == text;
    }
    bool is_word(std::size_t i, std::string_view word) const {
        return i < tokens_.size() && tokens_[i].kind == Kind::Word && iequals(tokens_[i].text, word);
    }
    bool is_name(std::size_t i) const {
        const Kind k = tokens_[i].kind;
        return k == Kind::Word || k == Kind::Bracket || k == Kind::Quoted;
    }

    // First non-space token at or after i (end when there is none).
    std::size_t solid_from(std::size_t i, std::size_t end) const {
        while (i < end && tokens_[i].kind == Kind::Space) ++i;
        return i;
    }
    // One past the last non-space token of [begin, end).
    std::size_t solid_end(std::size_t begin, std::size_t end) const {
        while (end > begin && tokens_[end - 1].kind == Kind::Space) --end;
        return end;
    }

    std::string render(std::size_t begin, std::size_t end) {
        if (++depth_ > kMaxDepth) throw Unsupported{};
        std::string out;
        for (std::size_t i = begin; i < end;) {
            if (rewrite_select_top(i, end, out) || rewrite_delete_star(i, end, out) || rewrite_call(i, end, out) ||
                rewrite_day_match(i, end, out) || rewrite_identity(i, end, out))
                continue;
            out += token_sql(i);
            ++i;
        }
        --depth_;
        return out;
    }

    std::string token_sql(std::size_t i) const {
        const Token& t = tokens_[i];
        if (t.kind == Kind::Bracket) return bracket_name(t.text);
        if (t.kind != Kind::Word) return std::string(t.text);
        if (iequals(t.text, "true")) return "1";
        if (iequals(t.text, "false")) return "0";
        // Access and SQL Server compare text without regard to case. A
        // written pattern without letters that have case (Chinese text, say)
        // keeps LIKE, which PostgreSQL matches several times faster.
        if (dialect_ == SqlDialect::Postgres && iequals(t.text, "like") && !caseless_pattern_after(i))
            return (t.text[0] == 'L' ? "I" : "i") + std::string(t.text);
        return std::string(t.text);
    }

    // Whether the token after `i` (past spaces) is a string literal whose
    // characters are all without case: ASCII other than letters, and the
    // scripts from CJK radicals to Hangul (U+2E80 to U+D7FF).
    bool caseless_pattern_after(std::size_t i) const {
        std::size_t k = i + 1;
        while (k < tokens_.size() && tokens_[k].kind == Kind::Space) ++k;
        if (k >= tokens_.size() || tokens_[k].kind != Kind::String) return false;
        for (char32_t c : code_points(tokens_[k].text)) {
            const bool ascii_caseless = c < 0x80 && !std::isalpha(static_cast<int>(c));
            if (!ascii_caseless && !(c >= 0x2E80 && c <= 0xD7FF)) return false;
        }
        return true;
    }

    // SQLite reads [name] itself (and reports an unknown one, where a "name"
    // could silently become a string). PostgreSQL gets "name" in lower case,
    // the case its unquoted names fold to.
    std::string bracket_name(std::string_view text) const {
        const std::string name = replace_all(text.substr(1, text.size() - 2), "]]", "]");
        if (dialect_ == SqlDialect::Sqlite && name.find(']') == std::string::npos) return std::string(text);
        const std::string folded = dialect_ == SqlDialect::Postgres ? lower(name) : name;
        return "\"" + replace_all(folded, "\"", "\"\"") + "\"";
    }

    // select [distinct] top n ... → select [distinct] ... limit n, the limit
    // closing the select's own scope (a sub-select ends at its parenthesis).
    bool rewrite_select_top(std::size_t& i, std::size_t end, std::string& out) {
        if (!is_word(i, "select")) return false;
        std::size_t top = solid_from(i + 1, end);
        if (is_word(top, "distinct") || is_word(top, "all")) top = solid_from(top + 1, end);
        if (!is_word(top, "top")) return false;
        std::size_t after = 0;
        const std::optional<std::string_view> count = top_count(top, end, after);
        if (!count) return false;  // "top" is a column name here
        const std::size_t body = solid_from(after, end);
        if (is_word(body, "percent") || is_word(body, "with")) throw Unsupported{};
        const std::size_t scope_end = select_scope_end(body, end);
        const std::size_t last = solid_end(body, scope_end);
        out += tokens_[i].text;
        out += render(i + 1, top);
        out += render(body, last);
        out += " limit ";
        out += *count;
        out += render(last, scope_end);
        i = scope_end;
        return true;
    }

    // The n of "top n" or "top (n)"; `after` is set past it.
    std::optional<std::string_view> top_count(std::size_t top, std::size_t end, std::size_t& after) const {
        std::size_t j = solid_from(top + 1, end);
        const bool parenthesised = is_punct(j, "(");
        if (parenthesised) j = solid_from(j + 1, end);
        if (j >= end || tokens_[j].kind != Kind::Number ||
            tokens_[j].text.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        after = j + 1;
        if (parenthesised) {
            after = solid_from(after, end);
            if (!is_punct(after, ")")) return std::nullopt;
            ++after;
        }
        return tokens_[j].text;
    }

    std::size_t select_scope_end(std::size_t from, std::size_t end) const {
        for (std::size_t j = from; j < end; ++j) {
            if (is_punct(j, "(")) {
                if (partner_[j] >= end) return end;
                j = partner_[j];
            } else if (is_punct(j, ")") || is_punct(j, ";")) {
                return j;
            } else if (is_word(j, "union") || is_word(j, "intersect") || is_word(j, "except")) {
                throw Unsupported{};  // the limit would need a sub-query of its own
            }
        }
        return end;
    }

    // A counter column, "int IDENTITY (1, 1)": SQLite's INTEGER (with PRIMARY
    // KEY it numbers new rows itself), PostgreSQL's identity column.
    bool rewrite_identity(std::size_t& i, std::size_t end, std::string& out) {
        if (!is_word(i, "int") && !is_word(i, "integer")) return false;
        const std::size_t identity = solid_from(i + 1, end);
        if (!is_word(identity, "identity")) return false;
        std::size_t after = solid_from(identity + 1, end);
        if (is_punct(after, "(")) {
            if (partner_[after] >= end) return false;
            after = partner_[after] + 1;
        }
        out += dialect_ == SqlDialect::Sqlite ? "INTEGER" : "integer GENERATED BY DEFAULT AS IDENTITY";
        i = after;
        return true;
    }

    // Access's "delete * from" → "delete from".
    bool rewrite_delete_star(std::size_t& i, std::size_t end, std::string& out) {
        if (!is_word(i, "delete")) return false;
        const std::size_t star = solid_from(i + 1, end);
        if (!is_punct(star, "*")) return false;
        const std::size_t from = solid_from(star + 1, end);
        if (!is_word(from, "from")) return false;
        out += tokens_[i].text;
        out += star == i + 1 ? " " : render(i + 1, star);
        i = from;
        return true;
    }

    bool rewrite_call(std::size_t& i, std::size_t end, std::string& out) {
        if (tokens_[i].kind != Kind::Word || (i > 0 && is_punct(i - 1, "."))) return false;
        const FunctionRule* rule = function_rule(tokens_[i].text);
        if (!rule) return false;
        const std::size_t open = solid_from(i + 1, end);
        if (!is_punct(open, "(")) return false;
        const std::size_t close = partner_[open];
        if (close >= end) return false;
        Args args = call_args(open, close);
        if (args.size() < rule->min_args || args.size() > rule->max_args) return false;
        out += rule->rewrite(args, dialect_);
        i = close + 1;
        return true;
    }

    Args call_args(std::size_t open, std::size_t close) {
        Args args;
        if (solid_from(open + 1, close) == close) return args;
        std::size_t start = open + 1;
        for (std::size_t j = start; j <= close; ++j) {
            if (j < close && is_punct(j, "(")) {
                j = partner_[j];
            } else if (j == close || is_punct(j, ",")) {
                args.push_back(call_arg(start, j));
                start = j + 1;
            }
        }
        return args;
    }

    Arg call_arg(std::size_t begin, std::size_t end) {
        const std::size_t first = solid_from(begin, end);
        const std::size_t last = solid_end(first, end);
        if (first == last) throw Unsupported{};  // an empty argument
        return {render(first, last), is_simple(first, last)};
    }

    // A single token, a qualified name, or one call.
    bool is_simple(std::size_t first, std::size_t last) const {
        if (last - first == 1) return true;
        if (name_chain_end(first, last) == last) return true;
        const std::size_t open = solid_from(first + 1, last);
        return tokens_[first].kind == Kind::Word && is_punct(open, "(") && partner_[open] == last - 1;
    }

    // One past a name such as a, [a], t.a, [t].[a]; `i` when i is no name.
    std::size_t name_chain_end(std::size_t i, std::size_t end) const {
        if (i >= end || !is_name(i)) return i;
        std::size_t j = i + 1;
        while (j + 1 < end && is_punct(j, ".") && is_name(j + 1)) j += 2;
        return j;
    }

    bool rewrite_day_match(std::size_t& i, std::size_t end, std::string& out) {
        if ((i > 0 && is_punct(i - 1, ".")) || is_word(i, "not")) return false;
        const std::size_t column_end = name_chain_end(i, end);
        if (column_end == i) return false;
        std::size_t k = solid_from(column_end, end);
        const bool negated = is_word(k, "not");
        if (negated) k = solid_from(k + 1, end);
        if (!is_word(k, "like")) return false;
        const std::size_t literal = solid_from(k + 1, end);
        if (literal >= end || tokens_[literal].kind != Kind::String) return false;
        const std::optional<std::string> day = day_of_pattern(tokens_[literal].text);
        if (!day) return false;
        out += day_condition(render(i, column_end), *day, negated, dialect_);
        i = literal + 1;
        return true;
    }
};

}  // namespace

std::string translate_sql(std::string_view statement, SqlDialect dialect) {
    try {
        return Rewriter(tokenize(statement), dialect).render_all();
    } catch (const Unsupported&) {
        return std::string(statement);
    }
}

SqlTranslator::SqlTranslator(SqlDialect dialect, std::size_t capacity)
    : dialect_(dialect), capacity_(capacity == 0 ? 1 : capacity) {}

std::string SqlTranslator::translate(std::string_view statement) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(statement); it != cache_.end()) return it->second;
    }
    std::string sql = translate_sql(statement, dialect_);  // outside the lock: other callers go on
    std::lock_guard lock(mutex_);
    if (cache_.size() >= capacity_) cache_.clear();
    cache_.emplace(statement, sql);
    return sql;
}

}  // namespace host
