/*
 * Finds the batch statement a posted value names and runs it over the ticked ids through the
 * kernel: find_batch picks the entry and run_batch fills it in.
 */
#include "admin/kit/batch.h"

#include <algorithm>

#include "admin/kit/selection.h"
#include "host/text.h"

namespace orvane::kit {

const BatchStatement* find_batch(std::span<const BatchStatement> table, std::string_view value) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const BatchStatement& b) { return b.value == value; });
    return it == table.end() ? nullptr : &*it;
}

bool run_batch(DownLoad_Cls& kernel, const BatchStatement& entry, const std::vector<long>& ids) {
    // With no ids nothing is executed, so a statement with an empty id list is never sent.
    if (ids.empty()) return false;
    const std::string statement =
        host::replace_all(host::replace_all(entry.statement, "{ids}", in_list(ids)), "{now}", kernel.SqlString);
    kernel.Execute(statement);
    return true;
}

}  // namespace orvane::kit
