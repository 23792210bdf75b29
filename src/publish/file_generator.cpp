#include "publish/file_generator.h"

#include "kernel/check.h"
#include "kernel/download_cls.h"
#include "publish/page_frame.h"
#include "publish/run_lock.h"

namespace orvane::publish {

// Files are written in static mode only: in dynamic mode a generated file
// would stand in front of the live page and go stale.
void run_file_generator(host::Context& context, DownLoad_Cls& kernel, Check& check, const FileGenerator& run,
                        const std::function<void(FileWrites&)>& generate) {
    auto& response = context.response();
    check.set_AdminChk(host::Variant(run.purview));
    check.Check_();
    response.Buffer = true;
    OneRequestPage page(check, context.request(), response, run.message);
    RunReport& report = report_for(context, page);
    if (!static_mode(kernel)) {
        refuse_dynamic_mode(check, report);
        return;
    }
    const auto lock = hold_run(context, report);
    kernel.admin_header();
    kernel.CheckFso();
    kernel.remove_stale_temp_files(run.folder);
    FileWrites files(kernel, report);
    generate(files);
    report.end(0, run.next);
    kernel.admin_footer();
}

}  // namespace orvane::publish
