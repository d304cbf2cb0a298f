// The choice of the run mode in its rule order, the queue names it fills in, and the
// syncpoint judgements.
#include <gtest/gtest.h>

#include <string>

#include "msgprobe/params/modes.h"
#include "msgprobe/params/mode_select.h"
#include "tests/unit/params_args/parse_helper.h"

namespace {

// Feeds whole command lines to the parser and checks which run function it picks, which queue
// names it fills in and whether each parameter block is marked for syncpoint. Two tables hold the
// lines with their expected results, and a loop over each parses every line afresh. A single-block
// run is reported through the result's mode and a two-block run through the paired pointer, so a
// row sets one of the two and leaves the other null. The last test calls the syncpoint judgements
// directly, with flags already set.
struct ModeCase {
    std::string line;
    ModeFunction mode;          // expected single-block mode, or null
    PairedModeFunction paired;  // expected two-block mode, or null
    const char *inputQueue;     // expected primary inputQueue (null: unset)
    const char *outputQueue;    // expected primary outputQueue (null: unset)
};

// Many lines satisfy several rules at once, and the expected mode shows which rule wins. With -m,
// -f and -d together the message text wins, then the file, then the directory; -oq wins over -iq;
// -inq wins over -m. In "-q Q -iq R -m x" the run puts to Q and gets from R, so the input queue is
// R and the output queue Q.
const ModeCase MODE_CASES[] = {
    {"-qm QM -q Q", GetMQMessage, nullptr, "Q", nullptr},
    {"-qm QM -q Q -inq MQIA_CURRENT_Q_DEPTH -m x", CallMQINQ, nullptr, nullptr, nullptr},
    {"-qm QM -inq MQIA_CURRENT_Q_DEPTH", CallMQINQ, nullptr, nullptr, nullptr},
    {"-qm QM -or A:B,C:D -m x", PutFromCmdLine, nullptr, nullptr, nullptr},
    {"-qm QM -or A:B -mx 0a", PutFromCmdLine, nullptr, nullptr, nullptr},
    {"-qm QM -q Q -or A:B -f in.txt", PutFromFile, nullptr, nullptr, "Q"},
    {"-qm QM -or A:B -d dir -o out", PutFromDir, nullptr, nullptr, nullptr},
    {"-qm QM -or A:B -m x -oq Q2", PutFromCmdLine, nullptr, nullptr, nullptr},
    {"-qm QM -q Q -oq Q2 -m x", nullptr, Queue2Queue, "Q", "Q2"},
    {"-qm QM -q Q -oq Q2 -iq R", nullptr, Queue2Queue, "Q", "Q2"},
    {"-qm QM -q Q -iq R -m x", nullptr, SendReceive, "R", "Q"},
    {"-qm QM -q Q -m x -f in -d dir", PutFromCmdLine, nullptr, nullptr, "Q"},
    {"-qm QM -q Q -mx 0a", PutFromCmdLine, nullptr, nullptr, "Q"},
    {"-qm QM -q Q -f in -d dir -o out", PutFromFile, nullptr, nullptr, "Q"},
    {"-qm QM -q Q -d dir -o out", PutFromDir, nullptr, nullptr, "Q"},
    {"-qm QM -q Q -o out -g dir -set MQIA_INHIBIT_PUT:1", GetToFile, nullptr, "Q", nullptr},
    {"-qm QM -q Q -g dir -set MQIA_INHIBIT_PUT:1", GetToDir, nullptr, "Q", nullptr},
    {"-qm QM -q Q -set MQIA_INHIBIT_PUT:1 -pcf def", CallMQSET, nullptr, nullptr, nullptr},
    {"-qm QM -q Q -pcf def", PutFromPcfDef, nullptr, nullptr, "Q"},
    // Only the primary block decides.
    {"-qm QM -q Q -ss -m x -oq Q2", GetMQMessage, nullptr, "Q", nullptr},
    {"-qm QM -ss -inq X -sp -q Q -m x", PutFromCmdLine, nullptr, nullptr, "Q"},
};

TEST(ModeSelect, RulesInOrder)
{
    for (const ModeCase &c : MODE_CASES) {
        // Adds the command line to a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.line);
        auto run = parse_line(c.line);
        EXPECT_EQ(run->err, "");
        EXPECT_EQ(run->result.code, c.paired ? PARSE_PAIRED : PARSE_SINGLE);
        EXPECT_EQ(run->result.mode, c.mode);
        EXPECT_EQ(run->paired, c.paired);
        if (c.inputQueue)
            EXPECT_STREQ(run->primary.inputQueue, c.inputQueue);
        else
            EXPECT_EQ(run->primary.inputQueue, nullptr);
        if (c.outputQueue)
            EXPECT_STREQ(run->primary.outputQueue, c.outputQueue);
        else
            EXPECT_EQ(run->primary.outputQueue, nullptr);
    }
}

TEST(ModeSelect, QueueCopiesPointIntoTheArguments)
{
    auto run = parse_line("-qm QM -q Q -m x");
    ASSERT_EQ(run->result.code, PARSE_SINGLE);
    // Compares addresses, not text: the output queue is the same pointer as the queue name, so the
    // argument strings have to outlive the parameter block.
    EXPECT_EQ(run->primary.outputQueue, run->primary.queueName);
    EXPECT_EQ(run->secondary.outputQueue, nullptr);
}

TEST(ModeSelect, PairedOutParameterOnlyWrittenForPairedModes)
{
    auto run = parse_line("-qm QM -q Q");
    // A single-block run leaves this null, so a caller can tell the two kinds of run apart by it.
    EXPECT_EQ(run->paired, nullptr);
    EXPECT_EQ(run->result.code, PARSE_SINGLE);
}

// (line, primary syncpoint, secondary syncpoint)
struct SyncCase {
    std::string line;
    int primary;
    int secondary;
};

// An option counts only on the side that uses it: a plain get ignores MQPMO_SYNCPOINT and a plain
// put ignores MQGMO_SYNCPOINT. The IF_PERSISTENT form counts only with MQPER_PERSISTENT in the
// same block; given after -ss, it belongs to the other block and the transfer stays at 0, 0.
const SyncCase SYNC_CASES[] = {
    {"-qm QM -q Q", 0, 0},
    {"-qm QM -q Q MQGMO_SYNCPOINT", 1, 0},
    {"-qm QM -q Q MQPMO_SYNCPOINT", 0, 0},
    {"-qm QM -q Q MQGMO_SYNCPOINT_IF_PERSISTENT", 0, 0},
    {"-qm QM -q Q MQGMO_SYNCPOINT_IF_PERSISTENT MQPER_PERSISTENT", 1, 0},
    {"-qm QM -q Q -m x MQPMO_SYNCPOINT", 1, 0},
    {"-qm QM -q Q -m x MQGMO_SYNCPOINT", 0, 0},
    {"-qm QM -q Q -f in MQPMO_SYNCPOINT", 1, 0},
    {"-qm QM -q Q -pcf def MQPMO_SYNCPOINT", 1, 0},
    {"-qm QM -q Q -o out MQGMO_SYNCPOINT", 1, 0},
    {"-qm QM -q Q -inq X MQGMO_SYNCPOINT MQPMO_SYNCPOINT", 0, 0},
    {"-qm QM -q Q -set MQIA_INHIBIT_PUT:1 MQGMO_SYNCPOINT", 0, 0},
    {"-qm QM -or A:B -m x MQPMO_SYNCPOINT", 1, 0},
    // Transfer: either side under syncpoint puts both into it.
    {"-qm QM -q Q -oq Q2 -ss MQPMO_SYNCPOINT", 1, 1},
    {"-qm QM -q Q -oq Q2 MQGMO_SYNCPOINT", 1, 1},
    {"-qm QM -q Q -oq Q2 MQGMO_SYNCPOINT_IF_PERSISTENT MQPER_PERSISTENT", 1, 1},
    {"-qm QM -q Q -oq Q2 MQGMO_SYNCPOINT_IF_PERSISTENT -ss MQPER_PERSISTENT", 0, 0},
    {"-qm QM -q Q -oq Q2 MQPMO_SYNCPOINT -ss MQGMO_SYNCPOINT", 0, 0},
    // Send and receive: each side judged for itself.
    {"-qm QM -q Q -iq R MQPMO_SYNCPOINT", 1, 0},
    {"-qm QM -q Q -iq R -ss MQGMO_SYNCPOINT", 0, 1},
    {"-qm QM -q Q -iq R MQGMO_SYNCPOINT -ss MQPMO_SYNCPOINT", 0, 0},
};

TEST(ModeSelect, SyncpointJudgements)
{
    for (const SyncCase &c : SYNC_CASES) {
        SCOPED_TRACE(c.line);
        auto run = parse_line(c.line);
        // Stops at a line that did not parse, because its flags would say nothing about the
        // judgement.
        ASSERT_NE(run->result.code, PARSE_FAILED) << run->err << run->out;
        EXPECT_EQ(run->primary.syncpoint, c.primary);
        EXPECT_EQ(run->secondary.syncpoint, c.secondary);
    }
}

// The judgements may set the flag but must leave one that is already set, even when the block
// holds no syncpoint option.
TEST(ModeSelect, JudgementsNeverClear)
{
    ArgParam a = ARGPARAM_TEMPLATE;
    ArgParam b = ARGPARAM_TEMPLATE;
    a.syncpoint = 1;
    b.syncpoint = 1;
    Judge_syncpoint_put(&a);
    Judge_syncpoint_get(&b);
    EXPECT_EQ(a.syncpoint, 1);
    EXPECT_EQ(b.syncpoint, 1);
    ArgParam g = ARGPARAM_TEMPLATE;
    ArgParam p = ARGPARAM_TEMPLATE;
    g.syncpoint = 1;
    Judge_syncpoint_getput(&g, &p);
    EXPECT_EQ(g.syncpoint, 1);
    // A flag set beforehand on the get side is not carried over to the put side; only the options
    // themselves do that.
    EXPECT_EQ(p.syncpoint, 0);
}

} // namespace
