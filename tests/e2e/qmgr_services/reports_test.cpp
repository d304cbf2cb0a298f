// Report messages end to end: confirm on arrival and on delivery with their data options,
// expiration reports, the identifier options, routing by ReplyToQ/ReplyToQMgr, reports under
// syncpoint, and undeliverable reports on the dead-letter queue behind an MQDLH.
#include "tests/e2e/qmgr_semantics/semantics_support.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The tests put to APP.Q with chosen report options and check what arrives on the queue the
// reports are routed to, and when. put_with_report builds the request and hands back the
// descriptor as the put left it, so its MsgId and CorrelId can be compared with the report's. take
// opens, gets once and closes, so it leaves no input handle behind. SetUp names DLQ as the
// dead-letter queue, which gives a report without a reachable reply queue somewhere to go. Depth
// checks before and after a step pin down the moment a report appears.
class Reports : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(APP.Q)\nDEFINE QLOCAL(REPLY.Q)\nDEFINE QLOCAL(DLQ)\n"
                 "ALTER QMGR DEADQ(DLQ)\n");
    }
};

// Puts data to APP.Q asking for the report options, replies to replyQ at replyQMgr.
// Returns the reason; the message's descriptor as put in *out.
MQLONG put_with_report(MQHCONN h, MQLONG report, const std::string& data, const std::string& replyQ,
                       const std::string& replyQMgr, MQMD* out, MQLONG pmoOptions = MQPMO_NO_SYNCPOINT)
{
    MQLONG rc;
    MQHOBJ o = sem_open_q(h, "APP.Q", MQOO_OUTPUT, &rc);
    // A failed open leaves *out as it was; a failed put still fills it.
    if (rc != MQRC_NONE) return rc;
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.Report = report;
    // Descriptor fields have a fixed width and no terminator; MQFMT_STRING is blank-padded to
    // exactly these 8 bytes.
    memcpy(md.Format, MQFMT_STRING, 8);
    // A recognisable 24-byte value, so that a CorrelId passed on to the report can be told from
    // one taken from the MsgId.
    memcpy(md.CorrelId, "APPLICATION-CORRELID....", 24);
    sem_field(md.ReplyToQ, 48, replyQ);
    sem_field(md.ReplyToQMgr, 48, replyQMgr);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = pmoOptions;
    // The put writes the generated MsgId and the context fields back into md, so the copy to *out
    // has to come after it.
    rc = sem_put(h, o, data, &md, &pmo);
    *out = md;
    sem_close(h, &o);
    return rc;
}

// Gets the next message of a queue (no wait). Returns the reason.
MQLONG take(MQHCONN h, const std::string& q, MQMD* md, std::string* data, MQLONG gmoOptions = MQGMO_NO_SYNCPOINT)
{
    MQLONG rc;
    MQHOBJ o = sem_open_q(h, q, MQOO_INPUT_SHARED, &rc);
    if (rc != MQRC_NONE) return rc;
    // With MQGMO_SYNCPOINT the message stays in the connection's unit of work after the handle is
    // closed, so the caller can still commit it or back it out.
    rc = sem_get_text(h, o, data, gmoOptions, md);
    sem_close(h, &o);
    return rc;
}

std::string text_of(const char* p, size_t n)
{
    return sem_text(p, n);
}

TEST_F(Reports, ArrivalAndDeliveryReportsCarryTheAskedDataAndIdentifiers)
{
    // Longer than the 100 bytes the WITH_DATA options return, so no data, partial data and full
    // data give three different lengths: 0, 100 and 150.
    const std::string body(150, 'x');
    struct Case {
        const char* what;
        MQLONG report;
        MQLONG feedback;
        size_t dataLen;
        int passMsgId, passCorrelId;
    } cases[] = {
        {"COA", MQRO_COA, MQFB_COA, 0, 0, 0},
        {"COA with data", MQRO_COA_WITH_DATA, MQFB_COA, 100, 0, 0},
        {"COA with full data", MQRO_COA_WITH_FULL_DATA, MQFB_COA, 150, 0, 0},
        {"COD", MQRO_COD, MQFB_COD, 0, 0, 0},
        {"COD with data, ids passed", MQRO_COD_WITH_DATA | MQRO_PASS_MSG_ID | MQRO_PASS_CORREL_ID, MQFB_COD, 100,
         1, 1},
        {"COD with full data, message id passed", MQRO_COD_WITH_FULL_DATA | MQRO_PASS_MSG_ID, MQFB_COD, 150, 1, 0},
    };
    SemConn c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MQMD put;
        ASSERT_EQ(put_with_report(c.h, k.report, body, "REPLY.Q", "", &put), MQRC_NONE);
        MQMD rep;
        std::string data;
        // A COA report exists as soon as the put returns, but a COD report needs the message to be
        // taken first. The COA cases therefore empty APP.Q only at the end of the round; either
        // way both queues are empty for the next case.
        if (k.feedback == MQFB_COD) {
            // Nothing is confirmed before the message is taken.
            EXPECT_EQ(sem_depth("REPLY.Q"), 0);
            MQMD got;
            ASSERT_EQ(take(c.h, "APP.Q", &got, &data), MQRC_NONE);
        }
        ASSERT_EQ(take(c.h, "REPLY.Q", &rep, &data), MQRC_NONE);
        EXPECT_EQ(rep.MsgType, MQMT_REPORT);
        EXPECT_EQ(rep.Feedback, k.feedback);
        EXPECT_EQ(rep.Report, MQRO_NONE);
        EXPECT_EQ(data, body.substr(0, k.dataLen));
        EXPECT_EQ(rep.OriginalLength, 150);
        // A report without data has a blank format, which trims to an empty string; one with data
        // keeps the format of the text it quotes.
        EXPECT_EQ(text_of(rep.Format, 8), k.dataLen ? "MQSTR" : "");
        // By default the report gets a new MsgId and the original MsgId as its CorrelId, and the
        // two PASS options change these independently. In the last case only the message id is
        // passed, so the report's MsgId and CorrelId both equal the original MsgId.
        EXPECT_EQ(memcmp(rep.MsgId, put.MsgId, 24) == 0, k.passMsgId == 1);
        EXPECT_EQ(memcmp(rep.CorrelId, k.passCorrelId ? put.CorrelId : put.MsgId, 24), 0);
        EXPECT_EQ(text_of(rep.ReplyToQ, 48), "");
        EXPECT_EQ(text_of(rep.ReplyToQMgr, 48), "QM1");
        EXPECT_EQ(rep.PutApplType, MQAT_QMGR);
        EXPECT_EQ(text_of(rep.PutApplName, 28), "QM1");
        EXPECT_EQ(text_of(rep.UserIdentifier, 12), text_of(put.UserIdentifier, 12));
        EXPECT_EQ(rep.Expiry, MQEI_UNLIMITED);
        if (k.feedback == MQFB_COA) {
            MQMD got;
            ASSERT_EQ(take(c.h, "APP.Q", &got, &data), MQRC_NONE);
        }
        EXPECT_EQ(sem_depth("REPLY.Q"), 0) << "one report per message";
    }
}

TEST_F(Reports, BrowsingAndFailedTruncatedGetsDoNotConfirmDelivery)
{
    SemConn c;
    MQMD put;
    ASSERT_EQ(put_with_report(c.h, MQRO_COD, "hello", "REPLY.Q", "", &put), MQRC_NONE);
    MQHOBJ o = sem_open_q(c.h, "APP.Q", MQOO_INPUT_SHARED | MQOO_BROWSE);
    std::string data;
    ASSERT_EQ(sem_get_text(c.h, o, &data, MQGMO_BROWSE_FIRST), MQRC_NONE);
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    // Two bytes are too few for "hello". Without MQGMO_ACCEPT_TRUNCATED_MSG the get fails and the
    // message stays on the queue, so nothing is confirmed; with it the message is removed, and
    // that counts as delivery although only "he" fits.
    EXPECT_EQ(sem_get(c.h, o, &md, &gmo, 2, &data), MQRC_TRUNCATED_MSG_FAILED);
    EXPECT_EQ(sem_depth("REPLY.Q"), 0);
    // A fresh descriptor keeps ids written by the previous get from becoming selection criteria
    // for this one.
    md = {MQMD_DEFAULT};
    gmo.Options = MQGMO_ACCEPT_TRUNCATED_MSG;
    EXPECT_EQ(sem_get(c.h, o, &md, &gmo, 2, &data), MQRC_TRUNCATED_MSG_ACCEPTED);
    EXPECT_EQ(sem_depth("REPLY.Q"), 1);
    sem_close(c.h, &o);
}

TEST_F(Reports, UnderSyncpointReportsComeWithTheCommitOnly)
{
    SemConn c;
    struct Case {
        const char* what;
        MQLONG report;
        int putInUnit;  // else the get is
    } cases[] = {
        {"arrival of a put in a unit of work", MQRO_COA, 1},
        {"delivery by a get in a unit of work", MQRO_COD, 0},
    };
    // Each case ends its unit of work twice, first with a backout and then with a commit, so the
    // same action is seen both without and with its report.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MQMD put, md;
        std::string data;
        MQLONG cc, rc;
        // In the delivery case the put stays outside the unit of work; otherwise the backout would
        // remove the message along with the get.
        ASSERT_EQ(put_with_report(c.h, k.report, "m", "REPLY.Q", "", &put,
                                  k.putInUnit ? MQPMO_SYNCPOINT : MQPMO_NO_SYNCPOINT),
                  MQRC_NONE);
        if (!k.putInUnit) {
            ASSERT_EQ(take(c.h, "APP.Q", &md, &data, MQGMO_SYNCPOINT), MQRC_NONE);
        }
        EXPECT_EQ(sem_depth("REPLY.Q"), 0);
        MQBACK(c.h, &cc, &rc);
        EXPECT_EQ(sem_depth("REPLY.Q"), 0) << "backed out: no report";
        // A backed-out get returns the message to APP.Q, so it only has to be taken again. A
        // backed-out put leaves nothing there, so the message has to be put again.
        if (!k.putInUnit) {
            ASSERT_EQ(take(c.h, "APP.Q", &md, &data, MQGMO_SYNCPOINT), MQRC_NONE);
        } else {
            ASSERT_EQ(put_with_report(c.h, k.report, "m", "REPLY.Q", "", &put, MQPMO_SYNCPOINT), MQRC_NONE);
        }
        MQCMIT(c.h, &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE);
        EXPECT_EQ(sem_depth("REPLY.Q"), 1);
        ASSERT_EQ(take(c.h, "REPLY.Q", &md, &data), MQRC_NONE);
        EXPECT_EQ(md.Feedback, k.putInUnit ? MQFB_COA : MQFB_COD);
        // The loop conditions do the work: the arrival case leaves its committed message on APP.Q,
        // and the next case needs both queues empty.
        while (take(c.h, "APP.Q", &md, &data) == MQRC_NONE) {
        }
        while (take(c.h, "REPLY.Q", &md, &data) == MQRC_NONE) {
        }
    }
}

TEST_F(Reports, AnExpiredMessageFoundByAGetIsReportedWithItsData)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "APP.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.Report = MQRO_EXPIRATION_WITH_FULL_DATA;
    md.Expiry = 1;  // a tenth of a second
    memcpy(md.Format, MQFMT_STRING, 8);
    sem_field(md.ReplyToQ, 48, "REPLY.Q");
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    ASSERT_EQ(sem_put(c.h, o, "short-lived", &md, &pmo), MQRC_NONE);
    // Gets for another message look at the queue (and find it expired once it has) without
    // taking it: poll until the report is there.
    std::string data;
    // An upper bound on the polling: if no report comes, the loop ends and the later take fails
    // instead of the test hanging.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sem_depth("REPLY.Q") == 0 && std::chrono::steady_clock::now() < giveUp) {
        MQMD other = {MQMD_DEFAULT};
        // The default match options select by MsgId when it is set, so this get can never return
        // the message, expired or not.
        memcpy(other.MsgId, "NOT-THE-MESSAGE-ID......", 24);
        MQGMO gmo = {MQGMO_DEFAULT};
        ASSERT_EQ(sem_get(c.h, o, &other, &gmo, 100, &data), MQRC_NO_MSG_AVAILABLE);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    MQMD got;
    // Even a get that selects nothing in particular must not return the expired message.
    EXPECT_EQ(sem_get_text(c.h, o, &data, MQGMO_NO_SYNCPOINT, &got), MQRC_NO_MSG_AVAILABLE);
    MQMD rep;
    ASSERT_EQ(take(c.h, "REPLY.Q", &rep, &data), MQRC_NONE);
    EXPECT_EQ(rep.MsgType, MQMT_REPORT);
    EXPECT_EQ(rep.Feedback, MQFB_EXPIRATION);
    EXPECT_EQ(data, "short-lived");
    EXPECT_EQ(memcmp(rep.CorrelId, md.MsgId, 24), 0);
    sem_close(c.h, &o);
}

TEST_F(Reports, AskingForAReportNeedsAReplyQueue)
{
    SemConn c;
    // The put itself is refused when an option asks for a report but ReplyToQ is blank.
    // MQRO_PASS_MSG_ID and MQRO_DISCARD_MSG only modify how reports or messages are handled, so on
    // their own they need no reply queue.
    struct Case {
        MQLONG report;
        MQLONG rc;
    } cases[] = {
        {MQRO_COA, MQRC_MISSING_REPLY_TO_Q},   {MQRO_COD_WITH_DATA, MQRC_MISSING_REPLY_TO_Q},
        {MQRO_EXPIRATION, MQRC_MISSING_REPLY_TO_Q}, {MQRO_EXCEPTION, MQRC_MISSING_REPLY_TO_Q},
        {MQRO_PAN, MQRC_MISSING_REPLY_TO_Q},   {MQRO_PASS_MSG_ID, MQRC_NONE},
        {MQRO_DISCARD_MSG, MQRC_NONE},
    };
    for (const Case& k : cases) {
        MQMD put;
        EXPECT_EQ(put_with_report(c.h, k.report, "m", "", "", &put), k.rc) << k.report;
    }
}

TEST_F(Reports, AReportToAnotherQueueManagerTravelsOnItsTransmissionQueue)
{
    // The transmission queue bears the name of the remote queue manager, which is how a reply to
    // QM2 resolves to it.
    sem_mqsc("DEFINE QLOCAL(QM2) USAGE(XMITQ)\n");
    SemConn c;
    MQMD put;
    ASSERT_EQ(put_with_report(c.h, MQRO_COA, "m", "THEIR.REPLY", "QM2", &put), MQRC_NONE);
    MQMD md;
    std::string data;
    ASSERT_EQ(take(c.h, "QM2", &md, &data), MQRC_NONE);
    EXPECT_EQ(text_of(md.Format, 8), "MQXMIT");
    // The size has to be checked before the header is copied out of the text. The report's own
    // descriptor is the one inside the MQXQH; md describes the message on the transmission queue.
    ASSERT_GE(data.size(), sizeof(MQXQH));
    MQXQH xqh;
    memcpy(&xqh, data.data(), sizeof xqh);
    EXPECT_EQ(text_of(xqh.RemoteQName, 48), "THEIR.REPLY");
    EXPECT_EQ(text_of(xqh.RemoteQMgrName, 48), "QM2");
    EXPECT_EQ(xqh.MsgDesc.MsgType, MQMT_REPORT);
    EXPECT_EQ(xqh.MsgDesc.Feedback, MQFB_COA);
}

TEST_F(Reports, AnUndeliverableReportGoesToTheDeadLetterQueueOrIsDiscarded)
{
    SemConn c;
    MQMD put;
    // The put succeeds although its report cannot be delivered: the failure is recorded with the
    // report and not returned to the application.
    ASSERT_EQ(put_with_report(c.h, MQRO_COA_WITH_DATA, "payload", "NO.SUCH.Q", "", &put), MQRC_NONE);
    MQMD md;
    std::string data;
    ASSERT_EQ(take(c.h, "DLQ", &md, &data), MQRC_NONE);
    EXPECT_EQ(text_of(md.Format, 8), "MQDEAD");
    // The report keeps its type and feedback on the dead-letter queue. Only Format changes, to
    // announce the MQDLH, and the original "MQSTR" moves into the header.
    EXPECT_EQ(md.MsgType, MQMT_REPORT);
    EXPECT_EQ(md.Feedback, MQFB_COA);
    // "payload" is 7 bytes, below the 100-byte limit, so the whole text follows the header.
    ASSERT_EQ(data.size(), sizeof(MQDLH) + 7);
    MQDLH dlh;
    memcpy(&dlh, data.data(), sizeof dlh);
    EXPECT_EQ(std::string(dlh.StrucId, 4), "DLH ");
    EXPECT_EQ(dlh.Version, MQDLH_VERSION_1);
    EXPECT_EQ(dlh.Reason, MQRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(text_of(dlh.DestQName, 48), "NO.SUCH.Q");
    EXPECT_EQ(text_of(dlh.DestQMgrName, 48), "QM1");
    EXPECT_EQ(text_of(dlh.Format, 8), "MQSTR");
    EXPECT_EQ(dlh.Encoding, MQENC_NATIVE);
    EXPECT_EQ(dlh.PutApplType, MQAT_QMGR);
    EXPECT_EQ(text_of(dlh.PutApplName, 28), "QM1");
    // The text is trimmed of padding, so a length of 8 shows the date is filled to its end without
    // tying the test to a day.
    EXPECT_EQ(text_of(dlh.PutDate, 8).size(), 8u);
    EXPECT_EQ(data.substr(sizeof dlh), "payload");

    // Without a dead-letter queue the report is dropped; the message itself is delivered.
    sem_mqsc("ALTER QMGR DEADQ(' ')\n");
    ASSERT_EQ(put_with_report(c.h, MQRO_COA, "again", "NO.SUCH.Q", "", &put), MQRC_NONE);
    EXPECT_EQ(sem_depth("DLQ"), 0);
    // Both "payload" and "again" are still here, as neither was taken; DLQ is empty because the
    // first report was.
    EXPECT_EQ(sem_depth("APP.Q"), 2);
}

}  // namespace
