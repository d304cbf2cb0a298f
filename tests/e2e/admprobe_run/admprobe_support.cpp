// Shared pieces of admprobe's end-to-end tests.
#include "tests/e2e/admprobe_run/admprobe_support.h"

#include <cstdlib>

// Implements the AdmRun fixture: SetUp creates and starts QM1 on a free port and defines APP.Q,
// and the helpers then run the programs under the options that qm supplies. mqsc() and passwd()
// assert the exit status as well as the launch, while adm(), msgprobe() and mqsc_out() check the
// launch alone and leave the output to the caller. mask_adm() puts fixed marks in place of values
// that differ between runs, so that whole lines can be compared.
std::string mask_adm(const std::string& text)
{
    std::string t = mask_log_stamps(text);
    t = mask_regex(t, R"(\d{4}-\d{2}-\d{2})", "<DATE>");
    t = mask_regex(t, R"(\d{2}\.\d{2}\.\d{2})", "<TIME>");
    t = mask_regex(t, R"(QMID\([^)]*\))", "QMID(<QMID>)");
    t = mask_regex(t, R"(PID\(\d+\))", "PID(<PID>)");
    t = mask_regex(t, R"(TID\(\d+\))", "TID(<TID>)");
    t = mask_regex(t, R"(CONN\([0-9A-F]{48}\))", "CONN(<CONN>)");
    return t;
}

void AdmRun::SetUp()
{
    port = QmFixture::free_port();
    ASSERT_GT(port, 0);
    ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    mqsc("DEFINE QLOCAL(APP.Q) DESCR('application queue')\n");
}

std::string AdmRun::conname() const
{
    return "127.0.0.1(" + std::to_string(port) + ")";
}

RunResult AdmRun::adm(const std::vector<std::string>& args, bool client)
{
    RunOptions opts = qm.run_options();
    opts.env.push_back("LC_ALL=C");
    RunResult r;
    EXPECT_EQ(run_program(qm.bin(client ? "admprobec" : "admprobe"), args, opts, &r), 0) << r.err;
    return r;
}

RunResult AdmRun::msgprobe(const std::vector<std::string>& args)
{
    RunOptions opts = qm.run_options();
    opts.env.push_back("LC_ALL=C");
    RunResult r;
    EXPECT_EQ(run_program(qm.bin("msgprobe"), args, opts, &r), 0) << r.err;
    return r;
}

void AdmRun::mqsc(const std::string& commands)
{
    RunOptions opts = qm.run_options();
    opts.input = commands;
    RunResult r;
    // ASSERT leaves only this function: a calling test goes on, already marked as failed. When
    // SetUp is the caller, the test body is not run.
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, opts, &r), 0) << r.err;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

std::string AdmRun::mqsc_out(const std::string& commands)
{
    RunOptions opts = qm.run_options();
    opts.input = commands;
    RunResult r;
    EXPECT_EQ(run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, opts, &r), 0) << r.err;
    return r.out;
}

void AdmRun::passwd(const std::string& user, const std::string& password)
{
    RunOptions opts = qm.run_options();
    opts.input = password + "\n";
    RunResult r;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"passwd", "QM1", user, "--stdin"}, opts, &r), 0)
        << r.err;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

int AdmRun::depth()
{
    const std::string out = mqsc_out("DISPLAY QLOCAL(APP.Q) CURDEPTH\n");
    const size_t at = out.find("CURDEPTH(");
    // The 9 is the length of "CURDEPTH(", and atoi stops at the closing bracket, so "CURDEPTH(3)"
    // gives 3. Output without the word gives -1, which no real depth equals.
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 9);
}
