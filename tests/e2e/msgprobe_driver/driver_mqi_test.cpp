// The MQI wrappers called directly against a real queue manager: header cutting of received
// transmission-queue, dead-letter and MQMDE-extended messages, a distribution list with a failing
// destination, callback registration, and reconnection events through the program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include <cmqc.h>

#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/params/const_tables.h"
#include "tests/e2e/msgprobe_driver/driver_support.h"

namespace {

// Fixture around one live connection: SetUp fills p and connects hconn, and the tests hand both to
// the wrappers. Calls write back into p, so a test that makes several gets has to put p, or at
// least p.md, back to the template between them.
class DriverMqi : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the connect would run with no queue manager started.
        if (HasFatalFailure())
            return;
        p = ARGPARAM_TEMPLATE;
        p.qmgrName = "QM1";
        qm.export_home();
        ASSERT_EQ(MQSeriesConn(&hconn, &p), 0);
    }
    void TearDown() override
    {
        // MQDISC sets the handle to MQHC_UNUSABLE_HCONN, so a test that has already disconnected
        // is not disconnected a second time.
        if (hconn != MQHC_UNUSABLE_HCONN)
            MQSeriesDisconn(&hconn, &p);
    }

    // Opens queue for input and receives one message into buf; the console output of the
    // receive goes to *out and *err. Returns the wrapper's status.
    int receive(const char *queue, std::string *data, std::string *out, std::string *err)
    {
        // Only the queue name is replaced; browse mode, get options, output style and descriptor
        // stay as the caller left them in p.
        p.queueName = queue;
        MQHOBJ hobj = 0;
        // gtest's ASSERT macros need a function returning void, so here a failed open is recorded
        // and the helper goes on.
        EXPECT_EQ(MQSeriesQOpenForInput(hconn, &hobj, &p), 0);
        // One byte more than the length passed below: the wrapper ends the data with a zero byte
        // at buf[length], which is index 1000 for a message that fills the buffer.
        char buf[1001];
        // Starts negative so that the check after a successful get proves the wrapper stored a
        // length.
        MQLONG length = -1;
        // Capturing begins after the open and ends before the close, so the compared text comes
        // from the receive alone.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = MQSeriesReceive(hconn, hobj, &p, buf, 1000, &length);
        *out = testing::internal::GetCapturedStdout();
        *err = testing::internal::GetCapturedStderr();
        // On any other status *data keeps its previous content, so callers check the status first.
        if (rc == 0) {
            EXPECT_GE(length, 0);
            EXPECT_EQ(buf[length], '\0');
            data->assign(buf, static_cast<size_t>(length));
        }
        // Reached on every status, so a failed get does not leave the queue open.
        MQSeriesQClose(hconn, &hobj, &p);
        return rc;
    }

    ArgParam p;
    MQHCONN hconn = 0;
};

// A dead-letter header in front of body, with the body's format next.
std::string dead_letter(const std::string &body, const char *nextFormat)
{
    MQDLH dlh = {MQDLH_DEFAULT};
    dlh.Reason = MQRC_Q_FULL;
    // Copies the nine letters without a terminator; the rest of the field keeps its default
    // content.
    memcpy(dlh.DestQName, "SOMEWHERE", 9);
    // MQ format names are blank-padded to exactly MQ_FORMAT_LENGTH characters and are not compared
    // as C strings, so the whole field is copied.
    memcpy(dlh.Format, nextFormat, MQ_FORMAT_LENGTH);
    // The length is given explicitly because the structure contains zero bytes, at which a plain
    // C-string conversion would stop.
    return std::string(reinterpret_cast<const char *>(&dlh), sizeof dlh) + body;
}

TEST_F(DriverMqi, TransmissionQueueMessageIsCutToItsBody)
{
    // Messages put to RQ are stored on XQ, where the queue manager places a transmission header in
    // front of the body.
    mqsc("DEFINE QLOCAL(XQ) USAGE(XMITQ)\nDEFINE QREMOTE(RQ) RNAME(TARGET) RQMNAME(OTHER) XMITQ(XQ)\n");
    put_direct("RQ", "hello");
    put_direct("RQ", "again");
    std::string data, out, err;

    // A browse leaves the headers in place.
    p.browseMode = 1;
    // Replaces the template's options altogether. Since a browse removes nothing, "hello" is still
    // there for the destructive get that follows.
    p.gmo.Options = MQGMO_BROWSE_FIRST | MQGMO_NO_WAIT;
    ASSERT_EQ(receive("XQ", &data, &out, &err), 0) << err;
    EXPECT_EQ(out, "");
    // The MQXQH takes 428 bytes: 104 of its own fields and a 324-byte version-1 MQMD. With "hello"
    // behind it the browse returns 433 bytes.
    ASSERT_EQ(data.size(), 428u + 5u);
    EXPECT_EQ(data.substr(428), "hello");
    EXPECT_EQ(data.substr(0, 4), "XQH ");

    // Drops browse mode, the browse options and the descriptor filled by the browse all at once.
    p = ARGPARAM_TEMPLATE;
    p.qmgrName = "QM1";
    ASSERT_EQ(receive("XQ", &data, &out, &err), 0) << err;
    EXPECT_EQ(out, "Cut Xmit Queue Header and message body MQMD\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(data, "hello");

    // In raw output the cut is not told.
    p.outputStyle = 1;
    // The previous get left its message's MsgId in the descriptor. MQGET selects on a MsgId that
    // is set, so it would look for "hello" again and miss "again".
    p.md = ARGPARAM_TEMPLATE.md;
    ASSERT_EQ(receive("XQ", &data, &out, &err), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(data, "again");
}

TEST_F(DriverMqi, DeadLetterMessageIsCutToItsBody)
{
    // All three messages are put first and are then taken in the order of putting, one by each
    // receive.
    put_direct("Q2", dead_letter("body", MQFMT_STRING), MQFMT_DEAD_LETTER_HEADER);
    put_direct("Q2", dead_letter("raw", MQFMT_STRING), MQFMT_DEAD_LETTER_HEADER);
    // Five bytes under a format that promises a 172-byte MQDLH.
    put_direct("Q2", "short", MQFMT_DEAD_LETTER_HEADER);
    std::string data, out, err;
    ASSERT_EQ(receive("Q2", &data, &out, &err), 0) << err;
    EXPECT_EQ(out, "Cut Dead Letter Header\n");
    EXPECT_EQ(data, "body");

    // Also told in raw output, on standard error there.
    p.outputStyle = 1;
    p.md = ARGPARAM_TEMPLATE.md;
    ASSERT_EQ(receive("Q2", &data, &out, &err), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Cut Dead Letter Header\n");
    EXPECT_EQ(data, "raw");

    // A message shorter than the header it names becomes empty.
    p.md = ARGPARAM_TEMPLATE.md;
    ASSERT_EQ(receive("Q2", &data, &out, &err), 0) << err;
    EXPECT_EQ(data, "");
}

TEST_F(DriverMqi, MdExtensionIsCutAloneAndAfterATransmissionHeader)
{
    // A message whose version-2 descriptor fields are not the defaults reaches a version-1
    // getter with an MQMDE in front of its body, and a transmission queue with the MQMDE
    // after the transmission header.
    mqsc("DEFINE QLOCAL(XQ) USAGE(XMITQ)\nDEFINE QREMOTE(RQ) RNAME(TARGET) RQMNAME(OTHER) XMITQ(XQ)\n");
    // The first two rows have the MQMDE directly before the body, the last two behind a
    // transmission header. Each pair runs once in normal and once in raw output, where nothing is
    // told on either stream.
    struct {
        const char *putQueue;
        const char *getQueue;
        const char *body;
        int outputStyle;
        const char *out;
    } const cases[] = {
        {"Q1", "Q1", "extended", 0, "Cut MQMDE Header\n"},
        {"Q1", "Q1", "quiet", 1, ""},
        {"RQ", "XQ", "remote", 0, "Cut Xmit Queue Header and message body MQMD\nCut MQMDE Header\n"},
        {"RQ", "XQ", "remote-raw", 1, ""},
    };
    for (const auto &c : cases) {
        ArgParam put = ARGPARAM_TEMPLATE;
        put.qmgrName = "QM1";
        put.queueName = c.putQueue;
        // MsgFlags is a version-2 field and is ignored in a version-1 descriptor. Left at its
        // default it would give the queue manager no reason to build an MQMDE.
        put.md.Version = MQMD_VERSION_2;
        put.md.MsgFlags = MQMF_SEGMENTATION_ALLOWED;
        MQHOBJ hobj = 0;
        ASSERT_EQ(MQSeriesQOpenForOutput(hconn, &hobj, &put), 0);
        ASSERT_EQ(MQSeriesPut(hconn, hobj, &put, c.body, static_cast<MQLONG>(strlen(c.body))), 0);
        ASSERT_EQ(MQSeriesQClose(hconn, &hobj, &put), 0);

        p = ARGPARAM_TEMPLATE;
        p.qmgrName = "QM1";
        p.outputStyle = c.outputStyle;
        std::string data, out, err;
        ASSERT_EQ(receive(c.getQueue, &data, &out, &err), 0) << err;
        EXPECT_EQ(out, c.out) << c.body;
        EXPECT_EQ(err, "") << c.body;
        // Both cuts must add up: for "remote" the stored message is 428 + 72 + 6 = 506 bytes, and
        // 6 are left.
        EXPECT_EQ(data, c.body);
    }
}

TEST_F(DriverMqi, EmptyQueueAndTruncation)
{
    std::string data, out, err;
    // An empty queue has its own status, 2, apart from the 3 that other failed calls return.
    EXPECT_EQ(receive("Q1", &data, &out, &err), 2);
    EXPECT_EQ(err, "no message available : Q1 CompCd=02 ReasonCd=2033\n");

    put_direct("Q1", "0123456789");
    p.queueName = "Q1";
    MQHOBJ hobj = 0;
    ASSERT_EQ(MQSeriesQOpenForInput(hconn, &hobj, &p), 0);
    // Filled with a letter so that the zero found in buf[4] must have been written by the wrapper;
    // the get is told of only four bytes.
    char buf[5] = {'x', 'x', 'x', 'x', 'x'};
    MQLONG length = 0;
    // Without this option MQGET would leave the too long message on the queue and report a
    // different reason. With it the get counts as successful, with warning 2079.
    p.gmo.Options |= MQGMO_ACCEPT_TRUNCATED_MSG;
    testing::internal::CaptureStderr();
    EXPECT_EQ(MQSeriesReceive(hconn, hobj, &p, buf, 4, &length), 0);
    // len is the full length of the message, 10, not the 4 bytes that fitted.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MQGET with warning : Q1 CompCd=01 ReasonCd=2079 len=10\n");
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(buf[4], '\0');
    MQSeriesQClose(hconn, &hobj, &p);
}

TEST_F(DriverMqi, DistributionListWithAFailingDestination)
{
    // Destinations are separated by commas; a queue manager may follow a name after a colon, as in
    // "NOSUCH2:NOQM" further down.
    p.objectRecSpec = "Q1,NOSUCH";
    // Object and response records exist only from version 2 of the MQOD and MQPMO on.
    p.od.Version = MQOD_VERSION_2;
    p.pmo.Version = MQPMO_VERSION_2;
    MQHOBJ hobj = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // One opened destination is enough for success, although the other is unknown (2085).
    ASSERT_EQ(MQSeriesQOpenForOutput(hconn, &hobj, &p), 0);
    EXPECT_EQ(MQSeriesPut(hconn, hobj, &p, "hello", 5), 0);
    EXPECT_EQ(MQSeriesQClose(hconn, &hobj, &p), 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // The prefix appears when the call's overall reason is MQRC_MULTIPLE_REASONS (2136), here
    // because the destinations ended with 0 and 2085.
    EXPECT_EQ(out, "MQRC_MULTIPLE_REASONS:MQOPEN for Q1() returned CompCode=0, Reason=0\n"
                   "MQRC_MULTIPLE_REASONS:MQOPEN for NOSUCH() returned CompCode=2, Reason=2085\n"
                   "MQRC_MULTIPLE_REASONS:MQPUT for Q1() returned CompCode=0, Reason=0\n"
                   "MQRC_MULTIPLE_REASONS:MQPUT for NOSUCH() returned CompCode=2, Reason=2085\n");
    EXPECT_EQ(err, "");
    // The records must last from the open to the close, as the put reports through them; the close
    // releases them and clears the count.
    EXPECT_EQ(p.destRecords, nullptr);
    EXPECT_EQ(p.destCount, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

TEST_F(DriverMqi, DistributionListPutResultByCompletionCode)
{
    // Each put starts from cleared response records, so its lines never show the open's
    // reasons; a put that reaches no destination (MQCC_FAILED) fails as a put to one queue,
    // a partly failed one (MQCC_WARNING) does not.
    struct {
        const char *name;
        const char *objects;
        const char *afterOpen;  // MQSC run between the open and the put
        MQLONG putOptions;
        const char *out;        // the put's lines
        const char *err;
        int status;
        int depth;              // of Q1 afterwards
    } const cases[] = {
        {"refused as a whole, records not filled", "Q1,NOSUCH", "",
         MQPMO_SYNCPOINT | MQPMO_NO_SYNCPOINT,
         "MQPUT for Q1() returned CompCode=0, Reason=0\n"
         "MQPUT for NOSUCH() returned CompCode=0, Reason=0\n",
         "MQPUT fail : CompCd=02 ReasonCd=2046\n", 3, 0},
        {"every destination with one reason", "Q1,Q2", "ALTER QLOCAL(Q1) PUT(DISABLED)\n"
         "ALTER QLOCAL(Q2) PUT(DISABLED)\n", MQPMO_NO_SYNCPOINT,
         "MQPUT for Q1() returned CompCode=2, Reason=2051\n"
         "MQPUT for Q2() returned CompCode=2, Reason=2051\n",
         "MQPUT fail : CompCd=02 ReasonCd=2051\n", 3, 0},
        {"every destination, reasons differ", "Q1,NOSUCH", "ALTER QLOCAL(Q1) PUT(DISABLED)\n",
         MQPMO_NO_SYNCPOINT,
         "MQRC_MULTIPLE_REASONS:MQPUT for Q1() returned CompCode=2, Reason=2051\n"
         "MQRC_MULTIPLE_REASONS:MQPUT for NOSUCH() returned CompCode=2, Reason=2085\n",
         "MQPUT fail : CompCd=02 ReasonCd=2136\n", 3, 0},
        {"some destinations", "Q1,NOSUCH", "", MQPMO_NO_SYNCPOINT,
         "MQRC_MULTIPLE_REASONS:MQPUT for Q1() returned CompCode=0, Reason=0\n"
         "MQRC_MULTIPLE_REASONS:MQPUT for NOSUCH() returned CompCode=2, Reason=2085\n",
         "", 0, 1},
    };
    for (const auto &c : cases) {
        // Undoes the previous row's ALTER and empties Q1, so each open succeeds and each depth
        // counts from zero.
        mqsc("ALTER QLOCAL(Q1) PUT(ENABLED)\nALTER QLOCAL(Q2) PUT(ENABLED)\nCLEAR QLOCAL(Q1)\n");
        ArgParam b = ARGPARAM_TEMPLATE;
        b.qmgrName = "QM1";
        b.queueName = "DL";
        b.objectRecSpec = c.objects;
        b.od.Version = MQOD_VERSION_2;
        b.pmo.Version = MQPMO_VERSION_2;
        MQHOBJ hobj = 0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(MQSeriesQOpenForOutput(hconn, &hobj, &b), 0) << c.name;
        // The open's own lines are thrown away; they are covered by the test above.
        testing::internal::GetCapturedStdout();
        if (c.afterOpen[0] != '\0')
            mqsc(c.afterOpen);
        // Set only now, so that the first row's contradictory syncpoint options are refused by the
        // put (2046) and not earlier. No destination is tried then, which is why its lines show
        // zeros beside status 3.
        b.pmo.Options = c.putOptions;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(MQSeriesPut(hconn, hobj, &b, "hello", 5), c.status) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.name;
        EXPECT_EQ(MQSeriesQClose(hconn, &hobj, &b), 0) << c.name;
        EXPECT_EQ(depth("Q1"), c.depth) << c.name;
    }
}

TEST_F(DriverMqi, DistributionListThatOpensNoDestinationFails)
{
    // Nothing is open and no handle came back: the open fails as for a single queue (the run
    // then ends), and the records are released.
    struct {
        const char *objects;
        const char *out;
        const char *err;
    } const cases[] = {
        {"NOSUCH1,NOSUCH2",
         "MQOPEN for NOSUCH1() returned CompCode=2, Reason=2085\n"
         "MQOPEN for NOSUCH2() returned CompCode=2, Reason=2085\n",
         "MQOPEN fail : QM1 DL CompCd=02 ReasonCd=2085\n"},
        {"NOSUCH1,NOSUCH2:NOQM",
         "MQRC_MULTIPLE_REASONS:MQOPEN for NOSUCH1() returned CompCode=2, Reason=2085\n"
         "MQRC_MULTIPLE_REASONS:MQOPEN for NOSUCH2(NOQM) returned CompCode=2, Reason=2087\n",
         "MQOPEN fail : QM1 DL CompCd=02 ReasonCd=2136\n"},
    };
    for (const auto &c : cases) {
        ArgParam b = ARGPARAM_TEMPLATE;
        b.qmgrName = "QM1";
        // Appears in the expected failure line as the queue name; the destinations come from
        // objectRecSpec.
        b.queueName = "DL";
        b.objectRecSpec = c.objects;
        b.od.Version = MQOD_VERSION_2;
        b.pmo.Version = MQPMO_VERSION_2;
        MQHOBJ hobj = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Two equal reasons become the call's own reason (2085, no prefix), while 2085 with 2087
        // becomes 2136 and the lines carry the prefix.
        EXPECT_EQ(MQSeriesQOpenForOutput(hconn, &hobj, &b), 3) << c.objects;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.objects;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.objects;
        EXPECT_EQ(b.destRecords, nullptr);
    }
    // The first case again through the program, which turns the wrapper's status 3 into exit
    // status 1.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "DL", "-or", "NOSUCH1,NOSUCH2", "MQOD_VERSION_2",
                            "MQPMO_VERSION_2", "-m", "x"});
    EXPECT_EQ(r.out, "MQOPEN for NOSUCH1() returned CompCode=2, Reason=2085\n"
                     "MQOPEN for NOSUCH2() returned CompCode=2, Reason=2085\n");
    EXPECT_EQ(r.err, "MQOPEN fail : QM1 DL CompCd=02 ReasonCd=2085\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(DriverMqi, CallbackRegistration)
{
    p.cbd.CallbackFunction = reinterpret_cast<MQPTR>(EventHandler);
    p.cbd.CallbackType = MQCBT_EVENT_HANDLER;
    p.cbOperation = MQOP_REGISTER;
    EXPECT_EQ(MQSeriesCB(hconn, &p), 0);
    // The wrapper passes the parameter block as the handler's area, so the block has to outlive
    // the registration; p does, being a fixture member.
    EXPECT_EQ(p.cbd.CallbackArea, &p);
}

TEST_F(DriverMqi, RefusedRegistrationEndsTheRun)
{
    // No -op: the operation 0 is refused by the queue manager.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x", "-cf", "EventHandler"});
    EXPECT_EQ(r.out, "");
    // Only the text before the first " : " is compared, leaving the completion and reason codes
    // out.
    EXPECT_EQ(r.err.substr(0, r.err.find(" : ")), "MQCB faild") << r.err;
    EXPECT_NE(r.err.find("\n!!! Callback fuction Resistration Fail QM1 !!!\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 1);

    // With -ca the refusal does not end the run at once: the elapsed time is printed and the
    // status is 3, yet nothing reaches Q1.
    RunResult ca = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x", "-cf", "EventHandler", "-ca"});
    EXPECT_EQ(mask_run(ca.out), "Elapsed time = <ELAPSED> sec\n");
    EXPECT_EQ(ca.err, r.err);
    EXPECT_EQ(ca.status, 3);
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverMqi, ReconnectionEventsAreShown)
{
    MQSeriesDisconn(&hconn, &p);  // the restart below would break the test's own connection
    // The program waits for this file between its open and its put, which holds it still while the
    // queue manager is restarted.
    const std::string startFile = qm.home() + "/go";
    const std::string outFile = qm.home() + "/events.out";
    const std::string conn = "127.0.0.1(" + std::to_string(port) + ")";
    pid_t pid = spawn_program(qm.bin("msgprobe"),
                              {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conn,
                               "MQCNO_RECONNECT", "-cf", "EventHandler", "-op", "MQOP_REGISTER",
                               "MQCBT_EVENT_HANDLER", "-sf", startFile, "-tr", "-ff"},
                              qm.run_options(), outFile);
    ASSERT_GT(pid, 0);
    // Reads the whole file anew on each call, since the program is still appending to it.
    auto output = [&outFile]() {
        std::ifstream f(outFile);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    auto wait_for = [&output](const std::string &text) {
        // Up to 30000 rounds with a 1 ms sleep, so at least 30 seconds before giving up.
        for (int i = 0; i < 30000; i++) {
            if (output().find(text) != std::string::npos)
                return true;
            usleep(1000);
        }
        return false;
    };
    // The restart may begin only once the queue is open; otherwise the events would fall among the
    // connect and open lines.
    ASSERT_TRUE(wait_for("MQOPEN stop")) << output();
    qm.stop_reconnect();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    // Kept for later instead of asserted here: the start file must be created and the program
    // waited for first, or a failure would leave it running.
    bool reconnected = wait_for("EVENT : Reconnected\n");
    { std::ofstream create(startFile); }
    int status = wait_program(pid, 0);
    // The reconnect delay varies from run to run, so its number is masked.
    std::string out = mask_regex(mask_run(output()), R"(Delay: \d+ms)", "Delay: <MS>ms");
    ASSERT_TRUE(reconnected) << out;
    // The handles stay hcon:1 and hobj:1 across the restart, so the put goes on without a new
    // connect or open.
    EXPECT_EQ(out,
              "[TIMESTAMP] MQCONNX start qmgr:QM1 Options:0x01000000\n"
              "[TIMESTAMP] MQCONNX stop hcon:1 qmgr:QM1 CompCd=00 ReasonCd=00\n"
              "[TIMESTAMP] MQCB start hcon:1\n"
              "[TIMESTAMP] MQCB stop hcon:1 CompCd=00 ReasonCd=00\n"
              "[TIMESTAMP] MQOPEN start hcon:1 ObjectName:Q1 ObjectQMgrName: Options:0x00000010\n"
              "[TIMESTAMP] MQOPEN stop hcon:1 hobj:1 ObjectName:Q1 ObjectQMgrName: CompCd=00 ReasonCd=00\n"
              "[TIMESTAMP] EVENT : Reconnecting (Delay: <MS>ms)\n"
              "[TIMESTAMP] EVENT : Reconnected\n"
              "[TIMESTAMP] 1: message length: 5 put message: hello\n"
              "[TIMESTAMP] MQPUT start hcon:1 hobj:1 Options:0x00000000\n"
              "[TIMESTAMP] MQPUT stop hcon:1 hobj:1 CompCd=00 ReasonCd=00\n"
              "[TIMESTAMP] MQCLOSE start hcon:1 hobj:1 Options:0x00000000\n"
              "[TIMESTAMP] MQCLOSE stop hcon:1 hobj:-1 CompCd=00 ReasonCd=00\n"
              "[TIMESTAMP] MQDISC start hcon:1\n"
              "[TIMESTAMP] MQDISC stop hcon:-1 CompCd=00 ReasonCd=00\n"
              "Elapsed time = <ELAPSED> sec\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

} // namespace
