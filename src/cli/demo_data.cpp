/*
 * Fills a site database with generated demo content: category trees for software and articles,
 * download servers, ads, notices and friend links, then software records with download addresses
 * and comments, and articles with comments. fill_demo_data runs three transactions in turn: fixed
 * content, software, articles. Each category's record count is refreshed before its transaction
 * commits. Every random choice comes from one mt19937 seeded from the size, so the same seed and
 * counts repeat the same sequence of choices, while dates follow the current time.
 */
#include "cli/demo_data.h"

#include <random>
#include <string>
#include <vector>

#include "host/variant.h"
#include "server/starter_trees.h"

namespace orvane::cli {

using host::Variant;

namespace {

// A category tree laid out as the back end keeps it: depth-first `orders`
// within a tree, `strParent` the ancestors from the top down ("0" at the top),
// `child` the number of rows below.
struct TreeRow {
    // rootid numbers the tree, parent is 0 at the top, depth counts from 0, and child counts all
    // rows below a row, not only its direct children.
    long id, rootid, parent, depth, orders, child;
    std::string name, str_parent;
};

// Three levels per tree: each root, every name in children under it, and grandchildren rows under
// each child, named by appending 1, 2, ... to the child's name.
struct TreeShape {
    std::vector<std::string> roots;
    std::vector<std::string> children;  // names used below each root (with the root's name)
    int grandchildren = 2;
};

// Ids run on from first_id across all trees, and tree numbers run on from first_root. The article
// shape (three roots, two children, one grandchild each) gives each root five ids and orders 0 to
// 4. A child's count is 1 and the root's is 4, giving 15 rows. The software shape gives 10 rows
// per root, 60 in all.
std::vector<TreeRow> build_tree(const TreeShape& shape, long first_id, long first_root) {
    std::vector<TreeRow> rows;
    long id = first_id, root_number = first_root - 1;
    for (const auto& root_name : shape.roots) {
        ++root_number;
        const long root_id = id++;
        const std::size_t root_index = rows.size();
        rows.push_back({root_id, root_number, 0, 0, 0, 0, root_name, "0"});
        long orders = 0;
        for (const auto& child_name : shape.children) {
            const long child_id = id++;
            const std::size_t child_index = rows.size();
            rows.push_back({child_id, root_number, root_id, 1, ++orders, 0, root_name + child_name,
                            std::to_string(root_id)});
            for (int g = 1; g <= shape.grandchildren; ++g) {
                rows.push_back({id++, root_number, child_id, 2, ++orders, 0,
                                root_name + child_name + std::to_string(g), std::to_string(root_id) + "," +
                                                                                 std::to_string(child_id)});
                // A grandchild counts once toward its child and once toward its root; the child
                // itself is added to the root's count after its grandchildren.
                ++rows[child_index].child;
                ++rows[root_index].child;
            }
            ++rows[root_index].child;
        }
    }
    return rows;
}

void insert_tree(host::DbSession& db, const char* table, const char* id_col, const char* name_col,
                 const std::vector<TreeRow>& rows) {
    const std::string sql = std::string("insert into ") + table + " (" + id_col + ", " + name_col +
                            ", Readme, rootid, ParentID, depth, orders, strParent, child) values (?,?,?,?,?,?,?,?,?)";
    for (const auto& r : rows) {
        // Readme is the row's name followed by a fixed suffix; the other values come straight from
        // the row.
        const Variant values[] = {Variant(r.id), Variant(r.name), Variant(r.name + "类软件与资源"), Variant(r.rootid),
                                  Variant(r.parent), Variant(r.depth), Variant(r.orders), Variant(r.str_parent),
                                  Variant(r.child)};
        db.execute(sql, values);
    }
}

// Returns one past the largest value, or 1 for an empty table, so new trees follow any existing
// ones; used for both the id and the tree number.
long next_id(host::DbSession& db, const char* table, const char* id_col) {
    return db.execute(std::string("select coalesce(max(") + id_col + "), 0) + 1 from " + table, {}).rows[0][0].to_long();
}

// Each call advances rng, so adding or reordering calls changes every later choice for a given
// seed.
template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// Subtracts a random real amount up to max_days from the current serial, giving a time within that
// span before now.
host::Date days_ago(std::mt19937& rng, int max_days) {
    const auto now = host::Date::now();
    return host::Date{now.serial - std::uniform_real_distribution<double>(0, max_days)(rng)};
}

const std::vector<std::string> kSoftNames = {"压缩", "看图", "播放器", "下载工具", "输入法", "杀毒", "浏览器", "办公套件",
                                             "笔记", "截图", "翻译", "词典", "邮件", "备份", "驱动", "录屏",
                                             "编辑器", "阅读器", "解压", "系统优化"};
const std::vector<std::string> kAdjectives = {"极速", "绿色", "轻巧", "专业", "免费", "万能", "超级", "智能"};
const std::vector<std::string> kTypes = {"国产软件", "国外软件", "汉化补丁", "绿色软件", "开源软件"};
const std::vector<std::string> kLanguages = {"简体中文", "繁体中文", "英文", "多国语言"};
const std::vector<std::string> kTerms = {"免费软件", "共享软件", "试用软件", "开源软件"};
const std::vector<std::string> kSystems = {"Win11/Win10/Win8/Win7", "Win11/Win10", "Linux/macOS", "Win10/Win11/Linux"};
const std::vector<std::string> kUsers = {"游客", "小明", "老王", "技术宅", "路人甲", "下载达人"};
const std::vector<std::string> kComments = {"很好用，感谢分享！", "下载速度很快。", "这个版本比上一个稳定。",
                                            "界面简洁，推荐。", "请问有没有64位版本？", "已经用了很久了，不错。"};
// The article types of a new site's settings.
const std::vector<std::string> kArticleTypes = {"原创", "转载", "翻译", "教程"};
const std::vector<std::string> kArticleWords = {"入门", "技巧", "教程", "评测", "常见问题", "使用心得", "新版解读",
                                                "安全指南"};

// Runs only when OV_ServerSite is empty. It adds five fixed, unlocked servers in two groups whose
// tree fields follow build_tree's layout: server 1 tops group 1 with two lines below it, server 4
// tops group 2 with one.
void fill_servers(host::DbSession& db) {
    if (db.execute("select count(*) from OV_ServerSite", {}).rows[0][0].to_long() > 0) return;
    const char* sql = "insert into OV_ServerSite (serverid, ServerName, ServerUrl, rootid, ParentID, depth, orders, "
                      "strParent, child, isLock) values (?,?,?,?,?,?,?,?,?,0)";
    struct Server {
        long id, root, parent, depth, orders, child;
        const char* name;
        const char* url;
        const char* str_parent;
    } servers[] = {
        {1, 1, 0, 0, 0, 2, "电信下载", "", "0"},
        {2, 1, 1, 1, 1, 0, "电信一线", "http://dl1.example.com/soft/", "1"},
        {3, 1, 1, 1, 2, 0, "电信二线", "http://dl2.example.com/soft/", "1"},
        {4, 2, 0, 0, 0, 1, "网通下载", "", "0"},
        {5, 2, 4, 1, 1, 0, "网通一线", "http://cnc.example.com/soft/", "4"},
    };
    for (const auto& s : servers) {
        const Variant values[] = {Variant(s.id),    Variant(s.name),   Variant(s.url),  Variant(s.root),
                                  Variant(s.parent), Variant(s.depth), Variant(s.orders), Variant(s.str_parent),
                                  Variant(s.child)};
        db.execute(sql, values);
    }
}

// Runs only when OV_AdColumn is empty and adds three fixed, unlocked ads.
void fill_ads(host::DbSession& db) {
    if (db.execute("select count(*) from OV_AdColumn", {}).rows[0][0].to_long() > 0) return;
    const char* sql = "insert into OV_AdColumn (ColumnID, AdsType, HomeName, ImageUrl, LinkUrl, LinkType, Width, Height, "
                      "Remark, isLock) values (?,?,?,?,?,?,?,?,?,0)";
    struct Ad {
        long column, type;
        const char* name;
        const char* image;
        const char* link;
        long link_type, width, height;
        const char* remark;
    } ads[] = {
        {0, 1, "横幅广告", "/images/banner.gif", "http://www.example.com/", 0, 468, 60, "全站横幅"},
        {3, 2, "下载页广告", "/images/banner.gif", "http://www.example.com/soft", 0, 300, 250, "软件页右侧"},
        {0, 3, "文字广告", "", "http://www.example.com/news", 2, 0, 0, "<a href=\"http://www.example.com/news\">本站新闻</a>"},
    };
    for (const auto& a : ads) {
        const Variant values[] = {Variant(a.column), Variant(a.type), Variant(a.name), Variant(a.image), Variant(a.link),
                                  Variant(a.link_type), Variant(a.width), Variant(a.height), Variant(a.remark)};
        db.execute(sql, values);
    }
}

// Announcements of the home pages and friend links, once.
void fill_notices(host::DbSession& db) {
    // Notices and links are checked separately, so a site that already holds links still gets
    // notices, and the other way round.
    if (db.execute("select count(*) from OV_Message", {}).rows[0][0].to_long() == 0) {
        struct Notice {
            const char* title;
            const char* content;
            long statid, top;
        } notices[] = {
            {"欢迎访问本站", "本站提供常用软件的下载与使用教程，欢迎常来看看。", 0, 1},
            {"下载线路调整通知", "电信与网通线路已分开，请选择离您最近的下载线路。", 1, 0},
            {"软件提交说明", "欢迎作者提交软件，审核通过后会在首页推荐。", 1, 0},
            {"文章频道上线", "文章频道已上线，收录软件教程与安全知识。", 2, 0},
        };
        for (const auto& n : notices) {
            const Variant values[] = {Variant(n.title), Variant(n.content), Variant(n.statid), Variant(n.top)};
            db.execute("insert into OV_Message (title, content, writer, statid, isTop) values (?,?,'站长',?,?)", values);
        }
    }
    if (db.execute("select count(*) from OV_Link", {}).rows[0][0].to_long() == 0) {
        struct Link {
            const char* name;
            const char* readme;
            const char* url;
            const char* logo;
        } links[] = {
            {"示例软件站", "常用软件下载", "http://www.example.com/", ""},
            {"示例技术网", "技术文章与教程", "http://www.example.net/", ""},
            {"示例开源社区", "开源项目与讨论", "http://www.example.org/", ""},
            {"示例安全中心", "安全资讯", "http://security.example.com/", ""},
            {"示例图标站", "图标素材", "http://icons.example.com/", "/images/demo/link.png"},
        };
        for (const auto& l : links) {
            // islogo is 1 only for a link whose logo string is not empty, tested by its first
            // character.
            const Variant values[] = {Variant(l.name), Variant(l.readme), Variant(l.url), Variant(l.logo),
                                      Variant(static_cast<long>(*l.logo != 0))};
            db.execute("insert into OV_Link (Linkname, readme, lurl, logo, islogo, isLock) values (?,?,?,?,?,0)", values);
        }
    }
}

}  // namespace

// Counts software records and articles; demo_command uses it to refuse a site that already holds
// either.
HeldRecords held_records(host::DbSession& db) {
    const auto count = [&](const char* table) {
        return db.execute(std::string("select count(*) from ") + table, {}).rows[0][0].to_long();
    };
    return {count("OV_SoftInfo"), count("OV_Article")};
}

DemoCounts fill_demo_data(host::DbSession& db, const DemoSize& size) {
    // One generator serves the whole fill, so changing size.software shifts every article choice
    // that follows.
    std::mt19937 rng(size.seed);
    DemoCounts counts;

    // The first transaction holds the fixed content; the category counts are set only after it
    // commits.
    db.begin();
    // A new site's starter categories would show beside the demo's own.
    server::remove_unused_starter_trees(db);
    // Six roots with three children of two grandchildren each give 60 software categories; the
    // article shape below gives 15.
    const TreeShape soft_shape{{"系统工具", "网络软件", "媒体工具", "办公软件", "安全相关", "编程开发"},
                               {"常用", "增强", "辅助"},
                               2};
    const auto soft_tree =
        build_tree(soft_shape, next_id(db, "OV_SoftSort", "sortid"), next_id(db, "OV_SoftSort", "rootid"));
    insert_tree(db, "OV_SoftSort", "sortid", "SortName", soft_tree);
    const TreeShape article_shape{{"软件教程", "行业资讯", "安全知识"}, {"入门", "进阶"}, 1};
    const auto article_tree =
        build_tree(article_shape, next_id(db, "OV_Class", "classid"), next_id(db, "OV_Class", "rootid"));
    insert_tree(db, "OV_Class", "classid", "ClassName", article_tree);
    fill_servers(db);
    fill_ads(db);
    fill_notices(db);
    db.commit();
    counts.soft_categories = static_cast<long>(soft_tree.size());
    counts.article_categories = static_cast<long>(article_tree.size());

    db.begin();
    // Each record draws its category, name and date first, then its other values left to right,
    // since a braced initializer list evaluates its elements in order.
    for (long n = 0; n < size.software; ++n) {
        const TreeRow& cat = pick(rng, soft_tree);
        const std::string name = pick(rng, kAdjectives) + pick(rng, kSoftNames);
        const auto when = days_ago(rng, 365);
        // The version is 1 + n % 9 and n % 10, so record 23 gets "6.3"; Grades cycles 1 to 5.
        // Every seventh record from record 0 is recommended, and every fiftieth from record 0 is
        // locked.
        const Variant values[] = {
            Variant(name),
            Variant(std::to_string(1 + n % 9) + "." + std::to_string(n % 10)),
            Variant(cat.rootid),
            Variant(cat.id),
            Variant(cat.name),
            Variant("<p>" + name + "是一款" + pick(rng, kTerms) + "，适合日常使用。</p><p>主要功能：快速、稳定、易用。</p>"),
            Variant(pick(rng, kLanguages)),
            Variant(pick(rng, kTypes)),
            Variant(pick(rng, kSystems)),
            Variant(pick(rng, kTerms)),
            Variant(static_cast<long>(std::uniform_int_distribution<int>(50, 200000)(rng))),
            Variant(static_cast<long>(1 + n % 5)),
            Variant("http://www.example.com/"),
            Variant("author@example.com"),
            Variant("admin"),
            Variant(static_cast<long>(std::uniform_int_distribution<int>(0, 50000)(rng))),
            Variant(when),
            Variant(when),
            Variant(static_cast<long>(n % 7 == 0)),
            Variant(static_cast<long>(n % 50 == 0 ? 1 : 0)),
        };
        // db.insert returns the new row's softid, which the thumbnail, pin, download addresses and
        // comments below refer to.
        const long softid = db.insert(
            "insert into OV_SoftInfo (SoftName, SoftVer, rootid, sortid, SortName, content, Language, SoftType, "
            "RunSystem, impower, SoftSize, Grades, Homepage, Contact, UserName, Hits, HitsTime, SoftTime, isCommend, "
            "isLock, isUpdate) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)",
            values, "softid");
        // Every tenth record has a thumbnail; one recommended record is pinned.
        if (n % 10 == 3) {
            // Records 3, 13, 23 and so on get a picture cycling through six files: record 3 uses
            // soft1, 13 uses soft2, and 63 uses soft1 again since 63 / 10 % 6 is 0.
            const Variant pic[] = {Variant("/images/demo/soft" + std::to_string(n / 10 % 6 + 1) + ".png"), Variant(softid)};
            db.execute("update OV_SoftInfo set softimg = ? where softid = ?", pic);
        }
        if (n == 7) {
            const Variant top[] = {Variant(softid)};
            db.execute("update OV_SoftInfo set isTop = 1 where softid = ?", top);
        }
        // Two download addresses per record: server 0 with a remote link, and server 1 with
        // kDemoDownload, the file write_demo_download places.
        for (int a = 1; a <= 2; ++a) {
            const Variant site[] = {Variant(softid), Variant(cat.id), Variant(a == 1 ? 0L : 1L),
                                    Variant("下载地址" + std::to_string(a)),
                                    Variant(a == 1 ? "http://files.example.com/soft/" + std::to_string(softid) + ".zip"
                                                   : std::string(kDemoDownload))};
            db.execute("insert into OV_SoftSite (SoftID, sortid, serverid, SiteName, DownSite) values (?,?,?,?,?)", site);
        }
        // Records get 0, 1 or 2 comments in turn by n % 3, each dated within the last 30 days.
        for (int c = 0; c < static_cast<int>(n % 3); ++c) {
            const Variant essay[] = {Variant(softid), Variant(pick(rng, kUsers)), Variant(days_ago(rng, 30)),
                                     Variant(pick(rng, kComments))};
            db.execute("insert into OV_SoftEssay (softid, username, postime, content) values (?,?,?,?)", essay);
            ++counts.comments;
        }
        ++counts.software;
    }
    // Recounts SoftNum for every category, including any the site held before, and flags all of
    // them for update.
    db.execute("update OV_SoftSort set SoftNum = (select count(*) from OV_SoftInfo where OV_SoftInfo.sortid = "
               "OV_SoftSort.sortid), isUpdate = 1",
               {});
    db.commit();

    db.begin();
    for (long n = 0; n < size.articles; ++n) {
        const TreeRow& cat = pick(rng, article_tree);
        const std::string title = pick(rng, kSoftNames) + pick(rng, kArticleWords) + "（" + std::to_string(n + 1) + "）";
        const auto when = days_ago(rng, 365);
        // Types in turn; some recommended, some with a picture, one pinned.
        const bool picture = n % 9 == 4;
        // Types rotate through kArticleTypes by n. Every ninth article from n = 4 has a picture,
        // every seventh from n = 2 is recommended, and only n = 5 is pinned.
        const Variant values[] = {Variant(cat.rootid), Variant(cat.id), Variant(cat.name), Variant(title),
                                  Variant("<p>" + title + "：本文介绍常用设置与注意事项。</p>"), Variant("本站编辑"),
                                  Variant("本站原创"), Variant(kArticleTypes[static_cast<std::size_t>(n) % kArticleTypes.size()]),
                                  Variant("admin"), Variant(static_cast<long>(std::uniform_int_distribution<int>(0, 9000)(rng))),
                                  Variant(when), Variant(when), Variant(n % 7 == 2 ? 1L : 0L), Variant(picture ? 1L : 0L),
                                  Variant(picture ? "/images/demo/soft" + std::to_string(n / 9 % 6 + 1) + ".png" : ""),
                                  Variant(n == 5 ? 1L : 0L)};
        // The new ID comes back as long long and is narrowed to long for the comment rows.
        const long long id = db.insert(
            "insert into OV_Article (rootid, classid, ClassName, title, content, Writer, Source, ArticleType, "
            "UserName, Hits, HitsTime, InfoTime, isCommend, isImg, images, isTop, isUpdate) "
            "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)",
            values, "ID");
        for (int c = 0; c < static_cast<int>(n % 3); ++c) {
            const Variant essay[] = {Variant(static_cast<long>(id)), Variant(pick(rng, kUsers)),
                                     Variant(days_ago(rng, 30)), Variant(pick(rng, kComments))};
            db.execute("insert into OV_ArticleEssay (ArticleID, username, postime, content) values (?,?,?,?)", essay);
            ++counts.article_comments;
        }
        ++counts.articles;
    }
    // Recounts ArticleNum for every article category, as done for software above.
    db.execute("update OV_Class set ArticleNum = (select count(*) from OV_Article where OV_Article.classid = "
               "OV_Class.classid), isUpdate = 1",
               {});
    db.commit();
    // Statistics for the query planner after a bulk load (without them SQLite
    // takes a flag index for a scan of the whole table).
    db.execute_script("analyze");
    return counts;
}

}  // namespace orvane::cli
