// Client bindings end to end: msgprobe and the MQI over TCP to a real qmgrd started on a port
// the system handed out. Put and get with a client channel definition and with MQSERVER; the
// failures of a wrong, stopped or missing channel, a wrong or missing password and a listener
// that is not there; listeners and channel instances as MQSC shows them; a queue manager
// restarted under a reconnecting client (which reconnects after a stop only when the stop says so,
// and always after a crash); and 200 connections at once.
#include "qmgr/wire/ctl_request.h"
#include "tests/support/qm_fixture.h"

#include <cmqc.h>
#include <cmqcfc.h>
#include <cmqxc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <time.h>
#include <vector>

namespace {

// A started queue manager QM1 with its default listener on a free port and a queue Q1.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // MQSERVER defines a client channel for connections that bring no definition of their own.
        // A value inherited from the shell could therefore redirect the plain MQCONN that
        // RefusedConnectionsMakeAuthorityEvents makes from this process.
        unsetenv("MQSERVER");
        // The port has to be known before create(), which receives it for the listener, and
        // conname() is built from the same number. A fatal failure in SetUp() makes the framework
        // skip the test body.
        port_ = QmFixture::free_port();
        ASSERT_GT(port_, 0);
        ASSERT_EQ(qm_.create("QM1", 0, port_), 0) << qm_.error();
        ASSERT_EQ(qm_.start(), 0) << qm_.error();
        mqsc("DEFINE QLOCAL(Q1)\n");
    }

    // Runs MQSC; returns its reply text. Fails the test when the exchange fails.
    std::string mqsc(const std::string& script, int expectFailed = 0)
    {
        // Two results are checked apart: the return value tells whether the exchange itself
        // worked, and failed counts the commands that were refused. A test that expects one
        // refusal, such as stopping a stopped listener, passes 1. Both checks are non-fatal, so
        // the reply still reaches the caller.
        std::string reply, err;
        int failed = 0;
        EXPECT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
        EXPECT_EQ(failed, expectFailed) << reply;
        return reply;
    }

    // Gives the host(port) form of an MQ connection name; with port_ 5000 it is localhost(5000).
    // Tests also append it to MQSERVER values and to comma-separated connection name lists.
    std::string conname() const { return "localhost(" + std::to_string(port_) + ")"; }

    // Runs msgprobe with the arguments and extra environment entries.
    RunResult msgprobe(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        // Works on a copy of the fixture's run options, so an extra entry such as MQSERVER or
        // MQCLNTCF reaches this one child and not the later runs.
        RunOptions o = qm_.run_options();
        o.env.insert(o.env.end(), env.begin(), env.end());
        RunResult r;
        EXPECT_EQ(run_program(qm_.bin("msgprobe"), args, o, &r), 0) << r.err;
        // Time stamps and the elapsed time differ from run to run. Masking them lets a test
        // compare the whole output with put_lines(); err is left as it came.
        r.out = mask_elapsed(mask_log_stamps(r.out));
        return r;
    }

    // Current depth of Q1.
    int depth()
    {
        std::string reply = mqsc("DISPLAY QSTATUS(Q1) CURDEPTH\n");
        size_t at = reply.find("CURDEPTH(");
        // "CURDEPTH(" has 9 characters, so atoi starts at the first digit and stops at the
        // parenthesis: "CURDEPTH(12)" gives 12. Without the attribute the result is -1, which
        // keeps a poll such as depth() < 3 going and matches no expected depth.
        return at == std::string::npos ? -1 : atoi(reply.c_str() + at + 9);
    }

    // Writes a client configuration file and returns the MQCLNTCF entry naming it.
    std::string client_ini(const std::string& channelsStanza)
    {
        // Each call overwrites the same file, so a test has one client configuration at a time.
        // The stream is closed on return, hence the file is complete before the caller starts
        // msgprobe with the returned entry.
        std::string path = qm_.home() + "/mqclient.ini";
        std::ofstream f(path);
        f << "CHANNELS:\n" << channelsStanza;
        return "MQCLNTCF=" + path;
    }

    // Puts 40 messages from msgprobe while the queue manager restarts under it; checks the
    // event lines and that every put succeeded.
    void reconnect_across_restart(const char* stanza, const char* option);

    QmFixture qm_;
    int port_ = 0;
};

// The put lines msgprobe prints for n messages "hello", then the elapsed time.
std::string put_lines(int n, const char* verb = "put message:")
{
    // Fits only runs with the text "hello", since the length 5 is fixed here. Numbering starts at
    // 1, and the placeholders are those left by the masking in msgprobe(): put_lines(1) gives one
    // line with "1: message length: 5 put message: hello" and then the elapsed line.
    std::string s;
    for (int i = 1; i <= n; i++)
        s += "[TIMESTAMP] " + std::to_string(i) + ": message length: 5 " + verb + " hello\n";
    return s + "Elapsed time = <ELAPSED> sec\n";
}

// A connection of this process over a client channel definition.
struct ClientConn {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    // The constructor has no return value, so a test must look at rc before it uses h.
    MQLONG cc = 0, rc = 0;
    // A thread can hold one non-shared connection to a queue manager. Tests that connect a second
    // time on the same thread, or use the handle from another thread, therefore pass
    // MQCNO_HANDLE_SHARE_BLOCK.
    ClientConn(const std::string& conname, const char* channel = "SYSTEM.DEF.SVRCONN", MQLONG options = 0)
    {
        MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
        // Both names are cut to the size of their field and copied without a terminator; the bytes
        // after them keep what the MQCD initializer put there.
        memcpy(cd.ChannelName, channel, strnlen(channel, sizeof cd.ChannelName));
        memcpy(cd.ConnectionName, conname.data(), std::min(conname.size(), sizeof cd.ConnectionName));
        MQCNO cno = {MQCNO_DEFAULT};
        // ClientConnPtr belongs to version 2 of MQCNO. With version 1 the definition would be
        // ignored and the connection would not use this channel.
        cno.Version = MQCNO_VERSION_2;
        cno.ClientConnPtr = &cd;
        cno.Options = options;
        char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
        MQCONNX(name, &cno, &h, &cc, &rc);
    }
    ~ClientConn()
    {
        // MQRC_ALREADY_CONNECTED comes with a warning and the handle the thread already had.
        // Disconnecting it here would end a connection that belongs to another object.
        if (cc != MQCC_FAILED && rc != MQRC_ALREADY_CONNECTED)
            MQDISC(&h, &cc, &rc);
    }
};

// Returns MQHO_UNUSABLE_HOBJ when the open fails, with the reason in *rc, which must not be null.
// Callers leave the handle open, because the MQDISC in ~ClientConn closes the connection's
// objects.
MQHOBJ open_q1(MQHCONN h, MQLONG options, MQLONG* rc)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, "Q1", 2);
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQLONG cc;
    MQOPEN(h, &od, options, &o, &cc, rc);
    return o;
}

// Puts outside syncpoint, so the message can be got at once and nothing has to be committed. The
// cast is needed because MQPUT takes a non-const buffer, although it only reads it. The result is
// the reason code.
MQLONG put_text(MQHCONN h, MQHOBJ o, const std::string& text)
{
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    MQPUT(h, o, &md, &pmo, static_cast<MQLONG>(text.size()), const_cast<char*>(text.data()), &cc, &rc);
    return rc;
}

// Gets one message, waiting up to waitMs. Returns the reason; *text receives the data.
MQLONG get_text(MQHCONN h, MQHOBJ o, int waitMs, std::string* text)
{
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    // The wait option is set only for a positive waitMs. With 0 an empty queue answers
    // MQRC_NO_MSG_AVAILABLE at once, which is how the read-back loop of the two hundred
    // connections ends.
    gmo.Options = MQGMO_NO_SYNCPOINT | (waitMs > 0 ? MQGMO_WAIT : 0);
    gmo.WaitInterval = waitMs;
    char buf[256];
    MQLONG len = 0, cc, rc;
    MQGET(h, o, &md, &gmo, sizeof buf, buf, &len, &cc, &rc);
    // For a message longer than buf, len is the full message length and not what was copied, so it
    // is used only after MQRC_NONE. After another reason *text becomes empty and does not keep the
    // previous message.
    if (text != nullptr)
        text->assign(buf, rc == MQRC_NONE ? static_cast<size_t>(len) : 0);
    return rc;
}

// Sleeps one step of a bounded poll loop.
void poll_step()
{
    // One step is 10 ms, so the loops of 3000 steps give up after about 30 s plus the time their
    // MQSC queries take. The checks after a loop decide whether the test passes.
    struct timespec ts = {0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
}

TEST_F(ClientTest, PutAndGetWithClientChannelDefinition)
{
    // The put names no channel and the get names SYSTEM.DEF.SVRCONN, so both msgprobe's default
    // and an explicit channel are covered.
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "2", "-x", conname()});
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(put.out, put_lines(2));
    EXPECT_EQ(put.err, "");
    RunResult get = msgprobe({"-qm", "QM1", "-q", "Q1", "-n", "2", "-x", conname(), "-ch", "SYSTEM.DEF.SVRCONN"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, put_lines(2, "get message :"));
    EXPECT_EQ(depth(), 0);
    // The connections were client channel instances: the log names the channel and the peer.
    EXPECT_NE(qm_.log().find("client 127.0.0.1 port "), std::string::npos);
    EXPECT_NE(qm_.log().find(" on channel 'SYSTEM.DEF.SVRCONN'"), std::string::npos);
}

TEST_F(ClientTest, PutAndGetWithMqserver)
{
    // MQSERVER holds channel/transport/connection name. No -x is passed, so the variable alone
    // makes msgprobe a client. The output would look the same over local bindings; the log line is
    // what proves that a channel was used.
    std::string server = "MQSERVER=SYSTEM.DEF.SVRCONN/TCP/" + conname();
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello"}, {server});
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(put.out, put_lines(1));
    RunResult get = msgprobe({"-qm", "QM1", "-q", "Q1"}, {server});
    EXPECT_EQ(get.out, put_lines(1, "get message :"));
    EXPECT_NE(qm_.log().find("on channel 'SYSTEM.DEF.SVRCONN'"), std::string::npos);
}

TEST_F(ClientTest, ConnectionNameListIsTriedInOrder)
{
    // Nothing is expected to listen on this port, so the first entry of the list fails and the
    // client has to go on to the second. A depth of 1 then shows that the message was put once.
    int dead = QmFixture::free_port();
    std::string list = "localhost(" + std::to_string(dead) + ")," + conname();
    // The local address, with a port of its own, is where the connection comes from.
    int localPort = QmFixture::free_port();
    std::string local = "127.0.0.1(" + std::to_string(localPort) + ")";
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", list, "-la", local});
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(put.out, put_lines(1));
    EXPECT_EQ(depth(), 1);
    EXPECT_NE(qm_.log().find("client 127.0.0.1 port " + std::to_string(localPort) + " on channel"), std::string::npos)
        << qm_.log();
    // A local address this machine does not have: nothing can be reached from it.
    RunResult bad = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "-la", "192.0.2.1"});
    EXPECT_EQ(bad.status, 1);
    // 2538 is MQRC_HOST_NOT_AVAILABLE, the reason a dead port gives too: a client that cannot use
    // its local address reports the host as not reachable.
    EXPECT_EQ(bad.err, "MQCONNX fail : QM1 CompCd=02 ReasonCd=2538\n!!! Queue Manager Connect Fail QM1 !!!\n");
}

// Connection failures: the arguments, the extra environment, the reason in the failure line.
struct ConnFailCase {
    // Besides labelling failures, this text selects the queue manager name: the loop compares it
    // with "another queue manager's name". Changing that wording in one place only would make the
    // case connect to QM1.
    const char* what;
    std::vector<std::string> args;   // "@" stands for the listener's connection name
    std::vector<std::string> env;
    // The cases with -x expect MQCONNX, because a channel definition is passed in the call; those
    // with nothing but MQSERVER expect the plain MQCONN.
    const char* call;                // MQCONN or MQCONNX
    int reason;
};

TEST_F(ClientTest, ConnectionFailuresGiveIbmReasonCodes)
{
    mqsc("DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN)\n");
    int dead = QmFixture::free_port();
    std::string deadName = "localhost(" + std::to_string(dead) + ")";
    const ConnFailCase cases[] = {
        {"unknown channel", {"-x", "@", "-ch", "NO.SUCH.CHANNEL"}, {}, "MQCONNX", MQRC_UNKNOWN_CHANNEL_NAME},
        {"not a SVRCONN channel", {"-x", "@", "-ch", "SYSTEM.DEF.SENDER"}, {}, "MQCONNX", MQRC_CHANNEL_CONFIG_ERROR},
        {"nothing listening", {"-x", deadName}, {}, "MQCONNX", MQRC_HOST_NOT_AVAILABLE},
        {"nothing listening, MQSERVER", {}, {"MQSERVER=SYSTEM.DEF.SVRCONN/TCP/" + deadName}, "MQCONN",
         MQRC_HOST_NOT_AVAILABLE},
        {"malformed MQSERVER", {}, {"MQSERVER=SYSTEM.DEF.SVRCONN"}, "MQCONN", MQRC_CLIENT_CONN_ERROR},
        {"another queue manager's name", {"-x", "@"}, {}, "MQCONNX", MQRC_Q_MGR_NAME_ERROR},
    };
    for (const ConnFailCase& c : cases) {
        // The QM2 case still reaches QM1's listener through "@", so it is the name that is refused
        // and not the network that fails.
        std::vector<std::string> args = {"-qm", std::string(c.what) == "another queue manager's name" ? "QM2" : "QM1",
                                         "-q", "Q1", "-m", "hello"};
        for (const std::string& a : c.args)
            args.push_back(a == "@" ? conname() : a);
        RunResult r = msgprobe(args, c.env);
        const std::string qm = args[1];
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, std::string(c.call) + " fail : " + qm + " CompCd=02 ReasonCd=" + std::to_string(c.reason) +
                             "\n!!! Queue Manager Connect Fail " + qm + " !!!\n")
            << c.what;
    }
    // Each run was told to put a message, so an empty queue shows that none of them got past its
    // failed connect.
    EXPECT_EQ(depth(), 0);
}

TEST_F(ClientTest, AuthenticationNeedsTheRightPassword)
{
    RunOptions o = qm_.run_options();
    o.input = "s3cret-Pw\n";
    RunResult pw;
    // Once a user has a password, a client without credentials is refused as well, which the "no
    // password" case relies on. Tests that set no password connect without one. The return value
    // tells that the program ran, pw.status how it ended.
    ASSERT_EQ(run_program(qm_.bin("qmgrctl"), {"passwd", "QM1", "alice", "--stdin"}, o, &pw), 0);
    ASSERT_EQ(pw.status, 0) << pw.err;
    // MQCNO points to the user id and password through a field that came with its version 5, hence
    // the extra argument for every case.
    std::vector<std::string> base = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "MQCNO_VERSION_5"};
    // The unknown user brings the right password, so the name alone causes that refusal. Without
    // MQCSP_AUTH_USER_ID_AND_PWD the two values are given but not presented for authentication.
    // The four refusals share one reason, so a client cannot tell which part was wrong.
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        int reason;  // 0: connects
    } cases[] = {
        {"right password", {"-cu", "alice", "-cp", "s3cret-Pw", "MQCSP_AUTH_USER_ID_AND_PWD"}, 0},
        {"wrong password", {"-cu", "alice", "-cp", "wrong-Pw", "MQCSP_AUTH_USER_ID_AND_PWD"}, MQRC_NOT_AUTHORIZED},
        {"unknown user", {"-cu", "mallory", "-cp", "s3cret-Pw", "MQCSP_AUTH_USER_ID_AND_PWD"}, MQRC_NOT_AUTHORIZED},
        {"no password", {}, MQRC_NOT_AUTHORIZED},
        {"no authentication type", {"-cu", "alice", "-cp", "s3cret-Pw"}, MQRC_NOT_AUTHORIZED},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = msgprobe(args);
        if (c.reason == 0) {
            EXPECT_EQ(r.status, 0) << c.what << r.err;
            EXPECT_EQ(r.out, put_lines(1)) << c.what;
        } else {
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_EQ(r.err, "MQCONNX fail : QM1 CompCd=02 ReasonCd=" + std::to_string(c.reason) +
                                 "\n!!! Queue Manager Connect Fail QM1 !!!\n")
                << c.what;
        }
    }
    // Local bindings still connect without a password.
    RunResult local = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello"});
    EXPECT_EQ(local.status, 0) << local.err;
    std::string log = qm_.log();
    EXPECT_NE(log.find("authentication failed for user 'alice' from 127.0.0.1 (failure 1 in a row)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("authentication failed for user 'mallory' from 127.0.0.1"), std::string::npos);
    EXPECT_NE(log.find("no user id and password from 127.0.0.1"), std::string::npos);
    // No password in any log line, right or wrong.
    EXPECT_EQ(log.find("s3cret-Pw"), std::string::npos);
    EXPECT_EQ(log.find("wrong-Pw"), std::string::npos);
}

// A refused connection makes a Not Authorized event (type 1) under AUTHOREV, naming the user,
// the application and its channel; none while AUTHOREV is disabled.
TEST_F(ClientTest, RefusedConnectionsMakeAuthorityEvents)
{
    // The queue is in place before both refusals. That the first of them leaves no event is then
    // due to AUTHOREV alone and not to a missing queue.
    mqsc("DEFINE QLOCAL(SYSTEM.ADMIN.QMGR.EVENT)\n");
    RunOptions po = qm_.run_options();
    po.input = "s3cret-Pw\n";
    RunResult pw;
    ASSERT_EQ(run_program(qm_.bin("qmgrctl"), {"passwd", "QM1", "alice", "--stdin"}, po, &pw), 0);
    ASSERT_EQ(pw.status, 0) << pw.err;
    std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "MQCNO_VERSION_5",
                                     "-cu", "mallory", "-cp", "guess-Pw", "MQCSP_AUTH_USER_ID_AND_PWD"};
    EXPECT_EQ(msgprobe(args).status, 1);
    mqsc("ALTER QMGR AUTHOREV(ENABLED)\n");
    EXPECT_EQ(msgprobe(args).status, 1);

    char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    MQCONN(name, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQOD od = {MQOD_DEFAULT};
    strncpy(od.ObjectName, "SYSTEM.ADMIN.QMGR.EVENT", sizeof od.ObjectName);
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQOPEN(h, &od, MQOO_INPUT_SHARED, &o, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::vector<std::vector<uint8_t>> events;
    for (;;) {
        // MQGET writes the message's MsgId and CorrelId into the descriptor, and by default those
        // fields select the next message. Without a fresh MQMD the second get would look for the
        // first message again. No wait is set, so the event must be on the queue before msgprobe
        // has ended.
        MQMD md = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = MQGMO_NO_SYNCPOINT;
        std::vector<uint8_t> buf(4096);
        MQLONG len = 0;
        MQGET(h, o, &md, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &rc);
        if (rc != MQRC_NONE) break;
        EXPECT_EQ(std::string(md.Format, 8), std::string(MQFMT_EVENT, 8));
        buf.resize(static_cast<size_t>(len));
        events.push_back(buf);
    }
    // The loop stops at the first reason other than MQRC_NONE. This check makes sure it was an
    // empty queue and not, for example, an event too long for the buffer.
    EXPECT_EQ(rc, MQRC_NO_MSG_AVAILABLE);
    MQCLOSE(h, &o, MQCO_NONE, &cc, &rc);
    MQDISC(&h, &cc, &rc);
    ASSERT_EQ(events.size(), 1u) << "AUTHOREV was disabled for the first";

    // The event's structures, walked by their lengths: integers and strings by parameter id.
    const std::vector<uint8_t>& d = events[0];
    ASSERT_GE(d.size(), sizeof(MQCFH));
    MQCFH hdr;
    memcpy(&hdr, d.data(), sizeof hdr);
    EXPECT_EQ(hdr.Type, MQCFT_EVENT);
    EXPECT_EQ(hdr.Command, MQCMD_Q_MGR_EVENT);
    EXPECT_EQ(hdr.CompCode, MQCC_WARNING);
    EXPECT_EQ(hdr.Reason, MQRC_NOT_AUTHORIZED);
    std::map<MQLONG, MQLONG> ints;
    std::map<MQLONG, std::string> strs;
    size_t off = sizeof(MQCFH);
    int count = 0;
    // Reads a 32-bit integer in native byte order at offset k. The caller must make sure that k +
    // 4 bytes lie inside the event.
    auto at = [&d](size_t k) {
        MQLONG v;
        memcpy(&v, d.data() + k, 4);
        return v;
    };
    while (off + 16 <= d.size()) {
        MQLONG type = at(off), len = at(off + 4), id = at(off + 8);
        // A length of 0 would keep the walk on the same structure, and one beyond the remaining
        // bytes would lead outside the event, so the length is checked before anything after the
        // first 12 bytes is used. An integer structure has 16 bytes with its value at 12.
        ASSERT_TRUE(len >= 16 && static_cast<size_t>(len) <= d.size() - off);
        if (type == MQCFT_INTEGER) ints[id] = at(off + 12);
        if (type == MQCFT_STRING) {
            // In a string structure the length of the text is at offset 16 and the text at 20.
            // Trailing blanks are padding and go, so a blank-padded "QM1" compares equal to "QM1".
            std::string v(reinterpret_cast<const char*>(d.data() + off + 20), static_cast<size_t>(at(off + 16)));
            while (!v.empty() && v.back() == ' ') v.pop_back();
            strs[id] = v;
        }
        off += static_cast<size_t>(len);
        count++;
    }
    EXPECT_EQ(off, d.size());
    EXPECT_EQ(count, hdr.ParameterCount);
    // The map's operator[] inserts 0 or an empty string for an absent id, so a missing parameter
    // shows up as a failed comparison.
    EXPECT_EQ(ints[MQIACF_REASON_QUALIFIER], MQRQ_CONN_NOT_AUTHORIZED);
    EXPECT_EQ(strs[MQCA_Q_MGR_NAME], "QM1");
    EXPECT_EQ(strs[MQCACF_USER_IDENTIFIER], "mallory");
    EXPECT_EQ(strs[MQCACF_CSP_USER_IDENTIFIER], "mallory");
    EXPECT_EQ(strs[MQCACH_CHANNEL_NAME], "SYSTEM.DEF.SVRCONN");
    EXPECT_EQ(strs[MQCACH_CONNECTION_NAME], "127.0.0.1");
    EXPECT_FALSE(strs[MQCACF_APPL_NAME].empty());
    // The password is nowhere in it.
    EXPECT_EQ(std::string(d.begin(), d.end()).find("guess-Pw"), std::string::npos);
}

TEST_F(ClientTest, StatusOfListenersAndChannelInstances)
{
    ClientConn c(conname());
    ASSERT_EQ(c.rc, MQRC_NONE);
    std::string ls = mqsc("DISPLAY LSSTATUS(*) PORT STATUS\n");
    EXPECT_NE(ls.find("LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)"), std::string::npos) << ls;
    EXPECT_NE(ls.find("PORT(" + std::to_string(port_) + ")"), std::string::npos) << ls;
    EXPECT_NE(ls.find("STATUS(RUNNING)"), std::string::npos) << ls;
    // Asked before c makes another call, because MSGS(1) below holds only while the connect is all
    // that the instance has carried.
    std::string ch = mqsc("DISPLAY CHSTATUS(SYSTEM.DEF.SVRCONN) CONNAME STATUS MSGS\n");
    EXPECT_NE(ch.find("CHANNEL(SYSTEM.DEF.SVRCONN)"), std::string::npos) << ch;
    EXPECT_NE(ch.find("CONNAME(127.0.0.1)"), std::string::npos) << ch;
    EXPECT_NE(ch.find("STATUS(RUNNING)"), std::string::npos) << ch;
    EXPECT_NE(ch.find("MSGS(1)"), std::string::npos) << ch;  // the connect itself
    // Stopping the listener refuses new clients; the running instance goes on.
    mqsc("STOP LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)\n");
    ClientConn refused(conname(), "SYSTEM.DEF.SVRCONN", MQCNO_HANDLE_SHARE_BLOCK);
    EXPECT_EQ(refused.rc, MQRC_HOST_NOT_AVAILABLE);
    MQLONG rc;
    MQHOBJ o = open_q1(c.h, MQOO_OUTPUT, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(put_text(c.h, o, "x"), MQRC_NONE);
    // A listing without any running listener does not count as a failed command here, whereas
    // stopping a listener that is not running does.
    std::string none = mqsc("DISPLAY LSSTATUS(*)\n");
    EXPECT_EQ(none.find("LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)"), std::string::npos) << none;
    mqsc("STOP LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)\n", 1);  // not running
    mqsc("START LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)\n");
    ClientConn again(conname(), "SYSTEM.DEF.SVRCONN", MQCNO_HANDLE_SHARE_BLOCK);
    EXPECT_EQ(again.rc, MQRC_NONE);
}

TEST_F(ClientTest, StoppedChannelEndsInstancesAndRefusesClients)
{
    ClientConn c(conname());
    ASSERT_EQ(c.rc, MQRC_NONE);
    MQLONG rc;
    MQHOBJ o = open_q1(c.h, MQOO_OUTPUT, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    mqsc("STOP CHANNEL(SYSTEM.DEF.SVRCONN)\n");
    // The queue was opened before the stop, so this put shows a working instance being cut off and
    // not an open being refused.
    EXPECT_EQ(put_text(c.h, o, "x"), MQRC_CONNECTION_BROKEN);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "MQCONNX fail : QM1 CompCd=02 ReasonCd=2537\n!!! Queue Manager Connect Fail QM1 !!!\n");
    // A channel without instances cannot be stopped (it is not active).
    mqsc("STOP CHANNEL(SYSTEM.DEF.SVRCONN)\n", 1);
    // START CHANNEL lets clients in again.
    EXPECT_NE(mqsc("START CHANNEL(SYSTEM.DEF.SVRCONN)\n").find("QMS1010I: Channel SYSTEM.DEF.SVRCONN start requested."),
              std::string::npos);
    ClientConn again(conname(), "SYSTEM.DEF.SVRCONN", MQCNO_HANDLE_SHARE_BLOCK);
    EXPECT_EQ(again.rc, MQRC_NONE);
    // STATUS(INACTIVE) ends the instances but leaves the channel startable by the next client;
    // the keywords' values are checked before anything is done.
    mqsc("STOP CHANNEL(SYSTEM.DEF.SVRCONN) MODE(SOFTLY)\n", 1);
    mqsc("STOP CHANNEL(SYSTEM.DEF.SVRCONN) PRIORITY(HIGH)\n", 1);
    // The two refused commands must have left the instance alone: had either ended it, this stop
    // would find the channel without instances and fail too.
    mqsc("STOP CHANNEL(SYSTEM.DEF.SVRCONN) MODE(FORCE) STATUS(INACTIVE)\n");
    MQLONG rc2;
    open_q1(again.h, MQOO_OUTPUT, &rc2);
    EXPECT_EQ(rc2, MQRC_CONNECTION_BROKEN);
    // Connects without a START CHANNEL in between, which is the difference from the plain STOP
    // CHANNEL above, after which clients got reason 2537.
    ClientConn third(conname(), "SYSTEM.DEF.SVRCONN", MQCNO_HANDLE_SHARE_BLOCK);
    EXPECT_EQ(third.rc, MQRC_NONE);
}

TEST_F(ClientTest, GetWaitIsWokenByAPutAndEndedByTheQueueManagerGoingAway)
{
    ClientConn getter(conname(), "SYSTEM.DEF.SVRCONN", MQCNO_HANDLE_SHARE_BLOCK);
    ASSERT_EQ(getter.rc, MQRC_NONE);
    MQLONG rc;
    MQHOBJ in = open_q1(getter.h, MQOO_INPUT_SHARED, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // -1 is no MQ reason code, so a thread that stored nothing is noticed. text is a plain string
    // and may be read only after the join.
    std::atomic<MQLONG> got{-1};
    std::string text;
    // The getter's instance counts the bytes it received: once the get request is in, it waits.
    auto received = [this] {
        std::string ch = mqsc("DISPLAY CHSTATUS(SYSTEM.DEF.SVRCONN) BYTSRCVD\n");
        size_t at = ch.find("BYTSRCVD(");
        return at == std::string::npos ? -1L : atol(ch.c_str() + at + 9);
    };
    // Taken before the thread starts. Otherwise the get request could already be in the count, and
    // the loop below would wait for a change that does not come.
    long before = received();
    ASSERT_GT(before, 0);
    std::thread waiter([&] { got = get_text(getter.h, in, 30000, &text); });
    for (int i = 0; i < 3000 && received() == before; i++)
        poll_step();
    {
        ClientConn putter(conname());
        ASSERT_EQ(putter.rc, MQRC_NONE);
        MQHOBJ out = open_q1(putter.h, MQOO_OUTPUT, &rc);
        EXPECT_EQ(put_text(putter.h, out, "wake up"), MQRC_NONE);
    }
    waiter.join();
    EXPECT_EQ(got.load(), MQRC_NONE);
    EXPECT_EQ(text, "wake up");
    before = received();
    // The first get left MQRC_NONE in got. The 60 s wait makes sure the stop ends this one, since
    // a get that timed out would return MQRC_NO_MSG_AVAILABLE.
    std::thread waiter2([&] { got = get_text(getter.h, in, 60000, nullptr); });
    for (int i = 0; i < 3000 && received() == before; i++)
        poll_step();
    EXPECT_EQ(qm_.stop_now(), 0);
    waiter2.join();
    EXPECT_EQ(got.load(), MQRC_CONNECTION_BROKEN);
}

// Splits msgprobe's output into its event lines and the rest.
void split_events(const std::string& out, std::vector<std::string>* events, std::string* rest)
{
    // Event lines can fall between put lines, so they are taken out and rest can be compared with
    // put_lines(). What precedes "EVENT : ", such as a time stamp, is dropped. Both outputs are
    // appended to and should start empty.
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("EVENT : ");
        if (at != std::string::npos)
            events->push_back(line.substr(at));
        else
            *rest += line + "\n";
    }
}

// Runs msgprobe in a thread while the test acts on the queue manager.
struct Background {
    // join() must run before the object goes out of scope, because destroying a joinable
    // std::thread ends the process. The thread writes r, so r may be read only after join().
    std::thread t;
    RunResult r;
    void start(std::vector<std::string> args, std::vector<std::string> env, const QmFixture* qm)
    {
        RunOptions o = qm->run_options();
        o.env.insert(o.env.end(), env.begin(), env.end());
        std::string bin = qm->bin("msgprobe");
        t = std::thread([this, bin, args, o] { run_program(bin, args, o, &r); });
    }
    void join()
    {
        t.join();
        r.out = mask_elapsed(mask_log_stamps(r.out));
    }
};

TEST_F(ClientTest, ReconnectingClientGoesOnPuttingAcrossARestart)
{
    // Reconnection asked for by the application, then by the client configuration's default.
    struct Case {
        const char* stanza;
        // With a null option msgprobe is not asked to reconnect, so DefRecon=YES in the stanza has
        // to bring it about.
        const char* option;
    } cases[] = {{"ReconDelay=(200,0)\n", "MQCNO_RECONNECT"}, {"ReconDelay=(200,0)\nDefRecon=YES\n", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stanza);
        // Messages left by the previous case would satisfy the depth() < 3 poll at once, and the
        // stop could come before the new client had put anything.
        mqsc("CLEAR QLOCAL(Q1)\n");
        reconnect_across_restart(c.stanza, c.option);
    }
}

void ClientTest::reconnect_across_restart(const char* stanza, const char* option)
{
    std::string ini = client_ini(stanza);
    std::vector<std::string> args = {"-qm", "QM1", "-q",         "Q1", "-m", "hello", "-n",
                                     "40",  "-i",  "50",         "-x", conname(), "-cf", "EventHandler",
                                     "-op", "MQOP_REGISTER", "MQCBT_EVENT_HANDLER"};
    if (option != nullptr)
        args.push_back(option);
    Background bg;
    bg.start(args, {ini}, &qm_);
    // Three messages on the queue prove that the client is connected and putting, so the stop hits
    // it in the middle of its 40 puts.
    for (int i = 0; i < 3000 && depth() < 3; i++)
        poll_step();
    ASSERT_EQ(qm_.stop_reconnect(), 0);
    ASSERT_EQ(qm_.start(), 0) << qm_.error();
    bg.join();
    EXPECT_EQ(bg.r.status, 0) << bg.r.err;
    EXPECT_EQ(bg.r.err, "");
    std::vector<std::string> events;
    std::string rest;
    split_events(bg.r.out, &events, &rest);
    EXPECT_EQ(rest, put_lines(40));
    ASSERT_GE(events.size(), 2u) << bg.r.out;
    // All events but the last are attempts. Their number depends on how long the restart takes, so
    // only their text is checked; ReconDelay=(200,0) has no random part, which makes it exactly
    // 200 ms.
    for (size_t i = 0; i + 1 < events.size(); i++)
        EXPECT_EQ(events[i], "EVENT : Reconnecting (Delay: 200ms)");
    EXPECT_EQ(events.back(), "EVENT : Reconnected");
    // The puts after the restart reached the new queue manager (non-persistent ones before it
    // were lost with it).
    EXPECT_GT(depth(), 0);
}

TEST_F(ClientTest, ReconnectionGivesUpAfterItsTimeout)
{
    // With about 300 ms between attempts and a limit of one second, the client tries a few times
    // and gives up. The queue manager is not started again, so no attempt can succeed.
    std::string ini = client_ini("ReconDelay=(300,0)\nMQReconnectTimeout=1\n");
    Background bg;
    bg.start({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "100", "-i", "50", "-x", conname(), "MQCNO_RECONNECT",
              "-cf", "EventHandler", "-op", "MQOP_REGISTER", "MQCBT_EVENT_HANDLER"},
             {ini}, &qm_);
    for (int i = 0; i < 3000 && depth() < 2; i++)
        poll_step();
    ASSERT_EQ(qm_.stop_reconnect(), 0);
    bg.join();
    std::vector<std::string> events;
    std::string rest;
    split_events(bg.r.out, &events, &rest);
    ASSERT_GE(events.size(), 2u) << bg.r.out;
    for (size_t i = 0; i + 1 < events.size(); i++)
        EXPECT_EQ(events[i], "EVENT : Reconnecting (Delay: 300ms)");
    EXPECT_EQ(events.back(), "EVENT : Reconnection failed");
    // 2548 is MQRC_RECONNECT_FAILED.
    EXPECT_NE(bg.r.err.find("ReasonCd=2548"), std::string::npos) << bg.r.err;
}

TEST_F(ClientTest, OnlyAStopWithReconnectOrAnUnexpectedEndMakesClientsReconnect)
{
    // A quiesce time-out of 1 s, so that a controlled stop ends the connections it let run.
    ASSERT_EQ(qm_.stop(), 0);
    ASSERT_EQ(qm_.start("QM1", {"-t", "1"}), 0) << qm_.error();
    struct Case {
        // The loop recognises "kill -9" by this text, since its option list is empty just like
        // that of the controlled stop.
        const char* what;
        std::vector<std::string> stop;  // qmgrctl stop's options; empty: kill -9
        int reconnects;
        std::vector<std::string> firstEvents;  // before any reconnection events
        // 2202 is MQRC_CONNECTION_QUIESCING, which a controlled stop gives to a call while the
        // connection still exists; 2009 is MQRC_CONNECTION_BROKEN after an immediate stop. The
        // event's 2161 is MQRC_Q_MGR_QUIESCING.
        const char* reason;                    // the failing call's reason when it does not reconnect
    } cases[] = {
        {"controlled", {}, 0, {"EVENT : Reason(2161)", "EVENT : Connection Broken"}, "ReasonCd=2202"},
        {"immediate", {"--immediate"}, 0, {"EVENT : Connection Broken"}, "ReasonCd=2009"},
        {"controlled, reconnect", {"--reconnect"}, 1, {"EVENT : Reason(2161)"}, nullptr},
        {"immediate, reconnect", {"--immediate", "--reconnect"}, 1, {}, nullptr},
        {"kill -9", {}, 1, {}, nullptr},
    };
    std::string ini = client_ini("ReconDelay=(200,0)\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mqsc("CLEAR QLOCAL(Q1)\n");
        Background bg;
        bg.start({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "60", "-i", "50", "-x", conname(), "MQCNO_RECONNECT",
                  "-cf", "EventHandler", "-op", "MQOP_REGISTER", "MQCBT_EVENT_HANDLER"},
                 {ini}, &qm_);
        for (int i = 0; i < 3000 && depth() < 3; i++)
            poll_step();
        if (std::string(c.what) == "kill -9") {
            ASSERT_EQ(qm_.kill9(), 0);
        } else {
            std::vector<std::string> args = {"stop", "QM1"};
            args.insert(args.end(), c.stop.begin(), c.stop.end());
            RunResult ctl;
            ASSERT_EQ(run_program(qm_.bin("qmgrctl"), args, qm_.run_options(), &ctl), 0);
            EXPECT_EQ(ctl.status, 0) << ctl.err;
            EXPECT_EQ(ctl.out, "Queue manager QM1 stopped.\n");
            qm_.wait();
        }
        // A client that does not reconnect has to end by itself, so it is joined while the queue
        // manager is down. A reconnecting one can finish its puts only after the start and is
        // joined then; the next case needs the queue manager running either way.
        if (!c.reconnects)
            bg.join();
        ASSERT_EQ(qm_.start("QM1", {"-t", "1"}), 0) << qm_.error();
        if (c.reconnects)
            bg.join();
        std::vector<std::string> events;
        std::string rest;
        split_events(bg.r.out, &events, &rest);
        ASSERT_GE(events.size(), c.firstEvents.size()) << bg.r.out;
        EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + c.firstEvents.size()), c.firstEvents)
            << bg.r.out;
        std::vector<std::string> later(events.begin() + c.firstEvents.size(), events.end());
        if (c.reconnects) {
            EXPECT_EQ(bg.r.status, 0) << bg.r.err;
            EXPECT_EQ(rest, put_lines(60));
            ASSERT_GE(later.size(), 2u) << bg.r.out;
            for (size_t i = 0; i + 1 < later.size(); i++)
                EXPECT_EQ(later[i], "EVENT : Reconnecting (Delay: 200ms)");
            EXPECT_EQ(later.back(), "EVENT : Reconnected");
        } else {
            EXPECT_NE(bg.r.status, 0);
            EXPECT_TRUE(later.empty()) << bg.r.out;
            // reason is null for the reconnecting cases, so it may be used only in this branch.
            EXPECT_NE(bg.r.err.find(c.reason), std::string::npos) << bg.r.err;
        }
    }
}

TEST_F(ClientTest, BrokenConnectionWithoutReconnectionReachesHandlerAndNextCall)
{
    Background bg;
    bg.start({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "100", "-i", "50", "-x", conname(), "-cf",
              "EventHandler", "-op", "MQOP_REGISTER", "MQCBT_EVENT_HANDLER"},
             {}, &qm_);
    for (int i = 0; i < 3000 && depth() < 2; i++)
        poll_step();
    ASSERT_EQ(qm_.stop_now(), 0);
    bg.join();
    std::vector<std::string> events;
    std::string rest;
    split_events(bg.r.out, &events, &rest);
    // Comparing the whole list shows that no "Reconnecting" event came: this client asked for no
    // reconnection and has no configuration file.
    EXPECT_EQ(events, std::vector<std::string>{"EVENT : Connection Broken"}) << bg.r.out;
    EXPECT_NE(bg.r.err.find("ReasonCd=2009"), std::string::npos) << bg.r.err;
}

TEST_F(ClientTest, TwoHundredConnectionsAtOnceLoseAndDoubleNothing)
{
    // msgprobe's own threads, each with its connection.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "5", "-ni", "200", "-x", conname()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 200 connections with 5 messages each make 1000.
    EXPECT_EQ(depth(), 1000);
    mqsc("CLEAR QLOCAL(Q1)\n");
    // This process's threads, each message unique, all read back once.
    const int threads = 200, each = 5;
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        // t is captured by value because the loop changes it while the threads start; the rest is
        // shared by reference and outlives them, as the pool is joined below.
        pool.emplace_back([&, t] {
            ClientConn c(conname());
            MQLONG rc;
            // After a failed connect the open is skipped and the unusable handle stands for both
            // failures, counted once below.
            MQHOBJ o = c.rc == MQRC_NONE ? open_q1(c.h, MQOO_OUTPUT, &rc) : MQHO_UNUSABLE_HOBJ;
            for (int i = 0; i < each && o != MQHO_UNUSABLE_HOBJ; i++)
                if (put_text(c.h, o, std::to_string(t) + "." + std::to_string(i)) != MQRC_NONE)
                    failures++;
            if (o == MQHO_UNUSABLE_HOBJ)
                failures++;
        });
    }
    for (std::thread& t : pool)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    ClientConn reader(conname());
    MQLONG rc;
    MQHOBJ in = open_q1(reader.h, MQOO_INPUT_SHARED, &rc);
    std::set<std::string> seen;
    std::string text;
    int got = 0;
    while (get_text(reader.h, in, 0, &text) == MQRC_NONE) {
        got++;
        seen.insert(text);
    }
    // got finds lost messages and seen finds doubled ones. If one message were lost and another
    // came twice, got would still be 1000 but seen would hold 999.
    EXPECT_EQ(got, threads * each);
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * each));
}

}  // namespace
