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

// The run tells the report lent to the request (the command line's), else
// the page's own.
void run_file_generator(host::Context& context, DownLoad_Cls& kernel, Check& check, const FileGenerator& run,
                        const std::function<void(FileWrites&)>& generate);

}  // namespace orvane::publish
