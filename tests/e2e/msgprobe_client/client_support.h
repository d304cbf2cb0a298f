// Shared pieces of msgprobe's client end-to-end tests: a started queue manager QM1 with its
// TCP listener on a free port and a queue Q1, running msgprobe against it with extra
// environment entries, the masks of its variable output, and a put of raw message bytes from
// this process through the client library over the listener.
#pragma once

#include <cmqc.h>

#include <string>
#include <vector>

#include "tests/support/qm_test.h"

// mask_run, and the variable fields of a message descriptor display (MsgId, CorrelId,
// GroupId, AccountingToken, UserIdentifier, PutDate and PutTime) masked.
std::string mask_browse(const std::string &text);

// The two lines a failed connect writes to standard error.
std::string connect_failure(const char *call, int reason, const std::string &qm = "QM1");

// The masked verbose display of the descriptor of a message put by put_bytes: the version-1
// line, a blank line, the version-2 line and a blank line. With hex, Report and MsgFlags are
// shown as hexadecimal digits, as the hex display style (-hex) shows them.
std::string md_display(const std::string &format, int encoding, int ccsid, int hex = 0);

// QM1 (not the default queue manager) with a queue Q1. msgprobe (QmTest::msgprobe) runs in
// the C locale with the extra environment entries given.
class ClientRun : public QmTest {
protected:
    void SetUp() override;

    // Puts data to Q1 from this process over the client channel SYSTEM.DEF.SVRCONN, with the
    // descriptor's Format, Encoding and CodedCharSetId as given. Fails the test on a failure.
    void put_bytes(const std::string &data, const char *format, MQLONG encoding, MQLONG ccsid);
    // The current depth of Q1 (-1 when it cannot be asked), through qmgrctl: with
    // authentication on the test process cannot connect.
    int depth() { return mqsc_depth("Q1"); }
};
