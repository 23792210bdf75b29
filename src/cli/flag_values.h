#pragma once
// The values the commands' flags take, checked with a message that names the
// flag and what is wrong ("--listen: port 70000 is above 65535").
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

struct FlagError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value after the flag at args[i]; moves i onto it.
const std::string& flag_value(const std::vector<std::string>& args, std::size_t& i);

// A whole number from 0 to `max`.
long long count_value(std::string_view flag, std::string_view value, long long max = 999999999);

// "A-B": ids from A to B, A not above B.
struct IdRange {
    long long first, last;
};
IdRange id_range_value(std::string_view flag, std::string_view value);

// "ADDRESS:PORT" (the address may be empty or in brackets), port 0 to 65535.
std::string listen_value(std::string_view flag, std::string_view value);

}  // namespace orvane::cli
