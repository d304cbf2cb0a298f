// Conveniences outside programs rely on: queue-manager aliases (a remote-queue definition with
// no remote queue name), messages the queue manager segments by the queue's MAXMSGL, and one
// unit of work (or none) per group or logical message.
#include "tests/e2e/qmgr_semantics/semantics_support.h"

#include <cstring>

namespace {

class Corners : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(APP.Q)\nDEFINE QLOCAL(TO.FAR) USAGE(XMITQ)\n");
    }
};

// MQPUT1 of "m" to queue q at queue manager qm. Returns the reason.
MQLONG put1(MQHCONN h, const std::string& q, const std::string& qm, MQPMO* pmoOut = nullptr)
{
    MQOD od = {MQOD_DEFAULT};
    sem_field(od.ObjectName, 48, q);
    sem_field(od.ObjectQMgrName, 48, qm);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    MQPUT1(h, &od, &md, &pmo, 1, const_cast<char*>("m"), &cc, &rc);
    if (pmoOut) *pmoOut = pmo;
    return rc;
}

TEST_F(Corners, QueueManagerAliasesRouteByTheirDefinition)
{
    sem_mqsc("DEFINE QREMOTE(HERE.ALIAS) RNAME(' ') RQMNAME(' ')\n"
             "DEFINE QREMOTE(FAR.ALIAS) RNAME(' ') RQMNAME(FARQM) XMITQ(TO.FAR)\n"
             "DEFINE QREMOTE(FAR.BY.NAME) RNAME(' ') RQMNAME(TO.FAR)\n"
             "DEFINE QREMOTE(BAD.ALIAS) RNAME(' ') RQMNAME(NOWHERE)\n");
    SemConn c;
    struct Case {
        const char* what;
        const char* qm;
        MQLONG rc;
        const char* lands;  // queue the message lands on
        const char* remoteQMgr;  // in its MQXQH, for a transmission queue
    } cases[] = {
        {"an alias of this queue manager", "HERE.ALIAS", MQRC_NONE, "APP.Q", nullptr},
        {"an alias with its transmission queue", "FAR.ALIAS", MQRC_NONE, "TO.FAR", "FARQM"},
        {"an alias to a queue manager of a transmission queue's name", "FAR.BY.NAME", MQRC_NONE, "TO.FAR", "TO.FAR"},
        {"an alias to a queue manager with no route", "BAD.ALIAS", MQRC_UNKNOWN_REMOTE_Q_MGR, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MQPMO pmo;
        EXPECT_EQ(put1(c.h, "APP.Q", k.qm, &pmo), k.rc);
        if (!k.lands) continue;
        EXPECT_EQ(sem_depth(k.lands), 1);
        MQHOBJ o = sem_open_q(c.h, k.lands, MQOO_INPUT_SHARED);
        std::string data;
        MQMD md;
        ASSERT_EQ(sem_get_text(c.h, o, &data, MQGMO_NO_SYNCPOINT, &md), MQRC_NONE);
        if (k.remoteQMgr) {
            ASSERT_GE(data.size(), sizeof(MQXQH));
            MQXQH xqh;
            memcpy(&xqh, data.data(), sizeof xqh);
            EXPECT_EQ(sem_text(xqh.RemoteQName, 48), "APP.Q");
            EXPECT_EQ(sem_text(xqh.RemoteQMgrName, 48), k.remoteQMgr);
            EXPECT_EQ(sem_text(pmo.ResolvedQMgrName, 48), k.remoteQMgr);
        } else {
            EXPECT_EQ(data, "m");
        }
        sem_close(c.h, &o);
    }
    // As a queue, a queue-manager alias is nothing to put to.
    EXPECT_EQ(put1(c.h, "HERE.ALIAS", ""), MQRC_REMOTE_Q_NAME_ERROR);
}

TEST_F(Corners, TheQueueManagerSegmentsWhatExceedsTheQueuesMaxmsgl)
{
    sem_mqsc("ALTER QLOCAL(APP.Q) MAXMSGL(10)\n");
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "APP.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    const std::string body = "0123456789abcdefghijKLMNO";  // 25 bytes: three segments
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.MsgFlags = MQMF_SEGMENTATION_ALLOWED;
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    ASSERT_EQ(sem_put(c.h, o, body, &md, &pmo), MQRC_NONE);
    EXPECT_EQ(sem_depth("APP.Q"), 3);
    // Without segmentation allowed it is too big.
    MQMD whole = {MQMD_DEFAULT};
    whole.Version = MQMD_VERSION_2;
    EXPECT_EQ(sem_put(c.h, o, body, &whole, &pmo), MQRC_MSG_TOO_BIG_FOR_Q);
    // The pieces: one group, offsets 0, 10, 20, the last marked.
    struct Piece {
        std::string data;
        MQLONG offset, flags;
    } expect[] = {
        {"0123456789", 0, MQMF_SEGMENTATION_ALLOWED | MQMF_SEGMENT},
        {"abcdefghij", 10, MQMF_SEGMENTATION_ALLOWED | MQMF_SEGMENT},
        {"KLMNO", 20, MQMF_SEGMENTATION_ALLOWED | MQMF_LAST_SEGMENT},
    };
    MQBYTE24 group;
    for (size_t i = 0; i < 3; i++) {
        MQMD got;
        std::string data;
        MQHOBJ b = sem_open_q(c.h, "APP.Q", MQOO_BROWSE);
        ASSERT_EQ(sem_get_text(c.h, o, &data, MQGMO_NO_SYNCPOINT, &got), MQRC_NONE);
        sem_close(c.h, &b);
        EXPECT_EQ(data, expect[i].data);
        EXPECT_EQ(got.Offset, expect[i].offset);
        EXPECT_EQ(got.MsgFlags, expect[i].flags);
        EXPECT_EQ(got.MsgSeqNumber, 1);
        if (i == 0) memcpy(group, got.GroupId, 24);
        EXPECT_EQ(memcmp(got.GroupId, group, 24), 0);
        EXPECT_FALSE(sem_all_zero(got.GroupId, 24));
        // Put the segment back for the complete-message get below.
        MQMD back = got;
        MQPMO bp = {MQPMO_DEFAULT};
        bp.Options = MQPMO_NO_SYNCPOINT;
        ASSERT_EQ(sem_put(c.h, o, data, &back, &bp), MQRC_NONE);
    }
    // The application gets it whole again.
    MQMD got = {MQMD_DEFAULT};
    got.Version = MQMD_VERSION_2;
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_COMPLETE_MSG;
    gmo.MatchOptions = MQMO_NONE;
    std::string data;
    ASSERT_EQ(sem_get(c.h, o, &got, &gmo, 100, &data), MQRC_NONE);
    EXPECT_EQ(data, body);
    // Outside syncpoint the pieces go in a unit of work of the call's own: none may be open.
    MQMD one = {MQMD_DEFAULT};
    MQPMO sp = {MQPMO_DEFAULT};
    sp.Options = MQPMO_SYNCPOINT;
    ASSERT_EQ(sem_put(c.h, o, "x", &one, &sp), MQRC_NONE);
    EXPECT_EQ(sem_put(c.h, o, body, &md, &pmo), MQRC_UOW_NOT_AVAILABLE);
    MQLONG cc, rc;
    MQBACK(c.h, &cc, &rc);
    sem_close(c.h, &o);
}

TEST_F(Corners, AGroupBelongsToOneUnitOfWork)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "APP.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    auto put = [&](MQLONG flags, MQLONG options, MQLONG* cc) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        md.MsgFlags = flags;
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = options;
        return sem_put(c.h, o, "g", &md, &pmo, cc);
    };
    MQLONG cc;
    ASSERT_EQ(put(MQMF_MSG_IN_GROUP, MQPMO_LOGICAL_ORDER | MQPMO_SYNCPOINT, &cc), MQRC_NONE);
    // In logical order the next message of the group must come under syncpoint too.
    EXPECT_EQ(put(MQMF_MSG_IN_GROUP, MQPMO_LOGICAL_ORDER | MQPMO_NO_SYNCPOINT, &cc), MQRC_INCONSISTENT_UOW);
    EXPECT_EQ(cc, MQCC_FAILED);
    // Leaving logical order it is let through, with a warning.
    EXPECT_EQ(put(MQMF_NONE, MQPMO_NO_SYNCPOINT, &cc), MQRC_INCONSISTENT_UOW);
    EXPECT_EQ(cc, MQCC_WARNING);
    EXPECT_EQ(put(MQMF_NONE, MQPMO_NO_SYNCPOINT, &cc), MQRC_NONE) << "only right after a logical put";
    ASSERT_EQ(put(MQMF_LAST_MSG_IN_GROUP, MQPMO_LOGICAL_ORDER | MQPMO_SYNCPOINT, &cc), MQRC_NONE);
    MQLONG rc;
    MQCMIT(c.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);

    // Getting the group: the same rule.
    auto get = [&](MQLONG options, MQLONG* ccOut) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.Options = options;
        gmo.MatchOptions = MQMO_NONE;
        std::string data;
        return sem_get(c.h, o, &md, &gmo, 100, &data, nullptr, ccOut);
    };
    ASSERT_EQ(get(MQGMO_LOGICAL_ORDER | MQGMO_NO_SYNCPOINT, &cc), MQRC_NONE);
    EXPECT_EQ(get(MQGMO_LOGICAL_ORDER | MQGMO_SYNCPOINT, &cc), MQRC_INCONSISTENT_UOW);
    EXPECT_EQ(cc, MQCC_FAILED);
    EXPECT_EQ(get(MQGMO_LOGICAL_ORDER | MQGMO_NO_SYNCPOINT, &cc), MQRC_NONE);
    // Then the two messages outside the group.
    EXPECT_EQ(get(MQGMO_NO_SYNCPOINT, &cc), MQRC_NONE);
    EXPECT_EQ(get(MQGMO_NO_SYNCPOINT, &cc), MQRC_NONE);
    EXPECT_EQ(sem_depth("APP.Q"), 0);
    sem_close(c.h, &o);
}

}  // namespace
