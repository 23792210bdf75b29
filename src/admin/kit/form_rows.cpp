/*
 * Builds the HTML of back-end form rows and controls as strings that are concatenated into a page.
 * form_row and heading_row wrap a table row, and each other function returns one control. Values
 * go through escape::attr or the HTML encoder. Names, labels and extra attributes are inserted
 * unchanged.
 */
#include "admin/kit/form_rows.h"

#include "host/text.h"

namespace orvane::kit {

namespace {

// Plain Text-kind attribute escaping, used for row ids, option and radio values, check box values
// and button labels.
std::string attribute_text(std::string_view value) { return escape::attr(escape::Kind::Text, value); }

// Adds a leading space only when there are attributes, so a tag with none gets no stray blank
// before its ">".
std::string with_space(std::string_view attributes) {
    return attributes.empty() ? std::string() : " " + std::string(attributes);
}

}  // namespace

std::string form_row(std::string_view label, std::string_view input, std::string_view row_id) {
    // The row id is escaped and quoted, and an empty id leaves the tr without an id attribute.
    return "<tr" + (row_id.empty() ? std::string() : " id=\"" + attribute_text(row_id) + "\"") +
           "><td class=forumRow width=\"20%\" align=right>" + std::string(label) + "</td><td class=forumRow>" +
           std::string(input) + "</td></tr>\r\n";
}

std::string heading_row(std::string_view text, int columns) {
    return "<tr><th colspan=" + std::to_string(columns) + ">" + std::string(text) + "</th></tr>\r\n";
}

std::string text_input(const TextInput& in) {
    std::string out = "<input type=text name=\"" + std::string(in.name) + "\"";
    if (!in.id.empty()) out += " id=\"" + std::string(in.id) + "\"";
    out += " size=" + std::to_string(in.size);
    // A max_length of 0 or below writes no maxlength, so the field has no length limit.
    if (in.max_length > 0) out += " maxlength=" + std::to_string(in.max_length);
    // Only the value is escaped; the name and the id are written as given.
    return out + " value=\"" + escape::attr(in.kind, in.value) + "\"" + with_space(in.attributes) + ">";
}

std::string text_area(std::string_view name, std::string_view value, std::string_view attributes, escape::Kind kind) {
    // Only the Encoded kind goes through escape::text, and every other kind is HTML-encoded as a
    // whole.
    const std::string text =
        kind == escape::Kind::Encoded ? escape::text(kind, value) : host::html_encode(value);
    return "<textarea name=" + std::string(name) + with_space(attributes) + ">" + text + "</textarea>";
}

std::string hidden_field(std::string_view name, std::string_view value, std::string_view id) {
    return "<input type=hidden name=" + std::string(name) + (id.empty() ? "" : " id=" + std::string(id)) +
           " value=\"" + attribute_text(value) + "\">";
}

std::vector<Choice> numbered_choices(std::span<const char* const> labels) {
    std::vector<Choice> out;
    // Values count from 0, so labels {"No", "Yes"} give choice "0" labelled No and choice "1"
    // labelled Yes.
    for (std::size_t i = 0; i < labels.size(); ++i) out.push_back({std::to_string(i), labels[i]});
    return out;
}

std::string drop_down(std::string_view name, std::span<const Choice> choices, std::string_view selected,
                      std::string_view attributes) {
    std::string out = "<select name=" + std::string(name) + with_space(attributes) + ">";
    // The match with `selected` is exact string equality, so "01" selects no option valued "1",
    // and equal values would all be selected.
    for (const auto& c : choices)
        out += "<option value=\"" + attribute_text(c.value) + "\"" + (c.value == selected ? " selected" : "") + ">" +
               c.label + "</option>";
    return out + "</select>";
}

std::string radio_group(std::string_view name, std::span<const Choice> choices, std::string_view checked,
                        std::string_view after) {
    std::string out;
    for (const auto& c : choices)
        out += "<input type=radio name=" + std::string(name) + " value=\"" + attribute_text(c.value) + "\"" +
               (c.value == checked ? " checked" : "") + ">" + c.label + std::string(after);
    return out;
}

std::string check_box(std::string_view name, std::string_view value, std::string_view label, bool checked,
                      std::string_view attributes) {
    return "<input type=checkbox name=" + std::string(name) + " value=\"" + attribute_text(value) + "\"" +
           (checked ? " checked" : "") + with_space(attributes) + ">" + std::string(label);
}

std::string button(std::string_view type, std::string_view label, std::string_view onclick) {
    return "<input type=" + std::string(type) + " value=\"" + attribute_text(label) + "\"" +
           (onclick.empty() ? std::string() : " onclick=\"" + attribute_text(onclick) + "\"") + ">";
}

}  // namespace orvane::kit
