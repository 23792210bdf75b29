#pragma once
// Advertisement rows and the two ways Admin_Adcolumn is called: by a page
// generator (placement texts) and as admin_adcolumn.asp.
#include <string>
#include <vector>

#include "support/page_test_fixture.h"

namespace testing_support {

// One row of OV_AdColumn; explicit ids start at 101 so rows the pages add
// get their own.
struct AdRow {
    int id;
    int column;
    int kind;
    int link_type = 0;
    std::string time = "2024-01-01 00:00:00";
    std::string remark = "说明";
    int locked = 0;
    std::string image = "/UploadPic/a.gif";
    int width = 468, height = 60;
};

class AdsTest : public SitePageTest {
protected:
    void add(const AdRow& r) {
        const std::string n = std::to_string(r.id);
        sql("insert into OV_AdColumn (id, ColumnID, AdsType, LinkType, AdsTime, Remark, isLock, ImageUrl, LinkUrl, "
            "HomeName, Width, Height, sidemargin, topmargin, sidemargin1, topmargin1, sidemargin2, topmargin2) values (" +
            n + ", " + std::to_string(r.column) + ", " + std::to_string(r.kind) + ", " + std::to_string(r.link_type) +
            ", '" + r.time + "', '" + host::replace_all(r.remark, "'", "''") + "', " + std::to_string(r.locked) +
            ", '" + r.image + "', 'http://ad" + n + ".example/', '站" + n + "', " + std::to_string(r.width) + ", " +
            std::to_string(r.height) + ", 80, 50, 20, 110, 30, 120)");
    }

    // Calls a placement function the way a page generator does.
    std::string call(const std::string& member, std::vector<host::Variant> args) {
        std::string result;
        ctx = host.context(RequestBuilder("/admin/Create_Index.asp"));
        host::run_page(*ctx, [&] {
            result = ctx->create_object("OrvaneAsp.Admin_Adcolumn")->call(member, std::move(args)).text();
        });
        return result;
    }

    // Runs admin_adcolumn.asp for an administrator with the ad right.
    std::string admin(RequestBuilder req, const std::string& purview = "01") {
        ctx = host.context(req, admin_session("ed", 0, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Adcolumn")->call("Init_Adcolumn"); });
        return host.output().text;
    }
    // A request of the page, coming from the list of placement 1.
    static RequestBuilder page(const std::string& query = "") {
        return RequestBuilder("/admin/admin_adcolumn.asp").query(query).header("Referer", "admin_adcolumn.asp?ColumnID=1");
    }

    // The image markup of an ad added with `add`.
    static std::string image(int id, const std::string& remark = "说明") {
        const std::string n = std::to_string(id);
        return "<A HREF='http://ad" + n + ".example/' target=_blank Title='" + remark +
               "'><img src='/UploadPic/a.gif' border=0 width='468' height='60'></A>";
    }
    static std::size_t count(const std::string& text, const std::string& piece) {
        std::size_t n = 0;
        for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    }
};

}  // namespace testing_support
