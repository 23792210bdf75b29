#pragma once
// Pieces the administrator's generator pages share: the form rows of their
// start pages, the row of buttons to the other generators, the progress
// display a run fills while it works, and the refusal of a bad request.
#include <string>
#include <utility>

#include "host/request.h"
#include "host/response.h"

namespace orvane::publish {

// The submit button of a generator form.
extern const char* const kGenerateSubmit;

// One form of a start page as a table row: label left, fields right.
std::string form_row(const std::string& action, const std::string& label, const std::string& fields);
// The seconds a run took, with two decimals, from the start time it carried
// along in `D` (0 when that is not a number).
std::string run_seconds(const host::Variant& D);
// The row of buttons to the home page, latest, recommended, hot and top-list generators.
std::string generator_buttons_row();
// Writes the heading and the progress bar the run's scripts fill, and flushes.
void write_progress_head(host::Response& response, const std::string& heading);
// An alert with the message and a step back; ends the response.
[[noreturn]] void refuse_request(host::Response& response, const std::string& message);

// The id form's two posted fields, StartID and EndID (a field the form did
// not send counts as 0); refuses the request when either is not a whole
// number or the range is reversed.
std::pair<long, long> posted_id_range(const host::Request& request, host::Response& response);

}  // namespace orvane::publish
