#pragma once
// The back end of the records of a section (software, articles) as data:
// the request names of its page, its columns beyond the publishing section's,
// the category jump list its forms use, what belongs to a record, and the
// texts of its list, batch operations and answers. One engine
// (RecordAdmin) runs both pages from this. A record is listed (isLock 0) or
// in the recycle bin (isLock 1): the bin (action "recycle") restores it or
// deletes it for good.
#include <cstdint>

#include "publish/section.h"

namespace orvane {

struct RecordTexts {
    const char* heading;           // "软件管理"
    const char* all;               // the caption without a category
    const char* unknown_category;  // a clasid that is no category
    const char* title_head;        // column heads
    const char* type_head;
    const char* edit_head;
    const char* none_found;
    const char* search_title;      // the key options topic / body
    const char* search_body;
    const char* pinned_alt, *open_alt;              // title icons
    const char* commended_alt, *not_commended_alt;  // recommendation icons
    const char* jump_all;          // first option of the list's category menu
    const char* type_choice;       // first option of the batch type menu
    const char* type_label;        // label of the batch type operation
    const char* pin_label;         // "软件置顶"
    const char* unit;              // "个" / "篇"
    const char* jump_button;       // the page bar's button beside its page field
    const char* deleted;
    const char* recycled;
    const char* moved;
    const char* typed;
    const char* no_type;
    const char* dated;             // the answer of indate ("" = back to the list)
    const char* none_to_create;
    const char* created;           // "生成软件 [" ... " ] 完成。"
    const char* missing;           // an edit or modify of a record that is not there
    const char* bad_category;      // a choice that is no category below a root
    const char* bad_type;          // a type that is not in the settings
    // The recycle bin and adding from the list.
    const char* add_label;    // "添加软件": the list's link to the add form
    const char* bin_heading;  // "软件回收站"
    const char* bin_empty;    // the bin holds none (of the keyword)
    const char* restored;     // the answer of restore
    const char* in_bin;       // the note above the edit form of a recycled record
};

// A request check of the record form: the field, whether it is trimmed
// first, whether "0" counts as empty, and the message.
struct RecordCheck {
    const char* field;
    bool trimmed;
    bool zero_is_empty;
    const char* message;
};

struct RecordKind {
    const publish::Section& section;
    const char* purview;          // "11" / "21"
    const char* page;             // "admin_software.asp"
    const char* action_param;     // "action" / "Action"
    const char* batch_param;      // "action" / "type": the batch operation of the list
    const char* selection;        // "selSoftid" / "selarticleid"
    const char* id_param;         // the record id in the edit link and the form
    const char* category_field;   // the category choice of the forms ("sortid" / "classid")
    bool article_categories;      // the forms' jump list: the kernel's ClassJumpList, else SortingJumpList
    const char* jump_marker;      // "{SortID=" / "{ClassID="
    const char* jump_menu_cache;  // "SortingJumpMenu" / "ClassJumpMenu"
    const char* record_root;      // "rootid"
    const char* record_category_name;  // the record's copy of the category name
    const char* type_column;      // "SoftType" / "ArticleType"
    // The columns the lists are ordered by (comma-separated): an edit that
    // changes none of them (nor the category) moves the record on no list
    // page, so only the pages holding its row are written again.
    const char* order_columns;
    // What other pages show of a record (top lists, related records, the
    // neighbours of an article): an edit that changes none of these changes
    // only the record's own page and its rows in the lists.
    const char* listed_columns;
    std::int16_t type_setting;    // the setting listing the types
    const char* title_field;      // the form field of the title ("softname" / "topic")
    const char* new_time_field;   // the edit form's check box that gives the record a new time
    const char* refresh_after_add;  // seconds before the add answer goes back
    const char* refresh_after_edit;
    // Rows that belong to a record and go with it: comments, and (software)
    // download addresses.
    const char* comments;
    const char* comments_key;
    const char* addresses;        // "" for none
    const char* addresses_key;
    // The generator of the record's static page and its operation.
    const char* generator;
    const char* generator_method;
    // The record's public page from the back end.
    const char* static_folder;    // "../software/catalog"
    const char* dynamic_page;     // "../software.asp?id="
    RecordTexts texts;
};

extern const RecordKind kSoftwareRecords;
extern const RecordKind kArticleRecords;

}  // namespace orvane
