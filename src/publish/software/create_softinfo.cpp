// Create_SoftInfo: set-up, the generator page and the dynamic page. The
// rendering of one page and its value builders are in
// create_softinfo_page.cpp.
#include "publish/software/create_softinfo.h"

#include "host/recordset.h"
#include "host/text.h"
#include "publish/generator_page.h"
#include "publish/record_reader.h"
#include "publish/slice_runner.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

Create_SoftInfo::Create_SoftInfo(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    // When bound() is false the rest of set-up is skipped, so no templates are loaded and ads_
    // stays empty.
    if (!bound()) return;
    // A failure to load the "softinfo" templates is swallowed, so construction still goes on to
    // build the ad column.
    ignore_errors([&] { kernel->LoadTemplates("softinfo"); });
    // The ad column is built once per object, for column kAdColumn (3). Both the thumbnail
    // fallback and fill_placeholders call through ads_, so they depend on this line having run.
    ads_.emplace(*kernel, Server(), kAdColumn);
}

const host::Members<Create_SoftInfo>& Create_SoftInfo::members() {
    using Self = Create_SoftInfo;
    using Args = std::span<Variant>;
    // The script-facing table is built once, on the first call, by a static local initialised from
    // a lambda. Each entry adapts the argument span to a member call. Entries for methods with no
    // result hand back an Empty Variant, and CreateSoftInfo takes only the first argument.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_CreateSoftInfo", [](Self& s, Args) { s.Init_CreateSoftInfo(); return Variant(); })
            .method("CreateSoftInfo", [](Self& s, Args a) { return s.CreateSoftInfo(host::arg(a, 0)); })
            .method("GetSoftInfo", [](Self& s, Args) { s.GetSoftInfo(); return Variant(); })
            .property("Written", [](Self& s, Args) { return Variant(s.Written()); })
            .property("Hidden", [](Self& s, Args) { return Variant(s.Hidden()); });
        return m;
    }();
    return table;
}

// Returns kernel setting `i`, or an empty string when the read raises, so callers can compare or
// concatenate it without their own error handling. For example, a failed read of setting 44
// compares unequal to "1".
std::string Create_SoftInfo::setting(std::int16_t i) const {
    std::string value;
    ignore_errors([&] { value = kernel->Setting(i); });
    return value;
}

bool Create_SoftInfo::static_mode() const { return publish::static_mode(*kernel); }

// Opened keyset and read-only, so the record count is known.
std::shared_ptr<host::Recordset> Create_SoftInfo::query(const std::string& sql, std::span<const Variant> params) {
    return publish::open_keyset(Conn, *kernel, sql, params);
}

// ---- the generator page ----------------------------------------------------

void Create_SoftInfo::Init_CreateSoftInfo() {
    // The software purview is set before Check_ runs, so the admin check is made against it.
    check->set_AdminChk(Variant(publish::kSoftware.record_purview));
    check->Check_();
    // Buffering and a very long script timeout let one request work through its slice of records
    // while writing progress rows.
    Response().Buffer = true;
    Server().ScriptTimeout = 99999;
    // The row builder ignores its outcome argument and reads outcome_ and unwritten_file_ instead.
    // CreateSoftInfo leaves both set for the record just processed. The record name is
    // HTML-encoded before it goes into the row.
    publish::ProgressPage page(Response(), {"完成进度：", 2, "软件", "2", [&](publish::RunReport::Outcome,
                                                                            const std::string& name) {
                                   return publish::progress_row(
                                       "90%", "　  " + publish::page_outcome_line(publish::kSoftware, outcome_,
                                                                                 host::html_encode(name), unwritten_file_));
                               }});
    publish::RunReport& report = publish::report_for(*context(), page);
    // Generation runs only in static mode. Otherwise the refusal is reported, and neither the
    // admin header nor the footer is written.
    if (!static_mode()) {
        publish::refuse_dynamic_mode(*check, report);
        return;
    }
    kernel->admin_header();
    // The action is trimmed and compared case-sensitively. "Create" runs a slice and "update"
    // marks every record. Any other value, including an empty one, shows the menu.
    const std::string action = host::trim(Request()("action").text());
    if (action == "Create") CreateBatch(report);
    else if (action == "update")
        publish::mark_all_for_update(publish::kSoftware, *kernel, Request(), Response(), "Create_SoftInfo.asp");
    else CreateMenu();
    kernel->admin_footer();
}

void Create_SoftInfo::CreateMenu() {
    Response().Write(publish::record_run_menu(publish::kSoftware, *kernel, Conn, Request(),
                                              publish::generator_buttons_row(Session())));
}

// One request of a run: every record page through the slice runner; the
// progress list shows no page messages.
void Create_SoftInfo::CreateBatch(publish::RunReport& report) {
    publish::SliceRunner runner(publish::kSoftware, {*kernel, Conn, Server(), Request(), Response()}, report);
    // in_batch_ is raised around the run so that CreateSoftInfo writes none of its not-found
    // messages into the progress list.
    in_batch_ = true;
    // Each id the runner hands over is rendered, and the outcome it leaves in outcome_ is mapped
    // to a run outcome for the report.
    runner.run([&](long softid) {
        CreateSoftInfo(Variant(softid));
        return publish::run_outcome(outcome_);
    });
    in_batch_ = false;
}

// ---- the dynamic page ------------------------------------------------------

void Create_SoftInfo::GetSoftInfo() {
    if (!static_mode()) {
        const Variant id = Request()("id");
        const std::string text = host::trim(id.text());
        // A non-empty id that is not numeric gets an error message and the response is ended.
        if (!text.empty() && !id.is_numeric()) {
            Response().Write("错误的系统参数!ID必须是数字");
            Response().End();
        }
        // whole_value yields nothing for a fraction. For example, id=2.5 passes the numeric check
        // above but fails here, as do an empty id and zero.
        const auto softid = whole_value(id);
        if (text.empty() || !softid || *softid == 0) {
            Response().Write("<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。");
            Response().End();
        }
        // On a missing or uncategorised record, CreateSoftInfo returns Empty after writing its own
        // message, because in_batch_ is false here.
        Response().Write(CreateSoftInfo(Variant(*softid)).text());
        return;
    }
    // In static mode this page is not served. The visitor is redirected to SetupDir followed by
    // setting 6.
    Response().Redirect(kernel->SetupDir + setting(6));
}

}  // namespace orvane
