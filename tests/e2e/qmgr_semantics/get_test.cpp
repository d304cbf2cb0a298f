// MQGET end to end: browse cursors, the match options, priority and FIFO delivery, syncpoint
// choices and backout counts, truncation, the MQMDE in front of a version-1 descriptor's data,
// MQ headers delivered with the message, message handles, and groups and segments got in
// logical order or as complete messages.
#include "semantics_support.h"

#include <cmqc.h>

#include <cstring>
#include <set>

namespace {

// Puts known messages on freshly defined queues, gets them back under many option combinations,
// and compares reason codes, data and returned descriptors with tables of expected results. Two
// kinds of table are used. Step tables run in order on one handle, because the browse cursor and
// the logical position carry over from one get to the next. Case tables are meant to be
// independent, so their loops back out, drain or refill the queue between cases. put_msg serves
// the tests that need explicit identifiers, group fields or persistence.
class Get : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(Q2)\n");
    }
};

// A message to put with explicit identifiers and group fields.
struct Msg {
    const char* text;
    const char* msgId;
    const char* correlId;
    const char* groupId;  // "" none
    // Sequence number, offset and flags go into the descriptor as they are, so a table can
    // describe groups and segments in any order, even with parts missing.
    MQLONG seq, offset, flags;
    // The default lets the initializer lists leave the priority out.
    MQLONG priority = 0;
};

// Puts one Msg with its fields copied into the descriptor and returns the reason code. The
// defaults give a nonpersistent message outside syncpoint, visible to other handles at once.
MQLONG put_msg(MQHCONN h, MQHOBJ o, const Msg& m, MQLONG persistence = MQPER_NOT_PERSISTENT,
               MQLONG pmoOptions = MQPMO_NO_SYNCPOINT)
{
    MQMD md = {MQMD_DEFAULT};
    // GroupId, MsgSeqNumber, Offset and MsgFlags exist only from version 2 on; under a version-1
    // descriptor they would not be taken into account.
    md.Version = MQMD_VERSION_2;
    // Format is a fixed field of 8 characters without a terminator, hence memcpy and not a string
    // copy.
    memcpy(md.Format, MQFMT_STRING, 8);
    sem_field(reinterpret_cast<char*>(md.MsgId), 24, m.msgId);
    sem_field(reinterpret_cast<char*>(md.CorrelId), 24, m.correlId);
    sem_field(reinterpret_cast<char*>(md.GroupId), 24, m.groupId);
    md.MsgSeqNumber = m.seq;
    md.Offset = m.offset;
    md.MsgFlags = m.flags;
    // An explicit priority replaces the queue's default, so messages that do not set one share
    // priority 0 and keep their put order.
    md.Priority = m.priority;
    md.Persistence = persistence;
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = pmoOptions;
    return sem_put(h, o, m.text, &md, &pmo);
}

TEST_F(Get, BrowseFirstNextAndUnderCursor)
{
    SemConn c;
    // One handle both browses and gets, because the cursor belongs to the handle: a get of the
    // message under the cursor needs the browse made through the same handle.
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
    for (const char* t : {"1", "2", "3"})
        ASSERT_EQ(sem_put_text(c.h, o, t), MQRC_NONE);
    // The order of the steps matters, as each starts from the cursor and queue the previous one
    // left. Removing "2" under the cursor leaves no message there but keeps the position, so the
    // next browse gives "3". After a new browse from the start, the step after "1" is "3", since
    // "2" is gone.
    struct Step {
        MQLONG options;
        MQLONG rc;
        const char* text;  // expected data when rc is MQRC_NONE
    } steps[] = {
        {MQGMO_MSG_UNDER_CURSOR, MQRC_NO_MSG_UNDER_CURSOR, nullptr},
        {MQGMO_BROWSE_MSG_UNDER_CURSOR, MQRC_NO_MSG_UNDER_CURSOR, nullptr},
        {MQGMO_BROWSE_NEXT, MQRC_NONE, "1"},  // the first browse-next starts at the beginning
        {MQGMO_BROWSE_NEXT, MQRC_NONE, "2"},
        {MQGMO_BROWSE_MSG_UNDER_CURSOR, MQRC_NONE, "2"},
        {MQGMO_MSG_UNDER_CURSOR, MQRC_NONE, "2"},   // removes the browsed message
        {MQGMO_MSG_UNDER_CURSOR, MQRC_NO_MSG_UNDER_CURSOR, nullptr},
        {MQGMO_BROWSE_NEXT, MQRC_NONE, "3"},
        {MQGMO_BROWSE_NEXT, MQRC_NO_MSG_AVAILABLE, nullptr},
        {MQGMO_BROWSE_FIRST, MQRC_NONE, "1"},
        {MQGMO_BROWSE_NEXT, MQRC_NONE, "3"},
        {MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT, MQRC_OPTIONS_ERROR, nullptr},
        {MQGMO_BROWSE_FIRST | MQGMO_MSG_UNDER_CURSOR, MQRC_OPTIONS_ERROR, nullptr},
        {MQGMO_NO_SYNCPOINT, MQRC_NONE, "1"},
        {MQGMO_NO_SYNCPOINT, MQRC_NONE, "3"},
        {MQGMO_NO_SYNCPOINT, MQRC_NO_MSG_AVAILABLE, nullptr},
    };
    int i = 0;
    for (const Step& s : steps) {
        std::string t;
        MQLONG rc = sem_get_text(c.h, o, &t, s.options);
        EXPECT_EQ(rc, s.rc) << "step " << i;
        // Data is compared only after a successful get; a wrong reason code has already been
        // reported above.
        if (s.text != nullptr && rc == MQRC_NONE) {
            EXPECT_EQ(t, s.text) << "step " << i;
        }
        i++;
    }
    // Browse needs MQOO_BROWSE, a get needs input.
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED);
    MQHOBJ out = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    std::string t;
    // The queue is empty by now, so these reasons show that the open options are checked before
    // any message is looked for.
    EXPECT_EQ(sem_get_text(c.h, in, &t, MQGMO_BROWSE_FIRST), MQRC_NOT_OPEN_FOR_BROWSE);
    EXPECT_EQ(sem_get_text(c.h, out, &t), MQRC_NOT_OPEN_FOR_INPUT);
}

TEST_F(Get, MatchOptions)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
    // Several messages share a CorrelId or GroupId, so a match on one of them also tests that the
    // first in queue order is chosen: C2 fits m3 and m4 and must give m3. The offset 5 of m6 is
    // just a value to match; it does not follow on from the two bytes of m5, which is harmless as
    // no case asks for a complete message.
    const Msg msgs[] = {
        {"m1", "M1", "C1", "", 1, 0, MQMF_NONE},
        {"m2", "M2", "C1", "", 1, 0, MQMF_NONE},
        {"m3", "M3", "C2", "G1", 1, 0, MQMF_MSG_IN_GROUP},
        {"m4", "M4", "C2", "G1", 2, 0, MQMF_LAST_MSG_IN_GROUP},
        {"m5", "M5", "C3", "G2", 1, 0, MQMF_SEGMENT},
        {"m6", "M6", "C3", "G2", 1, 5, MQMF_LAST_SEGMENT},
    };
    for (const Msg& m : msgs)
        ASSERT_EQ(put_msg(c.h, o, m), MQRC_NONE) << m.text;
    // The message tokens, by browsing every message with a version-3 MQGMO.
    MQBYTE16 tokens[6];
    std::set<std::string> distinct;
    for (int i = 0; i < 6; i++) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        MQGMO gmo = {MQGMO_DEFAULT};
        // MsgToken is a version-3 field of the MQGMO, and the get returns the token there.
        gmo.Version = MQGMO_VERSION_3;
        gmo.Options = i == 0 ? MQGMO_BROWSE_FIRST : MQGMO_BROWSE_NEXT;
        std::string t;
        ASSERT_EQ(sem_get(c.h, o, &md, &gmo, 100, &t), MQRC_NONE);
        // Fatal on a mismatch, because tokens[i] is used below as the token of msgs[i].
        ASSERT_EQ(t, msgs[i].text);
        memcpy(tokens[i], gmo.MsgToken, 16);
        EXPECT_FALSE(sem_all_zero(tokens[i], 16));
        distinct.insert(std::string(reinterpret_cast<char*>(tokens[i]), 16));
    }
    EXPECT_EQ(distinct.size(), 6u) << "every message has a token of its own";
    // One selection and the message it must find. The identifiers are filled in even where the
    // match options do not select them, which is how the case with MQMO_NONE shows that they are
    // ignored: it names M2 and still gets m1.
    struct Case {
        const char* what;
        MQLONG gmoVersion;
        MQLONG match;
        const char* msgId;
        const char* correlId;
        const char* groupId;
        MQLONG seq, offset;
        int token;              // index of the token to match, -1 none
        MQLONG rc;
        const char* text;
    } cases[] = {
        {"MsgId", 2, MQMO_MATCH_MSG_ID, "M2", "", "", 1, 0, -1, MQRC_NONE, "m2"},
        {"CorrelId", 2, MQMO_MATCH_CORREL_ID, "", "C2", "", 1, 0, -1, MQRC_NONE, "m3"},
        {"MsgId and CorrelId that disagree", 2, MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID, "M2", "C2", "", 1, 0, -1,
         MQRC_NO_MSG_AVAILABLE, nullptr},
        {"MsgId and CorrelId", 2, MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID, "M4", "C2", "", 1, 0, -1, MQRC_NONE,
         "m4"},
        {"MsgId none matches any", 2, MQMO_MATCH_MSG_ID, "", "", "", 1, 0, -1, MQRC_NONE, "m1"},
        {"unknown CorrelId", 2, MQMO_MATCH_CORREL_ID, "", "C9", "", 1, 0, -1, MQRC_NO_MSG_AVAILABLE, nullptr},
        {"no match options ignore the ids", 2, MQMO_NONE, "M2", "C2", "", 1, 0, -1, MQRC_NONE, "m1"},
        {"version-1 MQGMO matches MsgId and CorrelId", 1, 0, "M2", "", "", 1, 0, -1, MQRC_NONE, "m2"},
        {"GroupId", 2, MQMO_MATCH_GROUP_ID, "", "", "G1", 1, 0, -1, MQRC_NONE, "m3"},
        {"GroupId and MsgSeqNumber", 2, MQMO_MATCH_GROUP_ID | MQMO_MATCH_MSG_SEQ_NUMBER, "", "", "G1", 2, 0, -1,
         MQRC_NONE, "m4"},
        {"MsgSeqNumber alone", 2, MQMO_MATCH_MSG_SEQ_NUMBER, "", "", "", 2, 0, -1, MQRC_NONE, "m4"},
        {"GroupId and Offset", 2, MQMO_MATCH_GROUP_ID | MQMO_MATCH_OFFSET, "", "", "G2", 1, 5, -1, MQRC_NONE, "m6"},
        {"Offset alone", 2, MQMO_MATCH_OFFSET, "", "", "", 1, 5, -1, MQRC_NONE, "m6"},
        {"unknown GroupId", 2, MQMO_MATCH_GROUP_ID, "", "", "G9", 1, 0, -1, MQRC_NO_MSG_AVAILABLE, nullptr},
        {"MsgToken", 3, MQMO_MATCH_MSG_TOKEN, "", "", "", 1, 0, 4, MQRC_NONE, "m5"},
        {"unknown match option", 2, 0x40000, "", "", "", 1, 0, -1, MQRC_MATCH_OPTIONS_ERROR, nullptr},
    };
    for (const Case& k : cases) {
        // Each selection runs as a browse and then as a destructive get, and both must find the
        // same message. Browsing first means the message is still on the queue for the get.
        for (int browse = 1; browse >= 0; browse--) {
            // A fresh descriptor for each pass, because a successful MQGET overwrites the
            // identifiers that serve as selection criteria.
            MQMD md = {MQMD_DEFAULT};
            md.Version = MQMD_VERSION_2;
            sem_field(reinterpret_cast<char*>(md.MsgId), 24, k.msgId);
            sem_field(reinterpret_cast<char*>(md.CorrelId), 24, k.correlId);
            sem_field(reinterpret_cast<char*>(md.GroupId), 24, k.groupId);
            md.MsgSeqNumber = k.seq;
            md.Offset = k.offset;
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Version = k.gmoVersion;
            // MatchOptions came with version 2. A version-1 MQGMO matches on MsgId and CorrelId
            // without being told to, so that case finds m2 although its match column is 0.
            if (k.gmoVersion >= 2)
                gmo.MatchOptions = k.match;
            if (k.token >= 0)
                memcpy(gmo.MsgToken, tokens[k.token], 16);
            gmo.Options = MQGMO_NO_SYNCPOINT | (browse ? MQGMO_BROWSE_FIRST : MQGMO_SYNCPOINT);
            // For the get, the line above yields both syncpoint options, which exclude each other.
            // Taking NO_SYNCPOINT out leaves SYNCPOINT alone, so that the get can be backed out
            // below.
            if (!browse)
                gmo.Options &= ~MQGMO_NO_SYNCPOINT;
            std::string t;
            MQLONG rc = sem_get(c.h, o, &md, &gmo, 100, &t);
            EXPECT_EQ(rc, k.rc) << k.what << (browse ? " (browse)" : " (get)");
            if (k.text != nullptr && rc == MQRC_NONE) {
                EXPECT_EQ(t, k.text) << k.what << (browse ? " (browse)" : " (get)");
            }
        }
        // The destructive get was under syncpoint: put the queue back as it was.
        MQLONG cc, rc;
        // Also runs when the get found nothing, and must succeed then too. Without it the next
        // case would miss the message just taken.
        MQBACK(c.h, &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE);
    }
    // All six messages are back, so no case has removed one for good.
    EXPECT_EQ(sem_depth("Q1"), 6);
}

// Puts the same five messages on both kinds of queue. By priority, c (9) comes first, then b and d
// (both 5) in put order, then a and e (both 0), giving "cbdae"; FIFO ignores the priorities and
// gives "abcde".
TEST_F(Get, PriorityOrFifoDelivery)
{
    sem_mqsc("DEFINE QLOCAL(PRIQ) MSGDLVSQ(PRIORITY)\nDEFINE QLOCAL(FIFOQ) MSGDLVSQ(FIFO)\n");
    struct Case {
        const char* queue;
        const char* order;
    } cases[] = {{"PRIQ", "cbdae"}, {"FIFOQ", "abcde"}};
    const struct {
        const char* text;
        MQLONG priority;
    } puts[] = {{"a", 0}, {"b", 5}, {"c", 9}, {"d", 5}, {"e", 0}};
    SemConn c;
    for (const Case& k : cases) {
        MQHOBJ o = sem_open_q(c.h, k.queue, MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
        for (auto& p : puts) {
            MQMD md = {MQMD_DEFAULT};
            md.Priority = p.priority;
            MQPMO pmo = {MQPMO_DEFAULT};
            pmo.Options = MQPMO_NO_SYNCPOINT;
            ASSERT_EQ(sem_put(c.h, o, p.text, &md, &pmo), MQRC_NONE);
        }
        std::string browsed, got, t;
        // Starts with BROWSE_FIRST and goes on with BROWSE_NEXT until a browse fails. It has to
        // come before the gets below, which empty the queue. An early failure shows as a string
        // that is too short.
        for (MQLONG opt = MQGMO_BROWSE_FIRST; sem_get_text(c.h, o, &t, opt) == MQRC_NONE; opt = MQGMO_BROWSE_NEXT)
            browsed += t;
        while (sem_get_text(c.h, o, &t) == MQRC_NONE)
            got += t;
        EXPECT_EQ(browsed, k.order) << k.queue;
        EXPECT_EQ(got, k.order) << k.queue;
    }
}

// Uses two connections, because a unit of work belongs to one connection and its effect on others
// can only be seen from a second one.
TEST_F(Get, SyncpointIfPersistentCommitBackoutAndBackoutCount)
{
    SemConn c, other;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    MQHOBJ oo = sem_open_q(other.h, "Q1", MQOO_INPUT_SHARED | MQOO_BROWSE);
    ASSERT_EQ(put_msg(c.h, o, {"P", "", "", "", 1, 0, MQMF_NONE}, MQPER_PERSISTENT), MQRC_NONE);
    ASSERT_EQ(put_msg(c.h, o, {"N", "", "", "", 1, 0, MQMF_NONE}, MQPER_NOT_PERSISTENT), MQRC_NONE);
    std::string t;
    MQMD md;
    // The persistent P joins the unit of work of c, while the nonpersistent N is got outside it
    // and is gone at once.
    ASSERT_EQ(sem_get_text(c.h, o, &t, MQGMO_SYNCPOINT_IF_PERSISTENT, &md), MQRC_NONE);
    EXPECT_EQ(t, "P");
    ASSERT_EQ(sem_get_text(c.h, o, &t, MQGMO_SYNCPOINT_IF_PERSISTENT, &md), MQRC_NONE);
    EXPECT_EQ(t, "N");
    EXPECT_EQ(sem_get_text(other.h, oo, &t, MQGMO_BROWSE_FIRST), MQRC_NO_MSG_AVAILABLE)
        << "the persistent one is held by the unit of work, the other one is gone";
    MQLONG cc, rc;
    // Brings back P but not N, and gives P its first backout, which the loop below then expects to
    // see.
    MQBACK(c.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Each back out of a get counts on the message.
    for (MQLONG expected = 1; expected <= 2; expected++) {
        // The count seen by a get covers the backouts before it. The first pass sees 1 from the
        // connection c and backs out, the second sees 2 and backs out, so the get after the loop
        // sees 3.
        ASSERT_EQ(sem_get_text(other.h, oo, &t, MQGMO_SYNCPOINT, &md), MQRC_NONE);
        EXPECT_EQ(t, "P");
        EXPECT_EQ(md.BackoutCount, expected);
        MQBACK(other.h, &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE);
    }
    ASSERT_EQ(sem_get_text(other.h, oo, &t, MQGMO_SYNCPOINT, &md), MQRC_NONE);
    EXPECT_EQ(md.BackoutCount, 3);
    // The commit ends the cycle: the message is removed for good and the browse below finds
    // nothing.
    MQCMIT(other.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(sem_get_text(other.h, oo, &t, MQGMO_BROWSE_FIRST), MQRC_NO_MSG_AVAILABLE);
    // A put under syncpoint that is backed out never appears; the options exclude each other.
    ASSERT_EQ(sem_put_text(c.h, o, "gone", MQPMO_SYNCPOINT), MQRC_NONE);
    MQBACK(c.h, &cc, &rc);
    EXPECT_EQ(sem_get_text(other.h, oo, &t, MQGMO_BROWSE_FIRST), MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(sem_get_text(c.h, o, &t, MQGMO_SYNCPOINT | MQGMO_SYNCPOINT_IF_PERSISTENT), MQRC_OPTIONS_ERROR);
    EXPECT_EQ(sem_get_text(c.h, o, &t, MQGMO_SYNCPOINT | MQGMO_NO_SYNCPOINT), MQRC_OPTIONS_ERROR);
    EXPECT_EQ(sem_put_text(c.h, o, "x", MQPMO_SYNCPOINT | MQPMO_NO_SYNCPOINT), MQRC_OPTIONS_ERROR);
}

// The message is the 11 bytes of "hello world", so a buffer of 5 holds "hello". A failed
// truncation or a browse leaves the message on the queue, and an accepted truncation on a
// destructive get removes it although part of the data was not returned.
TEST_F(Get, TruncationWithAndWithoutAcceptance)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
    struct Case {
        const char* what;
        MQLONG options;
        MQLONG bufLen;
        MQLONG cc, rc;
        const char* data;
        MQLONG depthAfter;
    } cases[] = {
        {"too small, not accepted", MQGMO_NO_SYNCPOINT, 5, MQCC_WARNING, MQRC_TRUNCATED_MSG_FAILED, "hello", 1},
        {"no buffer: the length only", MQGMO_NO_SYNCPOINT, 0, MQCC_WARNING, MQRC_TRUNCATED_MSG_FAILED, "", 1},
        {"browse too small", MQGMO_BROWSE_FIRST, 5, MQCC_WARNING, MQRC_TRUNCATED_MSG_FAILED, "hello", 1},
        {"browse accepted", MQGMO_BROWSE_FIRST | MQGMO_ACCEPT_TRUNCATED_MSG, 5, MQCC_WARNING,
         MQRC_TRUNCATED_MSG_ACCEPTED, "hello", 1},
        {"too small, accepted", MQGMO_NO_SYNCPOINT | MQGMO_ACCEPT_TRUNCATED_MSG, 5, MQCC_WARNING,
         MQRC_TRUNCATED_MSG_ACCEPTED, "hello", 0},
        {"exactly large enough", MQGMO_NO_SYNCPOINT, 11, MQCC_OK, MQRC_NONE, "hello world", 0},
        {"accepted but not needed", MQGMO_NO_SYNCPOINT | MQGMO_ACCEPT_TRUNCATED_MSG, 100, MQCC_OK, MQRC_NONE,
         "hello world", 0},
    };
    for (const Case& k : cases) {
        // Cases pass the message on to each other: the first four leave it, the fifth removes it,
        // and the last two each need a new one.
        if (sem_depth("Q1") == 0) {
            ASSERT_EQ(sem_put_text(c.h, o, "hello world"), MQRC_NONE);
        }
        // Holds the descriptor from a browse with ample room, as the reference for the one
        // returned by the get under test.
        MQMD putMd;
        {
            MQMD md = {MQMD_DEFAULT};
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Options = MQGMO_BROWSE_FIRST;
            sem_get(c.h, o, &md, &gmo, 100, nullptr);
            putMd = md;
        }
        MQMD md = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = k.options;
        std::string data;
        // Starts at -1, so a length that was not set cannot pass for a real one.
        MQLONG len = -1, cc;
        MQLONG rc = sem_get(c.h, o, &md, &gmo, k.bufLen, &data, &len, &cc);
        EXPECT_EQ(cc, k.cc) << k.what;
        EXPECT_EQ(rc, k.rc) << k.what;
        EXPECT_EQ(len, 11) << k.what << ": DataLength is the whole message's";
        EXPECT_EQ(data, k.data) << k.what;
        // Compares the queue manager's own message identifier, which shows that the descriptor is
        // filled in even when the data did not fit or the get failed.
        EXPECT_EQ(memcmp(md.MsgId, putMd.MsgId, 24), 0) << k.what << ": the descriptor is returned";
        EXPECT_EQ(sem_depth("Q1"), k.depthAfter) << k.what;
    }
}

// A version-1 descriptor has no room for group and segment fields. When one of them is not at its
// default, they are delivered in an MQMDE ahead of the data; otherwise the data comes alone.
TEST_F(Get, VersionOneDescriptorGetsAnMdeInFront)
{
    // RQ stands for TQ on QMR and goes by way of XQ, so a message put to RQ lands on XQ, where the
    // test can read it with its transmission header.
    sem_mqsc("DEFINE QLOCAL(XQ) USAGE(XMITQ)\nDEFINE QREMOTE(RQ) RNAME(TQ) RQMNAME(QMR) XMITQ(XQ)\n");
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    struct Case {
        const char* what;
        MQLONG flags;
        const char* groupId;
        MQLONG seq;
        // 1 when an MQMDE is expected in front of the data.
        int mde;
    } cases[] = {
        {"all version-2 fields at their defaults", MQMF_NONE, "", 1, 0},
        {"in a group", MQMF_MSG_IN_GROUP, "GRP", 1, 1},
        {"a later message of a group", MQMF_LAST_MSG_IN_GROUP, "GRP", 2, 1},
    };
    for (const Case& k : cases) {
        // Each message is got in the same pass that puts it, so the next case starts with an empty
        // queue.
        ASSERT_EQ(put_msg(c.h, o, {"abc", "", "", k.groupId, k.seq, 0, k.flags}), MQRC_NONE) << k.what;
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_1;
        MQGMO gmo = {MQGMO_DEFAULT};
        std::string data;
        ASSERT_EQ(sem_get(c.h, o, &md, &gmo, 200, &data), MQRC_NONE) << k.what;
        EXPECT_EQ(md.Version, MQMD_VERSION_1) << k.what;
        if (!k.mde) {
            EXPECT_EQ(std::string(md.Format, 8), std::string(MQFMT_STRING)) << k.what;
            EXPECT_EQ(data, "abc") << k.what;
            continue;
        }
        // The formats form a chain: the descriptor names the MQMDE, and the MQMDE names the format
        // of the data behind it, which is the one the message was put with.
        EXPECT_EQ(std::string(md.Format, 8), std::string(MQFMT_MD_EXTENSION)) << k.what;
        // The extension is 72 bytes, so with "abc" the whole is 75. The check is fatal because the
        // copy below reads that many bytes.
        ASSERT_EQ(data.size(), static_cast<size_t>(MQMDE_LENGTH_2) + 3) << k.what;
        MQMDE mde;
        // Copied out and not cast, since the string's bytes need not be aligned for the structure.
        memcpy(&mde, data.data(), sizeof mde);
        EXPECT_EQ(std::string(mde.StrucId, 4), "MDE ") << k.what;
        EXPECT_EQ(mde.Version, MQMDE_VERSION_2) << k.what;
        EXPECT_EQ(mde.StrucLength, MQMDE_LENGTH_2) << k.what;
        EXPECT_EQ(std::string(mde.Format, 8), std::string(MQFMT_STRING)) << k.what;
        // Compares only as many bytes as the name has; the padding behind it is not looked at.
        EXPECT_EQ(memcmp(mde.GroupId, k.groupId, strlen(k.groupId)), 0) << k.what;
        EXPECT_EQ(mde.MsgSeqNumber, k.seq) << k.what;
        EXPECT_EQ(mde.Offset, 0) << k.what;
        EXPECT_EQ(mde.MsgFlags, k.flags) << k.what;
        EXPECT_EQ(mde.OriginalLength, MQOL_UNDEFINED) << k.what;
        EXPECT_EQ(data.substr(MQMDE_LENGTH_2), "abc") << k.what;
    }
    // On a transmission queue the original descriptor is a version-1 MQMD inside the MQXQH,
    // followed by an MQMDE when a version-2 field is not at its default.
    MQHOBJ r = sem_open_q(c.h, "RQ", MQOO_OUTPUT);
    ASSERT_EQ(put_msg(c.h, r, {"far", "", "", "GRX", 1, 0, MQMF_MSG_IN_GROUP}), MQRC_NONE);
    MQHOBJ x = sem_open_q(c.h, "XQ", MQOO_INPUT_SHARED);
    std::string data;
    MQMD md;
    // The md returned here describes the message as it sits on the transmission queue. The
    // descriptor it was put with is in xqh.MsgDesc.
    ASSERT_EQ(sem_get_text(c.h, x, &data, MQGMO_NO_SYNCPOINT, &md), MQRC_NONE);
    EXPECT_EQ(std::string(md.Format, 8), std::string(MQFMT_XMIT_Q_HEADER));
    // Three parts follow each other: 428 bytes of MQXQH, 72 of MQMDE and the 3 of "far", 503 in
    // all.
    ASSERT_EQ(data.size(), static_cast<size_t>(MQXQH_CURRENT_LENGTH + MQMDE_LENGTH_2) + 3);
    MQXQH xqh;
    memcpy(&xqh, data.data(), sizeof xqh);
    EXPECT_EQ(sem_text(xqh.RemoteQName, 48), "TQ");
    EXPECT_EQ(sem_text(xqh.RemoteQMgrName, 48), "QMR");
    EXPECT_EQ(xqh.MsgDesc.Version, MQMD_VERSION_1);
    // The same chain as above, now starting from the embedded descriptor, which is version 1 and
    // cannot hold the group fields itself.
    EXPECT_EQ(std::string(xqh.MsgDesc.Format, 8), std::string(MQFMT_MD_EXTENSION));
    MQMDE mde;
    memcpy(&mde, data.data() + MQXQH_CURRENT_LENGTH, sizeof mde);
    EXPECT_EQ(std::string(mde.StrucId, 4), "MDE ");
    EXPECT_EQ(mde.MsgFlags, MQMF_MSG_IN_GROUP);
    EXPECT_EQ(std::string(mde.Format, 8), std::string(MQFMT_STRING));
    EXPECT_EQ(data.substr(MQXQH_CURRENT_LENGTH + MQMDE_LENGTH_2), "far");
}

// Here the application builds the dead-letter or transmission header itself and puts it to an
// ordinary queue. The queue manager must hand it back byte for byte, whichever descriptor version
// is used for the get.
TEST_F(Get, MessagesBehindHeadersAreDeliveredWithThem)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    MQDLH dlh = {MQDLH_DEFAULT};
    dlh.Reason = MQRC_Q_FULL;
    sem_field(dlh.DestQName, 48, "SOMEWHERE");
    sem_field(dlh.DestQMgrName, 48, "QM1");
    memcpy(dlh.Format, MQFMT_STRING, 8);
    MQXQH xqh = {MQXQH_DEFAULT};
    sem_field(xqh.RemoteQName, 48, "TQ");
    sem_field(xqh.RemoteQMgrName, 48, "QMR");
    memcpy(xqh.MsgDesc.Format, MQFMT_STRING, 8);
    struct Case {
        const char* format;
        const void* header;
        size_t length;
    } cases[] = {{MQFMT_DEAD_LETTER_HEADER, &dlh, sizeof dlh}, {MQFMT_XMIT_Q_HEADER, &xqh, sizeof xqh}};
    for (const Case& k : cases) {
        // Built from a pointer and a length, because the header contains zero bytes that would end
        // a C string.
        std::string data(static_cast<const char*>(k.header), k.length);
        data += "payload";
        MQMD md = {MQMD_DEFAULT};
        memcpy(md.Format, k.format, 8);
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_NO_SYNCPOINT;
        ASSERT_EQ(sem_put(c.h, o, data, &md, &pmo), MQRC_NONE) << k.format;
        // The order of the versions matters: version 1 browses and leaves the message, then
        // version 2 removes it, so the next case finds an empty queue.
        for (MQLONG version : {MQMD_VERSION_1, MQMD_VERSION_2}) {
            MQMD got = {MQMD_DEFAULT};
            got.Version = version;
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Options = version == MQMD_VERSION_1 ? MQGMO_BROWSE_FIRST : MQGMO_NO_SYNCPOINT;
            std::string back;
            MQHOBJ h = o;
            MQHOBJ br = MQHO_UNUSABLE_HOBJ;
            // The handle o is not open for browse, so the browsing pass opens one of its own. br
            // stays unusable in the other pass, which tells the end of the loop whether there is a
            // handle to close.
            if (version == MQMD_VERSION_1)
                h = br = sem_open_q(c.h, "Q1", MQOO_BROWSE);
            ASSERT_EQ(sem_get(c.h, h, &got, &gmo, 1000, &back), MQRC_NONE) << k.format;
            EXPECT_EQ(std::string(got.Format, 8), std::string(k.format)) << k.format << " v" << version;
            EXPECT_EQ(back, data) << k.format << " v" << version << ": the header is part of the data";
            if (br != MQHO_UNUSABLE_HOBJ)
                sem_close(c.h, &br);
        }
    }
}

// One handle, hput, carries two properties into every put of the table, and another, hget,
// receives them. The table varies the get options, the queue's PROPCTL and the presence of a
// handle, and says where the properties must turn up.
TEST_F(Get, MessageHandlesAndPropertyDelivery)
{
    sem_mqsc("DEFINE QLOCAL(PNONE) PROPCTL(NONE)\n");
    SemConn c;
    MQCMHO cmho = {MQCMHO_DEFAULT};
    MQHMSG hput = MQHM_NONE, hget = MQHM_NONE;
    MQLONG cc, rc;
    MQCRTMH(c.h, &cmho, &hput, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQCRTMH(c.h, &cmho, &hget, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQSMPO smpo = {MQSMPO_DEFAULT};
    MQPD pd = {MQPD_DEFAULT};
    MQCHARV name = {MQCHARV_DEFAULT};
    name.VSPtr = const_cast<char*>("colour");
    name.VSLength = MQVS_NULL_TERMINATED;
    // The value's length is 3, without the terminator. The name is null-terminated instead, so the
    // next property only has to change its pointer.
    MQSETMP(c.h, hput, &smpo, &name, &pd, MQTYPE_STRING, 3, const_cast<char*>("red"), &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQLONG seven = 7;
    name.VSPtr = const_cast<char*>("size");
    MQSETMP(c.h, hput, &smpo, &name, &pd, MQTYPE_INT32, 4, &seven, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    enum { BODY, RFH2 };
    struct Case {
        const char* what;
        const char* queue;
        MQLONG gmoVersion;
        int handle;
        MQLONG options;
        int data;           // BODY or RFH2
        // Looked at only in rows that pass a handle, as there is nothing to count otherwise.
        int inHandle;       // properties found in the handle afterwards (-1: not looked at)
    } cases[] = {
        {"properties in the handle", "Q1", 4, 1, MQGMO_PROPERTIES_IN_HANDLE, BODY, 2},
        {"a handle with the queue's default", "Q1", 4, 1, MQGMO_PROPERTIES_AS_Q_DEF, BODY, 2},
        {"forced into an MQRFH2", "Q1", 4, 1, MQGMO_PROPERTIES_FORCE_MQRFH2, RFH2, -1},
        {"no properties", "Q1", 4, 1, MQGMO_NO_PROPERTIES, BODY, -1},
        {"no handle: compatibility gives an MQRFH2", "Q1", 2, 0, 0, RFH2, 0},
        {"no handle, PROPCTL(NONE): discarded", "PNONE", 2, 0, 0, BODY, 0},
        {"a handle, PROPCTL(NONE): still in the handle", "PNONE", 4, 1, 0, BODY, 2},
    };
    for (const Case& k : cases) {
        MQHOBJ o = sem_open_q(c.h, k.queue, MQOO_OUTPUT | MQOO_INPUT_SHARED);
        MQMD md = {MQMD_DEFAULT};
        memcpy(md.Format, MQFMT_STRING, 8);
        MQPMO pmo = {MQPMO_DEFAULT};
        // OriginalMsgHandle is a version-3 field of the MQPMO.
        pmo.Version = MQPMO_VERSION_3;
        pmo.Options = MQPMO_NO_SYNCPOINT;
        pmo.OriginalMsgHandle = hput;
        ASSERT_EQ(sem_put(c.h, o, "body", &md, &pmo), MQRC_NONE) << k.what;
        MQMD got = {MQMD_DEFAULT};
        got.Version = MQMD_VERSION_2;
        MQGMO gmo = {MQGMO_DEFAULT};
        // MsgHandle needs version 4, so the rows with a handle use that version and those without
        // stay at 2.
        gmo.Version = k.gmoVersion;
        gmo.Options = MQGMO_NO_SYNCPOINT | k.options;
        if (k.handle)
            gmo.MsgHandle = hget;
        std::string data;
        ASSERT_EQ(sem_get(c.h, o, &got, &gmo, 4096, &data), MQRC_NONE) << k.what;
        if (k.data == BODY) {
            EXPECT_EQ(data, "body") << k.what;
            EXPECT_EQ(std::string(got.Format, 8), std::string(MQFMT_STRING)) << k.what;
        } else {
            EXPECT_EQ(std::string(got.Format, 8), std::string(MQFMT_RF_HEADER_2)) << k.what;
            // Fatal, because the copy of the fixed part below needs at least that many bytes.
            ASSERT_GE(data.size(), static_cast<size_t>(MQRFH_STRUC_LENGTH_FIXED_2)) << k.what;
            MQRFH2 rfh;
            memcpy(&rfh, data.data(), sizeof rfh);
            EXPECT_EQ(std::string(rfh.StrucId, 4), "RFH ") << k.what;
            EXPECT_EQ(rfh.Version, MQRFH_VERSION_2) << k.what;
            EXPECT_EQ(rfh.StrucLength % 4, 0) << k.what;
            EXPECT_EQ(rfh.NameValueCCSID, 1208) << k.what;
            EXPECT_EQ(std::string(rfh.Format, 8), std::string(MQFMT_STRING)) << k.what;
            // StrucLength covers the fixed part and the folders. It has to lie within the data
            // before it is used to cut the folders and the body out.
            ASSERT_LE(static_cast<size_t>(rfh.StrucLength), data.size()) << k.what;
            // The folders' text is mixed with their length fields, so the checks below search for
            // fragments and do not compare the whole.
            std::string folders = data.substr(MQRFH_STRUC_LENGTH_FIXED_2, rfh.StrucLength - MQRFH_STRUC_LENGTH_FIXED_2);
            EXPECT_NE(folders.find("<usr>"), std::string::npos) << k.what << ": " << folders;
            EXPECT_NE(folders.find("<colour>red</colour>"), std::string::npos) << k.what << ": " << folders;
            // The integer property keeps its type as an attribute, while the string property above
            // has none.
            EXPECT_NE(folders.find("<size dt='i4'>7</size>"), std::string::npos) << k.what << ": " << folders;
            EXPECT_EQ(data.substr(static_cast<size_t>(rfh.StrucLength)), "body") << k.what;
        }
        if (k.handle && k.inHandle >= 0) {
            // Count the properties now in the handle.
            int n = 0;
            MQIMPO impo = {MQIMPO_DEFAULT};
            MQCHARV all = {MQCHARV_DEFAULT};
            // The name "%" matches every property, so the loop goes through all of them.
            all.VSPtr = const_cast<char*>("%");
            all.VSLength = 1;
            for (impo.Options = MQIMPO_INQ_FIRST;; impo.Options = MQIMPO_INQ_NEXT) {
                // Set anew in each round, because MQINQMP returns the property's actual type in
                // the same variable.
                MQLONG type = MQTYPE_AS_SET, len;
                char value[64];
                MQINQMP(c.h, hget, &impo, &all, nullptr, &type, sizeof value, value, &len, &cc, &rc);
                if (rc != MQRC_NONE)
                    break;
                n++;
            }
            // The loop ends on any failure; this makes sure it ended because no property was left.
            EXPECT_EQ(rc, MQRC_PROPERTY_NOT_AVAILABLE) << k.what;
            // Two are expected in every row that counts, although hget is reused. A get therefore
            // replaces the handle's earlier properties and does not add to them.
            EXPECT_EQ(n, k.inHandle) << k.what;
        }
        sem_close(c.h, &o);
    }
    // A handle that is not one: MQRC_HMSG_ERROR.
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    // With a message on the queue, the get cannot fail for lack of one, so the reason must come
    // from the handle.
    ASSERT_EQ(sem_put_text(c.h, o, "x"), MQRC_NONE);
    MQMD got = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_4;
    gmo.MsgHandle = 424242;
    EXPECT_EQ(sem_get(c.h, o, &got, &gmo, 100, nullptr), MQRC_HMSG_ERROR);
    MQDMHO dmho = {MQDMHO_DEFAULT};
    MQDLTMH(c.h, &hget, &dmho, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    // Deleting the handle also resets the variable.
    EXPECT_EQ(hget, MQHM_UNUSABLE_HMSG);
}

// Checks that groups and segments are put together by their descriptor fields and not by the order
// they arrived in. The second message of the group is "two-a" (5 bytes at offset 0) and "-b" at
// offset 5, so a complete get returns "two-a-b".
TEST_F(Get, GroupsInLogicalOrderAndCompleteMessages)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
    // A group of three put out of order (the second a message of two segments), then a
    // segmented message outside any group.
    const Msg msgs[] = {
        {"two-a", "", "", "GA", 2, 0, MQMF_MSG_IN_GROUP | MQMF_SEGMENT},
        {"three", "", "", "GA", 3, 0, MQMF_LAST_MSG_IN_GROUP},
        {"one", "", "", "GA", 1, 0, MQMF_MSG_IN_GROUP},
        {"-b", "", "", "GA", 2, 5, MQMF_MSG_IN_GROUP | MQMF_LAST_SEGMENT},
        {"seg1", "", "", "GS", 1, 0, MQMF_SEGMENT},
        {"seg2", "", "", "GS", 1, 4, MQMF_LAST_SEGMENT},
    };
    for (const Msg& m : msgs)
        ASSERT_EQ(put_msg(c.h, o, m), MQRC_NONE) << m.text;
    // The steps run in order on one handle and mix browses with gets. The browse stops after "-b",
    // two gets then remove "one" and the whole second message, and the next browse still goes on
    // with "three".
    struct Step {
        MQLONG options;
        MQLONG rc;
        const char* text;
        // A message got complete is reported as not being a segment, even when it was put together
        // from two.
        char group, segment;  // GroupStatus and SegmentStatus expected
        MQLONG seq, offset;
    } steps[] = {
        // Browsing in logical order walks the physical messages in their logical places.
        {MQGMO_BROWSE_FIRST | MQGMO_LOGICAL_ORDER, MQRC_NONE, "one", MQGS_MSG_IN_GROUP, MQSS_NOT_A_SEGMENT, 1, 0},
        {MQGMO_BROWSE_NEXT | MQGMO_LOGICAL_ORDER, MQRC_NONE, "two-a", MQGS_MSG_IN_GROUP, MQSS_SEGMENT, 2, 0},
        {MQGMO_BROWSE_NEXT | MQGMO_LOGICAL_ORDER, MQRC_NONE, "-b", MQGS_MSG_IN_GROUP, MQSS_LAST_SEGMENT, 2, 5},
        // Gets keep a logical position of their own, separate from the browse one.
        {MQGMO_LOGICAL_ORDER | MQGMO_COMPLETE_MSG | MQGMO_ALL_MSGS_AVAILABLE, MQRC_NONE, "one", MQGS_MSG_IN_GROUP,
         MQSS_NOT_A_SEGMENT, 1, 0},
        {MQGMO_LOGICAL_ORDER | MQGMO_COMPLETE_MSG, MQRC_NONE, "two-a-b", MQGS_MSG_IN_GROUP, MQSS_NOT_A_SEGMENT, 2,
         0},
        {MQGMO_BROWSE_NEXT | MQGMO_LOGICAL_ORDER, MQRC_NONE, "three", MQGS_LAST_MSG_IN_GROUP, MQSS_NOT_A_SEGMENT, 3,
         0},
        {MQGMO_LOGICAL_ORDER | MQGMO_COMPLETE_MSG, MQRC_NONE, "three", MQGS_LAST_MSG_IN_GROUP, MQSS_NOT_A_SEGMENT,
         3, 0},
        {MQGMO_COMPLETE_MSG, MQRC_NONE, "seg1seg2", MQGS_NOT_IN_GROUP, MQSS_NOT_A_SEGMENT, 1, 0},
        {MQGMO_NO_SYNCPOINT, MQRC_NO_MSG_AVAILABLE, nullptr, 0, 0, 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        MQGMO gmo = {MQGMO_DEFAULT};
        // GroupStatus and SegmentStatus are returned only in an MQGMO of version 2 or later.
        gmo.Version = MQGMO_VERSION_2;
        gmo.Options = s.options;
        std::string t;
        MQLONG rc = sem_get(c.h, o, &md, &gmo, 100, &t);
        EXPECT_EQ(rc, s.rc) << "step " << i;
        // The last step expects no message, so there is no data or status to compare.
        if (rc == MQRC_NONE && s.text != nullptr) {
            EXPECT_EQ(t, s.text) << "step " << i;
            EXPECT_EQ(gmo.GroupStatus, s.group) << "step " << i;
            EXPECT_EQ(gmo.SegmentStatus, s.segment) << "step " << i;
            EXPECT_EQ(md.MsgSeqNumber, s.seq) << "step " << i;
            EXPECT_EQ(md.Offset, s.offset) << "step " << i;
        }
        i++;
    }
    // A complete message is not available while a segment is missing.
    ASSERT_EQ(put_msg(c.h, o, {"part", "", "", "GX", 1, 0, MQMF_SEGMENT}), MQRC_NONE);
    std::string t;
    // "part" is a first segment without a last one. Both options hide it, and since neither get
    // removes it, the plain get below can still return it.
    EXPECT_EQ(sem_get_text(c.h, o, &t, MQGMO_COMPLETE_MSG), MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(sem_get_text(c.h, o, &t, MQGMO_ALL_SEGMENTS_AVAILABLE), MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(sem_get_text(c.h, o, &t), MQRC_NONE) << "the segment itself can be got";
    EXPECT_EQ(t, "part");
}

}  // namespace
