/*
 * Works out which publish steps a regeneration needs and records what a run covered. plan_changed
 * reads the stale-input marks, each section's flagged records and category counts, and a snapshot
 * of site-wide boxes, compares the snapshot with the one the last run stored, and for each output
 * schedules either a whole run or update steps plus statements that flag the affected rows.
 * plan_everything schedules every output whole. prepare_changed applies the flag statements;
 * finish_changed clears the marks the plan read, marks failed outputs for a rerun and stores the
 * new snapshot.
 */
#include "site/changed_plan.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "host/text.h"
#include "kernel/download_cls.h"
#include "publish/outputs.h"
#include "publish/section.h"

namespace site {

namespace {

using orvane::publish::bit;
using orvane::publish::Input;
using orvane::publish::Inputs;
using orvane::publish::kArticles;
using orvane::publish::kRecordChanged;
using orvane::publish::kSoftware;
using orvane::publish::kTextChanged;
using orvane::publish::Output;
using orvane::publish::Reach;
using orvane::publish::Section;

// Order matters: index_of maps kSoftware to 0 and every other section to 1, and the data, former
// and changes arrays are all indexed that way.
constexpr const Section* kSections[] = {&kSoftware, &kArticles};
std::size_t index_of(const Section& s) { return &s == &kSoftware ? 0 : 1; }

// Reads numbers through a double and truncates toward zero, so 7.9 becomes 7.
long whole(const host::Variant& v) { return static_cast<long>(v.to_double()); }

// ---- what the back end marked ----------------------------------------------

struct Marks {
    // One bit for each site-wide input that some mark named.
    Inputs wide = 0;
    std::vector<std::pair<long, std::string>> former[2];  // former titles of each section's records
    // Names of outputs a previous run reported as failed.
    std::set<std::string> rerun;
    // Highest mark id read. finish_changed deletes only marks up to it, so marks written while the
    // plan runs survive to the next run.
    long long last = 0;
};

Marks read_marks(host::DbSession& db) {
    Marks m;
    for (const auto& row : db.execute("select id, input, detail from OV_StaleInput order by id").rows) {
        m.last = std::max(m.last, static_cast<long long>(row.at(0).to_double()));
        const std::string input = row.at(1).text(), detail = row.at(2).text();
        // A mark's detail is the output name for a rerun mark and "id title" for a section's
        // former-title mark. The section check below is not part of this else chain, so it runs
        // for every row.
        if (const auto named = orvane::publish::input_named(input)) m.wide |= bit(*named);
        else if (input == orvane::publish::kRerun) m.rerun.insert(detail);
        for (const Section* s : kSections)
            if (input == orvane::publish::was_mark(*s)) {
                // Split at the first space: "42 Old Name" gives (42, "Old Name"). With no space
                // the title is empty, and an id that is not numeric reads as 0.
                const auto space = detail.find(' ');
                m.former[index_of(*s)].emplace_back(std::atol(detail.substr(0, space).c_str()),
                                                    space == std::string::npos ? "" : detail.substr(space + 1));
            }
    }
    return m;
}

// ---- a section as the pages show it ----------------------------------------

struct Record {
    long id = 0, category = 0, root = 0;
    // True when isLock is 0.
    bool published = false;
    long flag = 0;  // isUpdate
};

struct Category {
    long id = 0, parent = 0, root = 0, depth = 0, child = 0, flag = 0;
};

// What the plan reads of a section: the flagged records one by one, the
// others only counted (a site of many records costs a count, not a read of
// every row).
struct SectionData {
    const Section* section;
    std::vector<Record> flagged;          // records with a regeneration flag
    std::map<long, Category> categories;
    std::map<long, long> published;      // published records per category
    std::map<long, long> shown;          // the count each category row shows (a root counts its tree)
};

SectionData read_section(host::DbSession& db, const Section& s) {
    SectionData d{&s, {}, {}, {}, {}};
    // Only rows with a nonzero isUpdate are read one by one, whether locked or not.
    for (const auto& row : db.execute(std::string("select ") + s.record_id + "," + s.record_category +
                                      ",rootid,isLock,isUpdate from " + s.records + " where isUpdate <> 0")
                               .rows)
        d.flagged.push_back({whole(row.at(0)), whole(row.at(1)), whole(row.at(2)), whole(row.at(3)) == 0,
                             whole(row.at(4))});
    for (const auto& row : db.execute(std::string("select ") + s.category_id +
                                      ",ParentID,rootid,depth,child,isUpdate from " + s.categories)
                               .rows) {
        const Category c{whole(row.at(0)), whole(row.at(1)), whole(row.at(2)),
                         whole(row.at(3)), whole(row.at(4)), whole(row.at(5))};
        d.categories[c.id] = c;
    }
    std::map<long, long> by_root;
    // Published rows grouped by both category and root, so one query yields both per-category and
    // per-tree sums.
    for (const auto& row : db.execute(std::string("select ") + s.record_category + ",rootid,count(*) from " +
                                      s.records + " where isLock = 0 group by " + s.record_category + ",rootid")
                               .rows) {
        d.published[whole(row.at(0))] += whole(row.at(2));
        by_root[whole(row.at(1))] += whole(row.at(2));
    }
    for (const auto& [id, c] : d.categories) {
        const auto own = d.published.find(id);
        // A root (depth 0) shows its whole tree's count, other categories only their own. Example:
        // root 1 with 3 published and its child 5 with 4 gives shown[1] = 7 and shown[5] = 4; a
        // category with none gets 0.
        d.shown[id] = c.depth == 0 ? by_root[c.root] : own == d.published.end() ? 0 : own->second;
    }
    return d;
}

// `ids` as comma-separated lists of at most 500, each given to `use`.
void in_pieces(const std::set<long>& ids, const std::function<void(const std::string&)>& use) {
    std::string list;
    std::size_t n = 0;
    for (long id : ids) {
        list += (list.empty() ? "" : ",") + std::to_string(id);
        if (++n == 500) {
            use(list);
            list.clear();
            n = 0;
        }
    }
    if (!list.empty()) use(list);
}

// The published ones of `ids`.
std::set<long> published_of(host::DbSession& db, const Section& s, const std::set<long>& ids) {
    // Ids with no row, or with a locked one, are dropped; add_neighbours relies on this for ids
    // just past the first or last record.
    std::set<long> published;
    in_pieces(ids, [&](const std::string& list) {
        for (const auto& row : db.execute(std::string("select ") + s.record_id + " from " + s.records +
                                          " where isLock = 0 and " + s.record_id + " in (" + list + ")")
                                   .rows)
            published.insert(whole(row.at(0)));
    });
    return published;
}

std::string counts_text(const std::map<long, long>& counts) {
    // Stored form of the shown counts: the example above gives "1:7,5:4,", which counts_of reads
    // back.
    std::string text;
    for (const auto& [id, n] : counts) text += std::to_string(id) + ":" + std::to_string(n) + ",";
    return text;
}

std::map<long, long> counts_of(const std::string& text) {
    std::map<long, long> counts;
    for (const auto& item : host::split(text, ",")) {
        const auto colon = item.find(':');
        // Items without a colon, such as the empty one after the trailing comma, are skipped.
        if (colon != std::string::npos) counts[std::atol(item.substr(0, colon).c_str())] = std::atol(item.substr(colon + 1).c_str());
    }
    return counts;
}

// The rows of a statement as one text: what a site-wide box shows.
std::string rows_text(host::DbSession& db, const std::string& sql) {
    std::string text;
    for (const auto& row : db.execute(sql).rows) {
        // Fields end with \x1f and rows with \x1e, so a change in any shown value, or in which
        // rows appear, changes the text plan_changed compares.
        for (const auto& v : row) text += v.text() + '\x1f';
        text += '\x1e';
    }
    return text;
}

// The site-wide boxes the article pages and listings show, read more
// widely than any skin shows them.
const char* const kHotArticles =
    "select id,classid,title,Hits,InfoTime from OV_Article where isLock=0 order by Hits desc, InfoTime desc, id desc "
    "limit 50";
// The four listing queries form one state, their texts joined with \x1d, so a change in any one
// makes the article listing outputs whole.
const char* const kListingBoxes[] = {
    "select id,classid,title,ClassName,InfoTime,Hits,isTop from OV_Article where isLock=0 and isCommend=1 "
    "order by isTop desc, InfoTime desc, id desc limit 50",
    "select id,classid,title,ClassName,InfoTime,Hits from OV_Article where isLock=0 and isImg=1 "
    "order by InfoTime desc, id desc limit 50",
    "select id,classid,title,images from OV_Article where isLock=0 and images<>'' order by InfoTime desc, id desc "
    "limit 1",
    "select id,classid,title,images from OV_Article where isLock=0 and images<>'' order by Hits desc, id desc limit 1",
};

// One counts entry per section, named after its records table.
std::string counts_name(const Section& s) { return std::string("counts_") + s.records; }
constexpr const char* kHotState = "article_hot_box";
constexpr const char* kListingState = "listing_boxes";

// This run's snapshot. plan_changed compares it with stored_state, and only finish_changed stores
// it.
std::vector<std::pair<std::string, std::string>> current_state(host::DbSession& db, const SectionData (&data)[2]) {
    std::vector<std::pair<std::string, std::string>> state;
    for (const auto& d : data) state.emplace_back(counts_name(*d.section), counts_text(d.shown));
    state.emplace_back(kHotState, rows_text(db, kHotArticles));
    std::string listing;
    for (const char* sql : kListingBoxes) listing += rows_text(db, sql) + '\x1d';
    state.emplace_back(kListingState, listing);
    return state;
}

// The snapshot finish_changed stored after the last run; an empty table makes every compared state
// count as moved.
std::map<std::string, std::string> stored_state(host::DbSession& db) {
    std::map<std::string, std::string> state;
    for (const auto& row : db.execute("select name, value from OV_PublishState").rows)
        state[row.at(0).text()] = row.at(1).text();
    return state;
}

// ---- the related-records boxes ---------------------------------------------

// The title key a record page's related boxes search for, from the
// columns its page shows as its title.
std::string page_key(const Section& s, const std::string& title, const std::string& version) {
    // Software keys join the trimmed title and version with a space, article keys use the title
    // alone; the key is then the first four characters after keyword_text, lower-cased.
    const std::string shown = &s == &kSoftware ? host::trim(title) + " " + host::trim(version) : title;
    return host::lower(host::left_chars(orvane::keyword_text(shown), 4));
}

// The pieces of one to four characters of `titles`, lower-cased: a box
// whose key is one of them lists a record of such a title.
std::unordered_set<std::string> key_pieces(const std::vector<std::string>& titles) {
    // Every run of one to four code points from every position: "AbC" gives a, ab, abc, b, bc and
    // c. Working in code points keeps multi-byte characters whole.
    std::unordered_set<std::string> pieces;
    for (const auto& title : titles) {
        const auto chars = host::code_points(host::lower(title));
        for (std::size_t from = 0; from < chars.size(); ++from) {
            std::string piece;
            for (std::size_t n = 0; n < 4 && from + n < chars.size(); ++n) {
                host::append_utf8(piece, chars[from + n]);
                pieces.insert(piece);
            }
        }
    }
    return pieces;
}

// Whether a box of `key` may list a record whose title holds one of
// `pieces`: an empty key lists any, a key with a pattern character is
// taken to list any.
bool key_shows(const std::string& key, const std::unordered_set<std::string>& pieces) {
    // % and _ are LIKE wildcards, so an exact lookup cannot decide such a key and it is counted as
    // a match.
    return key.empty() || key.find_first_of("%_") != std::string::npos || pieces.count(key) > 0;
}

// ---- the plan ---------------------------------------------------------------

// Statements that set `assignment` on the rows `ids` of `table` that meet
// `condition` ("" for all), in pieces.
void flag_rows(std::vector<std::string>& out, const Section& s, bool records, const std::set<long>& ids,
               const std::string& assignment, const std::string& condition) {
    // records picks the records table and id column, otherwise the categories table and its id
    // column.
    const std::string table = records ? s.records : s.categories, key = records ? s.record_id : s.category_id;
    in_pieces(ids, [&](const std::string& list) {
        out.push_back("update " + table + " set " + assignment + " where " +
                      (condition.empty() ? "" : condition + " and ") + key + " in (" + list + ")");
    });
}

// The page files below the installation's folder.
class Disk {
public:
    explicit Disk(const std::filesystem::path& base) : base_(base.string()) {}
    // F_OK tests only that the path exists.
    bool has(const std::string& relative) const { return ::access((base_ + "/" + relative).c_str(), F_OK) == 0; }
    // How many pages (".html" files) a folder holds.
    long pages_in(const std::string& folder) const {
        long n = 0;
        if (DIR* dir = ::opendir((base_ + "/" + folder).c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view name(entry->d_name);
                // Counts names longer than five characters that end in ".html"; a folder that
                // cannot be opened counts 0 pages.
                n += name.size() > 5 && name.ends_with(".html");
            }
            ::closedir(dir);
        }
        return n;
    }

private:
    std::string base_;
};

// Labels for the reasons list, one per site-wide input.
const char* input_label(Input input) {
    switch (input) {
        case Input::Settings: return "网站设置";
        case Input::Skin: return "风格模板";
        case Input::Ads: return "广告";
        case Input::Announcements: return "公告";
        case Input::Links: return "友情链接";
        case Input::Servers: return "下载服务器";
        case Input::SoftTree: return "软件分类";
        case Input::ArticleTree: return "文章分类";
        case Input::SoftRecords: return "软件（批量）";
        case Input::ArticleRecords: return "文章（批量）";
        case Input::Members: return "会员";
    }
    return "";
}

// An output tied to a section that has no list orders writes record pages.
bool record_output(const Output& o) { return o.section && list_orders(o.kind).empty(); }
// Whole runs: "--all" for record pages, "--all-orders" for lists, and no arguments for other
// outputs.
std::vector<std::string> whole_args(const Output& o) {
    if (record_output(o)) return {"--all"};
    if (!list_orders(o.kind).empty()) return {"--all-orders"};
    return {};
}
std::vector<std::string> update_args(const Output& o) {
    if (!list_orders(o.kind).empty()) return {"--update", "--all-orders"};
    return {"--update"};
}

void add_steps(ChangedPlan& plan, const Output& o, const std::vector<std::string>& args, int phase) {
    auto steps = steps_for(o.kind, args);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // An output with part set takes only the step at that index of its kind's steps; a
        // negative part keeps them all.
        if (o.part >= 0 && static_cast<int>(i) != o.part) continue;
        steps[i].phase = phase;
        steps[i].output = o.name;
        plan.steps.push_back(std::move(steps[i]));
    }
}

// What a changed-pages run has to do for one section's records and lists.
class SectionChanges {
public:
    // Keeps references to the session, the section data, the marks' former titles and the disk, so
    // it must not outlive them; in plan_changed all of them are locals of the same call.
    SectionChanges(host::DbSession& db, const SectionData& data, const Marks& marks, const Disk& disk)
        : db_(db), d_(data), former_(marks.former[index_of(*data.section)]), disk_(disk) {}

    // Records changed (flagged, or gone with a former title); with
    // `text_too`, also those of which only the text changed.
    bool changed(bool text_too) const {
        // A former title alone counts as a change, whatever text_too is.
        return !former_.empty() || std::any_of(d_.flagged.begin(), d_.flagged.end(), [&](const Record& r) {
                   return r.flag == kRecordChanged || (text_too && r.flag == kTextChanged);
               });
    }
    std::size_t changed_count() const {
        std::size_t n = former_.size();
        // Counts flags of either kind; rows flagged with other values, such as 3 from flag_rows,
        // are not counted.
        for (const auto& r : d_.flagged) n += r.flag == kRecordChanged || r.flag == kTextChanged;
        return n;
    }
    // What other pages' boxes show changed: of these titles and ids.
    std::vector<std::string> changed_titles() const {
        std::vector<std::string> titles;
        // changed(false) also holds when there are only former titles, so this query may return no
        // rows. Both the current titles of changed records and their former titles are gathered,
        // since boxes may list either.
        if (changed(false))
            for (const auto& row : db_.execute(std::string("select ") + section().record_title + " from " +
                                               section().records + " where isUpdate = " + std::to_string(kRecordChanged))
                                       .rows)
                titles.push_back(row.at(0).text());
        for (const auto& [id, title] : former_) titles.push_back(title);
        return titles;
    }
    std::vector<long> changed_ids() const {
        std::vector<long> ids;
        for (const auto& r : d_.flagged)
            if (r.flag == kRecordChanged) ids.push_back(r.id);
        for (const auto& [id, title] : former_) ids.push_back(id);
        return ids;
    }

    // Published pages whose related boxes (of titles holding `pieces`) may change.
    void add_related(std::set<long>& pages, const std::unordered_set<std::string>& pieces) const {
        // Scans every published record of the section and tests its page key; empty pieces means
        // there is nothing to match.
        if (pieces.empty()) return;
        const Section& s = section();
        // Sections without a version column select an empty literal, so each row still has three
        // fields.
        const std::string version = *s.record_version ? s.record_version : "''";
        for (const auto& row : db_.execute(std::string("select ") + s.record_id + "," + s.record_title + "," + version +
                                           " from " + s.records + " where isLock = 0")
                                   .rows)
            if (key_shows(page_key(s, row.at(1).text(), row.at(2).text()), pieces)) pages.insert(whole(row.at(0)));
    }

    // The published neighbours (the ids just below and above) of the changed records.
    void add_neighbours(std::set<long>& pages) const {
        std::set<long> neighbours;
        // Example: changed id 10 checks 9 and 11; only the published ones are added.
        for (long id : changed_ids()) neighbours.insert({id - 1, id + 1});
        if (!neighbours.empty()) pages.merge(published_of(db_, section(), neighbours));
    }

    // Published records (of a category that exists) without a page on disk.
    // A folder holding as many pages as its category has records is whole;
    // any other is looked at page by page.
    void add_missing_pages(std::set<long>& pages) const {
        std::set<long> flagged;
        for (const auto& r : d_.flagged) flagged.insert(r.id);
        const Section& s = section();
        // Categories without a row are skipped, and a folder whose .html count equals the
        // category's published count is taken as complete without checking file names.
        for (const auto& [category, n] : d_.published) {
            if (!d_.categories.count(category) ||
                disk_.pages_in(orvane::publish::record_folder(s, category)) == n)
                continue;
            for (const auto& row : db_.execute(std::string("select ") + s.record_id + " from " + s.records +
                                               " where isLock = 0 and " + s.record_category + " = " +
                                               std::to_string(category))
                                       .rows) {
                const long id = whole(row.at(0));  // a flagged one is written anyway
                if (!flagged.count(id) && !disk_.has(orvane::publish::record_file(s, category, id))) pages.insert(id);
            }
        }
    }
    bool any_page_flagged() const {
        return !d_.flagged.empty();
    }

    // Categories whose category box shows a count other than at the last run.
    void add_count_boxes(std::set<long>& lists, const std::map<long, long>& before) const {
        std::set<long> parents;
        for (const auto& [id, n] : d_.shown) {
            const auto was = before.find(id);
            // A category whose count changed, or that has no stored count, puts its parent in the
            // set; at() cannot fail, because shown has exactly the category ids.
            if (was == before.end() || was->second != n) parents.insert(d_.categories.at(id).parent);
        }
        for (const auto& [id, c] : d_.categories)
            if (parents.count(c.child == 0 ? c.parent : c.id)) lists.insert(id);
    }
    void add_missing_lists(std::set<long>& lists, std::span<const std::string_view> orders) const {
        for (const auto& [id, c] : d_.categories)
            for (const auto order : orders)
                if (!disk_.has(orvane::publish::list_file(*d_.section, id, std::string(order), 1))) lists.insert(id);
    }
    bool any_list_flagged() const {
        return std::any_of(d_.categories.begin(), d_.categories.end(), [](const auto& c) { return c.second.flag != 0; });
    }

private:
    const Section& section() const { return *d_.section; }

    host::DbSession& db_;
    const SectionData& d_;
    const std::vector<std::pair<long, std::string>>& former_;
    const Disk& disk_;
};

}  // namespace

ChangedPlan plan_changed(host::DbSession& db, const PlanSite& site) {
    ChangedPlan plan;
    const Marks marks = read_marks(db);
    plan.last_mark = marks.last;
    const SectionData data[2] = {read_section(db, kSoftware), read_section(db, kArticles)};
    plan.state = current_state(db, data);
    const auto before = stored_state(db);
    auto moved = [&](const std::string& name) {
        // A name with no stored value counts as moved. now is always found, because this is only
        // asked about names current_state adds.
        const auto now = std::find_if(plan.state.begin(), plan.state.end(), [&](const auto& s) { return s.first == name; });
        const auto was = before.find(name);
        return was == before.end() || was->second != now->second;
    };
    std::string folder = site.setup_dir;
    while (!folder.empty() && folder.front() == '/') folder.erase(0, 1);
    const Disk disk(site.www / folder);
    const SectionChanges changes[2] = {{db, data[0], marks, disk}, {db, data[1], marks, disk}};

    for (const Input input : orvane::publish::all_inputs())
        if (marks.wide & bit(input)) plan.reasons.push_back(input_label(input));
    if (const auto n = changes[0].changed_count()) plan.reasons.push_back(std::to_string(n) + " 个软件");
    if (const auto n = changes[1].changed_count()) plan.reasons.push_back(std::to_string(n) + " 篇文章");

    // Software pages' related boxes match both software and article titles, article pages only
    // article titles.
    const auto soft_pieces = key_pieces(changes[0].changed_titles());
    const auto article_pieces = key_pieces(changes[1].changed_titles());
    auto soft_and_article_pieces = soft_pieces;
    soft_and_article_pieces.insert(article_pieces.begin(), article_pieces.end());
    bool missing = false;

    for (const Output& o : orvane::publish::outputs()) {
        // Whole if the output reads a marked site-wide input, failed last run, or reaches a
        // changed section Whole, with text-only changes counting when the output shows text.
        bool whole = (o.reads & marks.wide) || marks.rerun.count(o.name);
        for (std::size_t k = 0; k < 2; ++k)
            whole = whole || ((k == 0 ? o.software : o.articles) == Reach::Whole && changes[k].changed(o.shows_text));
        if (*o.probe) {
            // A probe is a file whose absence forces a whole run; "{home}" stands for the site's
            // home file, and probe_when, when set, must return rows for the absence to count.
            const std::string probe = std::string_view(o.probe) == "{home}" ? site.home_file : o.probe;
            if (!probe.empty() && !disk.has(probe) && (!*o.probe_when || !db.execute(o.probe_when).rows.empty()))
                whole = missing = true;
        }
        const bool lists = !list_orders(o.kind).empty();
        // In this plan list outputs run in phase 0, before the rest.
        const int phase = lists ? 0 : 1;
        if (!whole && o.section && record_output(o)) {
            const SectionChanges& own = changes[index_of(*o.section)];
            // The article pages show the most read articles, the same on each.
            if (o.section == &kArticles && moved(kHotState)) whole = true;
            std::set<long> pages;
            if (o.section == &kSoftware) {
                own.add_related(pages, soft_and_article_pieces);  // related software and related articles
            } else {
                own.add_related(pages, article_pieces);
                own.add_neighbours(pages);
            }
            std::set<long> absent;
            // Missing pages are looked for even when the output is already whole, so they still
            // add the missing-pages reason.
            own.add_missing_pages(absent);
            missing = missing || !absent.empty();
            pages.insert(absent.begin(), absent.end());
            // Update steps are added only if the output stayed partial and some record is flagged
            // or a page must be written; a whole output gets only its whole step.
            if (!whole && (own.any_page_flagged() || !pages.empty())) {
                // A page written for what its boxes show keeps the row's own flag.
                flag_rows(plan.flag_statements, *o.section, true, pages, "isUpdate=3", "isUpdate=0");
                add_steps(plan, o, update_args(o), phase);
            }
        } else if (!whole && o.section && lists) {
            const SectionChanges& own = changes[index_of(*o.section)];
            if (o.section == &kArticles && moved(kListingState)) whole = true;
            std::set<long> categories;
            const auto counts = before.find(counts_name(*o.section));
            // With no stored counts every category counts as changed.
            own.add_count_boxes(categories, counts == before.end() ? std::map<long, long>{} : counts_of(counts->second));
            std::set<long> absent;
            own.add_missing_lists(absent, list_orders(o.kind));
            missing = missing || !absent.empty();
            categories.insert(absent.begin(), absent.end());
            if (!whole && (own.any_list_flagged() || !categories.empty())) {
                // Categories are flagged whatever their current isUpdate is.
                flag_rows(plan.flag_statements, *o.section, false, categories, "isUpdate=1", "");
                add_steps(plan, o, update_args(o), phase);
            }
        }
        if (whole) add_steps(plan, o, whole_args(o), phase);
    }
    if (missing) plan.reasons.push_back("缺少的页面");
    if (!marks.rerun.empty()) plan.reasons.push_back("上次没有完成的生成");
    // stable_sort keeps the outputs' own order within each phase.
    std::stable_sort(plan.steps.begin(), plan.steps.end(), [](const Step& a, const Step& b) { return a.phase < b.phase; });
    return plan;
}

ChangedPlan plan_everything(host::DbSession& db) {
    ChangedPlan plan;
    // last_mark and state are recorded here too, so finish_changed clears every mark read and
    // stores the snapshot.
    plan.last_mark = read_marks(db).last;
    const SectionData data[2] = {read_section(db, kSoftware), read_section(db, kArticles)};
    plan.state = current_state(db, data);
    // The record pages first: every other page links to them.
    for (const Output& o : orvane::publish::outputs()) add_steps(plan, o, whole_args(o), record_output(o) ? 0 : 1);
    std::stable_sort(plan.steps.begin(), plan.steps.end(), [](const Step& a, const Step& b) { return a.phase < b.phase; });
    return plan;
}

void prepare_changed(host::DbSession& db, const ChangedPlan& plan) {
    // Planning only reads; the flags are written here, one statement at a time and outside any
    // transaction.
    for (const auto& sql : plan.flag_statements) db.execute(sql);
}

void finish_changed(host::DbSession& db, const ChangedPlan& plan, const std::vector<std::string>& failed) {
    // Marks are cleared, reruns recorded and state stored together: nothing is kept unless commit
    // is reached.
    host::SessionTransaction tx(db);
    const host::Variant last[] = {host::Variant(static_cast<long>(plan.last_mark))};
    // Only marks up to last_mark, so marks added after planning remain.
    db.execute("delete from OV_StaleInput where id <= ?", last);
    // The set drops duplicate names; each failed output gets one rerun mark, which read_marks
    // turns into a whole run of it next time.
    for (const auto& output : std::set<std::string>(failed.begin(), failed.end())) {
        const host::Variant mark[] = {host::Variant(orvane::publish::kRerun), host::Variant(output)};
        db.execute("insert into OV_StaleInput (input, detail) values (?, ?)", mark);
    }
    for (const auto& [name, value] : plan.state) {
        const host::Variant key[] = {host::Variant(name)};
        // Delete then insert replaces each state row, whether or not it existed.
        db.execute("delete from OV_PublishState where name = ?", key);
        const host::Variant row[] = {host::Variant(name), host::Variant(value)};
        db.execute("insert into OV_PublishState (name, value) values (?, ?)", row);
    }
    tx.commit();
}

}  // namespace site
