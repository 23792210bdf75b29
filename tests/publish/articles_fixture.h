/*
 * Builds the shared test site for the article home page and the article lists on top of the list
 * fixture. SetUp creates the Article directory, names the article types in setting 36 and installs
 * the probe templates through use_article_templates. That method starts from its default slots on
 * every call and replaces all template rows, so a test that wants different slots calls it again
 * with only the overrides. Tests then add rows with add_article and run the pages or generators
 * through the Create_ArticleIndex and Create_Article entries.
 */
#pragma once
// A site for the article home page and the article lists: probe templates
// (the main one, "article" and "infoindex") whose slots print their
// placeholders, the infoindex body printing each box as "Name=[value]" on
// its own line, three article types, and helpers to add articles and run
// the pages.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "publish/lists_fixture.h"

namespace testing_support {

class ArticlesTest : public ListsTest {
protected:
    static inline const std::vector<std::string> kBoxes = {
        "NewArticle", "BestArticle", "Message", "Statistic", "ArticleType", "NewPic",     "HotPic",
        "ArticleImage", "PicNews",   "Title",   "NowStats",  "TopMeun",     "Adcolumn(2)"};

    // The base SetUp runs first; when it has marked the test skipped, nothing here runs, so a
    // skipped engine never gets the directory, settings or templates.
    void SetUp() override {
        ListsTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(host.www() / "Article");
        // Setting 36 lists the types A, B and C; add_article gives every row type A.
        set_settings({{36, "A,B,C"}});
        use_article_templates();
    }

    // The probe templates; the maps override slots of the main template's
    // settings, of "article"'s settings and of "infoindex"'s, and of
    // "article"'s HTML.
    void use_article_templates(const std::map<int, std::string>& main_sets = {},
                               const std::map<int, std::string>& article_sets = {},
                               const std::map<int, std::string>& index_sets = {},
                               const std::map<int, std::string>& article_slots = {}) {
        // Eleven slots of the main template. Slot 0 shows the navigation menu, slot 3 the title
        // and category path, and slot 4 the top menu. This lets a test see from a page's first and
        // last text which slots were printed.
        const std::vector<std::string> main_html = {"<main0 {$NavMenu}>", "<main1>", "<main2>",
                                                    "<main3 {$Title}|{$NowStats}>", "<main4 {$TopMeun}>", "", "", "",
                                                    "", "", "</latest>"};
        // Forty-five settings, empty except those filled below. The overrides use at(), so an
        // index of 45 or more throws std::out_of_range instead of growing the vector.
        std::vector<std::string> main_set(45);
        main_set[0] = "900";
        main_set[4] = "{$SoftMeun}";  // the category menus' items
        main_set[7] = "{$InfoMeun}";
        main_set[9] = "TOP-STATIC";
        main_set[10] = "TOP-DYNAMIC";
        main_set[11] = "FOOT";
        // Setting 12 prints the site counters side by side, so one line shows whether each counter
        // was filled.
        main_set[12] = "soft={$AllSoft};size={$AllSoftSize};art={$AllArticle};arthits={$AllArticleHits};"
                       "arttoday={$DayUpdateArt}";
        main_set[19] = "5";
        main_set[20] = "20";
        main_set[21] = "<a>{$ArticleTitle}|{$ClassName}|{$ArticleHits}</a>";
        for (const auto& [i, v] : main_sets) main_set.at(static_cast<std::size_t>(i)) = v;

        // Twelve HTML slots of the "article" template; each override replaces one by index and
        // must stay below 12.
        std::vector<std::string> article_html = {
            "", "", "", "", "<menu all={$NewAllName}>", "<item {$Selected} name={$ArticleTypeName} url={$NewFileName}>",
            "<list>", "<row>{$Topic}|{$ClassName}|{$Hits}|{$InfoTime}</row>", "", "<hhead>",
            "<hrow>{$Topic}|{$ClassName}|{$Hits}</hrow>", "<hfoot>{$ShowPage}</hfoot>"};
        for (const auto& [i, v] : article_slots) article_html.at(static_cast<std::size_t>(i)) = v;
        // Fifteen settings; only 12, 13 and 14 have values unless a test overrides them.
        std::vector<std::string> article_set(15);
        article_set[12] = "50";
        article_set[13] = "100";
        article_set[14] = "20";
        for (const auto& [i, v] : article_sets) article_set.at(static_cast<std::size_t>(i)) = v;

        // The leading newline puts the first "Name=[" at the start of its own line, like every
        // later one.
        std::string body = "\n";
        // Each box prints as, for example, "NewArticle=[{$NewArticle}]" and a newline.
        for (const auto& n : kBoxes) body += n + "=[{$" + n + "}]\n";
        const std::vector<std::string> index_html = {"", body, "", "", ""};
        std::vector<std::string> index_set(22);
        const char* const index_defaults[] = {
            "5", "20", "<m>{$MsgTitle}|{$PostTime}</m>", "5", "20", "2",
            "<th {$ListCount} {$TypeName} {$ArticleTypeUrl} {$Number}>", "<r>{$Topic}|{$ClassName}</r>", "<tf>",
            "3", "10", "<strip>", "<pic>{$Images}{$Topic}</pic>", "</strip>", "5", "20", "<b>{$BestTopic}</b>", "5",
            "20", "<p>{$Topic}</p>", "100", "80"};
        // The defaults array has exactly 22 entries, one for each of the 22 settings, so this copy
        // reads no further than the array.
        for (std::size_t i = 0; i < index_set.size(); ++i) index_set[i] = index_defaults[i];
        for (const auto& [i, v] : index_sets) index_set.at(static_cast<std::size_t>(i)) = v;

        // Every template row is deleted, so template 1, added next, is the only one left for the
        // pages to use.
        sql("delete from OV_Template");
        add_template(1, "probe", site::template_text({main_html, main_set, {""}}));
        // Doubles each single quote and wraps the text in quotes, so "it's" becomes 'it''s' and
        // template text can sit in an SQL literal.
        auto q = [](const std::string& s) { return "'" + host::replace_all(s, "'", "''") + "'"; };
        // The update has no condition; it reaches template 1, the only row left.
        sql("update OV_Template set temp_article = " + q(site::template_text({article_html, article_set, {""}})) +
            ", temp_infoindex = " + q(site::template_text({index_html, index_set, {""}})));
        // Called after the rows change, so the next page built does not reuse anything cached from
        // the earlier templates.
        clear_cache();
    }

    // An article of type A in category 4 ("教程"); `extra` sets more columns.
    void add_article(int id, const std::string& title, const std::string& extra = "") {
        sql("insert into OV_Article (ID, classid, rootid, ClassName, title, ArticleType, InfoTime) values (" +
            std::to_string(id) + ", 4, 4, '教程', '" + title + "', 'A', '2024-01-01 00:00:00')");
        // The extra columns are applied by a separate update after the insert, so they can
        // override inserted values. For example, "classid = 6" moves the article to category 6
        // while rootid stays 4.
        if (!extra.empty()) sql("update OV_Article set " + extra + " where ID = " + std::to_string(id));
    }

    std::string index_page() { return public_page("OrvaneAsp.Create_ArticleIndex", "ArticleIndex"); }
    std::string index_generator() { return generator("OrvaneAsp.Create_ArticleIndex", "Init_CreateHtml"); }
    std::string article_page(const std::string& entry, const std::string& query = "") {
        return public_page("OrvaneAsp.Create_Article", entry, query);
    }
    std::string article_generator(const std::string& entry) { return generator("OrvaneAsp.Create_Article", entry); }

    // Every byte sequence of `bytes` is a GBK character.
    static bool valid_gbk(const std::string& bytes) {
        // A byte below 0x80 stands alone. Any other byte must be a lead byte from 0x81 to 0xFE
        // with a following byte from 0x40 to 0xFE other than 0x7F. For example, 0x81 0x40 passes,
        // while a lone 0x81 at the end or 0x81 0x7F fails. An empty string passes.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x80) continue;
            if (c == 0x80 || c == 0xFF || i + 1 == bytes.size()) return false;
            const auto t = static_cast<unsigned char>(bytes[++i]);
            if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
        }
        return true;
    }
};

}  // namespace testing_support
