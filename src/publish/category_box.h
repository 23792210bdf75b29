#pragma once
// The box of neighbouring categories on a category's list page, for either
// tree: the root categories on a page without a category, the children of a
// category that has some, else its siblings. The current category is shown
// in bold red; every other one links with its description and record count
// as tooltip.
#include <functional>
#include <string>

#include "host/variant.h"
#include "kernel/download_cls.h"
#include "publish/category_reader.h"
#include "publish/section.h"

namespace orvane::publish {

// The template's pieces of the box: head, one entry (with the section's box
// marks), foot.
struct CategoryBoxSlots {
    std::string head, row, foot;
};

// `current` is none on a page without a category; `target(id)` is the
// address a category links to. The record counts are counted here, so that
// the recycle bin is left out: a root category counts its whole tree, any
// other its own records.
std::string category_box(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section,
                         const CategoryRow* current, const CategoryBoxSlots& slots,
                         const std::function<std::string(long)>& target);

}  // namespace orvane::publish
