// Local bindings over shared memory against a real qmgrd: the rings are what a local connection
// uses unless QMGR_LOCAL_TRANSPORT=socket says otherwise (in the application or in qmgrd), both
// paths carry the same messages, a process killed inside a call or between calls is noticed
// and its unit of work backed out, and a process that writes nonsense into the rings, or asks
// for them out of turn, ends only its own connection.
#include "qmgr/wire/ctl_request.h"
#include "qmgr/wire/frame.h"
#include "qmgr/wire/paths.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/shm_ring.h"
#include "tests/support/qm_fixture.h"

#include <cmqc.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <linux/futex.h>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void mqsc(const std::string& script)
{
    std::string reply, err;
    int failed = 0;
    ASSERT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
    ASSERT_EQ(failed, 0) << reply;
}

// How many shared segments of qmgrd this process has mapped.
int mapped_segments()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line))
        if (line.find("/memfd:qmgr-local") != std::string::npos)
            n++;
    return n;
}

MQHCONN connect_qm(MQLONG* rc)
{
    char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc;
    MQCONN(name, &h, &cc, rc);
    return h;
}

MQHOBJ open_q(MQHCONN h, const char* q, MQLONG options)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, q, strlen(q));
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQLONG cc, rc;
    MQOPEN(h, &od, options, &o, &cc, &rc);
    return o;
}

MQLONG put_bytes(MQHCONN h, MQHOBJ o, const std::string& data, MQLONG options = MQPMO_NO_SYNCPOINT)
{
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = options;
    MQLONG cc, rc;
    MQPUT(h, o, &md, &pmo, static_cast<MQLONG>(data.size()), const_cast<char*>(data.data()), &cc, &rc);
    return rc;
}

MQLONG get_bytes(MQHCONN h, MQHOBJ o, std::string* data, MQLONG options, MQLONG wait = 0, MQMD* mdOut = nullptr,
                 size_t bufSize = 1 << 20)
{
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = options;
    gmo.WaitInterval = wait;
    std::vector<char> buf(bufSize);
    MQLONG len = 0, cc, rc;
    MQGET(h, o, &md, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &rc);
    if (cc != MQCC_FAILED)
        data->assign(buf.data(), static_cast<size_t>(len));
    if (mdOut != nullptr)
        *mdOut = md;
    return rc;
}

// A raw local stream that has been given the rings: frames written into and read from the
// segment directly, so that a test can also write what the library never would.
struct RawShm {
    int fd = -1;
    WireShmEnd end;
    WireInput in;

    RawShm() = default;
    RawShm(const RawShm&) = delete;
    RawShm& operator=(const RawShm&) = delete;
    ~RawShm()
    {
        wire_shm_close(&end);
        if (fd >= 0)
            close(fd);
    }
    // Connects and asks for the rings. Returns 0 with them mapped.
    int open()
    {
        fd = wire_connect_unix(qmpath_socket("QM1"));
        if (fd < 0)
            return 1;
        struct timeval tv = {30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        WireWriter w;
        wire_begin(&w, WIRE_SHM, 1);
        wire_put_i32(&w, static_cast<int32_t>(WIRE_SHM_VERSION));
        wire_put_i32(&w, 8192);
        if (wire_write_all(fd, wire_finish(&w)) != WIRE_OK)
            return 1;
        WireHeader h;
        std::vector<uint8_t> payload;
        int seg = -1;
        if (wire_recv_frame_with_fd(fd, &h, &payload, 64, &seg) != WIRE_OK || seg < 0)
            return 1;
        WireReader r;
        wire_reader_init(&r, payload);
        int32_t cc = -1, rc = -1, ringSize = 0;
        wire_get_i32(&r, &cc);
        wire_get_i32(&r, &rc);
        wire_get_i32(&r, &ringSize);
        std::string err;
        int bad = cc != MQCC_OK || wire_shm_attach(seg, static_cast<uint32_t>(ringSize), &end, &err) != 0;
        close(seg);
        if (bad)
            return 1;
        end.peerFd = fd;
        in.stream = &end.stream;
        return 0;
    }
    WireShmCtl* ctl() { return static_cast<WireShmCtl*>(end.map); }
    // Whether qmgrd ended the stream: its end of the socket closes.
    int ended_by_server()
    {
        char b;
        return read(fd, &b, 1) == 0;
    }
};

// How often text occurs in a log.
int count(const std::string& log, const std::string& text)
{
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        n++;
    return n;
}

// Sends a connect through the rings; returns the reply's reason.
int32_t raw_conn(RawShm* raw)
{
    WireWriter w;
    wire_begin(&w, WIRE_CONN, 2);
    wire_put_string(&w, "QM1");
    wire_put_i32(&w, 0);
    wire_put_string(&w, "shm_test");
    wire_put_i32(&w, static_cast<int32_t>(getpid()));
    wire_put_i32(&w, 1);
    wire_put_string(&w, "");
    wire_put_i32(&w, -1);
    wire_put_string(&w, "");
    wire_put_string(&w, "");
    wire_put_string(&w, "");
    wire_put_i32(&w, 0);
    if (wire_shm_write(&raw->end, wire_finish(&w)) != WIRE_OK)
        return -1;
    WireHeader h;
    std::span<const uint8_t> p;
    if (wire_read_frame(&raw->in, &h, &p) != WIRE_OK)
        return -1;
    WireReader r;
    wire_reader_init(&r, p);
    int32_t cc = -1, rc = -1;
    wire_get_i32(&r, &cc);
    wire_get_i32(&r, &rc);
    return rc;
}

class Shm : public ::testing::Test {
protected:
    QmFixture qm;
    void SetUp() override
    {
        unsetenv("QMGR_LOCAL_TRANSPORT");
        ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        qm.export_home();
        mqsc("DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(Q2)\n");
    }
};

TEST_F(Shm, LocalConnectionsUseTheRingsUnlessTheSettingSaysSocket)
{
    const struct {
        const char* name;
        const char* setting;   // QMGR_LOCAL_TRANSPORT of the application (null: unset)
        int segments;          // segments mapped while connected
    } cases[] = {{"unset", nullptr, 1}, {"shm", "shm", 1}, {"socket", "socket", 0}, {nullptr, nullptr, 0}};
    std::string big(300000, 'b');  // more than a ring holds
    for (int i = 0; cases[i].name != nullptr; i++) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].setting != nullptr)
            setenv("QMGR_LOCAL_TRANSPORT", cases[i].setting, 1);
        else
            unsetenv("QMGR_LOCAL_TRANSPORT");
        MQLONG rc;
        MQHCONN h = connect_qm(&rc);
        ASSERT_EQ(rc, MQRC_NONE);
        EXPECT_EQ(mapped_segments(), cases[i].segments);
        MQHOBJ o = open_q(h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
        ASSERT_EQ(put_bytes(h, o, "small"), MQRC_NONE);
        ASSERT_EQ(put_bytes(h, o, big), MQRC_NONE);
        std::string got;
        EXPECT_EQ(get_bytes(h, o, &got, MQGMO_NO_SYNCPOINT), MQRC_NONE);
        EXPECT_EQ(got, "small");
        EXPECT_EQ(get_bytes(h, o, &got, MQGMO_NO_SYNCPOINT), MQRC_NONE);
        EXPECT_EQ(got, big);
        MQLONG cc;
        MQCLOSE(h, &o, MQCO_NONE, &cc, &rc);
        MQDISC(&h, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
        EXPECT_EQ(mapped_segments(), 0) << "the segment is unmapped at the disconnect";
    }
}

TEST_F(Shm, QueueManagerThatRefusesTheRingsLeavesTheSocket)
{
    // qmgrd started with the setting refuses every request for the rings.
    ASSERT_EQ(qm.stop(), 0);
    setenv("QMGR_LOCAL_TRANSPORT", "socket", 1);
    ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
    unsetenv("QMGR_LOCAL_TRANSPORT");
    MQLONG rc;
    MQHCONN h = connect_qm(&rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(mapped_segments(), 0);
    MQHOBJ o = open_q(h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    ASSERT_EQ(put_bytes(h, o, "over the socket"), MQRC_NONE);
    std::string got;
    EXPECT_EQ(get_bytes(h, o, &got, MQGMO_NO_SYNCPOINT), MQRC_NONE);
    EXPECT_EQ(got, "over the socket");
    MQLONG cc;
    MQDISC(&h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
}

// A child that takes the message under syncpoint, then is killed: inside a waiting get, or
// between calls. Either way qmgrd backs its unit of work out and the message comes back.
TEST_F(Shm, ProcessKilledInsideOrBetweenCallsIsBackedOut)
{
    const struct {
        const char* name;
        int waitInsideGet;
    } cases[] = {{"inside a waiting get", 1}, {"between calls", 0}, {nullptr, 0}};
    for (int i = 0; cases[i].name != nullptr; i++) {
        SCOPED_TRACE(cases[i].name);
        MQLONG rc, cc;
        {
            // Connected and disconnected before the fork: the child maps only its own segment.
            MQHCONN h = connect_qm(&rc);
            ASSERT_EQ(rc, MQRC_NONE);
            MQHOBJ o = open_q(h, "Q1", MQOO_OUTPUT);
            ASSERT_EQ(put_bytes(h, o, "m1"), MQRC_NONE);
            MQDISC(&h, &cc, &rc);
        }
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        pid_t child = fork();
        if (child == 0) {
            close(pipefd[0]);
            MQLONG crc;
            MQHCONN ch = connect_qm(&crc);
            MQHOBJ in = open_q(ch, "Q1", MQOO_INPUT_SHARED);
            MQHOBJ other = open_q(ch, "Q2", MQOO_INPUT_SHARED);
            std::string t;
            crc = get_bytes(ch, in, &t, MQGMO_SYNCPOINT);
            char ok = crc == MQRC_NONE && t == "m1" && mapped_segments() == 1 ? 'y' : 'n';
            if (write(pipefd[1], &ok, 1) != 1)
                _exit(3);
            if (cases[i].waitInsideGet)
                get_bytes(ch, other, &t, MQGMO_WAIT | MQGMO_NO_SYNCPOINT, 600000);
            else
                pause();
            _exit(4);
        }
        close(pipefd[1]);
        char ok = 0;
        ASSERT_EQ(read(pipefd[0], &ok, 1), 1);
        close(pipefd[0]);
        EXPECT_EQ(ok, 'y') << "the child got the message over the rings";
        usleep(100000);  // the child is in its call (or idle) by now; it does not matter which
        kill(child, SIGKILL);
        int st = 0;
        waitpid(child, &st, 0);
        MQHCONN h = connect_qm(&rc);
        ASSERT_EQ(rc, MQRC_NONE);
        MQHOBJ o = open_q(h, "Q1", MQOO_INPUT_SHARED);
        std::string t;
        MQMD md;
        EXPECT_EQ(get_bytes(h, o, &t, MQGMO_WAIT | MQGMO_NO_SYNCPOINT, 30000, &md), MQRC_NONE);
        EXPECT_EQ(t, "m1");
        EXPECT_EQ(md.BackoutCount, 1);
        MQDISC(&h, &cc, &rc);
    }
    EXPECT_NE(qm.log().find("(backed out)"), std::string::npos) << qm.log();
}

// What a local process may write into its rings or ask out of turn: each case ends that
// connection alone (qmgrd closes its socket) and the queue manager goes on.
TEST_F(Shm, NonsenseInTheRingsEndsOnlyThatConnection)
{
    MQLONG rc;
    MQHCONN keep = connect_qm(&rc);
    ASSERT_EQ(rc, MQRC_NONE);
    enum Abuse { HEAD_TOO_FAR, HEAD_BEHIND, REPLY_TAIL_AHEAD, BAD_MAGIC, HUGE_LENGTH, SECOND_SHM, END };
    const struct {
        const char* name;
        Abuse abuse;
        int connectFirst;  // a connect through the rings first
        const char* logged;
    } cases[] = {
        {"request head more than a ring ahead", HEAD_TOO_FAR, 0, "malformed ring index from"},
        {"request head behind what was read", HEAD_BEHIND, 1, "malformed ring index from"},
        {"reply tail ahead of what was written", REPLY_TAIL_AHEAD, 1, "malformed ring index from"},
        {"frame with a bad magic in the ring", BAD_MAGIC, 0, "malformed frame header from"},
        {"frame announcing more than the cap", HUGE_LENGTH, 1, "malformed frame header from"},
        {"second request for the rings", SECOND_SHM, 1, "malformed SHM request from"},
        {nullptr, END, 0, nullptr},
    };
    for (int i = 0; cases[i].name != nullptr; i++) {
        SCOPED_TRACE(cases[i].name);
        int before = count(qm.log(), cases[i].logged);
        RawShm raw;
        ASSERT_EQ(raw.open(), 0);
        if (cases[i].connectFirst) {
            ASSERT_EQ(raw_conn(&raw), MQRC_NONE);
        }
        WireShmRingCtl* req = &raw.ctl()->ring[0];
        WireShmRingCtl* rep = &raw.ctl()->ring[1];
        switch (cases[i].abuse) {
        case HEAD_TOO_FAR:
            req->head.store(raw.end.ringSize + 1);
            break;
        case HEAD_BEHIND:
            req->head.store(1);  // qmgrd has read the whole connect already
            break;
        case REPLY_TAIL_AHEAD: {
            rep->tail.store(rep->head.load() + 4096);
            // qmgrd notices when it next writes a reply: send it a request.
            WireWriter w;
            wire_begin(&w, WIRE_CMIT, 3);
            ASSERT_EQ(wire_shm_write(&raw.end, wire_finish(&w)), WIRE_OK);
            break;
        }
        case BAD_MAGIC:
        case HUGE_LENGTH: {
            uint8_t f[16] = {'Q', 'M', 'W', '1', 10, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
            if (cases[i].abuse == BAD_MAGIC)
                f[0] = 'X';
            else
                memset(f + 12, 0xFF, 4);
            ASSERT_EQ(wire_shm_write(&raw.end, std::span<const uint8_t>(f, sizeof f)), WIRE_OK);
            break;
        }
        case SECOND_SHM: {
            WireWriter w;
            wire_begin(&w, WIRE_SHM, 3);
            wire_put_i32(&w, static_cast<int32_t>(WIRE_SHM_VERSION));
            wire_put_i32(&w, 0);
            ASSERT_EQ(wire_shm_write(&raw.end, wire_finish(&w)), WIRE_OK);
            break;
        }
        case END:
            break;
        }
        // Wake qmgrd's session should it sleep on the request ring (the ring's own writes did).
        req->dataWake.fetch_add(1);
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&req->dataWake), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
        EXPECT_EQ(raw.ended_by_server(), 1);
        EXPECT_EQ(count(qm.log(), cases[i].logged), before + 1) << qm.log();
    }
    MQLONG cc;
    MQCMIT(keep, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << "other connections go on";
    std::string err;
    EXPECT_EQ(wire_ctl_ping("QM1", &err), 0) << err;
    MQDISC(&keep, &cc, &rc);
}

}  // namespace
