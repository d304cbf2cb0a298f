// Message groups and segments: logical order on put and get, complete messages, all messages
// available; and message properties in a handle or as an MQRFH2.
#include "engine_fixture.h"

// Checks how groups, segments and message properties behave on put and get. Each test starts with
// a fresh queue manager and Q1 open twice, once for output and once for shared input and browse.
// Logical-order puts leave group id, sequence number and offset to the engine, which carries them
// from call to call on the handle, so the order of PutLogical calls matters. The property tests
// check whether two properties come back in a handle, as an MQRFH2 or not at all.
class Groups : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Define("Q1", MQQT_LOCAL);
        out = Open("Q1", MQOO_OUTPUT);
        in = Open("Q1", MQOO_INPUT_SHARED | MQOO_BROWSE);
    }
    // Puts text in logical order with the given flags; returns the descriptor as put.
    MQMD PutLogical(const std::string& text, MQLONG flags)
    {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        md.MsgFlags = flags;
        // Put copies the descriptor back into md, which is how callers see the group id, sequence
        // number and offset the engine filled in.
        EXPECT_EQ(Put(out, text, &md, MQPMO_LOGICAL_ORDER), MQRC_NONE);
        return md;
    }
    MQHOBJ out = 0, in = 0;
};

TEST_F(Groups, LogicalOrderPutAssignsGroupSequenceAndOffset)
{
    MQMD a = PutLogical("a", MQMF_MSG_IN_GROUP);
    MQMD b1 = PutLogical("bb", MQMF_MSG_IN_GROUP | MQMF_SEGMENT);
    MQMD b2 = PutLogical("b", MQMF_MSG_IN_GROUP | MQMF_LAST_SEGMENT);
    MQMD c = PutLogical("c", MQMF_LAST_MSG_IN_GROUP);
    MQMD next = PutLogical("d", MQMF_LAST_MSG_IN_GROUP);
    struct Row { const MQMD* md; MQLONG seq, offset; };
    // Sequence numbers count messages, offsets count bytes within one: "bb" takes bytes 0 and 1 of
    // message 2, so "b" has offset 2 and still sequence 2. "d" comes after the closed group and
    // starts over at 1.
    const Row rows[] = {{&a, 1, 0}, {&b1, 2, 0}, {&b2, 2, 2}, {&c, 3, 0}, {&next, 1, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.md->MsgSeqNumber, r.seq);
        EXPECT_EQ(r.md->Offset, r.offset);
    }
    for (const MQMD* m : {&b1, &b2, &c}) EXPECT_EQ(memcmp(m->GroupId, a.GroupId, 24), 0);
    EXPECT_NE(memcmp(next.GroupId, a.GroupId, 24), 0);
    MQMD plain = {MQMD_DEFAULT};
    plain.Version = MQMD_VERSION_2;
    // "g" leaves a group open, so the logical-order put without group flags that follows has to be
    // refused.
    PutLogical("g", MQMF_MSG_IN_GROUP);
    EXPECT_EQ(Put(out, "x", &plain, MQPMO_LOGICAL_ORDER), MQRC_INCOMPLETE_GROUP);
}

TEST_F(Groups, LogicalOrderGetAndStatus)
{
    // The group's messages are put out of order; logical order returns them 1, 2, 3.
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.MsgFlags = MQMF_MSG_IN_GROUP;
    md.MsgSeqNumber = 2;
    ASSERT_EQ(Put(out, "two", &md), MQRC_NONE);  // MQGI_NONE: the queue manager makes the id
    // md comes back with the ids of the last put. Clearing MsgId gets the next message its own id,
    // while the GroupId left in place puts it in the same group.
    memset(md.MsgId, 0, 24);
    md.MsgFlags = MQMF_LAST_MSG_IN_GROUP;
    md.MsgSeqNumber = 3;
    ASSERT_EQ(Put(out, "three", &md), MQRC_NONE);
    memset(md.MsgId, 0, 24);
    md.MsgFlags = MQMF_MSG_IN_GROUP;
    md.MsgSeqNumber = 1;
    ASSERT_EQ(Put(out, "one", &md), MQRC_NONE);
    std::string got, seq;
    std::string status;
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    for (int i = 0; i < 3; i++) {
        MQGMO g = gmo;
        ASSERT_EQ(Get(in, &got, nullptr, MQGMO_LOGICAL_ORDER | MQGMO_ALL_MSGS_AVAILABLE, 100,
                      nullptr, &g),
                  MQRC_NONE);
        seq += got + ",";
        status += g.GroupStatus;
    }
    EXPECT_EQ(seq, "one,two,three,");
    // "G" marks a message in a group and "L" the last one, so three gets give "GGL".
    EXPECT_EQ(status, "GGL");
}

TEST_F(Groups, AllMessagesAvailableWaitsForTheWholeGroup)
{
    PutLogical("1", MQMF_MSG_IN_GROUP);
    std::string got;
    // "1" is already on the queue, but without a last message its group is incomplete and none of
    // it may be returned.
    EXPECT_EQ(Get(in, &got, nullptr, MQGMO_ALL_MSGS_AVAILABLE), MQRC_NO_MSG_AVAILABLE);
    PutLogical("2", MQMF_LAST_MSG_IN_GROUP);
    EXPECT_EQ(Get(in, &got, nullptr, MQGMO_ALL_MSGS_AVAILABLE | MQGMO_LOGICAL_ORDER), MQRC_NONE);
    EXPECT_EQ(got, "1");
}

TEST_F(Groups, CompleteMessageJoinsSegments)
{
    MQMD s1 = PutLogical("abcd", MQMF_SEGMENT);
    PutLogical("efgh", MQMF_SEGMENT);
    std::string got;
    EXPECT_EQ(Get(in, &got, nullptr, MQGMO_COMPLETE_MSG), MQRC_NO_MSG_AVAILABLE);
    PutLogical("ij", MQMF_LAST_SEGMENT);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    // The segments have offsets 0, 4 and 8 and come back as one 10-byte message, no longer flagged
    // as a segment but still carrying the group id they shared.
    ASSERT_EQ(Get(in, &got, &md, MQGMO_COMPLETE_MSG, 100, nullptr, &gmo), MQRC_NONE);
    EXPECT_EQ(got, "abcdefghij");
    EXPECT_EQ(md.MsgFlags & (MQMF_SEGMENT | MQMF_LAST_SEGMENT), 0);
    EXPECT_EQ(md.Offset, 0);
    EXPECT_EQ(memcmp(md.GroupId, s1.GroupId, 24), 0);
    EXPECT_EQ(gmo.SegmentStatus, MQSS_NOT_A_SEGMENT);
    EXPECT_EQ(Depth("Q1"), 0);
}

// A message with two properties, put to Q1.
static void PutWithProps(EngineTest* t, MQHOBJ out)
{
    WireProps props(2);
    props[0].name = "color";
    props[0].type = MQTYPE_STRING;
    props[0].value.assign({'r', 'e', 'd'});
    props[1].name = "size";
    props[1].type = MQTYPE_INT32;
    int32_t seven = 7;
    // The value is held as the integer's four bytes in the machine's own order, not as text.
    props[1].value.assign((uint8_t*)&seven, (uint8_t*)&seven + 4);
    MQMD md = {MQMD_DEFAULT};
    memcpy(md.Format, MQFMT_STRING, 8);
    ASSERT_EQ(t->Put(out, "body", &md, 0, nullptr, &props), MQRC_NONE);
}

TEST_F(Groups, PropertiesInHandleOrAsRfh2)
{
    PutWithProps(this, out);
    PutWithProps(this, out);
    PutWithProps(this, out);
    WireProps got;
    std::string data;
    ASSERT_EQ(Get(in, &data, nullptr, MQGMO_PROPERTIES_IN_HANDLE, 100, nullptr, nullptr, &got),
              MQRC_NONE);
    EXPECT_EQ(data, "body");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "color");
    EXPECT_EQ(std::string(got[0].value.begin(), got[0].value.end()), "red");

    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    ASSERT_EQ(Get(in, &data, &md, MQGMO_PROPERTIES_FORCE_MQRFH2, 1000, nullptr, nullptr, &got),
              MQRC_NONE);
    // got still held two entries from the get before, so this also shows that the call empties it.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(std::string(md.Format, 8), std::string(MQFMT_RF_HEADER_2, 8));
    ASSERT_GE(data.size(), sizeof(MQRFH2));
    MQRFH2 rfh;
    memcpy(&rfh, data.data(), sizeof(rfh));
    EXPECT_EQ(std::string(rfh.StrucId, 4), "RFH ");
    EXPECT_EQ(rfh.Version, MQRFH_VERSION_2);
    EXPECT_EQ(rfh.StrucLength % 4, 0);
    EXPECT_EQ(std::string(rfh.Format, 8), std::string(MQFMT_STRING, 8));
    // A 4-byte length stands between the fixed header and the folder text, hence the + 4. The
    // folder has 51 characters and is padded with blanks to a multiple of 4; the next check strips
    // them.
    std::string folder = data.substr(sizeof(MQRFH2) + 4, (size_t)rfh.StrucLength - sizeof(MQRFH2) - 4);
    EXPECT_EQ(folder.substr(0, folder.find_last_not_of(' ') + 1),
              "<usr><color>red</color><size dt='i4'>7</size></usr>");
    EXPECT_EQ(data.substr((size_t)rfh.StrucLength), "body");

    ASSERT_EQ(Get(in, &data, nullptr, MQGMO_NO_PROPERTIES), MQRC_NONE);
    EXPECT_EQ(data, "body");
}

TEST_F(Groups, QueuePropertyControlDecidesWithoutOptions)
{
    struct Case { MQLONG propctl; int handle; size_t inHandle; int rfh2; };
    // With a handle, the properties go there unless MQRFH2 is forced. Without one, MQPROP_NONE
    // drops them, while MQPROP_COMPATIBILITY and MQPROP_ALL put a header before the body.
    const Case cases[] = {
        {MQPROP_COMPATIBILITY, 0, 0, 1}, {MQPROP_COMPATIBILITY, 1, 2, 0},
        {MQPROP_NONE, 0, 0, 0},          {MQPROP_NONE, 1, 2, 0},
        {MQPROP_ALL, 0, 0, 1},           {MQPROP_ALL, 1, 2, 0},
        {MQPROP_FORCE_MQRFH2, 1, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "PC" + std::to_string(n++);
        Define(name, MQQT_LOCAL, {{MQIA_PROPERTY_CONTROL, c.propctl}});
        MQHOBJ o = Open(name, MQOO_OUTPUT | MQOO_INPUT_SHARED);
        PutWithProps(this, o);
        WireProps props;
        std::string data;
        // No property option is given, so the queue's attribute decides; a null props pointer
        // stands for a caller without a handle.
        ASSERT_EQ(Get(o, &data, nullptr, 0, 1000, nullptr, nullptr, c.handle ? &props : nullptr),
                  MQRC_NONE);
        EXPECT_EQ(props.size(), c.inHandle) << name;
        EXPECT_EQ(data.compare(0, 4, "RFH ") == 0, c.rfh2 == 1) << name;
        if (!c.rfh2) {
            EXPECT_EQ(data, "body") << name;
        }
    }
}

TEST_F(Groups, LogicalOrderMatchOptionsAndSeparateBrowsePosition)
{
    MQMD g1 = PutLogical("g1-1", MQMF_MSG_IN_GROUP);
    PutLogical("g1-2", MQMF_LAST_MSG_IN_GROUP);
    MQMD g2 = PutLogical("g2-1", MQMF_MSG_IN_GROUP);
    PutLogical("g2-2", MQMF_LAST_MSG_IN_GROUP);

    // Browsing in logical order into the first group does not move the gets' position.
    std::string text;
    ASSERT_EQ(Get(in, &text, nullptr, MQGMO_BROWSE_FIRST | MQGMO_LOGICAL_ORDER), MQRC_NONE);
    EXPECT_EQ(text, "g1-1");

    // Outside a group the match options choose which group starts: here the second one.
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.MatchOptions = MQMO_MATCH_GROUP_ID;
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    memcpy(md.GroupId, g2.GroupId, 24);
    MQGMO g = gmo;
    ASSERT_EQ(Get(in, &text, &md, MQGMO_LOGICAL_ORDER, 100, nullptr, &g), MQRC_NONE);
    EXPECT_EQ(text, "g2-1");

    // Inside it only its next message can come; match values that disagree are an error.
    md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    memcpy(md.GroupId, g1.GroupId, 24);
    g = gmo;
    EXPECT_EQ(Get(in, &text, &md, MQGMO_LOGICAL_ORDER, 100, nullptr, &g),
              MQRC_MATCH_OPTIONS_ERROR);
    md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    // The refused get left the position alone, and a fresh descriptor with the default match
    // options accepts the group's next message.
    ASSERT_EQ(Get(in, &text, &md, MQGMO_LOGICAL_ORDER), MQRC_NONE);
    EXPECT_EQ(text, "g2-2");

    // The browse position is still inside the first group.
    ASSERT_EQ(Get(in, &text, nullptr, MQGMO_BROWSE_NEXT | MQGMO_LOGICAL_ORDER), MQRC_NONE);
    EXPECT_EQ(text, "g1-2");
}
