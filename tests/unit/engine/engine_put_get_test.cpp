// Put and get on local queues: order, identifiers, context, limits, inhibits, truncation,
// browse cursors, matching, expiry and the MQMDE of a version-1 descriptor.
#include "engine_fixture.h"
#include "qmgr/engine/engine_internal.h"

// Puts messages on local queues and gets them back, then checks reason codes, returned
// descriptors, data and queue depth. SetUp defines Q1 before each test. Messages typically go in
// through an output handle and come out through an input or browse handle on the same connection,
// and the values in lastCc, lastLen and lastPmo are read straight after the call they describe. Q1
// holds only three messages, so a test that needs more must get some out first.
class PutGet : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // LimitsAndInhibits depends on both numbers: its fourth message and its 101-byte message
        // are the first to be refused.
        Define("Q1", MQQT_LOCAL, {{MQIA_MAX_Q_DEPTH, 3}, {MQIA_MAX_MSG_LENGTH, 100}});
    }
};

// The two messages of priority 5 overtake "a" although it was put first, and between themselves
// they keep arrival order, hence "bca".
TEST_F(PutGet, PriorityThenArrivalOrder)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    const struct { const char* text; MQLONG prio; } puts[] = {{"a", 0}, {"b", 5}, {"c", 5}};
    for (auto& p : puts) {
        MQMD md = {MQMD_DEFAULT};
        md.Priority = p.prio;
        ASSERT_EQ(Put(out, p.text, &md), MQRC_NONE);
    }
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    std::string got, all;
    while (Get(in, &got) == MQRC_NONE) all += got;
    EXPECT_EQ(all, "bca");
    // The loop above stops at any reason other than MQRC_NONE, so this further get shows that it
    // stopped because the queue was empty.
    EXPECT_EQ(Get(in, &got), MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(lastCc, MQCC_FAILED);
}

TEST_F(PutGet, PutSetsIdentifiersAndContext)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    ASSERT_EQ(Put(out, "x", &md), MQRC_NONE);
    // The identifier starts with "AMQ " and the queue manager name padded to 12 characters, 16
    // bytes in all. The other 8 bytes vary and are not compared with fixed text.
    EXPECT_EQ(std::string((char*)md.MsgId, 16), "AMQ QM1         ");
    EXPECT_EQ(Field(md.UserIdentifier, 12), "tester");
    EXPECT_EQ(Field(md.PutApplName, 28), "engine_test");
    EXPECT_EQ(md.PutApplType, MQAT_UNIX);
    for (int i = 0; i < 8; i++) {
        // The cast matters because isdigit is undefined for negative char values. Both fields are
        // 8 characters with no terminating null.
        EXPECT_TRUE(isdigit((unsigned char)md.PutDate[i]));
        EXPECT_TRUE(isdigit((unsigned char)md.PutTime[i]));
    }
    EXPECT_EQ(Field(lastPmo.ResolvedQName, 48), "Q1");
    EXPECT_EQ(lastPmo.KnownDestCount, 1);
    MQMD second = {MQMD_DEFAULT};
    ASSERT_EQ(Put(out, "y", &second), MQRC_NONE);
    EXPECT_NE(memcmp(md.MsgId, second.MsgId, 24), 0);

    MQMD got = {MQMD_DEFAULT};
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    ASSERT_EQ(Get(in, nullptr, &got), MQRC_NONE);
    EXPECT_EQ(memcmp(got.MsgId, md.MsgId, 24), 0);
    // The default descriptor asks for the queue's own persistence and priority. The message must
    // carry the values resolved at the put, not the "as queue default" constants.
    EXPECT_EQ(got.Persistence, MQPER_NOT_PERSISTENT);
    EXPECT_EQ(got.CodedCharSetId, 1208);  // MQCCSI_Q_MGR becomes the queue manager's CCSID
    EXPECT_EQ(got.Priority, 0);
}

// The context options of a put are only accepted when the handle was opened with the matching open
// option, and a refused put leaves the later checks on the same descriptor valid.
TEST_F(PutGet, ContextOptions)
{
    MQHOBJ plain = Open("Q1", MQOO_OUTPUT);
    MQMD md = {MQMD_DEFAULT};
    SetField(md.UserIdentifier, 12, "someone");
    EXPECT_EQ(Put(plain, "x", &md, MQPMO_SET_IDENTITY_CONTEXT), MQRC_NOT_OPEN_FOR_SET_IDENT);
    EXPECT_EQ(Put(plain, "x", &md, MQPMO_SET_ALL_CONTEXT), MQRC_NOT_OPEN_FOR_SET_ALL);
    // The two options contradict each other. That is reported ahead of the missing open option,
    // which the line before shows would otherwise be the reason.
    EXPECT_EQ(Put(plain, "x", &md, MQPMO_SET_ALL_CONTEXT | MQPMO_NO_CONTEXT), MQRC_OPTIONS_ERROR);
    // The descriptor still holds "someone" from above, so the blank user afterwards shows that the
    // put overwrites the identity instead of leaving it alone.
    ASSERT_EQ(Put(plain, "x", &md, MQPMO_NO_CONTEXT), MQRC_NONE);
    EXPECT_EQ(md.PutApplType, MQAT_NO_CONTEXT);
    EXPECT_EQ(Field(md.UserIdentifier, 12), "");

    MQHOBJ setter = Open("Q1", MQOO_OUTPUT | MQOO_SET_IDENTITY_CONTEXT);
    MQMD id = {MQMD_DEFAULT};
    memcpy(id.UserIdentifier, "someone     ", 12);
    ASSERT_EQ(Put(setter, "y", &id, MQPMO_SET_IDENTITY_CONTEXT), MQRC_NONE);
    EXPECT_EQ(Field(id.UserIdentifier, 12), "someone");
    // Setting identity context covers the user identifier only up to the origin fields: the
    // application name still comes from the connection.
    EXPECT_EQ(Field(id.PutApplName, 28), "engine_test");
}

// Context travels from a message got on Q1 to a new message on Q2 through the input handle, which
// keeps the context of the message it last got.
TEST_F(PutGet, PassAllContextFromSavedGet)
{
    Define("Q2", MQQT_LOCAL);
    MQHOBJ out = Open("Q1", MQOO_OUTPUT | MQOO_SET_ALL_CONTEXT);
    MQMD md = {MQMD_DEFAULT};
    memcpy(md.PutApplName, "original", 8);
    memcpy(md.UserIdentifier, "orig", 4);
    ASSERT_EQ(Put(out, "x", &md, MQPMO_SET_ALL_CONTEXT), MQRC_NONE);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED | MQOO_SAVE_ALL_CONTEXT);
    MQHOBJ fwd = Open("Q2", MQOO_OUTPUT | MQOO_PASS_ALL_CONTEXT);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_PASS_ALL_CONTEXT;
    // The put takes the context from this handle, which must have been opened with
    // MQOO_SAVE_ALL_CONTEXT. The call goes to qe_put directly so that the MQPMO can carry it.
    pmo.Context = in;
    MQMD m2 = {MQMD_DEFAULT};
    MQLONG cc, rc;
    qe_put(conn, fwd, &m2, &pmo, {(const uint8_t*)"y", 1}, nullptr, nullptr, nullptr, &cc, &rc);
    // Nothing has been got through the handle yet, so there is no saved context. The same put
    // succeeds after the get below.
    EXPECT_EQ(rc, MQRC_CONTEXT_NOT_AVAILABLE);
    ASSERT_EQ(Get(in, nullptr), MQRC_NONE);
    qe_put(conn, fwd, &m2, &pmo, {(const uint8_t*)"y", 1}, nullptr, nullptr, nullptr, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(Field(m2.PutApplName, 28), "original");
    EXPECT_EQ(Field(m2.UserIdentifier, 12), "orig");
}

TEST_F(PutGet, LimitsAndInhibits)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    EXPECT_EQ(Put(out, std::string(101, 'x')), MQRC_MSG_TOO_BIG_FOR_Q);
    for (int i = 0; i < 3; i++) ASSERT_EQ(Put(out, "m"), MQRC_NONE);
    EXPECT_EQ(Put(out, "m"), MQRC_Q_FULL);
    EXPECT_EQ(Depth("Q1"), 3);

    MQHOBJ set = Open("Q1", MQOO_SET);
    MQLONG sels[] = {MQIA_INHIBIT_PUT, MQIA_INHIBIT_GET};
    MQLONG vals[] = {MQQA_PUT_INHIBITED, MQQA_GET_INHIBITED};
    MQLONG cc, rc;
    // Selectors and values pair up by position, so one call inhibits both puts and gets.
    qe_set(conn, set, sels, vals, {}, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Q1 is still full here, so this reason also shows that the inhibit is checked before the
    // depth.
    EXPECT_EQ(Put(out, "m"), MQRC_PUT_INHIBITED);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    // Opening for input is still allowed while gets are inhibited; the refusal comes at the get,
    // even though three messages are waiting.
    EXPECT_EQ(Get(in, nullptr), MQRC_GET_INHIBITED);
}

TEST_F(PutGet, DescriptorChecks)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    struct Case { MQLONG persistence, priority, expiry, msgType; MQLONG reason; };
    // Each row spoils one field of an otherwise valid descriptor. Priority -1 means the queue
    // default, so -2 is the first bad negative value, and the request fails because no reply-to
    // queue is named. The last row differs: its reason is a warning and the message is still put.
    const Case cases[] = {
        {3, 0, MQEI_UNLIMITED, MQMT_DATAGRAM, MQRC_PERSISTENCE_ERROR},
        {0, -2, MQEI_UNLIMITED, MQMT_DATAGRAM, MQRC_PRIORITY_ERROR},
        {0, 0, 0, MQMT_DATAGRAM, MQRC_EXPIRY_ERROR},
        {0, 0, MQEI_UNLIMITED, MQMT_REQUEST, MQRC_MISSING_REPLY_TO_Q},
        {0, 0, MQEI_UNLIMITED, 0, MQRC_MSG_TYPE_ERROR},
        {0, 12, MQEI_UNLIMITED, MQMT_DATAGRAM, MQRC_PRIORITY_EXCEEDS_MAXIMUM},
    };
    for (const Case& c : cases) {
        MQMD md = {MQMD_DEFAULT};
        md.Persistence = c.persistence;
        md.Priority = c.priority;
        md.Expiry = c.expiry;
        md.MsgType = c.msgType;
        EXPECT_EQ(Put(out, "x", &md), c.reason) << c.reason;
    }
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    MQMD got = {MQMD_DEFAULT};
    ASSERT_EQ(Get(in, nullptr, &got), MQRC_NONE);
    // The message put with priority 12 was stored with the queue manager's maximum, 9.
    EXPECT_EQ(got.Priority, 9);
}

// Both gets offer 5 bytes for an 11-byte message and both end in a warning, so a caller must look
// at the reason to know whether the message is still on the queue.
TEST_F(PutGet, TruncationFailedLeavesAcceptedRemoves)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    ASSERT_EQ(Put(out, "hello world"), MQRC_NONE);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    std::string got;
    EXPECT_EQ(Get(in, &got, nullptr, 0, 5), MQRC_TRUNCATED_MSG_FAILED);
    EXPECT_EQ(lastCc, MQCC_WARNING);
    EXPECT_EQ(got, "hello");
    // The length reported is that of the whole message, not the 5 bytes copied, so a caller can
    // size a buffer for the next try.
    EXPECT_EQ(lastLen, 11);
    EXPECT_EQ(Depth("Q1"), 1);
    EXPECT_EQ(Get(in, &got, nullptr, MQGMO_ACCEPT_TRUNCATED_MSG, 5), MQRC_TRUNCATED_MSG_ACCEPTED);
    EXPECT_EQ(lastCc, MQCC_WARNING);
    EXPECT_EQ(lastLen, 11);
    EXPECT_EQ(Depth("Q1"), 0);
}

// One handle browses and gets, since the cursor belongs to the handle and MQGMO_MSG_UNDER_CURSOR
// removes the message that the same handle last browsed.
TEST_F(PutGet, BrowseCursor)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    for (const char* t : {"1", "2", "3"}) ASSERT_EQ(Put(out, t), MQRC_NONE);
    MQHOBJ br = Open("Q1", MQOO_BROWSE | MQOO_INPUT_SHARED);
    std::string got, seen;
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_MSG_UNDER_CURSOR), MQRC_NO_MSG_UNDER_CURSOR);
    while (Get(br, &got, nullptr, MQGMO_BROWSE_NEXT) == MQRC_NONE) seen += got;
    EXPECT_EQ(seen, "123");
    // Browsing first puts the cursor back at the start after the loop has run off the end.
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_FIRST), MQRC_NONE);
    EXPECT_EQ(got, "1");
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_NEXT), MQRC_NONE);
    // Reading under the cursor does not move it, so the destructive get that follows still takes
    // "2".
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_MSG_UNDER_CURSOR), MQRC_NONE);
    EXPECT_EQ(got, "2");
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_MSG_UNDER_CURSOR), MQRC_NONE);
    EXPECT_EQ(got, "2");
    EXPECT_EQ(Depth("Q1"), 2);
    // The cursor keeps its place when its message is removed: the next browse goes on to "3" and
    // does not start again at "1".
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_NEXT), MQRC_NONE);
    EXPECT_EQ(got, "3");
    MQHOBJ inOnly = Open("Q1", MQOO_INPUT_SHARED);
    EXPECT_EQ(Get(inOnly, &got, nullptr, MQGMO_BROWSE_FIRST), MQRC_NOT_OPEN_FOR_BROWSE);
    EXPECT_EQ(Get(out, &got), MQRC_NOT_OPEN_FOR_INPUT);
}

TEST_F(PutGet, MatchCorrelIdAndMsgToken)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    for (const char* t : {"a", "b"}) {
        MQMD md = {MQMD_DEFAULT};
        memcpy(md.CorrelId, t, 1);
        ASSERT_EQ(Put(out, t, &md), MQRC_NONE);
    }
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED | MQOO_BROWSE);
    MQMD md = {MQMD_DEFAULT};
    memcpy(md.CorrelId, "b", 1);
    std::string got;
    // The match skips "a", which arrived earlier. It is a browse, so both messages stay for the
    // checks below.
    ASSERT_EQ(Get(in, &got, &md, MQGMO_BROWSE_FIRST), MQRC_NONE);
    EXPECT_EQ(got, "b");
    MQMD none = {MQMD_DEFAULT};
    memcpy(none.CorrelId, "z", 1);
    EXPECT_EQ(Get(in, &got, &none), MQRC_NO_MSG_AVAILABLE);

    MQGMO gmo = {MQGMO_DEFAULT};
    // MsgToken belongs to version 3 of the structure, so both the browse that returns the token
    // and the get that matches on it need this version.
    gmo.Version = MQGMO_VERSION_3;
    ASSERT_EQ(Get(in, &got, nullptr, MQGMO_BROWSE_FIRST, 100, nullptr, &gmo), MQRC_NONE);
    EXPECT_EQ(got, "a");
    MQGMO byTok = {MQGMO_DEFAULT};
    byTok.Version = MQGMO_VERSION_3;
    byTok.MatchOptions = MQMO_MATCH_MSG_TOKEN;
    memcpy(byTok.MsgToken, gmo.MsgToken, 16);
    ASSERT_EQ(Get(in, &got, nullptr, 0, 100, nullptr, &byTok), MQRC_NONE);
    EXPECT_EQ(got, "a");
}

TEST_F(PutGet, ExpiredMessagesAreRemoved)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    MQMD md = {MQMD_DEFAULT};
    md.Expiry = 1;  // a tenth of a second
    ASSERT_EQ(Put(out, "old", &md), MQRC_NONE);
    ASSERT_EQ(Put(out, "new"), MQRC_NONE);
    // Waits 150 ms, longer than the 100 ms lifetime of "old".
    usleep(150 * 1000);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    std::string got;
    ASSERT_EQ(Get(in, &got), MQRC_NONE);
    EXPECT_EQ(got, "new");
    // A depth of 0 shows that the expired message was discarded, not merely passed over by the
    // get.
    EXPECT_EQ(Depth("Q1"), 0);
}

TEST_F(PutGet, VersionOneDescriptorGetsMdeInFront)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.MsgFlags = MQMF_MSG_IN_GROUP;
    memcpy(md.Format, MQFMT_STRING, 8);
    ASSERT_EQ(Put(out, "abc", &md), MQRC_NONE);
    // The put asked for group membership without giving a group identifier, so one is generated
    // and returned in the descriptor.
    EXPECT_FALSE(std::all_of(md.GroupId, md.GroupId + 24, [](MQBYTE b) { return b == 0; }));
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    MQMD v1 = {MQMD_DEFAULT};
    std::string got;
    ASSERT_EQ(Get(in, &got, &v1), MQRC_NONE);
    EXPECT_EQ(v1.Version, MQMD_VERSION_1);
    // The formats form a chain: the descriptor names the extension, and the extension names the
    // format of the data behind it.
    EXPECT_EQ(std::string(v1.Format, 8), std::string(MQFMT_MD_EXTENSION, 8));
    // This must hold before the copy below, which reads a whole MQMDE out of the string.
    ASSERT_EQ(got.size(), sizeof(MQMDE) + 3);
    MQMDE mde;
    memcpy(&mde, got.data(), sizeof(mde));
    EXPECT_EQ(std::string(mde.StrucId, 4), "MDE ");
    EXPECT_EQ(mde.MsgFlags, MQMF_MSG_IN_GROUP);
    EXPECT_EQ(memcmp(mde.GroupId, md.GroupId, 24), 0);
    EXPECT_EQ(std::string(mde.Format, 8), std::string(MQFMT_STRING, 8));
    EXPECT_EQ(got.substr(sizeof(MQMDE)), "abc");
}

TEST_F(PutGet, VersionOnePutTakesLeadingMde)
{
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    // The string gets its full size first because qe_build_mde writes through a bare pointer and
    // cannot make it grow. The message data is added behind it afterwards.
    std::string data(sizeof(MQMDE), '\0');
    MQMD ref = {MQMD_DEFAULT};
    ref.Version = MQMD_VERSION_2;
    memcpy(ref.Format, MQFMT_STRING, 8);
    ref.MsgSeqNumber = 4;
    ref.MsgFlags = MQMF_MSG_IN_GROUP;
    memcpy(ref.GroupId, "GROUP", 5);
    qe_build_mde(&ref, (uint8_t*)data.data());
    data += "tail";
    MQMD v1 = {MQMD_DEFAULT};
    // This format tells the put that the data begins with an extension, whose fields then become
    // part of the message's descriptor.
    memcpy(v1.Format, MQFMT_MD_EXTENSION, 8);
    ASSERT_EQ(Put(out, data, &v1), MQRC_NONE);
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    MQMD got = {MQMD_DEFAULT};
    // With a version-2 descriptor the group fields fit in it, so the get returns only "tail" as
    // data.
    got.Version = MQMD_VERSION_2;
    std::string text;
    ASSERT_EQ(Get(in, &text, &got), MQRC_NONE);
    EXPECT_EQ(text, "tail");
    EXPECT_EQ(got.MsgSeqNumber, 4);
    EXPECT_EQ(got.MsgFlags, MQMF_MSG_IN_GROUP);
    EXPECT_EQ(memcmp(got.GroupId, "GROUP", 5), 0);
    EXPECT_EQ(std::string(got.Format, 8), std::string(MQFMT_STRING, 8));
}

TEST_F(PutGet, Put1OpensPutsAndCloses)
{
    MQOD od = {MQOD_DEFAULT};
    SetField(od.ObjectName, 48, "Q1");
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    MQLONG cc, rc;
    qe_put1(conn, &od, nullptr, &md, &pmo, {(const uint8_t*)"one", 3}, nullptr, nullptr, nullptr,
            &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(Depth("Q1"), 1);
    // No open handle may remain on the queue after the call.
    EXPECT_EQ(qe_queue_open_count(mgr, "Q1"), 0);
    SetField(od.ObjectName, 48, "NOPE");
    qe_put1(conn, &od, nullptr, &md, &pmo, {(const uint8_t*)"one", 3}, nullptr, nullptr, nullptr,
            &cc, &rc);
    EXPECT_EQ(rc, MQRC_UNKNOWN_OBJECT_NAME);
    pmo.Options = MQPMO_LOGICAL_ORDER;
    qe_put1(conn, &od, nullptr, &md, &pmo, {(const uint8_t*)"one", 3}, nullptr, nullptr, nullptr,
            &cc, &rc);
    // The descriptor still names the unknown queue, so this reason shows that the options are
    // checked before the name is looked up.
    EXPECT_EQ(rc, MQRC_OPTIONS_ERROR);
}

TEST_F(PutGet, NamesComeBackBlankPaddedWithReplyToQMgr)
{
    // A reply-to queue that names this remote definition is replaced by the queue and queue
    // manager it points to.
    Define("RQ", MQQT_REMOTE, {}, {{MQCA_REMOTE_Q_NAME, "THERE"}, {MQCA_REMOTE_Q_MGR_NAME, "QM2"}});
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    const struct { const char* replyTo; const char* q; const char* qmgr; } cases[] = {
        {"", "", "QM1"}, {"MYREPLY", "MYREPLY", "QM1"}, {"RQ", "THERE", "QM2"}};
    MQHOBJ in = Open("Q1", MQOO_INPUT_SHARED);
    for (auto& c : cases) {
        MQMD md = {MQMD_DEFAULT};
        SetField(md.ReplyToQ, 48, c.replyTo);
        ASSERT_EQ(Put(out, "x", &md), MQRC_NONE);
        MQMD got = {MQMD_DEFAULT};
        ASSERT_EQ(Get(in, nullptr, &got), MQRC_NONE);
        // Compares all 48 bytes, so "QM1" must be followed by 45 blanks and a null in the field
        // would fail the test.
        EXPECT_EQ(std::string(got.ReplyToQ, 48), (c.q + std::string(48, ' ')).substr(0, 48));
        EXPECT_EQ(std::string(got.ReplyToQMgr, 48), (c.qmgr + std::string(48, ' ')).substr(0, 48));
        EXPECT_EQ(std::string(got.ApplOriginData, 4), "    ");
    }
}
