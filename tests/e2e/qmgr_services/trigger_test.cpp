// Triggering end to end: the MQTM trigger message on the initiation queue with the fields of
// the application queue and its process, each trigger type with its counting rules, and the
// conditions that hold a trigger back (no trigger monitor, a served queue, NOTRIGGER, a
// missing process, priority below TRIGMPRI, a unit of work not committed).
#include "tests/e2e/qmgr_semantics/semantics_support.h"

#include <cstring>

namespace {

// The tests put to APP.Q and count the trigger messages that reach INIT.Q, where a handle open for
// input plays the trigger monitor. drain_triggers empties INIT.Q, so each count covers only what
// happened since the previous drain. The order of opens matters: without a monitor handle no
// trigger message is written, and an input handle on APP.Q counts as a server, which holds FIRST
// back. SetUp gives no TRIGTYPE, so APP.Q starts as FIRST.
class Trigger : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(INIT.Q)\n"
                 "DEFINE PROCESS(APP.PROC) APPLTYPE(UNIX) APPLICID('/usr/bin/app') "
                 "ENVRDATA('env=1') USERDATA('user data')\n"
                 "DEFINE QLOCAL(APP.Q) INITQ(INIT.Q) PROCESS(APP.PROC) TRIGDATA('trigger data') TRIGGER\n");
    }
};

MQLONG put_prio(MQHCONN h, MQHOBJ o, MQLONG prio, MQLONG pmoOptions = MQPMO_NO_SYNCPOINT)
{
    // The priority is set explicitly, not left to the queue's default, because TRIGMPRI is
    // compared with it.
    MQMD md = {MQMD_DEFAULT};
    md.Priority = prio;
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = pmoOptions;
    return sem_put(h, o, "m", &md, &pmo);
}

// Takes every trigger message on INIT.Q through the monitor's handle; returns how many.
int drain_triggers(MQHCONN h, MQHOBJ monitor, MQTM* last = nullptr, MQMD* lastMd = nullptr)
{
    int n = 0;
    std::string data;
    MQMD md;
    while (sem_get_text(h, monitor, &data, MQGMO_NO_SYNCPOINT, &md) == MQRC_NONE) {
        n++;
        // Only a text of exactly the MQTM size is copied, and each message overwrites the one
        // before, so the caller sees the last.
        if (last && data.size() == sizeof(MQTM)) memcpy(last, data.data(), sizeof(MQTM));
        if (lastMd) *lastMd = md;
    }
    return n;
}

TEST_F(Trigger, TheTriggerMessageDescribesTheQueueAndItsProcess)
{
    SemConn c;
    MQHOBJ monitor = sem_open_q(c.h, "INIT.Q", MQOO_INPUT_SHARED);
    MQHOBJ app = sem_open_q(c.h, "APP.Q", MQOO_OUTPUT);
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    MQTM tm;
    MQMD md;
    // This has to stop the test on any other count: with nothing drained, tm and md would be read
    // uninitialised.
    ASSERT_EQ(drain_triggers(c.h, monitor, &tm, &md), 1);
    EXPECT_EQ(std::string(tm.StrucId, 4), "TM  ");
    EXPECT_EQ(tm.Version, MQTM_VERSION_1);
    EXPECT_EQ(sem_text(tm.QName, 48), "APP.Q");
    EXPECT_EQ(sem_text(tm.ProcessName, 48), "APP.PROC");
    EXPECT_EQ(sem_text(tm.TriggerData, 64), "trigger data");
    // This field and the next three come from the process definition, so the monitor learns what
    // to start from the message alone.
    EXPECT_EQ(tm.ApplType, MQAT_UNIX);
    EXPECT_EQ(sem_text(tm.ApplId, 256), "/usr/bin/app");
    EXPECT_EQ(sem_text(tm.EnvData, 128), "env=1");
    EXPECT_EQ(sem_text(tm.UserData, 128), "user data");
    EXPECT_EQ(sem_text(md.Format, 8), "MQTRIG");
    EXPECT_EQ(md.MsgType, MQMT_DATAGRAM);
    EXPECT_EQ(md.Persistence, MQPER_NOT_PERSISTENT);
    EXPECT_EQ(md.PutApplType, MQAT_QMGR);
    EXPECT_EQ(sem_text(md.PutApplName, 28), "QM1");
    sem_close(c.h, &app);
    sem_close(c.h, &monitor);
}

TEST_F(Trigger, EachTriggerTypeCountsAsIbmDocuments)
{
    // With TRIGMPRI(5) and EVERY, priorities 4, 5, 9 and 1 give two triggers, for 5 and 9. With
    // FIRST, 1, 5 and 6 give one, for 5: the message of priority 1 does not make the queue count
    // as occupied. With TRIGDPTH(2) the second put triggers and switches TRIGGER off, so the third
    // does nothing.
    struct Case {
        const char* what;
        const char* alter;
        std::vector<MQLONG> priorities;  // messages put, in order
        int triggers;
        MQLONG controlAfter;
    } cases[] = {
        {"FIRST: only the first message of an empty queue", "TRIGTYPE(FIRST)", {0, 0, 0}, 1, MQTC_ON},
        {"EVERY: every message", "TRIGTYPE(EVERY)", {0, 0, 0}, 3, MQTC_ON},
        {"DEPTH: once the depth is reached, then TRIGGER is off", "TRIGTYPE(DEPTH) TRIGDPTH(2)", {0, 0, 0}, 1,
         MQTC_OFF},
        {"DEPTH not reached", "TRIGTYPE(DEPTH) TRIGDPTH(4)", {0, 0, 0}, 0, MQTC_ON},
        {"TRIGMPRI: lower priorities do not count", "TRIGTYPE(EVERY) TRIGMPRI(5)", {4, 5, 9, 1}, 2, MQTC_ON},
        {"FIRST counts from the first message of at least TRIGMPRI", "TRIGTYPE(FIRST) TRIGMPRI(5)", {1, 5, 6}, 1,
         MQTC_ON},
        {"NOTRIGGER", "NOTRIGGER TRIGTYPE(EVERY)", {0, 0}, 0, MQTC_OFF},
        {"TRIGTYPE(NONE)", "TRIGTYPE(NONE)", {0}, 0, MQTC_ON},
        {"no such process", "TRIGTYPE(EVERY) PROCESS(NO.SUCH.PROC)", {0}, 0, MQTC_ON},
        {"no initiation queue", "TRIGTYPE(EVERY) INITQ(' ')", {0}, 0, MQTC_ON},
        {"GET inhibited", "TRIGTYPE(EVERY) GET(DISABLED)", {0}, 0, MQTC_ON},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The queue is rebuilt for each case so that no attribute, message or switched-off trigger
        // carries over; PURGE is needed because the previous case leaves its messages there. The
        // ALTER comes last so that it can override TRIGGER, as NOTRIGGER does.
        sem_mqsc("DELETE QLOCAL(APP.Q) PURGE\n"
                 "DEFINE QLOCAL(APP.Q) INITQ(INIT.Q) PROCESS(APP.PROC) TRIGGER\n"
                 "ALTER QLOCAL(APP.Q) " + std::string(k.alter) + "\n");
        SemConn c;
        MQHOBJ monitor = sem_open_q(c.h, "INIT.Q", MQOO_INPUT_SHARED);
        // Output and inquire do not make this handle a server, so it does not hold FIRST or DEPTH
        // back.
        MQHOBJ app = sem_open_q(c.h, "APP.Q", MQOO_OUTPUT | MQOO_INQUIRE);
        for (MQLONG p : k.priorities) ASSERT_EQ(put_prio(c.h, app, p), MQRC_NONE);
        EXPECT_EQ(drain_triggers(c.h, monitor), k.triggers);
        MQLONG control = -1;
        ASSERT_EQ(sem_inq_int(c.h, app, MQIA_TRIGGER_CONTROL, &control), MQRC_NONE);
        EXPECT_EQ(control, k.controlAfter);
        sem_close(c.h, &app);
        sem_close(c.h, &monitor);
    }
}

TEST_F(Trigger, FirstAndDepthWaitForAnUnservedQueueAndAMonitor)
{
    SemConn c;
    MQHOBJ app = sem_open_q(c.h, "APP.Q", MQOO_OUTPUT);
    // No trigger monitor has the initiation queue open: nothing until one comes.
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    EXPECT_EQ(sem_depth("INIT.Q"), 0);
    MQHOBJ monitor = sem_open_q(c.h, "INIT.Q", MQOO_INPUT_SHARED);
    EXPECT_EQ(drain_triggers(c.h, monitor), 1) << "the monitor's arrival triggers the waiting queue";

    // Emptied again, the next first message triggers.
    std::string data;
    MQHOBJ in = sem_open_q(c.h, "APP.Q", MQOO_INPUT_SHARED);
    ASSERT_EQ(sem_get_text(c.h, in, &data), MQRC_NONE);
    // While a server has the queue open for input, FIRST does not trigger.
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 0);
    // The queue is emptied before the server closes, because closing the last input handle over
    // waiting messages can trigger by itself and would blur the next count.
    ASSERT_EQ(sem_get_text(c.h, in, &data), MQRC_NONE);
    sem_close(c.h, &in);
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 1);
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 0) << "the queue was not empty";

    // Browsing and inquiring are no service: EVERY ignores servers altogether.
    sem_mqsc("ALTER QLOCAL(APP.Q) TRIGTYPE(EVERY)\n");
    in = sem_open_q(c.h, "APP.Q", MQOO_INPUT_SHARED);
    // Two messages already wait and a server is open, either of which would hold FIRST back, yet
    // this put triggers.
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 1);
    sem_close(c.h, &in);
    sem_close(c.h, &app);
    sem_close(c.h, &monitor);
}

TEST_F(Trigger, SwitchingTriggerOnForWaitingMessagesTriggers)
{
    sem_mqsc("ALTER QLOCAL(APP.Q) NOTRIGGER TRIGTYPE(DEPTH) TRIGDPTH(2)\n");
    SemConn c;
    MQHOBJ monitor = sem_open_q(c.h, "INIT.Q", MQOO_INPUT_SHARED);
    // MQOO_SET is required for the MQSET calls that switch the trigger on.
    MQHOBJ app = sem_open_q(c.h, "APP.Q", MQOO_OUTPUT | MQOO_SET);
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    MQLONG sel = MQIA_TRIGGER_CONTROL, on = MQTC_ON, cc, rc;
    MQSET(c.h, app, 1, &sel, 1, &on, 0, nullptr, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 0) << "one message is below the depth";
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 1);
    ASSERT_EQ(put_prio(c.h, app, 0), MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 0) << "DEPTH switched TRIGGER off";
    // The depth is now 3, above TRIGDPTH(2), so switching on is enough to trigger without another
    // put.
    MQSET(c.h, app, 1, &sel, 1, &on, 0, nullptr, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 1) << "switched on again over three messages";
    // The operator's ALTER does the same.
    EXPECT_EQ(drain_triggers(c.h, monitor), 0);
    // The last trigger switched TRIGGER off again, so this is a real change from off to on, with
    // the same three messages waiting.
    sem_mqsc("ALTER QLOCAL(APP.Q) TRIGGER\n");
    EXPECT_EQ(drain_triggers(c.h, monitor), 1) << "switched on by MQSC";
    sem_close(c.h, &app);
    sem_close(c.h, &monitor);
}

TEST_F(Trigger, APutInAUnitOfWorkTriggersAtTheCommit)
{
    SemConn c;
    MQHOBJ monitor = sem_open_q(c.h, "INIT.Q", MQOO_INPUT_SHARED);
    // A second connection keeps the unit of work apart from the monitor's handle, so the backout
    // and commit concern only the put.
    SemConn p;
    MQHOBJ app = sem_open_q(p.h, "APP.Q", MQOO_OUTPUT);
    MQLONG cc, rc;
    ASSERT_EQ(put_prio(p.h, app, 0, MQPMO_SYNCPOINT), MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 0);
    MQBACK(p.h, &cc, &rc);
    EXPECT_EQ(drain_triggers(c.h, monitor), 0);
    // The backed-out message left the queue empty, so this one is again a first message and
    // triggers once committed.
    ASSERT_EQ(put_prio(p.h, app, 0, MQPMO_SYNCPOINT), MQRC_NONE);
    MQCMIT(p.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(drain_triggers(c.h, monitor), 1);
    sem_close(p.h, &app);
    sem_close(c.h, &monitor);
}

}  // namespace
