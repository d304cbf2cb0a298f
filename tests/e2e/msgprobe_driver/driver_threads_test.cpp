// Worker threads: -nt threads sharing the driver's connection and unit of work (committed or
// backed out once by the driver), the outcome without a handle-sharing option, -ni threads
// connecting by themselves (also to an unreachable queue manager), negative thread counts, and -y.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgprobe/driver/threads.h"
#include "tests/e2e/msgprobe_driver/driver_support.h"

namespace {

using DriverThreads = DriverTest;

const std::string ELAPSED = "Elapsed time = <ELAPSED> sec";

// The sorted lines of count threads each putting "hello" n times, plus extra lines.
std::vector<std::string> put_lines(int threads, int n, const std::vector<std::string> &extra)
{
    std::string text;
    for (int t = 0; t < threads; t++)
        for (int i = 1; i <= n; i++)
            text += "[TIMESTAMP tid=<TID>] " + std::to_string(i) +
                    ": message length: 5 put message: hello\n";
    for (const std::string &line : extra)
        text += line + "\n";
    return sorted_lines(text);
}

TEST_F(DriverThreads, SharedConnectionCommittedOnceByTheDriver)
{
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "2", "-nt", "3",
                            "MQPMO_SYNCPOINT", "MQCNO_HANDLE_SHARE_BLOCK"});
    EXPECT_EQ(sorted_lines(mask_run(r.out)),
              put_lines(3, 2, {"MQCMIT success : CompCd=00 ReasonCd=00", ELAPSED}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 6);
}

TEST_F(DriverThreads, SharedConnectionBackedOutWithB)
{
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "2", "-nt", "2",
                            "MQPMO_SYNCPOINT", "MQCNO_HANDLE_SHARE_BLOCK", "-b"});
    EXPECT_EQ(sorted_lines(mask_run(r.out)),
              put_lines(2, 2, {"MQBACK success : CompCd=00 ReasonCd=00", ELAPSED}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverThreads, WithoutSharingOtherThreadsGetHconnError)
{
    // The driver's connection belongs to the main thread: the workers' puts fail with
    // MQRC_HCONN_ERROR, and the run ends with that failure as one thread's run would.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-nt", "2"});
    EXPECT_EQ(sorted_lines(mask_run(r.out)), put_lines(2, 1, {ELAPSED}));
    EXPECT_EQ(sorted_lines(r.err),
              sorted_lines(repeat("MQPUT fail : Q1 CompCd=02 ReasonCd=2018\n", 2)));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverThreads, AFailedWorkerBacksOutTheSharedUnitOfWork)
{
    // Six puts under syncpoint to a queue that holds four, once on one thread and once from
    // two threads sharing the connection: the put that finds the queue full fails, so the unit
    // of work is backed out and the run exits with the failure, threaded or not.
    mqsc("ALTER QLOCAL(Q1) MAXDEPTH(4)\n");
    const std::vector<std::string> cases[] = {{"-n", "6"}, {"-n", "3", "-nt", "2"}};
    for (const auto &extra : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "a", "MQPMO_SYNCPOINT",
                                         "MQCNO_HANDLE_SHARE_BLOCK"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = msgprobe(args);
        const std::string label = extra.back();
        EXPECT_NE(r.out.find("MQBACK success : CompCd=00 ReasonCd=00\n"), std::string::npos)
            << label << r.out;
        EXPECT_EQ(r.out.find("MQCMIT"), std::string::npos) << label << r.out;
        EXPECT_NE(r.err.find("MQPUT fail : Q1 CompCd=02 ReasonCd=2053\n"), std::string::npos)
            << label << r.err;
        EXPECT_EQ(r.status, 3) << label;
        EXPECT_EQ(depth("Q1"), 0) << label;
    }
}

TEST_F(DriverThreads, GroupStatusIsTheFirstFailureElseNoMessageElseSuccess)
{
    // Gets from a queue holding fewer messages than the threads ask for: the threads that find
    // it empty end with 2, which counts as success for the shared unit of work (committed) and
    // is the run's status, as a get run on one thread that empties its queue.
    put_direct("Q1", "m1");
    put_direct("Q1", "m2");
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-nt", "3", "MQGMO_SYNCPOINT",
                            "MQCNO_HANDLE_SHARE_BLOCK"});
    EXPECT_NE(r.out.find("MQCMIT success : CompCd=00 ReasonCd=00\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "no message available : Q1 CompCd=02 ReasonCd=2033\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverThreads, OwnConnectionsPerThread)
{
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-ni", "3", "-tr", "-y"});
    // Each thread connects, opens, puts, closes and disconnects on its own connection.
    std::vector<std::string> lines = sorted_lines(mask_run(r.out));
    int connects = 0, discs = 0, puts = 0;
    for (const std::string &line : lines) {
        connects += line.rfind("[TIMESTAMP tid=<TID>] MQCONN stop hcon:", 0) == 0 &&
                    line.find("CompCd=00 ReasonCd=00") != std::string::npos;
        discs += line.rfind("[TIMESTAMP tid=<TID>] MQDISC stop hcon:-1 CompCd=00", 0) == 0;
        puts += line == "[TIMESTAMP tid=<TID>] 1: message length: 5 put message: hello";
    }
    EXPECT_EQ(connects, 3);
    EXPECT_EQ(discs, 3);
    EXPECT_EQ(puts, 3);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 3);
}

TEST_F(DriverThreads, OwnConnectionsToAnUnreachableQueueManager)
{
    RunResult r = msgprobe({"-qm", "NOQM", "-q", "Q1", "-m", "hello", "-ni", "3"});
    EXPECT_EQ(mask_run(r.out), ELAPSED + "\n");
    EXPECT_EQ(sorted_lines(r.err),
              sorted_lines(repeat("MQCONN fail : NOQM CompCd=02 ReasonCd=2058\n"
                                  "Queue Manager Connect Fail.\n",
                                  3)));
    EXPECT_EQ(r.status, 0);
}

TEST_F(DriverThreads, NegativeThreadCountsCannotBeAllocated)
{
    // The parser refuses only 0; a negative count asks for more thread records than can be
    // allocated, which ends the run before any thread runs the mode.
    const std::string size = std::to_string(sizeof(ThreadArg));
    struct {
        std::vector<std::string> args;
        const char *source;
    } const cases[] = {
        {{"-nt", "-2", "MQCNO_HANDLE_SHARE_BLOCK"}, "thread_main"},
        {{"-ni", "-1"}, "thread_main_i"},
        {{"-nt", "3", "-ni", "-3"}, "thread_main_i"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = msgprobe(args);
        EXPECT_EQ(r.out, "") << c.source;
        EXPECT_EQ(mask_regex(r.err, R"(,\d+,)", ",<LINE>,"),
                  "calloc(): Cannot allocate memory\n" + std::string(c.source) +
                      ",<LINE>,12: calloc() failed. size=" + size + "\n");
        EXPECT_EQ(r.status, 1) << c.source;
    }
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverThreads, YieldChangesNothingVisible)
{
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-nt", "2", "-y",
                            "MQCNO_HANDLE_SHARE_BLOCK"});
    EXPECT_EQ(sorted_lines(mask_run(r.out)), put_lines(2, 1, {ELAPSED}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 2);
}

} // namespace
