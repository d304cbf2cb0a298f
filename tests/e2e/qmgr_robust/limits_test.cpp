// Client limits of the queue manager against clients that hold it: a stream that drips bytes
// or asks for work before connecting is ended at its deadline or at once; caps on sessions
// that have not connected, per peer and in total; IBM's MAXINST and MAXINSTC; and the
// authentication failure delay.
#include "qmgr/wire/frame.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/tcp.h"
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int connect_tcp(int port)
{
    WireHostPort to;
    to.host = "127.0.0.1";
    to.port = port;
    std::string err;
    int refused = 0;
    return wire_connect_tcp(to, WireLocalAddress(), &err, &refused);
}

// Waits up to limit for the server to end the stream (end of file or reset). Bytes the
// server sends first are read and dropped. Returns whether it ended.
bool ended_within(int fd, std::chrono::milliseconds limit)
{
    auto end = Clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[256];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

// Connects again and again (a few times at most) until the queue manager refuses a stream at
// once: the streams held before may still wait in the listen backlog, not counted yet.
bool one_more_is_refused(int port)
{
    for (int i = 0; i < 20; i++) {
        int fd = connect_tcp(port);
        if (fd < 0) return false;
        bool ended = ended_within(fd, std::chrono::milliseconds(500));
        close(fd);
        if (ended) return true;
    }
    return false;
}

class Limits : public ::testing::Test {
protected:
    QmFixture qm;
    int port = 0;
    void start(const std::vector<std::string>& args)
    {
        port = QmFixture::free_port();
        ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
        ASSERT_EQ(qm.start("QM1", args), 0) << qm.error();
    }
    std::vector<std::string> client() const
    {
        return {"-x", "localhost(" + std::to_string(port) + ")", "-ch", "SYSTEM.DEF.SVRCONN"};
    }
    RunResult msgprobe(std::vector<std::string> args, const std::vector<std::string>& extra = {})
    {
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r;
        run_program(qm.bin("msgprobe"), args, qm.run_options(), &r);
        return r;
    }
    void mqsc(const std::string& script)
    {
        RunOptions o = qm.run_options();
        o.input = script;
        RunResult r;
        ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, o, &r), 0);
        ASSERT_EQ(r.status, 0) << r.out;
    }
};

// A client that sends a byte now and then never completes a frame: the deadline counts from
// the accept, not from the last byte.
TEST_F(Limits, SlowDripIsEndedAtTheConnectDeadline)
{
    start({"--connect-deadline", "0.5"});
    int fd = connect_tcp(port);
    ASSERT_GE(fd, 0);
    bool ended = false;
    auto began = Clock::now();
    for (int i = 0; i < 100 && !ended; i++) {
        char byte = 0;
        if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
        ended = ended_within(fd, 100ms);
    }
    if (!ended) ended = ended_within(fd, 100ms);
    EXPECT_TRUE(ended);
    EXPECT_LT(Clock::now() - began, 8s);
    close(fd);
    EXPECT_NE(qm.log().find("session from 127.0.0.1 ended: no completed connect within the deadline"),
              std::string::npos)
        << qm.log();
}

// Any request but a connect (or an event channel) before connecting ends the stream unanswered.
TEST_F(Limits, RequestsBeforeAConnectEndTheStream)
{
    start({});
    for (uint32_t code : {WIRE_OPEN, WIRE_INQ, WIRE_CMIT, WIRE_DISC}) {
        int fd = connect_tcp(port);
        ASSERT_GE(fd, 0);
        WireWriter w;
        wire_begin(&w, code, 1);
        ASSERT_EQ(wire_write_all(fd, wire_finish(&w)), WIRE_OK);
        WireInput in;
        in.fd = fd;
        WireHeader h;
        std::span<const uint8_t> payload;
        EXPECT_EQ(wire_read_frame(&in, &h, &payload), WIRE_EOF) << wire_code_name(code);
        close(fd);
    }
}

// Streams that do not connect are capped, per peer address and in total; a refused one ends
// at once, and once they are gone a real client connects again.
TEST_F(Limits, UnconnectedSessionsAreCapped)
{
    start({"--max-unconnected", "3", "--max-unconnected-per-peer", "2"});
    std::vector<int> held;
    for (int i = 0; i < 2; i++) {
        int fd = connect_tcp(port);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
    }
    // Held streams stay open; the next one from the same address is refused, a real client too.
    for (int fd : held) EXPECT_FALSE(ended_within(fd, 200ms));
    EXPECT_TRUE(one_more_is_refused(port));
    RunResult refused = msgprobe({"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-br"}, client());
    EXPECT_NE(refused.status, 2) << refused.err;
    for (int fd : held) close(fd);
    RunResult r;
    for (int i = 0; i < 100; i++) {
        r = msgprobe({"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-br"}, client());
        if (r.status == 2) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(qm.log().find("client 127.0.0.1 refused: too many of its sessions have not connected"), std::string::npos)
        << qm.log();
}

TEST_F(Limits, TotalOfUnconnectedSessionsIsCapped)
{
    start({"--max-unconnected", "2", "--max-unconnected-per-peer", "100"});
    int a = connect_tcp(port), b = connect_tcp(port);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_FALSE(ended_within(a, 200ms));
    EXPECT_TRUE(one_more_is_refused(port));
    close(a);
    close(b);
    EXPECT_NE(qm.log().find("client 127.0.0.1 refused: too many sessions that have not connected"), std::string::npos);
}

// MAXINST and MAXINSTC: one more instance than the channel allows is refused with
// MQRC_CHANNEL_NOT_AVAILABLE while the first runs.
TEST_F(Limits, ChannelInstanceLimits)
{
    start({});
    mqsc("DEFINE QLOCAL(Q1)\n");
    for (const char* limits : {"MAXINST(1) MAXINSTC(999999999)", "MAXINST(999999999) MAXINSTC(1)"}) {
        SCOPED_TRACE(limits);
        mqsc(std::string("ALTER CHANNEL(SYSTEM.DEF.SVRCONN) CHLTYPE(SVRCONN) ") + limits + "\n");
        std::vector<std::string> waiter = {"-qm", "QM1", "-q", "Q1", "-r", "MQGMO_WAIT", "-wi", "30000"};
        std::vector<std::string> c = client();
        waiter.insert(waiter.end(), c.begin(), c.end());
        // The waiter and a probe race for the one instance: a waiter that lost is started
        // again, until a probe is refused while the waiter runs.
        pid_t pid = spawn_program(qm.bin("msgprobe"), waiter, qm.run_options(), "");
        ASSERT_GT(pid, 0);
        // The waiter must hold the instance before the second client tries: otherwise the
        // second one may connect first and the waiter is the one refused.
        const std::string waiterStarted = "pid " + std::to_string(pid) + ", application 'msgprobe'";
        for (int i = 0; i < 1000 && qm.log().find(waiterStarted) == std::string::npos; i++)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(qm.log().find(waiterStarted), std::string::npos) << qm.log();
        RunResult r;
        bool refused = false;
        for (int i = 0; i < 200 && !refused; i++) {
            if (wait_program(pid, 1) != -1) {
                pid = spawn_program(qm.bin("msgprobe"), waiter, qm.run_options(), "");
                ASSERT_GT(pid, 0);
            }
            r = msgprobe({"-qm", "QM1", "-q", "Q1", "-br"}, client());
            refused = r.err.find("CompCd=02 ReasonCd=2537") != std::string::npos;
            if (!refused) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(refused) << r.err;
        kill(pid, SIGKILL);
        wait_program(pid, 0);
    }
    EXPECT_NE(qm.log().find("runs its maximum of 1 instances (MAXINST)"), std::string::npos);
    EXPECT_NE(qm.log().find("runs its maximum of 1 instances for one client (MAXINSTC)"), std::string::npos);
}

// A wrong password is answered only after the failure delay; a right one is not delayed.
TEST_F(Limits, FailedAuthenticationIsAnsweredAfterTheDelay)
{
    start({"--fail-delay", "0.6"});
    RunOptions o = qm.run_options();
    o.input = "Right-Pw-1\n";
    RunResult pw;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"passwd", "QM1", "alice", "--stdin"}, o, &pw), 0);
    ASSERT_EQ(pw.status, 0) << pw.err;
    std::vector<std::string> base = {"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-br", "-cu", "alice",
                                     "MQCNO_VERSION_5", "MQCSP_AUTH_USER_ID_AND_PWD"};
    auto began = Clock::now();
    RunResult bad = msgprobe(base, {"-cp", "Wrong-Pw-1", "-x", "localhost(" + std::to_string(port) + ")", "-ch",
                                    "SYSTEM.DEF.SVRCONN"});
    auto took = Clock::now() - began;
    EXPECT_NE(bad.err.find("ReasonCd=2035"), std::string::npos) << bad.err;
    EXPECT_GE(took, 550ms);
    RunResult good = msgprobe(base, {"-cp", "Right-Pw-1", "-x", "localhost(" + std::to_string(port) + ")", "-ch",
                                     "SYSTEM.DEF.SVRCONN"});
    EXPECT_EQ(good.status, 2) << good.err;
}

}  // namespace
