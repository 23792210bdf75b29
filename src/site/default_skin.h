#pragma once
// The skin a new site starts with: its style sheet, the site-wide template
// (Main_Style) and the page templates, as the slot texts the pages read.
#include <map>
#include <string>
#include <vector>

namespace site {

struct Skin {
    std::string name;
    std::string temp_dir;   // picture folder (URL)
    std::string style_css;  // style sheet ("{$SetupDir}", "{$PicUrl}" filled by the kernel)
    std::string main_style;
    std::map<std::string, std::string> pages;  // column ("temp_softinfo", ...) → template text
};

const Skin& default_skin();

// Joins slot lists into a template text: parts by "@@@", slots by "|||".
std::string template_text(const std::vector<std::vector<std::string>>& parts);

}  // namespace site
