#pragma once
// Check: the administrator right check every back-end entry operation runs
// first, the right test for single features, and the two message boxes.
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "kernel/bound.h"

namespace orvane {

class Check : public host::Dispatchable<Check>, public Bound {
public:
    using Variant = host::Variant;
    explicit Check(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Check"; }
    static const host::Members<Check>& members();

    std::string CacheName;
    Variant i;
    std::string CheckAdmin, CheckAdminAll;
    std::string Administer;  // the right the running page requires
    Variant tempAdmin, tadmin;
    std::int16_t Flag = 0;
    Variant Purview;
    std::string AdminName;

    void set_AdminChk(const Variant& code) { Administer = code.text(); }
    const std::string& AdminChk() const { return Administer; }
    // Returns when the session's administrator holds the right; otherwise
    // sends him to the error page and ends the page.
    void Check_();
    bool ChkAdmin(const Variant& tadmin, const Variant& Administer) const;
    void Error_Msg(const std::string& ErrMsg);
    void Succeed_Msg(const std::string& SucMsg);
    // The same box with its "返回上一页" link to `back` (not yet escaped),
    // for pages whose referrer would do the work again.
    void Succeed_Msg(const std::string& SucMsg, const std::string& back);

private:
    [[noreturn]] void refuse();
    std::string ErrMsg;
};

// Whether `code` is one of the comma-separated entries of `list` (trimmed).
bool purview_holds(std::string_view list, std::string_view code);

}  // namespace orvane
