#pragma once
// Visitors' comments on the record pages of both sections: the box of a
// record's shown comments, the form that posts a new one to comment.asp,
// and the two switches they follow (comments wait for approval, the form
// asks for a check code).
#include <optional>
#include <string>

#include "host/database.h"
#include "host/variant.h"
#include "kernel/download_cls.h"
#include "publish/section.h"

namespace orvane::publish {

// The longest name and text a visitor may post, in characters.
constexpr long kCommentNameLength = 20;
constexpr long kCommentTextLength = 1000;

// The newest `rows` shown comments of record `id` (none when rows <= 0).
std::optional<host::Statement> comments_statement(const Section& section, long id, long rows);

// The record page's comments: their count, then the newest `rows` (name,
// time and the text cut to the display width `length`), names and texts
// escaped as plain text; empty when the record has none shown.
std::string comment_list(const host::Variant& connection, DownLoad_Cls& kernel, const Section& section, long id,
                         long rows, long length);

// What a visitor typed into the form, shown again when a post is refused.
struct CommentDraft {
    std::string name;
    std::string text;
};

// The form under a record page's comments. A static page loads the check
// code picture only when the visitor starts to write (`code_now` loads it
// at once, for the page that shows a refused post again).
std::string comment_form(DownLoad_Cls& kernel, const Section& section, long id, const CommentDraft& draft = {},
                         bool code_now = false);

// Whether new comments wait for an administrator's approval (site setting 8;
// on unless it is "0").
bool comments_wait(DownLoad_Cls& kernel);
// Whether the form asks for the check code (host setting comment_code).
bool comment_code_on(DownLoad_Cls& kernel);

}  // namespace orvane::publish
