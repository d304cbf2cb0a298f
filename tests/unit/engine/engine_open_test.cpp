// MQOPEN and MQCLOSE: resolution of every object type, input sharing, handles, dynamic
// queues, remote queues behind an MQXQH, and distribution lists.
#include "engine_fixture.h"

// Each row is one open of a name with a type and options, and the reason it must give. An open
// with options 0 asks for no access at all. Saving context needs an input option and passing
// context needs an output option, so pairing them with output and inquire respectively is refused.
TEST_F(EngineTest, OpenReasons)
{
    Define("Q1", MQQT_LOCAL);
    struct Case { const char* name; MQLONG objType; MQLONG options; MQLONG reason; };
    const Case cases[] = {
        {"NOPE", MQOT_Q, MQOO_OUTPUT, MQRC_UNKNOWN_OBJECT_NAME},
        {"Q1", MQOT_Q, 0, MQRC_OPTIONS_ERROR},
        {"Q1", MQOT_Q, MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE, MQRC_OPTIONS_ERROR},
        {"Q1", MQOT_Q, MQOO_SAVE_ALL_CONTEXT | MQOO_OUTPUT, MQRC_OPTIONS_ERROR},
        {"Q1", MQOT_Q, MQOO_PASS_ALL_CONTEXT | MQOO_INQUIRE, MQRC_OPTIONS_ERROR},
        {"Q1", 99, MQOO_INQUIRE, MQRC_OBJECT_TYPE_ERROR},
        {"SYSTEM.DEFAULT.NAMELIST", MQOT_NAMELIST, MQOO_OUTPUT, MQRC_OPTION_NOT_VALID_FOR_TYPE},
        {"SYSTEM.DEFAULT.NAMELIST", MQOT_NAMELIST, MQOO_INQUIRE, MQRC_NONE},
        {"SYSTEM.DEFAULT.PROCESS", MQOT_PROCESS, MQOO_INQUIRE, MQRC_NONE},
        {"", MQOT_Q_MGR, MQOO_INQUIRE, MQRC_NONE},
        {"", MQOT_Q_MGR, MQOO_SET, MQRC_OPTION_NOT_VALID_FOR_TYPE},
        {"OTHER", MQOT_Q_MGR, MQOO_INQUIRE, MQRC_UNKNOWN_OBJECT_NAME},
        {"SYSTEM.DEFAULT.REMOTE.QUEUE", MQOT_Q, MQOO_INPUT_SHARED, MQRC_OPTION_NOT_VALID_FOR_TYPE},
    };
    for (const Case& c : cases) {
        MQLONG rc;
        MQHOBJ h = Open(c.name, c.options, &rc, nullptr, c.objType);
        EXPECT_EQ(rc, c.reason) << c.name << " options " << c.options;
        // Successful opens are closed so that no handle carries over into the next row.
        if (rc == MQRC_NONE) Close(h);
    }
}

// Handle numbers start at 1 for a connection, and the lowest free number is given out again. With
// 1 closed and 2 still open, the next open returns 1 and not 3.
TEST_F(EngineTest, HandlesAreSmallAndReused)
{
    Define("Q1", MQQT_LOCAL);
    MQHOBJ a = Open("Q1", MQOO_OUTPUT), b = Open("Q1", MQOO_OUTPUT);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // qe_close overwrites the handle it is given, so a copy is closed and the old number stays in
    // a for the stale put below.
    MQHOBJ closed = a;
    MQLONG cc, rc;
    qe_close(conn, &closed, MQCO_NONE, &cc, &rc);
    EXPECT_EQ(closed, MQHO_UNUSABLE_HOBJ);
    qe_close(conn, &closed, MQCO_NONE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HOBJ_ERROR);
    EXPECT_EQ(Put(a, "x"), MQRC_HOBJ_ERROR);
    EXPECT_EQ(Open("Q1", MQOO_OUTPUT), 1);
}

// Two connections compete for input on three queues. Sharing is refused when an exclusive open is
// involved on either side, or when the queue itself is not shareable.
TEST_F(EngineTest, ExclusiveAndSharedInput)
{
    Define("SH", MQQT_LOCAL);
    Define("NOSH", MQQT_LOCAL, {{MQIA_SHAREABILITY, MQQA_NOT_SHAREABLE}});
    Define("DEFX", MQQT_LOCAL, {{MQIA_DEF_INPUT_OPEN_OPTION, MQOO_INPUT_EXCLUSIVE}});
    QeConn* other = Connect("other");
    MQLONG rc;
    MQHOBJ s1 = Open("SH", MQOO_INPUT_SHARED);
    Open("SH", MQOO_INPUT_SHARED, &rc, other);
    EXPECT_EQ(rc, MQRC_NONE);
    Open("SH", MQOO_INPUT_EXCLUSIVE, &rc, other);
    EXPECT_EQ(rc, MQRC_OBJECT_IN_USE);
    // The first shared open of a queue that is not shareable succeeds; it is the second one that
    // finds the queue in use.
    Open("NOSH", MQOO_INPUT_SHARED);
    Open("NOSH", MQOO_INPUT_SHARED, &rc, other);
    EXPECT_EQ(rc, MQRC_OBJECT_IN_USE);
    // MQOO_INPUT_AS_Q_DEF takes the queue's default, which is exclusive here, so the shared open
    // that follows is refused.
    Open("DEFX", MQOO_INPUT_AS_Q_DEF);
    Open("DEFX", MQOO_INPUT_SHARED, &rc, other);
    EXPECT_EQ(rc, MQRC_OBJECT_IN_USE);
    // The count covers s1 and the other connection's shared open. The refused exclusive open left
    // nothing behind.
    EXPECT_EQ(qe_queue_open_count(mgr, "SH"), 2);
    Close(s1);
    EXPECT_EQ(qe_queue_open_count(mgr, "SH"), 1);
    // The other connection never closed its handle on SH; disconnecting releases it, taking the
    // count from 1 to 0.
    qe_disconnect(other, 1);
    EXPECT_EQ(qe_queue_open_count(mgr, "SH"), 0);
}

// Messages put through the alias are stored on BASE, and the handle opened on the alias can get
// them back. The resolved name in the object descriptor is the target's.
TEST_F(EngineTest, AliasResolvesToTarget)
{
    Define("BASE", MQQT_LOCAL);
    Define("AL", MQQT_ALIAS, {}, {{MQCA_BASE_Q_NAME, "BASE"}});
    Define("AL.BAD", MQQT_ALIAS, {}, {{MQCA_BASE_Q_NAME, "MISSING"}});
    MQHOBJ al = Open("AL", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    EXPECT_EQ(Field(lastOd.ResolvedQName, 48), "BASE");
    ASSERT_EQ(Put(al, "via alias"), MQRC_NONE);
    EXPECT_EQ(Depth("BASE"), 1);
    std::string got;
    ASSERT_EQ(Get(al, &got), MQRC_NONE);
    EXPECT_EQ(got, "via alias");
    MQLONG rc;
    // An alias may be defined over a queue that does not exist; the missing base is reported only
    // when the alias is opened.
    Open("AL.BAD", MQOO_OUTPUT, &rc);
    EXPECT_EQ(rc, MQRC_UNKNOWN_ALIAS_BASE_Q);
    // The alias's own PUT(DISABLED) applies even though the target allows puts.
    QmObject o;
    ASSERT_EQ(qmobj_find(store, MQOT_Q, "AL", &o), 0);
    // The definition changes while al is still open and the next put already obeys it, so the
    // attribute is not frozen at open time.
    o.ints[MQIA_INHIBIT_PUT] = MQQA_PUT_INHIBITED;
    std::string err;
    ASSERT_EQ(qmobj_put(store, o, &err), 0);
    EXPECT_EQ(Put(al, "x"), MQRC_PUT_INHIBITED);
}

// A put to a remote queue ends up on the transmission queue as an MQXQH, then an MQMDE, then the
// data. The test puts through RQ, gets the raw message from XQ and takes it apart layer by layer,
// then checks how the transmission queue is chosen.
TEST_F(EngineTest, RemoteQueuePutsXmitHeader)
{
    Define("XQ", MQQT_LOCAL, {{MQIA_USAGE, MQUS_TRANSMISSION}});
    Define("RQ", MQQT_REMOTE, {},
           {{MQCA_REMOTE_Q_NAME, "TARGET"}, {MQCA_REMOTE_Q_MGR_NAME, "QM2"}, {MQCA_XMIT_Q_NAME, "XQ"}});
    Define("RQ.BADX", MQQT_REMOTE, {},
           {{MQCA_REMOTE_Q_NAME, "T"}, {MQCA_REMOTE_Q_MGR_NAME, "QM2"}, {MQCA_XMIT_Q_NAME, "NOXQ"}});
    MQHOBJ rq = Open("RQ", MQOO_OUTPUT);
    EXPECT_EQ(Field(lastOd.ResolvedQName, 48), "TARGET");
    EXPECT_EQ(Field(lastOd.ResolvedQMgrName, 48), "QM2");
    // A destination on another queue manager counts as unknown, because only its transmission
    // queue can be checked here.
    EXPECT_EQ(lastOd.UnknownDestCount, 1);
    MQMD md = {MQMD_DEFAULT};
    // MsgFlags exists only from version 2 of the descriptor, so without this the group flag would
    // not be considered.
    md.Version = MQMD_VERSION_2;
    memcpy(md.Format, MQFMT_STRING, 8);
    md.MsgFlags = MQMF_LAST_MSG_IN_GROUP;
    ASSERT_EQ(Put(rq, "payload", &md), MQRC_NONE);

    MQHOBJ xq = Open("XQ", MQOO_INPUT_SHARED);
    MQMD outer = {MQMD_DEFAULT};
    outer.Version = MQMD_VERSION_2;
    std::string got;
    ASSERT_EQ(Get(xq, &got, &outer), MQRC_NONE);
    // The formats form a chain: the outer descriptor names the transmission header, the descriptor
    // embedded in that header names the extension, and the extension names the original string
    // format. A receiver follows it to find where each part starts.
    EXPECT_EQ(std::string(outer.Format, 8), std::string(MQFMT_XMIT_Q_HEADER, 8));
    // The trailing 7 is the length of "payload".
    ASSERT_EQ(got.size(), sizeof(MQXQH) + sizeof(MQMDE) + 7);
    MQXQH xqh;
    // Copying into a local structure avoids reading the header through a pointer into a string
    // buffer, which need not be aligned for it.
    memcpy(&xqh, got.data(), sizeof(xqh));
    EXPECT_EQ(std::string(xqh.StrucId, 4), "XQH ");
    EXPECT_EQ(Field(xqh.RemoteQName, 48), "TARGET");
    EXPECT_EQ(Field(xqh.RemoteQMgrName, 48), "QM2");
    // The embedded descriptor is version 1 and has no room for the group flag, which is why the
    // extension is needed to carry it.
    EXPECT_EQ(xqh.MsgDesc.Version, MQMD_VERSION_1);
    EXPECT_EQ(std::string(xqh.MsgDesc.Format, 8), std::string(MQFMT_MD_EXTENSION, 8));
    // The put wrote the generated MsgId back into md, and the embedded descriptor must carry that
    // same identifier.
    EXPECT_EQ(memcmp(xqh.MsgDesc.MsgId, md.MsgId, 24), 0);
    MQMDE mde;
    memcpy(&mde, got.data() + sizeof(MQXQH), sizeof(mde));
    EXPECT_EQ(mde.MsgFlags, MQMF_LAST_MSG_IN_GROUP);
    EXPECT_EQ(std::string(mde.Format, 8), std::string(MQFMT_STRING, 8));
    EXPECT_EQ(got.substr(sizeof(MQXQH) + sizeof(MQMDE)), "payload");

    MQLONG rc;
    Open("RQ.BADX", MQOO_OUTPUT, &rc);
    EXPECT_EQ(rc, MQRC_UNKNOWN_XMIT_Q);
    // A queue on another queue manager goes to the transmission queue named after it.
    Define("QM3", MQQT_LOCAL, {{MQIA_USAGE, MQUS_TRANSMISSION}});
    MQOD od = {MQOD_DEFAULT};
    SetField(od.ObjectName, 48, "FAR.Q");
    SetField(od.ObjectQMgrName, 48, "QM3");
    MQHOBJ h;
    MQLONG cc;
    qe_open(conn, &od, MQOO_OUTPUT, nullptr, nullptr, &h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    // No transmission queue is called QM9, so the same descriptor with only this name changed can
    // no longer be routed.
    SetField(od.ObjectQMgrName, 48, "QM9");
    qe_open(conn, &od, MQOO_OUTPUT, nullptr, nullptr, &h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_UNKNOWN_REMOTE_Q_MGR);
}

// Opening a model queue creates a new queue and opens that one. The first half follows a temporary
// queue, which disappears at close; the second follows a permanent one, which must be deleted
// explicitly.
TEST_F(EngineTest, ModelQueueMakesDynamicQueues)
{
    MQOD od = {MQOD_DEFAULT};
    SetField(od.ObjectName, 48, "SYSTEM.DEFAULT.MODEL.QUEUE");
    MQHOBJ h;
    MQLONG cc, rc;
    qe_open(conn, &od, MQOO_INPUT_EXCLUSIVE | MQOO_OUTPUT, nullptr, nullptr, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // qe_open replaced the model's name in the descriptor with the name of the queue it made, so
    // this is the only place to learn it.
    std::string name = Field(od.ObjectName, 48);
    EXPECT_EQ(name.substr(0, 4), "AMQ.");
    // The prefix "AMQ." is followed by 16 generated characters.
    EXPECT_EQ(name.size(), 20u);
    QmObject o;
    ASSERT_EQ(qmobj_find(store, MQOT_Q, name, &o), 0);
    EXPECT_EQ(o.ints[MQIA_DEFINITION_TYPE], MQQDT_TEMPORARY_DYNAMIC);
    MQMD md = {MQMD_DEFAULT};
    md.Persistence = MQPER_PERSISTENT;
    EXPECT_EQ(Put(h, "x", &md), MQRC_PERSISTENT_NOT_ALLOWED);
    ASSERT_EQ(Put(h, "x"), MQRC_NONE);
    // A plain close is enough to remove a temporary dynamic queue, even with the message "x" still
    // on it.
    Close(h);
    EXPECT_NE(qmobj_find(store, MQOT_Q, name, &o), 0);

    // A permanent dynamic queue with a chosen prefix survives its close unless deleted.
    Define("PERM.MODEL", MQQT_MODEL, {{MQIA_DEFINITION_TYPE, MQQDT_PERMANENT_DYNAMIC}});
    MQOD pd = {MQOD_DEFAULT};
    SetField(pd.ObjectName, 48, "PERM.MODEL");
    // The asterisk marks where the generated part goes, so the new name begins with "APP.".
    SetField(pd.DynamicQName, 48, "APP.*");
    qe_open(conn, &pd, MQOO_OUTPUT, nullptr, nullptr, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::string perm = Field(pd.ObjectName, 48);
    EXPECT_EQ(perm.substr(0, 4), "APP.");
    ASSERT_EQ(Put(h, "x"), MQRC_NONE);
    MQHOBJ h2 = h;
    // MQCO_DELETE refuses a queue that still holds a message. The refused close leaves h2 open, so
    // the same handle can ask for the purge next.
    qe_close(conn, &h2, MQCO_DELETE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_Q_NOT_EMPTY);
    qe_close(conn, &h2, MQCO_DELETE_PURGE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_NE(qmobj_find(store, MQOT_Q, perm, &o), 0);
    Define("Q1", MQQT_LOCAL);
    MQHOBJ q1 = Open("Q1", MQOO_OUTPUT);
    // Q1 was defined and not created from a model, so a close may not delete it.
    qe_close(conn, &q1, MQCO_DELETE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_OPTION_NOT_VALID_FOR_TYPE);
}

// One open and one put address three destinations that behave differently: D1 works, D2 opens but
// refuses puts, and MISSING cannot be opened. The response records give a reason per destination,
// in the order of the object records.
TEST_F(EngineTest, DistributionList)
{
    Define("D1", MQQT_LOCAL);
    Define("D2", MQQT_LOCAL, {{MQIA_INHIBIT_PUT, MQQA_PUT_INHIBITED}});
    std::vector<MQOR> ors(3);
    // Zeroed records leave the queue manager name empty, so the names are looked up locally.
    memset(ors.data(), 0, ors.size() * sizeof(MQOR));
    SetField(ors[0].ObjectName, 48, "D1");
    SetField(ors[1].ObjectName, 48, "D2");
    SetField(ors[2].ObjectName, 48, "MISSING");
    MQOD od = {MQOD_DEFAULT};
    od.Version = MQOD_VERSION_2;
    od.RecsPresent = 3;
    std::vector<MQRR> rr;
    MQHOBJ h;
    MQLONG cc, rc;
    qe_open(conn, &od, MQOO_OUTPUT, &ors, &rr, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_MULTIPLE_REASONS);
    EXPECT_EQ(cc, MQCC_WARNING);
    ASSERT_EQ(rr.size(), 3u);
    EXPECT_EQ(rr[0].Reason, MQRC_NONE);
    // Inhibited puts do not stop an open; D2 only fails at the put below.
    EXPECT_EQ(rr[1].Reason, MQRC_NONE);
    EXPECT_EQ(rr[2].Reason, MQRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(od.KnownDestCount, 2);
    EXPECT_EQ(od.InvalidDestCount, 1);

    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Version = MQPMO_VERSION_2;
    pmo.RecsPresent = 3;
    // The flags say which fields are taken from each record instead of the descriptor. The first
    // record supplies a CorrelId but leaves MsgId zero, so an identifier is generated and written
    // back into the record.
    pmo.PutMsgRecFields = MQPMRF_CORREL_ID | MQPMRF_MSG_ID;
    std::vector<QePutMsgRec> pmr(3);
    memset(pmr.data(), 0, pmr.size() * sizeof(QePutMsgRec));
    memcpy(pmr[0].CorrelId, "C1", 2);
    std::vector<MQRR> prr;
    qe_put(conn, h, &md, &pmo, {(const uint8_t*)"dl", 2}, nullptr, &pmr, &prr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_MULTIPLE_REASONS);
    EXPECT_EQ(cc, MQCC_WARNING);
    EXPECT_EQ(prr[0].Reason, MQRC_NONE);
    EXPECT_EQ(prr[1].Reason, MQRC_PUT_INHIBITED);
    // The destination that failed at open stays in the list and reports its open reason again, so
    // the counts are one good and two invalid.
    EXPECT_EQ(prr[2].Reason, MQRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(pmo.KnownDestCount, 1);
    EXPECT_EQ(pmo.InvalidDestCount, 2);
    EXPECT_FALSE(std::all_of(pmr[0].MsgId, pmr[0].MsgId + 24, [](MQBYTE b) { return b == 0; }));
    MQHOBJ in = Open("D1", MQOO_INPUT_SHARED);
    MQMD got = {MQMD_DEFAULT};
    ASSERT_EQ(Get(in, nullptr, &got), MQRC_NONE);
    EXPECT_EQ(memcmp(got.CorrelId, "C1", 2), 0);
    EXPECT_EQ(memcmp(got.MsgId, pmr[0].MsgId, 24), 0);

    // Every destination failing for the same reason is that reason, not MULTIPLE_REASONS.
    std::vector<MQOR> bad(2);
    memset(bad.data(), 0, bad.size() * sizeof(MQOR));
    SetField(bad[0].ObjectName, 48, "NO1");
    SetField(bad[1].ObjectName, 48, "NO2");
    // The descriptor is reused with the count lowered to match the two new records.
    od.RecsPresent = 2;
    qe_open(conn, &od, MQOO_OUTPUT, &bad, &rr, &h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(cc, MQCC_FAILED);
}

TEST_F(EngineTest, PutMsgRecordsPackRoundTrip)
{
    const MQLONG fields = MQPMRF_MSG_ID | MQPMRF_FEEDBACK;
    // A packed record holds only the selected fields: 24 bytes of MsgId plus 4 of feedback make
    // 28.
    EXPECT_EQ(qe_pmr_size(fields), 28u);
    // 31 sets the five field bits: three identifiers of 24 bytes, 4 of feedback and 32 of
    // accounting token make 108.
    EXPECT_EQ(qe_pmr_size(31), 108u);
    std::vector<uint8_t> packed(56, 0);
    // The second record starts at byte 28 and its feedback at 28 + 24 = 52. Leaving the first one
    // zero shows that the stride is right.
    memcpy(packed.data() + 28, "SECOND", 6);
    MQLONG fb = MQFB_COA;
    memcpy(packed.data() + 28 + 24, &fb, 4);
    std::vector<QePutMsgRec> recs;
    ASSERT_EQ(qe_pmr_unpack(fields, packed, 2, &recs), 0);
    EXPECT_EQ(memcmp(recs[1].MsgId, "SECOND", 6), 0);
    EXPECT_EQ(recs[1].Feedback, MQFB_COA);
    std::vector<uint8_t> again;
    qe_pmr_pack(fields, recs, &again);
    EXPECT_EQ(again, packed);
    // 30 bytes hold one record of 28 but not the two requested, so unpacking reports failure.
    EXPECT_EQ(qe_pmr_unpack(fields, std::span<const uint8_t>(packed).first(30), 2, &recs), 1);
}

// Opened through the alias, a message takes the alias's default priority and persistence, not
// those of the base queue. Both puts land on BASE.
TEST_F(EngineTest, DefaultPriorityComesFromTheFirstDefinition)
{
    Define("BASE", MQQT_LOCAL, {{MQIA_DEF_PRIORITY, 2}, {MQIA_DEF_PERSISTENCE, MQPER_NOT_PERSISTENT}});
    Define("AL", MQQT_ALIAS, {{MQIA_DEF_PRIORITY, 7}, {MQIA_DEF_PERSISTENCE, MQPER_PERSISTENT}},
           {{MQCA_BASE_Q_NAME, "BASE"}});
    MQHOBJ al = Open("AL", MQOO_OUTPUT);
    MQHOBJ base = Open("BASE", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    ASSERT_EQ(Put(base, "direct"), MQRC_NONE);
    ASSERT_EQ(Put(al, "alias"), MQRC_NONE);
    // The alias message was put second but has priority 7 against 2, so it is delivered first.
    const struct { const char* text; MQLONG prio, pers; } expect[] = {
        {"alias", 7, MQPER_PERSISTENT}, {"direct", 2, MQPER_NOT_PERSISTENT}};
    for (auto& e : expect) {
        // A fresh descriptor for each get keeps the identifiers returned by the first from being
        // used to select the second message.
        MQMD md = {MQMD_DEFAULT};
        std::string got;
        ASSERT_EQ(Get(base, &got, &md), MQRC_NONE);
        EXPECT_EQ(got, e.text);
        EXPECT_EQ(md.Priority, e.prio);
        EXPECT_EQ(md.Persistence, e.pers);
    }
}
