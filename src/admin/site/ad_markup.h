#pragma once
// Markup of one advertisement (image, Flash movie or its own code), shared by
// the texts of Admin_Adcolumn and the popup page runads.asp.
#include <string>
#include <string_view>

namespace host {
class Recordset;
}

namespace orvane::ads {

inline constexpr const char* kBreak = "\r\n";

// One row of OV_AdColumn; sizes and margins as the database gives them.
struct Ad {
    long id = 0;
    long column = 0;     // ColumnID
    long kind = 0;       // AdsType
    long link_type = 0;  // LinkType: 0 image, 1 Flash, anything else code
    std::string home_name, remark, link_url, image_url;
    std::string width, height;
    std::string side, top, side1, top1, side2, top2;
};

// The current row of a recordset over OV_AdColumn.
Ad read_ad(const host::Recordset& rs);

// Link to LinkUrl around the image, titled with the description.
std::string image_markup(const Ad& ad);
// Object and embed elements on one line; `quote` quotes the attribute values.
std::string flash_markup(const Ad& ad, char quote = '\'');
// A code ad in a box of the ad's size.
std::string code_box(const Ad& ad);
// Image or Flash markup, or the ad's own code.
std::string ad_markup(const Ad& ad);
// The same, with a code ad in its box (floating and fixed layers).
std::string layer_content(const Ad& ad);

}  // namespace orvane::ads
