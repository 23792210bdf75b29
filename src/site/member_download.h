#pragma once
// Whether a member may download a record that asks for a grade or costs
// points, and the taking of the points. A member is re-read inside one
// transaction: a locked account, or one still waiting for approval, is
// refused; a group below the record's grade is refused; the first download
// of a record each day is logged and takes its points with a conditional
// update, so downloads at the same time never spend more than the member
// holds. A later download of the record that day takes nothing.
#include <string>

#include "host/connection.h"

namespace site {

enum class MemberVerdict { Allowed, Locked, GradeTooLow, ShortOfPoints };

struct MemberDownload {
    MemberVerdict verdict = MemberVerdict::Locked;
    long grade = 0;   // the member's grade
    long points = 0;  // held before this download
    long spent = 0;   // taken by it
};

struct DownloadAsked {
    long member = 0;
    long softid = 0;
    long grade = 0;   // the record's isMember
    long cost = 0;    // the record's MoneyNum
    std::string day;  // "YYYY-MM-DD"
    std::string now;  // "YYYY-MM-DD HH:MM:SS"
    std::string address;
};

MemberDownload member_download(host::Connection& connection, const DownloadAsked& asked);

}  // namespace site
