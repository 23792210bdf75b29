#pragma once
// A log file that requests of many threads append whole lines to.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

namespace server {

class LogFile {
public:
    // Creates the folder when needed; the file is opened for appending.
    explicit LogFile(const std::filesystem::path& file);
    void append(std::string_view line);

private:
    std::mutex mutex_;
    std::ofstream out_;
};

}  // namespace server
