// Events end to end: Queue Depth High, Queue Full and Queue Depth Low as PCF messages on
// SYSTEM.ADMIN.PERFM.EVENT with IBM's event data, each switching itself off and its partners
// on, and nothing while the queue manager's PERFMEV is disabled; put and get inhibited and
// unknown object name events on SYSTEM.ADMIN.QMGR.EVENT under INHIBTEV and LOCALEV; queue
// service interval High and OK under QSVCIEV and QSVCINT; the local events of alias queues and
// the remote events of unresolvable remote destinations, parameter by parameter.
#include "tests/e2e/qmgr_semantics/semantics_support.h"

#include "qmgr/wire/pcf.h"

#include <cstring>
#include <unistd.h>

namespace {

class Events : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(SYSTEM.ADMIN.PERFM.EVENT)\n"
                 "DEFINE QLOCAL(EV.Q) MAXDEPTH(10) QDEPTHHI(50) QDEPTHLO(20) "
                 "QDPHIEV(ENABLED) QDPLOEV(ENABLED) QDPMAXEV(ENABLED)\n");
    }
};

struct Event {
    MQLONG reason = 0;
    std::string qName;
    int64_t highDepth = -1, enq = -1, deq = -1;
};

std::vector<Event> take_events(MQHCONN h)
{
    std::vector<Event> out;
    MQHOBJ o = sem_open_q(h, "SYSTEM.ADMIN.PERFM.EVENT", MQOO_INPUT_SHARED);
    std::string data;
    MQMD md;
    while (sem_get_text(h, o, &data, MQGMO_NO_SYNCPOINT, &md) == MQRC_NONE) {
        EXPECT_EQ(sem_text(md.Format, 8), "MQEVENT");
        // The decoder reads what a command server is sent: the structures after the header
        // are the same in an event, so it reads them with the header's type made a command's.
        EXPECT_GE(data.size(), sizeof(MQCFH));
        if (data.size() < sizeof(MQCFH)) break;
        MQCFH hdr;
        memcpy(&hdr, data.data(), sizeof hdr);
        EXPECT_EQ(hdr.Type, MQCFT_EVENT);
        MQLONG command = MQCFT_COMMAND;
        memcpy(data.data(), &command, 4);
        PcfMessage m;
        PcfError err;
        EXPECT_EQ(pcf_decode({reinterpret_cast<const uint8_t*>(data.data()), data.size()}, md.Encoding, &m, &err), 0)
            << err.reason;
        EXPECT_EQ(m.hdr.Command, MQCMD_PERFM_EVENT);
        Event e;
        e.reason = m.hdr.Reason;
        if (const PcfParam* p = pcf_find(m.params, MQCA_BASE_Q_NAME)) e.qName = sem_text(p->str.data(), p->str.size());
        if (const PcfParam* p = pcf_find(m.params, MQIA_HIGH_Q_DEPTH)) e.highDepth = p->value;
        if (const PcfParam* p = pcf_find(m.params, MQIA_MSG_ENQ_COUNT)) e.enq = p->value;
        if (const PcfParam* p = pcf_find(m.params, MQIA_MSG_DEQ_COUNT)) e.deq = p->value;
        EXPECT_NE(pcf_find(m.params, MQCA_Q_MGR_NAME), nullptr);
        EXPECT_NE(pcf_find(m.params, MQIA_TIME_SINCE_RESET), nullptr);
        out.push_back(e);
    }
    sem_close(h, &o);
    return out;
}

TEST_F(Events, DepthHighFullAndLowFollowEachOther)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "EV.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_INQUIRE);
    // Disabled for the queue manager: nothing.
    for (int i = 0; i < 5; i++) ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    EXPECT_TRUE(take_events(c.h).empty());
    std::string data;
    for (int i = 0; i < 5; i++) ASSERT_EQ(sem_get_text(c.h, o, &data), MQRC_NONE);

    sem_mqsc("ALTER QMGR PERFMEV(ENABLED)\n");
    for (int i = 0; i < 10; i++) ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    EXPECT_EQ(sem_put_text(c.h, o, "m"), MQRC_Q_FULL);
    EXPECT_EQ(sem_put_text(c.h, o, "m"), MQRC_Q_FULL);  // switched off by the first
    for (int i = 0; i < 8; i++) ASSERT_EQ(sem_get_text(c.h, o, &data), MQRC_NONE);
    std::vector<Event> ev = take_events(c.h);
    ASSERT_EQ(ev.size(), 3u);
    // High at the fifth message, counted since the statistics began; each event resets them.
    EXPECT_EQ(ev[0].reason, MQRC_Q_DEPTH_HIGH);
    EXPECT_EQ(ev[0].qName, "EV.Q");
    EXPECT_EQ(ev[0].highDepth, 5);
    EXPECT_EQ(ev[0].enq, 10);
    EXPECT_EQ(ev[0].deq, 5);
    EXPECT_EQ(ev[1].reason, MQRC_Q_FULL);
    EXPECT_EQ(ev[1].highDepth, 10);
    EXPECT_EQ(ev[1].enq, 5);
    EXPECT_EQ(ev[1].deq, 0);
    EXPECT_EQ(ev[2].reason, MQRC_Q_DEPTH_LOW);
    EXPECT_EQ(ev[2].highDepth, 10);
    EXPECT_EQ(ev[2].enq, 0);
    EXPECT_EQ(ev[2].deq, 8);
    // Low switched itself off and High and Full on again.
    struct Attr {
        MQLONG selector, value;
    } attrs[] = {{MQIA_Q_DEPTH_HIGH_EVENT, MQEVR_ENABLED},
                 {MQIA_Q_DEPTH_LOW_EVENT, MQEVR_DISABLED},
                 {MQIA_Q_DEPTH_MAX_EVENT, MQEVR_ENABLED}};
    for (const Attr& a : attrs) {
        MQLONG v = -1;
        ASSERT_EQ(sem_inq_int(c.h, o, a.selector, &v), MQRC_NONE);
        EXPECT_EQ(v, a.value) << a.selector;
    }
    sem_close(c.h, &o);
}

// The queue manager events on SYSTEM.ADMIN.QMGR.EVENT: reason, and the queue name and
// object queue manager name they carry.
struct QmgrEvent {
    MQLONG reason = 0;
    std::string qName, objectQMgr, applName;
    int64_t applType = -1;
};

std::vector<QmgrEvent> take_qmgr_events(MQHCONN h)
{
    std::vector<QmgrEvent> out;
    MQHOBJ o = sem_open_q(h, "SYSTEM.ADMIN.QMGR.EVENT", MQOO_INPUT_SHARED);
    std::string data;
    MQMD md;
    while (sem_get_text(h, o, &data, MQGMO_NO_SYNCPOINT, &md) == MQRC_NONE) {
        EXPECT_GE(data.size(), sizeof(MQCFH));
        if (data.size() < sizeof(MQCFH)) break;
        MQCFH hdr;
        memcpy(&hdr, data.data(), sizeof hdr);
        EXPECT_EQ(hdr.Type, MQCFT_EVENT);
        EXPECT_EQ(hdr.Command, MQCMD_Q_MGR_EVENT);
        MQLONG command = MQCFT_COMMAND;
        memcpy(data.data(), &command, 4);
        PcfMessage m;
        PcfError err;
        EXPECT_EQ(pcf_decode({reinterpret_cast<const uint8_t*>(data.data()), data.size()}, md.Encoding, &m, &err), 0);
        QmgrEvent e;
        e.reason = hdr.Reason;
        auto text = [&m](MQLONG id) {
            const PcfParam* p = pcf_find(m.params, id);
            return p ? sem_text(p->str.data(), p->str.size()) : std::string("<none>");
        };
        e.qName = text(MQCA_Q_NAME);
        e.objectQMgr = text(MQCACF_OBJECT_Q_MGR_NAME);
        e.applName = text(MQCACF_APPL_NAME);
        if (const PcfParam* p = pcf_find(m.params, MQIA_APPL_TYPE)) e.applType = p->value;
        out.push_back(e);
    }
    sem_close(h, &o);
    return out;
}

TEST_F(Events, InhibitAndLocalEventsNameTheQueueAsTheApplicationGaveIt)
{
    sem_mqsc("DEFINE QLOCAL(SYSTEM.ADMIN.QMGR.EVENT)\nDEFINE QALIAS(EV.ALIAS) TARGET(EV.Q)\n"
             "ALTER QLOCAL(EV.Q) PUT(DISABLED) GET(DISABLED)\n");
    SemConn c;
    auto attempt = [&c]() {
        MQLONG rc;
        MQHOBJ out = sem_open_q(c.h, "EV.ALIAS", MQOO_OUTPUT | MQOO_INPUT_SHARED);
        EXPECT_EQ(sem_put_text(c.h, out, "m"), MQRC_PUT_INHIBITED);
        std::string data;
        EXPECT_EQ(sem_get_text(c.h, out, &data), MQRC_GET_INHIBITED);
        sem_close(c.h, &out);
        sem_open_q(c.h, "NO.SUCH.Q", MQOO_OUTPUT, &rc);
        EXPECT_EQ(rc, MQRC_UNKNOWN_OBJECT_NAME);
    };
    attempt();
    EXPECT_TRUE(take_qmgr_events(c.h).empty()) << "INHIBTEV and LOCALEV are disabled";
    sem_mqsc("ALTER QMGR INHIBTEV(ENABLED) LOCALEV(ENABLED)\n");
    attempt();
    std::vector<QmgrEvent> ev = take_qmgr_events(c.h);
    ASSERT_EQ(ev.size(), 3u);
    struct Want {
        MQLONG reason;
        const char* qName;
        const char* objectQMgr;
    } want[] = {{MQRC_PUT_INHIBITED, "EV.ALIAS", "<none>"},
                {MQRC_GET_INHIBITED, "EV.ALIAS", "<none>"},
                {MQRC_UNKNOWN_OBJECT_NAME, "NO.SUCH.Q", ""}};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(ev[i].reason, want[i].reason) << i;
        EXPECT_EQ(ev[i].qName, want[i].qName) << i;
        EXPECT_EQ(ev[i].objectQMgr, want[i].objectQMgr) << i;
        EXPECT_EQ(ev[i].applType, MQAT_UNIX) << i;
        EXPECT_NE(ev[i].applName, "<none>") << i;
    }
}


// Every event message on an event queue: its reason and its parameters, in order, as
// "ID=value" (text trimmed; the application name, which is the test program's, as <appl>).
struct EventLines {
    MQLONG reason = 0;
    std::vector<std::string> params;
};

std::vector<EventLines> take_event_lines(MQHCONN h, const char* queue)
{
    std::vector<EventLines> out;
    MQHOBJ o = sem_open_q(h, queue, MQOO_INPUT_SHARED);
    std::string data;
    MQMD md;
    while (sem_get_text(h, o, &data, MQGMO_NO_SYNCPOINT, &md) == MQRC_NONE) {
        EXPECT_GE(data.size(), sizeof(MQCFH));
        if (data.size() < sizeof(MQCFH)) break;
        MQLONG command = MQCFT_COMMAND;
        memcpy(data.data(), &command, 4);
        PcfMessage m;
        PcfError err;
        EXPECT_EQ(pcf_decode({reinterpret_cast<const uint8_t*>(data.data()), data.size()}, md.Encoding, &m, &err), 0);
        EventLines e;
        e.reason = m.hdr.Reason;
        for (const PcfParam& p : m.params) {
            std::string v = p.type == MQCFT_STRING ? sem_text(p.str.data(), p.str.size()) : std::to_string(p.value);
            if (p.id == MQCACF_APPL_NAME) v = "<appl>";
            if (p.id == MQIA_TIME_SINCE_RESET) v = "<secs>";
            e.params.push_back(std::to_string(p.id) + "=" + v);
        }
        out.push_back(e);
    }
    sem_close(h, &o);
    return out;
}

std::string id_is(MQLONG id, const std::string& v) { return std::to_string(id) + "=" + v; }
std::string id_is(MQLONG id, MQLONG v) { return std::to_string(id) + "=" + std::to_string(v); }

TEST_F(Events, ServiceIntervalHighAndOkFollowIbmsTimerRules)
{
    sem_mqsc("ALTER QMGR PERFMEV(ENABLED)\nDEFINE QLOCAL(SI.Q) QSVCIEV(HIGH) QSVCINT(0)\n");
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "SI.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_INQUIRE);
    std::string data;
    auto qsvciev = [&]() {
        MQLONG v = -1;
        EXPECT_EQ(sem_inq_int(c.h, o, MQIA_Q_SERVICE_INTERVAL_EVENT, &v), MQRC_NONE);
        return v;
    };
    // A get that comes later than the interval after the put to the empty queue: High, which
    // switches QSVCIEV to OK.
    ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    usleep(5000);
    ASSERT_EQ(sem_get_text(c.h, o, &data), MQRC_NONE);
    EXPECT_EQ(qsvciev(), MQQSIE_OK);
    // Gets in time (a long interval now): a put cannot make the OK event, the first get in
    // time does, switching back to HIGH; the next get in time makes nothing.
    sem_mqsc("ALTER QLOCAL(SI.Q) QSVCINT(600000)\n");
    ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    ASSERT_EQ(sem_get_text(c.h, o, &data), MQRC_NONE);
    EXPECT_EQ(qsvciev(), MQQSIE_HIGH);
    ASSERT_EQ(sem_get_text(c.h, o, &data), MQRC_NONE);
    // A put that finds the timer (started by the put to the empty queue) past the interval
    // makes the High event too; the queue emptied by the last get had stopped the timer, so
    // the first put here makes none.
    sem_mqsc("ALTER QLOCAL(SI.Q) QSVCINT(0)\n");
    ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    usleep(5000);
    ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    EXPECT_EQ(qsvciev(), MQQSIE_OK);
    sem_close(c.h, &o);
    std::vector<EventLines> ev = take_event_lines(c.h, "SYSTEM.ADMIN.PERFM.EVENT");
    ASSERT_EQ(ev.size(), 3u);
    // Each performance event resets the statistics it reports.
    struct Want {
        MQLONG reason, high, enq, deq;
    } want[] = {{MQRC_Q_SERVICE_INTERVAL_HIGH, 1, 1, 1},
                {MQRC_Q_SERVICE_INTERVAL_OK, 2, 2, 1},
                {MQRC_Q_SERVICE_INTERVAL_HIGH, 2, 2, 1}};
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].reason, want[i].reason);
        std::vector<std::string> params = {id_is(MQCA_Q_MGR_NAME, "QM1"), id_is(MQCA_BASE_Q_NAME, "SI.Q"),
                                           id_is(MQIA_TIME_SINCE_RESET, "<secs>"), id_is(MQIA_HIGH_Q_DEPTH, want[i].high),
                                           id_is(MQIA_MSG_ENQ_COUNT, want[i].enq), id_is(MQIA_MSG_DEQ_COUNT, want[i].deq)};
        EXPECT_EQ(ev[i].params, params);
    }
}

TEST_F(Events, AliasAndRemoteResolutionFailuresAreLocalAndRemoteEvents)
{
    sem_mqsc("DEFINE QLOCAL(SYSTEM.ADMIN.QMGR.EVENT)\n"
             "DEFINE QMODEL(SOME.MODEL)\n"
             "DEFINE QALIAS(AL.NOBASE) TARGET(NO.SUCH.BASE)\n"
             "DEFINE QALIAS(AL.MODEL) TARGET(SOME.MODEL)\n"
             "DEFINE QREMOTE(RQ.NOXQ) RNAME(THEIR.Q) RQMNAME(FAR) XMITQ(NO.SUCH.XQ)\n"
             "DEFINE QLOCAL(NOT.AN.XQ)\n"
             "DEFINE QREMOTE(RQ.BADXQ) RNAME(THEIR.Q) RQMNAME(FAR) XMITQ(NOT.AN.XQ)\n"
             "DEFINE QREMOTE(QM.ALIAS) RQMNAME(FAR) XMITQ(NOT.AN.XQ)\n");
    SemConn c;
    struct Case {
        const char* q;
        const char* qm;
        MQLONG reason;
    } cases[] = {{"AL.NOBASE", "", MQRC_UNKNOWN_ALIAS_BASE_Q},   {"AL.MODEL", "", MQRC_ALIAS_BASE_Q_TYPE_ERROR},
                 {"THEIR.Q", "NOWHERE", MQRC_UNKNOWN_REMOTE_Q_MGR}, {"RQ.NOXQ", "", MQRC_UNKNOWN_XMIT_Q},
                 {"RQ.BADXQ", "", MQRC_XMIT_Q_USAGE_ERROR},       {"QM.ALIAS", "", MQRC_REMOTE_Q_NAME_ERROR}};
    auto attempt = [&]() {
        for (const Case& k : cases) {
            MQOD od = {MQOD_DEFAULT};
            memcpy(od.ObjectQMgrName, k.qm, strlen(k.qm));
            memcpy(od.ObjectName, k.q, strlen(k.q));
            SemResult res;
            sem_open(c.h, &od, MQOO_OUTPUT, &res);
            EXPECT_EQ(res.rc, k.reason) << k.q;
        }
    };
    attempt();
    EXPECT_TRUE(take_event_lines(c.h, "SYSTEM.ADMIN.QMGR.EVENT").empty()) << "LOCALEV and REMOTEEV are disabled";
    sem_mqsc("ALTER QMGR REMOTEEV(ENABLED)\n");
    attempt();
    std::vector<EventLines> ev = take_event_lines(c.h, "SYSTEM.ADMIN.QMGR.EVENT");
    ASSERT_EQ(ev.size(), 4u) << "remote events only";
    EXPECT_EQ(ev[0].reason, MQRC_UNKNOWN_REMOTE_Q_MGR);
    sem_mqsc("ALTER QMGR REMOTEEV(DISABLED) LOCALEV(ENABLED)\n");
    attempt();
    std::vector<EventLines> local = take_event_lines(c.h, "SYSTEM.ADMIN.QMGR.EVENT");
    ASSERT_EQ(local.size(), 2u) << "local events only";
    ev.insert(ev.begin(), local.begin(), local.end());
    const std::string qmName = id_is(MQCA_Q_MGR_NAME, "QM1"), appl = id_is(MQCACF_APPL_NAME, "<appl>"),
                      type = id_is(MQIA_APPL_TYPE, MQAT_UNIX);
    std::vector<std::vector<std::string>> want = {
        {qmName, id_is(MQCA_Q_NAME, "AL.NOBASE"), id_is(MQCA_BASE_OBJECT_NAME, "NO.SUCH.BASE"), type, appl},
        {qmName, id_is(MQCA_Q_NAME, "AL.MODEL"), id_is(MQCA_BASE_OBJECT_NAME, "SOME.MODEL"), id_is(MQIA_Q_TYPE, MQQT_MODEL),
         type, appl},
        {qmName, id_is(MQCA_Q_NAME, "THEIR.Q"), type, appl, id_is(MQCACF_OBJECT_Q_MGR_NAME, "NOWHERE")},
        {qmName, id_is(MQCA_Q_NAME, "RQ.NOXQ"), id_is(MQCA_XMIT_Q_NAME, "NO.SUCH.XQ"), type, appl},
        {qmName, id_is(MQCA_Q_NAME, "RQ.BADXQ"), id_is(MQCA_XMIT_Q_NAME, "NOT.AN.XQ"), type, appl},
        {qmName, id_is(MQCA_Q_NAME, "QM.ALIAS"), type, appl},
    };
    ASSERT_EQ(ev.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(cases[i].q);
        EXPECT_EQ(ev[i].reason, cases[i].reason);
        EXPECT_EQ(ev[i].params, want[i]);
    }
}

}  // namespace
