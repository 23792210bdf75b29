#pragma once
// What each column of a template (skin) and each of its slots holds and
// where it shows on the site, for the template editor. A page template is
// "|||"-separated slots in three "@@@"-separated parts: markup, settings,
// pictures; the labels here follow what the page builders read by index.
#include <string>
#include <string_view>
#include <vector>

namespace site::template_help {

// The three parts of a template text.
enum class Part { Html = 0, Settings = 1, Pictures = 2 };

struct SlotNote {
    Part part;
    int index;
    const char* label;
};

// Which record a preview address needs: none, or the newest of a table.
enum class Sample { None, Software, SoftCategory, Article, ArticleCategory };

struct ColumnHelp {
    const char* column;            // the column as OV_Template names it
    const char* label;             // what it is, in the editor's words
    const char* note;              // where it shows on the site
    const char* preview;           // the dynamic address of a page it styles, below the setup folder ("" for none)
    Sample sample = Sample::None;  // the id the preview address ends with
    bool slotted = true;           // holds slots (the name, folder and style sheet do not)
    std::vector<SlotNote> slots = {};
};

// Every column the editor knows, in the order it shows them.
const std::vector<ColumnHelp>& columns();
// The help of `column` (names compared without regard to case); nullptr for
// a column added later that has none.
const ColumnHelp* find(std::string_view column);
// The label of one slot; "未使用" for a slot no page reads.
std::string slot_label(const ColumnHelp& help, Part part, int index);
// The name of a part ("网页代码", "设置", "图片").
const char* part_name(Part part);

// The short note on the separators, shown above the editor.
extern const char* const kFormatNote;

}  // namespace site::template_help
