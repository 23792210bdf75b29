/*
 * Drives a generator the way a browser follows meta refreshes, through a caller-supplied request
 * function, and extracts the page count from the final result message.
 */
#include "support/generator_run.h"

#include "support/page_probe.h"

namespace testing_support {

GeneratorRun follow_run(const std::function<std::string(const std::string& query, const std::string& form)>& request,
                        const std::string& query, const std::string& form) {
    GeneratorRun run;
    std::string page = request(query, form);
    // requests already counts the first request. The loop stops at 50 requests, on a refresh to
    // "?type=ok" (fetched into result), or on any address not starting with "?action=Create".
    // substr(1) drops the leading '?'.
    for (++run.requests; run.requests < 50; ++run.requests) {
        run.pages.push_back(page);
        const std::string url = PageProbe::refresh_url(page);
        if (url.rfind("?type=ok", 0) == 0) {
            run.result = request(url.substr(1), "");
            break;
        }
        if (url.rfind("?action=Create", 0) != 0) break;
        page = request(url.substr(1), "");
    }
    return run;
}

std::string result_count(const GeneratorRun& run) {
    const std::string mark = "共生成页面<font color=\"#FF0000\">";
    const auto at = run.result.find(mark);
    if (at == std::string::npos) return "<none>";
    const auto start = at + mark.size();
    // The count is the text between the red font mark and the next '<'.
    return run.result.substr(start, run.result.find('<', start) - start);
}

}  // namespace testing_support
