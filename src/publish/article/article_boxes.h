#pragma once
// Boxes of the article pages: a box of linked titles (recommended articles,
// picture articles, ...) and the newest or the most read picture. Articles
// in the recycle bin are in neither.
#include <string>

#include "host/variant.h"
#include "kernel/download_cls.h"

namespace orvane::publish {

// What tells one box of linked titles from another.
struct ArticleTitleBox {
    long count, length;     // rows; title length in display units
    std::string row;        // one entry: the link mark, "{$ClassName}", "{$InfoTime}", "{$ArticleHits}", "{$InfoDate}"
    const char* link_mark;  // the entry's placeholder for the title link
    const char* tail;       // the statement after "select Top n" (isLock = 0 in its condition)
    const char* empty;      // the text of a box without rows
    bool new_window;        // the title link opens a new window
};

std::string article_title_box(const host::Variant& connection, DownLoad_Cls& kernel, const ArticleTitleBox& box);

// The newest ("InfoTime") or the most read ("Hits") article picture, `width`
// and `height` the template's; `placeholder` when there is none or its
// address may not be linked.
std::string article_picture(const host::Variant& connection, DownLoad_Cls& kernel, const std::string& kind,
                            const std::string& width, const std::string& height, const std::string& placeholder);
// The placeholder picture, with the given size attributes ("" for none).
std::string no_picture(const DownLoad_Cls& kernel, const std::string& size);

}  // namespace orvane::publish
