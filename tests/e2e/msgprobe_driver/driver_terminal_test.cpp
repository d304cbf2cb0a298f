// The stop before an MQI call (-s), driven through a pseudo-terminal: the prompt, the terminal
// switched to single-key input without echo while waiting, one key releasing the call, and
// the terminal settings restored afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <string>
#include <vector>

#include "tests/e2e/msgprobe_driver/driver_support.h"
#include "tests/support/pty_run.h"

namespace {

using DriverTerminal = DriverTest;

const char PROMPT[] = "Hit Any Key!!!\n";

TEST_F(DriverTerminal, StopBeforeConnectWaitsForOneKey)
{
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"), {"-qm", "NOQM", "-q", "Q1", "-m", "x", "-s", "MQCONN"},
                          qm.home()));
    ASSERT_TRUE(run.read_until(PROMPT)) << run.output();
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_TRUE(run.running());
    run.send("k");
    int status = run.finish();
    EXPECT_EQ(run.output(), "stop before calling MQCONN().\nHit Any Key!!!\n"
                            "MQCONN fail : NOQM CompCd=02 ReasonCd=2058\n"
                            "!!! Queue Manager Connect Fail NOQM !!!\n");
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(run.line_mode_restored());
}

TEST_F(DriverTerminal, SignalAtThePromptRestoresTheTerminal)
{
    // Ctrl-C, a kill or a hang-up while the terminal is switched for the key: the settings are
    // put back before the signal ends the process, so the shell gets its echo back.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        PtyRun run;
        ASSERT_TRUE(run.start(qm.bin("msgprobe"),
                              {"-qm", "QM1", "-q", "Q1", "-m", "x", "-s", "MQCONN"}, qm.home()));
        ASSERT_TRUE(run.read_until(PROMPT)) << run.output();
        ASSERT_TRUE(run.wait_for_raw_mode());
        run.signal(sig);
        int status = run.finish();
        EXPECT_EQ(status, 128 + sig) << sig;
        EXPECT_TRUE(run.line_mode_restored()) << sig;
    }
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverTerminal, StopBeforePutHoldsThePut)
{
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-s", "MQPUT"},
                          qm.home()));
    if (!run.read_until(PROMPT)) {
        run.finish();
        FAIL() << run.output();
    }
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_EQ(depth("Q1"), 0);
    run.send(" ");
    int status = run.finish();
    EXPECT_EQ(mask_run(run.output()), "[TIMESTAMP] 1: message length: 5 put message: hello\n"
                                      "stop before calling MQPUT().\nHit Any Key!!!\n"
                                      "Elapsed time = <ELAPSED> sec\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

TEST_F(DriverTerminal, StopBeforePutInEveryThread)
{
    // Each put of each -nt thread stops for a key of its own.
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"),
                          {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-nt", "2", "-s", "MQPUT",
                           "MQCNO_HANDLE_SHARE_BLOCK"},
                          qm.home()));
    if (!run.read_until(PROMPT)) {
        run.finish();
        FAIL() << run.output();
    }
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_EQ(depth("Q1"), 0);
    run.send("a");
    ASSERT_TRUE(run.read_until_count(PROMPT, 2)) << run.output();
    // The first thread restored line input before the second could prompt.
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_TRUE(run.running());
    run.send("b");
    int status = run.finish();
    EXPECT_EQ(sorted_lines(mask_run(run.output())),
              sorted_lines(repeat("[TIMESTAMP tid=<TID>] 1: message length: 5 put message: hello\n"
                                  "stop before calling MQPUT().\nHit Any Key!!!\n",
                                  2) +
                           "Elapsed time = <ELAPSED> sec\n"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(depth("Q1"), 2);
}

TEST_F(DriverTerminal, StopBeforeSkippedDisconnect)
{
    // -sd issues no MQDISC, but the stop before it is still made.
    put_direct("Q1", "hello");
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-sd", "-s", "MQDISC", "-tr"},
                          qm.home()));
    if (!run.read_until(PROMPT)) {
        run.finish();
        FAIL() << run.output();
    }
    ASSERT_TRUE(run.wait_for_raw_mode());
    run.send("x");
    int status = run.finish();
    std::string out = mask_run(run.output());
    EXPECT_NE(out.find("stop before calling MQDISC().\nHit Any Key!!!\nElapsed time"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("MQDISC start"), std::string::npos) << out;
    EXPECT_EQ(status, 0);
}

} // namespace
