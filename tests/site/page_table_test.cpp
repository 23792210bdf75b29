// Every page of the page table runs a class the registry creates, and that
// class answers the page's entry operation. Pages whose class or entry
// operation is still to be written answer 404 until then; they are listed
// here and must leave the list as soon as their operation exists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "site/page_table.h"
#include "site/site_registry.h"
#include "support/test_host.h"

namespace {

const std::set<std::pair<std::string, std::string>> kNotWrittenYet = {};

TEST(PageTable, EveryPageRunsARegisteredClassThatAnswersItsEntryOperation) {
    testing_support::TestHost host;
    const host::Registry& registry = site::full_registry();
    for (const auto& page : site::page_table()) {
        SCOPED_TRACE(std::string(page.folder) + "/" + page.name + " -> " + page.prog_id + "." + page.entry);
        const bool answers =
            registry.contains(page.prog_id) && registry.create(page.prog_id, host.context())->has_member(page.entry);
        if (kNotWrittenYet.contains({page.prog_id, page.entry})) {
            EXPECT_FALSE(answers) << "written now: take it off the list";
            continue;
        }
        EXPECT_TRUE(answers);
    }
}

TEST(PageTable, AnEntryOperationTheClassLacksIsNoticed) {
    testing_support::TestHost host;
    const auto object = site::full_registry().create("OrvaneAsp.Create_Sorting", host.context());
    EXPECT_TRUE(object->has_member("init_createhtml"));
    EXPECT_FALSE(object->has_member("Init_CreateArticle"));
}

}  // namespace
