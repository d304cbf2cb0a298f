// Getting messages: counts and -r, an empty queue, raw and hexadecimal output, display and
// receive sizes with truncation, browse that leaves the messages, dump that removes them, and
// gets under syncpoint.
#include <string>
#include <sys/resource.h>
#include <vector>

#include "tests/e2e/msgprobe_putget/putget_support.h"

namespace {

using GetRun = PutGetTest;

const char NO_MSG[] = "no message available : Q1 CompCd=02 ReasonCd=2033\n";

std::string get_line(int n, const std::string &shown, int length)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": message length: " + std::to_string(length) +
           " get message : " + shown + "\n";
}

TEST_F(GetRun, EmptyQueueEndsWithStatus2)
{
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1"});
    EXPECT_EQ(mask_putget(r.out), ELAPSED);
    EXPECT_EQ(r.err, NO_MSG);
    EXPECT_EQ(r.status, 2);
}

TEST_F(GetRun, CountGetsSomeAndRepeatGetsTheRest)
{
    put_texts({"m1", "m2", "m3", "m4", "m5"});
    RunResult three = msgprobe({"-qm", "QM1", "-q", "Q1", "-n", "3"});
    EXPECT_EQ(mask_putget(three.out),
              get_line(1, "m1", 2) + get_line(2, "m2", 2) + get_line(3, "m3", 2) + ELAPSED);
    EXPECT_EQ(three.err, "");
    EXPECT_EQ(three.status, 0);
    EXPECT_EQ(depth("Q1"), 2);

    RunResult rest = msgprobe({"-qm", "QM1", "-q", "Q1", "-r", "-i", "5"});
    EXPECT_EQ(mask_putget(rest.out), get_line(1, "m4", 2) + get_line(2, "m5", 2) + ELAPSED);
    EXPECT_EQ(rest.err, NO_MSG);
    EXPECT_EQ(rest.status, 2);
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(GetRun, RawWritesOnlyTheMessageBytesToStandardOutput)
{
    put_texts({"first\n", "second"});
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-raw", "-r"});
    EXPECT_EQ(r.out, "first\nsecond");
    EXPECT_EQ(mask_putget(r.err), std::string(NO_MSG) + ELAPSED);
    EXPECT_EQ(r.status, 2);
}

TEST_F(GetRun, ShowsTextHexAndCutsToTheDisplaySize)
{
    const std::string longText(200, 'y');
    put_texts({"hello", "tab\there", longText, "0123456789", longText});
    RunResult hex = msgprobe({"-qm", "QM1", "-q", "Q1", "-hex"});
    EXPECT_EQ(mask_putget(hex.out), get_line(1, "0x68656C6C6F", 5) + ELAPSED);
    RunResult text = msgprobe({"-qm", "QM1", "-q", "Q1"});
    EXPECT_EQ(mask_putget(text.out), get_line(1, "tab.here", 8) + ELAPSED);
    RunResult cut = msgprobe({"-qm", "QM1", "-q", "Q1"});
    EXPECT_EQ(mask_putget(cut.out), get_line(1, std::string(128, 'y'), 200) + ELAPSED);
    RunResult four = msgprobe({"-qm", "QM1", "-q", "Q1", "-ds", "4"});
    EXPECT_EQ(mask_putget(four.out), get_line(1, "0123", 10) + ELAPSED);
    RunResult all = msgprobe({"-qm", "QM1", "-q", "Q1", "-ds", "all"});
    EXPECT_EQ(mask_putget(all.out), get_line(1, longText, 200) + ELAPSED);
}

TEST_F(GetRun, ReceiveSizeTruncatesOnlyWhenAccepted)
{
    put_texts({"01234567890123456789"});
    RunResult refused = msgprobe({"-qm", "QM1", "-q", "Q1", "-sz", "10"});
    EXPECT_EQ(mask_putget(refused.out), ELAPSED);
    EXPECT_EQ(refused.err, "MQGET with warning : Q1 CompCd=01 ReasonCd=2080 len=20\n");
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(depth("Q1"), 1);

    // The length field tells the message's own length; only the held bytes are shown.
    RunResult accepted =
        msgprobe({"-qm", "QM1", "-q", "Q1", "-sz", "10", "MQGMO_ACCEPT_TRUNCATED_MSG"});
    EXPECT_EQ(mask_putget(accepted.out), get_line(1, "0123456789", 20) + ELAPSED);
    EXPECT_EQ(accepted.err, "MQGET with warning : Q1 CompCd=01 ReasonCd=2079 len=20\n");
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(depth("Q1"), 0);

    RunResult negative = msgprobe({"-qm", "QM1", "-q", "Q1", "-sz", "-1"});
    EXPECT_EQ(mask_putget(negative.out), ELAPSED);
    EXPECT_EQ(negative.err, "Invalid number was specified(-sz)\n");
    EXPECT_EQ(negative.status, 1);
}

TEST_F(GetRun, TruncatedMessageLosesItsTransmissionHeaderToo)
{
    // 428 bytes of MQXQH and MQMD, then the body: a receive size of 438 holds ten bytes of it.
    RunResult put = msgprobe({"-qm", "QM1", "-q", "RQ", "-m", "01234567890123456789"});
    ASSERT_EQ(put.status, 0) << put.err;
    RunResult r = msgprobe({"-qm", "QM1", "-q", "XQ", "-sz", "438", "MQGMO_ACCEPT_TRUNCATED_MSG"});
    EXPECT_EQ(mask_putget(r.out), "Cut Xmit Queue Header and message body MQMD\n" +
                                      get_line(1, "0123456789", 20) + ELAPSED);
    EXPECT_EQ(r.err, "MQGET with warning : XQ CompCd=01 ReasonCd=2079 len=448\n");
    EXPECT_EQ(r.status, 0);

    // A buffer that holds only part of the header: nothing of the body to show, and the
    // length is still the body's.
    put = msgprobe({"-qm", "QM1", "-q", "RQ", "-m", "01234567890123456789"});
    ASSERT_EQ(put.status, 0) << put.err;
    r = msgprobe({"-qm", "QM1", "-q", "XQ", "-sz", "100", "MQGMO_ACCEPT_TRUNCATED_MSG"});
    EXPECT_EQ(mask_putget(r.out), "Cut Xmit Queue Header and message body MQMD\n" +
                                      get_line(1, "", 20) + ELAPSED);
    EXPECT_EQ(r.status, 0);
}

TEST_F(GetRun, LargeReceiveSizeCostsOnlyWhatTheMessageUses)
{
    // A 100 MB receive size for a one-byte message: the buffers are not filled in advance, so
    // the program stays far below what touching them would take (300 MB).
    put_texts({"x"});
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-sz", "100000000"});
    EXPECT_EQ(mask_putget(r.out), get_line(1, "x", 1) + ELAPSED);
    EXPECT_EQ(r.status, 0);
    struct rusage usage {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "largest child's resident KiB";
}

// The expected -br display of message number n whose body is text (at most 16 bytes).
std::string browsed(int n, const std::string &text)
{
    return "message number: " + std::to_string(n) + "\n" + md_display("        ") +
           "data length: " + std::to_string(text.size()) + "\n" + dump_line(text) + "\n";
}

TEST_F(GetRun, BrowseLeavesTheMessagesAndDumpRemovesThem)
{
    put_texts({"one", "two"});
    const std::string shown = browsed(1, "one") + browsed(2, "two") + ELAPSED;
    RunResult first = msgprobe({"-qm", "QM1", "-q", "Q1", "-br", "-r"});
    EXPECT_EQ(mask_putget(first.out), shown);
    EXPECT_EQ(first.err, NO_MSG);
    EXPECT_EQ(first.status, 2);
    EXPECT_EQ(depth("Q1"), 2);
    RunResult second = msgprobe({"-qm", "QM1", "-q", "Q1", "-br", "-r"});
    EXPECT_EQ(mask_putget(second.out), shown);
    EXPECT_EQ(depth("Q1"), 2);

    RunResult dump = msgprobe({"-qm", "QM1", "-q", "Q1", "-dp"});
    EXPECT_EQ(mask_putget(dump.out), browsed(1, "one") + ELAPSED);
    EXPECT_EQ(dump.err, "");
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

TEST_F(GetRun, SyncpointGetCommitsOrBacksOut)
{
    put_texts({"keep", "take"});
    RunResult back = msgprobe({"-qm", "QM1", "-q", "Q1", "-n", "2", "MQGMO_SYNCPOINT", "-b"});
    EXPECT_EQ(mask_putget(back.out), get_line(1, "keep", 4) + get_line(2, "take", 4) +
                                         "MQBACK success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(depth("Q1"), 2);

    // An empty queue at the end of a -r run still commits what was got.
    RunResult commit = msgprobe({"-qm", "QM1", "-q", "Q1", "-r", "MQGMO_SYNCPOINT"});
    EXPECT_EQ(mask_putget(commit.out), get_line(1, "keep", 4) + get_line(2, "take", 4) +
                                           "MQCMIT success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(commit.err, NO_MSG);
    EXPECT_EQ(commit.status, 2);
    EXPECT_EQ(depth("Q1"), 0);
}

} // namespace
