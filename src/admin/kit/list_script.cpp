/*
 * Produces the inline script and the confirming submit buttons of a back-end list, with form and
 * field names escaped as script strings before they enter the code.
 */
#include "admin/kit/list_script.h"

#include "host/text.h"
#include "kernel/escape.h"

namespace orvane::kit {

std::string list_scripts(std::string_view form, std::string_view field) {
    return "<script language=javascript>\r\n"
           "function SelectAll(){ToggleAll(document.forms[\"" + escape::script_string(form) + "\"],\"" +
           escape::script_string(field) + "\");}\r\n"
           "function Juge(myform){\r\n"
           "  if (myform.keyword.value==\"\"){alert(\"请输入要查询的关键字!\");myform.keyword.focus();return false;}\r\n"
           "  return true;\r\n"
           "}\r\n"
           "</script>\r\n";
}

std::string confirm_submit(std::string_view label, std::string_view question, std::string_view attributes) {
    // The question is escaped for a single-quoted script string. The whole handler then has & and
    // " replaced, so it stays intact inside the double-quoted onclick attribute.
    const std::string handler = "return confirm('" + escape::script_string(question, '\'') + "');";
    return "<input type=submit value=\"" + host::html_encode(label) + "\" onclick=\"" +
           host::replace_all(host::replace_all(handler, "&", "&amp;"), "\"", "&quot;") + "\"" + (attributes.empty() ? "" : " " + std::string(attributes)) +
           ">";
}

}  // namespace orvane::kit
