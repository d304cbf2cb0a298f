// Shared pieces of the MQI semantics tests: a started queue manager QM1 in a temporary home,
// MQSC against it, connections, and short helpers around MQOPEN, MQPUT, MQGET and MQINQ that
// return the reason and leave the structures for the test to look at.
#pragma once

#include "tests/support/qm_test.h"

#include <cmqc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs MQSC against the running queue manager; fails the test when a command fails.
void sem_mqsc(const std::string& script);

// Copies text into a fixed MQ character field, NUL-filled (as a C initializer leaves it).
void sem_field(char* dst, size_t n, const std::string& text);
// The text of a fixed character field without its trailing blanks and NULs.
std::string sem_text(const char* p, size_t n);
// Whether all n bytes are zero.
int sem_all_zero(const void* p, size_t n);

// One connection to QM1. Shared (MQCNO_HANDLE_SHARE_BLOCK) unless told otherwise, so that a
// test may hold several on one thread.
struct SemConn {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    explicit SemConn(int shared = 1);
    ~SemConn();
    SemConn(const SemConn&) = delete;
    SemConn& operator=(const SemConn&) = delete;
};

// The outcome of one call.
struct SemResult {
    MQLONG cc = MQCC_FAILED;
    MQLONG rc = MQRC_UNEXPECTED_ERROR;
};

// Opens an object; *od is used as given (ObjectName filled from name when not empty).
// Returns the handle (MQHO_UNUSABLE_HOBJ on failure) and the outcome in *res.
MQHOBJ sem_open(MQHCONN h, MQOD* od, MQLONG options, SemResult* res);
// Opens a queue by name. Returns the handle; the reason in *rc when given, else the test fails
// unless the open succeeded.
MQHOBJ sem_open_q(MQHCONN h, const std::string& name, MQLONG options, MQLONG* rc = nullptr,
                  MQLONG objType = MQOT_Q);
// Closes a handle with the options. Returns the reason.
MQLONG sem_close(MQHCONN h, MQHOBJ* o, MQLONG options = MQCO_NONE);

// Puts data with *md and *pmo as given (both version 2 unless the caller set them otherwise
// before). Returns the reason; the completion code in *cc when given.
MQLONG sem_put(MQHCONN h, MQHOBJ o, const std::string& data, MQMD* md, MQPMO* pmo, MQLONG* cc = nullptr);
// Puts text with the default descriptor, outside syncpoint, with pmoOptions added.
MQLONG sem_put_text(MQHCONN h, MQHOBJ o, const std::string& text, MQLONG pmoOptions = MQPMO_NO_SYNCPOINT,
                    MQMD* mdOut = nullptr);

// Gets into a buffer of bufLen bytes with *md and *gmo as given. *data receives the bytes
// returned (at most bufLen), *dataLen the message length the queue manager reported.
// Returns the reason; the completion code in *cc when given.
MQLONG sem_get(MQHCONN h, MQHOBJ o, MQMD* md, MQGMO* gmo, MQLONG bufLen, std::string* data,
               MQLONG* dataLen = nullptr, MQLONG* cc = nullptr);
// Gets (or browses) with a version-2 MQMD and MQGMO holding gmoOptions (no wait, no syncpoint
// unless given). Returns the reason; the data in *text.
MQLONG sem_get_text(MQHCONN h, MQHOBJ o, std::string* text, MQLONG gmoOptions = MQGMO_NO_SYNCPOINT,
                    MQMD* mdOut = nullptr);

// MQINQ of one integer selector. Returns the reason; the value in *value.
MQLONG sem_inq_int(MQHCONN h, MQHOBJ o, MQLONG selector, MQLONG* value);
// The current depth of a local queue (opened for inquire on a connection of its own).
MQLONG sem_depth(const std::string& queue);

// A queue manager QM1 started for each test (qmgrd with "-t 2").
class SemTest : public QmTest {
protected:
    void SetUp() override;
};
