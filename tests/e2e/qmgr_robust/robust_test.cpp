// A dead application's connection is released at once, also while its get waits; a store
// that is removed or damaged under a running queue manager stops it instead of being written
// into the void; a damaged store is refused at start and can be salvaged; qmgrctl's view of a
// queue manager follows the process that really holds it.
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs MQSC against the fixture's queue manager and expects every command to work.
void mqsc(QmFixture& qm, const std::string& script)
{
    RunOptions opts = qm.run_options();
    opts.input = script;
    RunResult r;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"mqsc", qm.name()}, opts, &r), 0) << r.err;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// The output of MQSC run against the fixture's queue manager.
std::string mqsc_out(QmFixture& qm, const std::string& script)
{
    RunOptions opts = qm.run_options();
    opts.input = script;
    RunResult r;
    run_program(qm.bin("qmgrctl"), {"mqsc", qm.name()}, opts, &r);
    return r.out;
}

RunResult msgprobe(QmFixture& qm, const std::vector<std::string>& args)
{
    RunResult r;
    run_program(qm.bin("msgprobe"), args, qm.run_options(), &r);
    return r;
}

// Polls until pred holds, at most about limit. Returns whether it held.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 10s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return pred();
}

std::string db_path(const QmFixture& qm) { return qm.home() + "/" + qm.name() + "/qmgr.db"; }

// The connection of an application killed while its get waits (for a minute) is backed out
// and its exclusive open released at once, over local bindings and over a client channel.
TEST(Robust, KilledWaitingApplicationReleasesItsExclusiveOpenAtOnce)
{
    QmFixture qm;
    int port = QmFixture::free_port();
    ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    mqsc(qm, "DEFINE QLOCAL(Q1)\n");
    std::string conname = "localhost(" + std::to_string(port) + ")";
    struct Case {
        const char* what;
        std::vector<std::string> connect;
    } cases[] = {
        {"local bindings", {}},
        {"client channel", {"-x", conname, "-ch", "SYSTEM.DEF.SVRCONN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> waiter = {"-qm", "QM1", "-q", "Q1", "-r", "MQOO_INPUT_EXCLUSIVE", "MQGMO_WAIT",
                                           "-wi", "60000"};
        waiter.insert(waiter.end(), c.connect.begin(), c.connect.end());
        std::vector<std::string> probe = {"-qm", "QM1", "-q", "Q1", "MQOO_INPUT_EXCLUSIVE"};
        // The waiter is known to hold its open from the queue's status, which opens nothing:
        // a probe tried meanwhile could take the exclusive open first and make the waiter fail.
        pid_t pid = spawn_program(qm.bin("msgprobe"), waiter, qm.run_options(), "");
        ASSERT_GT(pid, 0);
        bool ended = false;
        EXPECT_TRUE(eventually(
            [&] {
                ended = wait_program(pid, 1) != -1;
                return ended || mqsc_out(qm, "DISPLAY QSTATUS(Q1) IPPROCS\n").find("IPPROCS(1)") != std::string::npos;
            },
            60s));
        ASSERT_FALSE(ended) << "the waiter ended before it was killed";
        // Held: a second exclusive open fails with MQRC_OBJECT_IN_USE.
        RunResult held = msgprobe(qm, probe);
        EXPECT_NE(held.err.find("ReasonCd=2042"), std::string::npos) << held.err;
        kill(pid, SIGKILL);
        wait_program(pid, 0);
        // Released: the open works and the get finds the queue empty, long before the minute.
        RunResult r;
        EXPECT_TRUE(eventually(
            [&] {
                r = msgprobe(qm, probe);
                return r.status == 2;
            },
            30s))
            << r.err;
        EXPECT_EQ(r.err, "no message available : Q1 CompCd=02 ReasonCd=2033\n");
    }
}

// A persistent put after the database file was removed is not acknowledged, the queue manager
// logs why and ends by itself, and qmgrctl still finds it by its pid file until then.
TEST(Robust, RemovedStoreIsNeverWrittenAndEndsTheQueueManager)
{
    QmFixture qm;
    ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    mqsc(qm, "DEFINE QLOCAL(Q1)\n");
    // A waiting get keeps the quiescing queue manager running, so qmgrctl can be tried on it.
    pid_t waiter = spawn_program(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-r", "MQGMO_WAIT", "-wi", "60000"},
                                 qm.run_options(), "");
    ASSERT_GT(waiter, 0);
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((db_path(qm) + suffix).c_str());

    RunResult put = msgprobe(qm, {"-qm", "QM1", "-q", "Q1", "-m", "kept?", "MQPER_PERSISTENT"});
    EXPECT_EQ(put.status, 3) << put.out;
    EXPECT_NE(put.err.find("MQPUT fail : Q1 CompCd=02 ReasonCd=2102"), std::string::npos) << put.err;
    ASSERT_TRUE(eventually([&] {
        return qm.log().find("message store failed: the database file was removed; ending the queue manager") !=
               std::string::npos;
    }));
    RunResult status;
    run_program(qm.bin("qmgrctl"), {"status", "QM1"}, qm.run_options(), &status);
    EXPECT_EQ(status.status, 0) << status.out << status.err;
    RunResult stop;
    run_program(qm.bin("qmgrctl"), {"stop", "QM1", "--timeout", "5"}, qm.run_options(), &stop);
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(stop.out, "Queue manager QM1 stopped.\n");
    kill(waiter, SIGKILL);
    wait_program(waiter, 0);
}

// Bytes written over the database's header while it runs are noticed: the queue manager ends.
TEST(Robust, OverwrittenStoreEndsTheQueueManager)
{
    QmFixture qm;
    ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    {
        std::fstream f(db_path(qm), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        f.write("garbage garbage!", 16);
    }
    EXPECT_EQ(qm.wait(), 0);
    EXPECT_NE(qm.log().find("message store failed: the database file was overwritten"), std::string::npos) << qm.log();
}

// A database with a damaged page is refused at start with the way out, and qmgrctl salvage
// rebuilds it from the readable rows: the queue manager starts and keeps the rest of its
// persistent messages.
TEST(Robust, DamagedStoreIsRefusedAtStartAndSalvaged)
{
    QmFixture qm;
    ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    mqsc(qm, "DEFINE QLOCAL(Q1) MAXDEPTH(5000)\n");
    RunResult put = msgprobe(qm, {"-qm", "QM1", "-q", "Q1", "-m", "x", "-l", "1000", "-n", "200", "MQPER_PERSISTENT"});
    ASSERT_EQ(put.status, 0) << put.err;
    ASSERT_EQ(qm.stop(), 0);
    struct stat st;
    ASSERT_EQ(stat(db_path(qm).c_str(), &st), 0);
    long pages = static_cast<long>(st.st_size / 4096);
    ASSERT_GT(pages, 20);
    {
        // A page near the end of the file holds messages, not definitions.
        std::fstream f(db_path(qm), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((pages - 3) * 4096);
        std::string junk(4096, '\xff');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    RunResult start;
    run_program(qm.bin("qmgrd"), {"QM1"}, qm.run_options(), &start);
    EXPECT_EQ(start.status, 1);
    EXPECT_NE(start.err.find("qmgrd: cannot start queue manager QM1: its database is damaged ("), std::string::npos)
        << start.err;
    EXPECT_NE(start.err.find("); 'qmgrctl salvage QM1' rebuilds it from what is still readable\n"), std::string::npos)
        << start.err;

    RunResult salvage;
    run_program(qm.bin("qmgrctl"), {"salvage", "QM1"}, qm.run_options(), &salvage);
    ASSERT_EQ(salvage.status, 0) << salvage.err;
    EXPECT_NE(salvage.out.find("Salvaged queue manager QM1: "), std::string::npos) << salvage.out;
    EXPECT_NE(salvage.out.find("The damaged database is kept as qmgr.db.damaged"), std::string::npos);
    EXPECT_EQ(access((db_path(qm) + ".damaged").c_str(), F_OK), 0);

    ASSERT_EQ(qm.start(), 0) << qm.error();
    RunResult got = msgprobe(qm, {"-qm", "QM1", "-q", "Q1", "-r", "-n", "1000"});
    EXPECT_EQ(got.status, 2) << got.err;
    size_t n = 0;
    for (size_t at = got.out.find("get message"); at != std::string::npos; at = got.out.find("get message", at + 1))
        n++;
    EXPECT_GT(n, 150u);
    EXPECT_LT(n, 200u);
}

// qmgrctl trusts the lock a running qmgrd holds on its pid file, not a pid that exists: a pid
// file naming a live process that holds no lock (here: this test) is not a running queue
// manager, and salvage refuses a queue manager that runs.
TEST(Robust, StatusFollowsThePidFileLockNotThePid)
{
    QmFixture qm;
    ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    RunResult r;
    run_program(qm.bin("qmgrctl"), {"salvage", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "qmgrctl: queue manager QM1 is running; stop it first\n");
    ASSERT_EQ(qm.kill9(), 0);
    {
        std::ofstream pid(qm.home() + "/QM1/qmgrd.pid", std::ios::trunc);
        pid << getpid() << "\n";
    }
    run_program(qm.bin("qmgrctl"), {"status", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_EQ(r.out.substr(0, 12), "QM1 stopped ");
}

}  // namespace
