// Reconciling the primary and the secondary block: which value wins for each rule, and that
// fields outside the set are left alone.
#include <gtest/gtest.h>

#include "msgprobe/driver/block_reconcile.h"

namespace {

struct IntCase {
    int ArgParam::*field;
    int primary;
    int secondary;
    int want;  // both blocks afterwards
};

const IntCase INT_CASES[] = {
    // A non-zero primary count wins, else a non-zero secondary one.
    {&ArgParam::threadCount, 4, 2, 4},
    {&ArgParam::threadCount, 0, 3, 3},
    {&ArgParam::connThreadCount, 0, 5, 5},
    {&ArgParam::connThreadCount, 2, 0, 2},
    {&ArgParam::globalUowMode, 0, 0, 0},
    // 0 in either interactive flag gives 0.
    {&ArgParam::interactive, 1, 0, 0},
    {&ArgParam::interactive, 0, 1, 0},
    {&ArgParam::interactive, 1, 1, 1},
    // Any trace, back-out or MQCONNX request gives 1 in both.
    {&ArgParam::apiTrace, 0, 1, 1},
    {&ArgParam::forceBackout, 1, 0, 1},
    {&ArgParam::useConnX, 0, 1, 1},
    {&ArgParam::useConnX, 0, 0, 0},
    // Dump and browse: 2 in either gives 2, else 1 in either gives 1.
    {&ArgParam::dumpMode, 1, 2, 2},
    {&ArgParam::dumpMode, 0, 1, 1},
    {&ArgParam::browseMode, 2, 0, 2},
    {&ArgParam::browseMode, 0, 1, 1},
    // -n, -y, -rh, -ff: a set primary value wins, else a set secondary one.
    {&ArgParam::msgCount, 3, 7, 3},
    {&ArgParam::msgCount, 0, 7, 7},
    {&ArgParam::yieldAfterCall, 0, 1, 1},
    {&ArgParam::removeRfh, 1, 0, 1},
    {&ArgParam::flushEach, 0, 1, 1},
};

TEST(Reconcile, IntegerRules)
{
    int row = 0;
    for (const IntCase &c : INT_CASES) {
        ArgParam p = ARGPARAM_TEMPLATE;
        ArgParam s = ARGPARAM_TEMPLATE;
        p.*c.field = c.primary;
        s.*c.field = c.secondary;
        reconcile_blocks(&p, &s);
        EXPECT_EQ(p.*c.field, c.want) << "row " << row;
        EXPECT_EQ(s.*c.field, c.want) << "row " << row;
        row++;
    }
}

TEST(Reconcile, TextsSetInOneBlockReachTheOther)
{
    static const char text1[] = "one";
    static const char text2[] = "two";
    const char *ArgParam::*const fields[] = {&ArgParam::messageText, &ArgParam::inputFile,
                                             &ArgParam::inputDir,    &ArgParam::outputFile,
                                             &ArgParam::outputDir,   &ArgParam::stopBefore,
                                             &ArgParam::fileExtension};
    for (const char *ArgParam::*field : fields) {
        ArgParam p = ARGPARAM_TEMPLATE;
        ArgParam s = ARGPARAM_TEMPLATE;
        s.*field = text2;
        reconcile_blocks(&p, &s);
        EXPECT_EQ(p.*field, text2);
        p.*field = text1;
        reconcile_blocks(&p, &s);
        EXPECT_EQ(s.*field, text1);
    }
}

TEST(Reconcile, OtherFieldsStayAsEachBlockHasThem)
{
    static const char q1[] = "Q1";
    static const char hex[] = "41";
    ArgParam p = ARGPARAM_TEMPLATE;
    ArgParam s = ARGPARAM_TEMPLATE;
    s.queueName = q1;
    s.messageHex = hex;
    s.intervalMs = 100;
    s.md.Priority = 5;
    s.continueOnFail = 1;
    reconcile_blocks(&p, &s);
    EXPECT_EQ(p.queueName, nullptr);
    EXPECT_EQ(p.messageHex, nullptr);
    EXPECT_EQ(p.intervalMs, 0);
    EXPECT_EQ(p.md.Priority, ARGPARAM_TEMPLATE.md.Priority);
    EXPECT_EQ(p.continueOnFail, 0);
}

} // namespace
