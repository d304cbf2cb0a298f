// Shared pieces of the two-queue and attribute end-to-end tests: the queue manager of the
// put/get tests with more queues, MQSC, and direct MQI puts and gets from the test process
// (on a thread of their own, so that their connection is never the test thread's).
#pragma once

#include <string>
#include <vector>

#include <cmqc.h>

#include "tests/e2e/msgprobe_putget/putget_support.h"

// A message as the test process got it.
struct GotMessage {
    int found = 0;  // 0: the queue was empty
    MQMD md = {MQMD_DEFAULT};
    std::string data;
};

// What a direct put sets in the descriptor besides the defaults.
struct PutFields {
    MQLONG msgType = MQMT_DATAGRAM;
    MQLONG report = MQRO_NONE;
    std::string replyToQ;
    std::string replyToQMgr;
    std::string correlId;  // up to 24 bytes, zero-padded
    const char *format = MQFMT_STRING;
};

// Q1, Q2 and, for these tests, queues A, B, R1, REQ and REPLY and the model queue RMODEL.
class ReceiveTest : public PutGetTest {
protected:
    void SetUp() override;
    // Puts data to queue with fields; returns the MsgId the queue manager gave it.
    std::string put(const std::string &queue, const std::string &data, const PutFields &fields = {});
    // Gets (or with browse, browses) the first message of queue.
    GotMessage get(const std::string &queue, int browse = 0);
    // Gets every message of queue; returns their data in order.
    std::vector<std::string> drain(const std::string &queue);
    // A directory in the test's home, made empty.
    std::string make_dir(const std::string &name);
    // Writes content to path.
    static void write_file(const std::string &path, const std::string &content);
};

// The bytes of an MQ identifier field as a string.
std::string id_bytes(const MQBYTE *id, size_t length = MQ_MSG_ID_LENGTH);
