// DownLoad_Cls: text cleaning and validation.
#include "host/text.h"
#include "kernel/download_cls.h"

namespace orvane {

std::string DownLoad_Cls::checkStr(const Variant& str) const {
    if (str.is_null()) return {};
    return host::replace_all(str.text(), "'", "''");
}

void DownLoad_Cls::add_text_members(Members& m) {
    using Self = DownLoad_Cls;
    m.method("checkStr", [](Self& s, std::span<Variant> a) { return Variant(s.checkStr(host::arg(a, 0))); });
}

}  // namespace orvane
