#pragma once
// Pieces the administrator's generator pages share: the form rows of their
// start pages, the row of buttons to the other generators, the progress
// display a run fills while it works, the report of files that could not be
// written, the pages that show a run's report, and the refusal of a bad
// request.
#include <functional>
#include <string>
#include <utility>

#include "host/request.h"
#include "host/response.h"
#include "host/session.h"
#include "publish/run_report.h"

namespace orvane {
class Check;
class DownLoad_Cls;
}  // namespace orvane

namespace orvane::publish {

// The submit button of a generator form.
extern const char* const kGenerateSubmit;

// One form of a start page as a table row: label left, fields right; it
// carries the session's form token.
std::string form_row(host::Session& session, const std::string& action, const std::string& label,
                     const std::string& fields);
// The seconds a run took, with two decimals, from the start time it carried
// along in `D` (0 when that is not a number).
std::string run_seconds(const host::Variant& D);
// The row of buttons to the home page, latest, recommended, hot and top-list
// generators (their addresses carry the session's form token).
std::string generator_buttons_row(host::Session& session);
// The row of buttons to the article home page, hot, latest and top-list generators.
std::string article_generator_buttons_row(host::Session& session);

// Writes the heading and the progress bar the run's scripts fill, and flushes.
void write_progress_head(host::Response& response, const std::string& heading);
// The script that shows item k of the whole run's n: the bar, "label" and
// the percentage with `decimals` places, and "共有<noun> n 个 正在生成第 k 个".
std::string progress_step(long k, long n, const std::string& label, int decimals, const std::string& noun);
// The script that shows a run at its end, with how many items it took.
std::string progress_end(long n);

// One line of a progress list: `cell` in a centred table `width` wide.
std::string progress_row(const std::string& width, const std::string& cell);
// The line of the progress list for a file that could not be written.
std::string unwritten_line(const std::string& file);
// The result page's note on the items a run could not write ("" for none).
std::string unwritten_note(const host::Variant& count);

// The progress page of a run over many items: a bar the run's scripts fill,
// one line per item, and the move to the next request or the result page.
class ProgressPage : public RunReport {
public:
    struct Look {
        const char* label;  // before the percentage
        int decimals;       // of the percentage
        const char* noun;   // of the items, in "共有<noun> n 个"
        const char* end_delay;  // seconds before the result page
        // The line of one item ("" for none).
        std::function<std::string(Outcome, const std::string& name)> line;
    };
    ProgressPage(host::Response& response, Look look) : response_(response), look_(std::move(look)) {}

    void total(long items) override { total_ = items; }
    void step(long k) override;
    void item(Outcome outcome, const std::string& name) override;
    void not_written(const std::string& file) override;
    void next_request(const std::string& address) override;
    void end(long items, const std::string& result_address) override;
    void nothing_to_do(const std::string& address) override;
    // The page shows a refusal itself.
    void refused(const std::string&) override {}

private:
    host::Response& response_;
    Look look_;
    long total_ = 0;
};

// The page of a generator that writes all its files in one request: the
// files that could not be written as they fail, then at the end the success
// box and the move on to the category generator when every file was written,
// else a box that says how many were not, and no move. Its "返回上一页"
// leads to the referrer unless that would start a generator again.
class OneRequestPage : public RunReport {
public:
    OneRequestPage(Check& check, const host::Request& request, host::Response& response, std::string message)
        : check_(check), request_(request), response_(response), message_(std::move(message)) {}

    void total(long) override {}
    void step(long) override {}
    void item(Outcome, const std::string&) override {}
    void not_written(const std::string& file) override;
    void next_request(const std::string&) override {}
    void end(long items, const std::string& result_address) override;
    void nothing_to_do(const std::string&) override {}
    void refused(const std::string&) override {}

private:
    Check& check_;
    const host::Request& request_;
    host::Response& response_;
    std::string message_;
    long failed_ = 0;
};

// Where a one-request generator sends the browser when it is done.
extern const char* const kNextGenerator;

// The files of a generator that writes them all in one request.
class FileWrites {
public:
    FileWrites(DownLoad_Cls& kernel, RunReport& report) : kernel_(kernel), report_(report) {}
    // Writes a file below the site root and tells whether it was written;
    // one that was not is reported at once.
    bool write(const std::string& path, const std::string& text);
    // The same for a file whose bytes are written as they are (UTF-8 XML).
    bool write_bytes(const std::string& path, const std::string& bytes);

private:
    DownLoad_Cls& kernel_;
    RunReport& report_;
};

// A paged list written again may have fewer pages than before: removes the
// files `path(k)` (below the site root) of the pages from `first` on, up to
// the first that is not there, so no page is left that a full run would not
// write.
void remove_pages_from(DownLoad_Cls& kernel, long first, const std::function<std::string(long)>& path);

// The refusal of a generator when the site is not in static mode.
extern const char* const kDynamicModeRefusal;
// Reports the refusal and shows the error box.
void refuse_dynamic_mode(Check& check, RunReport& report);

// Reports the refusal and shows an alert with the message and a step back;
// ends the response.
[[noreturn]] void refuse_request(RunReport& report, host::Response& response, const std::string& message);

// The id form's two posted fields, StartID and EndID (a field the form did
// not send counts as 0); refuses the request when either is not a whole
// number or the range is reversed.
std::pair<long, long> posted_id_range(RunReport& report, const host::Request& request, host::Response& response);

}  // namespace orvane::publish
