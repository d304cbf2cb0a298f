// Shared pieces of the put and get end-to-end tests: a started queue manager QM1 with the
// test queues, running msgprobe against it, the masks of the variable parts of its output,
// and the expected text of the verbose displays.
#pragma once

#include <string>
#include <vector>

#include "tests/support/qm_test.h"

// Log time stamps, elapsed seconds, generated ids (MsgId, CorrelId, GroupId, MsgToken), put
// dates and times and the user identifier masked.
std::string mask_putget(const std::string &text);

// The masked MQMD display of a message put by msgprobe to a local queue: the version-1 line,
// a blank line, the version-2 line and a blank line. format is the 8-character Format,
// ccsid the CodedCharSetId.
std::string md_display(const std::string &format, int ccsid = 1208, int msgFlags = 0,
                       int offset = 0, int msgSeqNumber = 1);

// The one-line hexadecimal dump of text (at most 16 bytes, single-byte locale), newline
// included.
std::string dump_line(const std::string &text);

// A queue manager QM1 with local queues Q1 and Q2, a transmission queue XQ and a remote queue
// RQ that leads to it, started in a temporary home.
// msgprobe (QmTest::msgprobe) runs in the C locale.
class PutGetTest : public QmTest {
protected:
    void SetUp() override;

    // Runs msgprobe with args in the locale named by locale (LC_ALL).
    RunResult msgprobe_in(const std::string &locale, const std::vector<std::string> &args);
    // Puts each text to Q1 with msgprobe, CCSID 1208 so that the descriptors shown are fixed.
    void put_texts(const std::vector<std::string> &texts);
};
