// Message channels between real queue managers (each its own qmgrd in its own home, talking
// over TCP only): delivery and order, batches, chains of three, dead letters with their MQDLH,
// a partner that is missing or killed, stop modes, and bytes that are no channel at all.
#include "tests/e2e/qmgr_cmdserver/pcf_exchange.h"
#include "tests/e2e/qmgr_channels/channel_qm.h"
#include "tests/support/qm_fixture.h"
#include "tests/support/run_program.h"

#include <cmqc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether q holds n messages and nothing uncommitted: what a channel moved there is committed.
bool settled(Qm& qm, const std::string& q, int n)
{
    // Both attributes come from one reply and so belong together. With CURDEPTH alone, a batch of
    // 7 that is put but not yet committed could already look delivered. A missing queue gives
    // empty strings, which match neither number, so the result is false.
    std::string st = mqsc(qm, "DISPLAY QSTATUS(" + q + ") CURDEPTH UNCOM\n");
    return attr(st, "CURDEPTH") == std::to_string(n) && attr(st, "UNCOM") == "0";
}

// Puts count messages with distinct bodies ("<tag>-<n>") to q; returns the bodies in the
// order they were put.
std::vector<std::string> put_many(Qm& qm, const std::string& q, const std::string& tag, int count,
                                  const std::vector<std::string>& extra = {"MQPER_PERSISTENT"})
{
    // Writes one file per message and lets msgprobe put the whole directory in one run. The tag
    // names both the directory and the bodies, so batches put by different calls can be told apart
    // after delivery.
    std::filesystem::path dir = std::filesystem::path(qm.f.home()) / ("out-" + tag);
    std::filesystem::create_directories(dir);
    for (int i = 1; i <= count; i++) {
        // The body is the file's own name without a newline, for example p-3. That equality lets
        // the file name in msgprobe's output stand for the message body further down.
        FILE* f = fopen((dir / (tag + "-" + std::to_string(i))).c_str(), "w");
        fprintf(f, "%s-%d", tag.c_str(), i);
        fclose(f);
    }
    std::vector<std::string> args = {"-q", q, "-d", dir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = probe(qm, args);
    std::vector<std::string> order;
    std::regex put("put from: .*/([^/\\n]+)\\n");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), put); it != std::sregex_iterator(); ++it)
        order.push_back((*it)[1]);
    std::filesystem::remove_all(dir);
    return order;
}

// Gets every message of q; returns their bodies in order.
std::vector<std::string> get_all(Qm& qm, const std::string& q)
{
    // The gets remove the messages, so a test can use the same queue again and count from zero.
    // Call it once the queue has settled; messages that arrive later are left for the next call.
    // Returning the bodies as a vector lets one comparison find loss, duplicates and wrong order
    // together.
    RunResult r = probe(qm, {"-q", q, "-r"});
    std::vector<std::string> got;
    std::regex line("get message : ([^\\n]*)\\n");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator(); ++it)
        got.push_back((*it)[1]);
    return got;
}

// Defines a sender from `from` to `to` over transmission queue <to.name> and its receiver.
void link(Qm& from, Qm& to, const std::string& chl, const std::string& sdrExtra = "",
          const std::string& rcvrExtra = "")
{
    // The transmission queue bears the target's name, which is what the XMITQ of TO.B refers to,
    // so link() must run before anything is put to TO.B. SHORTTMR(1) with SHORTRTY(100) makes a
    // failed sender try again every second, well within the time eventually() allows. The channel
    // is only defined here; the tests start it themselves.
    mqsc(from, "DEFINE QLOCAL(" + to.name + ") USAGE(XMITQ)\n"
               "DEFINE CHANNEL(" + chl + ") CHLTYPE(SDR) CONNAME('127.0.0.1(" + std::to_string(to.port) + ")') XMITQ(" +
                   to.name + ") SHORTRTY(100) SHORTTMR(1) " + sdrExtra + "\n");
    // The receiver has the same name as the sender, since the two ends of a channel are paired by
    // name.
    mqsc(to, "DEFINE CHANNEL(" + chl + ") CHLTYPE(RCVR) " + rcvrExtra + "\n");
}

// Gives each test two running queue managers, QA and QB, and the route TO.B from QA to APP.Q on
// QB. The channel itself is left to the tests, because they differ in its attributes and in
// whether the receiver exists at all.
class Channels : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_and_start(&qa, "QA");
        create_and_start(&qb, "QB");
        mqsc(qb, "DEFINE QLOCAL(APP.Q)\n");
        // A put to TO.B at QA is stored on transmission queue QB, addressed to APP.Q at queue
        // manager QB. That transmission queue does not exist yet; link() or the test defines it.
        mqsc(qa, "DEFINE QREMOTE(TO.B) RNAME(APP.Q) RQMNAME(QB) XMITQ(QB)\n");
    }
    void TearDown() override
    {
        // The logs are read here because the queue managers still exist at this point; they go
        // away with the fixture object. Further queue managers that a test creates for itself are
        // not printed.
        if (HasFailure())
            fprintf(stderr, "--- QA log ---\n%s--- QB log ---\n%s", qa.f.log().c_str(), qb.f.log().c_str());
    }
    Qm qa, qb;
};

TEST_F(Channels, PersistentMessagesArriveOnceInOrderWithStatusOnBothEnds)
{
    link(qa, qb, "QA.QB");
    std::vector<std::string> sent = put_many(qa, "TO.B", "p", 7);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_NE(mqsc(qa, "START CHANNEL(QA.QB)\n").find("QMS1010I"), std::string::npos);
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 7); }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "BATCHES") == "1"; }));
    std::string s = chstatus(qa, "QA.QB");
    EXPECT_EQ(attr(s, "LSTSEQNO"), "7");
    EXPECT_EQ(attr(s, "STATUS"), "RUNNING");
    EXPECT_EQ(attr(s, "CHLTYPE"), "SDR");
    EXPECT_EQ(attr(s, "MSGS"), "7");
    EXPECT_EQ(attr(s, "BATCHES"), "1");
    EXPECT_EQ(attr(s, "XMITQ"), "QB");
    EXPECT_EQ(attr(s, "RQMNAME"), "QB");
    EXPECT_EQ(attr(s, "INDOUBT"), "NO");
    // What the ends agreed and run with, and the state of the transmission queue and batch.
    const std::pair<const char*, const char*> agreed[] = {{"BATCHSZ", "50"}, {"MAXMSGL", "4194304"},
                                                          {"HBINT", "300"},  {"NPMSPEED", "FAST"},
                                                          {"CURMSGS", "0"},  {"XQMSGSA", "0"}};
    for (const auto& [keyword, value] : agreed)
        EXPECT_EQ(attr(s, keyword), value) << keyword << "\n" << s;
    EXPECT_EQ(attr(s, "LOCLADDR").rfind("127.0.0.1(", 0), 0u) << s;
    std::string r = chstatus(qb, "QA.QB");
    EXPECT_EQ(attr(r, "BATCHSZ"), "50") << r;
    EXPECT_EQ(attr(r, "LOCLADDR"), "127.0.0.1(" + std::to_string(qb.port)) << r;  // attr() ends at the first ')'
    EXPECT_EQ(attr(r, "CHLTYPE"), "RCVR");
    EXPECT_EQ(attr(r, "RQMNAME"), "QA");
    EXPECT_EQ(attr(r, "MSGS"), "7");
    EXPECT_EQ(attr(r, "LSTSEQNO"), "7");
    EXPECT_EQ(attr(r, "LSTLUWID"), attr(s, "LSTLUWID"));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
    EXPECT_EQ(depth(qa, "QB"), 0);
    // The sequence numbers go on from where they were after a stop and a start.
    EXPECT_NE(mqsc(qa, "STOP CHANNEL(QA.QB)\n").find("QMS"), std::string::npos);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    sent = put_many(qa, "TO.B", "q", 3);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 3); }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "LSTSEQNO") == "10"; }));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
    EXPECT_NE(qa.f.log().find("channel QA.QB is RUNNING"), std::string::npos);
    EXPECT_NE(qb.f.log().find("channel QA.QB started from 127.0.0.1 (queue manager QA)"), std::string::npos);
}

// A transmission queue triggered into SYSTEM.CHANNEL.INITQ starts its sender channel when a
// message arrives for it, with no START CHANNEL: named by the trigger data, or found by XMITQ.
TEST_F(Channels, ATriggeredTransmissionQueueStartsItsChannel)
{
    // The second round passes no TRIGDATA, so the channel has to be found through its XMITQ. It
    // runs on the same two queue managers, which is why the definitions of the first round are
    // taken away before link() makes them anew.
    for (const char* trigdata : {"TRIGDATA(QA.QB)", ""}) {
        SCOPED_TRACE(trigdata[0] ? "channel named by the trigger data" : "channel found by its XMITQ");
        if (!trigdata[0]) {
            mqsc(qa, "STOP CHANNEL(QA.QB) STATUS(INACTIVE)\nDELETE CHANNEL(QA.QB)\nDELETE QLOCAL(QB)\n");
            mqsc(qb, "STOP CHANNEL(QA.QB) STATUS(INACTIVE)\nDELETE CHANNEL(QA.QB)\n");
            ASSERT_TRUE(eventually([&] { return no_status(qa, "QA.QB"); }));
        }
        link(qa, qb, "QA.QB");
        // The trigger has to be set before the put, because TRIGTYPE(FIRST) reacts when the queue
        // goes from empty to one message. No START CHANNEL follows, so delivery itself proves that
        // the trigger worked.
        mqsc(qa, std::string("ALTER QLOCAL(QB) TRIGGER TRIGTYPE(FIRST) INITQ(SYSTEM.CHANNEL.INITQ) ") + trigdata + "\n");
        std::vector<std::string> sent = put_many(qa, "TO.B", trigdata[0] ? "t" : "u", 2);
        ASSERT_EQ(sent.size(), 2u);
        ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2); })) << chstatus(qa, "QA.QB");
        EXPECT_EQ(get_all(qb, "APP.Q"), sent);
        EXPECT_NE(qa.f.log().find("channel initiator: channel QA.QB started for transmission queue QB"),
                  std::string::npos);
    }
}

TEST_F(Channels, BatchSizeBoundsTheBatches)
{
    // The batch count is the number of messages divided by BATCHSZ and rounded up: 5 by 1 gives 5,
    // 50 by 50 gives 1, and 60 by 50 gives 2, a full batch and one of 10.
    struct Case {
        const char* batchsz;
        int messages;
        const char* batches;
    } cases[] = {{"1", 5, "5"}, {"50", 50, "1"}, {"50", 60, "2"}};
    int n = 0;
    for (const Case& c : cases) {
        // A new channel name for each case (B0, B1, B2) keeps the counters of one case out of the
        // next, so MSGS and BATCHES can be compared with the table as they are.
        std::string chl = "B" + std::to_string(n++);
        mqsc(qa, "DELETE CHANNEL(QA.QB)\n");
        link(qa, qb, chl, std::string("BATCHSZ(") + c.batchsz + ")");
        std::vector<std::string> sent = put_many(qa, "TO.B", chl, c.messages);
        mqsc(qa, "START CHANNEL(" + chl + ")\n");
        // The waits follow the course of a batch: all messages sent, then committed at QB, then
        // confirmed to the sender. Only after that is the batch count final.
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, chl), "MSGS") == std::to_string(c.messages); }));
        ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", c.messages); }));
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, chl), "INDOUBT") == "NO"; }));
        EXPECT_TRUE(eventually([&] { return attr(chstatus(qa, chl), "BATCHES") == c.batches; })) << chl;
        EXPECT_EQ(get_all(qb, "APP.Q"), sent) << chl;
        mqsc(qa, "STOP CHANNEL(" + chl + ")\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, chl), "STATUS") == "STOPPED"; }));
        // The next link() defines QB again, so the old queue has to go. It can be deleted only now
        // that the channel has stopped using it and all its messages are delivered.
        mqsc(qa, "DELETE QLOCAL(QB)\n");
    }
}

TEST_F(Channels, OrderIsKeptWithinEachPriority)
{
    link(qa, qb, "QA.QB");
    // The low priority messages are put first and the channel starts only when all eight are
    // waiting. The expected order is therefore the four of priority 8, then the four of priority
    // 1, each group in its own put order.
    std::vector<std::string> low = put_many(qa, "TO.B", "low", 4, {"MQPER_PERSISTENT", "-pr", "1"});
    std::vector<std::string> high = put_many(qa, "TO.B", "high", 4, {"MQPER_PERSISTENT", "-pr", "8"});
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 8); }));
    std::vector<std::string> want = high;
    want.insert(want.end(), low.begin(), low.end());
    EXPECT_EQ(get_all(qb, "APP.Q"), want);
}

TEST_F(Channels, ThroughAChainOfThreeQueueManagers)
{
    // Local to this test, so TearDown prints no log of it on failure.
    Qm qc;
    create_and_start(&qc, "QC");
    mqsc(qc, "DEFINE QLOCAL(END.Q)\n");
    // The target is QC but the transmission queue is QB, so the first hop goes to QB. There the
    // messages need no remote queue definition: link(qb, qc) names its transmission queue QC, and
    // that name equals the queue manager they are addressed to.
    mqsc(qa, "DEFINE QREMOTE(TO.C) RNAME(END.Q) RQMNAME(QC) XMITQ(QB)\n");
    link(qa, qb, "QA.QB");
    link(qb, qc, "QB.QC");
    std::vector<std::string> sent = put_many(qa, "TO.C", "c", 5);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    mqsc(qb, "START CHANNEL(QB.QC)\n");
    ASSERT_TRUE(eventually([&] { return settled(qc, "END.Q", 5); }));
    EXPECT_EQ(get_all(qc, "END.Q"), sent);
    EXPECT_EQ(depth(qb, "QC"), 0);
    EXPECT_EQ(attr(chstatus(qc, "QB.QC"), "RQMNAME"), "QB");
}

TEST_F(Channels, UndeliverableMessagesGoToTheDeadLetterQueueBehindAnMqdlh)
{
    mqsc(qa, "DEFINE QREMOTE(TO.NOWHERE) RNAME(NO.SUCH.Q) RQMNAME(QB) XMITQ(QB)\n");
    mqsc(qb, "ALTER QMGR DEADQ(SYSTEM.DEAD.LETTER.QUEUE)\n");
    // Two retries 10 ms apart let the receiver give up on the missing queue almost at once and
    // turn to the dead-letter queue.
    link(qa, qb, "QA.QB", "", "MRRTY(2) MRTMR(10)");
    // The undeliverable message goes first, so the two good ones behind it show that the channel
    // carries on after a dead letter.
    put_many(qa, "TO.NOWHERE", "dead", 1);
    std::vector<std::string> ok = put_many(qa, "TO.B", "ok", 2);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2); }));
    EXPECT_EQ(depth(qb, "SYSTEM.DEAD.LETTER.QUEUE"), 1);
    RunResult r = probe(qb, {"-q", "SYSTEM.DEAD.LETTER.QUEUE", "-dpv"});
    // The descriptor says a dead-letter header follows; the header names the reason and the
    // destination, the channel agent of QB as the one that put it there, and the body follows.
    EXPECT_NE(r.out.find("Format[MQDEAD  ]"), std::string::npos) << r.out;
    // Names in the header are blank-padded to fixed widths. NO.SUCH.Q has 9 characters and the
    // field 48, hence 39 blanks; QB takes 46 blanks in the 48-character queue manager name and 26
    // in the 28-character PutApplName.
    std::string pad48(48 - 9, ' ');
    EXPECT_NE(r.out.find("*StrucId[DLH ] Version[1] Reason[2085] DestQName[NO.SUCH.Q" + pad48 +
                         "] DestQMgrName[QB" + std::string(46, ' ') + "] Encoding[546] CodedCharSetId[1208] "
                         "Format[        ] PutApplType[7] PutApplName[QB" + std::string(26, ' ') + "]"),
              std::string::npos)
        << r.out;
    // The dump shows text in rows of 16 characters, so the 6 characters of dead-1 are followed by
    // 10 blanks.
    EXPECT_NE(r.out.find("'dead-1          '"), std::string::npos) << r.out;
    EXPECT_EQ(get_all(qb, "APP.Q"), ok);
    EXPECT_NE(qb.f.log().find("put on the dead-letter queue (reason 2085)"), std::string::npos);
}

// The receiving end's answer to a message it cannot deliver, by the message's report options:
// an exception report travels back over the return channel to the reply queue (Feedback the
// reason, data and identifiers as asked), and the message itself goes to the dead-letter
// queue unless it asks to be discarded.
TEST_F(Channels, AnUndeliverableMessageGetsTheExceptionReportItsOptionsAskFor)
{
    mqsc(qa, "DEFINE QREMOTE(TO.NOWHERE) RNAME(NO.SUCH.Q) RQMNAME(QB) XMITQ(QB)\nDEFINE QLOCAL(REPLY.Q)\n");
    mqsc(qb, "ALTER QMGR DEADQ(SYSTEM.DEAD.LETTER.QUEUE)\n");
    link(qa, qb, "QA.QB", "", "MRRTY(0)");
    link(qb, qa, "QB.QA");
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    mqsc(qb, "START CHANNEL(QB.QA)\n");
    std::string body150;
    for (int i = 0; i < 15; i++)
        body150 += "abcdefghij";
    const std::string pad(48, '0');  // the rest of a 24-byte id in hexadecimal
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string body;
        int report;            // an exception report comes back
        int dataLength;        // ... with this much of the message
        const char* msgId;     // ... and these identifiers ("" a new one)
        const char* correlId;
        int deadLetter;        // the message is on QB's dead-letter queue
    } cases[] = {
        {"plain", {"MQRO_EXCEPTION"}, "short", 1, 0, "", "4D49443031" /* MID01: MsgId copied */, 1},
        {"with data, pass correl id", {"MQRO_EXCEPTION_WITH_DATA", "MQRO_PASS_CORREL_ID"}, body150, 1, 100, "",
         "434944303200" /* CID02 */, 1},
        {"with full data, pass msg id, discard",
         {"MQRO_EXCEPTION_WITH_FULL_DATA", "MQRO_PASS_MSG_ID", "MQRO_DISCARD_MSG"}, body150, 1, 150,
         "4D49443033", "4D49443033", 0},
        {"discard alone", {"MQRO_DISCARD_MSG"}, "gone", 0, 0, "", "", 0},
        {"none", {}, "plain", 0, 0, "", "", 1},
    };
    int dead = 0, n = 0;
    auto field = [](const std::string& text, const std::string& name) {
        std::smatch m;
        return std::regex_search(text, m, std::regex("\\b" + name + "\\[([^\\]]*)\\]")) ? std::string(m[1]) : "";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        n++;
        std::vector<std::string> args = {"-q", "TO.NOWHERE", "-m", c.body, "-rq", "REPLY.Q", "-rm", "QA",
                                         "-mi", "MID0" + std::to_string(n), "-ci", "CID0" + std::to_string(n)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult put = probe(qa, args);
        ASSERT_EQ(put.status, 0) << put.err;
        dead += c.deadLetter;
        ASSERT_TRUE(eventually([&] { return settled(qa, "QB", 0) && settled(qa, "REPLY.Q", c.report); }));
        ASSERT_TRUE(eventually([&] { return depth(qb, "SYSTEM.DEAD.LETTER.QUEUE") == dead; }));
        if (!c.report)
            continue;
        RunResult r = probe(qa, {"-q", "REPLY.Q", "-dpv"});
        std::string md = r.out;
        EXPECT_NE(md.find("MsgType[4] Expiry[-1] Feedback[2085]"), std::string::npos) << md;
        EXPECT_NE(md.find("PutApplType[7] PutApplName[QB"), std::string::npos) << md;
        EXPECT_NE(md.find("ReplyToQMgr[QB "), std::string::npos) << md;
        EXPECT_NE(md.find("OriginalLength[" + std::to_string(c.body.size()) + "]"), std::string::npos) << md;
        EXPECT_NE(md.find("data length: " + std::to_string(c.dataLength) + "\n"), std::string::npos) << md;
        std::string id = field(md, "MsgId"), correl = field(md, "CorrelId");
        if (*c.msgId)
            EXPECT_EQ(id, std::string("0x") + c.msgId + pad.substr(0, 48 - strlen(c.msgId))) << md;
        else
            EXPECT_EQ(id.rfind("0x4D494430", 0), std::string::npos) << md;  // a new one, not the message's
        EXPECT_EQ(correl, std::string("0x") + c.correlId + pad.substr(0, 48 - strlen(c.correlId))) << md;
    }
    EXPECT_NE(qb.f.log().find("discarded (reason 2085, MQRO_DISCARD_MSG)"), std::string::npos);
    EXPECT_NE(qb.f.log().find("exception report (feedback 2085) for the message for NO.SUCH.Q at QB sent to "
                              "REPLY.Q at QA"),
              std::string::npos);
}

TEST_F(Channels, WithoutADeadLetterQueueTheBatchStaysAndTheChannelStops)
{
    mqsc(qa, "DEFINE QREMOTE(TO.NOWHERE) RNAME(NO.SUCH.Q) RQMNAME(QB) XMITQ(QB)\n");
    // MRRTY(0) rules out a second try and USEDLQ(NO) rules out the dead-letter queue, which leaves
    // the receiver no way to accept the third message. As a batch is committed as a whole, the two
    // good messages are backed out with it.
    link(qa, qb, "QA.QB", "", "MRRTY(0) USEDLQ(NO)");
    put_many(qa, "TO.B", "ok", 2);
    put_many(qa, "TO.NOWHERE", "dead", 1);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    EXPECT_EQ(depth(qa, "QB"), 3);       // the whole batch is still to be sent
    EXPECT_EQ(depth(qb, "APP.Q"), 0);    // and nothing of it was delivered
    EXPECT_EQ(depth(qb, "SYSTEM.DEAD.LETTER.QUEUE"), 0);
    // The sender knows the batch was not taken, so nothing is in doubt even though the channel
    // ended in failure.
    EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "INDOUBT"), "NO");
}

TEST_F(Channels, AMissingReceiverChannelMakesTheSenderRetry)
{
    // Defined by hand because link() would also create the receiver, whose absence is the point
    // here.
    mqsc(qa, "DEFINE QLOCAL(QB) USAGE(XMITQ)\n"
             "DEFINE CHANNEL(QA.QB) CHLTYPE(SDR) CONNAME('127.0.0.1(" + std::to_string(qb.port) +
                 ")') XMITQ(QB) SHORTRTY(100) SHORTTMR(1)\n");
    std::vector<std::string> sent = put_many(qa, "TO.B", "late", 3);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
    EXPECT_NE(qa.f.log().find("channel QA.QB refused by the remote queue manager: the channel is not defined there"),
              std::string::npos);
    EXPECT_NE(qb.f.log().find("channel QA.QB: bind from 127.0.0.1 (queue manager QA) refused: no such channel here"),
              std::string::npos);
    // Once it exists the retry succeeds by itself.
    mqsc(qb, "DEFINE CHANNEL(QA.QB) CHLTYPE(RCVR)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 3); }));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
    // A channel of the wrong type there is refused too.
    mqsc(qb, "DELETE CHANNEL(QA.QB)\nDEFINE CHANNEL(QA.QB) CHLTYPE(SDR) CONNAME('x') XMITQ(APP.Q)\n");
    // The mismatch is found when a channel binds, so the running sender has to be stopped and
    // started to meet the new definition.
    mqsc(qa, "STOP CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
    EXPECT_NE(qa.f.log().find("its channel there is not of a matching type"), std::string::npos);
}

TEST_F(Channels, AReceiverThatIsKilledInsideABatchLosesAndDuplicatesNothing)
{
    // A queue that refuses puts holds the receiver inside the batch (message retry) while part
    // of the batch is already put: the receiving queue manager is killed there.
    mqsc(qb, "DEFINE QLOCAL(HOLD.Q) PUT(DISABLED)\n");
    mqsc(qa, "DEFINE QREMOTE(TO.HOLD) RNAME(HOLD.Q) RQMNAME(QB) XMITQ(QB)\n");
    // 100000 retries of 50 ms come to 5000 seconds, far longer than the test runs. The receiver
    // thus stays in message retry at HOLD.Q until the test enables puts or breaks the connection.
    link(qa, qb, "QA.QB", "", "MRRTY(100000) MRTMR(50)");
    std::vector<std::string> first = put_many(qa, "TO.B", "a", 10);
    put_many(qa, "TO.HOLD", "h", 1);
    std::vector<std::string> second = put_many(qa, "TO.B", "b", 10);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    // PAUSED shows that the receiver has put the first 10 messages and is stuck at the eleventh.
    // INDOUBT(YES) at QA shows that the sender has sent the batch and awaits its confirmation. The
    // kill needs both: earlier, the sender could simply back out.
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "STATUS") == "PAUSED"; }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "INDOUBT") == "YES"; }));
    ASSERT_EQ(qb.f.kill9(), 0);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
    EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "INDOUBT"), "YES");
    ASSERT_EQ(qb.f.start(), 0) << qb.f.error();
    // The 10 messages put before the kill were never committed, so they must be gone after the
    // restart. HOLD.Q is enabled only after this check, because until then the batch cannot be
    // completed.
    EXPECT_EQ(depth(qb, "APP.Q"), 0);
    mqsc(qb, "ALTER QLOCAL(HOLD.Q) PUT(ENABLED)\n");
    // The sender is not started again here; its own retry resends the batch. The 10 + 10 messages
    // for APP.Q must be there exactly once, in order, with h-1 on HOLD.Q.
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 20); }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "INDOUBT") == "NO"; }));
    std::vector<std::string> want = first;
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(get_all(qb, "APP.Q"), want);
    EXPECT_EQ(get_all(qb, "HOLD.Q"), std::vector<std::string>{"h-1"});
    EXPECT_EQ(depth(qa, "QB"), 0);
    EXPECT_NE(qa.f.log().find("backed out"), std::string::npos);
}

TEST_F(Channels, ASenderKilledWhileInDoubtSendsTheBatchAgainOnceOnly)
{
    mqsc(qb, "DEFINE QLOCAL(HOLD.Q) PUT(DISABLED)\n");
    mqsc(qa, "DEFINE QREMOTE(TO.HOLD) RNAME(HOLD.Q) RQMNAME(QB) XMITQ(QB)\n");
    link(qa, qb, "QA.QB", "", "MRRTY(100000) MRTMR(50)");
    std::vector<std::string> first = put_many(qa, "TO.B", "a", 5);
    put_many(qa, "TO.HOLD", "h", 1);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "INDOUBT") == "YES"; }));
    ASSERT_EQ(qa.f.kill9(), 0);
    // The receiver notices its partner is gone and backs its part of the batch out.
    ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    EXPECT_EQ(depth(qb, "APP.Q"), 0);
    mqsc(qb, "ALTER QLOCAL(HOLD.Q) PUT(ENABLED)\n");
    // It was running when it was killed: it starts again with the queue manager.
    ASSERT_EQ(qa.f.start(), 0) << qa.f.error();
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 5) && settled(qb, "HOLD.Q", 1); }));
    ASSERT_TRUE(eventually([&] { return settled(qa, "QB", 0); }));
    EXPECT_EQ(get_all(qb, "APP.Q"), first);
    EXPECT_NE(qa.f.log().find("in-doubt batch"), std::string::npos);
}

// BATCHHB: a partner that has gone quiet must answer a heartbeat before a batch becomes in
// doubt. The receiving queue manager is killed while a batch waits for BATCHINT: without a
// batch heartbeat the batch is in doubt, with one it is backed out; either way every message
// arrives once when the partner is back.
TEST_F(Channels, ABatchHeartbeatKeepsABatchOutOfDoubtWhenThePartnerHasGone)
{
    link(qa, qb, "QA.QB", "BATCHSZ(50) BATCHINT(1500)");
    struct Case {
        const char* batchHb;
        const char* indoubt;  // the sender's INDOUBT while it retries
    } cases[] = {{"0", "YES"}, {"200", "NO"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("BATCHHB ") + c.batchHb);
        mqsc(qa, std::string("ALTER CHANNEL(QA.QB) CHLTYPE(SDR) BATCHHB(") + c.batchHb + ")\n");
        std::vector<std::string> sent = put_many(qa, "TO.B", "hb" + std::to_string(++n), 2);
        mqsc(qa, "START CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "MSGS") == "2"; }));
        ASSERT_EQ(qb.f.kill9(), 0);
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
        EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "INDOUBT"), c.indoubt);
        ASSERT_EQ(qb.f.start(), 0) << qb.f.error();
        ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2) && settled(qa, "QB", 0); }));
        EXPECT_EQ(get_all(qb, "APP.Q"), sent);
        mqsc(qa, "STOP CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    }
    EXPECT_NE(qa.f.log().find("channel QA.QB: the partner did not answer the batch heartbeat: the batch is backed out"),
              std::string::npos);
}

// CONVERT(YES): the sender converts text to the receiving queue manager's CCSID (819 here) as
// the partner's MQGET with MQGMO_CONVERT would; CONVERT(NO), or data without a format, goes
// as it was put.
TEST_F(Channels, ConvertYesSendsTextInThePartnersCcsid)
{
    mqsc(qb, "ALTER QMGR CCSID(819)\n");
    link(qa, qb, "QA.QB");
    struct Case {
        const char* convert;
        std::vector<std::string> format;
        const char* ccsid;  // the CodedCharSetId the message arrives with
        const char* hex;    // and its data
    } cases[] = {
        {"NO", {"MQFMT_STRING"}, "1208", "00000000:  6361 66C3 A9 "},
        {"YES", {"MQFMT_STRING"}, "819", "00000000:  6361 66E9 "},
        {"YES", {}, "1208", "00000000:  6361 66C3 A9 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("CONVERT ") + c.convert + (c.format.empty() ? " without format" : ""));
        mqsc(qa, std::string("ALTER CHANNEL(QA.QB) CHLTYPE(SDR) CONVERT(") + c.convert + ")\n");
        std::vector<std::string> args = {"-q", "TO.B", "-m", "caf\xc3\xa9"};
        args.insert(args.end(), c.format.begin(), c.format.end());
        ASSERT_EQ(probe(qa, args).status, 0);
        mqsc(qa, "START CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 1); }));
        std::string got = probe(qb, {"-q", "APP.Q", "-dpv"}).out;
        EXPECT_NE(got.find(std::string("CodedCharSetId[") + c.ccsid + "]"), std::string::npos) << got;
        EXPECT_NE(got.find(c.hex), std::string::npos) << got;
        mqsc(qa, "STOP CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    }
}

// MCAUSER on the receiving end: without it the agent puts with the queue manager's own
// authority (a message for the command queue is taken, as remote administration needs); with
// another user it is held to what that user may do, and the command queue refuses it
// (MQRC_NOT_AUTHORIZED: the message goes to the dead-letter queue).
TEST_F(Channels, TheReceiversMcaUserDecidesWhatItMayPut)
{
    RunResult r;
    run_program(qb.f.bin("qmgrctl"), {"cmdserver", "stop", "QB"}, qb.f.run_options(), &r);
    ASSERT_EQ(r.status, 0) << r.err;
    mqsc(qb, "ALTER QMGR DEADQ(SYSTEM.DEAD.LETTER.QUEUE)\n");
    mqsc(qa, "DEFINE QREMOTE(TO.CMDQ) RNAME(SYSTEM.ADMIN.COMMAND.QUEUE) RQMNAME(QB) XMITQ(QB)\n");
    link(qa, qb, "QA.QB", "", "MRRTY(0)");
    struct Case {
        const char* mcaUser;
        int onCommandQ, onDlq;  // depths afterwards
    } cases[] = {{" ", 1, 0}, {"app1", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("MCAUSER(") + c.mcaUser + ")");
        mqsc(qb, std::string("ALTER CHANNEL(QA.QB) CHLTYPE(RCVR) MCAUSER('") + c.mcaUser + "')\n");
        put_many(qa, "TO.CMDQ", "cmd", 1);
        mqsc(qa, "START CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return settled(qa, "QB", 0); }));
        ASSERT_TRUE(eventually([&] {
            return depth(qb, "SYSTEM.ADMIN.COMMAND.QUEUE") == c.onCommandQ &&
                   depth(qb, "SYSTEM.DEAD.LETTER.QUEUE") == c.onDlq;
        }));
        std::string want = std::string(c.mcaUser) == " " ? " " : c.mcaUser;
        EXPECT_EQ(attr(mqsc(qb, "DISPLAY CHSTATUS(QA.QB) MCAUSER\n"), "MCAUSER"), want);
        mqsc(qa, "STOP CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
        ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    }
    RunResult dl = probe(qb, {"-q", "SYSTEM.DEAD.LETTER.QUEUE", "-dpv"});
    EXPECT_NE(dl.out.find("*StrucId[DLH ] Version[1] Reason[2035] DestQName[SYSTEM.ADMIN.COMMAND.QUEUE"),
              std::string::npos)
        << dl.out;
}

TEST_F(Channels, StopModesEndTheSender)
{
    struct Case {
        const char* command;
        const char* state;   // what DISPLAY CHSTATUS shows afterwards ("" none)
    } cases[] = {{"STOP CHANNEL(QA.QB)", "STOPPED"},
                 {"STOP CHANNEL(QA.QB) MODE(FORCE)", "STOPPED"},
                 {"STOP CHANNEL(QA.QB) MODE(TERMINATE)", "STOPPED"}};
    link(qa, qb, "QA.QB");
    for (const Case& c : cases) {
        mqsc(qa, "START CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RUNNING"; })) << c.command;
        mqsc(qa, std::string(c.command) + "\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == c.state; })) << c.command;
        // The receiving end closes a little later than the sender. Waiting for it keeps the next
        // round's START from meeting the previous instance.
        ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    }
    // Stopped means stopped: messages wait on the transmission queue until START.
    put_many(qa, "TO.B", "w", 2);
    EXPECT_EQ(depth(qa, "QB"), 2);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2); }));
    EXPECT_EQ(get_all(qb, "APP.Q").size(), 2u);
    // A quiescing stop waits for the batch to end; a forced one does not.
    mqsc(qb, "DEFINE QLOCAL(HOLD.Q) PUT(DISABLED)\nALTER CHANNEL(QA.QB) CHLTYPE(RCVR) MRRTY(100000) MRTMR(50)\n");
    // The channel is running at this point, so it is stopped and started again below for the
    // changed retry attributes to apply to the new connection.
    mqsc(qa, "DEFINE QREMOTE(TO.HOLD) RNAME(HOLD.Q) RQMNAME(QB) XMITQ(QB)\n");
    mqsc(qa, "STOP CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    std::vector<std::string> sent = put_many(qa, "TO.B", "x", 2);
    put_many(qa, "TO.HOLD", "h", 1);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "STATUS") == "PAUSED"; }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "INDOUBT") == "YES"; }));
    mqsc(qa, "STOP CHANNEL(QA.QB) MODE(QUIESCE)\n");
    // No polling is needed: the batch cannot end while HOLD.Q refuses puts, so the quiescing
    // channel stays in STOPPING. All three attributes are read from one reply.
    std::string st = chstatus(qa, "QA.QB");
    EXPECT_EQ(attr(st, "STATUS"), "STOPPING");
    EXPECT_EQ(attr(st, "STOPREQ"), "YES");
    EXPECT_EQ(attr(st, "INDOUBT"), "YES");
    // The forced stop breaks off the batch that the quiescing one was waiting for. The receiver
    // backs out, so APP.Q stays empty and the next start sends the same three messages again.
    mqsc(qa, "STOP CHANNEL(QA.QB) MODE(FORCE)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    EXPECT_EQ(depth(qb, "APP.Q"), 0);
    mqsc(qb, "ALTER QLOCAL(HOLD.Q) PUT(ENABLED)\n");
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2) && settled(qb, "HOLD.Q", 1); }));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
    // STATUS(INACTIVE) leaves no status behind.
    mqsc(qa, "STOP CHANNEL(QA.QB) STATUS(INACTIVE)\n");
    ASSERT_TRUE(eventually([&] { return no_status(qa, "QA.QB"); }));
}

TEST_F(Channels, DiscIntEndsAnIdleChannel)
{
    link(qa, qb, "QA.QB", "DISCINT(1)");
    put_many(qa, "TO.B", "d", 1);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    // The delivery is awaited first because a channel that has not started yet has no status
    // either, and the wait below would then end at once.
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 1); }));
    ASSERT_TRUE(eventually([&] { return no_status(qa, "QA.QB"); }));
    EXPECT_NE(qa.f.log().find("no messages for 1 seconds (DISCINT): ending"), std::string::npos);
    EXPECT_NE(qa.f.log().find("channel QA.QB ended (INACTIVE)"), std::string::npos);
}

TEST_F(Channels, PingExchangesDataWithThePartner)
{
    // The channel is never started in this test. The table takes DATALEN at both sides of its
    // limits: 32768 is accepted, while 15 and 32769 are refused, as is a channel type that cannot
    // be pinged.
    link(qa, qb, "QA.QB");
    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {
        {"PING CHANNEL(QA.QB)", "QMS1011I: Channel QA.QB answered the ping."},
        {"PING CHANNEL(QA.QB) DATALEN(32768)", "QMS1011I: Channel QA.QB answered the ping."},
        {"PING CHANNEL(QA.QB) DATALEN(15)", "reason 3031"},
        {"PING CHANNEL(QA.QB) DATALEN(32769)", "reason 3031"},
        {"PING CHANNEL(SYSTEM.DEF.SVRCONN)", "reason 3034"},
    };
    for (const Case& c : cases)
        EXPECT_NE(mqsc(qa, std::string(c.command) + "\n").find(c.reply), std::string::npos) << c.command;
    // A ping neither starts the channel nor counts on the receiving end.
    EXPECT_TRUE(no_status(qa, "QA.QB"));
    EXPECT_TRUE(no_status(qb, "QA.QB"));
    // No receiver there: the ping fails.
    mqsc(qb, "DELETE CHANNEL(QA.QB)\n");
    EXPECT_NE(mqsc(qa, "PING CHANNEL(QA.QB)\n").find("reason 4064"), std::string::npos);
}

// A sender in doubt that is resolved by hand; the sequence numbers that then disagree are
// refused until RESET CHANNEL makes them agree.
TEST_F(Channels, ResolveByHandAndResetTheSequenceNumbers)
{
    mqsc(qb, "DEFINE QLOCAL(HOLD.Q) PUT(DISABLED)\n");
    mqsc(qa, "DEFINE QREMOTE(TO.HOLD) RNAME(HOLD.Q) RQMNAME(QB) XMITQ(QB)\n");
    // Holds the receiver at the fourth message, so the sender stays in doubt about 3 + 1 = 4
    // messages for as long as the test needs.
    link(qa, qb, "QA.QB", "", "MRRTY(100000) MRTMR(50)");
    put_many(qa, "TO.B", "a", 3);
    put_many(qa, "TO.HOLD", "h", 1);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "INDOUBT") == "YES"; }));
    ASSERT_EQ(qb.f.kill9(), 0);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
    // Without the stop the sender would keep retrying and could settle the doubt by itself once QB
    // is back, before the operator commands are tried.
    mqsc(qa, "STOP CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    std::string st = chstatus(qa, "QA.QB");
    EXPECT_EQ(attr(st, "INDOUBT"), "YES");
    // Four messages were sent but none confirmed, so the current number is 4 while the last
    // committed one is still 0. RESET is refused in this state, since the numbers cannot be
    // settled before the batch is.
    EXPECT_EQ(attr(st, "CURSEQNO"), "4");
    EXPECT_EQ(attr(st, "LSTSEQNO"), "0");
    EXPECT_NE(mqsc(qa, "RESET CHANNEL(QA.QB) SEQNUM(1)\n").find("reason 4025"), std::string::npos);
    EXPECT_NE(mqsc(qa, "RESOLVE CHANNEL(QA.QB)\n").find("ACTION"), std::string::npos);
    EXPECT_NE(mqsc(qa, "RESOLVE CHANNEL(QA.QB) ACTION(MAYBE)\n").find("MAYBE"), std::string::npos);
    // Backout: the batch stays to be sent again.
    EXPECT_NE(mqsc(qa, "RESOLVE CHANNEL(QA.QB) ACTION(BACKOUT)\n").find("QMS1013I: Channel QA.QB resolved."),
              std::string::npos);
    EXPECT_EQ(depth(qa, "QB"), 4);
    EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "INDOUBT"), "NO");
    // Resolving again finds nothing in doubt and changes nothing.
    EXPECT_NE(mqsc(qa, "RESOLVE CHANNEL(QA.QB) ACTION(COMMIT)\n").find("QMS1013I"), std::string::npos);
    // With nothing in doubt, even ACTION(COMMIT) must not remove the 4 messages that the backout
    // kept.
    EXPECT_EQ(depth(qa, "QB"), 4);
    // HOLD.Q still refuses puts after the restart, so the same batch brings the sender back into
    // doubt, this time to be resolved with COMMIT.
    ASSERT_EQ(qb.f.start(), 0) << qb.f.error();
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "INDOUBT") == "YES"; }));
    ASSERT_EQ(qb.f.kill9(), 0);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
    mqsc(qa, "STOP CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    // Commit: the operator says the partner has the batch; it leaves the transmission queue.
    EXPECT_NE(mqsc(qa, "RESOLVE CHANNEL(QA.QB) ACTION(COMMIT)\n").find("QMS1013I"), std::string::npos);
    EXPECT_EQ(depth(qa, "QB"), 0);
    EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "LSTSEQNO"), "4");
    // The partner never committed it: the numbers disagree, and the channel is refused.
    ASSERT_EQ(qb.f.start(), 0) << qb.f.error();
    mqsc(qb, "ALTER QLOCAL(HOLD.Q) PUT(ENABLED)\n");
    std::vector<std::string> sent = put_many(qa, "TO.B", "n", 2);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    // The channel stops and does not retry, as trying again could not make 4 and 0 agree. The two
    // new messages stay on the transmission queue.
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    EXPECT_NE(qa.f.log().find("channel QA.QB: message sequence number error: this end last sent 4, the partner last "
                              "received 0"),
              std::string::npos);
    EXPECT_EQ(depth(qa, "QB"), 2);
    // SEQNUM names the number of the next message, so the last one sent counts as 99, which is
    // also what the partner's log reports. The two waiting messages become 100 and 101, hence the
    // LSTSEQNO of 101 at both ends.
    EXPECT_NE(mqsc(qa, "RESET CHANNEL(QA.QB) SEQNUM(100)\n").find("QMS1012I: Channel QA.QB reset."),
              std::string::npos);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2); }));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "LSTSEQNO") == "101"; }));
    EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "LSTSEQNO"), "101");
    EXPECT_NE(qb.f.log().find("channel QA.QB: sequence number reset to 99 by the partner"), std::string::npos);
}

TEST_F(Channels, AStoppedReceiverRefusesItsPartnerUntilStarted)
{
    link(qa, qb, "QA.QB");
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "STATUS") == "RUNNING"; }));
    EXPECT_NE(mqsc(qb, "STOP CHANNEL(QA.QB)\n").find("QMS1009I"), std::string::npos);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "STATUS") == "STOPPED"; }));
    // The sender hears of it when it next sends.
    std::vector<std::string> sent = put_many(qa, "TO.B", "r", 3);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
    // The sender can reach RETRYING just by losing its connection, while the refusal is logged
    // when it tries to bind again. The log line therefore gets a wait of its own.
    ASSERT_TRUE(eventually([&] { return qa.f.log().find("its channel there is stopped") != std::string::npos; }));
    EXPECT_EQ(depth(qa, "QB"), 3);
    // Only the receiver is started. The sender is still retrying and gets through on its next
    // attempt.
    mqsc(qb, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 3); }));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
}

// A receiving queue manager stopped in an orderly way in the middle of a batch, and started
// again: the sender retries by itself and the batch arrives once.
TEST_F(Channels, AReceiverStoppedAndRestartedMidStream)
{
    mqsc(qb, "DEFINE QLOCAL(HOLD.Q) PUT(DISABLED)\n");
    mqsc(qa, "DEFINE QREMOTE(TO.HOLD) RNAME(HOLD.Q) RQMNAME(QB) XMITQ(QB)\n");
    link(qa, qb, "QA.QB", "", "MRRTY(100000) MRTMR(50)");
    std::vector<std::string> first = put_many(qa, "TO.B", "a", 4);
    put_many(qa, "TO.HOLD", "h", 1);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "STATUS") == "PAUSED"; }));
    ASSERT_EQ(qb.f.stop(), 0);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
    ASSERT_EQ(qb.f.start(), 0) << qb.f.error();
    mqsc(qb, "ALTER QLOCAL(HOLD.Q) PUT(ENABLED)\n");
    // These are put while the sender may already be reconnecting. The first messages are still
    // ahead of them on the transmission queue, so the expected order is all of a before all of b,
    // 4 + 4 = 8 on APP.Q.
    std::vector<std::string> second = put_many(qa, "TO.B", "b", 4);
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 8) && settled(qa, "QB", 0); }));
    std::vector<std::string> want = first;
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(get_all(qb, "APP.Q"), want);
    EXPECT_EQ(depth(qb, "HOLD.Q"), 1);
}

TEST_F(Channels, AnIdleChannelSendsHeartbeats)
{
    // HBINT(1) asks for a heartbeat each second and DISCINT(0) switches off the idle disconnect,
    // which could otherwise end the channel. The "0" put before BUFSRCVD below turns a missing
    // value into 0, where std::stoi would throw on an empty string.
    link(qa, qb, "QA.QB", "HBINT(1) DISCINT(0)");
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RUNNING"; }));
    // Only the bind and heartbeats pass while no message is sent.
    ASSERT_TRUE(eventually([&] { return std::stoi("0" + attr(chstatus(qb, "QA.QB"), "BUFSRCVD")) >= 3; }));
    // No message was counted, so the buffers that arrived at QB were not messages.
    EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "MSGS"), "0");
    EXPECT_EQ(attr(chstatus(qa, "QA.QB"), "STATUS"), "RUNNING");
}

// DISPLAY CHSTATUS SAVED through MQSC: the status each end kept at the end of its last batch
// (and when it ended), with the fields IBM shows for saved status; none before any batch.
TEST_F(Channels, SavedStatusThroughMqscIsWhatTheLastBatchLeft)
{
    link(qa, qb, "QA.QB");
    // Generated identifiers and the partner's port are masked, keeping their widths.
    auto masked = [](std::string text) {
        text = std::regex_replace(text, std::regex("LUWID\\([0-9A-F]{16}\\)"), "LUWID(XXXXXXXXXXXXXXXX)");
        std::smatch m;
        while (std::regex_search(text, m, std::regex("127\\.0\\.0\\.1\\(([0-9]+)\\)")))
            text.replace(m.position(1), m.length(1), std::string(m.length(1), 'N'));
        return text;
    };
    EXPECT_EQ(mqsc(qa, "DISPLAY CHSTATUS(QA.QB) SAVED\n"),
              "     1 : DISPLAY CHSTATUS(QA.QB) SAVED\n"
              "QMS9006E: No channel status matches QA.QB.\n"
              "QMS0001I: 1 commands read, 0 succeeded, 1 failed.\n");
    put_many(qa, "TO.B", "s", 3);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 3); }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "BATCHES") == "1"; }));
    mqsc(qa, "STOP CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    struct Case {
        Qm* qm;
        const char* command;
        const char* reply;
    } cases[] = {
        {&qa, "DISPLAY CHSTATUS(QA.QB) SAVED",
         "QMS2001I: Channel status details.\n"
         "   CHANNEL(QA.QB)                          CHLTYPE(SDR)\n"
         "   CONNAME(127.0.0.1(NNNNN))               SAVED\n"
         "   STATUS(STOPPED)                         CURLUWID(XXXXXXXXXXXXXXXX)\n"
         "   CURSEQNO(3)                             INDOUBT(NO)\n"
         "   LSTLUWID(XXXXXXXXXXXXXXXX)              LSTSEQNO(3)\n"
         "   RQMNAME(QB)                             XMITQ(QB)\n"},
        {&qb, "DISPLAY CHSTATUS(QA.*) SAVED",
         "QMS2001I: Channel status details.\n"
         "   CHANNEL(QA.QB)                          CHLTYPE(RCVR)\n"
         "   CONNAME(127.0.0.1)                      SAVED\n"
         "   STATUS(INACTIVE)                        CURLUWID(XXXXXXXXXXXXXXXX)\n"
         "   CURSEQNO(3)                             INDOUBT(NO)\n"
         "   LSTLUWID(XXXXXXXXXXXXXXXX)              LSTSEQNO(3)\n"
         "   RQMNAME(QA)\n"},
        {&qb, "DISPLAY CHSTATUS(*) SAVED LSTSEQNO",
         "QMS2001I: Channel status details.\n"
         "   CHANNEL(QA.QB)                          CHLTYPE(RCVR)\n"
         "   CONNAME(127.0.0.1)                      SAVED\n"
         "   STATUS(INACTIVE)                        LSTSEQNO(3)\n"},
        {&qa, "DISPLAY CHSTATUS(QA.QB) CURRENT SUBSTATE",
         "QMS2001I: Channel status details.\n"
         "   CHANNEL(QA.QB)                          CHLTYPE(SDR)\n"
         "   CONNAME(127.0.0.1(NNNNN))               CURRENT\n"
         "   STATUS(STOPPED)                         SUBSTATE( )\n"},
    };
    for (const Case& c : cases) {
        std::string want = std::string("     1 : ") + c.command + "\n" + c.reply +
                           "QMS0001I: 1 commands read, 1 succeeded, 0 failed.\n";
        EXPECT_EQ(masked(mqsc(*c.qm, std::string(c.command) + "\n")), masked(want)) << c.command;
    }
}

// A queue manager that ends (in order, or killed) carries on its sending channels as they were
// when it starts again: one that ran starts by itself, one that was stopped stays stopped, and
// a trigger message does not start that one either.
TEST_F(Channels, ARestartedQueueManagerCarriesOnItsSendersAsTheyWere)
{
    link(qa, qb, "QA.QB");
    mqsc(qb, "DEFINE QLOCAL(APP.Q2)\nDEFINE CHANNEL(QA.QB2) CHLTYPE(RCVR)\n");
    mqsc(qa, "DEFINE QLOCAL(QB2) USAGE(XMITQ) TRIGGER INITQ(SYSTEM.CHANNEL.INITQ)\n"
             "DEFINE QREMOTE(TO.B2) RNAME(APP.Q2) RQMNAME(QB) XMITQ(QB2)\n"
             "DEFINE CHANNEL(QA.QB2) CHLTYPE(SDR) CONNAME('127.0.0.1(" + std::to_string(qb.port) + ")') XMITQ(QB2)\n");
    mqsc(qa, "START CHANNEL(QA.QB)\nSTART CHANNEL(QA.QB2)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB2"), "STATUS") == "RUNNING"; }));
    mqsc(qa, "STOP CHANNEL(QA.QB2)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB2"), "STATUS") == "STOPPED"; }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RUNNING"; }));
    struct Case {
        const char* how;
        int kill;
    } cases[] = {{"controlled stop", 0}, {"kill -9", 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(c.kill ? qa.f.kill9() : qa.f.stop(), 0) << qa.f.error();
        ASSERT_EQ(qa.f.start(), 0) << qa.f.error();
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RUNNING"; }));
        EXPECT_EQ(attr(chstatus(qa, "QA.QB2"), "STATUS"), "STOPPED");
        // The saved status comes back with the queue manager: the 2 messages of each earlier round.
        std::string saved = mqsc(qa, "DISPLAY CHSTATUS(QA.QB) SAVED\n");
        if (n > 0) {
            EXPECT_EQ(attr(saved, "LSTSEQNO"), std::to_string(2 * n)) << saved;
        }
        std::string tag = "r" + std::to_string(++n);
        std::vector<std::string> sent = put_many(qa, "TO.B", tag, 2);
        put_many(qa, "TO.B2", tag, 1);
        ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2); }));
        EXPECT_EQ(get_all(qb, "APP.Q"), sent);
        EXPECT_EQ(attr(chstatus(qa, "QA.QB2"), "STATUS"), "STOPPED");
        EXPECT_EQ(depth(qa, "QB2"), n);  // waits for START CHANNEL
    }
    EXPECT_NE(qa.f.log().find("channel QA.QB was running when the queue manager ended: starting it again"),
              std::string::npos);
    EXPECT_EQ(qa.f.log().find("channel QA.QB2 was running"), std::string::npos);
    mqsc(qa, "START CHANNEL(QA.QB2)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q2", 2); }));
}

// The same channel driven with PCF through QA's command server: start, status current and
// saved, ping, forced stop.
TEST_F(Channels, PcfCommandsDriveTheChannelAndReportItsStatus)
{
    link(qa, qb, "QA.QB");
    mqsc(qa, "DEFINE QLOCAL(REPLY.Q)\n");
    std::vector<std::string> sent = put_many(qa, "TO.B", "pcf", 4);
    // The other tests reach the queue managers through child processes, but this one connects from
    // the test process itself, so QA's home has to be exported before MQCONNX.
    qa.f.export_home();
    char name[MQ_Q_MGR_NAME_LENGTH] = "QA";
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    MQCONNX(name, &cno, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Checks only that the exchange with the command server worked. Whether the command itself
    // succeeded is in the Reason of each response, which the callers check, as some of them expect
    // a refusal.
    auto run = [&](const PcfRequest& req) {
        std::vector<PcfResponse> out;
        EXPECT_EQ(pcf_exchange(h, req.build(), "REPLY.Q", &out), MQRC_NONE);
        return out;
    };
    PcfRequest start;
    start.command = MQCMD_START_CHANNEL;
    start.string(MQCACH_CHANNEL_NAME, "QA.QB");
    std::vector<PcfResponse> r = run(start);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.Reason, MQRC_NONE);
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 4); }));
    // The inquiry below is made once and not polled, so the counters have to be final before it is
    // sent.
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "BATCHES") == "1"; }));
    PcfRequest inq;
    inq.command = MQCMD_INQUIRE_CHANNEL_STATUS;
    inq.string(MQCACH_CHANNEL_NAME, "QA.*");
    r = run(inq);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].string(MQCACH_CHANNEL_NAME), "QA.QB");
    EXPECT_EQ(r[0].integer(MQIACH_CHANNEL_TYPE), MQCHT_SENDER);
    EXPECT_EQ(r[0].integer(MQIACH_CHANNEL_STATUS), MQCHS_RUNNING);
    EXPECT_EQ(r[0].integer(MQIACH_MSGS), 4);
    EXPECT_EQ(r[0].integer(MQIACH_LAST_SEQ_NUMBER), 4);
    EXPECT_EQ(r[0].integer(MQIACH_INDOUBT_STATUS), 0);
    EXPECT_EQ(r[0].string(MQCACH_XMIT_Q_NAME), "QB");
    EXPECT_EQ(r[0].string(MQCA_REMOTE_Q_MGR_NAME), "QB");
    EXPECT_EQ(r[0].string(MQCACH_LAST_LUWID).size(), 16u);
    // Copies the inquiry with its name filter and adds the instance type, which asks for the saved
    // status in place of the current one. The sequence number must be 4 in both.
    PcfRequest saved = inq;
    saved.integer(MQIACH_CHANNEL_INSTANCE_TYPE, MQOT_SAVED_CHANNEL);
    r = run(saved);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIACH_CHANNEL_INSTANCE_TYPE), MQOT_SAVED_CHANNEL);
    EXPECT_EQ(r[0].integer(MQIACH_LAST_SEQ_NUMBER), 4);
    PcfRequest byXmitq = inq;
    byXmitq.string(MQCACH_XMIT_Q_NAME, "OTHER");
    r = run(byXmitq);
    ASSERT_FALSE(r.empty());
    EXPECT_NE(r.back().hdr.Reason, MQRC_NONE);  // none on that transmission queue
    PcfRequest ping;
    ping.command = MQCMD_PING_CHANNEL;
    ping.string(MQCACH_CHANNEL_NAME, "QA.QB");
    r = run(ping);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.Reason, MQRCCF_CHANNEL_IN_USE);  // a running channel is not pinged
    PcfRequest stop;
    stop.command = MQCMD_STOP_CHANNEL;
    stop.string(MQCACH_CHANNEL_NAME, "QA.QB");
    stop.integer(MQIACF_MODE, MQMODE_FORCE);
    r = run(stop);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.Reason, MQRC_NONE);
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
    // The same request that was refused while the channel was running now succeeds, so the refusal
    // came from the channel's state and not from the request.
    r = run(ping);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.Reason, MQRC_NONE);
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
    MQDISC(&h, &cc, &rc);
}

// Every pairing IBM allows between the two ends, each on its own transmission queue: which end
// is started, and that the messages arrive once, in order, with both ends' status naming the
// partner.
TEST_F(Channels, EveryValidPairingDeliversWhicheverEndStarts)
{
    struct Case {
        const char* name;     // the channel's name on both queue managers
        const char* sending;  // QA's end; {B} is QB's listener, {X} the transmission queue
        const char* receiving;  // QB's end; {A} is QA's listener
        int startOnB;         // START CHANNEL is given on QB (the requester), else on QA
        const char* sendingType;
        const char* receivingType;
    } cases[] = {
        {"P.SVR.RCVR", "CHLTYPE(SVR) CONNAME('{B}') XMITQ({X})", "CHLTYPE(RCVR)", 0, "SVR", "RCVR"},
        {"P.SVR.RQSTR", "CHLTYPE(SVR) CONNAME('{B}') XMITQ({X})", "CHLTYPE(RQSTR) CONNAME('{A}')", 0, "SVR",
         "RQSTR"},
        {"P.SDR.RQSTR", "CHLTYPE(SDR) CONNAME('{B}') XMITQ({X})", "CHLTYPE(RQSTR) CONNAME('{A}')", 0, "SDR",
         "RQSTR"},
        {"P.RQSTR.SVR", "CHLTYPE(SVR) XMITQ({X})", "CHLTYPE(RQSTR) CONNAME('{A}')", 1, "SVR", "RQSTR"},
        {"P.RQSTR.SVRC", "CHLTYPE(SVR) CONNAME('{B}') XMITQ({X})", "CHLTYPE(RQSTR) CONNAME('{A}')", 1, "SVR",
         "RQSTR"},
        {"P.RQSTR.SDR", "CHLTYPE(SDR) CONNAME('{B}') XMITQ({X})", "CHLTYPE(RQSTR) CONNAME('{A}')", 1, "SDR",
         "RQSTR"},
    };
    auto fill = [&](std::string text, const std::string& xq) {
        const std::pair<std::string, std::string> subs[] = {
            {"{A}", "127.0.0.1(" + std::to_string(qa.port) + ")"},
            {"{B}", "127.0.0.1(" + std::to_string(qb.port) + ")"},
            {"{X}", xq}};
        for (const auto& [from, to] : subs)
            for (size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
        return text;
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xq = "XQ." + std::to_string(++n), rq = "TO." + std::to_string(n), target = "T." + std::to_string(n);
        mqsc(qb, "DEFINE QLOCAL(" + target + ")\nDEFINE CHANNEL(" + c.name + ") " + fill(c.receiving, xq) + "\n");
        mqsc(qa, "DEFINE QLOCAL(" + xq + ") USAGE(XMITQ)\nDEFINE QREMOTE(" + rq + ") RNAME(" + target +
                     ") RQMNAME(QB) XMITQ(" + xq + ")\nDEFINE CHANNEL(" + c.name + ") " + fill(c.sending, xq) + "\n");
        std::vector<std::string> sent = put_many(qa, rq, c.name, 3);
        ASSERT_EQ(sent.size(), 3u);
        std::string started = mqsc(c.startOnB ? qb : qa, std::string("START CHANNEL(") + c.name + ")\n");
        EXPECT_NE(started.find("QMS1010I"), std::string::npos) << started;
        ASSERT_TRUE(eventually([&] { return settled(qb, target, 3); }));
        EXPECT_EQ(get_all(qb, target), sent);
        EXPECT_EQ(depth(qa, xq), 0);
        std::string a = chstatus(qa, c.name), b = chstatus(qb, c.name);
        EXPECT_EQ(attr(a, "CHLTYPE"), c.sendingType) << a;
        EXPECT_EQ(attr(a, "STATUS"), "RUNNING") << a;
        EXPECT_EQ(attr(a, "XMITQ"), xq) << a;
        EXPECT_EQ(attr(a, "RQMNAME"), "QB") << a;
        EXPECT_EQ(attr(b, "CHLTYPE"), c.receivingType) << b;
        EXPECT_EQ(attr(b, "STATUS"), "RUNNING") << b;
        EXPECT_EQ(attr(b, "RQMNAME"), "QA") << b;
        EXPECT_EQ(attr(b, "LSTSEQNO"), "3") << b;
    }
    // The requester's log says how its partner started; the callback is a sender's own start.
    EXPECT_NE(qb.f.log().find("channel P.RQSTR.SDR: the partner's sender will call back"), std::string::npos);
    EXPECT_NE(qa.f.log().find("channel P.RQSTR.SDR: requested by 127.0.0.1 (queue manager QB): calling back"),
              std::string::npos);
    EXPECT_NE(qa.f.log().find("channel P.RQSTR.SVR starting: requested by 127.0.0.1 (queue manager QB)"),
              std::string::npos);
}

// Pairings IBM does not allow are refused at the partner, and say why in both logs; a server
// without a connection name waits for its requester.
TEST_F(Channels, InvalidPairingsAreRefused)
{
    std::string a = "127.0.0.1(" + std::to_string(qa.port) + ")", b = "127.0.0.1(" + std::to_string(qb.port) + ")";
    mqsc(qa, "DEFINE QLOCAL(XQ.1) USAGE(XMITQ)\nDEFINE QLOCAL(XQ.2) USAGE(XMITQ)\n");
    struct Case {
        const char* name;
        std::string onA, onB;
        int startOnB;
        const char* state;    // the started end's status afterwards
        const char* log;      // what the started end's log says
    } cases[] = {
        {"X.RQSTR.RCVR", "CHLTYPE(RCVR)", "CHLTYPE(RQSTR) CONNAME('" + a + "')", 1, "STOPPED",
         "channel X.RQSTR.RCVR: request refused by the remote queue manager: its channel there is no sender or "
         "server (reason 2539)"},
        {"X.RQSTR.RQSTR", "CHLTYPE(RQSTR) CONNAME('" + b + "')", "CHLTYPE(RQSTR) CONNAME('" + a + "')", 1,
         "STOPPED", "its channel there is no sender or server"},
        {"X.RQSTR.NONE", "", "CHLTYPE(RQSTR) CONNAME('" + a + "')", 1, "STOPPED",
         "request refused by the remote queue manager: the channel is not defined there (reason 2540)"},
        {"X.SVR.SVR", "CHLTYPE(SVR) CONNAME('" + b + "') XMITQ(XQ.1) SHORTTMR(1)",
         "CHLTYPE(SVR) XMITQ(XQ.2)", 0, "RETRYING", "its channel there is not of a matching type"},
        {"X.SDR.SDR", "CHLTYPE(SDR) CONNAME('" + b + "') XMITQ(XQ.2) SHORTTMR(1)",
         "CHLTYPE(SDR) CONNAME('" + a + "') XMITQ(XQ.2)", 0, "RETRYING",
         "its channel there is not of a matching type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.onA.empty())
            mqsc(qa, std::string("DEFINE CHANNEL(") + c.name + ") " + c.onA + "\n");
        mqsc(qb, std::string("DEFINE CHANNEL(") + c.name + ") " + c.onB + "\n");
        Qm& started = c.startOnB ? qb : qa;
        mqsc(started, std::string("START CHANNEL(") + c.name + ")\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(started, c.name), "STATUS") == c.state; }));
        EXPECT_NE(started.f.log().find(c.log), std::string::npos) << started.f.log();
        if (!c.startOnB)
            mqsc(qa, std::string("STOP CHANNEL(") + c.name + ")\n");
    }
    // Started on its own, a server without CONNAME only waits: no status until a requester asks.
    mqsc(qa, "DEFINE CHANNEL(X.WAIT) CHLTYPE(SVR) XMITQ(XQ.1)\n");
    EXPECT_NE(mqsc(qa, "START CHANNEL(X.WAIT)\n").find("QMS1010I"), std::string::npos);
    EXPECT_TRUE(no_status(qa, "X.WAIT"));
}

// admprobe's channel commands do their real work on a requester and its server: sta starts
// the requester (which starts the server), chs shows both ends current and saved, ping is
// refused while the channel runs and answered once it is stopped, stp stops it.
TEST_F(Channels, AdmprobeDrivesARealChannelPair)
{
    mqsc(qa, "DEFINE CHANNEL(QB.ASKS) CHLTYPE(SVR) XMITQ(QB)\nDEFINE QLOCAL(QB) USAGE(XMITQ)\n");
    mqsc(qb, "DEFINE CHANNEL(QB.ASKS) CHLTYPE(RQSTR) CONNAME('127.0.0.1(" + std::to_string(qa.port) + ")')\n");
    std::vector<std::string> sent = put_many(qa, "TO.B", "adm", 3);
    auto adm = [](Qm& qm, const std::vector<std::string>& args) {
        RunResult r;
        run_program(qm.f.bin("admprobe"), args, qm.f.run_options(), &r);
        std::string out = std::regex_replace(r.out, std::regex("LUWID\\([0-9A-F]{16}\\)"), "LUWID(L)");
        out = std::regex_replace(out, std::regex("\\(\\d{4}-\\d{2}-\\d{2}\\)"), "(D)");
        out = std::regex_replace(out, std::regex("\\(\\d{2}\\.\\d{2}\\.\\d{2}\\)"), "(T)");
        out = std::regex_replace(out, std::regex("127\\.0\\.0\\.1\\(\\d+\\)"), "127.0.0.1(P)");
        return out + "status " + std::to_string(r.status) + "\n";
    };
    EXPECT_EQ(adm(qb, {"sta", "-qm", "QB", "-c", "QB.ASKS"}),
              "Channel Start Success. Channel Name : QB.ASKS\nstatus 0\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 3); }));
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QB.ASKS"), "BATCHES") == "1"; }));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
    struct Case {
        Qm* qm;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {&qa, {"chs", "-qm", "QA", "-c", "QB.ASKS", "saved"},
         "1: CHANNEL(QB.ASKS) CHLTYPE(SVR) CONNAME(127.0.0.1) CURLUWID(L) CHLINSTYPE(SAVED) CURSEQNO(3) "
         "INDOUBT(NO) LSTLUWID(L) LSTSEQNO(3) MCASTAT(RUNNING) RQMNAME(QB) STATUS(RUNNING) STOPREQ(NO) "
         "XMITQ(QB) RAPPLTAG()\nstatus 0\n"},
        {&qb, {"chs", "-qm", "QB", "-c", "QB.ASKS", "saved"},
         "1: CHANNEL(QB.ASKS) CHLTYPE(RQSTR) CONNAME(127.0.0.1(P)) CURLUWID(L) CHLINSTYPE(SAVED) CURSEQNO(3) "
         "INDOUBT(NO) LSTLUWID(L) LSTSEQNO(3) MCASTAT(RUNNING) RQMNAME(QA) STATUS(RUNNING) STOPREQ(NO) "
         "XMITQ() RAPPLTAG()\nstatus 0\n"},
        {&qa, {"ping", "-qm", "QA", "-c", "QB.ASKS"},
         "MQExecute : Command Server Error. mqExecuteCC=[2], mqExecuteRC=[3008], mqCommandCC=[2], "
         "mqCommandRC=[4031]\nstatus 255\n"},
        {&qb, {"stp", "-qm", "QB", "-c", "QB.ASKS"},
         "Channel Stop Success. Channel Name : QB.ASKS Connection Name :  Queue Manager : \nstatus 0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adm(*c.qm, c.args), c.out) << c.args[0];
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QB.ASKS"), "STATUS") == "STOPPED"; }));
    ASSERT_TRUE(eventually([&] { return no_status(qa, "QB.ASKS"); }));
    std::string current = adm(qb, {"chs", "-qm", "QB", "-c", "QB.ASKS"});
    EXPECT_NE(current.find("1: CHANNEL(QB.ASKS) CHLTYPE(RQSTR) BATCHES(1) BATCHSZ(50) "), std::string::npos) << current;
    EXPECT_NE(current.find(" MSGS(3) NPMSPEED(FAST) RQMNAME(QA) STATUS(STOPPED) "), std::string::npos) << current;
}

// Bytes that are no channel protocol end their own connection only.
TEST_F(Channels, GarbageOnTheListenerEndsThatConnectionOnly)
{
    link(qa, qb, "QA.QB");
    const std::vector<std::string> attacks = {
        std::string("GET / HTTP/1.0\r\n\r\n"),
        std::string("QMW1\x14\0\0\0\1\0\0\0\x08\0\0\0garbage!", 24),       // a bind frame with junk items
        std::string("QMW1\x15\0\0\0\1\0\0\0\x04\0\0\0abcd", 20),           // a message frame before any bind
        std::string("QMW1\x1a\0\0\0\1\0\0\0\x08\0\0\0garbage!", 24),       // a requester's request with junk items
        std::string("QMW1\x14\0\0\0\1\0\0\0\xff\xff\xff\x7f", 16),         // an oversized length
    };
    for (const std::string& bytes : attacks) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(qb.port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        char buf[256];
        EXPECT_LE(recv(fd, buf, sizeof buf, 0), 0);  // ended unanswered
        close(fd);
    }
    std::vector<std::string> sent = put_many(qa, "TO.B", "after", 2);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return settled(qb, "APP.Q", 2); }));
    EXPECT_EQ(get_all(qb, "APP.Q"), sent);
}

}  // namespace
