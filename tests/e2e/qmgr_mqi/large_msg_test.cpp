// Large messages through the client library against a real qmgrd, over local bindings and over
// TCP: a message up to the queue's and the queue manager's MAXMSGL travels whole both ways and
// the connection goes on; a larger one fails alone with the reason IBM MQ gives (too big for the
// queue, for the queue manager, or over a client channel for the channel's negotiated
// maximum); and msgprobe can put a 4 MiB message and go on.
#include "qmgr/wire/ctl_request.h"
#include "tests/support/qm_fixture.h"

#include <cmqc.h>
#include <cmqxc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const MQLONG MB100 = 104857600;
// 4 MiB, the default limit that the cases below meet exactly and then pass by one byte, at
// 4194305.
const MQLONG MB4 = 4194304;

// How a test connects: local bindings, MQSERVER, or an MQCD with a MaxMsgLength.
enum Binding { LOCAL, MQSERVER_ENV, MQCD_DEF };

// The defaults let a brace list stop early: {MQCD_DEF} alone means the default channel with a 4
// MiB client limit. LOCAL uses neither the channel nor the length.
struct Route {
    Binding binding = LOCAL;
    std::string channel = "SYSTEM.DEF.SVRCONN";
    MQLONG cdMaxMsgLength = MB4;  // MQCD_DEF only
};

// Every test gets a queue manager of its own, so a limit altered in one test does not reach the
// next.
class LargeMsg : public ::testing::Test {
protected:
    QmFixture qm;
    int port = 0;
    void SetUp() override
    {
        unsetenv("MQSERVER");
        port = QmFixture::free_port();
        ASSERT_GT(port, 0);
        ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        qm.export_home();
        // The queue manager's limit goes up to 100 MiB so that, in most tests, the queue or the
        // channel is what refuses a message. SMALL and TEN.K have low limits, which keeps the
        // boundary cases cheap.
        mqsc("ALTER QMGR MAXMSGL(104857600)\n"
             "DEFINE QLOCAL(Q1)\n"
             "DEFINE QLOCAL(BIG) MAXMSGL(104857600)\n"
             "DEFINE QLOCAL(SMALL) MAXMSGL(1000)\n"
             "DEFINE CHANNEL(BIG.SVRCONN) CHLTYPE(SVRCONN) MAXMSGL(104857600)\n"
             "DEFINE CHANNEL(TEN.K) CHLTYPE(SVRCONN) MAXMSGL(10000)\n"
             "DEFINE CHANNEL(ANY.SIZE) CHLTYPE(SVRCONN) MAXMSGL(0)\n");
    }
    // A script can be carried out and still have a command refused, so both results are checked.
    // ASSERT leaves only this helper, and the calling test goes on.
    void mqsc(const std::string& script)
    {
        std::string reply, err;
        int failed = 0;
        ASSERT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
        ASSERT_EQ(failed, 0) << reply;
    }
    std::string conname() const { return "127.0.0.1(" + std::to_string(port) + ")"; }

    // Connects along the route. Returns the reason; *h the handle.
    MQLONG connect(const Route& route, MQHCONN* h)
    {
        char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
        MQLONG cc, rc;
        // A leftover MQSERVER would turn a local connect into a client one, so it is cleared
        // before each route and set only around the MQCONN that needs it.
        unsetenv("MQSERVER");
        if (route.binding == LOCAL) {
            MQCONN(name, h, &cc, &rc);
        } else if (route.binding == MQSERVER_ENV) {
            setenv("MQSERVER", (route.channel + "/TCP/" + conname()).c_str(), 1);
            MQCONN(name, h, &cc, &rc);
            unsetenv("MQSERVER");
        } else {
            MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
            // Names are copied without a terminator; the rest of each field keeps the fill of the
            // default structure.
            memcpy(cd.ChannelName, route.channel.data(), route.channel.size());
            std::string cn = conname();
            memcpy(cd.ConnectionName, cn.data(), cn.size());
            cd.MaxMsgLength = route.cdMaxMsgLength;
            MQCNO cno = {MQCNO_DEFAULT};
            // ClientConnPtr belongs to version 2 of the MQCNO; with version 1 the channel
            // definition would not be looked at.
            cno.Version = MQCNO_VERSION_2;
            cno.ClientConnPtr = &cd;
            MQCONNX(name, &cno, h, &cc, &rc);
        }
        return rc;
    }
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// open the test goes on with an unusable handle, and its next call fails.
MQHOBJ open_q(MQHCONN h, const char* q, MQLONG options)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, q, strlen(q));
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQLONG cc, rc;
    MQOPEN(h, &od, options, &o, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << "MQOPEN " << q;
    return o;
}

// A message body whose every byte depends on its position and on the seed.
std::vector<char> body(size_t n, int seed)
{
    std::vector<char> b(n);
    // The product alone repeats every 256 bytes. Adding i >> 16 changes the pattern in each 64 KiB
    // block, so swapped blocks show up: with seed 1, byte 0 is 1 and byte 65536 is 2.
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) + (i >> 16)) & 0xFF);
    return b;
}

// Puts outside a unit of work, so the message can be got at once without a commit.
MQLONG put(MQHCONN h, MQHOBJ o, const std::vector<char>& data)
{
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    MQPUT(h, o, &md, &pmo, static_cast<MQLONG>(data.size()), const_cast<char*>(data.data()), &cc, &rc);
    return rc;
}

// MQPUT1 opens, puts and closes in one call, so the size limits are tested without an open handle.
MQLONG put1(MQHCONN h, const char* q, const std::vector<char>& data)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, q, strlen(q));
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    MQPUT1(h, &od, &md, &pmo, static_cast<MQLONG>(data.size()), const_cast<char*>(data.data()), &cc, &rc);
    return rc;
}

// Gets the next message into a buffer of bufferLength bytes. Returns the reason; *out the data.
MQLONG get(MQHCONN h, MQHOBJ o, size_t bufferLength, std::vector<char>* out)
{
    // A new descriptor has no MsgId or CorrelId to match, so the next message on the queue is
    // taken.
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_NO_WAIT;
    out->assign(bufferLength, 0);
    MQLONG len = 0, cc, rc;
    MQGET(h, o, &md, &gmo, static_cast<MQLONG>(bufferLength), out->data(), &len, &cc, &rc);
    // The length reported is that of the whole message and can exceed the buffer when the message
    // is truncated, so the smaller of the two is kept. A failed get leaves *out empty.
    out->resize(cc == MQCC_FAILED ? 0 : static_cast<size_t>(len) < bufferLength ? static_cast<size_t>(len)
                                                                                 : bufferLength);
    return rc;
}

const char* binding_name(Binding b)
{
    // Indexed by the value of Binding, so the names must stay in the order of the enumerators.
    static const char* const NAMES[] = {"local", "MQSERVER", "MQCD"};
    return NAMES[b];
}

TEST_F(LargeMsg, FourMegabyteMessageAndTheCallsAfterIt)
{
    // The largest message of the default MAXMSGL, then small calls on the same connection and
    // on a new one: each arrives whole, over every binding.
    const Route routes[] = {{LOCAL}, {MQSERVER_ENV}, {MQCD_DEF}};
    for (const Route& route : routes) {
        SCOPED_TRACE(binding_name(route.binding));
        MQHCONN h = MQHC_UNUSABLE_HCONN;
        ASSERT_EQ(connect(route, &h), MQRC_NONE);
        MQHOBJ o = open_q(h, "Q1", MQOO_OUTPUT | MQOO_INPUT_EXCLUSIVE);
        // All three messages are on the queue before the first get, so sizes and contents must
        // come back in order; the fourth get shows that none was doubled.
        std::vector<char> big = body(static_cast<size_t>(MB4), 1), small = body(300, 2), tiny = body(40, 3);
        ASSERT_EQ(put(h, o, big), MQRC_NONE);
        ASSERT_EQ(put(h, o, small), MQRC_NONE);
        ASSERT_EQ(put(h, o, tiny), MQRC_NONE);
        std::vector<char> got;
        // The buffer is exactly as long as the message, the tightest size that still succeeds.
        ASSERT_EQ(get(h, o, static_cast<size_t>(MB4), &got), MQRC_NONE);
        EXPECT_TRUE(got == big);
        ASSERT_EQ(get(h, o, 1000, &got), MQRC_NONE);
        EXPECT_TRUE(got == small);
        ASSERT_EQ(get(h, o, 1000, &got), MQRC_NONE);
        EXPECT_TRUE(got == tiny);
        EXPECT_EQ(get(h, o, 1000, &got), MQRC_NO_MSG_AVAILABLE);
        MQLONG cc, rc;
        MQDISC(&h, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
        // The queue manager is still there for a new connection.
        ASSERT_EQ(connect(route, &h), MQRC_NONE);
        MQDISC(&h, &cc, &rc);
    }
}

TEST_F(LargeMsg, HundredMegabyteMessageRoundTrip)
{
    // A message of the largest MAXMSGL there is, on a queue that allows it, locally and over a
    // channel whose negotiated maximum allows it.
    const Route routes[] = {{LOCAL}, {MQSERVER_ENV, "BIG.SVRCONN"}, {MQCD_DEF, "ANY.SIZE", MB100}};
    // Built once outside the loop, since the same 100 MiB serve all the routes.
    std::vector<char> big = body(static_cast<size_t>(MB100), 7);
    for (const Route& route : routes) {
        SCOPED_TRACE(binding_name(route.binding));
        MQHCONN h = MQHC_UNUSABLE_HCONN;
        ASSERT_EQ(connect(route, &h), MQRC_NONE);
        MQHOBJ o = open_q(h, "BIG", MQOO_OUTPUT | MQOO_INPUT_EXCLUSIVE);
        ASSERT_EQ(put(h, o, big), MQRC_NONE);
        std::vector<char> got;
        ASSERT_EQ(get(h, o, static_cast<size_t>(MB100), &got), MQRC_NONE);
        EXPECT_TRUE(got == big);
        // A ten-byte message straight after the large one shows that the connection is still in
        // step.
        ASSERT_EQ(put(h, o, body(10, 8)), MQRC_NONE);
        ASSERT_EQ(get(h, o, 100, &got), MQRC_NONE);
        EXPECT_TRUE(got == body(10, 8));
        MQLONG cc, rc;
        MQDISC(&h, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
    }
}

enum Call { PUT, PUT1, GET };

// For a GET case, length sizes only the buffer. The message itself has 20 bytes, so a refusal can
// come only from the buffer length.
struct SizeCase {
    const char* name;
    Route route;
    const char* queue;
    Call call;
    size_t length;   // data length of a put, buffer length of a get
    MQLONG reason;
};

TEST_F(LargeMsg, MessagesAboveTheLimitsFailAloneWithIbmReasons)
{
    // Cases sit on both sides of a limit, such as 1000 and 1001 or 10000 and 10001. Over a channel
    // the smaller of the two maximums counts: an MQCD of 5000 against a channel of 100 MiB refuses
    // 5001, and an MQCD of 100 MiB against the default channel refuses 4 MiB + 1.
    const SizeCase cases[] = {
        {"queue's MAXMSGL exactly", {LOCAL}, "SMALL", PUT, 1000, MQRC_NONE},
        {"above the queue's MAXMSGL", {LOCAL}, "SMALL", PUT, 1001, MQRC_MSG_TOO_BIG_FOR_Q},
        {"above the queue's MAXMSGL, MQPUT1", {LOCAL}, "SMALL", PUT1, 1001, MQRC_MSG_TOO_BIG_FOR_Q},
        {"above the queue's MAXMSGL over a channel", {MQCD_DEF}, "SMALL", PUT, 1001, MQRC_MSG_TOO_BIG_FOR_Q},
        {"channel's MAXMSGL exactly", {MQCD_DEF}, "Q1", PUT, static_cast<size_t>(MB4), MQRC_NONE},
        {"above the MQCD's MaxMsgLength", {MQCD_DEF, "BIG.SVRCONN"}, "BIG", PUT, static_cast<size_t>(MB4) + 1,
         MQRC_DATA_LENGTH_ERROR},
        {"above the SVRCONN's MAXMSGL", {MQCD_DEF, "SYSTEM.DEF.SVRCONN", MB100}, "BIG", PUT,
         static_cast<size_t>(MB4) + 1, MQRC_DATA_LENGTH_ERROR},
        {"above the SVRCONN's MAXMSGL, MQPUT1", {MQCD_DEF, "SYSTEM.DEF.SVRCONN", MB100}, "BIG", PUT1,
         static_cast<size_t>(MB4) + 1, MQRC_DATA_LENGTH_ERROR},
        {"above the SVRCONN's MAXMSGL, MQSERVER", {MQSERVER_ENV, "TEN.K"}, "BIG", PUT, 10001, MQRC_DATA_LENGTH_ERROR},
        {"SVRCONN's MAXMSGL exactly, MQSERVER", {MQSERVER_ENV, "TEN.K"}, "BIG", PUT, 10000, MQRC_NONE},
        {"MQCD's smaller MaxMsgLength", {MQCD_DEF, "BIG.SVRCONN", 5000}, "BIG", PUT, 5001, MQRC_DATA_LENGTH_ERROR},
        {"get buffer above the channel's maximum", {MQCD_DEF}, "Q1", GET, static_cast<size_t>(MB4) + 1,
         MQRC_DATA_LENGTH_ERROR},
        {"get buffer of the channel's maximum", {MQCD_DEF}, "Q1", GET, static_cast<size_t>(MB4), MQRC_NONE},
        {"get buffer above the MQSERVER channel's maximum", {MQSERVER_ENV, "TEN.K"}, "Q1", GET, 10001,
         MQRC_DATA_LENGTH_ERROR},
        {"large get buffer locally", {LOCAL}, "Q1", GET, static_cast<size_t>(MB100), MQRC_NONE},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MQHCONN h = MQHC_UNUSABLE_HCONN;
        ASSERT_EQ(connect(c.route, &h), MQRC_NONE);
        MQHOBJ o = open_q(h, c.queue, MQOO_OUTPUT | MQOO_INPUT_SHARED);
        std::vector<char> got;
        MQLONG rc = MQRC_NONE;
        if (c.call == GET) {
            ASSERT_EQ(put(h, o, body(20, 4)), MQRC_NONE);
            rc = get(h, o, c.length, &got);
            // A refused get leaves the message where it was.
            if (rc != MQRC_NONE) {
                EXPECT_EQ(get(h, o, 100, &got), MQRC_NONE);
            }
            // Holds on both paths: got was filled by the first get, or by the second one after a
            // refusal.
            EXPECT_TRUE(got == body(20, 4));
        } else {
            std::vector<char> data = body(c.length, 5);
            rc = c.call == PUT ? put(h, o, data) : put1(h, c.queue, data);
            // A message that was accepted is taken off again here, because the check at the end of
            // the loop needs an empty queue.
            if (rc == MQRC_NONE) {
                ASSERT_EQ(get(h, o, c.length, &got), MQRC_NONE);
                EXPECT_TRUE(got == data);
            }
        }
        // Must come before MQDISC, which reuses rc.
        EXPECT_EQ(rc, c.reason);
        // The failure was the call's alone: the connection goes on, and nothing was left behind.
        ASSERT_EQ(put(h, o, body(5, 6)), MQRC_NONE);
        ASSERT_EQ(get(h, o, 100, &got), MQRC_NONE);
        EXPECT_TRUE(got == body(5, 6));
        EXPECT_EQ(get(h, o, 100, &got), MQRC_NO_MSG_AVAILABLE);
        MQLONG cc;
        MQDISC(&h, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
    }
}

TEST_F(LargeMsg, AboveTheQueueManagersMaxMsgLength)
{
    // 32768 is below the 4 MiB of Q1, so a message of 32769 bytes breaks the queue manager's limit
    // only and the reason is unambiguous.
    mqsc("ALTER QMGR MAXMSGL(32768)\n");
    const Route routes[] = {{LOCAL}, {MQCD_DEF}};
    for (const Route& route : routes) {
        SCOPED_TRACE(binding_name(route.binding));
        MQHCONN h = MQHC_UNUSABLE_HCONN;
        ASSERT_EQ(connect(route, &h), MQRC_NONE);
        MQHOBJ o = open_q(h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
        EXPECT_EQ(put(h, o, body(32769, 1)), MQRC_MSG_TOO_BIG_FOR_Q_MGR);
        EXPECT_EQ(put1(h, "Q1", body(32769, 1)), MQRC_MSG_TOO_BIG_FOR_Q_MGR);
        // The two refused puts left nothing on the queue, so the get below must return this
        // message, exactly at the limit.
        EXPECT_EQ(put(h, o, body(32768, 1)), MQRC_NONE);
        std::vector<char> got;
        EXPECT_EQ(get(h, o, 40000, &got), MQRC_NONE);
        EXPECT_TRUE(got == body(32768, 1));
        MQLONG cc, rc;
        MQDISC(&h, &cc, &rc);
    }
}

TEST_F(LargeMsg, NegativeMaxMsgLengthIsABadChannelDefinition)
{
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    // The refused connect leaves nothing to disconnect, so the same variable serves the next
    // attempt.
    EXPECT_EQ(connect({MQCD_DEF, "SYSTEM.DEF.SVRCONN", -1}, &h), MQRC_CD_ERROR);
    EXPECT_EQ(connect({MQCD_DEF, "SYSTEM.DEF.SVRCONN", 0}, &h), MQRC_NONE) << "0 sets no limit of the client's";
    MQHOBJ o = open_q(h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    // One byte over 4 MiB is too much for Q1 as well; the expected reason shows that the channel's
    // limit is applied first.
    EXPECT_EQ(put(h, o, body(static_cast<size_t>(MB4) + 1, 1)), MQRC_DATA_LENGTH_ERROR) << "the channel's holds";
    MQLONG cc, rc;
    MQDISC(&h, &cc, &rc);
}

TEST_F(LargeMsg, MsgprobePutsFourMegabytesAndGoesOn)
{
    RunResult put4;
    ASSERT_EQ(run_program(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-m", "a", "-l", "4194304"},
                          qm.run_options(), &put4),
              0);
    // The put line echoes only the first 128 characters, the "a" and 127 dots, while the length is
    // reported in full. Time stamps and elapsed time are masked because they differ from run to
    // run.
    EXPECT_EQ(mask_elapsed(mask_log_stamps(put4.out)),
              "[TIMESTAMP] 1: message length: 4194304 put message: a" + std::string(127, '.') +
                  "\nElapsed time = <ELAPSED> sec\n");
    EXPECT_EQ(put4.err, "");
    EXPECT_EQ(put4.status, 0);
    RunResult after;
    // Puts a one-byte message behind the large one, so the get run below must return both in this
    // order.
    ASSERT_EQ(run_program(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-m", "b"}, qm.run_options(), &after), 0);
    EXPECT_EQ(mask_elapsed(mask_log_stamps(after.out)),
              "[TIMESTAMP] 1: message length: 1 put message: b\nElapsed time = <ELAPSED> sec\n");
    EXPECT_EQ(after.err, "");
    EXPECT_EQ(after.status, 0);
    RunResult got;
    ASSERT_EQ(run_program(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-r", "-sz", "4194304", "-ds", "1"},
                          qm.run_options(), &got),
              0);
    EXPECT_EQ(mask_elapsed(mask_log_stamps(got.out)),
              "[TIMESTAMP] 1: message length: 4194304 get message : a\n"
              "[TIMESTAMP] 2: message length: 1 get message : b\n"
              "Elapsed time = <ELAPSED> sec\n");
    // The get run goes on until the queue is empty, so reason 2033 and exit status 2 are its
    // normal end here.
    EXPECT_EQ(got.err, "no message available : Q1 CompCd=02 ReasonCd=2033\n");
    EXPECT_EQ(got.status, 2);
}

}  // namespace
