#pragma once
// The rows and controls of a back-end form. Labels and choice texts are the
// page's own markup; every value is escaped for the place it lands. Control
// names are the page's own identifiers and are written as they are.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/escape.h"

namespace orvane::kit {

// A form row: the label cell and the input cell; `row_id` names the row.
std::string form_row(std::string_view label, std::string_view input, std::string_view row_id = {});
// A heading row across `columns` cells.
std::string heading_row(std::string_view text, int columns = 2);

struct TextInput {
    std::string_view name = {};
    std::string_view value = {};
    int size = 30;
    int max_length = 0;  // none when 0
    std::string_view id = {};
    // How the value is stored: an encoded title keeps its character references.
    escape::Kind kind = escape::Kind::Text;
    std::string_view attributes = {};  // the page's own, written as they are (handlers)
};
std::string text_input(const TextInput& input);

// A text area holding `value`; the value is escaped for the element's text
// (an encoded field keeps its references and "<BR>" line breaks, any other
// kind is shown exactly as stored).
std::string text_area(std::string_view name, std::string_view value, std::string_view attributes,
                      escape::Kind kind = escape::Kind::Text);

std::string hidden_field(std::string_view name, std::string_view value, std::string_view id = {});

// One option of a drop-down or one button of a radio group.
struct Choice {
    std::string value = {};
    std::string label = {};
};
// Choices valued "0", "1", ... with these labels.
std::vector<Choice> numbered_choices(std::span<const char* const> labels);

std::string drop_down(std::string_view name, std::span<const Choice> choices, std::string_view selected,
                      std::string_view attributes = {});
// Radio buttons, each followed by `after`.
std::string radio_group(std::string_view name, std::span<const Choice> choices, std::string_view checked,
                        std::string_view after = " ");
std::string check_box(std::string_view name, std::string_view value, std::string_view label, bool checked = false,
                      std::string_view attributes = {});

// A button of `type` ("button", "reset", "submit") running `onclick` (the
// page's own script) when given.
std::string button(std::string_view type, std::string_view label, std::string_view onclick = {});

}  // namespace orvane::kit
