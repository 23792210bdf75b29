#pragma once
// Pieces the administrator's generator pages share: the form rows of their
// start pages, the row of buttons to the other generators, the progress
// display a run fills while it works, the report of files that could not be
// written, the end of a one-request generator, and the refusal of a bad
// request.
#include <string>
#include <utility>

#include "host/request.h"
#include "host/response.h"

namespace orvane {
class Check;
class DownLoad_Cls;
}  // namespace orvane

namespace orvane::publish {

// The submit button of a generator form.
extern const char* const kGenerateSubmit;

// One form of a start page as a table row: label left, fields right.
std::string form_row(const std::string& action, const std::string& label, const std::string& fields);
// The seconds a run took, with two decimals, from the start time it carried
// along in `D` (0 when that is not a number).
std::string run_seconds(const host::Variant& D);
// The row of buttons to the home page, latest, recommended, hot and top-list generators.
std::string generator_buttons_row();

// Writes the heading and the progress bar the run's scripts fill, and flushes.
void write_progress_head(host::Response& response, const std::string& heading);
// The script that shows item k of the whole run's n: the bar, "label" and
// the percentage with `decimals` places, and "共有<noun> n 个 正在生成第 k 个".
std::string progress_step(long k, long n, const std::string& label, int decimals, const std::string& noun);
// The script that shows a run at its end, with how many items it took.
std::string progress_end(long n);

// The line of the progress list for a file that could not be written.
std::string unwritten_line(const std::string& file);
// The result page's note on the items a run could not write ("" for none).
std::string unwritten_note(const host::Variant& count);

// The files of a generator that writes them all in one request.
class FileWrites {
public:
    FileWrites(DownLoad_Cls& kernel, host::Response& response) : kernel_(kernel), response_(response) {}
    // Writes a file below the site root and tells whether it was written;
    // one that was not is reported in the page at once.
    bool write(const std::string& path, const std::string& text);
    long failed() const { return failed_; }

private:
    DownLoad_Cls& kernel_;
    host::Response& response_;
    long failed_ = 0;
};

// The end of a one-request generator: the success box and the move on to
// the `next` generator (the section's category generator) when every file
// was written, else a box that says how many were not, and no move. Its
// "返回上一页" leads to the referrer unless that would start a generator
// again.
void finish_generator(Check& check, const host::Request& request, host::Response& response,
                      const std::string& message, const FileWrites& files,
                      const std::string& next = "Create_Sorting.Asp");

// An alert with the message and a step back; ends the response.
[[noreturn]] void refuse_request(host::Response& response, const std::string& message);

// The id form's two posted fields, StartID and EndID (a field the form did
// not send counts as 0); refuses the request when either is not a whole
// number or the range is reversed.
std::pair<long, long> posted_id_range(const host::Request& request, host::Response& response);

}  // namespace orvane::publish
