// Runs the page generators from the terminal: the same generator pages the
// back end runs, requested through the in-memory host as the browser would
// follow their refresh from request to request, with a progress display.
// A run over every record or category is cut into id ranges, and the steps
// of one phase run side by side on worker threads, each request with its
// own database session.
#include "cli/generate_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "cli/flag_values.h"
#include "cli/site_options.h"
#include "cli/usage.h"
#include "host/com_error.h"
#include "host/memory_host.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "publish/run_report.h"
#include "server/site_settings.h"
#include "server/cache_notice.h"
#include "server/site_config_row.h"
#include "site/changed_run.h"
#include "site/generate_steps.h"
#include "site/site_registry.h"

namespace orvane::cli {

using site::Generator;
using site::id_range_step;
using site::id_ranges;
using site::Step;
using site::steps_for;

namespace {

using Clock = std::chrono::steady_clock;

// What one step did, over all its parts and requests. Parts report from
// their own threads.
class StepTally {
public:
    explicit StepTally(const Step& step) : step_(step) {}

    void add_total(long items) {
        std::lock_guard lock(mutex_);
        total_ = std::max(total_, 0L) + items;
    }
    void item(publish::RunReport::Outcome outcome, const std::string& name) {
        std::lock_guard lock(mutex_);
        if (outcome == publish::RunReport::Outcome::Written) ++written_;
        else (outcome == publish::RunReport::Outcome::LeftOut ? hidden_ : failed_).push_back(name);
        ++done_;
    }
    void not_written(const std::string& file) {
        std::lock_guard lock(mutex_);
        failed_.push_back(file);
        ++done_;
    }
    // A part is over: it ran to its end, or stopped with `refusal`.
    void part_over(bool finished, const std::string& refusal) {
        std::lock_guard lock(mutex_);
        if (!finished) {
            stopped_ = true;
            if (refusal_.empty()) refusal_ = refusal;
        }
        ended_ = Clock::now();
    }
    void start() { started_ = Clock::now(); }

    // "label 120/300" for the progress line.
    std::string progress() const {
        std::lock_guard lock(mutex_);
        if (!step_.generator->counts_items || (done_ == 0 && total_ < 0)) return {};
        return step_.label + " " + std::to_string(done_) + (total_ >= 0 ? "/" + std::to_string(total_) : "");
    }
    // The step's lines; whether it wrote everything.
    bool summary() const {
        std::lock_guard lock(mutex_);
        const double seconds = std::chrono::duration<double>(ended_ - started_).count();
        std::cout << step_.label << ": ";
        if (step_.generator->counts_items) std::cout << written_ << " written, ";
        std::cout << (failed_.empty() ? "done" : "finished with errors") << " in " << seconds << " s";
        if (!hidden_.empty()) std::cout << "; " << hidden_.size() << " in the recycle bin left out";
        if (!failed_.empty()) std::cout << "; " << failed_.size() << " could not be written";
        std::cout << "\n" << std::flush;
        for (const auto& f : failed_) std::cerr << "not written: " << host::trim(f) << "\n";
        if (stopped_)
            std::cerr << "the generator stopped: "
                      << (refusal_.empty() ? "its page ended without telling an outcome" : refusal_) << "\n";
        return failed_.empty();
    }
    bool stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    long written() const {
        std::lock_guard lock(mutex_);
        return written_;
    }
    long failed() const {
        std::lock_guard lock(mutex_);
        return static_cast<long>(failed_.size());
    }

private:
    const Step& step_;
    mutable std::mutex mutex_;
    long written_ = 0, done_ = 0, total_ = -1;
    std::vector<std::string> hidden_, failed_;
    bool stopped_ = false;
    std::string refusal_;
    Clock::time_point started_ = Clock::now(), ended_ = Clock::now();
};

// What the requests of one part did, told to the step's tally.
class PartReport : public publish::RunReport {
public:
    explicit PartReport(StepTally& tally) : tally_(tally) {}

    void total(long items) override { tally_.add_total(items); }
    void step(long) override {}
    void item(Outcome outcome, const std::string& name) override { tally_.item(outcome, name); }
    void not_written(const std::string& file) override { tally_.not_written(file); }
    void next_request(const std::string&) override {}
    void end(long, const std::string&) override {}
    void nothing_to_do(const std::string&) override {}
    void refused(const std::string&) override {}

private:
    StepTally& tally_;
};

// One line that shows the steps under way, rewritten in place on a terminal.
class ProgressLine {
public:
    ProgressLine() : tty_(isatty(STDERR_FILENO)) {}
    void show(const std::vector<std::unique_ptr<StepTally>>& tallies, bool force = false) {
        const auto now = Clock::now();
        if (!force && now - shown_ < std::chrono::milliseconds(tty_ ? 100 : 2000)) return;
        shown_ = now;
        std::string line;
        for (const auto& t : tallies)
            if (auto p = t->progress(); !p.empty()) line += (line.empty() ? "" : "  ") + p;
        if (line.empty()) return;
        std::cerr << (tty_ ? "\r\033[K" : "") << line << (tty_ ? "" : "\n") << std::flush;
        dirty_ = tty_;
    }
    void done() {
        if (dirty_) std::cerr << "\n";
        dirty_ = false;
    }

private:
    bool tty_, dirty_ = false;
    Clock::time_point shown_{};
};

// What the runs share: the host, the signed-in session.
struct Runner {
    host::MemoryHost& memory;
    std::shared_ptr<host::Session> session;
};

// Runs one part of a step: its first request and every continuation of the
// same page up to the generator's end.
void run_part(const Runner& runner, const Step& part, StepTally& tally) {
    PartReport report(tally);
    std::string refusal;
    const bool ended = run_step(
        part, [&](host::RawRequest raw) { return runner.memory.context(std::move(raw), runner.session, std::make_shared<site::DiscardSink>()); },
        report, refusal);
    tally.part_over(ended, refusal);
}

// The ids of a whole step's table, in order.
std::vector<long> ids_of(host::DbSession& db, const Generator& g) {
    std::vector<long> ids;
    const auto result = db.execute(std::string("select ") + g.key + " from " + g.table + " order by " + g.key);
    for (const auto& row : result.rows) ids.push_back(static_cast<long>(row.at(0).to_double()));
    return ids;
}

// The parts of a phase: a whole run over many ids is cut into a few ranges
// per worker, so the workers stay busy to the end; the longest parts first.
struct Part {
    Step step;
    std::size_t tally;
};
std::vector<Part> parts_of(const std::vector<const Step*>& steps, host::DbSession* db, std::size_t workers) {
    std::vector<Part> parts, singles;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = *steps[i];
        if (workers > 1 && s.whole && db && *s.generator->table) {
            const auto ranges = id_ranges(ids_of(*db, *s.generator), workers * 3);
            if (ranges.size() > 1) {
                for (const auto& [first, last] : ranges) parts.push_back({id_range_step(s, first, last), i});
                continue;
            }
        }
        (s.generator->counts_items ? parts : singles).push_back({s, i});
    }
    parts.insert(parts.end(), singles.begin(), singles.end());
    return parts;
}

struct PhaseResult {
    bool finished = true;  // every step ran to its end (none refused or stopped)
    bool complete = true;  // and wrote everything
    std::vector<const Step*> incomplete;  // the steps that did not
    long written = 0, failed = 0;         // pages
};

// Runs the steps of one phase on `workers` threads.
PhaseResult run_phase(const Runner& runner, const std::vector<const Step*>& steps, host::DbSession* db,
               std::size_t workers) {
    std::vector<std::unique_ptr<StepTally>> tallies;
    for (const Step* s : steps) tallies.push_back(std::make_unique<StepTally>(*s));
    const std::vector<Part> parts = parts_of(steps, db, workers);
    for (auto& t : tallies) t->start();

    std::atomic<std::size_t> next{0};
    const std::size_t threads_used = std::min(workers, parts.size());
    auto work = [&] {
        for (std::size_t i; (i = next++) < parts.size();) {
            StepTally& tally = *tallies[parts[i].tally];
            if (tally.stopped()) continue;  // a refused step has nothing more to do
            run_part(runner, parts[i].step, tally);
        }
    };
    std::vector<std::jthread> threads;
    for (std::size_t w = 1; w < threads_used; ++w) threads.emplace_back(work);
    ProgressLine line;
    std::jthread shower([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            line.show(tallies);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    work();
    threads.clear();
    shower.request_stop();
    shower.join();
    line.show(tallies, true);
    line.done();

    PhaseResult result;
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        const bool wrote_all = tallies[i]->summary(), stopped = tallies[i]->stopped();
        if (!wrote_all || stopped) result.incomplete.push_back(steps[i]);
        result.written += tallies[i]->written();
        result.failed += tallies[i]->failed();
        result.complete = wrote_all && result.complete;
        result.finished = result.finished && !stopped;
    }
    return result;
}

// --jobs N: how many steps run side by side (default: one per core).
std::size_t take_jobs(std::vector<std::string>& args) {
    std::size_t jobs = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--jobs") continue;
        std::size_t at = i;
        jobs = static_cast<std::size_t>(count_value("--jobs", flag_value(args, at), 64));
        if (jobs == 0) throw FlagError("--jobs: 0 workers cannot run anything");
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        break;
    }
    return jobs;
}

}  // namespace

int generate_command(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    SiteOptions site;
    if (!take_site_options(args, site) || args.empty()) {
        std::cerr << usage_of("generate");
        return 2;
    }
    std::size_t jobs = 1;
    try {
        jobs = take_jobs(args);
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i] == "--ids") id_range_value("--ids", flag_value(args, i));
    } catch (const FlagError& e) {
        return command_line_error("generate", e.what());
    }
    if (args.empty()) {
        std::cerr << usage_of("generate");
        return 2;
    }
    const bool changed = args[0] == "changed" && args.size() == 1;
    const bool everything = args[0] == "all" && args.size() == 1;
    auto steps = changed || everything ? std::vector<Step>{} : steps_for(args[0], {args.begin() + 1, args.end()});
    if (steps.empty() && !changed && !everything) {
        std::cerr << usage_of("generate");
        return 2;
    }
    try {
        const auto layout = open_site(site);
        const auto settings = server::SiteSettings::load(layout);
        // A server running this site (every node) learns that its pages may have changed.
        struct Announce {
            const server::SiteLayout& layout;
            const std::string& connection;
            ~Announce() { server::announce_site_change(layout, connection, false); }
        } announce{layout, settings.connection};
        host::MemoryHost memory(layout.www(), site::full_registry());
        server::apply_settings(layout, settings, memory.application());
        // The run acts as a super administrator of the site.
        const std::string key = server::installation_key_of_site(layout);
        auto session = std::make_shared<host::Session>("generate");
        session->set(key + "AdminName", host::Variant("orvane generate"));
        session->set(key + "Flag", host::Variant(1));
        const Runner runner{memory, session};
        const publish::RunLockPlace place{memory.databases(), settings.connection, memory.application()};
        auto db = memory.databases().acquire(settings.connection);
        // Runs the steps phase after phase; the steps of a phase that did
        // not finish stop the run (a later phase builds on it).
        auto run_steps = [&](const std::vector<Step>& steps, const site::Progress& progress, site::StepsDone& done) {
            for (const auto& s : steps) done.outputs.insert(s.output);
            bool complete = true;
            for (std::size_t from = 0; from < steps.size();) {
                std::vector<const Step*> phase;
                std::size_t to = from;
                for (; to < steps.size() && steps[to].phase == steps[from].phase; ++to) phase.push_back(&steps[to]);
                const PhaseResult r = run_phase(runner, phase, db ? &*db : nullptr, jobs);
                for (const Step* s : r.incomplete) done.outputs.erase(s->output);
                done.written += r.written;
                done.failed += r.failed;
                complete = complete && r.complete;
                progress(to, done.written);
                if (!r.finished) {
                    for (std::size_t k = to; k < steps.size(); ++k) done.outputs.erase(steps[k].output);
                    return false;
                }
                from = to;
            }
            return complete;
        };

        if (changed || everything) {
            if (!db) throw std::runtime_error("the site's database cannot be opened");
            const site::PlanSite plan_site = server::plan_site(*db, layout);
            const auto run = [&](const site::ChangedPlan& plan, const site::Progress& progress) {
                if (changed) {
                    std::cout << "changed since the pages were last written:";
                    for (const auto& reason : plan.reasons) std::cout << " " << reason;
                    std::cout << "\n";
                }
                site::StepsDone done;
                run_steps(plan.steps, progress, done);
                return done;
            };
            // A run under way (the server's own, or another command's) is waited for.
            const auto given_up = Clock::now() + std::chrono::minutes(30);
            for (bool told = false;;) {
                const site::ChangedRun r = site::run_changed(place, plan_site, !changed, site::RunBy::Command, run);
                if (r.outcome == site::ChangedOutcome::NothingToDo)
                    std::cout << "nothing has changed since the pages were last written\n";
                if (r.outcome != site::ChangedOutcome::Busy) return r.outcome == site::ChangedOutcome::Incomplete ? 1 : 0;
                if (Clock::now() > given_up) {
                    std::cerr << "error: another run of the page generators is still in progress on this site\n";
                    return 1;
                }
                if (!told) std::cerr << "another run of the page generators is in progress on this site; waiting for it to end\n";
                told = true;
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }

        // Two runs of one generator never write the same pages at once,
        // whichever process or web node started the other.
        const auto locks = site::hold_runs(place, steps);
        if (!locks) {
            std::cerr << "error: another run of the same generator is in progress on this site; try again later\n";
            return 1;
        }
        site::StepsDone done;
        return run_steps(steps, [](std::size_t, long) {}, done) ? 0 : 1;
    } catch (const host::ComError& e) {
        std::cerr << "error: " << e.description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace orvane::cli
