#pragma once
// The client side of a back-end list: the script that ticks or clears every
// row, the check of the search form, and buttons that ask before they send.
// The functions they call live in the back end's script (admin/inc/admin.js).
#include <string>
#include <string_view>

namespace orvane::kit {

// The question a list asks before an operation on the ticked rows runs.
inline constexpr std::string_view kConfirmRun = "您确定执行此操作吗?";

// The page's `SelectAll()` (flips every check box `field` of form `form`)
// and `Juge(myform)` (refuses an empty `keyword` with "请输入要查询的关键字!").
std::string list_scripts(std::string_view form, std::string_view field);

// A submit button that sends only when `question` is confirmed;
// `attributes` are added as they are (a formaction, a form).
std::string confirm_submit(std::string_view label, std::string_view question, std::string_view attributes = {});

}  // namespace orvane::kit
