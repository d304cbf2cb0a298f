// Asynchronous put and read-ahead end to end, over local bindings and over a client channel:
// MQSTAT's summary of asynchronous puts among which some warn or fail, the order of
// asynchronous puts against MQCMIT, MQBACK and later calls, the queue's DEFPRESP, the
// identifiers the library gives asynchronous puts; read-ahead's open options against the
// queue's DEFREADA, the gets served from messages sent ahead (order, persistence, truncation,
// selection by identifier), IBM's option rules, and MQCLOSE with messages still held; and
// msgprobe's MQPMO_ASYNC_RESPONSE and MQOO_READ_AHEAD arguments.
#include "semantics_support.h"
#include "qmgr/wire/ctl_request.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// QM1 with its listener on a free port; the parameter says whether the connections of the
// test are client connections (MQSERVER) or local bindings.
class AsyncBase : public ::testing::TestWithParam<int> {
protected:
    // GoogleTest builds a new fixture object for each test, so each test gets its own queue
    // manager. The absolute depths and counts checked below rely on these queues starting empty.
    QmFixture qm;
    void SetUp() override
    {
        // MQSERVER stays unset while the queue manager is created, started and given its queues.
        // It is set at the end of SetUp, and only for parameter 1, so a test must open its SemConn
        // after SetUp for the binding to take effect.
        unsetenv("MQSERVER");
        int port = QmFixture::free_port();
        ASSERT_GT(port, 0);
        ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        // Four of these queues exist to make puts fail: QINH, QASYNC and QSYNC refuse them
        // outright, and QFULL refuses the second message. QA leads to QINH, which lets a test tell
        // the name that was opened from the name it resolved to. Q1 is deep enough that the
        // hundreds of messages put below never fill it.
        sem_mqsc("DEFINE QLOCAL(Q1) MAXDEPTH(100000)\n"
                 "DEFINE QLOCAL(QINH) PUT(DISABLED)\n"
                 "DEFINE QALIAS(QA) TARGET(QINH)\n"
                 "DEFINE QLOCAL(QFULL) MAXDEPTH(1)\n"
                 "DEFINE QLOCAL(QASYNC) DEFPRESP(ASYNC) PUT(DISABLED)\n"
                 "DEFINE QLOCAL(QSYNC) DEFPRESP(SYNC) PUT(DISABLED)\n"
                 "DEFINE QLOCAL(RAYES) DEFREADA(YES)\n"
                 "DEFINE QLOCAL(RANO) DEFREADA(NO)\n"
                 "DEFINE QLOCAL(RADIS) DEFREADA(DISABLED)\n");
        // The parameter is 0 or 1 and serves as a truth value here. The variable names the
        // channel, the transport and the address with the port in parentheses, and the final 1
        // makes setenv replace an existing value.
        if (GetParam())
            setenv("MQSERVER", ("SYSTEM.DEF.SVRCONN/TCP/127.0.0.1(" + std::to_string(port) + ")").c_str(), 1);
    }
    // The environment belongs to the whole process, so a value left behind would turn the next
    // test's connections into client connections. GoogleTest runs TearDown even when an ASSERT in
    // SetUp has failed.
    void TearDown() override { unsetenv("MQSERVER"); }
};

// Whether a connection of this process runs over the client channel now.
int client_channel_running()
{
    // Asks the queue manager itself for the channel's status instead of trusting the environment.
    // The result is exactly 0 or 1, so it can be compared with the test parameter directly.
    std::string reply, err;
    int failed = 0;
    // A request that cannot be carried out counts as no running channel.
    if (wire_ctl_mqsc("QM1", "DISPLAY CHSTATUS(SYSTEM.DEF.SVRCONN)\n", &reply, &failed, &err) != 0)
        return 0;
    return reply.find("CHANNEL(SYSTEM.DEF.SVRCONN)") != std::string::npos;
}

// The two empty classes give the put tests and the get tests separate suite names. Each suite has
// to be instantiated on its own at the end of the file.
class AsyncPut : public AsyncBase {};
class ReadAhead : public AsyncBase {};

// Supplies the last part of the test's name, so a failure shows which binding it happened on: 0
// gives Local and 1 gives Client.
std::string binding_name(const ::testing::TestParamInfo<int>& p)
{
    return p.param ? "Client" : "Local";
}

// Returns only the reason of the MQSTAT call itself. What became of the puts is in sts, whose
// CompCode and Reason describe the kept problem, so callers check the two separately.
MQLONG stat_async(MQHCONN h, MQSTS* sts)
{
    MQSTS init = {MQSTS_DEFAULT};
    // Version 2 of the structure is needed because a test reads OpenOptions, which version 1 does
    // not have. The whole structure is overwritten first, so callers may pass an uninitialised
    // one.
    init.Version = MQSTS_VERSION_2;
    *sts = init;
    MQLONG cc, rc;
    MQSTAT(h, MQSTAT_TYPE_ASYNC_ERROR, sts, &cc, &rc);
    return rc;
}

// An asynchronous put of text with a priority. Returns the reason MQPUT gave at once.
MQLONG put_async(MQHCONN h, MQHOBJ o, const std::string& text, MQLONG priority = MQPRI_PRIORITY_AS_Q_DEF,
                 MQLONG more = MQPMO_NO_SYNCPOINT, MQMD* mdOut = nullptr)
{
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.Priority = priority;
    memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    MQPMO pmo = {MQPMO_DEFAULT};
    // The caller's options are added to the asynchronous response, but passing any replaces the
    // default MQPMO_NO_SYNCPOINT. A caller that wants something extra must therefore name its
    // syncpoint option again, as the identifier test does with MQPMO_NEW_CORREL_ID.
    pmo.Options = MQPMO_ASYNC_RESPONSE | more;
    MQLONG rc = sem_put(h, o, text, &md, &pmo);
    // The descriptor is copied after the put, so it carries the identifiers filled in by the call.
    if (mdOut != nullptr)
        *mdOut = md;
    return rc;
}

// Each case sends a series of puts and then reads one summary. The counts cover all puts of the
// series, while the code, reason and names describe one problem: the first failure, or a warning
// if nothing failed.
TEST_P(AsyncPut, StatusCountsOutcomesAndKeepsTheFirstProblem)
{
    SemConn c;
    // Proves that the parameter took effect. Without this check the Client run could pass over
    // local bindings unnoticed.
    EXPECT_EQ(client_channel_running(), GetParam());
    MQHOBJ q1 = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    MQHOBJ inh = sem_open_q(c.h, "QINH", MQOO_OUTPUT);
    MQHOBJ alias = sem_open_q(c.h, "QA", MQOO_OUTPUT);
    MQHOBJ full = sem_open_q(c.h, "QFULL", MQOO_OUTPUT);
    MQHOBJ drain = sem_open_q(c.h, "QFULL", MQOO_INPUT_SHARED);
    // WARN and OK both go to Q1 and differ only in priority. The other values each select their
    // own handle.
    enum { OK, WARN, INHIBITED, ALIAS, FULL };  // what each put meets
    struct Case {
        const char* what;
        std::vector<int> puts;
        MQLONG cc, rc;
        MQLONG success, warning, failure;
        // object is the name the application opened and resolved is the queue behind it. They
        // differ only for the alias case, with QA and QINH.
        const char* object;
        const char* resolved;
    } cases[] = {
        {"all succeed", {OK, OK, OK}, MQCC_OK, MQRC_NONE, 3, 0, 0, "", ""},
        {"a warning among successes", {OK, WARN, OK}, MQCC_WARNING, MQRC_PRIORITY_EXCEEDS_MAXIMUM, 2, 1, 0, "Q1", "Q1"},
        {"a failure replaces a warning", {WARN, OK, INHIBITED}, MQCC_FAILED, MQRC_PUT_INHIBITED, 1, 1, 1, "QINH",
         "QINH"},
        {"a warning after a failure changes nothing", {INHIBITED, WARN}, MQCC_FAILED, MQRC_PUT_INHIBITED, 0, 1, 1,
         "QINH", "QINH"},
        {"the first of two failures is kept", {OK, FULL, FULL, INHIBITED}, MQCC_FAILED, MQRC_Q_FULL, 2, 0, 2, "QFULL",
         "QFULL"},
        {"an alias names the queue it resolved to", {ALIAS}, MQCC_FAILED, MQRC_PUT_INHIBITED, 0, 0, 1, "QA", "QINH"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string text;
        // QFULL holds a single message, so a message left from an earlier case would change the
        // counts. In the case OK, FULL, FULL, INHIBITED the first put to the emptied queue still
        // fits, which gives 2 successes, and the second fails with MQRC_Q_FULL. The inhibited put
        // makes 2 failures but does not replace that reason.
        while (sem_get_text(c.h, drain, &text) == MQRC_NONE) {
        }
        for (int p : k.puts) {
            // Priority 20 is above the queue manager's maximum. Such a message is still put, so it
            // counts as a warning and not as a failure.
            MQHOBJ o = p == INHIBITED ? inh : p == ALIAS ? alias : p == FULL ? full : q1;
            // Every asynchronous put returns success at once, whatever becomes of it.
            EXPECT_EQ(put_async(c.h, o, "m", p == WARN ? 20 : MQPRI_PRIORITY_AS_Q_DEF), MQRC_NONE);
        }
        MQSTS sts;
        ASSERT_EQ(stat_async(c.h, &sts), MQRC_NONE);
        EXPECT_EQ(sts.CompCode, k.cc);
        EXPECT_EQ(sts.Reason, k.rc);
        EXPECT_EQ(sts.PutSuccessCount, k.success);
        EXPECT_EQ(sts.PutWarningCount, k.warning);
        EXPECT_EQ(sts.PutFailureCount, k.failure);
        EXPECT_EQ(sem_text(sts.ObjectName, sizeof sts.ObjectName), k.object);
        EXPECT_EQ(sem_text(sts.ResolvedObjectName, sizeof sts.ResolvedObjectName), k.resolved);
        if (k.cc != MQCC_OK) {
            EXPECT_EQ(sts.ObjectType, MQOT_Q);
            // These are the options the failing handle was opened with, not those of the put.
            EXPECT_EQ(sts.OpenOptions, MQOO_OUTPUT);
        }
        // MQSTAT resets what it returned.
        ASSERT_EQ(stat_async(c.h, &sts), MQRC_NONE);
        // The second call finds a clean summary, which is also what lets the next case start
        // counting from zero on the same connection.
        EXPECT_EQ(sts.CompCode, MQCC_OK);
        EXPECT_EQ(sts.PutSuccessCount + sts.PutWarningCount + sts.PutFailureCount, 0);
    }
}

// The puts return before their outcome is known, so MQCMIT and MQBACK must take in those still
// under way. A put overtaken by the commit would show as a depth below 200, and one overtaken by
// the backout could leave a message behind.
TEST_P(AsyncPut, CommitAndBackOutIncludeEveryPutSentBeforeThem)
{
    SemConn c;
    MQHOBJ out = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(put_async(c.h, out, "c" + std::to_string(i), MQPRI_PRIORITY_AS_Q_DEF, MQPMO_SYNCPOINT), MQRC_NONE);
    MQLONG cc, rc;
    MQCMIT(c.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(sem_depth("Q1"), 200);  // committed, as seen from another connection at once
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(put_async(c.h, out, "b" + std::to_string(i), MQPRI_PRIORITY_AS_Q_DEF, MQPMO_SYNCPOINT), MQRC_NONE);
    MQBACK(c.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // The 100 backed-out messages must leave no trace, so the depth is still that of the committed
    // ones.
    EXPECT_EQ(sem_depth("Q1"), 200);
    // A synchronous get behind asynchronous puts finds them, in the order they were put.
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(put_async(c.h, out, "n" + std::to_string(i)), MQRC_NONE);
    std::string text;
    // The 250 messages are the 200 committed ones followed by the 50 put outside syncpoint. Index
    // 199 expects c199 and index 200 expects n0, so a surviving b message would break the
    // sequence.
    for (int i = 0; i < 250; i++) {
        ASSERT_EQ(sem_get_text(c.h, in, &text), MQRC_NONE) << i;
        EXPECT_EQ(text, i < 200 ? "c" + std::to_string(i) : "n" + std::to_string(i - 200));
    }
    EXPECT_EQ(sem_get_text(c.h, in, &text), MQRC_NO_MSG_AVAILABLE);
    MQSTS sts;
    ASSERT_EQ(stat_async(c.h, &sts), MQRC_NONE);
    // MQSTAT was not called in between, so the count covers all three series: 200 + 100 + 50. The
    // backed-out puts count as successes because the puts themselves worked.
    EXPECT_EQ(sts.PutSuccessCount, 350);
    EXPECT_EQ(sts.CompCode, MQCC_OK);
}

TEST_P(AsyncPut, QueueDefaultAndOptionsDecideWhetherThePutWaits)
{
    SemConn c;
    // Both queues refuse puts: a put that waits reports it, an asynchronous one does not.
    MQHOBJ async = sem_open_q(c.h, "QASYNC", MQOO_OUTPUT);
    MQHOBJ sync = sem_open_q(c.h, "QSYNC", MQOO_OUTPUT);
    struct Case {
        const char* what;
        MQHOBJ o;
        MQLONG options;
        // The reason the put returns at once. MQRC_NONE here means that the refusal is left for
        // MQSTAT to report.
        MQLONG rc;
    } cases[] = {
        {"DEFPRESP(SYNC), as the queue says", sync, MQPMO_RESPONSE_AS_Q_DEF, MQRC_PUT_INHIBITED},
        {"DEFPRESP(SYNC), asynchronous asked", sync, MQPMO_ASYNC_RESPONSE, MQRC_NONE},
        {"DEFPRESP(ASYNC), as the queue says", async, MQPMO_RESPONSE_AS_Q_DEF, MQRC_NONE},
        {"DEFPRESP(ASYNC), synchronous asked", async, MQPMO_SYNC_RESPONSE, MQRC_PUT_INHIBITED},
        {"both responses asked", async, MQPMO_SYNC_RESPONSE | MQPMO_ASYNC_RESPONSE, MQRC_OPTIONS_ERROR},
        {"a handle never opened", 77, MQPMO_ASYNC_RESPONSE, MQRC_HOBJ_ERROR},
    };
    int asyncCount = 0;
    for (const Case& k : cases) {
        // A wrong combination of options or an unknown handle is reported by the call itself, even
        // when an asynchronous response is asked for.
        EXPECT_EQ(sem_put_text(c.h, k.o, "x", MQPMO_NO_SYNCPOINT | k.options), k.rc) << k.what;
        // Counts the puts whose refusal was not reported at once, which are the second and third
        // cases. Failures returned directly by the call do not enter MQSTAT's summary.
        asyncCount += k.rc == MQRC_NONE;
    }
    // MQPUT1 asked for an asynchronous response does not wait either.
    MQOD od = {MQOD_DEFAULT};
    sem_field(od.ObjectName, sizeof od.ObjectName, "QSYNC");
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_ASYNC_RESPONSE | MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    // The cast is needed because MQPUT1 takes its buffer as a pointer to non-const data.
    MQPUT1(c.h, &od, &md, &pmo, 1, const_cast<char*>("y"), &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    MQSTS sts;
    ASSERT_EQ(stat_async(c.h, &sts), MQRC_NONE);
    // Two asynchronous cases and the MQPUT1 make 3 failures.
    EXPECT_EQ(sts.PutFailureCount, asyncCount + 1);
    EXPECT_EQ(sts.Reason, MQRC_PUT_INHIBITED);
    // The first asynchronous failure was the second case, on QSYNC. The later one on QASYNC must
    // not replace its name.
    EXPECT_EQ(sem_text(sts.ObjectName, sizeof sts.ObjectName), "QSYNC");
}

TEST_P(AsyncPut, IdentifiersGivenByTheLibraryAreUniqueAndTravelWithTheMessage)
{
    SemConn c;
    MQHOBJ out = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED);
    std::vector<std::string> msgIds, correlIds;
    std::set<std::string> seen;
    for (int i = 0; i < 300; i++) {
        MQMD md;
        ASSERT_EQ(put_async(c.h, out, "m", MQPRI_PRIORITY_AS_Q_DEF, MQPMO_NO_SYNCPOINT | MQPMO_NEW_CORREL_ID, &md),
                  MQRC_NONE);
        // Identifiers are 24 raw bytes that may contain zeros, so the strings are built with an
        // explicit length.
        std::string id(reinterpret_cast<char*>(md.MsgId), 24), corr(reinterpret_cast<char*>(md.CorrelId), 24);
        // The prefix is four characters followed by the queue manager's name, here padded to four
        // with a blank.
        EXPECT_EQ(id.substr(0, 8), "AMQ QM1 ");
        EXPECT_TRUE(seen.insert(id).second) << "MsgId given twice";
        // Both kinds of identifier go into the same set, so a CorrelId that equals an earlier
        // MsgId is caught as well.
        EXPECT_TRUE(seen.insert(corr).second) << "CorrelId given twice";
        msgIds.push_back(id);
        correlIds.push_back(corr);
    }
    // A synchronous put's identifier, generated by the queue manager, is not among them.
    MQMD syncMd;
    ASSERT_EQ(sem_put_text(c.h, out, "s", MQPMO_NO_SYNCPOINT, &syncMd), MQRC_NONE);
    EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<char*>(syncMd.MsgId), 24)).second);
    // Reads back the 300 asynchronous messages in put order and compares their identifiers with
    // those the put calls returned. The synchronous message lies behind them and is not read.
    for (size_t i = 0; i < msgIds.size(); i++) {
        MQMD md;
        std::string text;
        ASSERT_EQ(sem_get_text(c.h, in, &text, MQGMO_NO_SYNCPOINT, &md), MQRC_NONE);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(md.MsgId), 24), msgIds[i]);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(md.CorrelId), 24), correlIds[i]);
    }
}

// Puts text messages: 'n' non-persistent, 'p' persistent, in the order of kinds.
void put_kinds(MQHCONN h, const std::string& queue, const std::string& kinds, size_t len = 0)
{
    MQHOBJ o = sem_open_q(h, queue, MQOO_OUTPUT);
    for (size_t i = 0; i < kinds.size(); i++) {
        MQMD md = {MQMD_DEFAULT};
        md.Persistence = kinds[i] == 'p' ? MQPER_PERSISTENT : MQPER_NOT_PERSISTENT;
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_NO_SYNCPOINT;
        // The text is the message's position and kind, such as 0n or 2p, so a get can check order
        // and persistence at once. With len 100, 0n is followed by 98 dots.
        std::string text = std::to_string(i) + kinds[i];
        if (text.size() < len)
            text.append(len - text.size(), '.');
        ASSERT_EQ(sem_put(h, o, text, &md, &pmo), MQRC_NONE);
    }
    sem_close(h, &o);
}

TEST_P(ReadAhead, OpenOptionAndQueueDefaultDecideWhetherMessagesAreSentAhead)
{
    struct Case {
        const char* queue;
        MQLONG option;
        // Whether read-ahead is expected to be in effect. It decides both the READA value shown
        // for the handle and the depth left after the first get.
        int ahead;
    } cases[] = {
        {"RANO", MQOO_READ_AHEAD_AS_Q_DEF, 0}, {"RANO", MQOO_READ_AHEAD, 1},    {"RANO", MQOO_NO_READ_AHEAD, 0},
        {"RAYES", MQOO_READ_AHEAD_AS_Q_DEF, 1}, {"RAYES", MQOO_READ_AHEAD, 1}, {"RAYES", MQOO_NO_READ_AHEAD, 0},
        {"RADIS", MQOO_READ_AHEAD_AS_Q_DEF, 0}, {"RADIS", MQOO_READ_AHEAD, 0}, {"RADIS", MQOO_NO_READ_AHEAD, 0},
    };
    SemConn c;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.queue) + " option " + std::to_string(k.option));
        // Each queue serves three cases, and the depth checks rely on exactly five messages being
        // there.
        sem_mqsc(std::string("CLEAR QLOCAL(") + k.queue + ")\n");
        put_kinds(c.h, k.queue, "nnnnn");
        MQHOBJ in = sem_open_q(c.h, k.queue, MQOO_INPUT_SHARED | k.option);
        // The connection's status shows the handle's read-ahead.
        RunResult r;
        ASSERT_EQ(run_program(qm.bin("admprobe"), {"con", "-qm", "QM1", "handle", "OBJNAME", "READA"},
                              qm.run_options(), &r), 0);
        std::string shown = std::string("OBJNAME(") + k.queue + ") OBJTYPE(QUEUE) READA(" + (k.ahead ? "YES" : "NO") + ")";
        EXPECT_NE(r.out.find(shown), std::string::npos) << r.out << r.err;
        std::string text;
        ASSERT_EQ(sem_get_text(c.h, in, &text), MQRC_NONE);
        EXPECT_EQ(text, "0n");
        // Sent ahead, the other four have left the queue already.
        EXPECT_EQ(sem_depth(k.queue), k.ahead ? 0 : 4);
        // The remaining messages must come back in the same order whether they are held by the
        // connection or still on the queue.
        for (int i = 1; i < 5; i++) {
            ASSERT_EQ(sem_get_text(c.h, in, &text), MQRC_NONE);
            EXPECT_EQ(text, std::to_string(i) + "n");
        }
        EXPECT_EQ(sem_get_text(c.h, in, &text), MQRC_NO_MSG_AVAILABLE);
        sem_close(c.h, &in);
    }
}

TEST_P(ReadAhead, GetsKeepQueueOrderAndPersistentMessagesAreNeverSentAhead)
{
    SemConn c;
    // Persistent messages stand after a run of others, side by side, alone between two others and
    // at the very end, so batches have to stop and resume in different places.
    const std::string kinds = "nnpnnnppnpnnnnnnnnnnp";
    put_kinds(c.h, "Q1", kinds);
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_READ_AHEAD);
    for (size_t i = 0; i < kinds.size(); i++) {
        MQMD md;
        std::string text;
        ASSERT_EQ(sem_get_text(c.h, in, &text, MQGMO_NO_SYNCPOINT, &md), MQRC_NONE) << i;
        EXPECT_EQ(text, std::to_string(i) + kinds[i]);
        EXPECT_EQ(md.Persistence, kinds[i] == 'p' ? MQPER_PERSISTENT : MQPER_NOT_PERSISTENT);
        if (i == 0) {
            // The first get took the next non-persistent message along and stopped before the
            // persistent one.
            EXPECT_EQ(sem_depth("Q1"), static_cast<MQLONG>(kinds.size() - 2));
        }
    }
    // A get that waits must also end with no message once nothing is held and the queue is empty,
    // here after 100 milliseconds.
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
    gmo.WaitInterval = 100;
    MQMD md = {MQMD_DEFAULT};
    EXPECT_EQ(sem_get(c.h, in, &md, &gmo, 100, nullptr), MQRC_NO_MSG_AVAILABLE);
}

TEST_P(ReadAhead, MessagesTooLongToSendAheadStayOnTheQueue)
{
    SemConn c;
    MQHOBJ out = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    // The letters a to e fill the messages in turn, so a message out of order differs in content
    // even where the sizes are equal.
    const size_t sizes[] = {10, 10, 200000, 10, 10};
    for (size_t i = 0; i < 5; i++) {
        MQMD md = {MQMD_DEFAULT};
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_NO_SYNCPOINT;
        ASSERT_EQ(sem_put(c.h, out, std::string(sizes[i], static_cast<char>('a' + i)), &md, &pmo), MQRC_NONE);
    }
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_READ_AHEAD);
    for (size_t i = 0; i < 5; i++) {
        MQMD md = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = MQGMO_NO_WAIT | MQGMO_NO_SYNCPOINT;
        std::string data;
        // The buffer is larger than the longest message, so truncation plays no part here.
        ASSERT_EQ(sem_get(c.h, in, &md, &gmo, 300000, &data), MQRC_NONE) << i;
        EXPECT_EQ(data, std::string(sizes[i], static_cast<char>('a' + i)));
        // The long one is not sent ahead: it and what is behind it wait on the queue.
        if (i == 0) {
            // Message 0 was returned and message 1 sent ahead, which leaves the 200000-byte one
            // and the two behind it.
            EXPECT_EQ(sem_depth("Q1"), 3);
        }
    }
}

TEST_P(ReadAhead, GetOptionsFollowTheReadAheadRules)
{
    SemConn c;
    put_kinds(c.h, "Q1", "nnnnnnnnnn", 100);
    // The handle is opened for browsing too, so that the browse and lock cases meet the read-ahead
    // rules and not a missing open option.
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_READ_AHEAD);
    // The cases share one handle and depend on their order: the first fixes the options that later
    // ones try to change, and the refused calls must not use up a message. The texts therefore run
    // 0n, 1n, 2n, 2n again, then 3n.
    struct Case {
        const char* what;
        MQLONG options;
        MQLONG bufLen;
        MQLONG rc;
        const char* text;  // expected start of the data, or null
    } cases[] = {
        {"the first get fixes the options", MQGMO_NO_WAIT | MQGMO_NO_SYNCPOINT, 200, MQRC_NONE, "0n"},
        {"waiting may change", MQGMO_WAIT | MQGMO_NO_SYNCPOINT, 200, MQRC_NONE, "1n"},
        {"a buffer too short leaves the message", MQGMO_NO_WAIT | MQGMO_NO_SYNCPOINT, 10, MQRC_TRUNCATED_MSG_FAILED,
         "2n"},
        {"which a longer buffer then gets", MQGMO_NO_WAIT | MQGMO_NO_SYNCPOINT, 200, MQRC_NONE, "2n"},
        {"syncpoint is not permitted", MQGMO_SYNCPOINT, 200, MQRC_OPTIONS_ERROR, nullptr},
        {"lock is not permitted", MQGMO_LOCK | MQGMO_BROWSE_FIRST, 200, MQRC_OPTIONS_ERROR, nullptr},
        {"conversion cannot be added", MQGMO_NO_SYNCPOINT | MQGMO_CONVERT, 200, MQRC_OPTIONS_CHANGED, nullptr},
        {"truncation cannot be accepted later", MQGMO_NO_SYNCPOINT | MQGMO_ACCEPT_TRUNCATED_MSG, 200,
         MQRC_OPTIONS_CHANGED, nullptr},
        {"browsing does not see what was sent ahead", MQGMO_BROWSE_FIRST | MQGMO_NO_SYNCPOINT, 200,
         MQRC_NO_MSG_AVAILABLE, nullptr},
        {"the gets go on in order", MQGMO_NO_WAIT | MQGMO_NO_SYNCPOINT, 200, MQRC_NONE, "3n"},
    };
    for (const Case& k : cases) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.Options = k.options;
        std::string data;
        MQLONG len = 0;
        EXPECT_EQ(sem_get(c.h, in, &md, &gmo, k.bufLen, &data, &len), k.rc) << k.what;
        if (k.text != nullptr) {
            EXPECT_EQ(data.substr(0, 2), k.text) << k.what;
            // The full length is reported even when the buffer took only 10 bytes, which tells an
            // application how large its next buffer must be.
            EXPECT_EQ(len, 100) << k.what;
        }
    }
}

TEST_P(ReadAhead, SelectionByIdentifierFindsMessagesSentAheadAndOnTheQueue)
{
    SemConn c;
    MQHOBJ out = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    // Correlation identifiers A and B; the fourth message is persistent.
    const char* corr = "ABAAAB";
    for (int i = 0; i < 6; i++) {
        MQMD md = {MQMD_DEFAULT};
        md.Persistence = i == 3 ? MQPER_PERSISTENT : MQPER_NOT_PERSISTENT;
        // Fills the whole identifier with one letter, so A and B can be selected by a single
        // character below.
        memset(md.CorrelId, corr[i], sizeof md.CorrelId);
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_NO_SYNCPOINT;
        ASSERT_EQ(sem_put(c.h, out, "id" + std::to_string(i), &md, &pmo), MQRC_NONE);
    }
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_READ_AHEAD);
    // A batch holds only messages that match the selection of the get that started it. The first
    // get for A passes over message 1, which is B, takes 2 along and stops at 3, leaving 1, 3, 4
    // and 5. The get for B then returns 1 and brings 5, leaving 3 and 4.
    struct Step {
        char corr;     // 0: any message
        MQLONG rc;
        int message;   // which one it returns
        MQLONG depth;  // left on the queue after it (-1: not checked)
    } steps[] = {
        {'A', MQRC_NONE, 0, 4},   // 2 sent ahead with it; 3 is persistent and stops the batch
        {'B', MQRC_NONE, 1, 2},   // none held: from the queue, 5 sent ahead with it
        {'A', MQRC_NONE, 2, 2},   // held
        {'A', MQRC_NONE, 3, -1},  // from the queue (persistent), 4 sent ahead with it
        {'B', MQRC_NONE, 5, 0},   // held
        {'A', MQRC_NONE, 4, 0},   // held
        {0, MQRC_NO_MSG_AVAILABLE, 0, 0},
    };
    for (const Step& k : steps) {
        MQMD md = {MQMD_DEFAULT};
        // Only the CorrelId is filled in, so it alone selects the message.
        memset(md.CorrelId, k.corr, sizeof md.CorrelId);
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = MQGMO_NO_WAIT | MQGMO_NO_SYNCPOINT;
        std::string data;
        ASSERT_EQ(sem_get(c.h, in, &md, &gmo, 100, &data), k.rc) << k.message;
        if (k.rc == MQRC_NONE) {
            EXPECT_EQ(data, "id" + std::to_string(k.message));
        }
        if (k.depth >= 0) {
            EXPECT_EQ(sem_depth("Q1"), k.depth) << k.message;
        }
    }
}

TEST_P(ReadAhead, CloseLosesMessagesSentAheadUnlessItQuiesces)
{
    SemConn c;
    put_kinds(c.h, "Q1", "nnnnnn");
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_READ_AHEAD);
    std::string text;
    ASSERT_EQ(sem_get_text(c.h, in, &text), MQRC_NONE);
    MQLONG cc, rc;
    // MQCLOSE resets the handle it is given when it succeeds. Working on a copy keeps the original
    // usable and lets the test see that the handle was left alone.
    MQHOBJ keep = in;
    MQCLOSE(c.h, &keep, MQCO_QUIESCE, &cc, &rc);
    EXPECT_EQ(cc, MQCC_WARNING);
    EXPECT_EQ(rc, MQRC_READ_AHEAD_MSGS);
    EXPECT_EQ(keep, in);  // still open
    // The refused close must lose nothing: of the six messages one was read and five are held, and
    // the next of them is still delivered.
    ASSERT_EQ(sem_get_text(c.h, in, &text), MQRC_NONE);
    EXPECT_EQ(text, "1n");
    EXPECT_EQ(sem_close(c.h, &in), MQRC_NONE);
    // The four still held were non-persistent and are gone.
    EXPECT_EQ(sem_depth("Q1"), 0);
    // With nothing held, a quiescing close closes.
    put_kinds(c.h, "Q1", "n");
    in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_READ_AHEAD);
    ASSERT_EQ(sem_get_text(c.h, in, &text), MQRC_NONE);
    // The single message was already read, so there is nothing to warn about.
    EXPECT_EQ(sem_close(c.h, &in, MQCO_QUIESCE), MQRC_NONE);
}

// Runs each AsyncPut test twice, once with 0 for local bindings and once with 1 for the client
// channel.
INSTANTIATE_TEST_SUITE_P(Bindings, AsyncPut, ::testing::Values(0, 1), binding_name);
INSTANTIATE_TEST_SUITE_P(Bindings, ReadAhead, ::testing::Values(0, 1), binding_name);

// msgprobe's MQPMO_ASYNC_RESPONSE and MQOO_READ_AHEAD arguments print what the synchronous
// runs print, and move the same messages.
TEST(AsyncMsgprobe, AsynchronousPutAndReadAheadGetMatchTheSynchronousRuns)
{
    // This test does not use the fixture above, so it clears the variable itself.
    unsetenv("MQSERVER");
    QmFixture qm;
    ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
    ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
    sem_mqsc("DEFINE QLOCAL(Q1)\n");
    // Joins output, error text and exit status into one string, so a single comparison covers all
    // three. Identifiers, elapsed times and log stamps differ from run to run and are masked
    // first.
    auto run = [&](std::vector<std::string> args) {
        RunResult r;
        EXPECT_EQ(run_program(qm.bin("msgprobe"), args, qm.run_options(), &r), 0) << r.err;
        return mask_hex_ids(mask_elapsed(mask_log_stamps(r.out))) + "|" + r.err + "|" + std::to_string(r.status);
    };
    std::vector<std::string> put = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "5"};
    std::vector<std::string> get = {"-qm", "QM1", "-q", "Q1", "-r"};
    std::string syncPut = run(put);
    // This get also empties the queue again, so the depth checked after the asynchronous run
    // counts only that run's five messages.
    std::string syncGet = run(get);
    std::vector<std::string> asyncPut = put, aheadGet = get;
    asyncPut.push_back("MQPMO_ASYNC_RESPONSE");
    aheadGet.push_back("MQOO_READ_AHEAD");
    EXPECT_EQ(run(asyncPut), syncPut);
    EXPECT_EQ(sem_depth("Q1"), 5);
    EXPECT_EQ(run(aheadGet), syncGet);
    EXPECT_EQ(sem_depth("Q1"), 0);
}

}  // namespace
