#include "publish/file_generator.h"

#include "kernel/check.h"
#include "kernel/download_cls.h"
#include "publish/page_frame.h"

namespace orvane::publish {

const char* const kStaticOnly =
    "对不起!你选择动态ASP程序,不能生成HTML文件,请在基本设置修改成静态HTML方能生成THML文件。";

// Files are written in static mode only: in dynamic mode a generated file
// would stand in front of the live page and go stale.
void run_file_generator(DownLoad_Cls& kernel, Check& check, const host::Request& request, host::Response& response,
                        const FileGenerator& run, const std::function<void(FileWrites&)>& generate) {
    response.Buffer = true;
    check.set_AdminChk(host::Variant(run.purview));
    check.Check_();
    if (!static_mode(kernel)) {
        check.Error_Msg(kStaticOnly);
        return;
    }
    kernel.admin_header();
    kernel.CheckFso();
    kernel.remove_stale_temp_files(run.folder);
    FileWrites files(kernel, response);
    generate(files);
    finish_generator(check, request, response, run.message, files, run.next);
    kernel.admin_footer();
}

}  // namespace orvane::publish
