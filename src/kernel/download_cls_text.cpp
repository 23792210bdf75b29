// DownLoad_Cls: text cleaning and validation.
#include "host/text.h"
#include "kernel/download_cls.h"

namespace orvane {

std::string DownLoad_Cls::checkStr(const host::Variant& str) const {
    if (str.is_null()) return {};
    return host::replace_all(str.text(), "'", "''");
}

}  // namespace orvane
