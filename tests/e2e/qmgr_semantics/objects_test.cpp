// MQOPEN and MQCLOSE end to end: every kind of object and how it resolves, unknown objects,
// dynamic queues made from model queues, input sharing, put and get inhibition, the depth and
// length limits, and distribution lists with their object, response and put-message records.
#include "semantics_support.h"

#include <cstring>
#include <chrono>
#include <thread>

namespace {

// Waits, about 30 seconds at most, until a queue has an opener for input (the other thread's
// get is in place). Returns whether it has.
bool wait_for_input_opener(MQHCONN h, MQHOBJ q)
{
    // The queue handle must have been opened with MQOO_INQUIRE. A failed inquiry is treated like a
    // count of zero and tried again, so a bad handle shows itself only as false after the whole
    // wait.
    for (int i = 0; i < 3000; i++) {
        MQLONG n = 0;
        // The count goes up with the open, which the getter makes just before its get. True
        // therefore doesn't prove that the get is already waiting, but a get issued after the
        // inhibit is expected to end with the same MQRC_GET_INHIBITED.
        if (sem_inq_int(h, q, MQIA_OPEN_INPUT_COUNT, &n) == MQRC_NONE && n > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Callers check this with EXPECT, so a timeout is recorded and the test still goes on to join
    // its waiting thread.
    return false;
}

// Fixture that gives each test the same small set of objects; tests add their own queues on top
// with sem_mqsc.
class Objects : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        // AQ.BAD names a target that is deliberately never defined: the definition is accepted and
        // the error appears only at open. XQ has two uses, as the transmission queue named by RQ
        // and as a queue manager name that resolves to a transmission queue.
        sem_mqsc("DEFINE QLOCAL(LQ)\n"
                 "DEFINE QALIAS(AQ) TARGET(LQ)\n"
                 "DEFINE QALIAS(AQ.BAD) TARGET(NOSUCH)\n"
                 "DEFINE QALIAS(AQ.PUTOFF) TARGET(LQ) PUT(DISABLED)\n"
                 "DEFINE QLOCAL(XQ) USAGE(XMITQ)\n"
                 "DEFINE QREMOTE(RQ) RNAME(TQ) RQMNAME(QMR) XMITQ(XQ)\n"
                 "DEFINE NAMELIST(NL1) NAMES(A,B)\n"
                 "DEFINE PROCESS(PR1) APPLICID('/bin/app')\n");
    }
};

// Each row is one open with its expected completion code, reason and resolved names. RQ resolves
// to its remote names, TQ at QMR. FAR.Q at XQ keeps its name, because XQ is found as a
// transmission queue, while LQ at QMX fails because no such queue or manager is defined.
TEST_F(Objects, OpenResolvesEveryKindOfObject)
{
    SemConn c;
    struct Case {
        MQLONG objType;
        const char* name;
        const char* qmgr;
        MQLONG options;
        MQLONG cc, rc;
        const char* resolvedQ;      // checked when not null
        const char* resolvedQMgr;   // checked when not null
    } cases[] = {
        {MQOT_Q, "LQ", "", MQOO_OUTPUT | MQOO_INPUT_SHARED, MQCC_OK, MQRC_NONE, "LQ", "QM1"},
        {MQOT_Q, "LQ", "QM1", MQOO_OUTPUT, MQCC_OK, MQRC_NONE, "LQ", "QM1"},
        {MQOT_Q, "AQ", "", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE, MQCC_OK, MQRC_NONE, "LQ", "QM1"},
        {MQOT_Q, "AQ.BAD", "", MQOO_OUTPUT, MQCC_FAILED, MQRC_UNKNOWN_ALIAS_BASE_Q, nullptr, nullptr},
        {MQOT_Q, "RQ", "", MQOO_OUTPUT, MQCC_OK, MQRC_NONE, "TQ", "QMR"},
        {MQOT_Q, "RQ", "", MQOO_INPUT_SHARED, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE, nullptr, nullptr},
        {MQOT_Q, "FAR.Q", "XQ", MQOO_OUTPUT, MQCC_OK, MQRC_NONE, "FAR.Q", "XQ"},
        {MQOT_Q, "LQ", "QMX", MQOO_OUTPUT, MQCC_FAILED, MQRC_UNKNOWN_REMOTE_Q_MGR, nullptr, nullptr},
        {MQOT_Q, "NOSUCH", "", MQOO_OUTPUT, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME, nullptr, nullptr},
        {MQOT_Q, "NOSUCH", "", MQOO_INQUIRE, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME, nullptr, nullptr},
        {MQOT_Q, "LQ", "", 0, MQCC_FAILED, MQRC_OPTIONS_ERROR, nullptr, nullptr},
        {MQOT_Q, "LQ", "", MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE, MQCC_FAILED, MQRC_OPTIONS_ERROR, nullptr,
         nullptr},
        {MQOT_NAMELIST, "NL1", "", MQOO_INQUIRE, MQCC_OK, MQRC_NONE, nullptr, nullptr},
        {MQOT_NAMELIST, "NL1", "", MQOO_OUTPUT, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE, nullptr, nullptr},
        {MQOT_NAMELIST, "NONL", "", MQOO_INQUIRE, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME, nullptr, nullptr},
        {MQOT_PROCESS, "PR1", "", MQOO_INQUIRE, MQCC_OK, MQRC_NONE, nullptr, nullptr},
        {MQOT_PROCESS, "PR1", "", MQOO_INPUT_SHARED, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE, nullptr, nullptr},
        {MQOT_PROCESS, "NOPR", "", MQOO_INQUIRE, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME, nullptr, nullptr},
        {MQOT_Q_MGR, "", "", MQOO_INQUIRE, MQCC_OK, MQRC_NONE, nullptr, nullptr},
        {MQOT_Q_MGR, "QM1", "", MQOO_INQUIRE, MQCC_OK, MQRC_NONE, nullptr, nullptr},
        {MQOT_Q_MGR, "OTHER", "", MQOO_INQUIRE, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME, nullptr, nullptr},
        {MQOT_Q_MGR, "", "", MQOO_SET, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE, nullptr, nullptr},
        {99, "LQ", "", MQOO_INQUIRE, MQCC_FAILED, MQRC_OBJECT_TYPE_ERROR, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        std::string what = std::string(k.name) + "@" + k.qmgr + " type " + std::to_string(k.objType) +
                           " options " + std::to_string(k.options);
        // A fresh descriptor for each row, since the open writes resolved names back into it and
        // values from one row must not reach the next.
        MQOD od = {MQOD_DEFAULT};
        // The resolved name fields belong to version 3 of the MQOD; with the default version 1
        // they would not be filled in.
        od.Version = MQOD_VERSION_3;
        od.ObjectType = k.objType;
        sem_field(od.ObjectName, sizeof od.ObjectName, k.name);
        sem_field(od.ObjectQMgrName, sizeof od.ObjectQMgrName, k.qmgr);
        SemResult res;
        MQHOBJ o = sem_open(c.h, &od, k.options, &res);
        EXPECT_EQ(res.cc, k.cc) << what;
        EXPECT_EQ(res.rc, k.rc) << what;
        if (k.resolvedQ != nullptr) {
            EXPECT_EQ(sem_text(od.ResolvedQName, 48), k.resolvedQ) << what;
        }
        if (k.resolvedQMgr != nullptr) {
            EXPECT_EQ(sem_text(od.ResolvedQMgrName, 48), k.resolvedQMgr) << what;
        }
        // Both outcomes pin the handle: a failed open must leave the unusable value, and a good
        // one must yield a handle that closes without error.
        if (res.cc == MQCC_FAILED) {
            EXPECT_EQ(o, MQHO_UNUSABLE_HOBJ) << what;
        } else {
            EXPECT_EQ(sem_close(c.h, &o), MQRC_NONE) << what;
        }
    }
    // A message put through the alias lands on its target.
    MQHOBJ a = sem_open_q(c.h, "AQ", MQOO_OUTPUT);
    // The rows above only open and close objects, so LQ is still empty and the get below can
    // return nothing but this message.
    ASSERT_EQ(sem_put_text(c.h, a, "via alias"), MQRC_NONE);
    MQHOBJ l = sem_open_q(c.h, "LQ", MQOO_INPUT_SHARED);
    std::string t;
    ASSERT_EQ(sem_get_text(c.h, l, &t), MQRC_NONE);
    EXPECT_EQ(t, "via alias");
}

// Opening a model queue creates a new queue. Each row checks the created name, its definition
// type, how it takes a persistent message, the refusal of a duplicate name, and what is left after
// the close.
TEST_F(Objects, ModelQueuesMakeDynamicQueuesNamedFromDynamicQName)
{
    sem_mqsc("DEFINE QMODEL(PERM.MODEL) DEFTYPE(PERMDYN)\n");
    struct Case {
        const char* model;
        const char* dynamicName;   // null: the MQOD default ("AMQ.*")
        const char* prefix;        // the created name starts with it
        int exact;                 // the name is exactly the prefix
        MQLONG defType;
    } cases[] = {
        {"SYSTEM.DEFAULT.MODEL.QUEUE", nullptr, "AMQ.", 0, MQQDT_TEMPORARY_DYNAMIC},
        {"SYSTEM.DEFAULT.MODEL.QUEUE", "MYAPP.*", "MYAPP.", 0, MQQDT_TEMPORARY_DYNAMIC},
        {"PERM.MODEL", "APP.*", "APP.", 0, MQQDT_PERMANENT_DYNAMIC},
        {"PERM.MODEL", "APP.EXACT.NAME", "APP.EXACT.NAME", 1, MQQDT_PERMANENT_DYNAMIC},
    };
    // Names from earlier rows, including those of queues already gone, so that a generated name
    // that comes back is noticed.
    std::vector<std::string> seen;
    for (const Case& k : cases) {
        std::string what = std::string(k.model) + " " + (k.dynamicName ? k.dynamicName : "(default)");
        SemConn c;
        MQOD od = {MQOD_DEFAULT};
        od.Version = MQOD_VERSION_3;  // for ResolvedQName
        sem_field(od.ObjectName, 48, k.model);
        if (k.dynamicName != nullptr)
            sem_field(od.DynamicQName, 48, k.dynamicName);
        SemResult res;
        // Output is for the put below, inquire for the definition type; exclusive input also works
        // because the queue is new and has no other opener.
        MQHOBJ o = sem_open(c.h, &od, MQOO_OUTPUT | MQOO_INPUT_EXCLUSIVE | MQOO_INQUIRE, &res);
        ASSERT_EQ(res.rc, MQRC_NONE) << what;
        // On success the open replaces the model's name in ObjectName with the name of the queue
        // it made.
        std::string name = sem_text(od.ObjectName, 48);
        EXPECT_EQ(name.compare(0, strlen(k.prefix), k.prefix), 0) << what << ": " << name;
        // An asterisk ends the fixed part and the queue manager fills in the rest, so "MYAPP.*"
        // must give something longer than "MYAPP.". A name without an asterisk, such as
        // APP.EXACT.NAME, is used as it is.
        if (k.exact) {
            EXPECT_EQ(name, k.prefix) << what;
        } else {
            EXPECT_GT(name.size(), strlen(k.prefix)) << what;
        }
        EXPECT_EQ(sem_text(od.ResolvedQName, 48), name) << what;
        for (const std::string& s : seen)
            EXPECT_NE(s, name) << what << ": every dynamic queue has a name of its own";
        seen.push_back(name);
        MQLONG defType = -1;
        EXPECT_EQ(sem_inq_int(c.h, o, MQIA_DEFINITION_TYPE, &defType), MQRC_NONE) << what;
        EXPECT_EQ(defType, k.defType) << what;
        MQMD md = {MQMD_DEFAULT};
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_NO_SYNCPOINT;
        // Persistence separates the two kinds: a temporary queue refuses the message, while a
        // permanent one keeps it. That kept message is what makes the plain delete further down
        // fail.
        md.Persistence = MQPER_PERSISTENT;
        EXPECT_EQ(sem_put(c.h, o, "p", &md, &pmo),
                  k.defType == MQQDT_TEMPORARY_DYNAMIC ? MQRC_PERSISTENT_NOT_ALLOWED : MQRC_NONE)
            << what;
        // The same name again is refused while the queue exists.
        MQOD again = {MQOD_DEFAULT};
        // The full generated name goes into DynamicQName without an asterisk, so the queue manager
        // can't choose another one and has to report the clash.
        sem_field(again.ObjectName, 48, k.model);
        sem_field(again.DynamicQName, 48, name);
        MQHOBJ o2 = sem_open(c.h, &again, MQOO_OUTPUT, &res);
        EXPECT_EQ(res.rc, MQRC_OBJECT_ALREADY_EXISTS) << what;
        EXPECT_EQ(o2, MQHO_UNUSABLE_HOBJ) << what;
        EXPECT_EQ(sem_close(c.h, &o), MQRC_NONE) << what;
        // A temporary queue goes with its close; a permanent one stays until deleted.
        MQLONG rc;
        MQHOBJ byName = sem_open_q(c.h, name, MQOO_INPUT_SHARED, &rc);
        if (k.defType == MQQDT_TEMPORARY_DYNAMIC) {
            EXPECT_EQ(rc, MQRC_UNKNOWN_OBJECT_NAME) << what;
        } else {
            ASSERT_EQ(rc, MQRC_NONE) << what;
            // The message put above is still on the queue, so MQCO_DELETE is refused. The handle
            // stays usable after that refusal, which is why the same one can be closed again with
            // MQCO_DELETE_PURGE, discarding the message.
            EXPECT_EQ(sem_close(c.h, &byName, MQCO_DELETE), MQRC_Q_NOT_EMPTY) << what;
            EXPECT_EQ(sem_close(c.h, &byName, MQCO_DELETE_PURGE), MQRC_NONE) << what;
            sem_open_q(c.h, name, MQOO_INQUIRE, &rc);
            EXPECT_EQ(rc, MQRC_UNKNOWN_OBJECT_NAME) << what;
        }
    }
    // A temporary dynamic queue also ends with the connection that made it.
    std::string name;
    {
        SemConn c;
        MQOD od = {MQOD_DEFAULT};
        sem_field(od.ObjectName, 48, "SYSTEM.DEFAULT.MODEL.QUEUE");
        SemResult res;
        // The handle is not kept and never closed, so the queue's end has to come from the
        // connection going away at the close of this block.
        sem_open(c.h, &od, MQOO_INPUT_EXCLUSIVE, &res);
        ASSERT_EQ(res.rc, MQRC_NONE);
        // Copied to the outer string now, because the descriptor goes out of scope together with
        // the connection.
        name = sem_text(od.ObjectName, 48);
    }
    SemConn d;
    MQLONG rc;
    sem_open_q(d.h, name, MQOO_INQUIRE, &rc);
    EXPECT_EQ(rc, MQRC_UNKNOWN_OBJECT_NAME);
    // Closing a predefined queue with MQCO_DELETE is not allowed.
    MQHOBJ l = sem_open_q(d.h, "LQ", MQOO_OUTPUT);
    EXPECT_EQ(sem_close(d.h, &l, MQCO_DELETE), MQRC_OPTION_NOT_VALID_FOR_TYPE);
}

// Two connections open the same queue in turn, and the table gives the reason for the second open.
// MQOO_INPUT_AS_Q_DEF takes its mode from DEFSOPT, so on DEFX it means exclusive. NOSHARE refuses
// a second shared opener. Browse, output and inquire are not input, so they neither block nor are
// blocked by an exclusive open.
TEST_F(Objects, SharedAndExclusiveInput)
{
    sem_mqsc("DEFINE QLOCAL(SH)\nDEFINE QLOCAL(NOSH) NOSHARE\nDEFINE QLOCAL(DEFX) DEFSOPT(EXCL)\n");
    struct Case {
        const char* queue;
        MQLONG first, second;
        MQLONG rc;  // of the second open, made by another connection
    } cases[] = {
        {"SH", MQOO_INPUT_SHARED, MQOO_INPUT_SHARED, MQRC_NONE},
        {"SH", MQOO_INPUT_AS_Q_DEF, MQOO_INPUT_AS_Q_DEF, MQRC_NONE},
        {"SH", MQOO_INPUT_SHARED, MQOO_INPUT_EXCLUSIVE, MQRC_OBJECT_IN_USE},
        {"SH", MQOO_INPUT_EXCLUSIVE, MQOO_INPUT_SHARED, MQRC_OBJECT_IN_USE},
        {"SH", MQOO_INPUT_EXCLUSIVE, MQOO_INPUT_EXCLUSIVE, MQRC_OBJECT_IN_USE},
        {"SH", MQOO_INPUT_EXCLUSIVE, MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE, MQRC_NONE},
        {"NOSH", MQOO_INPUT_SHARED, MQOO_INPUT_SHARED, MQRC_OBJECT_IN_USE},
        {"DEFX", MQOO_INPUT_AS_Q_DEF, MQOO_INPUT_SHARED, MQRC_OBJECT_IN_USE},
        {"DEFX", MQOO_BROWSE, MQOO_INPUT_AS_Q_DEF, MQRC_NONE},
    };
    for (const Case& k : cases) {
        std::string what = std::string(k.queue) + " " + std::to_string(k.first) + " then " + std::to_string(k.second);
        // New connections for each row, so handles left open by one row can't affect the next.
        SemConn a, b;
        MQHOBJ first = sem_open_q(a.h, k.queue, k.first);
        MQLONG rc;
        MQHOBJ second = sem_open_q(b.h, k.queue, k.second, &rc);
        EXPECT_EQ(rc, k.rc) << what;
        if (rc != MQRC_NONE) {
            // Once the first handle is closed the queue is free again.
            EXPECT_EQ(sem_close(a.h, &first), MQRC_NONE) << what;
            // Repeating the identical open shows that the first handle alone caused the refusal.
            second = sem_open_q(b.h, k.queue, k.second, &rc);
            EXPECT_EQ(rc, MQRC_NONE) << what << " after the close";
        }
        if (rc == MQRC_NONE)
            sem_close(b.h, &second);
    }
    // The open input count follows the handles; a lost connection releases its exclusive open.
    SemConn a;
    // An inquire handle doesn't add to the open input count, so the count below reflects only the
    // opener in the inner block.
    MQHOBJ inq = sem_open_q(a.h, "SH", MQOO_INQUIRE);
    {
        SemConn b;
        sem_open_q(b.h, "SH", MQOO_INPUT_EXCLUSIVE);
        MQLONG n = -1;
        ASSERT_EQ(sem_inq_int(a.h, inq, MQIA_OPEN_INPUT_COUNT, &n), MQRC_NONE);
        EXPECT_EQ(n, 1);
    }
    MQLONG rc;
    // The inner connection ended without closing its handle. If its exclusive open had survived,
    // this one would fail with MQRC_OBJECT_IN_USE.
    sem_open_q(a.h, "SH", MQOO_INPUT_EXCLUSIVE, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << "the disconnected connection's exclusive open is released";
}

TEST_F(Objects, InhibitsAndLimits)
{
    // BIG accepts 100000 bytes but the queue manager only 50000, so 60000 bytes fails on the
    // second limit alone and 40000 passes both. AQ.GETOFF inhibits gets on the alias while its
    // target LQ stays enabled.
    sem_mqsc("DEFINE QLOCAL(LIM) MAXDEPTH(2) MAXMSGL(10)\n"
             "DEFINE QLOCAL(PUTOFF) PUT(DISABLED)\n"
             "DEFINE QLOCAL(GETOFF) GET(DISABLED)\n"
             "DEFINE QALIAS(AQ.GETOFF) TARGET(LQ) GET(DISABLED)\n"
             "DEFINE QLOCAL(BIG) MAXMSGL(100000)\n"
             "ALTER QMGR MAXMSGL(50000)\n");
    SemConn c;
    // A message each onto GETOFF and LQ first (put works; get is what is inhibited).
    MQHOBJ g = sem_open_q(c.h, "GETOFF", MQOO_OUTPUT);
    ASSERT_EQ(sem_put_text(c.h, g, "held"), MQRC_NONE);
    MQHOBJ lq = sem_open_q(c.h, "LQ", MQOO_OUTPUT);
    ASSERT_EQ(sem_put_text(c.h, lq, "held"), MQRC_NONE);
    // The order of the LIM rows matters because they build on each other: 11 bytes is refused and
    // uses no depth, the next two messages reach MAXDEPTH(2), and only then can the third put and
    // the put1 meet a full queue.
    struct Case {
        const char* what;
        const char* queue;
        int get;               // 0 put, 1 get, 2 browse, 3 put1
        size_t length;         // of the message put
        MQLONG rc;
    } cases[] = {
        {"longer than MAXMSGL", "LIM", 0, 11, MQRC_MSG_TOO_BIG_FOR_Q},
        {"first at MAXMSGL", "LIM", 0, 10, MQRC_NONE},
        {"second fills MAXDEPTH", "LIM", 0, 1, MQRC_NONE},
        {"third is too many", "LIM", 0, 1, MQRC_Q_FULL},
        {"put1 to the full queue", "LIM", 3, 1, MQRC_Q_FULL},
        {"put to PUT(DISABLED)", "PUTOFF", 0, 1, MQRC_PUT_INHIBITED},
        {"put1 to PUT(DISABLED)", "PUTOFF", 3, 1, MQRC_PUT_INHIBITED},
        {"put through an alias with PUT(DISABLED)", "AQ.PUTOFF", 0, 1, MQRC_PUT_INHIBITED},
        {"get from GET(DISABLED)", "GETOFF", 1, 0, MQRC_GET_INHIBITED},
        {"browse of GET(DISABLED)", "GETOFF", 2, 0, MQRC_GET_INHIBITED},
        {"get through an alias with GET(DISABLED)", "AQ.GETOFF", 1, 0, MQRC_GET_INHIBITED},
        {"within the queue's but over the queue manager's MAXMSGL", "BIG", 0, 60000, MQRC_MSG_TOO_BIG_FOR_Q_MGR},
        {"within both", "BIG", 0, 40000, MQRC_NONE},
    };
    for (const Case& k : cases) {
        std::string data(k.length, 'x');
        MQLONG rc, cc = -1;
        // MQPUT1 takes an object descriptor and makes its own open, so this path has no handle to
        // open or close.
        if (k.get == 3) {
            MQOD od = {MQOD_DEFAULT};
            sem_field(od.ObjectName, 48, k.queue);
            MQMD md = {MQMD_DEFAULT};
            MQPMO pmo = {MQPMO_DEFAULT};
            pmo.Options = MQPMO_NO_SYNCPOINT;
            MQPUT1(c.h, &od, &md, &pmo, static_cast<MQLONG>(data.size()), data.data(), &cc, &rc);
        } else {
            MQLONG options = k.get == 0 ? MQOO_OUTPUT : k.get == 1 ? MQOO_INPUT_SHARED : MQOO_BROWSE;
            MQHOBJ o = sem_open_q(c.h, k.queue, options, &rc);
            // Inhibition applies to the put or get and not to the open, so the open has to succeed
            // even on a disabled queue.
            ASSERT_EQ(rc, MQRC_NONE) << k.what << ": the open is not inhibited";
            if (k.get == 0) {
                MQMD md = {MQMD_DEFAULT};
                MQPMO pmo = {MQPMO_DEFAULT};
                pmo.Options = MQPMO_NO_SYNCPOINT;
                rc = sem_put(c.h, o, data, &md, &pmo, &cc);
            } else {
                MQMD md = {MQMD_DEFAULT};
                MQGMO gmo = {MQGMO_DEFAULT};
                // No MQGMO_WAIT, so a get that was wrongly let through would return at once
                // instead of holding up the test.
                gmo.Options = MQGMO_NO_SYNCPOINT | (k.get == 2 ? MQGMO_BROWSE_FIRST : 0);
                rc = sem_get(c.h, o, &md, &gmo, 100, nullptr, nullptr, &cc);
            }
            sem_close(c.h, &o);
        }
        EXPECT_EQ(rc, k.rc) << k.what;
        // The failures in the table are full failures; none of them may come back as a warning.
        EXPECT_EQ(cc, k.rc == MQRC_NONE ? MQCC_OK : MQCC_FAILED) << k.what;
    }
    // The two accepted puts are the only messages on LIM; the refused ones left nothing behind.
    EXPECT_EQ(sem_depth("LIM"), 2);
    EXPECT_EQ(sem_depth("GETOFF"), 1);
    EXPECT_EQ(sem_depth("LQ"), 1) << "the alias's GET(DISABLED) left the target's message";

    // A get waiting on a queue that becomes get-inhibited ends with MQRC_GET_INHIBITED.
    MQLONG waitRc = -1;
    // The getter works on a connection of its own, leaving the main thread's connection free to
    // poll and set the attribute while the get blocks.
    std::thread waiter([&] {
        SemConn w;
        MQHOBJ o = sem_open_q(w.h, "LIM", MQOO_INPUT_SHARED);
        MQMD md = {MQMD_DEFAULT};
        // The table left two messages on LIM, and an unfiltered get would take one of them
        // immediately. The default match options compare CorrelId when it is not all zeros, so
        // this value keeps the get waiting.
        memcpy(md.CorrelId, "NEVER-PUT", 9);  // matches nothing on the queue
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
        // In milliseconds. One minute outlasts the roughly 30 seconds of polling, yet still lets
        // the join return if the inhibit fails to wake the get.
        gmo.WaitInterval = 60000;
        waitRc = sem_get(w.h, o, &md, &gmo, 100, nullptr);
    });
    // MQOO_SET is needed by MQSET and MQOO_INQUIRE by the polling helper. Input is left out, or
    // this handle would itself be counted as an opener.
    MQHOBJ set = sem_open_q(c.h, "LIM", MQOO_SET | MQOO_INQUIRE);
    // Wait until the getter's handle is open, then inhibit gets. The waiting thread is joined
    // whatever happened, so that a failure fails this test alone.
    EXPECT_TRUE(wait_for_input_opener(c.h, set));
    MQLONG sel = MQIA_INHIBIT_GET, val = MQQA_GET_INHIBITED, cc, rc;
    MQSET(c.h, set, 1, &sel, 1, &val, 0, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    // The join also makes waitRc, written by the other thread, ready to be read here without
    // further locking.
    waiter.join();
    EXPECT_EQ(waitRc, MQRC_GET_INHIBITED);

    // The same when an administrator inhibits gets with MQSC, on the queue itself or on the
    // alias the getter waits through.
    sem_mqsc("DEFINE QLOCAL(WAITQ)\nDEFINE QALIAS(WAITA) TARGET(WAITQ)\n");
    const struct {
        const char* openName;
        const char* alter;
    } admin[] = {{"WAITQ", "ALTER QLOCAL(WAITQ) GET(DISABLED)\n"},
                 {"WAITA", "ALTER QALIAS(WAITA) GET(DISABLED)\n"}};
    for (const auto& a : admin) {
        // Resets both objects each round. Without it the first round would leave WAITQ disabled,
        // and the alias round would fail its get because of the target rather than the alias.
        sem_mqsc("ALTER QLOCAL(WAITQ) GET(ENABLED)\nALTER QALIAS(WAITA) GET(ENABLED)\n");
        MQLONG adminRc = -1;
        std::thread adminWaiter([&] {
            SemConn w;
            MQHOBJ o = sem_open_q(w.h, a.openName, MQOO_INPUT_SHARED);
            MQMD md = {MQMD_DEFAULT};
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
            gmo.WaitInterval = 60000;
            adminRc = sem_get(w.h, o, &md, &gmo, 100, nullptr);
        });
        // Polled on WAITQ in both rounds, because an open through the alias counts as an opener of
        // its target queue.
        MQHOBJ q = sem_open_q(c.h, "WAITQ", MQOO_INQUIRE);
        EXPECT_TRUE(wait_for_input_opener(c.h, q));
        sem_mqsc(a.alter);
        adminWaiter.join();
        EXPECT_EQ(adminRc, MQRC_GET_INHIBITED) << a.alter;
        EXPECT_EQ(sem_close(c.h, &q), MQRC_NONE);
    }
}

// One list is driven through a partly failing open and put, then through a put that succeeds
// everywhere, and last through an open that fails everywhere. The descriptor and object records
// are reused and changed between the stages.
TEST_F(Objects, DistributionListsReportEachDestination)
{
    sem_mqsc("DEFINE QLOCAL(D1)\nDEFINE QLOCAL(D2) PUT(DISABLED)\nDEFINE QLOCAL(D3)\n");
    SemConn c;
    // Object records and response records through pointers.
    MQOR ors[3];
    MQRR rrs[3];
    memset(ors, 0, sizeof ors);
    // A reason of -1 is never a real result here, so a record the queue manager failed to fill in
    // can't pass for MQRC_NONE.
    for (MQRR& r : rrs)
        r = {MQCC_OK, -1};
    sem_field(ors[0].ObjectName, 48, "D1");
    sem_field(ors[1].ObjectName, 48, "D2");
    sem_field(ors[2].ObjectName, 48, "MISSING");
    MQOD od = {MQOD_DEFAULT};
    // The record count and the record pointers are version 2 fields of the MQOD.
    od.Version = MQOD_VERSION_2;
    od.RecsPresent = 3;
    od.ObjectRecPtr = ors;
    od.ResponseRecPtr = rrs;
    SemResult res;
    MQHOBJ dl = sem_open(c.h, &od, MQOO_OUTPUT, &res);
    // A mixed outcome is a warning, so the handle is valid and the put below can still use the
    // destinations that opened.
    ASSERT_EQ(res.cc, MQCC_WARNING);
    ASSERT_EQ(res.rc, MQRC_MULTIPLE_REASONS);
    // D2 opens without error although its puts are disabled; that shows up only at the put.
    const MQLONG openReasons[] = {MQRC_NONE, MQRC_NONE, MQRC_UNKNOWN_OBJECT_NAME};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(rrs[i].Reason, openReasons[i]) << "open record " << i;
    EXPECT_EQ(rrs[2].CompCode, MQCC_FAILED);
    EXPECT_EQ(od.KnownDestCount, 2);
    EXPECT_EQ(od.UnknownDestCount, 0);
    EXPECT_EQ(od.InvalidDestCount, 1);

    // Put-message records (MsgId and CorrelId) and response records through offsets from the
    // MQPMO's start.
    struct {
        MQPMO pmo;
        MQBYTE pmr[3][48];
        MQRR rr[3];
    } area;
    MQPMO pmo = {MQPMO_DEFAULT};
    area.pmo = pmo;
    area.pmo.Version = MQPMO_VERSION_2;
    area.pmo.Options = MQPMO_NO_SYNCPOINT;
    area.pmo.RecsPresent = 3;
    // The flags define the record layout: a 24-byte MsgId followed by a 24-byte CorrelId makes the
    // 48 bytes of each pmr row.
    area.pmo.PutMsgRecFields = MQPMRF_MSG_ID | MQPMRF_CORREL_ID;
    area.pmo.PutMsgRecOffset = static_cast<MQLONG>(offsetof(decltype(area), pmr));
    area.pmo.ResponseRecOffset = static_cast<MQLONG>(offsetof(decltype(area), rr));
    memset(area.pmr, 0, sizeof area.pmr);
    memcpy(area.pmr[0], "MSGID-FOR-D1", 12);       // MsgId given for D1
    // CorrelId starts at byte 24, straight after MsgId. The rows for D2 and MISSING stay zero.
    memcpy(area.pmr[0] + 24, "CORREL-D1", 9);      // CorrelId for D1
    for (MQRR& r : area.rr)
        r = {MQCC_OK, -1};
    MQMD md = {MQMD_DEFAULT};
    memcpy(md.Format, MQFMT_STRING, 8);
    MQLONG cc;
    MQLONG rc = sem_put(c.h, dl, "to many", &md, &area.pmo, &cc);
    EXPECT_EQ(cc, MQCC_WARNING);
    EXPECT_EQ(rc, MQRC_MULTIPLE_REASONS);
    EXPECT_EQ(area.rr[0].Reason, MQRC_NONE);
    EXPECT_EQ(area.rr[1].Reason, MQRC_PUT_INHIBITED);
    EXPECT_EQ(area.rr[1].CompCode, MQCC_FAILED);
    EXPECT_EQ(area.pmo.KnownDestCount, 1);
    EXPECT_EQ(area.pmo.UnknownDestCount, 0);
    // The inhibited D2 and MISSING, which had already failed at the open, both count: 1 known + 0
    // unknown + 2 invalid = 3 records.
    EXPECT_EQ(area.pmo.InvalidDestCount, 2);
    EXPECT_EQ(memcmp(area.pmr[0], "MSGID-FOR-D1", 12), 0) << "a given MsgId is kept";
    MQHOBJ d1 = sem_open_q(c.h, "D1", MQOO_INPUT_SHARED);
    MQMD got = {MQMD_DEFAULT};
    std::string t;
    MQGMO gmo = {MQGMO_DEFAULT};
    ASSERT_EQ(sem_get(c.h, d1, &got, &gmo, 100, &t), MQRC_NONE);
    EXPECT_EQ(t, "to many");
    EXPECT_EQ(memcmp(got.MsgId, "MSGID-FOR-D1", 12), 0);
    EXPECT_EQ(memcmp(got.CorrelId, "CORREL-D1", 9), 0);
    EXPECT_EQ(sem_depth("D2"), 0);
    EXPECT_EQ(sem_close(c.h, &dl), MQRC_NONE);

    // Destinations that all succeed: a plain success, and each message gets a MsgId of its own
    // written back into its record.
    sem_field(ors[1].ObjectName, 48, "D3");
    // With the count down to 2, the list is D1 and D3, and the third record, still naming MISSING,
    // is no longer read.
    od.RecsPresent = 2;
    od.ObjectRecPtr = ors;
    // Response records are optional; without them the overall reason is the only report.
    od.ResponseRecPtr = nullptr;
    dl = sem_open(c.h, &od, MQOO_OUTPUT, &res);
    ASSERT_EQ(res.rc, MQRC_NONE);
    // MsgId, CorrelId, GroupId and Feedback records (an AccountingToken needs identity context).
    struct Pmr {
        // Fields must follow the order the queue manager expects, with no gaps, because a record
        // carries no description of itself beyond the flags.
        MQBYTE24 MsgId;
        MQBYTE24 CorrelId;
        MQBYTE24 GroupId;
        MQLONG Feedback;
    } recs[2];
    // 24 + 24 + 24 + 4 = 76. Padding would shift the second record away from where the library
    // looks for it.
    static_assert(sizeof(Pmr) == 76);
    memset(recs, 0, sizeof recs);
    MQPMO p2 = {MQPMO_DEFAULT};
    p2.Version = MQPMO_VERSION_2;
    p2.Options = MQPMO_NO_SYNCPOINT;
    p2.RecsPresent = 2;
    p2.PutMsgRecFields = MQPMRF_MSG_ID | MQPMRF_CORREL_ID | MQPMRF_GROUP_ID | MQPMRF_FEEDBACK |
                         MQPMRF_ACCOUNTING_TOKEN;
    // Records with every field are 108 bytes each: the array must be that long, since the
    // library reads as many bytes as the fields say.
    MQBYTE fullRecs[2][108];
    // The 76 bytes plus a 32-byte accounting token give the 108.
    memset(fullRecs, 0, sizeof fullRecs);
    p2.PutMsgRecPtr = fullRecs;
    MQMD md2 = {MQMD_DEFAULT};
    EXPECT_EQ(sem_put(c.h, dl, "both", &md2, &p2, &cc), MQRC_PMO_RECORD_FLAGS_ERROR)
        << "accounting tokens in the records need MQPMO_SET_IDENTITY_CONTEXT";
    // Dropping the flag shortens each record from 108 to 76 bytes, so the pointer has to change to
    // the matching array along with it.
    p2.PutMsgRecFields &= ~MQPMRF_ACCOUNTING_TOKEN;
    p2.PutMsgRecPtr = recs;
    EXPECT_EQ(sem_put(c.h, dl, "both", &md2, &p2, &cc), MQRC_NONE);
    EXPECT_EQ(cc, MQCC_OK);
    EXPECT_EQ(p2.KnownDestCount, 2);
    // The records went in with zero MsgIds, which asks the queue manager to generate one for each
    // destination.
    EXPECT_FALSE(sem_all_zero(recs[0].MsgId, 24));
    EXPECT_FALSE(sem_all_zero(recs[1].MsgId, 24));
    EXPECT_NE(memcmp(recs[0].MsgId, recs[1].MsgId, 24), 0);
    MQHOBJ d3 = sem_open_q(c.h, "D3", MQOO_INPUT_SHARED);
    MQMD g3 = {MQMD_DEFAULT};
    // The put with the bad flags was refused as a whole, so the first message on D3 is from the
    // second put, and its id must be the one in the second record.
    ASSERT_EQ(sem_get(c.h, d3, &g3, &gmo, 100, &t), MQRC_NONE);
    EXPECT_EQ(memcmp(g3.MsgId, recs[1].MsgId, 24), 0);

    // Every destination failing for one reason fails with that reason.
    sem_field(ors[0].ObjectName, 48, "NO1");
    sem_field(ors[1].ObjectName, 48, "NO2");
    // RecsPresent is still 2, so both destinations are now undefined. With a single shared reason
    // the result is that reason and a failure, not the MQRC_MULTIPLE_REASONS warning of the mixed
    // open above.
    od.ResponseRecPtr = rrs;
    sem_open(c.h, &od, MQOO_OUTPUT, &res);
    EXPECT_EQ(res.cc, MQCC_FAILED);
    EXPECT_EQ(res.rc, MQRC_UNKNOWN_OBJECT_NAME);
}

}  // namespace
