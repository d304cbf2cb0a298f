// qmgrctl end to end: command-line errors as (arguments, stderr, status) rows, the whole life
// of a queue manager (create, start, status, mqsc, passwd, stop, delete) compared exactly, the
// modes of its files, a pid file left by a killed qmgrd, and names that look like the files
// kept beside the queue managers.
#include "qmgr/wire/paths.h"
#include "tests/support/qm_fixture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the built qmgrctl binary as a user would and compares its stdout, stderr and exit status
// with exact expectations. Each test makes its own QmFixture and wraps it in a Ctl, whose run
// starts one qmgrctl process per call. Within a test the calls build on what earlier ones left
// behind, so their order matters. Text holding a pid goes through mask first, since that number
// differs on each run. ASSERT guards steps that later ones depend on, EXPECT the rest.
struct Ctl {
    QmFixture& qm;
    RunResult run(const std::vector<std::string>& args, const std::string& input = "")
    {
        RunOptions o = qm.run_options();
        o.input = input;
        RunResult r;
        EXPECT_EQ(run_program(qm.bin("qmgrctl"), args, o, &r), 0) << r.err;
        return r;
    }
};

// Only the changing parts are replaced, so the rest can still be compared exactly: "QMA running
// 4711 1500 default" becomes "QMA running <PID> 1500 default". The port survives because the
// pattern takes just the number right after "running".
std::string mask(const std::string& text)
{
    std::string t = mask_regex(text, "pid [0-9]+", "pid <PID>");
    t = mask_regex(t, " running [0-9]+ ", " running <PID> ");
    t = mask_regex(t, "[0-9]{4}-[0-9]{2}-[0-9]{2}", "DATE");
    return mask_regex(t, "[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}", "TIME");
}

TEST(Qmgrctl, CommandLineErrors)
{
    QmFixture qm;
    Ctl ctl{qm};
    const std::string hint = " (qmgrctl help shows the usage)\n";
    // The rows share one home in which nothing has been created, and the create rows all fail, so
    // QM1 never exists. That makes the last row tell something about order: start QM1 with a bad
    // --timeout ends with 2, not 3, so options are checked before the queue manager is looked up.
    // Usage errors carry the hint, a missing queue manager does not.
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{"frob"}, "qmgrctl: unknown command 'frob'" + hint, 2},
        {{"create"}, "qmgrctl: create needs a queue manager name" + hint, 2},
        {{"create", "BAD NAME"}, "qmgrctl: 'BAD NAME' is not a valid queue manager name" + hint, 2},
        {{"create", "QM1", "--port", "0"}, "qmgrctl: --port needs a port number from 1 to 65535" + hint, 2},
        {{"create", "QM1", "--port"}, "qmgrctl: --port needs a port number from 1 to 65535" + hint, 2},
        {{"create", "QM1", "--bogus"}, "qmgrctl: unknown option '--bogus' for create" + hint, 2},
        {{"start", "NOPE"}, "qmgrctl: queue manager NOPE does not exist\n", 3},
        {{"stop", "NOPE"}, "qmgrctl: queue manager NOPE does not exist\n", 3},
        {{"delete"}, "qmgrctl: delete takes one queue manager name" + hint, 2},
        {{"status", "NOPE"}, "qmgrctl: queue manager NOPE does not exist\n", 3},
        {{"mqsc", "NOPE"}, "qmgrctl: queue manager NOPE does not exist\n", 3},
        {{"passwd", "QM1"}, "qmgrctl: passwd needs a queue manager name and a user name" + hint, 2},
        {{"start", "QM1", "--timeout", "x"}, "qmgrctl: --timeout needs a number of seconds from 1 to 3600" + hint, 2},
    };
    for (const Case& c : cases) {
        RunResult r = ctl.run(c.args);
        // The label reads args[0], so every row needs at least one argument; the call without
        // arguments is therefore made outside the table.
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.status, c.status) << c.args[0];
    }
    RunResult none = ctl.run({});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("exit status:"), std::string::npos);
    RunResult help = ctl.run({"help"});
    EXPECT_EQ(help.status, 0);
    // The same usage text goes to stderr with status 2 when no command is given, and to stdout
    // with status 0 when asked for. Comparing the two avoids a copy of the text here.
    EXPECT_EQ(help.out, none.err);
}

TEST(Qmgrctl, LifeOfAQueueManager)
{
    QmFixture qm;
    Ctl ctl{qm};
    // QMA will really listen, so it gets a free port; QMB is never started and can keep the
    // default 1414.
    int port = QmFixture::free_port();
    RunResult r = ctl.run({"create", "QMA", "--port", std::to_string(port), "--default"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Queue manager QMA created.\n");
    struct stat st;
    ASSERT_EQ(stat((qm.home() + "/QMA").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    r = ctl.run({"create", "QMA"});
    EXPECT_EQ(r.err, "qmgrctl: queue manager QMA already exists\n");
    // Status 5 stands for a state that forbids the command (exists already, is running), and 4 for
    // a queue manager that is not running.
    EXPECT_EQ(r.status, 5);
    ASSERT_EQ(ctl.run({"create", "QMB"}).status, 0);

    r = ctl.run({"status"});
    // A stopped queue manager shows "-" where a running one shows its pid.
    EXPECT_EQ(r.out, "QMA stopped - " + std::to_string(port) + " default\nQMB stopped - 1414\n");
    r = ctl.run({"mqsc", "QMA"}, "DIS QMGR\n");
    EXPECT_EQ(r.err, "qmgrctl: queue manager QMA is not running\n");
    EXPECT_EQ(r.status, 4);
    r = ctl.run({"stop", "QMA"});
    EXPECT_EQ(r.err, "qmgrctl: queue manager QMA is not running\n");
    EXPECT_EQ(r.status, 4);

    r = ctl.run({"start", "QMA"});
    ASSERT_EQ(r.status, 0) << r.err << qm.log();
    EXPECT_EQ(mask(r.out), "Queue manager QMA started (pid <PID>).\n");
    r = ctl.run({"start", "QMA"});
    EXPECT_EQ(mask(r.err), "qmgrctl: queue manager QMA is already running (pid <PID>)\n");
    EXPECT_EQ(r.status, 5);
    r = ctl.run({"status", "QMA"});
    EXPECT_EQ(mask(r.out), "QMA running <PID> " + std::to_string(port) + " default\n");
    EXPECT_EQ(r.status, 0);
    r = ctl.run({"status", "QMB"});
    EXPECT_EQ(r.status, 4);

    // The comment line is neither echoed nor counted, and "+" joins the next line without its
    // leading blanks, so four input lines give two numbered commands.
    r = ctl.run({"mqsc", "QMA"},
                "* make a queue\nDEFINE QLOCAL(APP.Q) +\n  MAXDEPTH(9)\nDIS QL(APP.Q) MAXDEPTH\n");
    EXPECT_EQ(r.out,
              "     1 : DEFINE QLOCAL(APP.Q) MAXDEPTH(9)\n"
              "QMS1001I: Queue APP.Q defined.\n"
              "     2 : DIS QL(APP.Q) MAXDEPTH\n"
              "QMS2001I: Queue details.\n"
              "   QUEUE(APP.Q)                            TYPE(QLOCAL)\n"
              "   MAXDEPTH(9)\n"
              "QMS0001I: 2 commands read, 2 succeeded, 0 failed.\n");
    EXPECT_EQ(r.status, 0);
    r = ctl.run({"mqsc", "QMA"}, "DEFINE QLOCAL(APP.Q)\n");
    EXPECT_EQ(r.out,
              "     1 : DEFINE QLOCAL(APP.Q)\n"
              "QMS9007E: Queue APP.Q already exists.\n"
              "QMS0001I: 1 commands read, 0 succeeded, 1 failed.\n");
    // A failed MQSC command is reported on stdout among the replies; only the exit status, 6,
    // tells a calling script.
    EXPECT_EQ(r.status, 6);

    r = ctl.run({"passwd", "QMA", "alice", "--stdin"}, "");
    EXPECT_EQ(r.err, "qmgrctl: no password given\n");
    EXPECT_EQ(r.status, 1);
    r = ctl.run({"passwd", "QMA", "alice", "--stdin"}, "pa55 word\n");
    EXPECT_EQ(r.out, "Password of user alice set for queue manager QMA.\n");
    EXPECT_EQ(r.status, 0);
    r = ctl.run({"mqsc", "QMA"}, "DIS QMGR CONNAUTH\n");
    EXPECT_EQ(r.out,
              "     1 : DIS QMGR CONNAUTH\n"
              "QMS2001I: Queue manager details.\n"
              "   QMNAME(QMA)                             CONNAUTH(SYSTEM.DEFAULT.AUTHINFO.IDPWOS)\n"
              "QMS0001I: 1 commands read, 1 succeeded, 0 failed.\n");
    // Searching for just the start of the password also catches a log line that holds part of it.
    EXPECT_EQ(qm.log().find("pa55"), std::string::npos);

    r = ctl.run({"delete", "QMA"});
    EXPECT_EQ(mask(r.err), "qmgrctl: queue manager QMA is running (pid <PID>); stop it first\n");
    EXPECT_EQ(r.status, 5);
    r = ctl.run({"stop", "QMA"});
    EXPECT_EQ(r.out, "Queue manager QMA stopped.\n");
    EXPECT_EQ(r.status, 0);

    // Definitions survive a restart; an immediate stop works too.
    ASSERT_EQ(ctl.run({"start", "QMA"}).status, 0);
    r = ctl.run({"mqsc", "QMA"}, "DIS QL(APP.Q) MAXDEPTH\n");
    // A depth of 9 also shows that the refused second DEFINE, which named no MAXDEPTH, did not
    // reset the queue.
    EXPECT_NE(r.out.find("   MAXDEPTH(9)\n"), std::string::npos);
    r = ctl.run({"stop", "QMA", "--immediate"});
    EXPECT_EQ(r.out, "Queue manager QMA stopped.\n");

    r = ctl.run({"delete", "QMA"});
    EXPECT_EQ(r.out, "Queue manager QMA deleted.\n");
    EXPECT_EQ(r.status, 0);
    r = ctl.run({"status"});
    EXPECT_EQ(r.out, "QMB stopped - 1414\n");
}

TEST(Qmgrctl, FilesAreTheOwnersAloneWhateverTheUmask)
{
    QmFixture qm;
    Ctl ctl{qm};
    // With a umask of 0 nothing is masked off, so the modes found below are those the programs
    // asked for. It has to cover start as well as create, because child processes inherit it.
    mode_t old = umask(0);
    RunResult r = ctl.run({"create", "QMP", "--port", std::to_string(QmFixture::free_port()), "--default"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = ctl.run({"start", "QMP"});
    // A umask belongs to its process, so restoring it here does not change that of the qmgrd
    // already running.
    umask(old);
    ASSERT_EQ(r.status, 0) << r.err << qm.log();
    r = ctl.run({"mqsc", "QMP"}, "DEFINE QLOCAL(Q1)\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const struct {
        std::string path;
        mode_t mode;
    } files[] = {
        {qmpath_dir("QMP"), S_IFDIR | 0700},       {qmpath_db("QMP"), S_IFREG | 0600},
        {qmpath_db("QMP") + "-wal", S_IFREG | 0600}, {qmpath_log("QMP"), S_IFREG | 0600},
        {qmpath_pid("QMP"), S_IFREG | 0600},        {qmpath_socket("QMP"), S_IFSOCK | 0600},
        {qmpath_default_file(), S_IFREG | 0600},
    };
    // Checked before the stop, while the socket and pid file are in place.
    for (const auto& f : files) {
        struct stat st;
        // lstat does not follow links, so a symbolic link in place of a file fails the type check.
        ASSERT_EQ(lstat(f.path.c_str(), &st), 0) << f.path;
        // 07777 takes in the setuid, setgid and sticky bits, which must be clear too.
        EXPECT_EQ(st.st_mode & (S_IFMT | 07777), f.mode) << f.path;
    }
    EXPECT_EQ(ctl.run({"stop", "QMP"}).status, 0);
}

TEST(Qmgrctl, PidFileOfAKilledQueueManagerDoesNotBlockAStart)
{
    QmFixture qm;
    Ctl ctl{qm};
    ASSERT_EQ(ctl.run({"create", "QMK", "--port", std::to_string(QmFixture::free_port())}).status, 0);
    // A pid file naming a live process that is not a queue manager (this test), as a qmgrd
    // killed long ago leaves it once its pid is reused.
    {
        std::ofstream f(qmpath_pid("QMK"));
        // This pid is certainly alive, so a start that only asked whether the process exists would
        // wrongly refuse.
        f << getpid() << "\n";
    }
    RunResult r = ctl.run({"start", "QMK"});
    ASSERT_EQ(r.status, 0) << r.err << qm.log();
    // A second qmgrd of the same queue manager refuses to run beside the first.
    RunResult second;
    // Starting qmgrd directly bypasses qmgrctl's own check, so the refusal must come from qmgrd
    // itself.
    ASSERT_EQ(run_program(qm.bin("qmgrd"), {"QMK"}, qm.run_options(), &second), 0);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(mask(second.err), "qmgrd: the queue manager is already running (pid <PID>)\n");
    r = ctl.run({"mqsc", "QMK"}, "PING QMGR\n");
    EXPECT_EQ(r.status, 0) << "the first one still serves: " << r.out << r.err;
    EXPECT_EQ(ctl.run({"stop", "QMK"}).status, 0);
}

TEST(Qmgrctl, NamesLikeTheDefaultMarkAreQueueManagersToo)
{
    QmFixture qm;
    Ctl ctl{qm};
    ASSERT_EQ(ctl.run({"create", "default"}).status, 0);
    // The default mark has to be stored although a queue manager named "default" already exists.
    RunResult r = ctl.run({"create", "QMD", "--default"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(ctl.run({"create", "default.tmp"}).status, 0);
    ASSERT_EQ(ctl.run({"create", ".."}).status, 0);
    r = ctl.run({"status"});
    // The order is by byte value: "." before "Q" before "d", and "default" before the longer
    // "default.tmp".
    EXPECT_EQ(r.out, ".. stopped - 1414\nQMD stopped - 1414 default\ndefault stopped - 1414\n"
                     "default.tmp stopped - 1414\n");
    EXPECT_EQ(ctl.run({"delete", "default"}).status, 0);
    EXPECT_EQ(ctl.run({"delete", ".."}).status, 0);
    r = ctl.run({"status"});
    // Deleting "default" must leave QMD's mark alone, and deleting ".." must not reach the parent
    // directory or the other queue managers.
    EXPECT_EQ(r.out, "QMD stopped - 1414 default\ndefault.tmp stopped - 1414\n");
}

}  // namespace
