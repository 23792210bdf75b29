// Every page of the page table runs a class the registry creates, and that
// class answers the page's entry operation. Pages whose classes are still to
// be written answer 404 until then; they are listed here and must leave the
// list as soon as their class is registered.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "site/page_table.h"
#include "site/site_registry.h"
#include "support/test_host.h"

namespace {

const std::set<std::string> kNotWrittenYet = {
    "OrvaneAsp.Admin_Software", "OrvaneAsp.Admin_Article",      "OrvaneAsp.Create_Article",
    "OrvaneAsp.Create_Listing", "OrvaneAsp.Create_ArticleIndex", "OrvaneAsp.Admin_Vote",
    "OrvaneAsp.Admin_Message",  "OrvaneAsp.Admin_LoadSkin",      "OrvaneAsp.Admin_FileManage",
    "OrvaneAsp.Admin_Replace",  "OrvaneAsp.Admin_Lockip",        "OrvaneAsp.UpLoadFile",
};

TEST(PageTable, EveryPageRunsARegisteredClassThatAnswersItsEntryOperation) {
    testing_support::TestHost host;
    const host::Registry& registry = site::full_registry();
    for (const auto& page : site::page_table()) {
        SCOPED_TRACE(std::string(page.folder) + "/" + page.name + " -> " + page.prog_id + "." + page.entry);
        if (kNotWrittenYet.contains(page.prog_id)) {
            EXPECT_FALSE(registry.contains(page.prog_id)) << "registered now: take it off the list";
            continue;
        }
        ASSERT_TRUE(registry.contains(page.prog_id));
        const auto object = registry.create(page.prog_id, host.context());
        EXPECT_TRUE(object->has_member(page.entry));
    }
}

TEST(PageTable, AnEntryOperationTheClassLacksIsNoticed) {
    testing_support::TestHost host;
    const auto object = site::full_registry().create("OrvaneAsp.Create_Sorting", host.context());
    EXPECT_TRUE(object->has_member("init_createhtml"));
    EXPECT_FALSE(object->has_member("Init_CreateArticle"));
}

}  // namespace
