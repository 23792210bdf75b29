// DownLoad_Cls: check codes, component tests and file writing.
#include "kernel/download_cls.h"

namespace orvane {

void DownLoad_Cls::add_file_members(Members&) {}

}  // namespace orvane
