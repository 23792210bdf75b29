// Create_Sorting: the top-list scripts. Each file is one document.write of a
// ready HTML list, so that any page, static or dynamic, can show the list
// with a script tag. They are written in either page mode; only the links in
// them follow the mode.
#include <algorithm>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/generator_page.h"
#include "publish/record_reader.h"
#include "publish/run_lock.h"
#include "publish/software/create_sorting.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::text_field;

namespace {

// The ranking column of a site-wide list.
std::string hits_column(int kind) {
    // Index 0 ranks by all-time hits; 1 to 3 rank by the day, week and month counts.
    static const char* const columns[] = {"Hits", "DayHits", "WeekHits", "MonthHits"};
    // Any kind outside 1..3 falls back to "Hits", e.g. kind 7 ranks like kind 0.
    return columns[kind >= 1 && kind <= 3 ? kind : 0];
}

// The site-wide files, by kind.
const char* const kHotFiles[] = {"HotTop.JS", "DayHot.JS", "WeekHot.JS", "MonthHot.JS"};

}  // namespace

// The two runs differ only in their tables, texts and list builders.
struct Create_Sorting::TopRun {
    const char* heading;
    const publish::Section& section;
    // Called four times per run, with kinds 0 to 3 and their kHotFiles names.
    void (Create_Sorting::*hot)(int kind, const std::string& file);
    // Called once per category, then once with nullptr for the whole-site list.
    void (Create_Sorting::*per_category)(const Category* category);
};

void Create_Sorting::Init_CreateTopJS() {
    // One request writes a file per category, so the script time limit is raised first.
    Server().ScriptTimeout = 99999;
    // Purview "18" is checked before any template is loaded or anything is written.
    check->set_AdminChk(Variant("18"));
    check->Check_();
    ignore_errors([&] { kernel->LoadTemplates(""); });
    kernel->admin_header();
    // The start time goes back to the start page in the "D" value so it can show the run's
    // duration.
    started_ = seconds_since_midnight();
    const std::string action = host::trim(Request()("action").text());
    // Any other or missing action shows the start page.
    if (action == "Sorting") CreateSoftTopJS();
    else if (action == "Class") CreateArticleTopJS();
    else JSMain();
    kernel->admin_footer();
}

void Create_Sorting::CreateSoftTopJS() {
    // Built once and reused; only the heading, section and the two member functions tell the
    // software run from the article run.
    static const TopRun soft = {"<b><font color=\"#FF0000\">  正在生成下载分类排行JS文件,请稍候......</font></b><BR>\r\n",
                                publish::kSoftware, &Create_Sorting::SoftHotJS, &Create_Sorting::SortTopJS};
    run_top(soft);
}

void Create_Sorting::CreateArticleTopJS() {
    static const TopRun article = {
        "<b><font color=\"#FF0000\">  正在生成文章分类排行JS文件,请稍候......</font></b><BR>\r\n",
        publish::kArticles, &Create_Sorting::ArticleHotJS, &Create_Sorting::ClassTopJS};
    run_top(article);
}

void Create_Sorting::JSMain() {
    auto count = [&](const char* sql) {
        std::string n;
        // A failed count query leaves the number empty rather than stopping the page.
        ignore_errors([&] { n = kernel->Execute(sql)->field(Variant(0)).text(); });
        return n;
    };
    const std::string sorts = count("select count(*) from OV_SoftSort"), classes = count("select count(*) from OV_Class");
    std::string message;
    // "type=ok" and the "num", "D" and "bad" values arrive from the address that run_top passes to
    // report.end.
    if (Request()("type").text() == "ok") {
        message = "操作成功:共生成JS文件<font color=\"#FF0000\">" + host::html_encode(Request()("num").text()) +
                  "</font>个" + publish::unwritten_note(Request()("bad")) + ",总费时<font color=\"#FF0000\">" +
                  publish::run_seconds(Request()("D")) +
                  "</font>秒,完成时间" +
                  host::Date::now().full_text();
    }
    auto form = [this](const std::string& action, const std::string& label) {
        return publish::form_row(Session(), action, label,
                                 "<input type=\"submit\" name=\"Submit\" value=\"" + label + "\" class=button>");
    };
    Response().Write("<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
                     "<tr><th colspan=2>批量生成分类排行JS</th></tr>\r\n"
                     "<tr><td class=forumRowHighlight colspan=2 align=center>" + message + "</td></tr>\r\n" +
                     form("?action=Sorting", "生成下载分类排行JS") + form("?action=Class", "生成文章分类排行JS") +
                     "<tr><td class=forumRow colspan=2> (共有软件分类 <font color=\"#FF3300\"><B>" + sorts +
                     "</B></font> 个)　 　(共有文章分类 <font color=\"#FF3300\"><B>" + classes +
                     "</B></font> 个)</td></tr>\r\n</table>\r\n");
}

// One run: the four site-wide lists, one list per category, and the
// whole-site list.
void Create_Sorting::run_top(const TopRun& run) {
    kernel->CheckFso();
    // The row formatter returns an empty string for every outcome but Written, so only written
    // files get a progress row.
    publish::ProgressPage page(Response(), {"生成进度:", 4, "", "1", [](publish::RunReport::Outcome outcome,
                                                                       const std::string& name) {
                                   if (outcome != publish::RunReport::Outcome::Written) return std::string();
                                   return publish::progress_row("85%", " 　生成 [" + host::html_encode(name) +
                                                                           "] 排行JS完成。");
                               }});
    publish::RunReport& report = publish::report_for(*context(), page);
    // save_script reports failed files through this pointer, so it must be set before the first
    // file is written.
    top_report_ = &report;
    // The run lock is held until this function returns.
    const auto lock = publish::hold_run(*context(), report);
    publish::write_progress_head(Response(), run.heading);
    // The folders are prepared before the first file, including the four site-wide lists written
    // next.
    prepare_script_folders();
    for (int kind = 0; kind < 4; ++kind) (this->*run.hot)(kind, kHotFiles[kind]);

    struct Item {
        Category category;
        std::string name;
    };
    std::vector<Item> items;
    ignore_errors([&] {
        const publish::Section& section = run.section;
        // Categories come newest id first; rootid and depth are read because the per-category
        // builders choose their filter from them.
        for (auto rs = query(std::string("select ") + section.category_id + "," + section.category_name +
                             ",rootid,depth from [" + section.categories + "] order by " + section.category_id + " desc");
             !rs->eof(); rs->MoveNext()) {
            Category c;
            c.id = long_field(*rs, section.category_id);
            c.rootid = long_field(*rs, "rootid");
            c.depth = long_field(*rs, "depth");
            items.push_back({c, text_field(*rs, section.category_name)});
        }
    });
    // With no categories only the message is added; the site-wide lists and the whole-site list
    // are still written.
    if (items.empty()) Response().Write("Sorry！没有找到任何分类。或者分类没有更新!");
    const long N = static_cast<long>(items.size());
    report.total(N);
    long i = 1, written = 0;
    for (const auto& item : items) {
        if (!Response().IsClientConnected()) Response().End();
        Response().Flush();
        // unwritten_ only grows, so an unchanged value after the call means this category's file
        // was written.
        const long failed_before = unwritten_;
        (this->*run.per_category)(&item.category);
        report.step(i);
        // A file that could not be written has been reported in its place:
        // the items of this run are files.
        if (unwritten_ == failed_before) {
            ++written;
            report.item(publish::RunReport::Outcome::Written, item.name);
        }
        ++i;
    }
    (this->*run.per_category)(nullptr);
    // "bad" counts every failed file of the object, site-wide lists included, while "num" counts
    // written category files only: 12 categories with one failure gives num=11.
    report.end(N, "?num=" + std::to_string(written) + "&D=" + host::number_text(started_) + "&type=ok&bad=" +
                      std::to_string(unwritten_));
    // Cleared so no pointer to the finished report remains.
    top_report_ = nullptr;
}

// How many rows a list takes: the slot's whole number (none below 0), or
// the default when the slot holds no number.
long Create_Sorting::top_count(std::int16_t index) const {
    // A slot of "-5" gives 0 rows; a slot with no whole number gives kDefaultTopCount (10).
    const auto n = whole_number(publish::slot([&] { return kernel->mainset(index); }));
    return n ? std::max(*n, 0L) : kDefaultTopCount;
}

// ---- software lists --------------------------------------------------------

void Create_Sorting::SoftHotJS(int kind, const std::string& file) {
    const std::string c = hits_column(kind);
    save_script("JS/SoftTop/", file,
                soft_rows("select Top " + std::to_string(top_count(13)) + " softid,sortid,SoftName,SoftVer, " + c +
                              ", SoftTime from OV_SoftInfo where isLock = 0 order by " + c +
                              " desc, SoftTime desc, softid desc",
                          c, true));
}

void Create_Sorting::SortTopJS(const Category* category) {
    std::string sql = "select Top " + std::to_string(top_count(13)) +
                      " softid,sortid,SoftName,SoftVer,Hits,SoftTime from OV_softinfo where isLock=0";
    // A root category (depth 0) takes its whole tree by rootid; a deeper one takes the ids
    // scope_ids lists for it; no category means no filter.
    if (category && category->depth == 0) sql += " and rootid=" + std::to_string(category->rootid);
    else if (category)
        sql += " And sortid in (" + publish::scope_ids(*kernel, publish::kSoftware.categories, publish::kSoftware.category_id, category->id) + ")";
    sql += " order by Hits Desc, SoftTime Desc, softid Desc";
    // Category 7 writes ThisTop7.JS; the whole-site list writes ThisTop.JS.
    save_script("JS/SoftTop/", "ThisTop" + (category ? std::to_string(category->id) : std::string()) + ".JS",
                soft_rows(sql, "Hits", false));
}

std::string Create_Sorting::soft_rows(const std::string& sql, const std::string& count_column, bool check_browser) {
    // Mainset 15 is the row template and mainset 14 the name length passed to gotTopic (0 when it
    // holds no whole number).
    const std::string row = publish::slot([&] { return kernel->mainset(15); });
    const long length = whole_number(publish::slot([&] { return kernel->mainset(14); })).value_or(0);
    const publish::Links links(*kernel);
    std::string fragment;
    ignore_errors([&] {
        for (auto rs = query(sql); !rs->eof(); rs->MoveNext()) {
            // Ends the response when the browser has gone, but only for callers that ask for it.
            if (check_browser && !Response().IsClientConnected()) Response().End();
            // Escaped for the title attribute and the link text, then for the script string.
            const std::string name = kernel->FixScript(Variant(escape::attr(
                escape::kind_of("OV_SoftInfo", "SoftName"),
                kernel->gotTopic(Variant(text_field(*rs, "SoftName") + " " + text_field(*rs, "SoftVer")), length))));
            const std::string count = text_field(*rs, count_column.c_str());
            const Variant time = rs->field(Variant("SoftTime"));
            const std::string link = "<A HREF='" + links.soft(long_field(*rs, "sortid"), long_field(*rs, "softid")) +
                                     "' title='软件名称: " + name + "<BR>更新时间: " + time.text() +
                                     "<BR>下载次数: " + count + "' target=_blank>" + name + "</A>";
            std::string r = host::replace_all(row, "{$SoftTopName}", link);
            r = host::replace_all(r, "{$SoftHits}", count);
            // The date column shows only month and day, while the title shows the full time text.
            fragment += host::replace_all(r, "{$SoftTime}", publish::month_day(time));
        }
    });
    // An empty result, or a failed query, writes the fixed message in place of rows.
    return fragment.empty() ? "还没有排行软件!" : fragment;
}

// ---- article lists ---------------------------------------------------------

void Create_Sorting::ArticleHotJS(int kind, const std::string& file) {
    const std::string c = hits_column(kind);
    save_script("JS/ArticleTop/", file,
                article_rows("select Top " + std::to_string(top_count(16)) + " id,classid,Title, " + c +
                                 ", InfoTime from OV_Article where isLock = 0 order by " + c +
                                 " desc, InfoTime desc, id desc",
                             c, false));
}

void Create_Sorting::ClassTopJS(const Category* category) {
    std::string sql = "select Top " + std::to_string(top_count(16)) +
                      " id,classid,title,Hits,InfoTime from OV_Article where isLock=0";
    if (category && category->depth == 0) sql += " and rootid=" + std::to_string(category->rootid);
    else if (category)
        sql += " And classid in (" + publish::scope_ids(*kernel, publish::kArticles.categories, publish::kArticles.category_id, category->id) + ")";
    sql += " order by Hits Desc, InfoTime Desc, id Desc";
    save_script("JS/ArticleTop/", "ThisTop" + (category ? std::to_string(category->id) : std::string()) + ".JS",
                article_rows(sql, "Hits", true));
}

// `upper_id`: the per-category lists link the dynamic page with "?ID=".
std::string Create_Sorting::article_rows(const std::string& sql, const std::string& count_column, bool upper_id) {
    // Mainset 18 is the row template and mainset 17 the title length.
    const std::string row = publish::slot([&] { return kernel->mainset(18); });
    const long length = whole_number(publish::slot([&] { return kernel->mainset(17); })).value_or(0);
    const publish::Links links(*kernel);
    std::string fragment;
    ignore_errors([&] {
        for (auto rs = query(sql); !rs->eof(); rs->MoveNext()) {
            const std::string title = kernel->FixScript(Variant(
                escape::attr(escape::kind_of("OV_Article", "title"), kernel->gotTopic(Variant(text_field(*rs, "Title")), length))));
            const std::string count = text_field(*rs, count_column.c_str());
            const long id = long_field(*rs, "id");
            // Static mode and the site-wide lists use the generated article link; dynamic
            // per-category lists link Article.asp with "?ID=".
            const std::string target =
                links.static_mode() || !upper_id ? links.article(long_field(*rs, "classid"), id)
                                                 : kernel->SetupDir + "Article.asp?ID=" + std::to_string(id);
            const Variant time = rs->field(Variant("InfoTime"));
            const std::string link = "<A HREF='" + target + "' title='文章标题: " + title + "<BR>更新时间: " +
                                     time.text() + "<BR>浏览次数: " + count + "' target=_blank>" + title + "</A>";
            std::string r = host::replace_all(row, "{$ArticleTitle}", link);
            r = host::replace_all(r, "{$ArticleHits}", count);
            fragment += host::replace_all(r, "{$InfoTime}", publish::month_day(time));
        }
    });
    return fragment.empty() ? "还没有排行文章!" : fragment;
}

// ---- files -----------------------------------------------------------------

// The folders of both kinds of lists belong to the installed site; one that
// is missing (a site folder copied without them) is made first. What an
// interrupted write left in them is removed.
void Create_Sorting::prepare_script_folders() {
    // "JS/" comes first because the other two folders are made inside it.
    for (const char* folder : {"JS/", "JS/SoftTop/", "JS/ArticleTop/"}) {
        kernel->CreateNewFolder(kernel->SetupDir + folder);
        kernel->remove_stale_temp_files(kernel->SetupDir + folder);
    }
}

// Writes one script file; one that cannot be written is reported in the
// progress list and counted.
void Create_Sorting::save_script(const std::string& folder, const std::string& file, const std::string& fragment) {
    const std::string path = kernel->SetupDir + folder + file;
    // The whole fragment becomes one script string; the names inside it were passed through
    // FixScript for this.
    if (kernel->write_text_file(path, "document.write (\" " + fragment + " \");")) return;
    // A failed file is counted and listed by path; top_report_ is only set while run_top runs.
    ++unwritten_;
    top_report_->not_written(path);
}

}  // namespace orvane
