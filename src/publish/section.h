#pragma once
// A section of the public site (software, articles) as data: its record and
// category tables and their columns, the folders and file names of its
// static pages, the addresses of its dynamic pages, and the purviews of its
// generators. The publishing pieces (category reader, related-records box,
// slice runner, listing writer, links) take a section, so each section's
// page classes add only their own page text.
#include <string>

#include "kernel/escape.h"

namespace orvane::publish {

// One row of a related-records box: the placeholders of its template and
// the labels of the link's tooltip.
struct RelatedRow {
    const char* link;  // the title link
    const char* time;  // month and day
    const char* hits;
    const char* title_label;
    const char* hits_label;
};

// The texts of a section's record-page generator: the heading of its
// progress page and of its start page, and the labels of the start page's
// forms.
struct RecordRunTexts {
    const char* progress;
    const char* menu;
    const char* by_date;
    const char* by_count;
    const char* by_id;
    const char* all;
    const char* mark_all;
};

// The box of neighbouring categories: the placeholders of its row (the
// category's link, its record count) and the unit of the count in the
// tooltip.
struct CategoryBoxMarks {
    const char* name;
    const char* count;
    const char* unit;
};

// The texts of a section's category-list generator: the noun of one
// category's lists in its progress lines, the heading of its start page,
// the result, the note, the label of the order form, its choice of every
// order and the heading of its progress page.
struct ListRunTexts {
    const char* list_noun;
    const char* heading;
    const char* result;
    const char* note;
    const char* form_label;
    const char* all_orders;
    const char* progress;
};

// What the visitors' search reads of a section: its full-text table
// (rowid = record id, columns named as the record table's), the record's
// text column, the column shown as the record's measure and its label, and
// the value of the search form's "type" that names the section.
struct SearchMarks {
    const char* index;
    const char* text;
    const char* measure;
    const char* measure_label;
    const char* type;
};

// Visitors' comments on a section's records: the table, its record column,
// the form field that names the record (comment.asp), the back-end purview
// of managing them and the heading of the record page's comment box.
struct CommentMarks {
    const char* table;
    const char* record;
    const char* field;
    const char* purview;
    const char* heading;
};

struct Section {
    // Records.
    const char* records;          // table
    const char* record_id;        // key column
    const char* record_title;     // the name a record is listed and searched by
    const char* record_category;  // its category's id
    const char* record_time;      // added or updated; orders the lists
    const char* record_version;   // shown right after the title ("" for none)
    const char* title_trigrams;   // the trigram table of the title column (rowid = record id)
    // Categories.
    const char* categories;      // table
    const char* category_id;     // key column
    const char* category_name;   // name column
    const char* category_count;  // records added
    escape::Kind title_kind;          // how the record title is stored
    escape::Kind category_name_kind;  // how the category name is stored
    escape::Kind category_readme_kind;  // and its description
    // Static pages, below SetupDir: record pages in record_folder + category id
    // + "/" + id + ".html", list pages in list_folder + category id + "/" +
    // list_file + "_" + order + "_Desc_" + n + ".html".
    const char* record_folder;
    const char* list_folder;
    const char* list_file;
    // Dynamic pages, below SetupDir: record_page + id, list_page + category id.
    const char* record_page;
    const char* list_page;
    // Purviews of the generators: record pages, list pages, home page,
    // latest records, hot records.
    const char* record_purview;
    const char* list_purview;
    const char* home_purview;
    const char* latest_purview;
    const char* hot_purview;
    // The noun of a record in texts ("共有软件 n 个").
    const char* noun;
    RelatedRow related;
    SearchMarks search;
    CommentMarks comments;
    CategoryBoxMarks box;
    RecordRunTexts record_run;
    ListRunTexts list_run;
};

extern const Section kSoftware;
extern const Section kArticles;

// Paths below SetupDir of the static pages: a category's record folder, a
// record page, a category's list folder and one of its list pages.
std::string record_folder(const Section& section, long category);
std::string record_file(const Section& section, long category, long id);
std::string list_folder(const Section& section, long category);
std::string list_file(const Section& section, long category, const std::string& order, long page);

}  // namespace orvane::publish
