/*
 * Checks the values that command-line flags take, and turns each problem into a FlagError whose
 * message starts with the flag's name. flag_value moves the caller's index onto the value.
 * count_value and listen_value share number_problem, which gives an empty string when the digits
 * fit and otherwise the reason. id_range_value splits at the first dash and passes each side to
 * count_value.
 */
#include "cli/flag_values.h"

#include <algorithm>

namespace orvane::cli {

namespace {
std::string quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

bool digits_only(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Digits only, at most `max`; an empty result for anything else.
std::string number_problem(std::string_view value, long long max, long long& number) {
    if (!digits_only(value)) return quoted(value) + " is not a whole number";
    // Leading zeros do not count towards the length.
    const auto first = std::min(value.find_first_not_of('0'), value.size() - 1);
    // Capping the significant digits at 18 keeps std::stoll within long long range. The length
    // test comes first, so an over-long value is never parsed.
    if (value.size() - first > 18 || (number = std::stoll(std::string(value.substr(first)))) > max)
        return std::string(value) + " is above " + std::to_string(max);
    return {};
}

std::string flag_message(std::string_view flag, const std::string& problem) { return std::string(flag) + ": " + problem; }
}  // namespace

const std::string& flag_value(const std::vector<std::string>& args, std::size_t& i) {
    // The flag is the last argument, so no value follows; `i` is left unmoved.
    if (i + 1 >= args.size()) throw FlagError(args[i] + " needs a value");
    return args[++i];
}

long long count_value(std::string_view flag, std::string_view value, long long max) {
    long long number = 0;
    const std::string problem = number_problem(value, max, number);
    if (!problem.empty()) throw FlagError(flag_message(flag, problem));
    return number;
}

IdRange id_range_value(std::string_view flag, std::string_view value) {
    const auto dash = value.find('-');
    // Each side must be non-empty digits, so "-5", "5-" and "1-2-3" are all rejected here.
    if (dash == std::string_view::npos || !digits_only(value.substr(0, dash)) || !digits_only(value.substr(dash + 1)))
        throw FlagError(flag_message(flag, quoted(value) + " is not a range of ids like 1-500"));
    // Each id is also held to count_value's default maximum.
    const IdRange range{count_value(flag, value.substr(0, dash)), count_value(flag, value.substr(dash + 1))};
    if (range.first > range.last)
        throw FlagError(flag_message(flag, std::string(value) + " starts above its end (write the smaller id first)"));
    return range;
}

std::string listen_value(std::string_view flag, std::string_view value) {
    // Using the last colon lets "[::1]:8080" pass. A bare "[::1]" fails because its last colon
    // sits inside the brackets.
    const auto colon = value.rfind(':'), bracket = value.rfind(']');
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
        throw FlagError(flag_message(flag, quoted(value) + " needs the form ADDRESS:PORT, e.g. 127.0.0.1:8080"));
    long long port = 0;
    const std::string problem = number_problem(value.substr(colon + 1), 65535, port);
    if (!problem.empty()) throw FlagError(flag_message(flag, "port " + problem));
    // Only the port is checked. The whole text is returned unchanged, with an empty address such
    // as ":8080" allowed.
    return std::string(value);
}

}  // namespace orvane::cli
