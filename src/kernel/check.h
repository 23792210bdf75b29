#pragma once
// Check: the administrator access check and the back-end message boxes.
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "kernel/bound.h"

namespace orvane {

class Check : public host::Dispatchable<Check>, public Bound {
public:
    explicit Check(std::shared_ptr<host::Context> context) : Bound(std::move(context)) {}
    std::string_view class_name() const override { return "Check"; }
    static const host::Members<Check>& members();

    // Purview code the running back-end page requires.
    std::string AdminChk;
    // Refuses a visitor without the right for AdminChk.
    void Check_();

};

}  // namespace orvane
