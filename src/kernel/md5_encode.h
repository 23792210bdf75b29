#pragma once
// MD5Encode: the digest the site's pages store for passwords and keys. The
// input conversion and the 16-digit output are fixed by digests already
// stored, so they are reproduced exactly (see MD5).
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "kernel/bound.h"

namespace orvane {

class MD5Encode : public host::Dispatchable<MD5Encode>, public Bound {
public:
    explicit MD5Encode(std::shared_ptr<host::Context> context) : Bound(std::move(context)) {}
    std::string_view class_name() const override { return "MD5Encode"; }
    static const host::Members<MD5Encode>& members();

    // The middle 16 lower-case hex digits of the MD5 of the text, each
    // character taken as its GBK code (a double-byte one as a sign-extended
    // 16-bit value). A Null argument raises.
    std::string MD5(const host::Variant& sMessage) const;
};

}  // namespace orvane
