#pragma once
// Boxes the home pages of both sections share: the site counters, the
// announcements and the table of one block per type.
#include <functional>
#include <string>
#include <vector>

#include "host/variant.h"
#include "kernel/download_cls.h"

namespace orvane::publish {

// The counter block `row` (the main template's slot 12) with its eight
// counters filled: software and articles in all and of today, downloads,
// reads, the total software size in GB and the members. The recycle bin
// counts nowhere; a counter that cannot be read is 0.
std::string statistic_box(const host::Variant& connection, DownLoad_Cls& kernel, const std::string& row);

// The announcements of the site (statid 0) and of one section (`statid`):
// up to `count` rows of `row` ("{$MsgTitle}", "{$PostTime}"), titles cut to
// `length`; "没有公告!" when there is none.
std::string message_box(const host::Variant& connection, DownLoad_Cls& kernel, long statid, long count, long length,
                        const std::string& row);

// The table of type blocks: `block(i, type)` for each type, `per_row` of
// them (a positive number) to a table row.
std::string type_table(const std::vector<std::string>& types, long per_row,
                       const std::function<std::string(long, const std::string&)>& block);

}  // namespace orvane::publish
