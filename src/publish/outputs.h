#pragma once
// The static outputs of the site and what each reads, as data: the inputs
// it shows as a whole (settings, skin, ads, a category tree ...) and how a
// changed record of each section reaches it. The changed-pages run writes
// an output again when one of its inputs changed, and whenever its probe
// file is missing; every back-end write names what it changed in the same
// terms (`Input`), so a new kind of output cannot be forgotten by publishing.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "publish/section.h"

namespace orvane::publish {

// What the back end changes as a whole.
enum class Input : unsigned {
    Settings,        // the configuration row (site name, modes, texts)
    Skin,            // templates and style sheets
    Ads,             // advertisements
    Announcements,   // site announcements
    Links,           // friend links
    Servers,         // download servers
    SoftTree,        // the software category tree (names, order, skins)
    ArticleTree,     // the article category tree
    SoftRecords,     // software records beyond single flags (bulk changes)
    ArticleRecords,  // article records beyond single flags
    Members,         // the members (the home pages count them)
};
using Inputs = unsigned;  // a set of Input bits
constexpr Inputs bit(Input input) { return 1u << static_cast<unsigned>(input); }

// The name an input is stored under (OV_StaleInput.input), and back.
const char* input_name(Input input);
std::optional<Input> input_named(std::string_view name);
// Every input, in order.
std::span<const Input> all_inputs();

// Marks that carry a detail rather than a whole input: a record's title
// before it was renamed or deleted ("<id> <title>"), kept so the pages
// whose related boxes showed it are written again; and an output whose
// last run failed, written whole by the next one.
constexpr const char* kSoftWas = "soft_was";
constexpr const char* kArticleWas = "article_was";
constexpr const char* kRerun = "rerun";
const char* was_mark(const Section& section);

// Values of a record's regeneration flag (isUpdate) beyond 0.
constexpr int kRecordChanged = 1;  // the record changed
constexpr int kPageOnly = 3;       // only what its page shows of other records changed
constexpr int kTextChanged = 4;    // only what its own page and its list rows show (its text)

// How a changed record (its regeneration flag set) reaches an output.
enum class Reach {
    None,
    Whole,   // the output is written whole
    Pages,   // the record pages it touches: its own, and those whose boxes show it
    Lists,   // the list pages of its categories (flags of the category rows)
};

struct Output {
    const char* name;     // as the run reports it ("topjs software")
    const char* kind;     // the generator kind that writes it
    int part;             // which of the kind's steps (-1: all of them)
    const Section* section;  // whose records or categories it lists (null: none)
    Inputs reads;         // inputs it shows as a whole
    Reach software;       // what a changed software record does to it
    Reach articles;       // what a changed article does to it
    // A file below SetupDir the output always writes ("" for none; "{home}"
    // is the home page file of setting 6); missing, the output is written.
    const char* probe;
    // When the output writes its probe file: a statement with rows then
    // ("" for always; a list with no rows writes no file).
    const char* probe_when = "";
    // Whether it shows a record's text (a change of kTextChanged reaches it).
    bool shows_text = true;
};

std::span<const Output> outputs();
const Output* output_named(std::string_view name);

// What pages of a section are written from (for the whole-input marks a
// bulk change of one of its tables makes): the input a write to `table`
// changes, if it is one the back end does not flag row by row.
std::optional<Input> input_of_table(std::string_view table);

}  // namespace orvane::publish
