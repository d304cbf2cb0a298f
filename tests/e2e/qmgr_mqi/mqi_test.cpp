// The MQI of the client library against a real qmgrd: messages, units of work, persistence,
// lost connections, handle rules, malformed frames, many connections, remote queues,
// properties and the event handler.
#include "qmgr/wire/ctl_request.h"
#include "qmgr/wire/frame.h"
#include "qmgr/wire/paths.h"
#include "tests/support/qm_fixture.h"

#include <cmqc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs MQSC against the running queue manager; fails the test when a command fails.
void mqsc(const std::string& qm, const std::string& script)
{
    // The ASSERT macros return only from this helper, not from the test that called it. A failure
    // is recorded, and the caller's next lines still run.
    std::string reply, err;
    int failed = 0;
    // Two outcomes are checked apart: the request as a whole, explained by err, and the count of
    // failed commands in the script, explained by the reply text.
    ASSERT_EQ(wire_ctl_mqsc(qm, script, &reply, &failed, &err), 0) << err;
    ASSERT_EQ(failed, 0) << reply;
}

// A connection for the length of a scope. The constructor connects and leaves the outcome in cc
// and rc for the test to check, since some tests expect it to fail. Without options it uses
// MQCONN; with options of 0 or more it uses MQCONNX, which is how the handle-sharing modes are
// chosen.
struct Conn {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    explicit Conn(const char* qm, MQLONG options = -1)
    {
        // MQI names are fixed-width fields. The zero fill ends a shorter name, and strnlen keeps a
        // longer one from running past the field.
        char name[MQ_Q_MGR_NAME_LENGTH] = {0};
        memcpy(name, qm, strnlen(qm, sizeof name));
        if (options < 0) {
            MQCONN(name, &h, &cc, &rc);
        } else {
            MQCNO cno = {MQCNO_DEFAULT};
            cno.Options = options;
            MQCONNX(name, &cno, &h, &cc, &rc);
        }
    }
    ~Conn()
    {
        // Only the Conn that made the connection ends it. With MQRC_ALREADY_CONNECTED the handle
        // is that of an earlier Conn, and disconnecting here would pull it away from its owner. A
        // test that has called MQDISC itself left h unusable, so nothing is done twice.
        if (h != MQHC_UNUSABLE_HCONN && cc != MQCC_FAILED && rc != MQRC_ALREADY_CONNECTED)
            MQDISC(&h, &cc, &rc);
    }
};

// Opens a queue by name. On failure the handle returned is MQHO_UNUSABLE_HOBJ and the cause is in
// *rc; the completion code is dropped. Tests mostly leave the handle open, because MQDISC closes
// the objects of its connection.
MQHOBJ open_q(MQHCONN h, const char* q, MQLONG options, MQLONG* rc)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, q, strnlen(q, MQ_Q_NAME_LENGTH));
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQLONG cc;
    MQOPEN(h, &od, options, &o, &cc, rc);
    return o;
}

// Puts a text message; returns the reason and the MsgId.
MQLONG put_text(MQHCONN h, MQHOBJ o, const std::string& text, MQLONG pmoOptions = MQPMO_NO_SYNCPOINT,
                MQLONG persistence = MQPER_NOT_PERSISTENT, MQBYTE24* msgId = nullptr)
{
    // A fresh descriptor for each put: its default MsgId is empty, so the queue manager generates
    // a new one for every message.
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = pmoOptions;
    // Set explicitly, as the descriptor's default would take the persistence from the queue
    // definition.
    md.Persistence = persistence;
    memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    MQLONG cc, rc;
    MQPUT(h, o, &md, &pmo, static_cast<MQLONG>(text.size()), const_cast<char*>(text.data()), &cc, &rc);
    // Copied whatever the outcome, so the caller should use the id only when the reason is
    // MQRC_NONE.
    if (msgId != nullptr)
        memcpy(*msgId, md.MsgId, sizeof md.MsgId);
    return rc;
}

// Gets (or browses) one message; returns the reason, the text in *text.
MQLONG get_text(MQHCONN h, MQHOBJ o, std::string* text, MQLONG gmoOptions = MQGMO_NO_SYNCPOINT, MQMD* mdOut = nullptr,
                MQLONG wait = 0)
{
    // The fresh descriptor has empty MsgId and CorrelId, which match any message, so the next one
    // in queue order is got.
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = gmoOptions;
    gmo.WaitInterval = wait;
    char buf[4096];
    MQLONG len = 0, cc, rc;
    MQGET(h, o, &md, &gmo, sizeof buf, buf, &len, &cc, &rc);
    // On a warning such as truncation len can be the full message length, so the copy is capped by
    // the buffer: a 5000-byte message gives 4096 bytes of text. On failure *text keeps its old
    // value, so a test must check the reason before the text.
    if (cc != MQCC_FAILED)
        text->assign(buf, static_cast<size_t>(len < static_cast<MQLONG>(sizeof buf) ? len : sizeof buf));
    if (mdOut != nullptr)
        *mdOut = md;
    return rc;
}

// Gives each test a new running QM1 with the empty queues Q1 and Q2. A fatal failure in SetUp
// keeps the test body from running. Since qm is a member, it outlives the Conn objects local to
// the test body, which therefore disconnect first.
class Mqi : public ::testing::Test {
protected:
    QmFixture qm;
    void SetUp() override
    {
        ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
        // EventHandlerHearsQuiesceAndTheEnd relies on the short time-out given here; without it,
        // the broken connection it waits for could come much later.
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        mqsc("QM1", "DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(Q2)\n");
    }
};

TEST_F(Mqi, PutBrowseGet)
{
    Conn c("QM1");
    ASSERT_EQ(c.rc, MQRC_NONE);
    EXPECT_EQ(c.h, 1) << "the first handle of a process";
    MQLONG rc;
    MQHOBJ o = open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF | MQOO_BROWSE, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(put_text(c.h, o, "one"), MQRC_NONE);
    ASSERT_EQ(put_text(c.h, o, "two"), MQRC_NONE);
    std::string t;
    // Browsing moves a cursor and removes nothing. After the two messages the third browse finds
    // the end, while both are still there for the gets below.
    EXPECT_EQ(get_text(c.h, o, &t, MQGMO_BROWSE_FIRST), MQRC_NONE);
    EXPECT_EQ(t, "one");
    EXPECT_EQ(get_text(c.h, o, &t, MQGMO_BROWSE_NEXT), MQRC_NONE);
    EXPECT_EQ(t, "two");
    EXPECT_EQ(get_text(c.h, o, &t, MQGMO_BROWSE_NEXT), MQRC_NO_MSG_AVAILABLE);
    // A get without a browse option starts from the head of the queue, wherever the browse cursor
    // stands, so "one" comes back first.
    EXPECT_EQ(get_text(c.h, o, &t), MQRC_NONE);
    EXPECT_EQ(t, "one");
    EXPECT_EQ(get_text(c.h, o, &t), MQRC_NONE);
    EXPECT_EQ(t, "two");
    EXPECT_EQ(get_text(c.h, o, &t), MQRC_NO_MSG_AVAILABLE);
    MQLONG cc;
    MQCLOSE(c.h, &o, MQCO_NONE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(o, MQHO_UNUSABLE_HOBJ);
    // MQDISC resets c.h, which also tells the destructor of c that nothing is left to disconnect.
    MQDISC(&c.h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(c.h, MQHC_UNUSABLE_HCONN);
}

// Each row spoils one argument and leaves the others valid, so the reason returned can come only
// from that argument.
TEST_F(Mqi, StructureChecksBeforeSending)
{
    Conn c("QM1");
    MQLONG rc, cc;
    MQHOBJ o = open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    char buf[8] = "x";
    MQLONG len;
    MQMD badMd = md;
    // MQMD has versions 1 and 2 only.
    badMd.Version = 3;
    MQPMO badPmo = pmo;
    memcpy(badPmo.StrucId, "XXXX", 4);
    // The opts member points to an MQPMO or an MQGMO, according to the get flag that selects the
    // call.
    struct Case {
        const char* what;
        PMQVOID md, opts;
        MQLONG length;
        MQLONG expected;
        int get;
    } cases[] = {
        {"null MQMD", nullptr, &pmo, 1, MQRC_MD_ERROR, 0},
        {"MQMD version 3", &badMd, &pmo, 1, MQRC_MD_ERROR, 0},
        {"bad MQPMO StrucId", &md, &badPmo, 1, MQRC_PMO_ERROR, 0},
        {"negative length", &md, &pmo, -1, MQRC_BUFFER_LENGTH_ERROR, 0},
        {"null MQGMO", &md, nullptr, 8, MQRC_GMO_ERROR, 1},
        {"get negative length", &md, &gmo, -5, MQRC_BUFFER_LENGTH_ERROR, 1},
    };
    for (const Case& k : cases) {
        if (k.get)
            MQGET(c.h, o, k.md, k.opts, k.length, buf, &len, &cc, &rc);
        else
            MQPUT(c.h, o, k.md, k.opts, k.length, buf, &cc, &rc);
        EXPECT_EQ(cc, MQCC_FAILED) << k.what;
        EXPECT_EQ(rc, k.expected) << k.what;
    }
    // Tested outside the table because the loop passes a valid data length pointer in every get.
    MQGET(c.h, o, &md, &gmo, 8, buf, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_DATA_LENGTH_ERROR);
}

TEST_F(Mqi, VersionOneDescriptorIsNeverWrittenPastItsEnd)
{
    Conn c("QM1");
    MQLONG rc, cc;
    MQHOBJ o = open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &rc);
    ASSERT_EQ(put_text(c.h, o, "abc"), MQRC_NONE);
    // A version-1 MQMD followed by guard bytes that must stay untouched.
    struct {
        // The guard is as long as the part that version 2 adds to the descriptor: 364 - 324 = 40
        // bytes. A library that filled in the version-2 fields regardless of Version would write
        // exactly there.
        MQMD1 md;
        unsigned char guard[40];
    } area;
    // The default macro is a brace initializer and cannot be assigned to a member, hence the
    // detour through d.
    MQMD1 d = {MQMD1_DEFAULT};
    area.md = d;
    memset(area.guard, 0xA5, sizeof area.guard);
    MQGMO gmo = {MQGMO_DEFAULT};
    char buf[16];
    MQLONG len;
    MQGET(c.h, o, &area.md, &gmo, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    for (unsigned char g : area.guard)
        ASSERT_EQ(g, 0xA5);
}

// The order matters: the empty name stands for the default queue manager, so it is a name error
// only until QM2 is created as the default below.
TEST_F(Mqi, ConnectNames)
{
    struct Case {
        const char* name;
        MQLONG rc;
    } cases[] = {{"NOSUCH", MQRC_Q_MGR_NAME_ERROR}, {"", MQRC_Q_MGR_NAME_ERROR}, {"bad name!", MQRC_Q_MGR_NAME_ERROR}};
    // The last name breaks the naming rules, with a blank and an exclamation mark, and gives the
    // same reason as a name that is merely unknown.
    for (const Case& k : cases) {
        Conn c(k.name);
        EXPECT_EQ(c.cc, MQCC_FAILED) << k.name;
        EXPECT_EQ(c.rc, k.rc) << k.name;
        EXPECT_EQ(c.h, MQHC_UNUSABLE_HCONN) << k.name;
    }
    ASSERT_EQ(qm.create("QM2", 1), 0) << qm.error();  // created, marked default, not running
    {
        Conn c("QM2");
        // A queue manager that exists but is not running gives a different reason from one that
        // does not exist.
        EXPECT_EQ(c.rc, MQRC_Q_MGR_NOT_AVAILABLE);
    }
    {
        Conn c("");
        EXPECT_EQ(c.rc, MQRC_Q_MGR_NOT_AVAILABLE) << "the default queue manager is QM2";
    }
}

TEST_F(Mqi, HandleBelongsToItsThread)
{
    Conn c("QM1");
    ASSERT_EQ(c.rc, MQRC_NONE);
    // A second connect on the same thread is a warning, not a failure, and returns the handle
    // already held.
    Conn again("QM1");
    EXPECT_EQ(again.cc, MQCC_WARNING);
    EXPECT_EQ(again.rc, MQRC_ALREADY_CONNECTED);
    EXPECT_EQ(again.h, c.h);
    MQLONG cc = 0, rc = 0;
    // A handle is not shared by default, so another thread is refused even though the handle is
    // valid. The join makes rc ready to read.
    std::thread([&] { MQCMIT(c.h, &cc, &rc); }).join();
    EXPECT_EQ(rc, MQRC_HCONN_ERROR);
    // Shared handles may be used by any thread and coexist with the thread's own connection.
    Conn shared("QM1", MQCNO_HANDLE_SHARE_BLOCK);
    ASSERT_EQ(shared.rc, MQRC_NONE);
    EXPECT_NE(shared.h, c.h);
    std::thread([&] { MQCMIT(shared.h, &cc, &rc); }).join();
    EXPECT_EQ(rc, MQRC_NONE);
    // A number that was not handed out gives the same reason as a handle of another thread.
    MQCMIT(12345, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HCONN_ERROR);
}

TEST_F(Mqi, AnotherQueueManagerOnTheSameThread)
{
    ASSERT_EQ(qm.create("QM2"), 0) << qm.error();  // exists; need not run: the rule is checked first
    Conn c("QM1");
    ASSERT_EQ(c.rc, MQRC_NONE);
    // c is still connected here, and a thread may hold only one non-shared connection at a time.
    Conn d("QM2");
    EXPECT_EQ(d.rc, MQRC_ANOTHER_Q_MGR_CONNECTED);
    EXPECT_EQ(d.cc, MQCC_FAILED);
}

TEST_F(Mqi, WaitingGetIsWokenByAPutOfAnotherConnection)
{
    std::mutex m;
    std::condition_variable cv;
    int waiting = 0;
    std::string got;
    MQLONG gotRc = -1;
    // The getter connects for itself, since a non-shared handle made on the main thread would be
    // refused here.
    std::thread getter([&] {
        Conn g("QM1");
        MQLONG rc;
        MQHOBJ o = open_q(g.h, "Q1", MQOO_INPUT_AS_Q_DEF, &rc);
        {
            // The flag goes up just before the get, as the thread cannot signal from inside the
            // call. If the put comes first, the get simply finds the message; otherwise it is
            // woken by it.
            std::lock_guard<std::mutex> lock(m);
            waiting = 1;
        }
        cv.notify_all();
        gotRc = get_text(g.h, o, &got, MQGMO_WAIT | MQGMO_NO_SYNCPOINT, nullptr, 60000);
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return waiting == 1; });
    }
    Conn p("QM1");
    MQLONG rc;
    MQHOBJ o = open_q(p.h, "Q1", MQOO_OUTPUT, &rc);
    ASSERT_EQ(put_text(p.h, o, "wake"), MQRC_NONE);
    // The strings and reasons written by the thread are read only after this join, so they need no
    // lock.
    getter.join();
    EXPECT_EQ(gotRc, MQRC_NONE);
    EXPECT_EQ(got, "wake");
}

TEST_F(Mqi, SyncpointCommitAndBackoutCount)
{
    Conn a("QM1");
    MQLONG rc, cc;
    MQHOBJ o = open_q(a.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &rc);
    ASSERT_EQ(put_text(a.h, o, "uow", MQPMO_SYNCPOINT), MQRC_NONE);
    std::string t;
    MQLONG otherRc = -1;
    // The second connection needs a thread of its own. On this thread MQCONN would return the
    // handle of a, and the get would run inside the same unit of work and see the message.
    std::thread([&] {
        Conn b("QM1");
        MQLONG r;
        MQHOBJ ob = open_q(b.h, "Q1", MQOO_INPUT_AS_Q_DEF, &r);
        std::string x;
        otherRc = get_text(b.h, ob, &x);
    }).join();
    EXPECT_EQ(otherRc, MQRC_NO_MSG_AVAILABLE) << "an uncommitted put is invisible to others";
    MQCMIT(a.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQMD md;
    ASSERT_EQ(get_text(a.h, o, &t, MQGMO_SYNCPOINT, &md), MQRC_NONE);
    EXPECT_EQ(md.BackoutCount, 0);
    // Undoing the get puts the message back and raises its BackoutCount, so the next get reads 1
    // where the first read 0.
    MQBACK(a.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(get_text(a.h, o, &t, MQGMO_SYNCPOINT, &md), MQRC_NONE);
    EXPECT_EQ(t, "uow");
    EXPECT_EQ(md.BackoutCount, 1);
    MQCMIT(a.h, &cc, &rc);
    // Committing the get removes the message for good, so the queue is now empty.
    EXPECT_EQ(get_text(a.h, o, &t), MQRC_NO_MSG_AVAILABLE);
}

// Puts the three kinds of message, then ends qmgrd with endFn and restarts it.
void persistence_case(QmFixture* qm, int (QmFixture::*endFn)())
{
    {
        // What is left behind: Q1 holds "kept" (persistent) and "lost" (not persistent); Q2 holds
        // "taken", put outside syncpoint, and "never", put in the open unit of work. After the
        // restart only "kept" and "taken" may be found.
        Conn a("QM1");
        MQLONG rc, cc;
        MQHOBJ o = open_q(a.h, "Q1", MQOO_OUTPUT, &rc);
        ASSERT_EQ(put_text(a.h, o, "kept", MQPMO_NO_SYNCPOINT, MQPER_PERSISTENT), MQRC_NONE);
        ASSERT_EQ(put_text(a.h, o, "lost", MQPMO_NO_SYNCPOINT, MQPER_NOT_PERSISTENT), MQRC_NONE);
        MQHOBJ o2 = open_q(a.h, "Q2", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &rc);
        ASSERT_EQ(put_text(a.h, o2, "taken", MQPMO_NO_SYNCPOINT, MQPER_PERSISTENT), MQRC_NONE);
        ASSERT_EQ(put_text(a.h, o2, "never", MQPMO_SYNCPOINT, MQPER_PERSISTENT), MQRC_NONE);
        std::string t;
        // "taken" was put first, so it is the one got, in the same unit of work as the put of
        // "never". Ending qmgrd now has to undo both the get and the put.
        ASSERT_EQ(get_text(a.h, o2, &t, MQGMO_SYNCPOINT), MQRC_NONE);  // uncommitted get of "taken"
        EXPECT_EQ(t, "taken");
        (void)cc;
        (qm->*endFn)();  // while the unit of work is open
    }
    // The block has ended, so a is gone and b below makes a connection of its own to the restarted
    // queue manager.
    ASSERT_EQ(qm->start("QM1"), 0) << qm->error();
    Conn b("QM1");
    MQLONG rc;
    MQHOBJ o = open_q(b.h, "Q1", MQOO_INPUT_AS_Q_DEF, &rc);
    std::string t;
    EXPECT_EQ(get_text(b.h, o, &t), MQRC_NONE);
    EXPECT_EQ(t, "kept");
    EXPECT_EQ(get_text(b.h, o, &t), MQRC_NO_MSG_AVAILABLE) << "non-persistent messages do not survive";
    MQHOBJ o2 = open_q(b.h, "Q2", MQOO_INPUT_AS_Q_DEF, &rc);
    EXPECT_EQ(get_text(b.h, o2, &t), MQRC_NONE);
    EXPECT_EQ(t, "taken") << "an uncommitted get reappears";
    EXPECT_EQ(get_text(b.h, o2, &t), MQRC_NO_MSG_AVAILABLE) << "an uncommitted put never appears";
}

// Both ways of ending must leave the same queues behind, so one function holds the expectations
// and takes the ending as a member pointer.
TEST_F(Mqi, PersistenceAcrossControlledStop) { persistence_case(&qm, &QmFixture::stop); }
TEST_F(Mqi, PersistenceAcrossKill) { persistence_case(&qm, &QmFixture::kill9); }

TEST_F(Mqi, LostConnectionBacksOut)
{
    {
        Conn a("QM1");
        MQLONG rc;
        MQHOBJ o = open_q(a.h, "Q1", MQOO_OUTPUT, &rc);
        ASSERT_EQ(put_text(a.h, o, "m1"), MQRC_NONE);
    }
    // The fork comes after the block above has disconnected a, so that the child does not inherit
    // an open connection and makes its own.
    pid_t child = fork();
    if (child == 0) {
        // A process that takes the message under syncpoint and dies without disconnecting.
        MQHCONN h;
        MQLONG cc, rc;
        char name[48] = "QM1";
        MQCONN(name, &h, &cc, &rc);
        MQHOBJ o = open_q(h, "Q1", MQOO_INPUT_AS_Q_DEF, &rc);
        std::string t;
        rc = get_text(h, o, &t, MQGMO_SYNCPOINT);
        // _exit skips destructors and exit handlers, so there is no MQDISC and the fixture copied
        // into the child does not act on the queue manager. The result travels as the exit status,
        // because a gtest failure recorded in the child would not reach the parent.
        _exit(rc == MQRC_NONE && t == "m1" ? 0 : 3);
    }
    int st = 0;
    // Waiting for the child ensures that the message was taken and the process is dead before b
    // looks for it.
    waitpid(child, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    Conn b("QM1");
    MQLONG rc;
    MQHOBJ o = open_q(b.h, "Q1", MQOO_INPUT_AS_Q_DEF, &rc);
    std::string t;
    MQMD md;
    // The server notices the lost connection by itself; wait for the message to come back.
    EXPECT_EQ(get_text(b.h, o, &t, MQGMO_WAIT, &md, 30000), MQRC_NONE);
    EXPECT_EQ(t, "m1");
    // Backing out for a lost connection counts like an MQBACK by the application.
    EXPECT_EQ(md.BackoutCount, 1);
}

TEST_F(Mqi, MalformedFramesEndOnlyTheirConnection)
{
    // Opened before the bad frames are sent and used again after them, to show that an existing
    // connection is unaffected.
    Conn keep("QM1");
    ASSERT_EQ(keep.rc, MQRC_NONE);
    std::string sock = qmpath_socket("QM1");
    const std::vector<std::vector<uint8_t>> frames = {
        {'G', 'A', 'R', 'B', 'A', 'G', 'E', '!', 0, 0, 0, 0, 0, 0, 0, 0},          // bad magic
        {'Q', 'M', 'W', '1', 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},      // oversized
        {'Q', 'M', 'W', '1', 99, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},                 // unknown code
        {'Q', 'M', 'W', '1', 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0}, // CONN block too long
    };
    for (const std::vector<uint8_t>& f : frames) {
        // A raw socket is used because the frames must reach the server exactly as written,
        // without the client library building them. Each gets a new connection, as the server
        // closes the one before.
        int fd = wire_connect_unix(sock);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(wire_write_all(fd, f), WIRE_OK);
        char b;
        // The read blocks until the server acts. A result of 0 is end of file, so the connection
        // was closed without an answer; an answer byte would give 1 and an error -1.
        EXPECT_EQ(read(fd, &b, 1), 0) << "the server ends this connection";
        close(fd);
    }
    MQLONG cc, rc;
    MQCMIT(keep.h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << "other connections go on";
    std::string err;
    EXPECT_EQ(wire_ctl_ping("QM1", &err), 0) << err;
}

TEST_F(Mqi, SixtyFourConnectionsLoseAndDuplicateNothing)
{
    // The 32 even threads put 40 messages each, 1280 in all; the 32 odd ones put only when k is
    // even, 20 each and 640 in all. That makes 1920 puts against 2560 get attempts, so threads
    // compete for messages and some gets find none.
    const int threads = 64, perThread = 40;
    std::mutex m;
    // Ids are kept as 24-byte strings with an explicit length, since a MsgId is binary and may
    // contain zero bytes.
    std::set<std::string> putIds, gotIds;
    // A set would hide a message delivered twice; the separate count shows it.
    int gotCount = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < threads; i++) {
        // The index is captured by value, as i changes while the threads run.
        ts.emplace_back([&, i] {
            Conn c("QM1");
            MQLONG rc;
            // Shared input lets all the threads have the queue open for getting at once.
            MQHOBJ o = open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED, &rc);
            for (int k = 0; k < perThread; k++) {
                MQBYTE24 id;
                if (i % 2 == 0 || k % 2 == 0) {
                    if (put_text(c.h, o, "m", MQPMO_NO_SYNCPOINT, MQPER_NOT_PERSISTENT, &id) == MQRC_NONE) {
                        std::lock_guard<std::mutex> lock(m);
                        putIds.insert(std::string(reinterpret_cast<char*>(id), 24));
                    }
                }
                std::string t;
                MQMD md;
                // This get does not wait, so an empty queue is normal here; messages left over are
                // collected by the drain after the joins.
                if (get_text(c.h, o, &t, MQGMO_NO_SYNCPOINT, &md) == MQRC_NONE) {
                    std::lock_guard<std::mutex> lock(m);
                    gotIds.insert(std::string(reinterpret_cast<char*>(md.MsgId), 24));
                    gotCount++;
                }
            }
        });
    }
    for (std::thread& t : ts)
        t.join();
    // Drain what is left.
    Conn c("QM1");
    MQLONG rc;
    MQHOBJ o = open_q(c.h, "Q1", MQOO_INPUT_SHARED, &rc);
    std::string t;
    MQMD md;
    // All threads have ended, so the sets need no lock now. The loop stops at the first reason
    // other than MQRC_NONE, normally that the queue is empty.
    while (get_text(c.h, o, &t, MQGMO_NO_SYNCPOINT, &md) == MQRC_NONE) {
        gotIds.insert(std::string(reinterpret_cast<char*>(md.MsgId), 24));
        gotCount++;
    }
    // Also proves that every put succeeded and that no two messages were given the same id, as
    // either would make the set smaller.
    EXPECT_EQ(putIds.size(), static_cast<size_t>(threads / 2 * perThread + threads / 2 * perThread / 2));
    EXPECT_EQ(gotCount, static_cast<int>(putIds.size())) << "no message got twice";
    EXPECT_EQ(gotIds, putIds) << "every message got";
}

TEST_F(Mqi, RemoteQueuePutsToTheTransmissionQueue)
{
    // RQ is only a local definition that points to TQ on QMR. QMR need not exist, as the test
    // looks no further than the transmission queue XQ.
    mqsc("QM1", "DEFINE QLOCAL(XQ) USAGE(XMITQ)\nDEFINE QREMOTE(RQ) RNAME(TQ) RQMNAME(QMR) XMITQ(XQ)\n");
    Conn c("QM1");
    MQLONG rc;
    MQHOBJ o = open_q(c.h, "RQ", MQOO_OUTPUT, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(put_text(c.h, o, "far"), MQRC_NONE);
    MQHOBJ x = open_q(c.h, "XQ", MQOO_INPUT_AS_Q_DEF, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::string t;
    MQMD md;
    ASSERT_EQ(get_text(c.h, x, &t, MQGMO_NO_SYNCPOINT, &md), MQRC_NONE);
    EXPECT_EQ(std::string(md.Format, 8), std::string(MQFMT_XMIT_Q_HEADER));
    // The message on XQ is the transmission header followed by the user's data: 428 + 3 = 431
    // bytes.
    ASSERT_EQ(t.size(), static_cast<size_t>(MQXQH_CURRENT_LENGTH) + 3);
    EXPECT_EQ(t.substr(0, 4), "XQH ");
    // The remote queue name follows the 4-byte StrucId and the 4-byte version, at offset 8. It is
    // 48 bytes wide, so the queue manager name starts at 8 + 48 = 56.
    EXPECT_EQ(qmpath_name_from_field(t.data() + 8, 48), "TQ");
    EXPECT_EQ(qmpath_name_from_field(t.data() + 56, 48), "QMR");
    EXPECT_EQ(t.substr(MQXQH_CURRENT_LENGTH), "far");
}

TEST_F(Mqi, PropertiesTravelWithTheMessage)
{
    Conn c("QM1");
    MQLONG cc, rc;
    // Separate handles for the put and the get: what is later read from hget can only have come
    // with the message, not from what was set on hput.
    MQHMSG hput = MQHM_NONE, hget = MQHM_NONE;
    MQCMHO cmho = {MQCMHO_DEFAULT};
    MQCRTMH(c.h, &cmho, &hput, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQCRTMH(c.h, &cmho, &hget, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQSMPO smpo = {MQSMPO_DEFAULT};
    MQPD pd = {MQPD_DEFAULT};
    MQCHARV name = {MQCHARV_DEFAULT};
    name.VSPtr = const_cast<char*>("colour");
    name.VSLength = MQVS_NULL_TERMINATED;
    MQSETMP(c.h, hput, &smpo, &name, &pd, MQTYPE_STRING, MQVL_NULL_TERMINATED, const_cast<char*>("red"), &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQLONG size = 7;
    // Only the pointer changes; the length still says null-terminated, so the new name is measured
    // afresh.
    name.VSPtr = const_cast<char*>("size");
    MQSETMP(c.h, hput, &smpo, &name, &pd, MQTYPE_INT32, 4, &size, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQHOBJ o = open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &rc);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    // OriginalMsgHandle belongs to version 3 of MQPMO, and the queue manager does not look at it
    // in a lower version.
    pmo.Version = MQPMO_VERSION_3;
    pmo.Options = MQPMO_NO_SYNCPOINT;
    pmo.OriginalMsgHandle = hput;
    MQPUT(c.h, o, &md, &pmo, 2, const_cast<char*>("hi"), &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQMD gmd = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    // Likewise, MsgHandle needs version 4 of MQGMO.
    gmo.Version = MQGMO_VERSION_4;
    // The properties go to hget instead of into the message data as a header, which is why the
    // length below is just the 2 bytes of "hi".
    gmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_PROPERTIES_IN_HANDLE;
    gmo.MsgHandle = hget;
    char buf[16];
    MQLONG len;
    MQGET(c.h, o, &gmd, &gmo, sizeof buf, buf, &len, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(len, 2);
    // Walk every property with "%"; the first answer asks for a larger name buffer.
    MQIMPO impo = {MQIMPO_DEFAULT};
    char nameBuf[64];
    impo.ReturnedName.VSPtr = nameBuf;
    // Too small on purpose: "colour" needs 6 bytes. The call then fails but reports the full
    // length, so a caller can provide a large enough buffer and ask again.
    impo.ReturnedName.VSBufSize = 3;
    MQCHARV all = {MQCHARV_DEFAULT};
    all.VSPtr = const_cast<char*>("%");
    all.VSLength = 1;
    MQPD opd = {MQPD_DEFAULT};
    MQLONG type = MQTYPE_AS_SET;
    char value[64];
    MQINQMP(c.h, hget, &impo, &all, &opd, &type, sizeof value, value, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_PROPERTY_NAME_TOO_BIG);
    EXPECT_EQ(impo.ReturnedName.VSLength, 6);
    impo.ReturnedName.VSBufSize = sizeof nameBuf;
    // The failed call left the cursor on "colour", so the retry reads the property under the
    // cursor; asking for the next one would skip it.
    impo.Options = MQIMPO_INQ_PROP_UNDER_CURSOR;
    // Reset so that the type checked below is known to come from this call.
    type = MQTYPE_AS_SET;
    MQINQMP(c.h, hget, &impo, &all, &opd, &type, sizeof value, value, &len, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(std::string(nameBuf, 6), "colour");
    EXPECT_EQ(type, MQTYPE_STRING);
    EXPECT_EQ(std::string(value, static_cast<size_t>(len)), "red");
    impo.Options = MQIMPO_INQ_NEXT;
    type = MQTYPE_AS_SET;
    // The value length of 2 is too small for the 4-byte integer. As with the name, the call fails,
    // reports the length needed and leaves the cursor on "size" for the retry.
    MQINQMP(c.h, hget, &impo, &all, &opd, &type, 2, value, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_PROPERTY_VALUE_TOO_BIG);
    EXPECT_EQ(len, 4);
    impo.Options = MQIMPO_INQ_PROP_UNDER_CURSOR;
    MQINQMP(c.h, hget, &impo, &all, &opd, &type, sizeof value, value, &len, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(type, MQTYPE_INT32);
    MQLONG v;
    memcpy(&v, value, 4);
    EXPECT_EQ(v, 7);
    // Only two properties were set, so one more step runs off the end.
    impo.Options = MQIMPO_INQ_NEXT;
    MQINQMP(c.h, hget, &impo, &all, &opd, &type, sizeof value, value, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_PROPERTY_NOT_AVAILABLE);
    MQDMHO dmho = {MQDMHO_DEFAULT};
    MQDLTMH(c.h, &hput, &dmho, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(hput, MQHM_UNUSABLE_HMSG);
}

// Event handler calls, recorded for the test.
std::mutex ev_lock;
std::condition_variable ev_cv;
// The handler runs while the test thread sleeps in its wait, hence on another thread, so the list
// is guarded by ev_lock. It is global because the callback is registered without a context
// pointer.
std::vector<MQLONG> ev_reasons;

void record_event(MQHCONN, PMQVOID, PMQVOID, PMQVOID, PMQCBC ctx)
{
    std::lock_guard<std::mutex> lock(ev_lock);
    ev_reasons.push_back(ctx->Reason);
    ev_cv.notify_all();
}

TEST_F(Mqi, EventHandlerHearsQuiesceAndTheEnd)
{
    // Cleared before the handler is registered, when no other thread can be using the list.
    ev_reasons.clear();
    Conn c("QM1");
    MQCBD cbd = {MQCBD_DEFAULT};
    cbd.CallbackType = MQCBT_EVENT_HANDLER;
    cbd.CallbackFunction = reinterpret_cast<MQPTR>(record_event);
    MQLONG cc, rc;
    // An event handler belongs to the connection, so there is no queue handle, MQMD or MQGMO. Nor
    // is MQCTL called: the events are expected without starting message consumption.
    MQCB(c.h, MQOP_REGISTER, &cbd, MQHO_NONE, nullptr, nullptr, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    qm.signal(SIGTERM);  // controlled stop; qmgrd ends the connection after its 2-second time-out
    {
        std::unique_lock<std::mutex> lock(ev_lock);
        // The predicate covers events that arrive before the wait begins as well as spurious
        // wake-ups. The order of the two reasons matters: first the notice of the stop, then the
        // loss of the connection.
        ASSERT_TRUE(ev_cv.wait_for(lock, std::chrono::seconds(60), [] { return ev_reasons.size() >= 2; }));
        EXPECT_EQ(ev_reasons[0], MQRC_Q_MGR_QUIESCING);
        EXPECT_EQ(ev_reasons[1], MQRC_CONNECTION_BROKEN);
    }
    EXPECT_EQ(qm.wait(), 0);
    // The handle is still known to the library after the server has gone, so the reason is a
    // broken connection and not a bad handle.
    MQCMIT(c.h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_CONNECTION_BROKEN);
}

// Message consumer: counts deliveries and stops the dispatch after the second.
int consumed = 0;
std::string consumedText;

void consume(MQHCONN hconn, PMQVOID, PMQVOID, PMQVOID buffer, PMQCBC ctx)
{
    // A consumer can also be called without a message, for instance to report an event, and such
    // calls must not count as deliveries.
    if (ctx->CallType != MQCBCT_MSG_REMOVED)
        return;
    consumed++;
    // The buffer is not null-terminated; DataLength gives its extent.
    consumedText.append(static_cast<char*>(buffer), static_cast<size_t>(ctx->DataLength));
    // Stopping from inside the callback is what lets the MQOP_START_WAIT call of the test return.
    if (consumed == 2) {
        MQLONG cc, rc;
        MQCTL(hconn, MQOP_STOP, nullptr, &cc, &rc);
    }
}

TEST_F(Mqi, MessageConsumerDrivenByControl)
{
    Conn c("QM1");
    MQLONG cc, rc;
    MQHOBJ o = open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &rc);
    ASSERT_EQ(put_text(c.h, o, "a"), MQRC_NONE);
    ASSERT_EQ(put_text(c.h, o, "b"), MQRC_NONE);
    ASSERT_EQ(put_text(c.h, o, "c"), MQRC_NONE);
    MQCBD cbd = {MQCBD_DEFAULT};
    cbd.CallbackFunction = reinterpret_cast<MQPTR>(consume);
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    // Without syncpoint each delivery is final, so "a" and "b" do not return to the queue when the
    // dispatch stops.
    gmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_WAIT;
    gmo.WaitInterval = 1000;
    MQCB(c.h, MQOP_REGISTER, &cbd, o, &md, &gmo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQCTLO ctlo = {MQCTLO_DEFAULT};
    // This call blocks until the consumer issues MQOP_STOP, so the counters can be read without a
    // lock afterwards.
    MQCTL(c.h, MQOP_START_WAIT, &ctlo, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(consumedText, "ab");
    std::string t;
    // The third message shows that the stop took effect at once: "c" was neither delivered nor
    // lost.
    EXPECT_EQ(get_text(c.h, o, &t), MQRC_NONE);
    EXPECT_EQ(t, "c");
}

TEST_F(Mqi, SharedNoBlockHandleInUseIsRefused)
{
    // With this option a call on a handle busy in another thread fails at once with
    // MQRC_CALL_IN_PROGRESS. MQCNO_HANDLE_SHARE_BLOCK would make the MQCMIT below wait for the get
    // instead.
    Conn c("QM1", MQCNO_HANDLE_SHARE_NO_BLOCK);
    ASSERT_EQ(c.rc, MQRC_NONE);
    MQLONG rc;
    MQHOBJ o = open_q(c.h, "Q1", MQOO_INPUT_AS_Q_DEF, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::atomic<int> started{0};
    MQLONG waitRc = -1;
    std::thread waiter([&] {
        std::string t;
        started = 1;
        // The poll below shares the handle: a get that begins while one of its MQCMITs runs is
        // refused the same way, and is tried again (bounded) until it is the one that holds it.
        for (int i = 0; i < 60000; i++) {
            waitRc = get_text(c.h, o, &t, MQGMO_WAIT | MQGMO_NO_SYNCPOINT, nullptr, 60000);
            if (waitRc != MQRC_CALL_IN_PROGRESS)
                break;
            // The pause gives the MQCMIT that holds the handle time to finish before the next
            // attempt.
            usleep(1000);
        }
    });
    // Poll until the other thread's get holds the handle.
    MQLONG cc = MQCC_OK;
    rc = MQRC_NONE;
    // Only the waiter shares this handle, so the refusal proves that its get is in progress. The
    // loop is bounded at 60000 rounds of about 1 ms, so a refusal that does not come fails the
    // test and does not hang it.
    for (int i = 0; i < 60000 && rc != MQRC_CALL_IN_PROGRESS; i++) {
        if (started)
            MQCMIT(c.h, &cc, &rc);
        if (rc != MQRC_CALL_IN_PROGRESS)
            usleep(1000);
    }
    EXPECT_EQ(rc, MQRC_CALL_IN_PROGRESS);
    EXPECT_EQ(cc, MQCC_FAILED);
    // The put needs another connection, as c.h stays busy until the get ends. The thread may have
    // one, because c is a shared handle and does not count as its own.
    Conn p("QM1");
    MQHOBJ po = open_q(p.h, "Q1", MQOO_OUTPUT, &rc);
    ASSERT_EQ(put_text(p.h, po, "go"), MQRC_NONE);
    // The message "go" ends the waiting get, and waitRc is read only once the thread has finished.
    waiter.join();
    EXPECT_EQ(waitRc, MQRC_NONE);
}

}  // namespace
