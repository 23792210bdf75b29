#pragma once
// Reading what a page or a generated file shows: probe templates that print
// each placeholder as "Name=[value]" on its own line, generated files (stored
// in GBK) as text, and the address of a page's meta refresh.
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct PageProbe {
    // A template body that prints each named placeholder on its own line.
    static std::string probe_body(const std::vector<std::string>& names);
    // The value the probe printed for a placeholder ("<missing>" when none).
    static std::string value_of(const std::string& page, const std::string& name);
    // A generated file as text ("" when it is not there).
    static std::string gbk_file(const std::filesystem::path& path);
    // The address of the page's meta refresh ("" when there is none).
    static std::string refresh_url(const std::string& page);
};

}  // namespace testing_support
