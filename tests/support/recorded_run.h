#pragma once
// A run report that keeps what a generator told, request after request, for
// tests that look at a run's outcome without reading its page.
#include <string>
#include <utility>
#include <vector>

#include "publish/run_report.h"

namespace testing_support {

class RecordedRun : public orvane::publish::RunReport {
public:
    void total(long items) override { totals.push_back(items); }
    void step(long k) override { steps.push_back(k); }
    void item(Outcome outcome, const std::string& name) override { items.push_back({outcome, name}); }
    void not_written(const std::string& file) override { files.push_back(file); }
    void next_request(const std::string& address) override { next = address; }
    void end(long n, const std::string&) override {
        ended = true;
        end_items = n;
    }
    void nothing_to_do(const std::string&) override { ended = true; }
    void refused(const std::string& message) override { refusal = message; }

    // The items as "W name|L name|F name|" (written, left out, failed).
    std::string item_list() const {
        std::string list;
        for (const auto& [outcome, name] : items)
            list += std::string(outcome == Outcome::Written ? "W " : outcome == Outcome::LeftOut ? "L " : "F ") + name +
                    "|";
        return list;
    }

    std::vector<long> totals, steps;
    std::vector<std::pair<Outcome, std::string>> items;
    std::vector<std::string> files;
    std::string next, refusal;
    bool ended = false;
    long end_items = -1;
};

}  // namespace testing_support
