/*
 * Runs a page table entry's operation on the object the context creates, after the anti-forgery
 * check, then records the page's declared changes when the request wrote to the database.
 */
#include "site/page_call.h"

#include "admin/kit/changes.h"
#include "host/com_error.h"
#include "host/dispatch.h"
#include "host/text.h"
#include "kernel/download_cls.h"
#include "site/forgery_guard.h"

namespace site {

namespace {

void record_page_changes(host::Context& context, const PageEntry& page) {
    // Nothing is recorded for a page without declared changes, a request that did not write, or an
    // application with no connection string under the installation key.
    if (page.changes == 0 || !*context.wrote()) return;
    const std::string key = orvane::installation_key(context.server());
    const std::string connection_string = host::trim(context.application()(key + "OV_Soft_ConnectionDatabase").text());
    if (connection_string.empty()) return;
    auto db = context.databases()->acquire(connection_string);
    for (const auto input : orvane::publish::all_inputs())
        if (page.changes & orvane::publish::bit(input)) orvane::kit::mark_changed(*db, input);
}

}  // namespace

bool call_page(host::Context& context, const PageEntry& page) {
    auto object = context.create_object(page.prog_id);
    if (!object->has_member(page.entry)) return false;
    if (const Refusal refusal = forgery_refusal(context.request(), context.session(), page); refusal != Refusal::None) {
        write_refusal(context.response(), refusal);
        return true;
    }
    recording_changes(context, page, [&] { object->call(page.entry); });
    return true;
}

void recording_changes(host::Context& context, const PageEntry& page, const std::function<void()>& body) {
    try {
        body();
    } catch (const host::PageEnd&) {
        // The changes are recorded before PageEnd is rethrown, so a page that ends early still
        // counts; any other exception skips the recording.
        record_page_changes(context, page);
        throw;
    }
    record_page_changes(context, page);
}

}  // namespace site
