/*
 * Extends DbTest into a configured site. SetUp sets the application variables with flavour 0,
 * inserts the one configuration row, and writes default settings. Pages cache configuration,
 * template columns and ads in application variables keyed by the cache name. sql and set_config
 * drop the affected caches, so the next kernel reads the database. kernel creates a DownLoad_Cls
 * on a new context and loads configuration inside run, which turns a page end into false.
 */
#include "support/site_fixture.h"

namespace testing_support {

void SiteTest::SetUp() {
    DbTest::SetUp();
    // A skipped PostgreSQL run has no database, so nothing may be written.
    if (IsSkipped()) return;
    configure_site(0);
    sql("insert into OV_Config (System_set, StopReadme, Badwords, Badwordr, tempid, System_ver, SetupDir, Script_FSO, "
        "LockipList) values ('', '维护中', '', '', 1, '1.0', '/', 'Scripting.FileSystemObject', '')");
    // These go through set_settings, so settings_ remembers them and later calls change only the
    // indexes they name.
    set_settings({{0, "软件站"}, {5, "0"}, {6, "index.html"}, {7, "0"}, {16, "0"}, {18, "0"}});
}

void SiteTest::clear_cache() {
    const std::string key = cache_name();
    // These are the configuration-level keys; template and ad entries are dropped separately
    // because their keys depend on table contents.
    for (const char* item : {"_config", "_date", "_templateslist", "_sortingjumplist", "_classjumplist"})
        host.host().application().remove(key + item);
    forget_templates();
    forget_ads();
}

// A template changed behind the pages' back: its cached columns go too, as
// the back-end pages drop them.
void SiteTest::sql(const std::string& statement) {
    const bool templates = host::lower(statement).find("ov_template") != std::string::npos;
    const bool ads = host::lower(statement).find("ov_adcolumn") != std::string::npos;
    // Forgetting both before and after the statement covers two cases. Template IDs the statement
    // deletes still get their keys removed, because forget_templates reads the IDs from the table.
    // IDs it inserts are covered by the second pass.
    if (templates) forget_templates();
    connect()->Execute(statement);
    if (templates) forget_templates();
    if (ads) forget_ads();
}

void SiteTest::forget_templates() {
    auto conn = connect();
    const std::string key = cache_name() + "_";
    // Keys are prefix + "_" + ("" or "Slots_") + column name + template ID, for every column of
    // every template row.
    const auto ids = conn->session().execute("select ID from OV_Template", {});
    for (const auto& column : conn->session().columns("OV_Template"))
        for (const auto& row : ids.rows)
            for (const char* kind : {"", "Slots_"})
                host.host().application().remove(key + kind + column.name + row[0].text());
    for (const auto& row : ids.rows)
        for (const char* menu : {"SortingMenu", "ClassMenu"}) host.host().application().remove(key + menu + row[0].text());
    host.host().application().remove(key + "templateslist");
}

void SiteTest::forget_ads() {
    for (const auto& name : orvane::DownLoad_Cls::ad_cache_names()) host.host().application().remove(cache_name() + "_" + name);
}

void SiteTest::set_settings(const std::map<int, std::string>& settings) {
    for (const auto& [i, v] : settings) settings_[i] = v;
    std::string joined;
    // Writes 48 slots joined by "|||", with unset indexes left empty. For example {0:"a", 2:"b"}
    // starts "a||||||b" and is followed by 45 more "|||" separators. Indexes of 48 and above stay
    // in settings_ but are not written.
    for (int i = 0; i < 48; ++i) {
        if (i) joined += "|||";
        auto it = settings_.find(i);
        joined += it == settings_.end() ? "" : it->second;
    }
    set_config("System_set", joined);
}

void SiteTest::set_config(const std::string& column, const std::string& value) {
    // Single quotes in the value are doubled; the column name goes in as given.
    sql("update OV_Config set " + column + " = '" + host::replace_all(value, "'", "''") + "'");
    clear_cache();
}

void SiteTest::add_template(int id, const std::string& name, const std::string& main_style,
                            const std::string& softinfo) {
    // q turns a string into a quoted SQL literal with doubled single quotes. Each template gets
    // TempDir "/skin<id>/" and a stylesheet that uses {$PicUrl} and {$SetupDir}.
    auto q = [](const std::string& s) { return "'" + host::replace_all(s, "'", "''") + "'"; };
    sql("insert into OV_Template (ID, TempName, TempDir, Style_CSS, Main_Style, temp_softinfo) values (" +
        std::to_string(id) + ", " + q(name) + ", " + q("/skin" + std::to_string(id) + "/") + ", " +
        q("body{background:url({$PicUrl}bg.gif)} /* {$SetupDir} */") + ", " + q(main_style) + ", " + q(softinfo) + ")");
}

std::shared_ptr<orvane::DownLoad_Cls> SiteTest::kernel(const RequestBuilder& req, bool load_config) {
    ctx = host.context(req);
    auto k = std::make_shared<orvane::DownLoad_Cls>(ctx);
    // When System_Config ends the page, for example with a redirect, run returns false and the
    // outcome stays visible in ctx's response.
    if (load_config) run([&] { k->System_Config(); });  // a redirect shows in the response
    return k;
}

}  // namespace testing_support
