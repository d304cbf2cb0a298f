// The GoogleTest fixture of the end-to-end tests that run the tools against one queue manager
// QM1: a temporary QMGR_HOME (QmFixture), QM1 created with its TCP listener on a free port and
// started, the test's MQSC definitions, the programs of the build run against it with their
// standard output, standard error and exit status captured, and direct MQI helpers that run
// on a thread of their own (so their connection is never the test thread's).
//
// A test folder derives its fixture and says in SetUp what its queue manager holds:
//
//   class PutGetTest : public QmTest {
//   protected:
//       void SetUp() override { start_qm({.makeDefault = 1, .mqsc = "DEFINE QLOCAL(Q1)\n"}); }
//   };
//   TEST_F(PutGetTest, Put) { RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x"}); ... }
#pragma once

#include <gtest/gtest.h>

#include <cmqc.h>

#include <string>
#include <vector>

#include "tests/support/qm_fixture.h"

// The "Elapsed time" line of msgprobe, masked.
extern const std::string ELAPSED;

// Log time stamps, elapsed seconds and thread ids ("tid=3") masked.
std::string mask_run(const std::string &text);

// The lines of text, sorted (for the output of threads, whose order varies).
std::vector<std::string> sorted_lines(const std::string &text);

// Connects to qm's QM1 from the calling thread (local bindings; QMGR_HOME set in this
// process). Returns the handle, or MQHC_UNUSABLE_HCONN.
MQHCONN qm_connect(const QmFixture *qm);

// What start_qm makes besides QM1 itself.
struct QmStart {
    int makeDefault = 0;                 // mark QM1 the default queue manager
    std::vector<std::string> qmgrdArgs;  // passed to qmgrd after the name
    std::string mqsc;                    // MQSC commands run once qmgrd accepts connections
};

// How run_tool runs a program.
struct ToolRun {
    std::string locale = "C";      // LC_ALL for the run; empty: the test's own environment's
    std::vector<std::string> env;  // more "NAME=VALUE" entries
    std::string input;             // written to standard input
    std::string cwd;               // working directory; empty: the test's own
};

class QmTest : public ::testing::Test {
protected:
    // Creates QM1 with its listener on a free port (kept in port), starts qmgrd and runs
    // start.mqsc. A step that fails fails the test fatally (HasFatalFailure() is then true).
    void start_qm(const QmStart &start = {});

    // Runs program from the build's bin directory with args against QM1's home. The test
    // fails when the program cannot be started.
    RunResult run_tool(const std::string &program, const std::vector<std::string> &args,
                       const ToolRun &how = {});
    // Runs msgprobe with args and the extra environment entries, in the C locale.
    RunResult msgprobe(const std::vector<std::string> &args,
                       const std::vector<std::string> &env = {});

    // Runs MQSC commands on QM1 with qmgrctl; fails the test when one fails.
    void mqsc(const std::string &commands);
    // The standard output of qmgrctl mqsc for commands.
    std::string mqsc_out(const std::string &commands);
    // Sets a password for user with qmgrctl passwd, which turns client authentication on.
    void passwd(const std::string &user, const std::string &password);

    // The current depth of queue by MQINQ (-1 when it cannot be asked).
    int depth(const std::string &queue);
    // The current depth of queue as DISPLAY QLOCAL shows it (-1 when it cannot be asked); for
    // tests that have turned authentication on, where the test process cannot connect.
    int mqsc_depth(const std::string &queue);
    // Puts data to queue with MQPUT1 (MQMD and MQPMO defaults, format); fails the test when
    // the put fails.
    void put_direct(const std::string &queue, const std::string &data,
                    const char *format = "MQSTR   ");
    // Puts data to queue with MQPUT1, the descriptor *md and MQPMO defaults; *md is left as
    // the put returns it (MsgId given). Fails the test when the put fails.
    void put_md(const std::string &queue, const std::string &data, MQMD *md);

    // The listener's connection name, "127.0.0.1(port)".
    std::string conname() const;

    QmFixture qm;
    int port = 0;
};
