#pragma once
// The life cycle every page class shares: its own kernel object, its own
// database connection and recordset, an access-check object, an error flag
// and text, the redirect to the error page after dispatch, and release.
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "kernel/bound.h"
#include "kernel/check.h"
#include "kernel/download_cls.h"

namespace orvane {

class PageBase : public Bound {
public:
    enum class Resources { Database, NoDatabase };

    PageBase(std::shared_ptr<host::Context> context, Resources resources);
    virtual ~PageBase();
    PageBase(const PageBase&) = delete;
    PageBase& operator=(const PageBase&) = delete;

protected:
    // After the entry operation: a set error flag sends the visitor to the
    // error page with the collected messages.
    void finish_dispatch();
    // Adds one validation message (a list item) and sets the error flag.
    void add_error(std::string_view message);

    std::shared_ptr<DownLoad_Cls> kernel;
    host::Variant Conn;  // the page's database connection
    host::Variant Rs;    // a recordset object kept for later use
    std::shared_ptr<orvane::Check> check;
    bool Founderr = false;
    std::string ErrMsg;
};

// A page class with a member table: `class X : public PageClass<X>`.
template <class T>
class PageClass : public host::Dispatchable<T>, public PageBase {
public:
    using PageBase::PageBase;
};

}  // namespace orvane
