#pragma once
// Text leaving the program for a page: which stored fields are plain text
// and which are HTML (one table, below), and the escapers for the place a
// value lands — element text, an attribute quoted with " or ', a script
// string, a link address. Pages, generated files and the site's own pages
// all write stored fields through these.
#include <string>
#include <string_view>

namespace orvane::escape {

// How a stored field holds its text.
enum class Kind {
    Text,     // plain text as typed: every markup character is escaped
    Encoded,  // plain text the back end stores encoded (character references,
              // "<BR>" line breaks): those are kept, any other markup escaped
    Html,     // markup by design: written as it is between elements
    Url,      // an address: written only when http:, https: or site-relative
};

struct Field {
    std::string_view table, column;
    Kind kind;
};

// Every stored field a public page or generated file writes. Plain-text
// fields are Text or Encoded after what the back end stores: names and
// titles go through ChkFormStr or an HTML encoder on entry (Encoded); the
// other record fields are stored as posted (Text).
inline constexpr Field kFields[] = {
    {"OV_SoftInfo", "SoftName", Kind::Encoded},
    {"OV_SoftInfo", "SoftVer", Kind::Encoded},
    {"OV_SoftInfo", "SortName", Kind::Encoded},  // copy of the category name
    {"OV_SoftInfo", "RunSystem", Kind::Encoded},
    {"OV_SoftInfo", "Language", Kind::Text},
    {"OV_SoftInfo", "SoftType", Kind::Text},
    {"OV_SoftInfo", "impower", Kind::Text},
    {"OV_SoftInfo", "Decode", Kind::Text},
    {"OV_SoftInfo", "Contact", Kind::Text},
    {"OV_SoftInfo", "UserName", Kind::Text},
    {"OV_SoftInfo", "content", Kind::Html},
    {"OV_SoftInfo", "Homepage", Kind::Url},
    {"OV_SoftInfo", "PreviewImg", Kind::Url},
    {"OV_SoftInfo", "softimg", Kind::Url},
    {"OV_SoftSort", "sortname", Kind::Encoded},
    {"OV_SoftSort", "Readme", Kind::Html},
    {"OV_Class", "ClassName", Kind::Encoded},
    {"OV_Class", "Readme", Kind::Html},
    {"OV_SoftSite", "SiteName", Kind::Text},
    {"OV_SoftSite", "DownSite", Kind::Url},
    {"OV_ServerSite", "ServerName", Kind::Encoded},
    {"OV_SoftEssay", "username", Kind::Text},
    {"OV_SoftEssay", "content", Kind::Text},
    {"OV_SoftEssay", "ip", Kind::Text},
    {"OV_Article", "title", Kind::Encoded},
    {"OV_Article", "ClassName", Kind::Encoded},  // copy of the category name
    {"OV_Article", "content", Kind::Html},
    {"OV_Article", "Writer", Kind::Text},
    {"OV_Article", "Source", Kind::Text},
    {"OV_Article", "ArticleType", Kind::Text},
    {"OV_Article", "images", Kind::Url},
    {"OV_ArticleEssay", "username", Kind::Text},
    {"OV_ArticleEssay", "content", Kind::Text},
    {"OV_ArticleEssay", "ip", Kind::Text},
    {"OV_Message", "title", Kind::Encoded},
    {"OV_Message", "content", Kind::Encoded},
    {"OV_Message", "writer", Kind::Text},
    {"OV_AdColumn", "HomeName", Kind::Encoded},
    {"OV_AdColumn", "Remark", Kind::Html},  // the description, or the code of a code ad
    {"OV_AdColumn", "LinkUrl", Kind::Url},
    {"OV_AdColumn", "ImageUrl", Kind::Url},
    {"OV_Template", "TempName", Kind::Text},
    {"OV_Link", "Linkname", Kind::Text},
    {"OV_Link", "readme", Kind::Text},
    {"OV_Link", "lurl", Kind::Url},
    {"OV_Link", "logo", Kind::Url},
};

namespace detail {
constexpr bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace detail

// The kind of a field of the table (names without regard to case); a field
// that is not in the table does not compile.
consteval Kind kind_of(std::string_view table, std::string_view column) {
    for (const Field& f : kFields)
        if (detail::same_name(f.table, table) && detail::same_name(f.column, column)) return f.kind;
    throw "a stored field that is written to pages must be in escape::kFields";
}

// A value between elements. Html is written as it is; an address as its
// escaped text when it may be linked, else empty.
std::string text(Kind kind, std::string_view value);
// A value inside an attribute quoted with " or ' (a title, an alt text):
// no quote, "<" or ">" is left; character references are kept except in
// Text and Url, where "&" is escaped too.
std::string attr(Kind kind, std::string_view value);

// A stored value as the plain text a reader sees: Encoded and Html lose
// their tags ("<BR>" and "<p>" become line breaks) and character
// references; Text and Url stay as they are.
std::string plain(Kind kind, std::string_view value);
// Plain text in XML element text or a quoted attribute: the five markup
// characters escaped, and characters XML 1.0 cannot hold dropped.
std::string xml(std::string_view value);

// Whether an address may be written as a link or a picture: http:, https:
// or an address on this site (no scheme, not "//other-host").
bool linkable(std::string_view address);
// The address escaped for a quoted href or src, or empty when it may not be
// linked (the caller leaves the link or picture out).
std::string url(std::string_view address);

// Text made safe inside a script string literal quoted with `quote` (" or
// '): that quote, backslashes and line breaks escaped, and no "</script" or
// "<!--" that would end or confuse the script element.
std::string script_string(std::string_view value, char quote = '"');

}  // namespace orvane::escape
