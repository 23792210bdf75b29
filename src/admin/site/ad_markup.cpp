/*
 * Turns one OV_AdColumn row into an Ad, and an Ad into HTML. read_ad copies the row's fields and
 * reads a number as 0 when it is null or cannot be converted. ad_markup then chooses image, Flash
 * or raw-code output by link_type. Image and Flash output appear only when escape::url accepts the
 * stored address. layer_content differs from ad_markup only in that it boxes code ads to the ad's
 * size.
 */
#include "admin/site/ad_markup.h"

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"

namespace orvane::ads {

namespace {

// Where a browser without the Flash plug-in fetches it.
constexpr const char* kFlashCabinet = "http://download.example.com/pub/flash/swflash.cab";
constexpr const char* kFlashPlayerPage = "http://download.example.com/flash/player/";

// The escaping kind for the Remark column; image_markup uses it for the link's title attribute.
constexpr escape::Kind kRemark = escape::kind_of("OV_AdColumn", "Remark");

std::string text_of(const host::Recordset& rs, const char* name) { return rs.field(host::Variant(name)).text(); }

long number_of(const host::Recordset& rs, const char* name) {
    const host::Variant v = rs.field(host::Variant(name));
    long n = 0;
    // A null field gives 0, and a conversion that fails leaves n at 0, so reading a row never
    // stops on a bad number.
    host::ignore_errors([&] { n = v.is_null() ? 0 : v.to_long(); });
    return n;
}

}  // namespace

// Sizes and margins stay text exactly as stored; only the id, column, kind and link type are read
// as numbers.
Ad read_ad(const host::Recordset& rs) {
    Ad ad;
    ad.id = number_of(rs, "id");
    ad.column = number_of(rs, "ColumnID");
    ad.kind = number_of(rs, "AdsType");
    ad.link_type = number_of(rs, "LinkType");
    ad.home_name = text_of(rs, "HomeName");
    ad.remark = text_of(rs, "Remark");
    ad.link_url = text_of(rs, "LinkUrl");
    ad.image_url = text_of(rs, "ImageUrl");
    ad.width = text_of(rs, "Width");
    ad.height = text_of(rs, "Height");
    ad.side = text_of(rs, "sidemargin");
    ad.top = text_of(rs, "topmargin");
    ad.side1 = text_of(rs, "sidemargin1");
    ad.top1 = text_of(rs, "topmargin1");
    ad.side2 = text_of(rs, "sidemargin2");
    ad.top2 = text_of(rs, "topmargin2");
    return ad;
}

// The stored addresses are written only when they may be linked: an ad
// without a usable picture shows nothing, one without a usable link shows
// its picture alone.
std::string image_markup(const Ad& ad) {
    const std::string image = escape::url(ad.image_url);
    // An empty result from escape::url means the address may not be linked, so the ad writes
    // nothing at all.
    if (image.empty()) return {};
    const std::string picture =
        "<img src='" + image + "' border=0 width='" + ad.width + "' height='" + ad.height + "'>";
    const std::string link = escape::url(ad.link_url);
    // Without a usable link, the picture is returned with no anchor around it.
    if (link.empty()) return picture;
    return "<A HREF='" + link + "' target=_blank Title='" + escape::attr(kRemark, ad.remark) + "'>" + picture + "</A>";
}

std::string flash_markup(const Ad& ad, char quote) {
    const std::string movie = escape::url(ad.image_url);
    if (movie.empty()) return {};
    // Every attribute value is wrapped in the caller's quote character. The list preview passes
    // '"', and everything else uses the default '\''.
    auto q = [quote](const std::string& value) { return quote + value + quote; };
    const std::string size = " width=" + q(ad.width) + " height=" + q(ad.height);
    return "<object classid=" + q("clsid:D27CDB6E-AE6D-11cf-96B8-444553540000") + " codebase=" +
           q(std::string(kFlashCabinet) + "#version=6,0,29,0") + size + "><param name=" + q("movie") +
           " value=" + q(movie) + "><param name=" + q("quality") + " value=" + q("high") +
           "><embed src=" + q(movie) + " quality=" + q("high") + " pluginspage=" + q(kFlashPlayerPage) +
           " type=" + q("application/x-shockwave-flash") + size + "></embed></object>";
}

std::string code_box(const Ad& ad) {
    // The remark is inserted unescaped because, for code ads, it is the ad's own HTML.
    return "<table border=0 width='" + ad.width + "' height='" + ad.height + "'><tr><td class=AdsBorder>" + ad.remark +
           "</td></tr></table>";
}

std::string ad_markup(const Ad& ad) {
    switch (ad.link_type) {
        case 0: return image_markup(ad);
        case 1: return flash_markup(ad);
        // Any link_type other than 0 or 1 outputs the remark, meaning the ad's code, unchanged.
        default: return ad.remark;
    }
}

// Only code ads get the sized box; image and Flash ads are already sized by their own markup.
std::string layer_content(const Ad& ad) { return ad.link_type == 0 || ad.link_type == 1 ? ad_markup(ad) : code_box(ad); }

}  // namespace orvane::ads
