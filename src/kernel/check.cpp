#include "kernel/check.h"

namespace orvane {

using host::Variant;

void Check::Check_() {}

const host::Members<Check>& Check::members() {
    using Self = Check;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.var("AdminChk", &Self::AdminChk).method("Check", [](Self& s, std::span<Variant>) {
            s.Check_();
            return Variant();
        });
        return m;
    }();
    return table;
}

}  // namespace orvane
