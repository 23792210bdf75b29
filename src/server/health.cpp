/*
 * Answers the health check by running three probes in order and reporting the first that fails.
 * The first is a query against a real table through the pooled connection; the others create,
 * write and delete a probe file in www and then in data.
 */
#include "server/health.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <filesystem>

#include "host/crypto.h"
#include "host/db_pool.h"

namespace server {

namespace {
// A query that reads the database itself (a pooled SQLite connection could
// answer "select 1" without its file).
bool database_answers(SiteHost& site) {
    try {
        auto db = site.databases().acquire(site.settings().connection);
        db->execute("select max(version) from OV_SchemaVersion", {});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool takes_a_file(const std::filesystem::path& folder) {
    const auto probe = folder / (".healthz-" + host::random_hex(6));
    // O_EXCL refuses an existing name, so a leftover file never counts as a success, and the
    // random suffix keeps concurrent checks from colliding.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, "ok", 2) == 2;
    ::close(fd);
    // The file is removed even when the write fell short; the probe passes only if both the write
    // and the unlink succeeded.
    return ::unlink(probe.c_str()) == 0 && written;
}
}  // namespace

std::optional<std::string> health_problem(SiteHost& site) {
    if (!database_answers(site)) return "database does not answer";
    if (!takes_a_file(site.layout().www())) return "site folder www is not writable";
    if (!takes_a_file(site.layout().data())) return "site folder data is not writable";
    return std::nullopt;
}

Reply health_reply(SiteHost& site) {
    const auto problem = health_problem(site);
    Reply r;
    r.status = problem ? 503 : 200;
    r.content = std::make_shared<const std::string>((problem ? *problem : std::string("ok")) + "\n");
    r.length = r.content->size();
    r.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
    return r;
}

}  // namespace server
