#include "kernel/download_cls.h"

namespace orvane {

void DownLoad_Cls::add_menu_members(Members&) {}

}  // namespace orvane
