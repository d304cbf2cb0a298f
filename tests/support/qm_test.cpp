// The fixture of the end-to-end tests that run the tools against QM1.
#include "tests/support/qm_test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include <cmqc.h>

// Starts QM1 and reaches it two ways: through the build's programs run as child processes, and
// through MQI calls made in this process. run_tool is the path to the programs, and the methods
// built on it differ in arguments, locale and standard input. The MQI helpers start a thread for
// each call, connect on it with qm_connect and join it before returning. start_qm has to succeed
// first, because it picks the port and creates the queue manager the others name.
const std::string ELAPSED = "Elapsed time = <ELAPSED> sec\n";

std::string mask_run(const std::string &text)
{
    return mask_regex(mask_elapsed(mask_log_stamps(text)), R"(tid=-?\d+)", "tid=<TID>");
}

std::vector<std::string> sorted_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

void QmTest::start_qm(const QmStart &start)
{
    // The port is chosen before create because the listener is defined with it. An ASSERT that
    // fails returns from this function only, so a caller with more to do must check
    // HasFatalFailure().
    port = QmFixture::free_port();
    ASSERT_GT(port, 0);
    ASSERT_EQ(qm.create("QM1", start.makeDefault, port), 0) << qm.error();
    ASSERT_EQ(qm.start("QM1", start.qmgrdArgs), 0) << qm.error();
    if (!start.mqsc.empty()) {
        ASSERT_NO_FATAL_FAILURE(mqsc(start.mqsc));
    }
}

RunResult QmTest::run_tool(const std::string &program, const std::vector<std::string> &args,
                           const ToolRun &how)
{
    RunOptions opts = qm.run_options();
    if (!how.locale.empty())
        opts.env.push_back("LC_ALL=" + how.locale);
    opts.env.insert(opts.env.end(), how.env.begin(), how.env.end());
    opts.input = how.input;
    opts.cwd = how.cwd;
    RunResult r;
    // EXPECT is used since ASSERT cannot return a value. A program that ran and exited with an
    // error passes here; callers judge r.status.
    EXPECT_EQ(run_program(qm.bin(program), args, opts, &r), 0) << r.err;
    return r;
}

RunResult QmTest::msgprobe(const std::vector<std::string> &args,
                           const std::vector<std::string> &env)
{
    // The dump's layout depends on the locale.
    return run_tool("msgprobe", args, {.env = env});
}

void QmTest::mqsc(const std::string &commands)
{
    RunResult r = run_tool("qmgrctl", {"mqsc", "QM1"}, {.locale = "", .input = commands});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

std::string QmTest::mqsc_out(const std::string &commands)
{
    return run_tool("qmgrctl", {"mqsc", "QM1"}, {.locale = "", .input = commands}).out;
}

void QmTest::passwd(const std::string &user, const std::string &password)
{
    RunResult r = run_tool("qmgrctl", {"passwd", "QM1", user, "--stdin"},
                           {.locale = "", .input = password + "\n"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

int QmTest::mqsc_depth(const std::string &queue)
{
    RunResult r = run_tool("qmgrctl", {"mqsc", "QM1"},
                           {.locale = "", .input = "DISPLAY QLOCAL(" + queue + ") CURDEPTH\n"});
    // The command spells CURDEPTH without a parenthesis, so an echo of it does not match. For
    // CURDEPTH(12) the number starts 9 characters on, and atoi stops at the closing parenthesis
    // and gives 12.
    size_t at = r.out.find("CURDEPTH(");
    return r.status != 0 || at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 9);
}

std::string QmTest::conname() const
{
    return "127.0.0.1(" + std::to_string(port) + ")";
}

MQHCONN qm_connect(const QmFixture *qm)
{
    qm->export_home();
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    char qmName[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQCONN(qmName, &hconn, &cc, &rc);
    // A warning still counts as connected, and the caller then has to MQDISC the handle.
    return cc == MQCC_FAILED ? MQHC_UNUSABLE_HCONN : hconn;
}

namespace {

// Copies name into an MQ name field, NUL-filled; a longer name is cut at the field's length.
void set_name(char *field, const std::string &name, size_t length)
{
    memset(field, 0, length);
    // A name that fills the field gets no terminating NUL, which MQ's fixed-length fields allow.
    memcpy(field, name.data(), name.size() < length ? name.size() : length);
}

void put_md_body(const QmFixture *qm, const std::string &queue, const std::string &data,
                 MQMD *md)
{
    MQHCONN hconn = qm_connect(qm);
    ASSERT_NE(hconn, MQHC_UNUSABLE_HCONN) << "MQCONN";
    MQOD od = {MQOD_DEFAULT};
    set_name(od.ObjectName, queue, MQ_Q_NAME_LENGTH);
    MQPMO pmo = {MQPMO_DEFAULT};
    MQLONG cc = 0, rc = 0;
    MQPUT1(hconn, &od, md, &pmo, static_cast<MQLONG>(data.size()),
           const_cast<char *>(data.data()), &cc, &rc);
    // Checked before MQDISC, which overwrites cc and rc.
    EXPECT_EQ(cc, MQCC_OK) << "MQPUT1 " << rc;
    MQDISC(&hconn, &cc, &rc);
}

// Stores the depth of queue in *result, or -1.
void depth_body(const QmFixture *qm, const std::string &queue, int *result)
{
    *result = -1;
    MQHCONN hconn = qm_connect(qm);
    if (hconn == MQHC_UNUSABLE_HCONN)
        return;
    MQOD od = {MQOD_DEFAULT};
    set_name(od.ObjectName, queue, MQ_Q_NAME_LENGTH);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG cc = 0, rc = 0;
    MQOPEN(hconn, &od, MQOO_INQUIRE, &hobj, &cc, &rc);
    if (cc != MQCC_FAILED) {
        MQLONG selector = MQIA_CURRENT_Q_DEPTH;
        MQLONG value = -1;
        MQINQ(hconn, hobj, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
        if (cc == MQCC_OK)
            *result = value;
        MQCLOSE(hconn, &hobj, MQCO_NONE, &cc, &rc);
    }
    MQDISC(&hconn, &cc, &rc);
}

} // namespace

void QmTest::put_direct(const std::string &queue, const std::string &data, const char *format)
{
    MQMD md = {MQMD_DEFAULT};
    // Copies exactly 8 bytes, so a shorter format has to be padded with blanks as the default is.
    memcpy(md.Format, format, MQ_FORMAT_LENGTH);
    put_md(queue, data, &md);
}

void QmTest::put_md(const std::string &queue, const std::string &data, MQMD *md)
{
    // The thread copies queue and data but gets plain pointers to qm and *md; the join keeps both
    // valid and makes the returned descriptor visible to the caller.
    std::thread worker(put_md_body, &qm, queue, data, md);
    worker.join();
}

int QmTest::depth(const std::string &queue)
{
    int value = -1;
    std::thread worker(depth_body, &qm, queue, &value);
    worker.join();
    return value;
}
