/*
 * Checks the PageClass frame through a small page that exposes one method by name. An error added
 * during the method sends the visitor to the error page once dispatch finishes. A clean run writes
 * its output and sets no redirect. The Database resource builds a kernel but leaves the connection
 * closed when no connection string is set.
 */
#include <gtest/gtest.h>

#include "kernel/page_class.h"
#include "support/test_host.h"

using testing_support::RequestBuilder;
using testing_support::TestHost;

namespace {
// A minimal page class: validates "name" and reports through the frame.
class SamplePage : public orvane::PageClass<SamplePage> {
public:
    using PageClass::PageClass;
    std::string_view class_name() const override { return "SamplePage"; }
    // The member table is built once, on first use, by the lambda that is called at once. The
    // first test reaches Init_Sample as init_sample, so lookup ignores case.
    static const host::Members<SamplePage>& members() {
        static const host::Members<SamplePage> m = [] {
            host::Members<SamplePage> t;
            t.method("Init_Sample", [](SamplePage& s, std::span<host::Variant>) {
                s.Init_Sample();
                return host::Variant();
            });
            return t;
        }();
        return m;
    }
    // add_error sets Founderr, which stops the "ok" output. finish_dispatch comes last, so the
    // error redirect follows whatever the method did.
    void Init_Sample() {
        if (Request()("name").text().empty()) add_error("名称不能为空");
        if (!Founderr) Response().Write("ok");
        finish_dispatch();
    }
    bool has_kernel() const { return kernel != nullptr; }
    bool connection_open() const { return Conn.is_object() && Conn.object()->get("State").to_long() == 1; }
};
}  // namespace

TEST(PageClass, ErrorFlagSendsTheVisitorToTheErrorPageAfterDispatch) {
    TestHost t;
    auto ctx = t.context(RequestBuilder("/admin/admin_sample.asp"));
    host::run_page(*ctx, [&] {
        auto page = std::make_shared<SamplePage>(ctx, orvane::PageBase::Resources::Database);
        EXPECT_TRUE(page->has_kernel());
        EXPECT_FALSE(page->connection_open());  // no connection string set: the connection stays closed
        page->call("init_sample");
    });
    // The error message travels URL-encoded in the query of the redirect.
    EXPECT_EQ(ctx->response().redirect_url(),
              "showerr.asp?action=error&Message=%3Cli%3E%C3%FB%B3%C6%B2%BB%C4%DC%CE%AA%BF%D5%3C%2Fli%3E");
}

TEST(PageClass, CleanDispatchWritesThePage) {
    TestHost t;
    auto ctx = t.context(RequestBuilder("/admin/admin_sample.asp").query("name=x"));
    host::run_page(*ctx, [&] { SamplePage(ctx, orvane::PageBase::Resources::NoDatabase).Init_Sample(); });
    EXPECT_EQ(t.output().text, "ok");
    EXPECT_TRUE(ctx->response().redirect_url().empty());
}
