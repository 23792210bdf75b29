#pragma once
// A session's values as one text and back, for a store that keeps sessions
// outside the server's memory: one line per value, its name, its kind and
// the value. Numbers, dates, texts, byte strings, Null and Booleans travel;
// arrays and objects belong to one process and are left out.
#include <map>
#include <string>
#include <string_view>

#include "host/text.h"
#include "host/variant.h"

namespace server {

using SessionValues = std::map<std::string, host::Variant, host::ILess>;

std::string encode_session_values(const SessionValues& values);
// Lines it cannot read are passed over.
SessionValues decode_session_values(std::string_view text);

}  // namespace server
