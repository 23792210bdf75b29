#pragma once
// A log file that requests of many threads append whole lines to.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

namespace server {

class LogFile {
public:
    // Creates the folder when needed; the file is opened for appending.
    // `flush_every`: lines reach the file at most this much later (0: at once);
    // a busy access log then costs no write per request.
    explicit LogFile(const std::filesystem::path& file,
                     std::chrono::milliseconds flush_every = std::chrono::milliseconds(0));
    ~LogFile();
    void append(std::string_view line);
    void flush();
    // Writes out what is pending and opens the file by its name again: after
    // log rotation renamed it, later lines go to a new file.
    void reopen();

private:
    void open();

    const std::filesystem::path file_;
    std::mutex mutex_;
    std::ofstream out_;
    std::chrono::milliseconds flush_every_;
    std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
};

}  // namespace server
