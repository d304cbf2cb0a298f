// MQPUT end to end: the context the queue manager fills in and the context options, message
// and correlation identifiers, priority and persistence taken from the queue, expiry, and
// groups and segments put in logical order.
#include "semantics_support.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace {

// Puts messages through MQPUT and checks what the queue manager did with them, both in the
// descriptor that the put hands back and in the message as it is later got. The context,
// identifier and priority tests run tables of cases over handles opened beforehand, and take each
// message off the queue before the next put, so a get that names no identifier can only find the
// message just put. The expiry test depends on real time passing. The logical order test leaves
// its messages on the queue and depends on its steps running in the order listed.
class Put : public SemTest {
protected:
    void SetUp() override
    {
        // Both queues are made here, after the base fixture's own setup: the context test forwards
        // a message from Q1 to Q2.
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(Q2)\n");
    }
};

// Looks up the name of the effective user, not the real one, and gives an empty string when that
// user has no password entry.
std::string user_name()
{
    struct passwd* pw = getpwuid(geteuid());
    return pw != nullptr ? pw->pw_name : "";
}

// "YYYYMMDD" and "HHMMSSTH" of now in UTC, give or take a minute, as a number of seconds.
long stamp_seconds(const char* date, const char* time)
{
    struct tm t;
    // Clears the fields that are not filled in below, such as the daylight saving flag.
    memset(&t, 0, sizeof t);
    std::string d(date, 8), h(time, 8);
    // A blank or otherwise non-digit stamp gives -1, which fails the caller's lower bound. The
    // check also keeps std::stoi from throwing on such input.
    for (char ch : d + h)
        if (!isdigit(static_cast<unsigned char>(ch)))
            return -1;
    // struct tm counts years from 1900 and months from 0, so "19991231" becomes year 99, month 11,
    // day 31.
    t.tm_year = std::stoi(d.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(d.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(d.substr(6, 2));
    t.tm_hour = std::stoi(h.substr(0, 2));
    t.tm_min = std::stoi(h.substr(2, 2));
    // The last two digits, hundredths of a second, are dropped: "23595900" is read as 23:59:59.
    t.tm_sec = std::stoi(h.substr(4, 2));
    // timegm takes the fields as UTC where mktime would take them as local time, so the result
    // compares directly with time().
    return static_cast<long>(timegm(&t));
}

TEST_F(Put, QueueManagerSetsContextUnlessTheOptionsSayOtherwise)
{
    SemConn c;
    // A put option that sets or passes context needs the matching option on the open. The handles
    // differ in just that, so one table can cover both the allowed and the refused combinations.
    MQHOBJ plain = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    MQHOBJ ident = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_SET_IDENTITY_CONTEXT);
    MQHOBJ all = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_SET_ALL_CONTEXT);
    // Saving context on this handle is what lets the forwarding step at the end name it as the
    // source of the context.
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_SAVE_ALL_CONTEXT);
    MQHOBJ pass = sem_open_q(c.h, "Q2", MQOO_OUTPUT | MQOO_PASS_ALL_CONTEXT);
    MQHOBJ q2in = sem_open_q(c.h, "Q2", MQOO_INPUT_SHARED);
    enum { QMGR, BLANK, APP };  // who supplies a group of fields
    struct Case {
        const char* what;
        MQHOBJ o;
        MQLONG options;
        MQLONG rc;
        // Looked at only when the put succeeds. The zeros in the refused rows equal QMGR but are
        // not used.
        int identity, origin;
    } cases[] = {
        {"default context", plain, MQPMO_DEFAULT_CONTEXT, MQRC_NONE, QMGR, QMGR},
        {"no options at all", plain, 0, MQRC_NONE, QMGR, QMGR},
        {"no context", plain, MQPMO_NO_CONTEXT, MQRC_NONE, BLANK, BLANK},
        {"set identity", ident, MQPMO_SET_IDENTITY_CONTEXT, MQRC_NONE, APP, QMGR},
        {"set all", all, MQPMO_SET_ALL_CONTEXT, MQRC_NONE, APP, APP},
        {"set identity without the open option", plain, MQPMO_SET_IDENTITY_CONTEXT, MQRC_NOT_OPEN_FOR_SET_IDENT, 0,
         0},
        {"set all without the open option", ident, MQPMO_SET_ALL_CONTEXT, MQRC_NOT_OPEN_FOR_SET_ALL, 0, 0},
        {"two context options", all, MQPMO_SET_ALL_CONTEXT | MQPMO_NO_CONTEXT, MQRC_OPTIONS_ERROR, 0, 0},
    };
    // UserIdentifier holds 12 characters, so a longer user name is compared by its first 12.
    const std::string user = user_name().substr(0, 12);
    for (const Case& k : cases) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        // The application fills in these fields in each case, even where it has no right to set
        // them. A value that comes back different was therefore replaced by the queue manager.
        sem_field(md.UserIdentifier, 12, "appuser");
        memcpy(md.AccountingToken, "ACCT", 4);
        sem_field(md.ApplIdentityData, 32, "appident");
        md.PutApplType = MQAT_WINDOWS;
        sem_field(md.PutApplName, 28, "appname");
        memcpy(md.PutDate, "19991231", 8);
        memcpy(md.PutTime, "23595900", 8);
        sem_field(md.ApplOriginData, 4, "orig");
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = k.options | MQPMO_NO_SYNCPOINT;
        time_t before = time(nullptr);
        MQLONG rc = sem_put(c.h, k.o, "ctx", &md, &pmo);
        EXPECT_EQ(rc, k.rc) << k.what;
        // A refused put leaves no message, so the get below would fail.
        if (rc != MQRC_NONE)
            continue;
        MQMD got = {MQMD_DEFAULT};
        got.Version = MQMD_VERSION_2;
        MQGMO gmo = {MQGMO_DEFAULT};
        ASSERT_EQ(sem_get(c.h, in, &got, &gmo, 100, nullptr), MQRC_NONE) << k.what;
        // The returned descriptor of the put holds what was put.
        EXPECT_EQ(memcmp(md.UserIdentifier, got.UserIdentifier, 12), 0) << k.what;
        EXPECT_EQ(memcmp(md.PutDate, got.PutDate, 8), 0) << k.what;
        // Identity and origin are judged separately because one put can mix them: "set identity"
        // keeps the application's user but gets the queue manager's PutApplName and date.
        switch (k.identity) {
        case QMGR:
            EXPECT_EQ(sem_text(got.UserIdentifier, 12), user) << k.what;
            EXPECT_EQ(sem_text(got.ApplIdentityData, 32), "") << k.what;
            break;
        case BLANK:
            EXPECT_EQ(sem_text(got.UserIdentifier, 12), "") << k.what;
            EXPECT_TRUE(sem_all_zero(got.AccountingToken, 32)) << k.what;
            break;
        case APP:
            EXPECT_EQ(sem_text(got.UserIdentifier, 12), "appuser") << k.what;
            EXPECT_EQ(memcmp(got.AccountingToken, "ACCT", 4), 0) << k.what;
            EXPECT_EQ(sem_text(got.ApplIdentityData, 32), "appident") << k.what;
            break;
        }
        switch (k.origin) {
        case QMGR: {
            EXPECT_EQ(got.PutApplType, MQAT_UNIX) << k.what;
            EXPECT_EQ(sem_text(got.PutApplName, 28), "e2e_qmgr_semantics") << k.what;
            long at = stamp_seconds(got.PutDate, got.PutTime);
            // The stamp must lie between the clock readings around the put, with a second of slack
            // on each side because both are cut to whole seconds.
            EXPECT_GE(at, static_cast<long>(before) - 1) << k.what << ": PutDate and PutTime are now, in UTC";
            EXPECT_LE(at, static_cast<long>(time(nullptr)) + 1) << k.what;
            EXPECT_EQ(sem_text(got.ApplOriginData, 4), "") << k.what;
            break;
        }
        case BLANK:
            EXPECT_EQ(got.PutApplType, MQAT_NO_CONTEXT) << k.what;
            EXPECT_EQ(sem_text(got.PutApplName, 28), "") << k.what;
            EXPECT_EQ(sem_text(got.PutDate, 8), "") << k.what;
            EXPECT_EQ(sem_text(got.PutTime, 8), "") << k.what;
            break;
        case APP:
            EXPECT_EQ(got.PutApplType, MQAT_WINDOWS) << k.what;
            EXPECT_EQ(sem_text(got.PutApplName, 28), "appname") << k.what;
            EXPECT_EQ(std::string(got.PutDate, 8), "19991231") << k.what;
            EXPECT_EQ(std::string(got.PutTime, 8), "23595900") << k.what;
            EXPECT_EQ(sem_text(got.ApplOriginData, 4), "orig") << k.what;
            break;
        }
    }
    // Passing all context takes it from the message last got through the saving handle.
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_SET_ALL_CONTEXT | MQPMO_NO_SYNCPOINT;
    // These names differ from what the queue manager would fill in, so finding them on Q2 shows
    // that the context was passed and not made afresh.
    sem_field(md.PutApplName, 28, "forwarded");
    sem_field(md.UserIdentifier, 12, "origuser");
    ASSERT_EQ(sem_put(c.h, all, "fwd", &md, &pmo), MQRC_NONE);
    MQMD got = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    // This get has to come before the put that passes context, since it is what saves the context
    // in the handle.
    ASSERT_EQ(sem_get(c.h, in, &got, &gmo, 100, nullptr), MQRC_NONE);
    MQMD fwd = {MQMD_DEFAULT};
    MQPMO fpmo = {MQPMO_DEFAULT};
    fpmo.Options = MQPMO_PASS_ALL_CONTEXT | MQPMO_NO_SYNCPOINT;
    fpmo.Context = in;
    ASSERT_EQ(sem_put(c.h, pass, "fwd", &fwd, &fpmo), MQRC_NONE);
    MQMD passed = {MQMD_DEFAULT};
    ASSERT_EQ(sem_get(c.h, q2in, &passed, &gmo, 100, nullptr), MQRC_NONE);
    EXPECT_EQ(sem_text(passed.PutApplName, 28), "forwarded");
    EXPECT_EQ(sem_text(passed.UserIdentifier, 12), "origuser");
    // The date was left unset in the first put, so a newly stamped one would not match.
    EXPECT_EQ(memcmp(passed.PutDate, got.PutDate, 8), 0);
}

TEST_F(Put, MessageAndCorrelationIdentifiers)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED);
    // The remaining 19 of the 24 bytes are zero, so the whole identifier can be copied and
    // compared.
    const MQBYTE24 given = {'G', 'I', 'V', 'E', 'N'};
    struct Case {
        const char* what;
        int giveMsgId, giveCorrelId;
        MQLONG options;
        int msgIdKept, correlIdNew;
    } cases[] = {
        {"none given: a new MsgId, CorrelId stays none", 0, 0, 0, 0, 0},
        {"MsgId given: kept", 1, 0, 0, 1, 0},
        {"MsgId given with NEW_MSG_ID: replaced", 1, 0, MQPMO_NEW_MSG_ID, 0, 0},
        {"CorrelId given: kept", 0, 1, 0, 0, 0},
        {"NEW_CORREL_ID replaces the given CorrelId", 0, 1, MQPMO_NEW_CORREL_ID, 0, 1},
        {"both new", 1, 1, MQPMO_NEW_MSG_ID | MQPMO_NEW_CORREL_ID, 0, 1},
    };
    // Collects the generated identifiers across cases. Rows that keep the given MsgId stay out of
    // it.
    std::set<std::string> ids;
    for (const Case& k : cases) {
        MQMD md = {MQMD_DEFAULT};
        if (k.giveMsgId)
            memcpy(md.MsgId, given, 24);
        if (k.giveCorrelId)
            memcpy(md.CorrelId, given, 24);
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = k.options | MQPMO_NO_SYNCPOINT;
        ASSERT_EQ(sem_put(c.h, o, "id", &md, &pmo), MQRC_NONE) << k.what;
        MQMD got = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        ASSERT_EQ(sem_get(c.h, in, &got, &gmo, 100, nullptr), MQRC_NONE) << k.what;
        EXPECT_EQ(memcmp(got.MsgId, md.MsgId, 24), 0) << k.what << ": the put returns the MsgId it used";
        EXPECT_EQ(memcmp(got.CorrelId, md.CorrelId, 24), 0) << k.what;
        if (k.msgIdKept) {
            EXPECT_EQ(memcmp(got.MsgId, given, 24), 0) << k.what;
        } else {
            EXPECT_NE(memcmp(got.MsgId, given, 24), 0) << k.what;
            EXPECT_FALSE(sem_all_zero(got.MsgId, 24)) << k.what;
            // insert reports false in second when the identifier is already in the set, which
            // makes a repeat fail.
            EXPECT_TRUE(ids.insert(std::string(reinterpret_cast<char*>(got.MsgId), 24)).second)
                << k.what << ": generated ids are unique";
        }
        if (k.correlIdNew) {
            EXPECT_FALSE(sem_all_zero(got.CorrelId, 24)) << k.what;
            EXPECT_NE(memcmp(got.CorrelId, given, 24), 0) << k.what;
        } else if (k.giveCorrelId) {
            EXPECT_EQ(memcmp(got.CorrelId, given, 24), 0) << k.what;
        } else {
            EXPECT_TRUE(sem_all_zero(got.CorrelId, 24)) << k.what;
        }
    }
}

TEST_F(Put, PriorityAndPersistenceAsQueueDefinition)
{
    // The alias has defaults opposite to its target's, which shows whose apply: a put through
    // DEFAL that leaves both to the definition gets priority 6 and no persistence, not the 3 and
    // persistent of DEFQ.
    sem_mqsc("DEFINE QLOCAL(DEFQ) DEFPRTY(3) DEFPSIST(YES)\n"
             "DEFINE QALIAS(DEFAL) TARGET(DEFQ) DEFPRTY(6) DEFPSIST(NO)\n");
    SemConn c;
    struct Case {
        const char* queue;
        MQLONG priority, persistence;
        MQLONG gotPriority, gotPersistence;
    } cases[] = {
        {"DEFQ", MQPRI_PRIORITY_AS_Q_DEF, MQPER_PERSISTENCE_AS_Q_DEF, 3, MQPER_PERSISTENT},
        {"DEFQ", 8, MQPER_NOT_PERSISTENT, 8, MQPER_NOT_PERSISTENT},
        {"DEFAL", MQPRI_PRIORITY_AS_Q_DEF, MQPER_PERSISTENCE_AS_Q_DEF, 6, MQPER_NOT_PERSISTENT},
        {"DEFAL", 1, MQPER_PERSISTENT, 1, MQPER_PERSISTENT},
    };
    // One input handle serves all cases, because messages put through the alias land on its
    // target.
    MQHOBJ in = sem_open_q(c.h, "DEFQ", MQOO_INPUT_SHARED);
    for (const Case& k : cases) {
        std::string what = std::string(k.queue) + " " + std::to_string(k.priority) + "/" + std::to_string(k.persistence);
        MQHOBJ o = sem_open_q(c.h, k.queue, MQOO_OUTPUT);
        MQMD md = {MQMD_DEFAULT};
        md.Priority = k.priority;
        md.Persistence = k.persistence;
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_NO_SYNCPOINT;
        ASSERT_EQ(sem_put(c.h, o, "p", &md, &pmo), MQRC_NONE) << what;
        MQMD got = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        ASSERT_EQ(sem_get(c.h, in, &got, &gmo, 100, nullptr), MQRC_NONE) << what;
        EXPECT_EQ(got.Priority, k.gotPriority) << what;
        EXPECT_EQ(got.Persistence, k.gotPersistence) << what;
        sem_close(c.h, &o);
    }
}

TEST_F(Put, ExpiredMessagesAreNeverDelivered)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    MQHOBJ in = sem_open_q(c.h, "Q1", MQOO_INPUT_SHARED | MQOO_BROWSE);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    // Zero is not a valid lifetime. The put is refused and adds nothing to the queue, which the
    // final depth relies on.
    md.Expiry = 0;
    EXPECT_EQ(sem_put(c.h, o, "bad", &md, &pmo), MQRC_EXPIRY_ERROR);
    md.Expiry = 1;  // a tenth of a second
    ASSERT_EQ(sem_put(c.h, o, "short", &md, &pmo), MQRC_NONE);
    MQMD longer = {MQMD_DEFAULT};
    longer.Expiry = 36000;  // an hour
    ASSERT_EQ(sem_put(c.h, o, "long", &longer, &pmo), MQRC_NONE);
    // Outlive the short one (the only sleep here: expiry is a matter of time).
    usleep(300 * 1000);
    std::string t;
    MQMD got;
    // Browsing leaves the message in place, so the get that follows can still take it.
    EXPECT_EQ(sem_get_text(c.h, in, &t, MQGMO_BROWSE_FIRST, &got), MQRC_NONE);
    EXPECT_EQ(t, "long") << "an expired message is not even browsed";
    EXPECT_GT(got.Expiry, 0);
    EXPECT_LE(got.Expiry, 36000) << "the remaining lifetime counts down";
    EXPECT_EQ(sem_get_text(c.h, in, &t), MQRC_NONE);
    EXPECT_EQ(t, "long");
    EXPECT_EQ(sem_get_text(c.h, in, &t), MQRC_NO_MSG_AVAILABLE);
    // Nothing is counted any more, so the expired message is gone from the depth and not merely
    // skipped by gets.
    EXPECT_EQ(sem_depth("Q1"), 0);
}

TEST_F(Put, LogicalOrderAssignsGroupSequenceAndOffset)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT);
    // The position within a group is kept in the handle from one put to the next, so reordering,
    // adding or removing a step changes what later steps expect. For example, "bbb" is a segment
    // at offset 0, so "cc" follows at offset 3 with the same sequence number 2, and "d" is message
    // 3.
    struct Step {
        const char* data;
        MQLONG flags;
        MQLONG rc;
        MQLONG seq, offset;  // expected after the put
        int newGroup;        // 1: a group id different from the previous step's
    } steps[] = {
        {"a", MQMF_MSG_IN_GROUP, MQRC_NONE, 1, 0, 1},
        {"bbb", MQMF_MSG_IN_GROUP | MQMF_SEGMENT, MQRC_NONE, 2, 0, 0},
        {"cc", MQMF_MSG_IN_GROUP | MQMF_LAST_SEGMENT, MQRC_NONE, 2, 3, 0},
        {"d", MQMF_LAST_MSG_IN_GROUP, MQRC_NONE, 3, 0, 0},
        {"e", MQMF_SEGMENT, MQRC_NONE, 1, 0, 1},
        {"x", MQMF_NONE, MQRC_INCOMPLETE_MSG, 0, 0, 0},
        {"f", MQMF_LAST_SEGMENT, MQRC_NONE, 1, 1, 0},
        {"g", MQMF_MSG_IN_GROUP, MQRC_NONE, 1, 0, 1},
        {"y", MQMF_NONE, MQRC_INCOMPLETE_GROUP, 0, 0, 0},
        {"h", MQMF_LAST_MSG_IN_GROUP, MQRC_NONE, 2, 0, 0},
    };
    // Starts as zeros, so the first group identifier counts as new.
    MQBYTE24 previous = {0};
    for (const Step& s : steps) {
        MQMD md = {MQMD_DEFAULT};
        // Group, sequence, offset and flags exist only from version 2 of the descriptor.
        md.Version = MQMD_VERSION_2;
        md.MsgFlags = s.flags;
        memcpy(md.Format, MQFMT_STRING, 8);
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Options = MQPMO_LOGICAL_ORDER | MQPMO_NO_SYNCPOINT;
        MQLONG rc = sem_put(c.h, o, s.data, &md, &pmo);
        EXPECT_EQ(rc, s.rc) << s.data;
        // A refused put does not move the position: after "x" fails, "f" still continues the
        // message begun by "e" at offset 1. Skipping the rest also keeps previous at the
        // identifier of the last successful put.
        if (rc != MQRC_NONE)
            continue;
        EXPECT_EQ(md.MsgSeqNumber, s.seq) << s.data;
        EXPECT_EQ(md.Offset, s.offset) << s.data;
        EXPECT_FALSE(sem_all_zero(md.GroupId, 24)) << s.data;
        EXPECT_EQ(memcmp(md.GroupId, previous, 24) != 0, s.newGroup == 1) << s.data;
        memcpy(previous, md.GroupId, 24);
    }
    // Ten steps less the two refused ones; each segment counts as a message of its own.
    EXPECT_EQ(sem_depth("Q1"), 8);
}

}  // namespace
