// A real queue manager for end-to-end tests: a temporary QMGR_HOME, a queue manager created
// in it, qmgrd started and stopped around the test, and helpers to compare program output.
//
// Typical use in a GoogleTest case:
//
//   QmFixture qm;                                   // makes a temporary QMGR_HOME
//   ASSERT_EQ(qm.create("QM1"), 0) << qm.error();   // qmgrctl create, or the object store directly
//   ASSERT_EQ(qm.start(), 0) << qm.error();         // qmgrd, waited for until it accepts
//   RunResult r;
//   run_program(qm.bin("msgprobe"), {"-qm", "QM1", ...}, qm.run_options(), &r);
//   EXPECT_EQ(mask_log_stamps(r.out), "...");
//
// The destructor stops qmgrd (kill if it does not stop), prints its log when the test failed,
// and removes the directory. Nothing depends on a fixed port or a fixed sleep.
#pragma once

#include "tests/support/run_program.h"

#include <string>
#include <sys/types.h>
#include <vector>

#ifndef MQ_TEST_BIN_DIR
#define MQ_TEST_BIN_DIR ""
#endif

class QmFixture {
public:
    // binDir: where qmgrd, qmgrctl and the tools are (the build's bin directory).
    explicit QmFixture(const std::string& binDir = MQ_TEST_BIN_DIR);
    ~QmFixture();
    QmFixture(const QmFixture&) = delete;
    QmFixture& operator=(const QmFixture&) = delete;

    // Creates a queue manager in the temporary home (makeDefault: mark it the default one).
    // Uses `qmgrctl create` when that program exists, else the object store directly. The TCP
    // listener gets listenerPort, or a free port when none is given.
    // Returns 0, or 1 (reason in error()).
    int create(const std::string& qmName, int makeDefault = 0, int listenerPort = 0);
    // Starts qmgrd for the queue manager created last (or the one named) and waits until it
    // accepts a connection. extraArgs are passed after the name. Returns 0 or 1.
    int start(const std::string& qmName = "", const std::vector<std::string>& extraArgs = {});
    // Controlled stop (SIGTERM) and wait. Returns qmgrd's exit status, or -1 when none runs.
    int stop();
    // Immediate stop (SIGINT) and wait; returns the exit status.
    int stop_now();
    // Stop that lets reconnectable clients reconnect (as qmgrctl stop --reconnect: the signal
    // queued with the value 1), immediate or controlled, and wait; returns the exit status.
    int stop_reconnect(int immediate = 1);
    // kill -9 and wait (a crash). Returns 0, or -1 when none runs.
    int kill9();
    // Sends a signal without waiting.
    void signal(int sig);
    // Waits for qmgrd to end. Returns its exit status.
    int wait();
    pid_t pid() const { return pid_; }

    const std::string& home() const { return home_; }
    const std::string& name() const { return qmName_; }
    std::string bin(const std::string& program) const { return binDir_ + "/" + program; }
    // QMGR_HOME set to the temporary home; the caller's own MQSERVER and the like removed.
    RunOptions run_options() const;
    // Sets QMGR_HOME in this process too (for tests calling the MQI library directly).
    void export_home() const;
    // The content of qmgrd.log.
    std::string log() const;
    const std::string& error() const { return error_; }
    // A TCP port for a test's listener: free to bind, outside the system's ephemeral range,
    // and reserved for this process against every other test that runs meanwhile.
    static int free_port();

private:
    std::string binDir_;
    std::string home_;
    std::string qmName_;
    std::string error_;
    pid_t pid_ = -1;
};

// Output masking for exact comparison. Each returns the text with the variable parts replaced.
// msgprobe's log time stamps "[yy/mm/dd hh:mm:ss.nnnnnnnnn" become "[TIMESTAMP".
std::string mask_log_stamps(const std::string& text);
// Every run of 48 hexadecimal digits (a MsgId, CorrelId or GroupId in hex) becomes "<ID48>".
std::string mask_hex_ids(const std::string& text);
// "Elapsed time = 0.001234 sec" becomes "Elapsed time = <ELAPSED> sec".
std::string mask_elapsed(const std::string& text);
// "pid=1234", "pid 1234", "PID(1234)" and "[1234]" forms: the number becomes "<PID>".
std::string mask_pids(const std::string& text);
// A general regular-expression replacement (ECMAScript syntax).
std::string mask_regex(const std::string& text, const std::string& pattern, const std::string& replacement);
