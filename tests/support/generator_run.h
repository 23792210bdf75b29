#pragma once
// Following a record-page generator's run the way a browser does: the first
// request, each continuation its meta refresh names, up to the start page
// that shows the result.
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct GeneratorRun {
    int requests = 0;
    std::vector<std::string> pages;  // what each request of the run showed
    std::string result;  // the start page with the result message
};

// `request(query, form)` runs one request of the generator page and returns
// what it showed.
GeneratorRun follow_run(const std::function<std::string(const std::string& query, const std::string& form)>& request,
                        const std::string& query, const std::string& form = "");

// The page count of the result message ("<none>" when there is none).
std::string result_count(const GeneratorRun& run);

}  // namespace testing_support
