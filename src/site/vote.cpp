// vote.asp: the public side of the polls. A posted vote is counted once per
// visitor and poll (a signed cookie, and one vote per address kept in
// OV_VoteLog); the page shows a poll's results in the poll's colours.
#include <algorithm>

#include "admin/site/admin_vote.h"
#include "host/crypto.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "site/site_page.h"

namespace site {

namespace {

// A poll has choices Choose_1 to Choose_5 with counts ChooseNum_1 to ChooseNum_5; the choice
// filter and both result loops stop at this bound.
constexpr long kChoices = 5;
// One cookie with two keys: ids, the poll ids joined by "-", and sig, their signature for this
// visitor.
constexpr const char* kCookie = "OV_Voted";

std::string text(std::string_view value) { return orvane::escape::text(orvane::escape::Kind::Text, value); }

}  // namespace

class Vote : public SitePage<Vote> {
public:
    explicit Vote(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::NoDatabase) {}
    std::string_view class_name() const override { return "Vote"; }

    void Run() {
        // The id may come from the query or the form. A missing, non-numeric or non-positive id,
        // or a query that fails, gives the not-found page.
        const auto id = orvane::whole_value(Request()("id"));
        std::shared_ptr<host::Recordset> poll;
        if (id && *id > 0)
            host::ignore_errors([&] { poll = kernel->Execute("select * from OV_Vote where id=" + std::to_string(*id)); });
        std::string note;
        if (!poll || poll->eof()) return page("<p align=center>找不到这个投票。</p>");
        if (host::iequals(Request().ServerVariables("REQUEST_METHOD"), "POST")) {
            // After a post the poll is read again, so the results show the counts just raised
            // whatever the vote's message.
            note = vote(*id, *poll);
            poll = kernel->Execute("select * from OV_Vote where id=" + std::to_string(*id));
        }
        page(results(*poll, note));
    }

private:
    // A missing or non-numeric value reads as 0.
    long number(host::Recordset& rs, const std::string& name) { return orvane::whole_value(rs(name)).value_or(0); }

    // The polls this browser voted in, from a cookie signed for its address.
    std::vector<long> voted() {
        const std::string ids = Request().Cookies(kCookie, "ids"), sig = Request().Cookies(kCookie, "sig");
        // The signature is compared in constant time; a missing or wrong one drops the whole list,
        // leaving the address log as the only check against a repeat.
        if (ids.empty() || !host::equal_in_constant_time(sig, kernel->visitor_signature("vote", ids))) return {};
        std::vector<long> out;
        for (const auto& item : host::split(ids, "-"))
            if (const auto n = orvane::whole_number(item)) out.push_back(*n);
        return out;
    }

    // Counts the posted choices; the message for the visitor.
    std::string vote(long id, host::Recordset& poll) {
        if (number(poll, "isLock") != 0) return "这个投票已经锁定，不能再投票。";
        std::vector<long> chosen;
        // Each posted item must be a number from 1 to 5 naming a non-empty choice, and repeats are
        // dropped: "2, 2,9,x" gives [2].
        for (const auto& item : host::split(Request().Form("choose").text(), ","))
            if (const auto k = orvane::whole_number(host::trim(item));
                k && *k >= 1 && *k <= kChoices && !host::trim(poll("Choose_" + std::to_string(*k)).text()).empty() &&
                std::find(chosen.begin(), chosen.end(), *k) == chosen.end())
                chosen.push_back(*k);
        if (chosen.empty()) return "请选择投票的项目。";
        // VoteType 0 allows one choice; the test follows the filtering, so a post of "1,1" still
        // counts as one.
        if (number(poll, "VoteType") == 0 && chosen.size() > 1) return "这个投票只能选择一项。";
        auto mine = voted();
        if (std::find(mine.begin(), mine.end(), id) != mine.end()) return "您已经投过票了，谢谢参与！";
        // One vote per address and poll: the log's key refuses a second one.
        try {
            // The log row goes in before any count is raised, so a failed insert counts nothing;
            // any COM error here is answered as a repeat vote.
            kernel->Execute("insert into OV_VoteLog (voteid, address) values (" + std::to_string(id) + ", '" +
                            kernel->checkStr(host::Variant(kernel->GetUserip)) + "')");
        } catch (const host::ComError&) {
            return "您已经投过票了，谢谢参与！";
        }
        std::string counts;
        // For choices [1,3] this builds "ChooseNum_1=ChooseNum_1+1,ChooseNum_3=ChooseNum_3+1,";
        // VoteNum then rises once, so it counts voters, not choices.
        for (long k : chosen) counts += "ChooseNum_" + std::to_string(k) + "=ChooseNum_" + std::to_string(k) + "+1,";
        kernel->Execute("update OV_Vote set " + counts + "VoteNum=VoteNum+1 where id=" + std::to_string(id));
        mine.push_back(id);
        std::string ids;
        // The poll ids join with "-": [4,7] gives "4-7", and the new signature covers that exact
        // string.
        for (long v : mine) ids += (ids.empty() ? "" : "-") + std::to_string(v);
        auto& cookie = Response().Cookies(kCookie);
        cookie.keys = {{"ids", ids}, {"sig", kernel->visitor_signature("vote", ids)}};
        cookie.expires = host::Date{host::Date::now().serial + 365};
        // The cookie is limited to the setup folder and kept from scripts by http_only.
        cookie.path = kernel->SetupDir;
        cookie.http_only = true;
        return "投票成功，谢谢参与！";
    }

    std::string results(host::Recordset& poll, const std::string& note) {
        long total = 0;
        // Negative stored counts are treated as 0, both in the total and in each row's bar.
        for (long k = 1; k <= kChoices; ++k) total += std::max(0L, number(poll, "ChooseNum_" + std::to_string(k)));
        std::string out = "<table align=center cellpadding=4 style=\"" + orvane::Admin_Vote::poll_style(poll) +
                          "\"><tr><th colspan=3>" + text(poll("topic").text()) + "</th></tr>\r\n";
        for (long k = 1; k <= kChoices; ++k) {
            const std::string choice = poll("Choose_" + std::to_string(k)).text();
            if (host::trim(choice).empty()) continue;
            const long n = std::max(0L, number(poll, "ChooseNum_" + std::to_string(k)));
            // The percent is rounded down, so the shares can add up to under 100: 1 vote of 3
            // shows 33%. The bar is twice the percent wide, at most 200px.
            const long percent = total > 0 ? n * 100 / total : 0;
            out += "<tr><td>" + text(choice) + "</td><td><div style=\"width:" + std::to_string(percent * 2) +
                   "px;height:10px;background:currentColor\"></div></td><td>" + std::to_string(n) + " 票 (" +
                   std::to_string(percent) + "%)</td></tr>\r\n";
        }
        // VoteNum is shown as stored; in a poll with several choices it can be lower than the sum
        // of the counts.
        out += "<tr><td colspan=3 align=center>共 " + std::to_string(number(poll, "VoteNum")) + " 人参与投票</td></tr></table>\r\n";
        return (note.empty() ? "" : "<p align=center><b>" + text(note) + "</b></p>\r\n") + out;
    }

    void page(const std::string& body) {
        // Writes its own small page with the gb2312 charset and the setup folder's style.css.
        Response().Write("<html><head><meta http-equiv=Content-Type content=\"text/html; charset=gb2312\"><title>投票结果</title>"
                         "<link href=\"" + kernel->SetupDir + "style.css\" rel=stylesheet type=text/css></head><body>\r\n" +
                         body + "</body></html>\r\n");
    }
};

void add_vote(host::Registry& registry) { add_page<Vote>(registry, "Vote"); }

}  // namespace site
