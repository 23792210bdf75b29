#pragma once
// Operations on the rows ticked in a list, chosen by the posted `type` or
// `action` value from a table: one statement per value.
#include <span>
#include <string_view>
#include <vector>

#include "kernel/download_cls.h"

namespace orvane::kit {

// "{ids}" in the statement stands for the ticked ids, "{now}" for the
// database's "now" (the kernel's SqlString).
struct BatchStatement {
    std::string_view value;  // "del"
    std::string_view statement;
};

// The entry of `table` for `value` (exact match); nothing for any other value.
const BatchStatement* find_batch(std::span<const BatchStatement> table, std::string_view value);

// Runs the entry over `ids` through the kernel; nothing happens for no ids.
// Returns whether the statement ran.
bool run_batch(DownLoad_Cls& kernel, const BatchStatement& entry, const std::vector<long>& ids);

}  // namespace orvane::kit
