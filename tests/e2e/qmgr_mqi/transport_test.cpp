// The queue manager's transport against clients that misbehave, speaking the frame format
// directly over its Unix socket and its TCP listener: administration never over TCP, small
// limits before a connect, a refused connect ends its stream, event channels need their key
// and never touch another connection when they end, names from a client cannot write log lines,
// thousands of streams come and go without leaking, a client that does not read cannot hold up
// a controlled stop; and the client library's own bounds (inquiry arrays, message size).
#include "qmgr/wire/ctl_request.h"
#include "qmgr/wire/frame.h"
#include "qmgr/wire/paths.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/tcp.h"
#include "tests/support/qm_fixture.h"

#include <cmqc.h>
#include <cmqxc.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <cstring>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// One stream speaking frames directly. Reads wait at most 30 seconds (a guard, so that a wrong
// server fails the test instead of hanging it).
struct Raw {
    int fd = -1;
    WireInput in;
    uint32_t seq = 0;
    std::vector<uint8_t> payload;  // of the last frame read

    explicit Raw(int connected) : fd(connected)
    {
        in.fd = fd;
        struct timeval tv = {30, 0};
        if (fd >= 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Raw()
    {
        if (fd >= 0)
            close(fd);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    int send(WireWriter* w) { return wire_write_all(fd, wire_finish(w)); }
    // Reads one frame into payload. Returns a WireStatus (WIRE_EOF: the server ended the stream).
    int recv()
    {
        WireHeader h;
        std::span<const uint8_t> p;
        int st = wire_read_frame(&in, &h, &p);
        if (st == WIRE_OK)
            payload.assign(p.begin(), p.end());
        return st;
    }
    // The completion and reason codes the last reply starts with.
    void codes(int32_t* cc, int32_t* rc) const
    {
        WireReader r;
        wire_reader_init(&r, payload);
        *cc = -1, *rc = -1;
        wire_get_i32(&r, cc);
        wire_get_i32(&r, rc);
    }
};

int connect_unix(const std::string& qm) { return wire_connect_unix(qmpath_socket(qm)); }

int connect_tcp(int port)
{
    WireHostPort to;
    to.host = "127.0.0.1";
    to.port = port;
    std::string err;
    int refused = 0;
    return wire_connect_tcp(to, WireLocalAddress(), &err, &refused);
}

// What a WIRE_CONN request carries.
struct ConnArgs {
    std::string qmName = "QM1";
    std::string applName = "transport-test";
    std::string channel;  // empty for local bindings
    int32_t authType = -1;  // MQCSP_AUTH_*, -1: no MQCSP
    std::string user, password;
    int32_t maxMsgLength = 0;  // the client channel definition's MaxMsgLength
};

// What a successful connect answered.
struct Connected {
    int32_t cc = -1, rc = -1;
    int64_t id = 0, key = 0;
    int32_t maxMsgLength = -1;  // the channel's negotiated maximum message length
};

// Sends WIRE_CONN and reads the reply. Returns the stream status of the read.
int raw_connect(Raw* s, const ConnArgs& a, Connected* out)
{
    WireWriter w;
    wire_begin(&w, WIRE_CONN, ++s->seq);
    wire_put_string(&w, a.qmName);
    wire_put_i32(&w, 0);
    wire_put_string(&w, a.applName);
    wire_put_i32(&w, static_cast<int32_t>(getpid()));
    wire_put_i32(&w, 1);
    wire_put_string(&w, a.channel);
    wire_put_i32(&w, a.authType);
    wire_put_string(&w, a.user);
    wire_put_string(&w, a.password);
    wire_put_string(&w, "tester");
    wire_put_i32(&w, a.maxMsgLength);
    if (s->send(&w) != WIRE_OK)
        return WIRE_IO_ERROR;
    int st = s->recv();
    if (st != WIRE_OK)
        return st;
    WireReader r;
    wire_reader_init(&r, s->payload);
    wire_get_i32(&r, &out->cc);
    wire_get_i32(&r, &out->rc);
    if (out->cc != MQCC_FAILED) {
        std::string ignored;
        wire_get_i64(&r, &out->id);
        wire_get_string(&r, &ignored, WIRE_MAX_NAME);
        wire_get_i64(&r, &out->key);
        wire_get_string(&r, &ignored, WIRE_MAX_NAME);
        wire_get_i32(&r, &out->maxMsgLength);
    }
    return WIRE_OK;
}

// Sends WIRE_EVENTS for a connection and reads the reply codes. Returns the read's status.
int raw_events(Raw* s, int64_t id, int64_t key, int32_t* cc, int32_t* rc)
{
    WireWriter w;
    wire_begin(&w, WIRE_EVENTS, ++s->seq);
    wire_put_i64(&w, id);
    wire_put_i64(&w, key);
    if (s->send(&w) != WIRE_OK)
        return WIRE_IO_ERROR;
    int st = s->recv();
    if (st == WIRE_OK)
        s->codes(cc, rc);
    return st;
}

// Opens Q1 on a raw connection. Returns the object handle (or -1).
int32_t raw_open_q1(Raw* s, MQLONG options)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, "Q1", 2);
    WireWriter w;
    wire_begin(&w, WIRE_OPEN, ++s->seq);
    wire_put_block(&w, &od, sizeof od);
    wire_put_i32(&w, options);
    wire_put_block(&w, nullptr, 0);
    if (s->send(&w) != WIRE_OK || s->recv() != WIRE_OK)
        return -1;
    WireReader r;
    wire_reader_init(&r, s->payload);
    int32_t cc, rc, hobj = -1;
    wire_get_i32(&r, &cc);
    wire_get_i32(&r, &rc);
    wire_get_i32(&r, &hobj);
    return cc == MQCC_FAILED ? -1 : hobj;
}

// Sends a put of data to hobj with the given MQPMO and records; returns the reply's reason.
int32_t raw_put(Raw* s, int32_t hobj, const std::vector<uint8_t>& data, const MQPMO& pmo,
                const std::vector<uint8_t>& recs = {})
{
    MQMD md = {MQMD_DEFAULT};
    WireWriter w;
    wire_begin(&w, WIRE_PUT, ++s->seq);
    wire_put_i32(&w, hobj);
    wire_put_block(&w, &md, sizeof md);
    wire_put_block(&w, &pmo, sizeof pmo);
    wire_put_block(&w, data.data(), data.size());
    wire_put_i32(&w, 0);  // no properties
    wire_put_block(&w, recs.data(), recs.size());
    wire_put_i32(&w, 0);
    if (s->send(&w) != WIRE_OK || s->recv() != WIRE_OK)
        return -1;
    int32_t cc, rc;
    s->codes(&cc, &rc);
    return rc;
}

// The number of open descriptors and of threads of a process.
void process_counts(pid_t pid, int* fds, int* threads)
{
    *fds = *threads = 0;
    const std::string base = "/proc/" + std::to_string(pid);
    const char* dirs[] = {"/fd", "/task"};
    int* counts[] = {fds, threads};
    for (int i = 0; i < 2; i++) {
        DIR* d = opendir((base + dirs[i]).c_str());
        if (d == nullptr)
            continue;
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                (*counts[i])++;
        closedir(d);
    }
}

// Seconds on the monotonic clock. The polls below are bounded by it, not by a count of short
// sleeps: on a loaded machine each sleep lasts longer, and a count would let a wait that never
// succeeds run into the test's time-out instead of failing with its message.
double now_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void sleep_10ms()
{
    struct timespec ts = {0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
}

// Polls (bounded, 60 s) until the process has at most the given descriptors and threads.
// Returns 1 when it got there.
int wait_counts_at_most(pid_t pid, int fds, int threads)
{
    for (double end = now_seconds() + 60;;) {
        int f, t;
        process_counts(pid, &f, &t);
        if (f <= fds && t <= threads)
            return 1;
        if (now_seconds() > end)
            return 0;
        sleep_10ms();
    }
}

// The process's resting counts: the lowest descriptor and thread counts seen, once no lower
// one has appeared for 300 ms (bounded, 10 s), so that a stream still closing from an earlier
// step is not taken as part of the baseline.
void resting_counts(pid_t pid, int* fds, int* threads)
{
    process_counts(pid, fds, threads);
    int steady = 0;
    for (double end = now_seconds() + 10; steady < 30 && now_seconds() < end;) {
        sleep_10ms();
        int f, t;
        process_counts(pid, &f, &t);
        if (f < *fds || t < *threads) {
            *fds = f < *fds ? f : *fds;
            *threads = t < *threads ? t : *threads;
            steady = 0;
        } else {
            steady++;
        }
    }
}

class Transport : public ::testing::Test {
protected:
    QmFixture qm;
    int port = 0;
    void SetUp() override
    {
        unsetenv("MQSERVER");
        port = QmFixture::free_port();
        ASSERT_GT(port, 0);
        ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        mqsc("DEFINE QLOCAL(Q1)\n");
    }
    std::string mqsc(const std::string& script)
    {
        std::string reply, err;
        int failed = 0;
        EXPECT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
        EXPECT_EQ(failed, 0) << reply;
        return reply;
    }
};

TEST_F(Transport, AdministrationIsRefusedOverTcp)
{
    const struct {
        uint32_t code;
        const char* script;  // null: no item
    } requests[] = {{WIRE_CTL_MQSC, "DEFINE QLOCAL(INTRUDER)\n"}, {WIRE_CTL_PING, nullptr}};
    for (const auto& q : requests) {
        Raw s(connect_tcp(port));
        ASSERT_GE(s.fd, 0);
        WireWriter w;
        wire_begin(&w, q.code, 1);
        if (q.script != nullptr)
            wire_put_string(&w, q.script);
        ASSERT_EQ(s.send(&w), WIRE_OK);
        EXPECT_EQ(s.recv(), WIRE_EOF) << wire_code_name(q.code) << ": ended without a reply";
    }
    std::string reply, err;
    int failed = 0;
    ASSERT_EQ(wire_ctl_mqsc("QM1", "DISPLAY QLOCAL(INTRUDER)\n", &reply, &failed, &err), 0) << err;
    EXPECT_EQ(failed, 1) << "nothing was defined: " << reply;
    EXPECT_NE(qm.log().find("administrative request refused from client 127.0.0.1"), std::string::npos);
}

TEST_F(Transport, StrangersMaySendOnlySmallFramesBeforeConnecting)
{
    // A header announcing 10 MB before any connect: the stream ends at once, the payload is
    // never waited for.
    Raw s(connect_tcp(port));
    ASSERT_GE(s.fd, 0);
    WireHeader h;
    h.code = WIRE_CONN;
    h.seq = 1;
    h.length = 10u * 1024u * 1024u;
    uint8_t hdr[WIRE_HEADER_SIZE];
    memcpy(hdr, &h, sizeof hdr);
    ASSERT_EQ(wire_write_all(s.fd, hdr), WIRE_OK);
    EXPECT_EQ(s.recv(), WIRE_EOF);

    // Once connected over a channel, a large message travels.
    Raw c(connect_tcp(port));
    ConnArgs a;
    a.channel = "SYSTEM.DEF.SVRCONN";
    Connected k;
    ASSERT_EQ(raw_connect(&c, a, &k), WIRE_OK);
    ASSERT_EQ(k.rc, MQRC_NONE);
    int32_t hobj = raw_open_q1(&c, MQOO_OUTPUT);
    ASSERT_GE(hobj, 0);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    EXPECT_EQ(raw_put(&c, hobj, std::vector<uint8_t>(2u * 1024u * 1024u, 'x'), pmo), MQRC_NONE);
}

TEST_F(Transport, RefusedConnectEndsItsStream)
{
    struct {
        const char* what;
        int tcp;
        ConnArgs args;
        int32_t reason;
    } cases[] = {
        {"unknown channel", 1, {"QM1", "t", "NO.SUCH.CHANNEL"}, MQRC_UNKNOWN_CHANNEL_NAME},
        {"not a server-connection channel", 1, {"QM1", "t", "SYSTEM.DEF.SENDER"}, MQRC_CHANNEL_CONFIG_ERROR},
        {"another queue manager's name", 0, {"QM2", "t", ""}, MQRC_Q_MGR_NAME_ERROR},
    };
    for (const auto& c : cases) {
        Raw s(c.tcp ? connect_tcp(port) : connect_unix("QM1"));
        ASSERT_GE(s.fd, 0) << c.what;
        Connected k;
        ASSERT_EQ(raw_connect(&s, c.args, &k), WIRE_OK) << c.what;
        EXPECT_EQ(k.cc, MQCC_FAILED) << c.what;
        EXPECT_EQ(k.rc, c.reason) << c.what;
        EXPECT_EQ(s.recv(), WIRE_EOF) << c.what << ": the stream ends after the reply";
    }
}

TEST_F(Transport, ChannelMaximumMessageLengthIsNegotiatedAndHeld)
{
    // The lower of the two ends; a SVRCONN MAXMSGL of 0 is the queue manager's; local bindings
    // have no channel. A client that sends more than was negotiated is refused as IBM's client
    // refuses it, and its connection goes on.
    mqsc("DEFINE CHANNEL(TEN.K) CHLTYPE(SVRCONN) MAXMSGL(10000)\n"
         "DEFINE CHANNEL(ANY.SIZE) CHLTYPE(SVRCONN) MAXMSGL(0)\n");
    struct {
        const char* what;
        int tcp;
        std::string channel;
        int32_t client;      // the client's MaxMsgLength
        int32_t negotiated;
    } cases[] = {
        {"the channel's is lower", 1, "TEN.K", 4194304, 10000},
        {"the client's is lower", 1, "TEN.K", 5000, 5000},
        {"no limit from the client", 1, "TEN.K", 0, 10000},
        {"the queue manager's for a channel of 0", 1, "ANY.SIZE", 104857600, 4194304},
        {"local bindings", 0, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Raw s(c.tcp ? connect_tcp(port) : connect_unix("QM1"));
        ASSERT_GE(s.fd, 0);
        ConnArgs args;
        args.channel = c.channel;
        args.maxMsgLength = c.client;
        Connected k;
        ASSERT_EQ(raw_connect(&s, args, &k), WIRE_OK);
        ASSERT_EQ(k.rc, MQRC_NONE);
        EXPECT_EQ(k.maxMsgLength, c.negotiated);
        if (c.negotiated == 0)
            continue;
        int32_t hobj = raw_open_q1(&s, MQOO_OUTPUT);
        ASSERT_GE(hobj, 0);
        MQPMO pmo = {MQPMO_DEFAULT};
        EXPECT_EQ(raw_put(&s, hobj, std::vector<uint8_t>(static_cast<size_t>(c.negotiated) + 1, 'x'), pmo),
                  MQRC_DATA_LENGTH_ERROR);
        EXPECT_EQ(raw_put(&s, hobj, std::vector<uint8_t>(static_cast<size_t>(c.negotiated), 'x'), pmo), MQRC_NONE);
    }
}

TEST_F(Transport, FailedAuthenticationEndsItsStream)
{
    RunOptions o = qm.run_options();
    o.input = "Right-Pw-1\n";
    RunResult pw;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"passwd", "QM1", "alice", "--stdin"}, o, &pw), 0);
    ASSERT_EQ(pw.status, 0) << pw.err;
    const char* passwords[] = {"Wrong-Pw-1", "Wrong-Pw-2"};
    for (const char* p : passwords) {
        Raw s(connect_tcp(port));
        ConnArgs a;
        a.channel = "SYSTEM.DEF.SVRCONN";
        a.authType = MQCSP_AUTH_USER_ID_AND_PWD;
        a.user = "alice";
        a.password = p;
        Connected k;
        ASSERT_EQ(raw_connect(&s, a, &k), WIRE_OK);
        EXPECT_EQ(k.rc, MQRC_NOT_AUTHORIZED);
        EXPECT_EQ(s.recv(), WIRE_EOF) << "no second try on the same stream";
    }
    std::string log = qm.log();
    EXPECT_NE(log.find("authentication failed for user 'alice' from 127.0.0.1 (failure 2 in a row)"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Wrong-Pw"), std::string::npos);
    EXPECT_EQ(log.find("Right-Pw"), std::string::npos);
    Raw good(connect_tcp(port));
    ConnArgs a;
    a.channel = "SYSTEM.DEF.SVRCONN";
    a.authType = MQCSP_AUTH_USER_ID_AND_PWD;
    a.user = "alice";
    a.password = "Right-Pw-1";
    Connected k;
    ASSERT_EQ(raw_connect(&good, a, &k), WIRE_OK);
    EXPECT_EQ(k.rc, MQRC_NONE);
}

TEST_F(Transport, EventChannelNeedsTheKeyOfItsConnection)
{
    for (int tcp = 0; tcp <= 1; tcp++) {
        Raw owner(tcp ? connect_tcp(port) : connect_unix("QM1"));
        ConnArgs a;
        if (tcp)
            a.channel = "SYSTEM.DEF.SVRCONN";
        Connected k;
        ASSERT_EQ(raw_connect(&owner, a, &k), WIRE_OK);
        ASSERT_EQ(k.rc, MQRC_NONE);
        int32_t cc, rc;
        {
            Raw thief(tcp ? connect_tcp(port) : connect_unix("QM1"));
            ASSERT_EQ(raw_events(&thief, k.id, k.key ^ 0x10, &cc, &rc), WIRE_OK);
            EXPECT_EQ(rc, MQRC_HCONN_ERROR) << "tcp " << tcp;
            EXPECT_EQ(thief.recv(), WIRE_EOF) << "one try per stream";
        }
        Raw events(tcp ? connect_tcp(port) : connect_unix("QM1"));
        ASSERT_EQ(raw_events(&events, k.id, k.key, &cc, &rc), WIRE_OK);
        EXPECT_EQ(rc, MQRC_NONE) << "tcp " << tcp;
        Raw second(tcp ? connect_tcp(port) : connect_unix("QM1"));
        ASSERT_EQ(raw_events(&second, k.id, k.key, &cc, &rc), WIRE_OK);
        EXPECT_EQ(rc, MQRC_HCONN_ERROR) << "a connection has one event channel";
    }
}

TEST_F(Transport, AnEndedEventChannelLeavesLaterConnectionsAlone)
{
    int fds0, threads0;
    resting_counts(qm.pid(), &fds0, &threads0);
    Raw owner(connect_unix("QM1"));
    Connected k;
    ASSERT_EQ(raw_connect(&owner, ConnArgs(), &k), WIRE_OK);
    ASSERT_EQ(k.rc, MQRC_NONE);
    {
        Raw events(connect_unix("QM1"));
        int32_t cc, rc;
        ASSERT_EQ(raw_events(&events, k.id, k.key, &cc, &rc), WIRE_OK);
        ASSERT_EQ(rc, MQRC_NONE);
    }
    // The event channel has ended and its descriptor is free again in qmgrd. A blocked accept
    // holds the lowest free number it had when it began, so the stream after the next one is
    // given the event channel's old number: a connection of the client library. Ending the
    // owner must not touch it.
    ASSERT_TRUE(wait_counts_at_most(qm.pid(), fds0 + 1, threads0 + 1));
    Raw spacer(connect_unix("QM1"));
    int fds1 = 0, threads1 = 0;
    for (double end = now_seconds() + 60;;) {
        process_counts(qm.pid(), &fds1, &threads1);
        if (fds1 >= fds0 + 2 || now_seconds() > end)
            break;
        sleep_10ms();
    }
    ASSERT_EQ(fds1, fds0 + 2) << "the spacer stream was accepted";
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
    MQCONN(name, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    close(owner.fd);
    owner.fd = -1;
    ASSERT_TRUE(wait_counts_at_most(qm.pid(), fds0 + 2, threads0 + 2));
    MQCMIT(h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << "the later connection goes on";
    MQDISC(&h, &cc, &rc);
}

TEST_F(Transport, NamesFromAClientCannotWriteLogLines)
{
    Raw s(connect_unix("QM1"));
    ConnArgs a;
    a.applName = "app\n2030-01-01 00:00:00.000 [1] queue manager QM1 ended\r";
    Connected k;
    ASSERT_EQ(raw_connect(&s, a, &k), WIRE_OK);
    ASSERT_EQ(k.rc, MQRC_NONE);
    std::string log = qm.log();
    EXPECT_EQ(log.find("\n2030-01-01"), std::string::npos) << log;
    EXPECT_NE(log.find("application 'app?2030-01-01 00:00:00.000 [1] queue manager QM1 ended?'"), std::string::npos)
        << log;
}

TEST_F(Transport, ThousandsOfStreamsComeAndGoWithoutLeaking)
{
    // As many streams at once as this process may open (up to 10000): silent ones, ones that
    // connect and half-close, ones that send garbage. When all are gone, qmgrd holds what it
    // held before.
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    getrlimit(RLIMIT_NOFILE, &rl);
    const int n = static_cast<int>(rl.rlim_cur > 10200 ? 10000 : rl.rlim_cur - 200);
    ASSERT_GT(n, 500);
    int fds0, threads0;
    resting_counts(qm.pid(), &fds0, &threads0);
    std::vector<int> streams;
    WireWriter conn;
    wire_begin(&conn, WIRE_CONN, 1);
    wire_put_string(&conn, "QM1");
    std::span<const uint8_t> truncatedConn = wire_finish(&conn);  // its items are missing
    const uint8_t garbage[WIRE_HEADER_SIZE] = {'G', 'A', 'R', 'B', 'A', 'G', 'E'};
    for (int i = 0; i < n; i++) {
        int fd = connect_unix("QM1");
        if (fd < 0)
            break;
        streams.push_back(fd);
        if (i % 3 == 1) {
            wire_write_all(fd, truncatedConn);
            shutdown(fd, SHUT_WR);
        } else if (i % 3 == 2) {
            wire_write_all(fd, garbage);
        }
    }
    EXPECT_GE(static_cast<int>(streams.size()), n * 9 / 10);
    std::string err;
    EXPECT_EQ(wire_ctl_ping("QM1", &err), 0) << "still answering with them all open: " << err;
    for (int fd : streams)
        close(fd);
    EXPECT_TRUE(wait_counts_at_most(qm.pid(), fds0, threads0)) << "every session ended";
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
    MQCONN(name, &h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    MQDISC(&h, &cc, &rc);
}

TEST_F(Transport, ControlledStopEndsAClientThatDoesNotRead)
{
    // A get of a large message whose reply is never read: the session's write blocks. A
    // controlled stop still ends (after its 2-second quiesce time-out) with status 0.
    Raw s(connect_unix("QM1"));
    Connected k;
    ASSERT_EQ(raw_connect(&s, ConnArgs(), &k), WIRE_OK);
    int32_t hobj = raw_open_q1(&s, MQOO_OUTPUT | MQOO_INPUT_SHARED);
    ASSERT_GE(hobj, 0);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    const size_t big = 3u * 1024u * 1024u;  // within the default MAXMSGL, far above a socket's buffers
    ASSERT_EQ(raw_put(&s, hobj, std::vector<uint8_t>(big, 'y'), pmo), MQRC_NONE);
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    WireWriter w;
    wire_begin(&w, WIRE_GET, ++s.seq);
    wire_put_i32(&w, hobj);
    wire_put_block(&w, &md, sizeof md);
    wire_put_block(&w, &gmo, sizeof gmo);
    wire_put_i32(&w, static_cast<int32_t>(big));
    wire_put_i32(&w, 0);
    ASSERT_EQ(s.send(&w), WIRE_OK);
    EXPECT_EQ(qm.stop(), 0);
}

TEST_F(Transport, DistributionRecordCountIsBoundedBeforeUse)
{
    Raw s(connect_unix("QM1"));
    Connected k;
    ASSERT_EQ(raw_connect(&s, ConnArgs(), &k), WIRE_OK);
    int32_t hobj = raw_open_q1(&s, MQOO_OUTPUT);
    ASSERT_GE(hobj, 0);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Version = MQPMO_VERSION_2;
    pmo.Options = MQPMO_NO_SYNCPOINT;
    pmo.PutMsgRecFields = MQPMRF_MSG_ID;
    pmo.RecsPresent = 0x7fffffff;  // one record of 24 bytes travels
    EXPECT_EQ(raw_put(&s, hobj, {'m'}, pmo, std::vector<uint8_t>(24, 0)), MQRC_RECS_PRESENT_ERROR);
    pmo.Version = MQPMO_VERSION_1;
    EXPECT_EQ(raw_put(&s, hobj, {'m'}, pmo), MQRC_NONE) << "the connection goes on";
}

TEST_F(Transport, InquiryArraysMayBeLargerThanNeeded)
{
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
    MQCONN(name, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, "Q1", 2);
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQOPEN(h, &od, MQOO_INQUIRE, &o, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQLONG selectors[2] = {MQIA_MAX_Q_DEPTH, MQCA_Q_NAME};
    std::vector<MQLONG> ints(1000, -7);
    std::vector<MQCHAR> chars(2u * 1024u * 1024u, '#');
    MQINQ(h, o, 2, selectors, static_cast<MQLONG>(ints.size()), ints.data(), static_cast<MQLONG>(chars.size()),
          chars.data(), &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(ints[0], 5000);
    EXPECT_EQ(ints[1], -7) << "only as many integers as selectors are written";
    EXPECT_EQ(std::string(chars.data(), 48), "Q1" + std::string(46, ' '));
    MQDISC(&h, &cc, &rc);
}

TEST_F(Transport, MessageLargerThanAnyQueueManagerTakesFailsAlone)
{
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
    MQCONN(name, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, "Q1", 2);
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQOPEN(h, &od, MQOO_OUTPUT, &o, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::vector<char> data(WIRE_MAX_DATA + 1u, 'z');
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    MQPUT(h, o, &md, &pmo, static_cast<MQLONG>(data.size()), data.data(), &cc, &rc);
    EXPECT_EQ(cc, MQCC_FAILED);
    EXPECT_EQ(rc, MQRC_MSG_TOO_BIG_FOR_Q_MGR);
    MQPUT(h, o, &md, &pmo, 1, data.data(), &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << "the connection goes on";
    MQDISC(&h, &cc, &rc);
}

// The requests of asynchronous put and read-ahead: counts beyond their bounds, or an
// asynchronous put before any connect (which nothing may answer), end the session; within
// bounds the session goes on, and an asynchronous put is never answered.
TEST_F(Transport, AsyncAndReadAheadRequestsAreBoundedAndAsyncPutsUnanswered)
{
    MQGMO gmo = {MQGMO_DEFAULT};
    MQMD md = {MQMD_DEFAULT};
    auto get_ahead = [&](Raw* s, int32_t hobj, int32_t maxMsgs, int32_t maxLen) {
        WireWriter w;
        wire_begin(&w, WIRE_GET_AHEAD, ++s->seq);
        wire_put_i32(&w, hobj);
        wire_put_block(&w, &md, sizeof md);
        wire_put_block(&w, &gmo, sizeof gmo);
        wire_put_i32(&w, 100);
        wire_put_i32(&w, 0);
        wire_put_i32(&w, maxMsgs);
        wire_put_i32(&w, maxLen);
        return s->send(&w) == WIRE_OK ? s->recv() : WIRE_IO_ERROR;
    };
    auto ids = [&](Raw* s, int32_t count) {
        WireWriter w;
        wire_begin(&w, WIRE_IDS, ++s->seq);
        wire_put_i32(&w, count);
        return s->send(&w) == WIRE_OK ? s->recv() : WIRE_IO_ERROR;
    };
    const struct {
        const char* what;
        int kind;  // 0 read-ahead get, 1 identifiers
        int32_t a, b;
        int ends;
    } cases[] = {
        {"read-ahead within bounds", 0, static_cast<int32_t>(WIRE_MAX_AHEAD_MSGS), 65536, 0},
        {"too many messages ahead", 0, static_cast<int32_t>(WIRE_MAX_AHEAD_MSGS) + 1, 65536, 1},
        {"negative count ahead", 0, -1, 65536, 1},
        {"messages ahead too long", 0, 10, static_cast<int32_t>(WIRE_MAX_AHEAD_BYTES) + 1, 1},
        {"identifiers within bounds", 1, 1000, 0, 0},
        {"no identifiers", 1, 0, 0, 1},
        {"too many identifiers", 1, static_cast<int32_t>(WIRE_MAX_IDS) + 1, 0, 1},
    };
    for (const auto& k : cases) {
        Raw s(connect_unix("QM1"));
        ASSERT_GE(s.fd, 0);
        Connected c;
        ASSERT_EQ(raw_connect(&s, ConnArgs(), &c), WIRE_OK);
        int32_t hobj = raw_open_q1(&s, MQOO_INPUT_SHARED);
        ASSERT_GT(hobj, 0);
        int st = k.kind == 0 ? get_ahead(&s, hobj, k.a, k.b) : ids(&s, k.a);
        EXPECT_EQ(st, k.ends ? WIRE_EOF : WIRE_OK) << k.what;
    }
    // An asynchronous put gets no reply: the next frame read answers the request after it.
    Raw s(connect_unix("QM1"));
    ASSERT_GE(s.fd, 0);
    Connected c;
    ASSERT_EQ(raw_connect(&s, ConnArgs(), &c), WIRE_OK);
    int32_t hobj = raw_open_q1(&s, MQOO_OUTPUT);
    ASSERT_GT(hobj, 0);
    MQPMO pmo = {MQPMO_DEFAULT};
    WireWriter w;
    wire_begin(&w, WIRE_PUT_ASYNC, ++s.seq);
    wire_put_i32(&w, hobj);
    wire_put_block(&w, &md, sizeof md);
    wire_put_block(&w, &pmo, sizeof pmo);
    wire_put_block(&w, "abc", 3);
    wire_put_i32(&w, 0);
    wire_put_block(&w, nullptr, 0);
    wire_put_i32(&w, 0);
    ASSERT_EQ(s.send(&w), WIRE_OK);
    uint32_t statSeq = ++s.seq;
    wire_begin(&w, WIRE_STAT, statSeq);
    ASSERT_EQ(s.send(&w), WIRE_OK);
    WireHeader h;
    std::span<const uint8_t> p;
    ASSERT_EQ(wire_read_frame(&s.in, &h, &p), WIRE_OK);
    EXPECT_EQ(h.code, WIRE_STAT);
    EXPECT_EQ(h.seq, statSeq);
    WireReader r;
    wire_reader_init(&r, p);
    int32_t v[5] = {};
    for (int32_t& x : v)
        wire_get_i32(&r, &x);
    EXPECT_EQ(v[4], 1) << "one put succeeded";
    // Before a connect, an asynchronous put ends the stream.
    Raw early(connect_unix("QM1"));
    ASSERT_GE(early.fd, 0);
    ASSERT_EQ(early.send(&w), WIRE_OK);
    wire_begin(&w, WIRE_PUT_ASYNC, 1);
    wire_put_i32(&w, 1);
    ASSERT_EQ(early.send(&w), WIRE_OK);
    int st;
    do {
        st = early.recv();
    } while (st == WIRE_OK);  // the STAT before it is answered with MQRC_HCONN_ERROR
    EXPECT_EQ(st, WIRE_EOF);
}

}  // namespace
