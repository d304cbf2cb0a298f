// The -ac counter written into the body and the end-of-work decision of the workers.
#include <string>

#include <gtest/gtest.h>

#include "msgprobe/params/arg_param.h"
#include "msgprobe/send/end_of_work.h"
#include "msgprobe/send/put_cmdline.h"

namespace {

struct CounterCase {
    int n;
    // A non-zero number replaces n in the written text: n 3 with msgNo 7 gives 00000007, while 0
    // leaves n in use.
    int msgNo;
    // The counter is cut from the right, so room 3 keeps the leading "000" of 00000005. Zero or a
    // negative room writes nothing.
    int room;
    std::string expected;  // the 10-byte area after the write, initially "##########"
};

TEST(AppendCounter, WritesEightDigitsOrWhatFits)
{
    const CounterCase cases[] = {
        {1, 0, 8, "00000001##"},
        {42, 0, 8, "00000042##"},
        {3, 7, 8, "00000007##"},
        {123456789, 0, 8, "12345678##"},
        {5, 0, 3, "000#######"},
        {5, 0, 0, "##########"},
        {5, 0, -1, "##########"},
    };
    for (const CounterCase &c : cases) {
        // The area is two bytes longer than the eight digits, so a ninth digit or a terminating
        // zero would overwrite a '#' and fail the comparison.
        std::string area(10, '#');
        append_counter_bounded(c.n, reinterpret_cast<MQBYTE *>(&area[0]), c.room, c.msgNo);
        EXPECT_EQ(area, c.expected) << c.n << "/" << c.msgNo << "/" << c.room;
    }
    std::string area(10, '#');
    append_counter(9, reinterpret_cast<MQBYTE *>(&area[0]), 0);
    EXPECT_EQ(area, "00000009##");
}

// The table amounts to this rule: syncpoint and the commit flag must both be set, and a non-zero
// threadCount takes ownership away unless connThreadCount is non-zero too. So 4 and 0 give 0,
// while 4 and 3 give 1.
TEST(OwnsUnitOfWork, OnlyUnderSyncpointWithCommitFlagAndNoSharedConnection)
{
    struct Case {
        int syncpoint;
        int commitFlag;
        MQLONG nt;
        MQLONG ni;
        int owns;
    } cases[] = {
        {0, 1, 0, 0, 0}, {1, 1, 0, 0, 1}, {1, 0, 0, 0, 0}, {1, 1, 4, 0, 0},
        {1, 1, 0, 3, 1}, {1, 1, 4, 3, 1}, {0, 1, 0, 3, 0},
    };
    for (const Case &c : cases) {
        ArgParam block = ARGPARAM_TEMPLATE;
        block.syncpoint = c.syncpoint;
        block.threadCount = c.nt;
        block.connThreadCount = c.ni;
        EXPECT_EQ(owns_unit_of_work(&block, c.commitFlag), c.owns)
            << c.syncpoint << c.commitFlag << c.nt << c.ni;
    }
}

} // namespace
