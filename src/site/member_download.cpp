/*
 * Reads the member's grade, points and state, then writes the day's download log row and takes the
 * points, all inside one session transaction that is committed only when the verdict is Allowed;
 * every earlier return leaves it uncommitted.
 */
#include "site/member_download.h"

#include <algorithm>

#include "host/database.h"
#include "host/recordset.h"
#include "kernel/request_number.h"

namespace site {

using host::Variant;

MemberDownload member_download(host::Connection& connection, const DownloadAsked& asked) {
    MemberDownload out;
    host::SessionTransaction transaction(connection.session());
    const Variant who[] = {Variant(asked.member)};
    auto rs = connection.Execute(
        "select g.Grades, u.points, u.isLock, u.isPass from OV_User u left join OV_UserGroup g on g.groupid = "
        "u.groupid where u.userid = ?",
        who);
    if (!rs->is_open() || rs->eof()) return out;
    // Fields are read by their position in the select list, and a value that is not a whole number
    // counts as 0.
    const auto number = [&](long i) { return orvane::whole_value(rs->field(Variant(i))).value_or(0); };
    out.grade = number(0);
    out.points = number(1);
    // A set isLock or a zero isPass keeps the default verdict, Locked, with grade and points
    // already filled in.
    if (number(2) != 0 || number(3) == 0) return out;
    // For example, a member of grade 2 asking for a record of grade 3 is refused before anything
    // is written.
    if (out.grade < asked.grade) {
        out.verdict = MemberVerdict::GradeTooLow;
        return out;
    }
    // A negative cost is taken as 0, so it is logged and never adds points.
    const long cost = std::max(0L, asked.cost);
    // One row per member, record and day: a second download that day finds
    // the row and takes nothing.
    const Variant logged[] = {Variant(asked.member), Variant(asked.softid), Variant(cost),
                              Variant(asked.day),    Variant(asked.now),    Variant(asked.address)};
    // Receives the number of rows the insert added, which decides whether this download pays.
    long first = 0;
    connection.Execute(
        "insert into OV_DownLog (userid, softid, points, LogDay, LogTime, ip) values (?, ?, ?, ?, ?, ?) "
        "on conflict do nothing",
        logged, &first);
    if (first > 0 && cost > 0) {
        const Variant spend[] = {Variant(cost), Variant(asked.member), Variant(cost)};
        long taken = 0;
        // The update matches only while the points cover the cost: a member holding 5 who is asked
        // for 10 matches no row, so taken stays 0.
        connection.Execute("update OV_User set points = points - ? where userid = ? and points >= ?", spend, &taken);
        if (taken == 0) {
            out.verdict = MemberVerdict::ShortOfPoints;
            return out;  // the log row goes with the transaction
        }
        out.spent = cost;
    }
    transaction.commit();
    out.verdict = MemberVerdict::Allowed;
    return out;
}

}  // namespace site
