// The combinations of options IBM MQ refuses (and the few it accepts that look odd), the
// reasons of closes that delete dynamic queues, MQPUT1 of a model queue, message identifiers
// of distribution lists, inapplicable character attributes, the handle limit, and a queue
// that cannot be deleted while a unit of work holds messages got from it.
#include "engine_fixture.h"

#include "qmgr/engine/mqsc.h"

// A table of option sets tried on one local queue. An open must ask for some use of the queue;
// MQOO_FAIL_IF_QUIESCING only modifies one, so alone it is refused. The two bind options in the
// last row contradict each other.
TEST_F(EngineTest, OpenOptionCombinations)
{
    Define("Q1", MQQT_LOCAL);
    struct Case { MQLONG options; MQLONG reason; };
    const Case cases[] = {
        {MQOO_BIND_NOT_FIXED, MQRC_NONE},  // a bind option alone is something to open for
        {MQOO_BIND_ON_OPEN | MQOO_FAIL_IF_QUIESCING, MQRC_NONE},
        {MQOO_FAIL_IF_QUIESCING, MQRC_OPTIONS_ERROR},
        {MQOO_CO_OP | MQOO_INQUIRE, MQRC_OPTIONS_ERROR},
        {MQOO_CO_OP | MQOO_BROWSE, MQRC_NONE},
        {MQOO_NO_MULTICAST | MQOO_INQUIRE, MQRC_OPTIONS_ERROR},
        {MQOO_NO_MULTICAST | MQOO_OUTPUT, MQRC_NONE},
        {MQOO_BIND_ON_OPEN | MQOO_BIND_ON_GROUP | MQOO_OUTPUT, MQRC_OPTIONS_ERROR},
    };
    for (const Case& c : cases) {
        MQLONG rc;
        MQHOBJ h = Open("Q1", c.options, &rc);
        EXPECT_EQ(rc, c.reason) << "options " << c.options;
        if (rc == MQRC_NONE) Close(h);
    }
}

// The rows share one handle and one message, so a refused combination must leave the message
// alone. The queue is opened for input and for browse, so that no row fails merely for want of
// access.
TEST_F(EngineTest, GetOptionCombinations)
{
    Define("Q1", MQQT_LOCAL);
    MQHOBJ h = Open("Q1", MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_OUTPUT);
    ASSERT_EQ(Put(h, "one"), MQRC_NONE);
    struct Case { MQLONG options; MQLONG reason; };
    const Case cases[] = {
        {MQGMO_LOCK, MQRC_OPTIONS_ERROR},  // a lock needs a browse
        {MQGMO_LOCK | MQGMO_BROWSE_FIRST | MQGMO_SYNCPOINT, MQRC_OPTIONS_ERROR},
        {MQGMO_UNLOCK | MQGMO_ACCEPT_TRUNCATED_MSG, MQRC_OPTIONS_ERROR},
        {MQGMO_UNLOCK | MQGMO_SYNCPOINT, MQRC_OPTIONS_ERROR},
        {MQGMO_MARK_SKIP_BACKOUT, MQRC_OPTIONS_ERROR},  // needs a unit of work
        {MQGMO_WAIT | MQGMO_SET_SIGNAL, MQRC_OPTIONS_ERROR},
        {MQGMO_SYNCPOINT_IF_PERSISTENT | MQGMO_COMPLETE_MSG, MQRC_OPTIONS_ERROR},
        {MQGMO_SYNCPOINT_IF_PERSISTENT | MQGMO_BROWSE_NEXT, MQRC_OPTIONS_ERROR},
        {MQGMO_PROPERTIES_IN_HANDLE, MQRC_HMSG_ERROR},  // no message handle given
        {MQGMO_BROWSE_FIRST | MQGMO_LOCK, MQRC_NONE},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(Get(h, &text, nullptr, c.options), c.reason) << "options " << c.options;
    }
    // The one accepted row only browsed, so the message is still there for the destructive get
    // below. That get uses the handle that took the browse lock.
    EXPECT_EQ(Depth("Q1"), 1);
    // Marked to skip backout inside a unit of work is accepted.
    ASSERT_EQ(Get(h, nullptr, nullptr, MQGMO_MARK_SKIP_BACKOUT | MQGMO_SYNCPOINT), MQRC_NONE);
    MQLONG cc, rc;
    // Backing out returns the message to the queue: the mark is accepted but does not keep the
    // message from being restored.
    qe_back(conn, &cc, &rc);
    EXPECT_EQ(Depth("Q1"), 1);
}

// A browse started in physical order cannot continue in logical order, nor the other way round.
// Only a new MQGMO_BROWSE_FIRST may switch.
TEST_F(EngineTest, BrowseKeepsTheOrderItStartedIn)
{
    Define("Q1", MQQT_LOCAL);
    MQHOBJ h = Open("Q1", MQOO_BROWSE | MQOO_OUTPUT);
    ASSERT_EQ(Put(h, "a"), MQRC_NONE);
    ASSERT_EQ(Put(h, "b"), MQRC_NONE);
    struct Step { MQLONG options; MQLONG reason; const char* text; };
    // The steps run in sequence on one handle and each depends on the cursor left by those before
    // it. The third step restarts at "a" in logical order, which is what lets the fourth reach "b"
    // and makes the fifth inconsistent.
    const Step steps[] = {
        {MQGMO_BROWSE_FIRST, MQRC_NONE, "a"},
        {MQGMO_BROWSE_NEXT | MQGMO_LOGICAL_ORDER, MQRC_INCONSISTENT_BROWSE, ""},
        {MQGMO_BROWSE_FIRST | MQGMO_LOGICAL_ORDER, MQRC_NONE, "a"},
        {MQGMO_BROWSE_NEXT | MQGMO_LOGICAL_ORDER, MQRC_NONE, "b"},
        {MQGMO_BROWSE_NEXT, MQRC_INCONSISTENT_BROWSE, ""},
    };
    for (const Step& s : steps) {
        std::string text;
        EXPECT_EQ(Get(h, &text, nullptr, s.options), s.reason) << "options " << s.options;
        // After a refused browse there is no text to compare.
        if (s.reason == MQRC_NONE) {
            EXPECT_EQ(text, s.text);
        }
    }
}

// Option and report errors are checked on MQPUT first, then the same queue is used for MQPUT1. The
// depth checks depend on the refused puts adding nothing.
TEST_F(EngineTest, PutOptionAndReportChecks)
{
    Define("Q1", MQQT_LOCAL);
    MQHOBJ h = Open("Q1", MQOO_OUTPUT);
    // The alternate user belongs to the open; MQPUT1 accepts this option below because it does its
    // own open.
    EXPECT_EQ(Put(h, "x", nullptr, MQPMO_ALTERNATE_USER_AUTHORITY), MQRC_OPTIONS_ERROR);
    EXPECT_EQ(Put(h, "x", nullptr, MQPMO_ASYNC_RESPONSE | MQPMO_SYNC_RESPONSE), MQRC_OPTIONS_ERROR);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.Report = 0x10000000;  // inside the bits that must be rejected when not known
    EXPECT_EQ(Put(h, "x", &md), MQRC_REPORT_OPTIONS_ERROR);
    md.Report = MQRO_COA | MQRO_EXCEPTION_WITH_FULL_DATA | MQRO_DISCARD_MSG;
    // Reports need a queue to go to.
    EXPECT_EQ(Put(h, "x", &md), MQRC_MISSING_REPLY_TO_Q);
    // The reply queue is Q1 itself, so the arrival report lands beside the message that caused it
    // and one put raises the depth from 0 to 2.
    SetField(md.ReplyToQ, 48, "Q1");
    EXPECT_EQ(Put(h, "x", &md), MQRC_NONE);
    EXPECT_EQ(Depth("Q1"), 2) << "the message and its arrival report";

    // MQPUT1 takes alternate user authority, but never a model queue.
    struct Case { const char* name; MQLONG options; MQLONG reason; };
    const Case cases[] = {
        {"Q1", MQPMO_ALTERNATE_USER_AUTHORITY, MQRC_NONE},
        {"SYSTEM.DEFAULT.MODEL.QUEUE", 0, MQRC_Q_TYPE_ERROR},
    };
    for (const Case& c : cases) {
        MQOD od = {MQOD_DEFAULT};
        SetField(od.ObjectName, 48, c.name);
        MQMD md1 = {MQMD_DEFAULT};
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = c.options;
        MQLONG cc, rc;
        qe_put1(conn, &od, nullptr, &md1, &pmo, {(const uint8_t*)"p1", 2}, nullptr, nullptr,
                nullptr, &cc, &rc);
        EXPECT_EQ(rc, c.reason) << c.name;
    }
    // The accepted MQPUT1 adds one message to the earlier two. Its default descriptor asks for no
    // report.
    EXPECT_EQ(Depth("Q1"), 3);
    std::vector<QmObject> all;
    // Generated queue names start with "AMQ." by default, so a queue created by mistake would show
    // up in this listing.
    qmobj_list(store, MQOT_Q, "AMQ.*", &all);
    EXPECT_TRUE(all.empty()) << "MQPUT1 of a model queue made a dynamic queue";
}

// The put passes no message records, so the caller has no place to receive one identifier per
// destination. Each copy still gets its own, visible only by getting it from D1 and D2.
TEST_F(EngineTest, DistributionListGivesEachDestinationItsOwnMsgId)
{
    Define("D1", MQQT_LOCAL);
    Define("D2", MQQT_LOCAL);
    std::vector<MQOR> ors(2);
    memset(ors.data(), 0, ors.size() * sizeof(MQOR));
    SetField(ors[0].ObjectName, 48, "D1");
    SetField(ors[1].ObjectName, 48, "D2");
    MQOD od = {MQOD_DEFAULT};
    od.Version = MQOD_VERSION_2;
    od.RecsPresent = 2;
    std::vector<MQRR> rr;
    MQHOBJ h;
    MQLONG cc, rc;
    SetField(od.ObjectQMgrName, 48, "QM1");
    qe_open(conn, &od, MQOO_OUTPUT, &ors, &rr, &h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_OBJECT_Q_MGR_NAME_ERROR);  // a list names its queue managers per record
    // With the name cleared, the same descriptor and records open without complaint.
    SetField(od.ObjectQMgrName, 48, "");
    qe_open(conn, &od, MQOO_OUTPUT, &ors, &rr, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);

    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Version = MQPMO_VERSION_2;
    qe_put(conn, h, &md, &pmo, {(const uint8_t*)"dl", 2}, nullptr, nullptr, nullptr, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // One descriptor field cannot report two different identifiers, so it stays zero as it was
    // passed in.
    EXPECT_TRUE(std::all_of(md.MsgId, md.MsgId + 24, [](MQBYTE b) { return b == 0; }))
        << "the descriptor's MsgId changed";
    MQMD got[2];
    const char* names[] = {"D1", "D2"};
    for (int i = 0; i < 2; i++) {
        MQHOBJ in = Open(names[i], MQOO_INPUT_SHARED);
        got[i] = {MQMD_DEFAULT};
        ASSERT_EQ(Get(in, nullptr, &got[i]), MQRC_NONE);
        EXPECT_FALSE(std::all_of(got[i].MsgId, got[i].MsgId + 24, [](MQBYTE b) { return b == 0; }));
    }
    // Both being non-zero is not enough: a single generated identifier shared by the two copies
    // would pass the check in the loop.
    EXPECT_NE(memcmp(got[0].MsgId, got[1].MsgId, 24), 0);
}

// Whether a close may delete depends on the kind of queue, on which handle asks, and on what the
// queue still holds. Refused closes leave mine open, which lets the test retry with it as the
// state changes.
TEST_F(EngineTest, CloseDeletesOnlyWhatItMay)
{
    MQOD od = {MQOD_DEFAULT};
    od.Version = MQOD_VERSION_4;
    MQLONG cc, rc;

    // A temporary dynamic queue can be deleted only through the handle that created it.
    SetField(od.ObjectName, 48, "SYSTEM.DEFAULT.MODEL.QUEUE");
    MQHOBJ creator;
    qe_open(conn, &od, MQOO_INPUT_EXCLUSIVE, nullptr, nullptr, &creator, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // The open put the generated name in the descriptor; a second handle on the same queue needs
    // it.
    std::string temp = Field(od.ObjectName, 48);
    MQHOBJ other = Open(temp, MQOO_OUTPUT);
    qe_close(conn, &other, MQCO_DELETE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_OPTION_NOT_VALID_FOR_TYPE);
    qe_close(conn, &creator, MQCO_DELETE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);

    // A permanent dynamic queue: pending updates say "not empty"; other handles do not stop
    // the delete, they find the queue deleted afterwards.
    Define("PERM.MODEL", MQQT_MODEL, {{MQIA_DEFINITION_TYPE, MQQDT_PERMANENT_DYNAMIC}});
    MQOD pod = {MQOD_DEFAULT};
    SetField(pod.ObjectName, 48, "PERM.MODEL");
    // Without an asterisk the name is used as it stands, so the second connection can open
    // PERM.ONE by name.
    SetField(pod.DynamicQName, 48, "PERM.ONE");
    MQHOBJ mine;
    qe_open(conn, &pod, MQOO_OUTPUT | MQOO_INPUT_SHARED, nullptr, nullptr, &mine, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    QeConn* c2 = Connect("other");
    MQHOBJ theirs = Open("PERM.ONE", MQOO_OUTPUT, nullptr, c2);
    ASSERT_EQ(Put(mine, "pending", nullptr, MQPMO_SYNCPOINT), MQRC_NONE);
    // A purge can discard committed messages, but the put under syncpoint is still pending and
    // blocks even this.
    qe_close(conn, &mine, MQCO_DELETE_PURGE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_Q_NOT_EMPTY);
    qe_cmit(conn, &cc, &rc);
    // After the commit the message is an ordinary one: a plain delete still stops at it, while the
    // purge that follows removes it with the queue.
    qe_close(conn, &mine, MQCO_DELETE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_Q_NOT_EMPTY);
    qe_close(conn, &mine, MQCO_DELETE_PURGE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    QmObject gone;
    EXPECT_EQ(qmobj_find(store, MQOT_Q, "PERM.ONE", &gone), 1);
    // The other connection's handle is still recognised, so it learns that the queue was deleted
    // instead of getting a handle error.
    EXPECT_EQ(Put(theirs, "late", nullptr, 0, c2), MQRC_Q_DELETED);
    Close(theirs, c2);
    qe_disconnect(c2, 1);
}

// A selector that exists but does not suit the object's type gives a warning, and the remaining
// selectors are still answered.
TEST_F(EngineTest, InapplicableCharacterAttributesReadAsAsterisks)
{
    Define("Q1", MQQT_LOCAL);
    MQHOBJ h = Open("Q1", MQOO_INQUIRE);
    // Only an alias queue has a base queue name, so asking a local queue for it is the
    // inapplicable case.
    const MQLONG sels[] = {MQCA_BASE_Q_NAME, MQCA_Q_NAME};
    MQCHAR chars[96];
    MQLONG cc, rc;
    qe_inq(conn, h, sels, {}, chars, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SELECTOR_NOT_FOR_TYPE);
    EXPECT_EQ(cc, MQCC_WARNING);
    // The asterisks fill the attribute's full 48 characters, so the queue name behind it keeps its
    // usual offset.
    EXPECT_EQ(std::string(chars, 48), std::string(48, '*'));
    EXPECT_EQ(Field(chars + 48, 48), "Q1");

    // The queue manager's version is 8 characters: what follows it starts right behind.
    MQHOBJ qm = Open("", MQOO_INQUIRE, nullptr, nullptr, MQOT_Q_MGR);
    const MQLONG qsels[] = {MQCA_VERSION, MQCA_Q_MGR_NAME};
    // 8 characters of version plus 48 of name make 56.
    MQCHAR qchars[56];
    qe_inq(conn, qm, qsels, {}, qchars, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(Field(qchars + 8, 48), "QM1");
}

TEST_F(EngineTest, MaxHandlesBoundsTheOpenHandlesOfAConnection)
{
    QmObject qm;
    ASSERT_EQ(qmobj_find(store, MQOT_Q_MGR, "QM1", &qm), 0);
    // The limit is lowered in the store after the fixture has connected, and the opens below obey
    // it, so it is not fixed at connect time.
    qm.ints[MQIA_MAX_HANDLES] = 2;
    std::string err;
    ASSERT_EQ(qmobj_put(store, qm, &err), 0) << err;
    Define("Q1", MQQT_LOCAL);
    MQHOBJ a = Open("Q1", MQOO_OUTPUT);
    Open("Q1", MQOO_OUTPUT);
    MQLONG rc;
    // Two handles are open, so the third open exceeds the limit.
    Open("Q1", MQOO_OUTPUT, &rc);
    EXPECT_EQ(rc, MQRC_HANDLE_NOT_AVAILABLE);
    Close(a);
    // Closing one handle makes room again, and the freed number is the one handed out.
    EXPECT_EQ(Open("Q1", MQOO_OUTPUT), a);
}

// A message got under syncpoint may have to return to its queue, so the queue must not be deleted
// before the unit of work ends. The test tries the delete, backs out, and checks that the message
// survives a restart.
TEST_F(EngineTest, DeleteRefusedWhileAUnitOfWorkHoldsAGotMessage)
{
    Define("Q1", MQQT_LOCAL);
    MQHOBJ h = Open("Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    // The message has to be persistent to still be there after Restart.
    md.Persistence = MQPER_PERSISTENT;
    ASSERT_EQ(Put(h, "kept", &md), MQRC_NONE);
    ASSERT_EQ(Get(h, nullptr, nullptr, MQGMO_SYNCPOINT), MQRC_NONE);
    // Closing the handle leaves the uncommitted get as the only thing that ties up the queue.
    Close(h);
    // The depth already reads 0, so a delete that looked only at depth and open handles would go
    // ahead and lose the message.
    EXPECT_EQ(Depth("Q1"), 0);

    MqscRuntime rt;
    qe_mqsc_runtime(mgr, &rt);
    MqscSession s;
    s.store = store;
    // The session keeps a pointer, so rt must outlive it. Through these hooks the command learns
    // of live state that the store does not hold.
    s.runtime = &rt;
    s.qmName = "QM1";
    std::string out;
    EXPECT_EQ(mqsc_run_command(&s, "DELETE QLOCAL(Q1)", &out), 1);
    EXPECT_EQ(out, "QMS9009E: Queue Q1 is in use.\n");

    MQLONG cc, rc;
    qe_back(conn, &cc, &rc);
    // The back-out puts the message on the queue again, which is only possible because the delete
    // was refused.
    EXPECT_EQ(Depth("Q1"), 1);
    Restart();
    EXPECT_EQ(Depth("Q1"), 1);
    // The old handle was closed before the restart, so the queue is opened afresh.
    h = Open("Q1", MQOO_INPUT_SHARED);
    std::string text;
    MQMD got = {MQMD_DEFAULT};
    ASSERT_EQ(Get(h, &text, &got), MQRC_NONE);
    EXPECT_EQ(text, "kept");
    // The single back-out is counted, and the count survives the restart along with the message.
    EXPECT_EQ(got.BackoutCount, 1);
}
