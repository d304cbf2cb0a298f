// Shared pieces of msgprobe's client end-to-end tests: a started queue manager QM1 with its
// TCP listener on a free port and a queue Q1, running msgprobe against it with extra
// environment entries, the masks of its variable output, and a put of raw message bytes from
// this process through the client library over the listener.
#pragma once

#include <gtest/gtest.h>

#include <cmqc.h>

#include <string>
#include <vector>

#include "tests/support/qm_fixture.h"

// Log time stamps, elapsed seconds and thread ids masked.
std::string mask_run(const std::string &text);

// mask_run, and the variable fields of a message descriptor display (MsgId, CorrelId,
// GroupId, AccountingToken, UserIdentifier, PutDate and PutTime) masked.
std::string mask_browse(const std::string &text);

// The "Elapsed time" line, masked.
extern const std::string ELAPSED;

// The two lines a failed connect writes to standard error.
std::string connect_failure(const char *call, int reason, const std::string &qm = "QM1");

// The masked verbose display of the descriptor of a message put by put_bytes: the version-1
// line, a blank line, the version-2 line and a blank line. With hex, Report and MsgFlags are
// shown as hexadecimal digits, as the hex display style (-hex) shows them.
std::string md_display(const std::string &format, int encoding, int ccsid, int hex = 0);

class ClientRun : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs msgprobe with args and the extra "NAME=VALUE" environment entries, in the C locale.
    RunResult msgprobe(const std::vector<std::string> &args,
                       const std::vector<std::string> &env = {});
    // Runs MQSC commands on QM1; fails the test when one fails.
    void mqsc(const std::string &commands);
    // Sets a password for user with qmgrctl passwd, which turns client authentication on.
    void passwd(const std::string &user, const std::string &password);
    // Puts data to Q1 from this process over the client channel SYSTEM.DEF.SVRCONN, with the
    // descriptor's Format, Encoding and CodedCharSetId as given. Fails the test on a failure.
    void put_bytes(const std::string &data, const char *format, MQLONG encoding, MQLONG ccsid);
    // The current depth of Q1 (-1 when it cannot be asked).
    int depth();

    // The listener's connection name, "127.0.0.1(port)".
    std::string conname() const;

    QmFixture qm;
    int port = 0;
};
