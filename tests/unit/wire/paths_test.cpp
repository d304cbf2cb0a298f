// Where queue managers live: every valid name maps to one entry directly below $QMGR_HOME,
// never outside it, never onto the file that marks the default queue manager, and no two
// names share an entry.
#include "qmgr/wire/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

struct DirCase {
    const char* name;
    const char* entry;  // the directory's name below $QMGR_HOME
};

TEST(WirePaths, NamesMapToOneEntryBelowTheHome)
{
    setenv("QMGR_HOME", "/qmhome", 1);
    const DirCase cases[] = {
        {"QM1", "QM1"},
        {"a/b", "a&b"},
        {"/", "&"},
        {"a/../..", "a&..&.."},
        {".", "!"},
        {"..", "!!"},
        {"...", "!!!"},
        {"a.b", "a.b"},
        {"default", "default!"},
        {"default.tmp", "default.tmp!"},
        {"DEFAULT", "DEFAULT"},
        {"defaults", "defaults"},
        {"%_.", "%_."},
    };
    std::set<std::string> entries;
    for (const DirCase& c : cases) {
        ASSERT_TRUE(qmpath_name_valid(c.name)) << c.name;
        std::string dir = qmpath_dir(c.name);
        EXPECT_EQ(dir, std::string("/qmhome/") + c.entry) << c.name;
        EXPECT_EQ(qmpath_socket(c.name), dir + "/qmgrd.sock") << c.name;
        EXPECT_NE(dir, qmpath_default_file()) << c.name;
        EXPECT_NE(dir, qmpath_default_file() + ".tmp") << c.name;
        entries.insert(dir);
    }
    EXPECT_EQ(entries.size(), sizeof cases / sizeof cases[0]) << "no two names share a directory";
    unsetenv("QMGR_HOME");
}

TEST(WirePaths, InvalidNamesAreRefused)
{
    const char* bad[] = {"", "a b", "a\\b", "a:b", "a&b", "a!b", "a\nb",
                         "0123456789012345678901234567890123456789012345678"};
    for (const char* n : bad)
        EXPECT_FALSE(qmpath_name_valid(n)) << n;
    EXPECT_TRUE(qmpath_name_valid("012345678901234567890123456789012345678901234567"));
}

}  // namespace
