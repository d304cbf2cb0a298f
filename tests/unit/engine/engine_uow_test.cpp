// Units of work, persistence across a restart, and waiting gets.
#include "engine_fixture.h"

#include <atomic>
#include <thread>

// Checks what becomes visible, is restored or is lost when a unit of work ends, when the queue
// manager restarts and when a get is waiting. A unit of work belongs to a connection, so tests
// that need an outside view open a second one. Handles opened before Restart are not used after
// it: the queue is opened again. In the waiting tests the get blocks on the main thread while a
// second thread makes the call that ends the wait.
class Uow : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Define("Q1", MQQT_LOCAL);
    }
};

TEST_F(Uow, UncommittedPutIsInvisibleUntilCommit)
{
    QeConn* other = Connect("other");
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED, nullptr, other);
    ASSERT_EQ(Put(out, "tx", nullptr, MQPMO_SYNCPOINT), MQRC_NONE);
    EXPECT_EQ(Depth("Q1"), 1);  // counted, as CURDEPTH counts uncommitted puts
    // The depth of 1 does not mean there is a message to get: the other connection finds nothing
    // until the commit.
    EXPECT_EQ(Get(in, nullptr, nullptr, 0, 100, other), MQRC_NO_MSG_AVAILABLE);
    MQLONG cc, rc;
    qe_cmit(conn, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::string got;
    EXPECT_EQ(Get(in, &got, nullptr, 0, 100, other), MQRC_NONE);
    EXPECT_EQ(got, "tx");
    qe_disconnect(other, 1);
}

TEST_F(Uow, BackoutRestoresGotMessageWithBackoutCount)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    ASSERT_EQ(Put(out, "m"), MQRC_NONE);
    ASSERT_EQ(Put(out, "rolled back", nullptr, MQPMO_SYNCPOINT), MQRC_NONE);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    ASSERT_EQ(Get(in, nullptr, nullptr, MQGMO_SYNCPOINT), MQRC_NONE);
    // The same depth stands for different messages before and after the backout. Here it counts
    // the uncommitted put and not the message already got; afterwards "m" is back and "rolled
    // back" is gone.
    EXPECT_EQ(Depth("Q1"), 1);
    MQLONG cc, rc;
    qe_back(conn, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(Depth("Q1"), 1);
    MQMD md = {MQMD_DEFAULT};
    std::string got;
    ASSERT_EQ(Get(in, &got, &md), MQRC_NONE);
    EXPECT_EQ(got, "m");
    EXPECT_EQ(md.BackoutCount, 1);
    EXPECT_EQ(Get(in, &got), MQRC_NO_MSG_AVAILABLE);
}

TEST_F(Uow, DisconnectCommitsLostConnectionBacksOut)
{
    // The order matters. The first round leaves one message, and the second adds another that is
    // backed out, so the depth is 1 after both.
    for (int commit : {1, 0}) {
        QeConn* c = Connect("worker");
        MQHOBJ out = Open("Q1", MQOO_OUTPUT, nullptr, c);
        ASSERT_EQ(Put(out, "x", nullptr, MQPMO_SYNCPOINT, c), MQRC_NONE);
        qe_disconnect(c, commit);
        EXPECT_EQ(Depth("Q1"), 1) << commit;  // the committed one stays, the lost one goes
    }
    EXPECT_EQ(Depth("Q1"), 1);
}

TEST_F(Uow, PersistentMessagesSurviveRestart)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    MQMD pers = {MQMD_DEFAULT};
    pers.Persistence = MQPER_PERSISTENT;
    pers.Priority = 3;
    const char* texts[] = {"p1", "p2", "p3"};
    for (const char* t : texts) {
        // Each put gets a fresh copy because the put fills in the descriptor, and a message
        // identifier left from one put would carry over to the next.
        MQMD md = pers;
        ASSERT_EQ(Put(out, t, &md), MQRC_NONE);
    }
    ASSERT_EQ(Put(out, "nonpersistent"), MQRC_NONE);
    MQMD inTx = pers;
    ASSERT_EQ(Put(out, "uncommitted", &inTx, MQPMO_SYNCPOINT), MQRC_NONE);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    std::string got;
    ASSERT_EQ(Get(in, &got), MQRC_NONE);  // p1 removed for good
    EXPECT_EQ(got, "p1");
    ASSERT_EQ(Get(in, &got, nullptr, MQGMO_SYNCPOINT), MQRC_NONE);  // p2 got, not committed
    Restart();
    // Only p2 and p3 remain: p1 was got outside syncpoint, the get of p2 was undone, and neither
    // the nonpersistent message nor the uncommitted one survives.
    EXPECT_EQ(Depth("Q1"), 2);
    in = Open("Q1", MQOO_INPUT_SHARED);
    MQMD md = {MQMD_DEFAULT};
    ASSERT_EQ(Get(in, &got, &md), MQRC_NONE);
    EXPECT_EQ(got, "p2");
    EXPECT_EQ(md.Persistence, MQPER_PERSISTENT);
    EXPECT_EQ(md.Priority, 3);
    ASSERT_EQ(Get(in, &got), MQRC_NONE);
    EXPECT_EQ(got, "p3");
    EXPECT_EQ(Get(in, &got), MQRC_NO_MSG_AVAILABLE);
    Restart();
    // The gets since the first restart were outside syncpoint and must last without any commit.
    EXPECT_EQ(Depth("Q1"), 0);
}

TEST_F(Uow, CommittedPersistentGetIsGoneAfterRestart)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    MQMD md = {MQMD_DEFAULT};
    md.Persistence = MQPER_PERSISTENT;
    ASSERT_EQ(Put(out, "a", &md, MQPMO_SYNCPOINT), MQRC_NONE);
    MQLONG cc, rc;
    qe_cmit(conn, &cc, &rc);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    // The message is persistent, so this option puts the get inside the unit of work and the
    // commit below is needed to make it final.
    ASSERT_EQ(Get(in, nullptr, nullptr, MQGMO_SYNCPOINT_IF_PERSISTENT), MQRC_NONE);
    qe_cmit(conn, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    Restart();
    EXPECT_EQ(Depth("Q1"), 0);
}

// The put may happen before or after the get begins to wait; the result is the same, because the
// message can only be got once it is committed.
TEST_F(Uow, WaitIsWokenByPutAndCommitOfAnotherConnection)
{
    QeConn* putter = Connect("putter");
    MQHOBJ out = Open("Q1", MQOO_OUTPUT, nullptr, putter);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    std::thread t([&] {
        Put(out, "late", nullptr, MQPMO_SYNCPOINT, putter);
        MQLONG cc, rc;
        qe_cmit(putter, &cc, &rc);
    });
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.WaitInterval = MQWI_UNLIMITED;
    std::string got;
    EXPECT_EQ(Get(in, &got, nullptr, MQGMO_WAIT, 100, nullptr, &gmo), MQRC_NONE);
    EXPECT_EQ(got, "late");
    // The thread uses the putter connection, so it must end before that connection is closed.
    t.join();
    qe_disconnect(putter, 1);
    gmo.WaitInterval = 10;
    EXPECT_EQ(Get(in, &got, nullptr, MQGMO_WAIT, 100, nullptr, &gmo), MQRC_NO_MSG_AVAILABLE);
}

TEST_F(Uow, CancelAndQuiesceEndWaits)
{
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    std::atomic<int> started{0};
    std::thread t([&] {
        while (!started) usleep(1000);
        // Gives the main thread 20 ms to get from setting the flag into the wait.
        usleep(20000);
        qe_cancel_waits(conn);
    });
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.WaitInterval = MQWI_UNLIMITED;
    started = 1;
    EXPECT_EQ(Get(in, nullptr, nullptr, MQGMO_WAIT, 100, nullptr, &gmo), MQRC_CONNECTION_BROKEN);
    t.join();

    QeConn* c = Connect("waiter");
    MQHOBJ in2 = Open("Q1", MQOO_INPUT_SHARED, nullptr, c);
    std::thread q([&] {
        usleep(20000);
        qe_quiesce(mgr);
    });
    // MQGMO_FAIL_IF_QUIESCING is what lets the quiesce end this unlimited wait.
    EXPECT_EQ(Get(in2, nullptr, nullptr, MQGMO_WAIT | MQGMO_FAIL_IF_QUIESCING, 100, c, &gmo),
              MQRC_Q_MGR_QUIESCING);
    q.join();
    MQLONG cc, rc;
    // New connections are refused from here on, so the quiesce has to come last in the test.
    EXPECT_EQ(qe_connect(mgr, QeConnInfo(), &cc, &rc), nullptr);
    EXPECT_EQ(rc, MQRC_Q_MGR_QUIESCING);
    qe_disconnect(c, 1);
}

TEST_F(Uow, UncommittedMessagesAreLimitedByMaxUmsgs)
{
    QmObject qm;
    ASSERT_EQ(qmobj_find(store, MQOT_Q_MGR, "QM1", &qm), 0);
    // The limit is changed in the stored object while the connection is already open, and it
    // applies to the puts that follow.
    qm.ints[MQIA_MAX_UNCOMMITTED_MSGS] = 2;
    std::string err;
    ASSERT_EQ(qmobj_put(store, qm, &err), 0);
    MQHOBJ out = Open("Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    EXPECT_EQ(Put(out, "1", nullptr, MQPMO_SYNCPOINT), MQRC_NONE);
    EXPECT_EQ(Put(out, "2", nullptr, MQPMO_SYNCPOINT), MQRC_NONE);
    EXPECT_EQ(Put(out, "3", nullptr, MQPMO_SYNCPOINT), MQRC_SYNCPOINT_LIMIT_REACHED);
    EXPECT_EQ(Put(out, "4"), MQRC_NONE);  // outside syncpoint there is no limit
    // Gets count towards the same limit as puts: the two uncommitted puts have used it up,
    // although message "4" is there to be got. The commit frees it again.
    EXPECT_EQ(Get(out, nullptr, nullptr, MQGMO_SYNCPOINT), MQRC_SYNCPOINT_LIMIT_REACHED);
    MQLONG cc, rc;
    qe_cmit(conn, &cc, &rc);
    EXPECT_EQ(Get(out, nullptr, nullptr, MQGMO_SYNCPOINT), MQRC_NONE);
}
