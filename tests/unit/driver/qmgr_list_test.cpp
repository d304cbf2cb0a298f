// The -qm list of a pass: empty names kept, a trailing comma ending the list, the 48-character
// cut of the working copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgprobe/driver/qmgr_list.h"

namespace {

struct SplitCase {
    const char *text;
    std::vector<std::string> names;
};

const SplitCase SPLIT_CASES[] = {
    {"QM1", {"QM1"}},
    {"QM1,QM2", {"QM1", "QM2"}},
    {"QM1,", {"QM1"}},
    {",QM2", {"", "QM2"}},
    {"QM1,,QM2", {"QM1", "", "QM2"}},
    {",", {""}},
    {",,", {"", ""}},
    {"", {}},
    {nullptr, {}},
    // 49 characters: the working copy keeps 48, so the second name loses its last two.
    {"QUEUE.MANAGER.NUMBER.ONE.AAAAAA,QUEUE.MANAGER.TWO", {"QUEUE.MANAGER.NUMBER.ONE.AAAAAA", "QUEUE.MANAGER.TW"}},
    // A name cut to nothing after a comma at position 48 ends the list.
    {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA,BBB", {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}},
};

TEST(QmgrList, SplitsKeepingEmptyNames)
{
    for (const SplitCase &c : SPLIT_CASES) {
        QmgrList list;
        ASSERT_EQ(qmgr_list_split(c.text, &list), 0);
        std::vector<std::string> got(list.names.begin(), list.names.end());
        EXPECT_EQ(got, c.names) << "text: " << (c.text != nullptr ? c.text : "(null)");
        for (const char *name : list.names) {
            EXPECT_GE(name, list.text);
            EXPECT_LE(name, list.text + QMGR_LIST_TEXT_MAX);
        }
    }
}

} // namespace
