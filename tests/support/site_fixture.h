#pragma once
// A configured site on each engine: the application variables set, one
// configuration row, templates added on demand, and kernels made for pages.
#include <map>
#include <memory>
#include <string>

#include "kernel/download_cls.h"
#include "support/db_fixture.h"

namespace testing_support {

class SiteTest : public DbTest {
protected:
    void SetUp() override;

    // Rewrites the configuration row: settings by index (others keep their
    // defaults) and other columns by name.
    void set_settings(const std::map<int, std::string>& settings);
    void set_config(const std::string& column, const std::string& value);
    // Adds a template with an explicit ID.
    void add_template(int id, const std::string& name, const std::string& main_style,
                      const std::string& softinfo = "|||@@@|||@@@|||");
    void sql(const std::string& statement);
    // Drops the cached configuration, so the next kernel reads the database.
    void clear_cache();
    // Drops the cached template columns.
    void forget_templates();
    void forget_ads();

    // A kernel of a page, created like a page class creates it (configuration loaded).
    std::shared_ptr<orvane::DownLoad_Cls> kernel(const RequestBuilder& req, bool load_config = true);
    // Runs `body` as part of the current page; reports whether it ran to the
    // end (Response.End and Redirect stop it). The page is not finished, so
    // several steps can run on one context.
    template <class F>
    bool run(F&& body) {
        try {
            body();
            return true;
        } catch (const host::PageEnd&) {
            return false;
        }
    }
    // What the current page wrote so far.
    std::string page_text() const { return host.output().text + ctx->response().buffer(); }

    std::shared_ptr<host::Context> ctx;
    std::map<int, std::string> settings_;
};

}  // namespace testing_support
