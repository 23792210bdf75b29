#include "kernel/download_cls.h"

namespace orvane {

void DownLoad_Cls::System_Config() { SqlString = isSqlDataBase == 1 ? "GetDate()" : "Now()"; }

void DownLoad_Cls::add_config_members(Members& m) {
    m.method("System_Config", [](DownLoad_Cls& s, std::span<Variant>) {
        s.System_Config();
        return Variant();
    });
}

}  // namespace orvane
