// Events end to end: Queue Depth High, Queue Full and Queue Depth Low as PCF messages on
// SYSTEM.ADMIN.PERFM.EVENT with IBM's event data, each switching itself off and its partners
// on, and nothing while the queue manager's PERFMEV is disabled; put and get inhibited and
// unknown object name events on SYSTEM.ADMIN.QMGR.EVENT under INHIBTEV and LOCALEV.
#include "tests/e2e/qmgr_semantics/semantics_support.h"

#include "qmgr/wire/pcf.h"

#include <cstring>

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

}  // namespace
