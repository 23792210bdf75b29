#include "kernel/download_cls.h"

namespace orvane {

std::string DownLoad_Cls::mainhtml(std::int16_t i) const { return main_html.array()[i].text(); }

void DownLoad_Cls::add_template_members(Members&) {}

}  // namespace orvane
