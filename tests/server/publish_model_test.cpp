// Static mode: after any mix of back-end changes, `orvane generate changed`
// must leave www/ exactly as `orvane generate all` writes it from scratch on
// the same data. A demo site runs under `orvane serve`; each round makes a
// few random changes through the back-end pages over HTTP, as a browser
// would, then compares the two runs file by file.
//
// ORVANE_PUBLISH_SEED repeats a run's choices; ORVANE_PUBLISH_ONLY (change
// names, comma-separated, e.g. "software-title,template-edit") limits the
// changes to those kinds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/database.h"
#include "host/text.h"
#include "server/backend_driver.h"
#include "server/serve_process.h"
#include "support/file_bytes.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using testing_server::BackEnd;
using testing_server::ServeProcess;
using testing_server::WebForm;
using testing_server::WebPage;

// Each test run makes this many rounds of changes; the two counts size the demo site that `orvane
// demo` fills with software records and articles.
constexpr int kRounds = 6;
constexpr long kDemoSoftware = 40, kDemoArticles = 30;

// A non-empty ORVANE_PUBLISH_SEED is read as a decimal number (for example "123" gives 123).
// Otherwise a fresh value comes from std::random_device. The test prints the seed so the run can
// be repeated.
unsigned chosen_seed() {
    const char* fixed = std::getenv("ORVANE_PUBLISH_SEED");
    return fixed && *fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

// ---- the command and the files it writes ----

struct Outcome {
    // Stays -1 when the pipe could not be opened or when the command did not exit normally, for
    // example when a signal killed it.
    int status = -1;
    std::string output;
};

// Runs the binary named by ORVANE_BIN through the shell, which must therefore be set. Standard
// input comes from /dev/null so no prompt can wait for an answer, and standard error is merged
// into the captured output so a failed assertion can show both.
Outcome orvane(const std::string& arguments) {
    const std::string command = std::string(std::getenv("ORVANE_BIN")) + " " + arguments + " </dev/null 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    // fgets reads at most 511 characters per call, so a longer line arrives in several pieces,
    // appended in order.
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
    const int status = pclose(pipe);
    // The exit code is taken only for a normal exit; any other end of the child is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Every file below www/: its path there and its bytes.
using Snapshot = std::map<std::string, std::string>;

// Keys are paths relative to www/ with forward slashes, so two runs can be compared key by key.
// Only regular files count, so empty folders never show up as a difference. The ordered map makes
// `differences` report files in path order.
Snapshot snapshot(const fs::path& www) {
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(www))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), www).generic_string()] = testing_support::file_bytes(entry.path());
    return files;
}

// A file's identity: a rewritten file is a new file renamed into place, or
// at least one with a new modification time.
using Stamps = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;

// Records inode and modification time rather than bytes. A file replaced by a rename gets a new
// inode even when the clock is too coarse to move its time. The test uses these stamps to tell
// which files a run wrote, not whether their contents changed.
Stamps stamps(const fs::path& www) {
    Stamps out;
    for (const auto& entry : fs::recursive_directory_iterator(www)) {
        if (!entry.is_regular_file()) continue;
        struct stat st {};
        ::stat(entry.path().c_str(), &st);
        out[fs::relative(entry.path(), www).generic_string()] = {st.st_ino, entry.last_write_time()};
    }
    return out;
}

// The folders of the generated pages (record pages, category lists, top-list scripts).
constexpr const char* kOutputFolders[] = {"Software", "Sorting", "Article", "Listing", "JS/SoftTop", "JS/ArticleTop"};

// The characters of a UTF-8 text.
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte alone decides the length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, else four. For example, "a软" gives "a" and then one three-byte character. substr
        // clips a sequence that the end of the text cuts short.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// The first line where two files differ, each side as UTF-8 from a little
// before the first differing character.
std::string first_difference(const std::string& left_bytes, const std::string& right_bytes, const char* left,
                             const char* right) {
    // Finds the first line index where the files differ, or where one file runs out of lines. Only
    // that line of each side is decoded with host::gbk_decode and split into characters for the
    // excerpt.
    const auto a = host::split(left_bytes, "\n"), b = host::split(right_bytes, "\n");
    std::size_t line = 0;
    while (line < a.size() && line < b.size() && a[line] == b[line]) ++line;
    const auto text = [&](const std::vector<std::string>& lines) {
        // A side that has no line at that index shows "(no such line)", so a file that is only
        // longer still gets a readable report.
        return characters(line < lines.size() ? host::gbk_decode(lines[line]) : "(no such line)");
    };
    const auto x = text(a), y = text(b);
    // Counts the leading characters both lines share; the excerpt window is placed around the
    // first one that differs.
    std::size_t same = 0;
    while (same < x.size() && same < y.size() && x[same] == y[same]) ++same;
    const auto shown = [&](const std::vector<std::string>& chars) {
        // The window starts up to 60 characters before the first difference and shows at most 240
        // characters, with "..." on each cut side. For example, same = 100 shows characters 40 to
        // 279. Carriage returns are dropped so CRLF lines print on one line.
        const std::size_t from = same > 60 ? same - 60 : 0;
        std::string out = from ? "..." : "";
        for (std::size_t i = from; i < chars.size() && i < from + 240; ++i) out += chars[i] == "\r" ? "" : chars[i];
        return out + (chars.size() > from + 240 ? "..." : "");
    };
    // Line numbers in the message count from 1.
    return "line " + std::to_string(line + 1) + ":\n  " + left + ": " + shown(x) + "\n  " + right + ": " + shown(y) + "\n";
}

// "" when both runs wrote the same files; else what differs.
std::string differences(const Snapshot& changed, const Snapshot& all, const char* left, const char* right) {
    // Each path is one of three cases: only in `changed`, in both with different bytes, or only in
    // `all`. The summary gives the total count but lists at most 12 paths. Only the first path
    // with different bytes, in path order, gets a line-level excerpt.
    std::vector<std::string> lines;
    std::string first;  // a file present in both that differs
    for (const auto& [path, bytes] : changed) {
        const auto other = all.find(path);
        if (other == all.end()) lines.push_back(path + "  (only after " + left + ")");
        else if (other->second != bytes) {
            lines.push_back(path + "  (different bytes)");
            if (first.empty()) first = path;
        }
    }
    for (const auto& [path, bytes] : all)
        if (!changed.count(path)) lines.push_back(path + "  (only after " + right + ")");
    if (lines.empty()) return {};
    std::string out = std::to_string(lines.size()) + " file(s) differ:\n";
    for (std::size_t i = 0; i < lines.size() && i < 12; ++i) out += "  " + lines[i] + "\n";
    if (lines.size() > 12) out += "  ...\n";
    if (!first.empty()) {
        out += "first difference in " + first + ", " + first_difference(changed.at(first), all.at(first), left, right);
    }
    return out;
}

// ---- random values ----

constexpr const char* kHan[] = {
    "软", "件", "下", "载", "安", "全", "工", "具", "系", "统", "网", "络", "文", "章", "图", "片", "音", "乐",
    "视", "频", "游", "戏", "办", "公", "管", "理", "编", "程", "开", "发", "设", "计", "数", "据", "备", "份",
    "优", "化", "清", "杀", "毒", "浏", "览", "器", "输", "入", "法", "聊", "天", "邮", "电", "脑", "手", "机",
    "学", "习", "教", "育", "新", "版", "免", "费", "绿", "色", "中", "简", "体", "专", "业", "助", "大", "师",
    "精", "灵", "快", "速", "高", "级", "智", "能", "云", "盘", "桌", "面", "主", "题", "龙", "凤", "春", "秋"};

// Every random choice of a run, including shuffles, comes from this one mt19937. The same seed
// therefore repeats the same sequence of choices as long as the site data offers the same options.
class Dice {
public:
    explicit Dice(unsigned seed) : rng_(seed) {}
    // Uniform in [0, n-1]; n must be at least 1.
    long roll(long n) { return std::uniform_int_distribution<long>(0, n - 1)(rng_); }
    bool coin() { return roll(2) == 0; }
    template <class T>
    const T& pick(const std::vector<T>& from) { return from.at(static_cast<std::size_t>(roll(static_cast<long>(from.size())))); }
    // Exposed so std::shuffle draws from the same stream as every other choice.
    std::mt19937& engine() { return rng_; }

    // The count is uniform in [min, max]. For example, han(2, 4) draws 2 + roll(3), which is 2, 3
    // or 4 characters, each taken at random from kHan.
    std::string han(int min, int max) {
        std::string s;
        for (long n = min + roll(max - min + 1); n > 0; --n) s += kHan[roll(std::size(kHan))];
        return s;
    }
    // Two to six characters, followed half the time by a number from 0 to 99.
    std::string title() { return han(2, 6) + (coin() ? std::to_string(roll(100)) : ""); }
    // Major 1 to 9, minor 0 to 19, patch 0 to 99, for example "3.12.47".
    std::string version() { return std::to_string(1 + roll(9)) + "." + std::to_string(roll(20)) + "." + std::to_string(roll(100)); }
    // A few sentences, sometimes with signs that need escaping.
    std::string text() {
        std::string s;
        // One to three sentences of 4 to 12 characters each. A quarter of them carry " &
        // <b>…</b>", so the generators' escaping of & and tags gets exercised.
        for (long n = 1 + roll(3); n > 0; --n) s += han(4, 12) + (roll(4) == 0 ? " & <b>" + han(1, 3) + "</b>" : "") + "。";
        return s;
    }

private:
    std::mt19937 rng_;
};

// What the record forms' script does to the plain description box when the
// page loads, so an unchanged box is sent back as the administrator sees it.
std::string as_text_box_shows(std::string stored) {
    // The steps run in this order, with &amp; last, so each entity is decoded once: "&amp;lt;"
    // becomes "&lt;", not "<". All steps ignore case. For example, "a<br />&nbsp;b" becomes
    // "a\nb", because the first pattern also takes the &nbsp; that follows the break.
    const std::pair<const char*, const char*> steps[] = {
        {"<br\\s*/?>(&nbsp;)?", "\n"}, {"</?p>", "\n"}, {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"},
        {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [pattern, with] : steps)
        stored = std::regex_replace(stored, std::regex(pattern, std::regex::icase), with);
    return stored;
}

// ---- the back-end changes ----

// What the change functions read from the site's database to pick valid ids.
class SiteData {
public:
    // Owns its session and reads the site's database directly, not through the back end; all
    // writes go through HTTP.
    explicit SiteData(std::unique_ptr<host::DbSession> db) : db_(std::move(db)) {}
    std::vector<std::vector<host::Variant>> rows(const std::string& sql) { return db_->execute(sql).rows; }
    std::vector<long> ids(const std::string& sql) {
        std::vector<long> out;
        // Takes the first column of each row as a long.
        for (const auto& r : rows(sql)) out.push_back(r.at(0).to_long());
        return out;
    }
    std::string text(const std::string& sql) {
        const auto r = rows(sql);
        // The first column of the first row, or "" when the query returns no rows.
        return r.empty() ? std::string() : r.at(0).at(0).text();
    }

private:
    std::unique_ptr<host::DbSession> db_;
};

// A change could not be made: the back end refused a valid request.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The two record sections of the back end.
struct RecordPages {
    // The back-end page path. `table` and `key` name the database table and key column used to
    // pick existing ids. The two sections spell their parameters differently (for example "action"
    // and "Action"), so the fields are data rather than code.
    const char* page;
    const char* action;     // the name of the action parameter
    const char* id;         // the record id parameter
    const char* title;      // the title field
    const char* category;   // the category field (a jump list "root,id,name")
    const char* new_time;   // the box that gives an edit a new time
    const char* selection;  // the list's check boxes
    const char* batch;      // the list's operation field
    const char* table;
    const char* key;
};
// On the software page, the action parameter and the list's operation field are both named
// "action".
constexpr RecordPages kSoftwarePages{"/admin/admin_software.asp", "action", "softid", "softname", "sortid",
                                     "updateTime", "selSoftid", "action", "OV_SoftInfo", "softid"};
constexpr RecordPages kArticlePages{"/admin/admin_article.asp", "Action", "id", "topic", "classid",
                                    "upinfotime", "selarticleid", "type", "OV_Article", "ID"};

// The two category trees.
struct TreePages {
    const char* page;
    const char* table;
    const char* id;
    const char* name;
    // Records of this table are matched on the column named like `id`, which is how
    // category_delete finds categories with no records.
    const char* records;  // whose category column is named like the tree's id
};
constexpr TreePages kSoftwareTree{"/admin/admin_sorting.asp", "OV_SoftSort", "sortid", "sortname", "OV_SoftInfo"};
constexpr TreePages kArticleTree{"/admin/admin_class.asp", "OV_Class", "classid", "classname", "OV_Article"};

class Changes {
public:
    // Holds references only, so the back end, the data and the dice must outlive this object.
    Changes(BackEnd& web, SiteData& data, Dice& dice) : web_(web), data_(data), dice_(dice) {}

    // Each makes one change and says what it did; "" when the site has
    // nothing it could be made on.
    std::string software_add() { return record_add(kSoftwarePages); }
    std::string software_describe() { return record_edit(kSoftwarePages, Edit::Text); }
    std::string software_title() { return record_edit(kSoftwarePages, Edit::Title); }
    std::string software_time() { return record_edit(kSoftwarePages, Edit::Time); }
    std::string software_move() { return record_edit(kSoftwarePages, Edit::Move); }
    // The mark is set or cleared at random on the chosen records.
    std::string software_commend() {
        return record_batch(kSoftwarePages, dice_.coin() ? "isCommend" : "noCommend", false);
    }
    // "dele" is offered only records with isLock=0, while "del" (recycled_too) may also take
    // records with any other isLock value.
    std::string software_recycle() { return record_batch(kSoftwarePages, "dele", false); }
    std::string software_delete() { return record_batch(kSoftwarePages, "del", true); }
    std::string software_batch_move() { return record_batch(kSoftwarePages, "move", false); }
    std::string article_add() { return record_add(kArticlePages); }
    std::string article_text() { return record_edit(kArticlePages, Edit::Text); }
    std::string article_title() { return record_edit(kArticlePages, Edit::Title); }
    std::string article_recycle() { return record_batch(kArticlePages, "dele", false); }
    std::string article_delete() { return record_batch(kArticlePages, "del", true); }
    // A coin decides between a new top-level category and one below an existing parent.
    std::string software_category_add() { return category_add(kSoftwareTree, dice_.coin()); }
    std::string software_category_rename() { return category_rename(kSoftwareTree); }
    std::string software_category_order() { return category_order(kSoftwareTree); }
    std::string software_category_delete() { return category_delete(kSoftwareTree); }
    std::string article_category_add() { return category_add(kArticleTree, dice_.coin()); }
    std::string article_category_rename() { return category_rename(kArticleTree); }
    std::string article_category_order() { return category_order(kArticleTree); }
    std::string article_category_delete() { return category_delete(kArticleTree); }
    std::string server_add();
    std::string server_rename();
    std::string ad_edit();
    std::string notice_add();
    std::string notice_edit();
    std::string notice_delete();
    std::string site_name();
    std::string template_edit();
    std::string title_replace();

private:
    enum class Edit { Text, Title, Time, Move };

    std::string record_add(const RecordPages& p);
    std::string record_edit(const RecordPages& p, Edit what);
    std::string record_batch(const RecordPages& p, const std::string& operation, bool recycled_too);
    std::string category_add(const TreePages& t, bool top);
    std::string category_rename(const TreePages& t);
    std::string category_order(const TreePages& t);
    std::string category_delete(const TreePages& t);

    // Sends the form and requires the back end to say it was done.
    WebPage send(const WebForm& form, const std::string& from) { return done(web_.submit(form, from)); }
    static WebPage done(WebPage page) {
        if (!page.done()) throw Refused(page.excerpt());
        return page;
    }
    // A category of the jump list other than `besides` (its values are "root,id,name").
    std::string category_choice(const WebForm& form, const char* field, const std::string& besides = {}) {
        std::vector<std::string> choices;
        for (const auto& v : form.options.at(field))
            if (!v.empty() && v != besides) choices.push_back(v);
        if (choices.empty()) throw Refused(std::string("no category to choose in ") + form.action);
        return dice_.pick(choices);
    }
    // The id is the second comma-separated field of a jump-list value; at(1) throws when the value
    // has fewer than two fields.
    static std::string category_id(const std::string& choice) { return host::split(choice, ",").at(1); }
    std::string n(long v) { return std::to_string(v); }

    BackEnd& web_;
    SiteData& data_;
    Dice& dice_;
};

std::string Changes::record_add(const RecordPages& p) {
    // The section is told apart by address, so only the kSoftwarePages object itself counts as the
    // software section.
    const bool software = &p == &kSoftwarePages;
    const std::string from = std::string(p.page) + "?" + p.action + "=add";
    WebForm f = web_.form(from, "myform");
    const std::string category = category_choice(f, p.category);
    f.set(p.category, category);
    const std::string title = dice_.title();
    f.set(p.title, title);
    f.set("content1", dice_.text());
    f.set("isCommend", dice_.coin() ? "1" : "0");
    // Half the time the isCreateHtml field is left out of the request, as an unticked box would
    // be.
    if (dice_.coin()) f.remove("isCreateHtml");
    if (software) {
        f.set("softver", dice_.version());
        f.set("SoftSize", n(1 + dice_.roll(99999)));
        // What the page's script makes of "one download address".
        const auto servers = data_.ids("select rootid from OV_ServerSite where depth=0 order by rootid");
        f.set("SiteName1", "下载地址1");
        f.set("DownSite1", "http://dl.example.com/" + n(dice_.roll(100000)) + ".zip");
        f.set("serverid1", servers.empty() || dice_.coin() ? "0" : n(dice_.pick(servers)));
    } else {
        f.set("writer", dice_.han(2, 3));
    }
    send(f, from);
    return "\"" + title + "\" in category " + category_id(category);
}

std::string Changes::record_edit(const RecordPages& p, Edit what) {
    // Only records with isLock=0 are edited.
    const auto ids = data_.ids(std::string("select ") + p.key + " from " + p.table + " where isLock=0 order by " + p.key);
    if (ids.empty()) return {};
    const long id = dice_.pick(ids);
    const std::string from = std::string(p.page) + "?" + p.action + "=edit&" + p.id + "=" + n(id);
    WebForm f = web_.form(from, "myform");
    // The stored description is converted to what the box shows, so text the change leaves alone
    // is sent back as a browser would send it.
    if (f.text_areas.count("content1")) f.set("content1", as_text_box_shows(f.get("content1")));
    // By default the edit is sent without isCreateHtml; a title edit puts it back half the time.
    f.remove("isCreateHtml");
    std::string did;
    // The demo puts some records straight into a top-level category, which
    // the form does not offer: the administrator has to choose one.
    if (f.get(p.category).empty() && what != Edit::Move) {
        f.set(p.category, category_choice(f, p.category));
        did = "(to category " + category_id(f.get(p.category)) + ") ";
    }
    switch (what) {
        case Edit::Text:
            f.set("content1", dice_.text());
            did += "new text";
            break;
        case Edit::Title:
            f.set(p.title, dice_.title());
            if (f.has("softver") && dice_.coin()) f.set("softver", dice_.version());
            if (dice_.coin()) f.set("isCreateHtml", "yes");
            did += "new title \"" + f.get(p.title) + "\"";
            break;
        case Edit::Time:
            f.set(p.new_time, "yes");
            did += "new time";
            break;
        case Edit::Move: {
            const std::string to = category_choice(f, p.category, f.get(p.category));
            f.set(p.category, to);
            // A move replaces `did`. The category-fixing step above never runs for a move, so
            // nothing is lost.
            did = "moved to category " + category_id(to);
            break;
        }
    }
    send(f, from);
    return "#" + n(id) + " " + did;
}

std::string Changes::record_batch(const RecordPages& p, const std::string& operation, bool recycled_too) {
    auto ids = data_.ids(std::string("select ") + p.key + " from " + p.table + (recycled_too ? "" : " where isLock=0") +
                         " order by " + p.key);
    if (ids.empty()) return {};
    // Shuffles the ids and keeps 1 to 3 of them, fewer when fewer exist. For example, five ids
    // with roll(3) = 1 keep the first two after the shuffle.
    std::shuffle(ids.begin(), ids.end(), dice_.engine());
    ids.resize(std::min<std::size_t>(ids.size(), 1 + dice_.roll(3)));
    // The form comes from the list page. Each id is added as another value of the same check box
    // field (add, not set).
    WebForm f = web_.form(p.page, "selform");
    f.set(p.batch, operation);
    std::string which;
    for (long id : ids) {
        f.add(p.selection, n(id));
        which += (which.empty() ? "#" : ", #") + n(id);
    }
    if (operation == "move") {
        // A batch move takes its target category from the list form's own jump list.
        const std::string to = category_choice(f, p.category);
        f.set(p.category, to);
        which += " to category " + category_id(to);
    }
    send(f, p.page);
    return operation + " " + which;
}

std::string Changes::category_add(const TreePages& t, bool top) {
    std::string from = std::string(t.page) + "?action=add";
    long parent = 0;
    if (!top) {
        // Only categories with depth below 3 are offered as parents. The chosen parent goes both
        // into the page address (editid) and into the form's class field, which stays 0 for a
        // top-level category.
        const auto parents = data_.ids(std::string("select ") + t.id + " from " + t.table + " where depth<3 order by " + t.id);
        if (parents.empty()) return {};
        parent = dice_.pick(parents);
        from += "&editid=" + n(parent);
    }
    WebForm f = web_.form(from, "myform");
    const std::string name = dice_.han(2, 4) + "类";
    f.set(t.name, name);
    f.set("Readme", dice_.text());
    f.set("class", n(parent));
    send(f, from);
    return "\"" + name + "\" below " + n(parent);
}

std::string Changes::category_rename(const TreePages& t) {
    // Any category of the tree may be renamed, whatever its depth or contents.
    const auto ids = data_.ids(std::string("select ") + t.id + " from " + t.table + " order by " + t.id);
    if (ids.empty()) return {};
    const long id = dice_.pick(ids);
    const std::string from = std::string(t.page) + "?action=edit&editid=" + n(id);
    WebForm f = web_.form(from, "myform");
    const std::string name = dice_.han(2, 4) + "类";
    f.set(t.name, name);
    send(f, from);
    return "#" + n(id) + " to \"" + name + "\"";
}

// A top-level category gets a new order number, or one below the top moves
// a few places up or down among its siblings: the two ordering pages.
std::string Changes::category_order(const TreePages& t) {
    if (dice_.coin()) {
        const std::string from = std::string(t.page) + "?action=orders";
        std::vector<WebForm> tops;
        // The orders page has one form per top-level category; only forms with a cID field are
        // kept.
        for (auto& f : web_.forms(from))
            if (f.has("cID")) tops.push_back(std::move(f));
        if (tops.empty()) return {};
        WebForm f = dice_.pick(tops);
        // Order numbers are the trees' numbers: a new one must be unused.
        const long last = data_.ids(std::string("select max(rootid) from ") + t.table).at(0);
        f.set("OrderID", n(last + 1 + dice_.roll(3)));
        send(f, from);
        return "top-level " + f.get("cID") + " to order " + f.get("OrderID");
    }
    const std::string from = std::string(t.page) + "?action=boardorders";
    std::vector<WebForm> movable;
    // The board-orders page has one form per movable category; only forms with an editID field are
    // kept.
    for (auto& f : web_.forms(from))
        if (f.has("editID")) movable.push_back(std::move(f));
    if (movable.empty()) return {};
    WebForm f = dice_.pick(movable);
    std::vector<std::string> ways;
    for (const char* way : {"uporders", "doorders"})
        if (f.options.count(way)) ways.push_back(way);
    const std::string way = dice_.pick(ways);
    const auto& steps = f.options.at(way);
    // Index 0 of the steps is never chosen: the draw is 1 to size-1. For example, options {"",
    // "1", "2"} give "1" or "2".
    const std::string step = steps.at(static_cast<std::size_t>(1 + dice_.roll(static_cast<long>(steps.size()) - 1)));
    f.set(way, step);
    send(f, from);
    return "#" + f.get("editID") + (way == "uporders" ? " up " : " down ") + step;
}

std::string Changes::category_delete(const TreePages& t) {
    // Only leaves (child=0) that no record points to are deleted, so the back end has no reason to
    // refuse.
    const auto empty = data_.ids(std::string("select c.") + t.id + " from " + t.table + " c where c.child=0 and not exists "
                                 "(select 1 from " + t.records + " r where r." + t.id + "=c." + t.id + ") order by c." + t.id);
    if (empty.empty()) return {};
    const long id = dice_.pick(empty);
    // The delete is a followed link, not a form; t.page is passed as the page the link was
    // followed from, and done still requires a confirmation.
    done(web_.follow_changing(std::string(t.page) + "?action=del&editid=" + n(id), t.page));
    return "#" + n(id);
}

std::string Changes::server_add() {
    const std::string from = "/admin/admin_server.asp?action=add";
    WebForm f = web_.form(from, "myform");
    const std::string name = dice_.han(2, 4) + "镜像";
    f.set("ServerName", name);
    f.set("ServerUrl", "http://mirror" + n(dice_.roll(1000)) + ".example.com/soft/");
    // The parent of the new server is any value the servers list offers.
    f.set("servers", dice_.pick(f.options.at("servers")));
    send(f, from);
    return "\"" + name + "\" below " + f.get("servers");
}

std::string Changes::server_rename() {
    // Any server may be renamed, whatever its depth.
    const auto ids = data_.ids("select serverid from OV_ServerSite order by serverid");
    if (ids.empty()) return {};
    const long id = dice_.pick(ids);
    const std::string from = "/admin/admin_server.asp?action=edit&editid=" + n(id);
    WebForm f = web_.form(from, "myform");
    const std::string name = dice_.han(2, 4) + "服务器";
    f.set("ServerName", name);
    send(f, from);
    return "#" + n(id) + " to \"" + name + "\"";
}

std::string Changes::ad_edit() {
    const auto ids = data_.ids("select id from OV_AdColumn order by id");
    if (ids.empty()) return {};
    const long id = dice_.pick(ids);
    const std::string from = "/admin/admin_adcolumn.asp?action=edit&id=" + n(id);
    WebForm f = web_.form(from, "myform");
    f.set("Remark", dice_.text());
    if (dice_.coin()) f.set("HomeName", dice_.han(2, 5));
    send(f, from);
    return "#" + n(id);
}

std::string Changes::notice_add() {
    const std::string from = "/admin/admin_message.asp?action=add";
    WebForm f = web_.form(from, "myform");
    const std::string title = dice_.title();
    f.set("title", title);
    f.set("statid", dice_.pick(f.options.at("statid")));
    f.set("content1", dice_.text());
    send(f, from);
    return "\"" + title + "\" at place " + f.get("statid");
}

std::string Changes::notice_edit() {
    const auto ids = data_.ids("select id from OV_Message order by id");
    if (ids.empty()) return {};
    const long id = dice_.pick(ids);
    const std::string from = "/admin/admin_message.asp?action=edit&id=" + n(id);
    WebForm f = web_.form(from, "myform");
    if (f.text_areas.count("content1"))  // the page's script turns the stored line breaks back
        f.set("content1", std::regex_replace(f.get("content1"), std::regex("<br>|<p>|</p>", std::regex::icase), "\n"));
    // 0 changes only the title, 1 only the text, and 2 both.
    const long what = dice_.roll(3);
    if (what != 1) f.set("title", dice_.title());
    if (what != 0) f.set("content1", dice_.text());
    send(f, from);
    return "#" + n(id) + (what == 0 ? " title" : what == 1 ? " text" : " title and text");
}

std::string Changes::notice_delete() {
    const auto ids = data_.ids("select id from OV_Message order by id");
    if (ids.empty()) return {};
    const long id = dice_.pick(ids);
    const std::string from = "/admin/admin_message.asp";
    WebForm f = web_.form(from, "selform");
    // The list's selform is used with operation "del", and the notice is ticked by id.
    f.set("type", "del");
    f.add("selMessageid", n(id));
    send(f, from);
    return "#" + n(id);
}

std::string Changes::site_name() {
    const std::string from = "/admin/admin_setting.asp";
    // The settings form is found by its set0 field rather than by name.
    WebForm f = web_.form(from, [](const WebForm& form) { return form.has("set0"); });
    const std::string name = dice_.han(2, 4) + "下载站";
    f.set("set0", name);
    send(f, from);
    return "\"" + name + "\"";
}

// Adds a mark to the style sheet or to a piece of markup of one of the
// default skin's templates.
std::string Changes::template_edit() {
    // The skin in use comes from OV_Config.tempid. When that is not positive, the lowest
    // OV_Template ID is used instead.
    long id = data_.ids("select tempid from OV_Config").at(0);
    if (id <= 0) id = data_.ids("select ID from OV_Template order by ID").at(0);
    const std::string from = "/admin/admin_template.asp?action=manage&StyleID=" + n(id);
    WebForm f = web_.form(from, [](const WebForm& form) { return !form.text_areas.empty(); });
    static const std::vector<std::string> columns = {"Style_CSS",     "Main_Style",     "temp_index",  "temp_Sorting",
                                                     "temp_softinfo", "temp_infoindex", "temp_listing", "temp_article"};
    const std::string wanted = dice_.pick(columns);
    std::string column;
    // Field names are compared ignoring case, but the form's own spelling is kept, so set() writes
    // to the field the form actually has.
    for (const auto& name : f.text_areas)
        if (host::iequals(name, wanted)) column = name;
    if (column.empty()) throw Refused("the template form has no field " + wanted);
    // A random mark from 0 to 999999 makes each template edit differ from the one before.
    const std::string mark = n(dice_.roll(1000000));
    std::string text = f.get(column);
    std::string did;
    if (host::iequals(column, "Style_CSS")) {
        // Appends a comment and a rule with a six-digit colour from 100000 to 899999 to the style
        // sheet.
        text += "\r\n/* 修改" + mark + " */ .m" + mark + " { color: #" + n(100000 + dice_.roll(800000)) + "; }";
        did = "style sheet";
    } else {
        // The markup slots of the template's first part.
        auto parts = host::split(text, "@@@");
        // The text is split on "@@@" into parts and the first part on "|||" into slots. Only slots
        // containing '<' are candidates. For example, "a|||<p>x</p>@@@rest" offers only slot 1.
        auto slots = host::split(parts.at(0), "|||");
        std::vector<std::size_t> markup;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].find('<') != std::string::npos) markup.push_back(i);
        if (markup.empty()) return {};
        const std::size_t slot = dice_.pick(markup);
        slots[slot] += "<!-- 模板修改" + mark + " -->";
        std::string first;
        // Both levels are rejoined with their original separators, so everything except the chosen
        // slot comes back unchanged.
        for (std::size_t i = 0; i < slots.size(); ++i) first += (i ? "|||" : "") + slots[i];
        parts[0] = first;
        text.clear();
        for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "@@@" : "") + parts[i];
        did = column + " slot " + n(static_cast<long>(slot));
    }
    f.set(column, text);
    send(f, from);
    return "skin " + n(id) + " " + did;
}

// The bulk replace page, step by step: table, column and word, then the new word.
std::string Changes::title_replace() {
    // Two draws in three pick software names; one in three picks article titles.
    const bool software = dice_.roll(3) != 0;
    const std::string table = software ? "OV_SoftInfo" : "OV_Article";
    const std::string column = software ? "SoftName" : "title";
    std::vector<std::string> titles;
    for (const auto& r : data_.rows("select " + column + " from " + table + " order by " + (software ? "softid" : "ID")))
        titles.push_back(r.at(0).text());
    std::vector<std::string> words;
    for (const auto& title : titles) {
        const auto chars = characters(title);
        // Words are pairs of adjacent multi-byte characters of the current titles. Duplicates stay
        // in, so common pairs are drawn more often, and every word occurs in at least one title.
        for (std::size_t i = 0; i + 1 < chars.size(); ++i)
            if (chars[i].size() > 1 && chars[i + 1].size() > 1) words.push_back(chars[i] + chars[i + 1]);
    }
    if (words.empty()) return {};
    const std::string word = dice_.pick(words), with = dice_.han(2, 2);

    const std::string page = "/admin/admin_replace.asp";
    // Sets the option that matches `name` ignoring case, in the option's own spelling. A missing
    // field yields an empty list and so also throws Refused.
    const auto choose = [](WebForm& f, const std::string& field, const std::string& name) {
        for (const auto& option : f.options[field])
            if (host::iequals(option, name)) return f.set(field, option);
        throw Refused("no " + name + " among the choices of " + field);
    };
    WebForm f = web_.form(page, "myform");
    choose(f, "TableName", table);
    // The next step's form on the page a step answered with.
    const auto next_form = [](const WebPage& step) {
        for (auto& form : testing_server::parse_forms(step.text, step.path))
            if (form.name == "myform") return form;
        throw Refused(step.excerpt());
    };
    // The table step and the column-and-word step are plain submits checked only by next_form;
    // only the last step must report done.
    f = next_form(web_.submit(f, page));
    choose(f, "ColumnName", column);
    f.set("oldString", word);
    f = next_form(web_.submit(f, page));
    f.set("newString", with);
    send(f, page);
    return table + "." + column + " \"" + word + "\" -> \"" + with + "\"";
}

// `name` is what ORVANE_PUBLISH_ONLY matches and what messages show; `make` is called on the
// test's Changes object.
struct ChangeKind {
    const char* name;
    std::string (Changes::*make)();
};

// This order only seeds each deck pass, which is shuffled before any draw.
constexpr ChangeKind kChangeKinds[] = {
    {"software-add", &Changes::software_add},
    {"software-describe", &Changes::software_describe},
    {"software-title", &Changes::software_title},
    {"software-time", &Changes::software_time},
    {"software-move", &Changes::software_move},
    {"software-batch-move", &Changes::software_batch_move},
    {"software-commend", &Changes::software_commend},
    {"software-recycle", &Changes::software_recycle},
    {"software-delete", &Changes::software_delete},
    {"article-add", &Changes::article_add},
    {"article-text", &Changes::article_text},
    {"article-title", &Changes::article_title},
    {"article-recycle", &Changes::article_recycle},
    {"article-delete", &Changes::article_delete},
    {"software-category-add", &Changes::software_category_add},
    {"software-category-rename", &Changes::software_category_rename},
    {"software-category-order", &Changes::software_category_order},
    {"software-category-delete", &Changes::software_category_delete},
    {"article-category-add", &Changes::article_category_add},
    {"article-category-rename", &Changes::article_category_rename},
    {"article-category-order", &Changes::article_category_order},
    {"article-category-delete", &Changes::article_category_delete},
    {"server-add", &Changes::server_add},
    {"server-rename", &Changes::server_rename},
    {"ad-edit", &Changes::ad_edit},
    {"notice-add", &Changes::notice_add},
    {"notice-edit", &Changes::notice_edit},
    {"notice-delete", &Changes::notice_delete},
    {"site-name", &Changes::site_name},
    {"template-edit", &Changes::template_edit},
    {"title-replace", &Changes::title_replace},
};

// The kinds a run draws from: every kind once in a shuffled order, then again.
class Deck {
public:
    explicit Deck(Dice& dice) : dice_(dice) {
        const char* only = std::getenv("ORVANE_PUBLISH_ONLY");
        // Names must match exactly and are not trimmed, so a space after a comma becomes part of
        // the next name. An unset or empty variable keeps every kind.
        const auto wanted = host::split(only ? only : "", ",");
        for (const auto& kind : kChangeKinds)
            if (!only || !*only || std::find(wanted.begin(), wanted.end(), kind.name) != wanted.end())
                kinds_.push_back(&kind);
    }
    bool empty() const { return kinds_.empty(); }
    // Draws from the back of a shuffled copy and refills it only when exhausted, so within each
    // pass every kept kind comes up once before any repeats. The deck must not be empty.
    const ChangeKind& next() {
        if (left_.empty()) {
            left_ = kinds_;
            std::shuffle(left_.begin(), left_.end(), dice_.engine());
        }
        const ChangeKind* kind = left_.back();
        left_.pop_back();
        return *kind;
    }

private:
    Dice& dice_;
    std::vector<const ChangeKind*> kinds_, left_;
};

// ---- the test ----

class PublishModel : public ::testing::TestWithParam<host::DbEngine> {
protected:
    // Each test gets its own site folder inside the temporary directory. For SQLite, uri_ stays
    // empty and no --db flag is passed.
    void SetUp() override {
        site_ = dir_.path() / "site";
        if (GetParam() == host::DbEngine::Postgres) {
            const char* admin = std::getenv("ORVANE_TEST_PG");
            if (!admin || !*admin) GTEST_SKIP() << "ORVANE_TEST_PG not set: no PostgreSQL cluster for this run";
            admin_ = admin;
            // The random suffix keeps runs against one cluster apart.
            database_ = "orvane_publish" + std::to_string(std::random_device{}() % 1000000);
            host::open_postgres(admin_)->execute_script("create database " + database_);
            // postgresql:///postgres?host=... -> the new database
            const auto slash = admin_.find('/', admin_.find("://") + 3);
            const auto query = admin_.find('?', slash);
            uri_ = admin_.substr(0, slash + 1) + database_ + (query == std::string::npos ? "" : admin_.substr(query));
        }
    }
    // Clients and the server go first so no session of this test still holds the database. "with
    // (force)" drops it even if other connections remain. Nothing is dropped when SetUp created no
    // database.
    void TearDown() override {
        admin_web_.reset();
        data_.reset();
        server_.reset();
        if (!database_.empty())
            host::open_postgres(admin_)->execute_script("drop database if exists " + database_ + " with (force)");
    }

    // The site path is wrapped in single quotes for the shell command line.
    std::string site_flag() const { return " --site '" + site_.string() + "'"; }
    fs::path www() const { return site_ / "www"; }

    // Removes every file the page generators write.
    void remove_outputs() {
        // Folders and dot files such as .keep stay, so the full run starts from the same skeleton
        // the site was created with.
        for (const char* folder : kOutputFolders)
            if (fs::exists(www() / folder))
                for (const auto& entry : fs::recursive_directory_iterator(www() / folder))
                    if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
                        fs::remove(entry.path());  // the skeleton's placeholders (.keep) stay
        for (const auto& file : other_outputs_) fs::remove(www() / file);
    }

    // A value of data/site.conf ("" when it is not there).
    std::string conf_value(const std::string& name) const {
        // Key and value are trimmed, and the last matching line wins. A missing file also gives
        // "".
        std::ifstream conf(site_ / "data/site.conf");
        std::string value;
        for (std::string line; std::getline(conf, line);)
            if (const auto eq = line.find('='); eq != std::string::npos && host::trim(line.substr(0, eq)) == name)
                value = host::trim(line.substr(eq + 1));
        return value;
    }

    // A setting of the configuration row ("|||"-separated).
    std::string setting(std::size_t index) {
        // An index past the last field gives "".
        const auto settings = host::split(data_->text("select System_set from OV_Config"), "|||");
        return index < settings.size() ? host::trim(settings[index]) : std::string();
    }

    testing_support::TempDir dir_;
    fs::path site_;
    std::string admin_, database_, uri_;
    std::unique_ptr<ServeProcess> server_;
    std::unique_ptr<BackEnd> admin_web_;
    std::unique_ptr<SiteData> data_;
    // Files `generate all` writes outside the output folders (the home page).
    std::set<std::string> other_outputs_;
};

bool in_output_folder(const std::string& path) {
    // The folder name is matched with a trailing slash, so "Software2/x" does not count as inside
    // "Software".
    return std::any_of(std::begin(kOutputFolders), std::end(kOutputFolders),
                       [&](const char* folder) { return path.starts_with(std::string(folder) + "/"); });
}

TEST_P(PublishModel, ChangedPagesMatchAFullRun) {
    const unsigned seed = chosen_seed();
    const std::string engine = GetParam() == host::DbEngine::Sqlite ? "SQLite" : "PostgreSQL";
    SCOPED_TRACE("ORVANE_PUBLISH_SEED=" + std::to_string(seed) + " (" + engine + ")");
    std::cout << "ORVANE_PUBLISH_SEED=" << seed << "\n";
    Dice dice(seed);

    // The site, in static mode, without the server's own publishing: this test runs it.
    Outcome run = orvane("passwd admin --password e2e-secret" + site_flag() + (uri_.empty() ? "" : " --db '" + uri_ + "'"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::ofstream(site_ / "data/site.conf", std::ios::app) << "auto_publish = 0\n";
    // The demo gets the same seed, so a repeated seed also repeats the demo data.
    run = orvane("demo --software " + std::to_string(kDemoSoftware) + " --articles " + std::to_string(kDemoArticles) +
                 " --seed " + std::to_string(seed) + site_flag());
    ASSERT_EQ(run.status, 0) << run.output;

    // Written once before the server starts, so it finds a home page and leaves publishing to us.
    run = orvane("generate all" + site_flag());
    ASSERT_EQ(run.status, 0) << run.output;
    server_ = std::make_unique<ServeProcess>(site_);
    // The server must not have rewritten the setting on start.
    ASSERT_EQ(conf_value("auto_publish"), "0") << "data/site.conf lost auto_publish = 0: the server would publish by itself";
    admin_web_ = std::make_unique<BackEnd>(server_->port());
    ASSERT_TRUE(admin_web_->sign_in("admin", "e2e-secret"));
    // The session uses the connection the site itself is configured with, so it reads the same
    // database as the server.
    data_ = std::make_unique<SiteData>(host::open_session(conf_value("connection"), site_.string()));
    ASSERT_EQ(setting(5), "0") << "the site is not in static mode";

    // The whole site once the server has started (its first start sets the
    // site address); what it wrote outside the output folders (the home page)
    // is an output too.
    const Stamps before = stamps(www());
    run = orvane("generate all" + site_flag());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const auto& [path, stamp] : stamps(www())) {
        const auto was = before.find(path);
        if ((was == before.end() || was->second != stamp) && !in_output_folder(path)) other_outputs_.insert(path);
    }
    ASSERT_TRUE(other_outputs_.count(setting(6))) << "generate all wrote no home page " << setting(6);

    // Two full runs in a row write the same bytes; else the comparison below means nothing.
    const Snapshot first = snapshot(www());
    run = orvane("generate all" + site_flag());
    ASSERT_EQ(run.status, 0) << run.output;
    // `previous` becomes the baseline for counting how many files each round moved.
    Snapshot previous = snapshot(www());
    const std::string unstable = differences(first, previous, "the first generate all", "the second one");
    EXPECT_TRUE(unstable.empty()) << "generate all does not write the same pages twice on unchanged data:\n" << unstable;

    Deck deck(dice);
    ASSERT_FALSE(deck.empty()) << "ORVANE_PUBLISH_ONLY names no change kind";
    Changes changes(*admin_web_, *data_, dice);
    std::vector<std::string> history;  // every change so far, for a refusal's message
    for (int round = 1; round <= kRounds; ++round) {
        std::vector<std::string> made;
        // Each round wants 1 to 4 changes. Up to 20 draws are allowed because kinds return "" when
        // the site has nothing they could work on.
        const long wanted = 1 + dice.roll(4);
        for (int tries = 0; static_cast<long>(made.size()) < wanted && tries < 20; ++tries) {
            const ChangeKind& kind = deck.next();
            std::string did;
            try {
                did = (changes.*kind.make)();
            } catch (const std::exception& e) {
                std::string before;
                for (const auto& m : history) before += "  " + m + "\n";
                for (const auto& m : made) before += "  round " + std::to_string(round) + ": " + m + "\n";
                // FAIL returns from the test, so no further round runs once a change is refused.
                FAIL() << "round " << round << ": the back end refused the change " << kind.name
                       << ", after these changes:\n" << before << e.what();
            }
            if (!did.empty()) made.push_back(std::string(kind.name) + ": " + did);
        }
        std::string listed;
        for (const auto& m : made) {
            listed += "  " + m + "\n";
            history.push_back("round " + std::to_string(round) + ": " + m);
        }

        // Taken just before the changed-pages run, so `written` counts only what that run touched.
        const Stamps unchanged = stamps(www());
        run = orvane("generate changed" + site_flag());
        ASSERT_EQ(run.status, 0) << "round " << round << ", after:\n" << listed << run.output;
        const Snapshot changed = snapshot(www());
        const Stamps rewritten = stamps(www());
        // The full run starts from removed outputs, not from what generate changed left, so a
        // stale page it failed to delete shows up as "only after generate changed".
        remove_outputs();
        run = orvane("generate all" + site_flag());
        ASSERT_EQ(run.status, 0) << "round " << round << ", after:\n" << listed << run.output;
        Snapshot all = snapshot(www());
        const std::string wrong = differences(changed, all, "generate changed", "generate all");
        EXPECT_TRUE(wrong.empty()) << "round " << round << ": generate changed did not write what generate all writes, "
                                   << "after these changes:\n" << listed << wrong;

        // How much the round moved, and how much the changed-pages run wrote for it.
        long moved = 0, written = 0;
        for (const auto& [path, bytes] : all)
            if (const auto was = previous.find(path); was == previous.end() || was->second != bytes) ++moved;
        for (const auto& [path, bytes] : previous)
            if (!all.count(path)) ++moved;
        for (const auto& [path, stamp] : rewritten)
            if (const auto was = unchanged.find(path); was == unchanged.end() || was->second != stamp) ++written;
        std::cout << "round " << round << ": " << made.size() << " change(s), " << moved
                  << " file(s) of the site differ from the round before; generate changed wrote " << written << "\n";
        previous = std::move(all);
    }
}

// The empty prefix and the name lambda make the test names end in Sqlite or Postgres. The
// PostgreSQL case skips itself without ORVANE_TEST_PG.
INSTANTIATE_TEST_SUITE_P(, PublishModel, ::testing::Values(host::DbEngine::Sqlite, host::DbEngine::Postgres),
                         [](const auto& info) { return info.param == host::DbEngine::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
