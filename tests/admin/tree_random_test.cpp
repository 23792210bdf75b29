// Random sequences of tree operations through the pages, each followed by a
// check of every invariant; also two administrators changing one tree at the
// same moment. ORVANE_TREE_SEED repeats a run's choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <random>
#include <thread>

#include "admin/tree_fixture.h"
#include "host/text.h"

using testing_support::TreePage;
using testing_support::TreeRow;

namespace {

// Number of random operations in each single-writer run; every step also re-checks all tree
// invariants, so each step reads the tree again through the page.
constexpr int kSteps = 1500;
// Number of rounds in each two-writer run; each round starts two threads and waits for both
// answers.
constexpr int kRounds = 600;

// A decimal ORVANE_TREE_SEED fixes the seed; without it a fresh random_device value is used. Each
// run names the seed in its SCOPED_TRACE, so a failing run can be repeated exactly.
unsigned chosen_seed() {
    const char* fixed = std::getenv("ORVANE_TREE_SEED");
    return fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

// A request of one of the page's changes: query and posted form.
struct Change {
    // query is the URL query string; form is the posted body, and is empty for changes sent with
    // none.
    std::string query, form;
};

// Any change an administrator could send, chosen from what the tree looked
// like a moment ago (another writer may have changed it since).
Change random_change(const TreePage& p, const std::vector<TreeRow>& all, std::mt19937& rng) {
    // Uniform value in 0..n-1, so n must be at least 1.
    const auto roll = [&](long n) { return std::uniform_int_distribution<long>(0, n - 1)(rng); };
    // Only called when `all` has rows: dice is forced to 0 on an empty tree, and the add branch
    // skips any() when `all` is empty.
    const auto any = [&]() -> const TreeRow& { return all[static_cast<std::size_t>(roll(static_cast<long>(all.size())))]; };
    const auto id = [](long v) { return std::to_string(v); };
    // The bands below are 0–34 add, 35–59 move, 60–74 delete, 75–89 reorder within a level, 90–94
    // top order, 95–98 record move and 99 reset. Pages without categories fold 90–99 into the
    // level reorder.
    const long dice = all.empty() ? 0 : roll(100);
    if (dice < 35) {
        long next = 1;
        // One above the largest id; for example ids 3 and 7 give 8, and roll(2) then sends 8 or 9,
        // so gaps in the ids are tried too.
        for (const auto& r : all) next = std::max(next, r.id + 1);
        // Parent 0 means top level. It is chosen on an empty tree and one time in four otherwise.
        const long parent = all.empty() || roll(4) == 0 ? 0 : any().id;
        return {"action=savenew", testing_support::add_form(p, next + roll(2), parent)};
    }
    // The target can be the row itself or one of its descendants, so refused moves race with other
    // changes too.
    if (dice < 60) return {"action=savedit", testing_support::edit_form(p, any().id, roll(5) == 0 ? 0 : any().id)};
    if (dice < 75) return {"action=del&editid=" + id(any().id), ""};
    // The level reorder's action name depends on the page. The row moves up or down 1 to 3 places.
    if (dice < 90 || !p.categories)
        return {std::string("action=") + (p.categories ? "updatboardorders" : "updateorders"),
                "editID=" + id(any().id) + (roll(2) == 0 ? "&uporders=" : "&doorders=") + id(1 + roll(3))};
    // cID names a tree by its root number; the requested top position is 1 to 40.
    if (dice < 95) return {"action=updatorders", "cID=" + id(any().root) + "&OrderID=" + id(1 + roll(40))};
    if (dice < 99) {
        // Records move into `to`'s category, written as root, id and the c-prefixed id.
        const TreeRow& to = any();
        return {"action=savemove", std::string(std::string(p.table) == "OV_SoftSort" ? "SortingID" : "ArticleClassID") +
                                       "=" + id(any().id) + "&" + p.record_category + "=" + id(to.root) + "," +
                                       id(to.id) + ",c" + id(to.id)};
    }
    return {"action=RestoreBoard", ""};
}

// All steps draw from rng_, and each run seeds it first, so one seed repeats the same sequence of
// choices against the same starting tree.
class TreeRandom : public testing_support::TreeTest {
protected:
    void run_random(const TreePage& p);
    void run_two_writers(const TreePage& p);

private:
    // True when `id` is among the ids that path_ids reads from the row's stored path. It is used
    // to ask whether the row lies in id's subtree.
    bool below(const TreeRow& row, long id) {
        const auto ids = orvane::path_ids(row.path);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Largest depth gap between x and any row whose path holds x's id, so 0 for a leaf. For
    // example, x at depth 1 with a grandchild at depth 3 gives 2. A move must keep that deepest
    // descendant within max_depth.
    long height(const std::vector<TreeRow>& all, const TreeRow& x) {
        long h = 0;
        for (const auto& r : all)
            if (below(r, x.id)) h = std::max(h, r.depth - x.depth);
        return h;
    }
    // Rows sharing x's parent and root, x included, kept in the order of `all`. The reorder steps
    // use that order as the order of the level.
    std::vector<TreeRow> siblings(const std::vector<TreeRow>& all, const TreeRow& x) {
        std::vector<TreeRow> out;
        for (const auto& r : all)
            if (r.parent == x.parent && r.root == x.root) out.push_back(r);
        return out;
    }
    const TreeRow& pick(const std::vector<TreeRow>& all) {
        // Precondition: `all` is not empty, since size() - 1 would wrap around for an empty
        // vector.
        return all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng_)];
    }
    long roll(long n) { return std::uniform_int_distribution<long>(0, n - 1)(rng_); }

    // Each returns "" when the page did what the tree state says it must.
    std::string step_add(const TreePage& p, const std::vector<TreeRow>& all);
    // Like step_add, these work out from `all` whether the page must accept, send the request, and
    // then check both the answer and the resulting rows.
    std::string step_edit(const TreePage& p, const std::vector<TreeRow>& all);
    std::string step_delete(const TreePage& p, const std::vector<TreeRow>& all);
    std::string step_level_order(const TreePage& p, const std::vector<TreeRow>& all);
    std::string step_top_order(const TreePage& p, const std::vector<TreeRow>& all);
    std::string step_reset(const TreePage& p);
    std::string step_move_records(const TreePage& p, const std::vector<TreeRow>& all);

    // Shared by every step and by run_two_writers' record additions. It is seeded at the start of
    // each run.
    std::mt19937 rng_;
};

std::string TreeRandom::step_add(const TreePage& p, const std::vector<TreeRow>& all) {
    long id = 1;
    for (const auto& r : all) id = std::max(id, r.id + 1);
    // One time in twenty an existing id is reused, and the page must refuse the duplicate.
    const bool duplicate = !all.empty() && roll(20) == 0;
    if (duplicate) id = pick(all).id;
    const TreeRow* parent = all.empty() || roll(4) == 0 ? nullptr : &pick(all);
    // For example, with max_depth 3 a parent at depth 3 would put the child at depth 4, so the add
    // is refused.
    const bool allowed = !duplicate && (!parent || parent->depth + 1 <= p.max_depth);
    const std::string out = add(p, id, parent ? parent->id : 0);
    // The page's answer must show the added message exactly when the add is allowed.
    if (has(out, p.added) != allowed) return "add below " + std::to_string(parent ? parent->id : 0) + " answered wrongly";
    if (!allowed) return {};
    // The new category gets a record, so later record moves, deletes and moves of rows with
    // records have data to carry.
    if (p.categories) add_record(p, id);
    if (!parent) return {};
    // Last in its parent's subtree.
    const long placed = by_id(p)[id].orders;
    // Rows are read again after the add. The parent and every row below it must sort at or before
    // the new row.
    for (const auto& r : rows(p))
        if ((r.id == parent->id || below(r, parent->id)) && r.orders > placed)
            return "new row " + std::to_string(id) + " is not after its parent's subtree";
    return {};
}

std::string TreeRandom::step_edit(const TreePage& p, const std::vector<TreeRow>& all) {
    const TreeRow x = pick(all);
    // Target is top level one time in five, x itself one time in twenty-five, and otherwise any
    // row.
    const long target = roll(5) == 0 ? 0 : roll(20) == 0 ? x.id : pick(all).id;
    const auto rows_now = by_id(p);
    bool allowed = target != x.id;
    // Sending a row's current parent again is accepted without the further checks.
    if (allowed && target != x.parent) {
        // On category pages a row with children (child != 0) cannot change parent.
        if (p.categories && x.child != 0) allowed = false;
        if (target != 0) {
            const TreeRow& t = rows_now.at(target);
            // Refused when the target lies inside x's subtree, or when the subtree would grow too
            // deep. For example, a target at depth 2 and a height of 1 give 2+1+1 = 4, which
            // exceeds a max_depth of 3.
            if (below(t, x.id) || t.depth + 1 + height(all, x) > p.max_depth) allowed = false;
        }
    }
    const std::string out = edit(p, x.id, target);
    if (has(out, p.edited) != allowed)
        return "move of " + std::to_string(x.id) + " below " + std::to_string(target) + " answered wrongly";
    if (!allowed) return {};
    const auto after = by_id(p);
    if (after.at(x.id).parent != target) return "row did not move";
    // A move to a new non-zero parent places x directly after that parent in the ordering.
    if (target != x.parent && target != 0 && after.at(x.id).orders != after.at(target).orders + 1)
        return "moved row is not its new parent's first child";
    return {};
}

std::string TreeRandom::step_delete(const TreePage& p, const std::vector<TreeRow>& all) {
    const TreeRow x = pick(all);
    const std::string out = open(p, "action=del&editid=" + std::to_string(x.id));
    // Only a leaf (child == 0) may be deleted. A refused delete must leave the row in place, which
    // the next line checks.
    if (has(out, p.deleted) != (x.child == 0)) return "delete of " + std::to_string(x.id) + " answered wrongly";
    if (by_id(p).count(x.id) != (x.child == 0 ? 0u : 1u)) return "delete of " + std::to_string(x.id) + " did the wrong thing";
    return {};
}

std::string TreeRandom::step_level_order(const TreePage& p, const std::vector<TreeRow>& all) {
    const TreeRow x = pick(all);
    const auto level = siblings(all, x);
    // Index of x within its level; `level` always holds x.
    const long at = std::find_if(level.begin(), level.end(), [&](const auto& r) { return r.id == x.id; }) - level.begin();
    // Steps run from 1 to size+1, so some requests point past either end of the level.
    const long steps = 1 + roll(static_cast<long>(level.size()) + 1);
    const bool up = roll(2) == 0;
    const long to = up ? at - steps : at + steps;
    // Top-level rows are ordered by step_top_order instead. For example, with 4 siblings and x at
    // index 1, moving up 2 gives -1, which is refused.
    const bool allowed = x.parent != 0 && to >= 0 && to < static_cast<long>(level.size());
    open(p, std::string("action=") + (p.categories ? "updatboardorders" : "updateorders"),
         "editID=" + std::to_string(x.id) + (up ? "&uporders=" : "&doorders=") + std::to_string(steps));
    // This action answers with a redirect rather than a message, so success is judged by whether
    // one was given.
    if (!redirect().empty() != allowed) return "reorder of " + std::to_string(x.id) + " answered wrongly";
    if (!allowed) return {};
    // The level is read again from the current rows, and x must now sit at index `to`.
    const auto now = siblings(rows(p), x);
    if (now[static_cast<std::size_t>(to)].id != x.id) return "row " + std::to_string(x.id) + " not at its new place";
    return {};
}

std::string TreeRandom::step_top_order(const TreePage& p, const std::vector<TreeRow>& all) {
    const TreeRow x = pick(all);  // its tree's number names the tree
    long top = 0;
    for (const auto& r : all) top = std::max(top, r.root);
    // Either an existing root, which is always taken, or a number 1 to 3 past the largest, which
    // is always free.
    const long to = roll(2) == 0 ? pick(all).root : top + 1 + roll(3);
    // Allowed only when no tree already uses `to`, including x's own tree.
    const bool allowed = std::none_of(all.begin(), all.end(), [&](const auto& r) { return r.root == to; });
    const std::string out = open(p, "action=updatorders", "cID=" + std::to_string(x.root) + "&OrderID=" + std::to_string(to));
    // The answer must carry the page's success text exactly when the number is free.
    if (has(out, "设置成功") != allowed) return "top order of tree " + std::to_string(x.root) + " answered wrongly";
    return {};
}

std::string TreeRandom::step_reset(const TreePage& p) {
    const std::string out = open(p, "action=RestoreBoard");
    // Reset is expected to succeed in every tree state.
    return has(out, "复位成功") ? "" : "reset failed";
}

std::string TreeRandom::step_move_records(const TreePage& p, const std::vector<TreeRow>& all) {
    // `from` and `to` are drawn separately and may be the same row.
    const TreeRow from = pick(all), to = pick(all);
    const std::string form = std::string(p.categories && std::string(p.table) == "OV_SoftSort" ? "SortingID" : "ArticleClassID") +
                             "=" + std::to_string(from.id) + "&" + p.record_category + "=" + std::to_string(to.root) +
                             "," + std::to_string(to.id) + ",c" + std::to_string(to.id);
    const std::string out = open(p, "action=savemove", form);
    // The page must report success exactly when the target row's depth is above zero.
    if (has(out, "批量移动操作成功") != (to.depth > 0)) return "record move answered wrongly";
    return {};
}

void TreeRandom::run_random(const TreePage& p) {
    const unsigned seed = chosen_seed();
    SCOPED_TRACE("ORVANE_TREE_SEED=" + std::to_string(seed));
    rng_.seed(seed);
    for (int step = 0; step < kSteps; ++step) {
        // The tree is read again each step, so every decision is made against the current state.
        const auto all = rows(p);
        // Same bands as random_change, with an empty tree forcing an add.
        const long dice = all.empty() ? 0 : roll(100);
        std::string problem;
        if (dice < 35) problem = step_add(p, all);
        else if (dice < 60) problem = step_edit(p, all);
        else if (dice < 75) problem = step_delete(p, all);
        else if (dice < 90 || !p.categories) problem = step_level_order(p, all);
        else if (dice < 95) problem = step_top_order(p, all);
        else if (dice < 99) problem = step_move_records(p, all);
        else problem = step_reset(p);
        // The invariants are checked only after the step itself passed, so the first problem found
        // is the one reported.
        if (problem.empty()) problem = violation(p);
        // ASSERT ends the run at the first problem; the message names the step and its dice.
        ASSERT_EQ(problem, "") << "step " << step << " (dice " << dice << ")";
    }
}

// Each round both writers send a change chosen from the same tree at the same
// moment; once both are answered, the tree must be whole.
void TreeRandom::run_two_writers(const TreePage& p) {
    const unsigned seed = chosen_seed();
    SCOPED_TRACE("ORVANE_TREE_SEED=" + std::to_string(seed));
    rng_.seed(seed);
    // The writers' generators are derived from the seed but differ from each other and from rng_,
    // so a seed repeats both writers' choices.
    std::mt19937 first(seed + 1), second(seed + 2);
    // Two separate administrator sessions, so the page sees two people changing the tree.
    const auto session = admin_session("root", 1);
    const auto other_session = admin_session("root2", 1);
    for (int round = 0; round < kRounds; ++round) {
        const auto all = rows(p);
        // Both changes are chosen from one snapshot, so either may act on rows the other has just
        // moved or deleted.
        const Change mine = random_change(p, all, first), theirs = random_change(p, all, second);
        // A fresh two-party barrier releases both threads together each round, so the two requests
        // overlap as much as possible.
        std::barrier start(2);
        std::string thread_error;
        std::thread other([&] {
            start.arrive_and_wait();
            // An exception leaving a std::thread would call std::terminate. It is stored instead
            // and checked only after join, so the main thread reads it only once the writer has
            // finished.
            try {
                open_alone(p, theirs.query, theirs.form, other_session);
            } catch (const std::exception& e) {
                thread_error = e.what();
            }
        });
        start.arrive_and_wait();
        open_alone(p, mine.query, mine.form, session);
        other.join();
        ASSERT_EQ(thread_error, "");
        // The invariants must hold once both requests have finished, whatever order they ran in.
        const std::string problem = violation(p);
        ASSERT_EQ(problem, "") << "round " << round << ": " << mine.query << " " << mine.form << " | " << theirs.query
                               << " " << theirs.form;
        // Records follow their category through the changes.
        if (p.categories && !all.empty() && roll(3) == 0) {
            const auto now = rows(p);
            if (!now.empty()) add_record(p, pick(now).id);
        }
    }
}

// Each run_random test uses one page's table. Two-writer runs cover the software categories and
// download servers pages.
TEST_P(TreeRandom, SoftwareCategories) { run_random(testing_support::kSortPage); }
TEST_P(TreeRandom, ArticleCategories) { run_random(testing_support::kClassPage); }
TEST_P(TreeRandom, DownloadServers) { run_random(testing_support::kServerPage); }
TEST_P(TreeRandom, SoftwareCategoriesTwoWriters) { run_two_writers(testing_support::kSortPage); }
TEST_P(TreeRandom, DownloadServersTwoWriters) { run_two_writers(testing_support::kServerPage); }

// TEST_P tests run only once the suite is instantiated, which this line does.
ORVANE_ON_BOTH_ENGINES(TreeRandom);

}  // namespace
