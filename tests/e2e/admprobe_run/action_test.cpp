// admprobe's action commands against a real queue manager, each with its success line and its
// effect seen by other programs; MQSC from -s and from a file; a stopped command server and a
// reply that never comes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/admprobe_run/admprobe_support.h"

namespace {

using AdmAction = AdmRun;

// Runs the action commands through adm(), compares stdout and exit status with exact text, then
// looks for the effect through a second route: msgprobe for puts and gets, depth() for the message
// count, or another admprobe inquiry for the state of an object. AdmAction is an alias of AdmRun,
// so SetUp creates and starts QM1 and defines an empty APP.Q before each test. Commands that are
// refused, or that get no reply, print their reason codes on stdout and are expected to end with
// status 255. Tests that need a queue manager in an unusual state bring it about first with mqsc()
// or qmgrctl.
TEST_F(AdmAction, PutAndGetInhibitAndEnable)
{
    RunResult r = adm({"put", "disable", "-qm", "QM1", "-q", "APP.Q"});
    EXPECT_EQ(r.out, "Put Disabled : APP.Q\n");
    EXPECT_EQ(r.status, 0);
    // The msgprobe() helper does not check the exit status, so a refused put comes back as an
    // ordinary result and its reason is read from stderr.
    RunResult put = msgprobe({"-qm", "QM1", "-q", "APP.Q", "-m", "x"});
    EXPECT_NE(put.err.find("MQPUT fail : APP.Q CompCd=02 ReasonCd=2051"), std::string::npos)
        << put.err;

    EXPECT_EQ(adm({"put", "enable", "-qm", "QM1", "-q", "APP.Q"}).out, "Put Enabled : APP.Q\n");
    // The result is dropped because depth() is the check: 3 also shows that the refused put above
    // left nothing on the queue.
    msgprobe({"-qm", "QM1", "-q", "APP.Q", "-m", "x", "-n", "3"});
    EXPECT_EQ(depth(), 3);

    // Here the word disable follows the -qm pair, while the put commands have it before, so both
    // positions must be accepted.
    EXPECT_EQ(adm({"get", "-qm", "QM1", "disable", "-q", "APP.Q"}).out, "Get Disabled : APP.Q\n");
    // PUT must still read ENABLED: inhibiting gets may not touch the put attribute.
    EXPECT_EQ(adm({"que", "-qm", "QM1", "-q", "APP.Q", "GET", "PUT"}).out,
              "1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL) GET(DISABLED) PUT(ENABLED)\n");
    RunResult get = msgprobe({"-qm", "QM1", "-q", "APP.Q"});
    EXPECT_NE(get.err.find("ReasonCd=2016"), std::string::npos) << get.err;
    EXPECT_EQ(adm({"get", "enable", "-qm", "QM1", "-q", "APP.Q"}).out, "Get Enabled : APP.Q\n");
    // Without -m msgprobe gets instead of puts. One message goes, so 3 becomes 2; had the refused
    // get above removed one as well, the depth would be 1.
    msgprobe({"-qm", "QM1", "-q", "APP.Q"});
    EXPECT_EQ(depth(), 2);
}

TEST_F(AdmAction, ClearQueue)
{
    msgprobe({"-qm", "QM1", "-q", "APP.Q", "-m", "x", "-n", "4"});
    // Without messages on the queue the later check for depth 0 would prove nothing, so the test
    // stops here if the puts did not arrive.
    ASSERT_EQ(depth(), 4);
    RunResult r = adm({"clr", "-qm", "QM1", "-q", "APP.Q"});
    EXPECT_EQ(r.out, "Clear Queue Success. Queue Name : APP.Q\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth(), 0);
    // mqExecuteRC is the same 3008 for the refused listener and channel commands below; the reason
    // that tells the cases apart is mqCommandRC, 2085 for this unknown queue.
    RunResult missing = adm({"clr", "-qm", "QM1", "-q", "NO.SUCH"});
    EXPECT_EQ(missing.out, "MQExecute : Command Server Error. mqExecuteCC=[2], "
                           "mqExecuteRC=[3008], mqCommandCC=[2], mqCommandRC=[2085]\n");
    EXPECT_EQ(missing.status, 255);
}

TEST_F(AdmAction, PingQueueManager)
{
    RunResult r = adm({"pngm", "-qm", "QM1"});
    EXPECT_EQ(r.out, "Ping Queue Manager Success. Queue Manager : QM1\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(AdmAction, StartAndStopListener)
{
    // The fixture's own listener already uses port, so this one needs a number of its own. The
    // expected status line and both connection names below are built from it.
    const int lport = QmFixture::free_port();
    mqsc("DEFINE LISTENER(APP.LSN) TRPTYPE(TCP) CONTROL(MANUAL) PORT(" + std::to_string(lport) +
         ")\n");
    RunResult start = adm({"stalsn", "-qm", "QM1", "-ln", "APP.LSN"});
    EXPECT_EQ(start.out, "Listener Start Success. Listener Name : APP.LSN\n");
    EXPECT_EQ(start.status, 0);
    // The words are given as STATUS, PORT, CONTROL but printed as STATUS, CONTROL, PORT: the
    // output keeps its own column order, not that of the arguments.
    EXPECT_EQ(adm({"lsst", "-qm", "QM1", "-ln", "APP.LSN", "STATUS", "PORT", "CONTROL"}).out,
              "1: LISTENER(APP.LSN) STATUS(RUNNING) CONTROL(MANUAL) PORT(" +
                  std::to_string(lport) + ")\n");
    // The new listener takes client connections.
    passwd("admin", "adm1n");
    // The final true runs admprobec. conname() would not do here, since it names the fixture's
    // port and would leave the new listener untested.
    RunResult client = adm({"pngm", "-qm", "QM1", "-x", "127.0.0.1(" + std::to_string(lport) + ")",
                            "-cu", "admin", "-cp", "adm1n"},
                           true);
    EXPECT_EQ(client.out, "Ping Queue Manager Success. Queue Manager : QM1\n");

    RunResult stop = adm({"stplsn", "-qm", "QM1", "-ln", "APP.LSN"});
    EXPECT_EQ(stop.out, "Listener Stop Success. Listener Name : APP.LSN\n");
    EXPECT_EQ(stop.status, 0);
    // A stopped listener has no status entry to show, so the inquiry itself fails with 3250
    // instead of printing a line with another STATUS.
    RunResult gone = adm({"lsst", "-qm", "QM1", "-ln", "APP.LSN"});
    EXPECT_EQ(gone.out, "MQExecute : Command Server Error. mqExecuteCC=[2], mqExecuteRC=[3008], "
                        "mqCommandCC=[2], mqCommandRC=[3250]\n");
    EXPECT_EQ(gone.status, 255);
    // The same connection name worked before the stop. The text names SYSTEM.DEF.SVRCONN although
    // no -ch is given, and it ends with two newlines where the command server error has one.
    RunResult refused =
        adm({"pngm", "-qm", "QM1", "-x", "127.0.0.1(" + std::to_string(lport) + ")"}, true);
    EXPECT_EQ(refused.out, "MQ connect fail. QMgr=[QM1] Channel=[SYSTEM.DEF.SVRCONN] "
                           "Connection=[127.0.0.1(" + std::to_string(lport) +
                               ")] CompCode=[2], ReasonCode=[2538]\n\n");
}

TEST_F(AdmAction, ChannelCommands)
{
    mqsc("DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN)\n");
    // Ends at the open bracket so that each case appends its own reason, as in error + "4032]\n".
    const std::string error = "MQExecute : Command Server Error. mqExecuteCC=[2], "
                              "mqExecuteRC=[3008], mqCommandCC=[2], mqCommandRC=[";
    // A command the queue manager refuses fails the run.
    RunResult none = adm({"sta", "-qm", "QM1", "-c", "NO.SUCH"});
    EXPECT_EQ(none.out, error + "4032]\n");
    EXPECT_EQ(none.status, 255);
    // Has to run before the start below, while the channel is defined but has never been started;
    // 4064 is the answer expected in that state.
    RunResult inactive = adm({"stp", "-qm", "QM1", "-c", "APP.SVRCONN"});
    EXPECT_EQ(inactive.out, error + "4064]\n");
    EXPECT_EQ(inactive.status, 255);
    RunResult start = adm({"sta", "-qm", "QM1", "-c", "APP.SVRCONN"});
    EXPECT_EQ(start.out, "Channel Start Success. Channel Name : APP.SVRCONN\n");
    EXPECT_EQ(start.status, 0);
    // The start just succeeded, yet a ping of this SVRCONN channel is still expected to be
    // refused, with 3034.
    RunResult ping = adm({"ping", "-qm", "QM1", "-c", "APP.SVRCONN", "-l", "64"});
    EXPECT_EQ(ping.out, error + "3034]\n");
    EXPECT_EQ(ping.status, 255);

    // A sender channel's sequence number and in-doubt state.
    mqsc("DEFINE QLOCAL(QM2) USAGE(XMITQ)\n"
         "DEFINE CHANNEL(TO.QM2) CHLTYPE(SDR) CONNAME('127.0.0.1(1)') XMITQ(QM2)\n");
    // TO.QM2 is never started, so nothing has to listen at its CONNAME. Its transmission queue QM2
    // is defined first because the channel names it.
    RunResult reset = adm({"rst", "-qm", "QM1", "-c", "TO.QM2", "-n", "5"});
    EXPECT_EQ(reset.out, "Channel Reset Success. Channel Name : TO.QM2\n");
    EXPECT_EQ(reset.status, 0);
    // Both words must succeed one after the other on the same channel, although it has sent
    // nothing.
    for (const char* word : {"commit", "backout"}) {
        RunResult resolve = adm({"rslv", "-qm", "QM1", "-c", "TO.QM2", word});
        EXPECT_EQ(resolve.out, "Channel Resolve Success. Channel Name : TO.QM2\n");
        EXPECT_EQ(resolve.status, 0);
    }
    EXPECT_EQ(adm({"rst", "-qm", "QM1", "-c", "NO.SUCH"}).out, error + "4032]\n");
}

TEST_F(AdmAction, MqscStringAndFile)
{
    // A command given with -s is answered without the "MQSC Command [n]" heading that -f prints
    // before each command.
    RunResult s = adm({"mqsc", "-qm", "QM1", "-s", "DISPLAY QLOCAL(APP.Q) CURDEPTH"});
    EXPECT_EQ(s.out, "1: QMS2001I: Queue details.\n"
                     "   QUEUE(APP.Q)                            TYPE(QLOCAL)\n"
                     "   CURDEPTH(0)\n\n");
    EXPECT_EQ(s.status, 0);

    const std::string file = qm.home() + "/cmds.mqsc";
    // The lines cover the reader's cases: a comment, a continuation with +, a closing semicolon,
    // an empty line, a leading blank, and a + with nothing after it. The temporary stream is
    // closed at the end of this statement, so the file is complete before admprobe opens it.
    std::ofstream(file) << "* set-up of the file test\n"
                           "DEFINE QLOCAL(APP.F) +\n"
                           "  DESCR('from a file') ;\n"
                           "\n"
                           "DISPLAY QLOCAL(APP.F) DESCR\n"
                           " DISPLAY QLOCAL(NO.SUCH)\n"
                           "ALTER QLOCAL(APP.F) +\n";
    RunResult f = adm({"mqsc", "-qm", "QM1", "-f", file});
    // The two DEFINE lines are joined with a single blank and lose the + and the semicolon. The
    // comment and the empty line are not counted, so the first DISPLAY is number 2.
    EXPECT_EQ(f.out, "\nMQSC Command [1] : DEFINE QLOCAL(APP.F) DESCR('from a file')\n\n"
                     "1: QMS1001I: Queue APP.F defined.\n\n"
                     "\nMQSC Command [2] : DISPLAY QLOCAL(APP.F) DESCR\n\n"
                     "1: QMS2001I: Queue details.\n"
                     "   QUEUE(APP.F)                            TYPE(QLOCAL)\n"
                     "   DESCR(from a file)\n\n"
                     "\nMQSC Command [3] : DISPLAY QLOCAL(NO.SUCH)\n\n"
                     "MQExecute : Command Server Error. mqExecuteCC=[2], mqExecuteRC=[3008], "
                     "mqCommandCC=[2], mqCommandRC=[3008]\n");
    // The failing command fails the run; the dangling last command was never sent.
    EXPECT_EQ(f.status, 255);
    // The definition made by command 1 stays in place although command 3 failed the run.
    EXPECT_EQ(adm({"que", "-qm", "QM1", "-q", "APP.F", "DESCR"}).out,
              "1: QUEUE(APP.F) QSGDISP(QMGR) TYPE(QLOCAL) DESCR(from a file)\n");

    // A missing file is reported twice, on stdout and on stderr. The stderr text is searched from
    // ": fopen()" on, so whatever stands before it is not checked.
    RunResult missing = adm({"mqsc", "-qm", "QM1", "-f", qm.home() + "/none.mqsc"});
    EXPECT_EQ(missing.out, "MQSC File(" + qm.home() + "/none.mqsc) Not Found.\n\n");
    EXPECT_NE(missing.err.find(": fopen() failed. file name=" + qm.home() + "/none.mqsc\n"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.status, 255);
}

TEST_F(AdmAction, LongMqscLineIsOneCommand)
{
    // Longer than any line buffer: still one command, never two.
    const std::string command = "DISPLAY QLOCAL(APP.Q)" + std::string(3000, ' ') + "CURDEPTH";
    const std::string file = qm.home() + "/long.mqsc";
    std::ofstream(file) << command << "\n";
    RunResult r = adm({"mqsc", "-qm", "QM1", "-f", file});
    // The command is 21 + 3000 + 8 = 3029 characters long and is echoed with its blanks intact. A
    // single heading, and CURDEPTH(0) in the answer, show that the word at the far end arrived
    // with the rest.
    EXPECT_EQ(r.out, "\nMQSC Command [1] : " + command + "\n\n"
                     "1: QMS2001I: Queue details.\n"
                     "   QUEUE(APP.Q)                            TYPE(QLOCAL)\n"
                     "   CURDEPTH(0)\n\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(AdmAction, StoppedCommandServer)
{
    RunOptions opts = qm.run_options();
    RunResult ctl;
    // No AdmRun helper wraps cmdserver, so qmgrctl is run directly. Launch and exit status are
    // both asserted, because with the server still running the expectations below would not apply.
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"cmdserver", "stop", "QM1"}, opts, &ctl), 0);
    ASSERT_EQ(ctl.status, 0) << ctl.out << ctl.err;
    RunResult r = adm({"que", "-qm", "QM1", "-q", "APP.Q"});
    EXPECT_EQ(r.out, "MQExecute : Command Server is not started.CompCode=[2], ReasonCode=[2322]\n\n");
    EXPECT_EQ(r.status, 255);
    // Repeats go on after a failed run.
    RunResult rc = adm({"pngm", "-qm", "QM1", "-rc", "2"});
    EXPECT_EQ(rc.out, "MQExecute : Command Server is not started.CompCode=[2], ReasonCode=[2322]\n\n"
                      "MQExecute : Command Server is not started.CompCode=[2], ReasonCode=[2322]\n\n");
    // The ping that follows is the check that commands are answered again once the server is back.
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"cmdserver", "start", "QM1"}, opts, &ctl), 0);
    EXPECT_EQ(adm({"pngm", "-qm", "QM1"}).status, 0);
}

TEST_F(AdmAction, ReplyThatNeverComes)
{
    // Replies cannot be put to the reply queue, so none arrives within the wait.
    mqsc("ALTER QMODEL(SYSTEM.DEFAULT.MODEL.QUEUE) PUT(DISABLED)\n");
    // The command server is running here, so the run ends with 2033 from the get and not with the
    // 2322 of the previous test. -wi 1 keeps the wait short.
    RunResult r = adm({"pngm", "-qm", "QM1", "-wi", "1"});
    EXPECT_EQ(r.out,
              "MQExecute : Message Get Fail(no msg available).CompCode=[2], ReasonCode=[2033]\n\n");
    EXPECT_EQ(r.status, 255);
}

} // namespace
