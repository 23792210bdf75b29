#pragma once
// The record-page generator of a section: a selection of records (all,
// flagged for update, the newest n, one day, an id range) rendered one
// record at a time in slices of 150 per request, each request handing the
// run on to the next with its state in the address. What it does goes to a
// run report; the regeneration flag of a record is cleared only once its
// page was really written (or the record is left out on purpose).
#include <functional>
#include <memory>
#include <string>

#include "host/recordset.h"
#include "host/request.h"
#include "host/response.h"
#include "host/server.h"
#include "kernel/download_cls.h"
#include "publish/run_report.h"
#include "publish/section.h"

namespace orvane::publish {

class RunLock;

// What rendering one record's page did.
enum class PageOutcome {
    Written,     // the page was produced (static mode: its file written)
    Hidden,      // no published record (in the recycle bin or gone): nothing to write
    NoCategory,  // the record's category is missing
    NotWritten,  // the page file could not be written
    BadId,       // no record id
};
// The run report's view of it.
RunReport::Outcome run_outcome(PageOutcome outcome);
// The progress list's line on one record (`item`: its name, escaped);
// `unwritten_file` names the file of a NotWritten outcome.
std::string page_outcome_line(const Section& section, PageOutcome outcome, const std::string& item,
                              const std::string& unwritten_file);

class SliceRunner {
public:
    // How many records one request takes at most.
    static constexpr long kSliceSize = 150;
    // Renders the page of one record and tells what became of it.
    using RenderRecord = std::function<RunReport::Outcome(long id)>;

    struct Context {
        DownLoad_Cls& kernel;
        const host::Variant& connection;  // the page's ADODB.Connection
        host::Server& server;
        const host::Request& request;
        host::Response& response;
    };
    SliceRunner(const Section& section, Context context, RunReport& report)
        : section_(section), c_(context), report_(report) {}

    // One request of the run ("?action=Create&type=...").
    void run(const RenderRecord& render);

private:
    struct Selection;
    struct RunState;
    class ClearedFlags;

    Selection select_records();
    std::shared_ptr<host::Recordset> open_slice(const Selection& sel, long p);
    long selection_size(const Selection& sel, host::Recordset* rs);
    void finish(const Selection& sel, bool more, const RunState& run, long items, RunLock* lock);
    std::shared_ptr<host::Recordset> query(const std::string& sql);
    // The columns a slice reads: id, title and version.
    std::string columns() const;

    const Section& section_;
    Context c_;
    RunReport& report_;
};

// The start page of a section's record-page generator: the result of the
// run that just ended (when the address says so), the forms of the selections, the row of
// `buttons` to the other generators and the number of records.
std::string record_run_menu(const Section& section, DownLoad_Cls& kernel, const host::Variant& connection,
                            const host::Request& request, const std::string& buttons);

// Flags every record of the section for regeneration and goes back to the
// referring page (`page` when there is none).
void mark_all_for_update(const Section& section, DownLoad_Cls& kernel, const host::Request& request,
                         host::Response& response, const std::string& page);

}  // namespace orvane::publish
