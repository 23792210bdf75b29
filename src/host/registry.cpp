/*
 * Maps programmatic identifiers to factories in an ILess-ordered map. add replaces any factory
 * already stored under an equal identifier. create raises CannotCreateObject for an unknown
 * identifier, and otherwise passes the context to the factory and returns its object.
 */
#include "host/registry.h"

#include "host/com_error.h"

namespace host {

void Registry::add(std::string prog_id, Factory factory) { factories_[std::move(prog_id)] = std::move(factory); }

bool Registry::contains(std::string_view prog_id) const { return factories_.count(prog_id) != 0; }

std::shared_ptr<Dispatch> Registry::create(std::string_view prog_id, const std::shared_ptr<Context>& context) const {
    auto it = factories_.find(prog_id);
    if (it == factories_.end()) err::raise(err::CannotCreateObject, std::string(prog_id));
    return it->second(context);
}

std::vector<std::string> Registry::prog_ids() const {
    std::vector<std::string> ids;
    // Identifiers come out in the map's ILess order.
    for (const auto& [id, f] : factories_) ids.push_back(id);
    return ids;
}

}  // namespace host
