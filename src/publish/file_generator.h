#pragma once
// The frame of a generator page that writes its files in one request: the
// access check, the refusal unless the site is in static mode, the back-end
// header, the work, the end (confirmation and move on, or the files that
// could not be written) and the footer.
#include <functional>
#include <string>

#include "publish/generator_page.h"

namespace orvane::publish {

struct FileGenerator {
    const char* purview;
    std::string folder;   // where an interrupted run may have left temporary files
    std::string message;  // the confirmation
    std::string next;     // the generator the page moves on to
};

void run_file_generator(DownLoad_Cls& kernel, Check& check, const host::Request& request, host::Response& response,
                        const FileGenerator& run, const std::function<void(FileWrites&)>& generate);

// What every generator answers when the site is not in static mode.
extern const char* const kStaticOnly;

}  // namespace orvane::publish
