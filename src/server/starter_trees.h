#pragma once
// The small category trees a new site starts with (software categories and
// article classes), so it can take records at once; and their removal when a
// fuller set (the demo data) takes their place.
#include "host/database.h"

namespace server {

// Fills each empty tree table with its starter tree.
void insert_starter_trees(host::DbSession& db);

// Removes each starter tree that is still exactly as a new site has it and
// holds no records; a tree that was changed or used is kept.
void remove_unused_starter_trees(host::DbSession& db);

}  // namespace server
