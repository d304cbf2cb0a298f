// The stop before an MQI call (-s), driven through a pseudo-terminal: the prompt, the terminal
// switched to single-key input without echo while waiting, one key releasing the call, and
// the terminal settings restored afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/msgprobe_driver/driver_support.h"

namespace {

// msgprobe running with a pseudo-terminal as its standard input, output and error.
class PtyRun {
public:
    ~PtyRun()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }

    // Starts program with args and QMGR_HOME=home. Returns true when it runs.
    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &home)
    {
        struct termios tio {};
        cfmakeraw(&tio);
        tio.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
        tio.c_iflag |= ICRNL | IXON | BRKINT;
        tio.c_oflag |= OPOST;
        pid_ = forkpty(&master_, nullptr, &tio, nullptr);
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            setenv("QMGR_HOME", home.c_str(), 1);
            unsetenv("MQSERVER");
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(program.c_str()));
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return true;
    }

    // Reads until text has been seen or the program's side closes. Returns true when seen.
    bool read_until(const std::string &text) { return read_until_count(text, 1); }

    // Reads until text has been seen count times or the program's side closes. Returns true
    // when seen that often.
    bool read_until_count(const std::string &text, int count)
    {
        for (;;) {
            int seen = 0;
            for (size_t at = output_.find(text); at != std::string::npos;
                 at = output_.find(text, at + text.size()))
                seen++;
            if (seen >= count)
                return true;
            if (!read_some(30000))
                return false;
        }
    }

    // Waits until the terminal is in single-key input without echo. Returns true then.
    bool wait_for_raw_mode()
    {
        for (int i = 0; i < 30000; i++) {
            struct termios tio {};
            if (tcgetattr(master_, &tio) == 0 && (tio.c_lflag & (ICANON | ECHO)) == 0)
                return true;
            usleep(1000);
        }
        return false;
    }

    // Tells whether the terminal is back in line input with echo.
    bool line_mode_restored()
    {
        struct termios tio {};
        return tcgetattr(master_, &tio) == 0 && (tio.c_lflag & ICANON) && (tio.c_lflag & ECHO);
    }

    bool running() { return waitpid(pid_, &status_, WNOHANG) == 0; }

    void send(const std::string &keys) { (void)!write(master_, keys.data(), keys.size()); }

    void signal(int sig) { kill(pid_, sig); }

    // Reads everything until the program ends and returns its exit status.
    int finish()
    {
        while (read_some(30000)) {
        }
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

    // The output so far with the terminal's carriage returns removed.
    std::string output() const
    {
        std::string text;
        for (char c : output_)
            if (c != '\r')
                text += c;
        return text;
    }

private:
    // Reads what is available within timeoutMs. Returns false at the end of the output.
    bool read_some(int timeoutMs)
    {
        struct pollfd pfd = {master_, POLLIN, 0};
        int n = poll(&pfd, 1, timeoutMs);
        if (n <= 0)
            return false;
        char buf[4096];
        ssize_t got = read(master_, buf, sizeof buf);
        if (got <= 0)
            return false;  // EIO once the program has closed the terminal
        output_.append(buf, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = 0;
    std::string output_;
};

using DriverTerminal = DriverTest;

const char PROMPT[] = "Hit Any Key!!!\n";

TEST_F(DriverTerminal, StopBeforeConnectWaitsForOneKey)
{
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"), {"-qm", "NOQM", "-q", "Q1", "-m", "x", "-s", "MQCONN"},
                          qm.home()));
    ASSERT_TRUE(run.read_until(PROMPT)) << run.output();
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_TRUE(run.running());
    run.send("k");
    int status = run.finish();
    EXPECT_EQ(run.output(), "stop before calling MQCONN().\nHit Any Key!!!\n"
                            "MQCONN fail : NOQM CompCd=02 ReasonCd=2058\n"
                            "!!! Queue Manager Connect Fail NOQM !!!\n");
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(run.line_mode_restored());
}

TEST_F(DriverTerminal, SignalAtThePromptRestoresTheTerminal)
{
    // Ctrl-C, a kill or a hang-up while the terminal is switched for the key: the settings are
    // put back before the signal ends the process, so the shell gets its echo back.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        PtyRun run;
        ASSERT_TRUE(run.start(qm.bin("msgprobe"),
                              {"-qm", "QM1", "-q", "Q1", "-m", "x", "-s", "MQCONN"}, qm.home()));
        ASSERT_TRUE(run.read_until(PROMPT)) << run.output();
        ASSERT_TRUE(run.wait_for_raw_mode());
        run.signal(sig);
        int status = run.finish();
        EXPECT_EQ(status, 128 + sig) << sig;
        EXPECT_TRUE(run.line_mode_restored()) << sig;
    }
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverTerminal, StopBeforePutHoldsThePut)
{
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-s", "MQPUT"},
                          qm.home()));
    if (!run.read_until(PROMPT)) {
        run.finish();
        FAIL() << run.output();
    }
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_EQ(depth("Q1"), 0);
    run.send(" ");
    int status = run.finish();
    EXPECT_EQ(mask_run(run.output()), "[TIMESTAMP] 1: message length: 5 put message: hello\n"
                                      "stop before calling MQPUT().\nHit Any Key!!!\n"
                                      "Elapsed time = <ELAPSED> sec\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

TEST_F(DriverTerminal, StopBeforePutInEveryThread)
{
    // Each put of each -nt thread stops for a key of its own.
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"),
                          {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-nt", "2", "-s", "MQPUT",
                           "MQCNO_HANDLE_SHARE_BLOCK"},
                          qm.home()));
    if (!run.read_until(PROMPT)) {
        run.finish();
        FAIL() << run.output();
    }
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_EQ(depth("Q1"), 0);
    run.send("a");
    ASSERT_TRUE(run.read_until_count(PROMPT, 2)) << run.output();
    // The first thread restored line input before the second could prompt.
    ASSERT_TRUE(run.wait_for_raw_mode());
    EXPECT_TRUE(run.running());
    run.send("b");
    int status = run.finish();
    EXPECT_EQ(sorted_lines(mask_run(run.output())),
              sorted_lines(repeat("[TIMESTAMP tid=<TID>] 1: message length: 5 put message: hello\n"
                                  "stop before calling MQPUT().\nHit Any Key!!!\n",
                                  2) +
                           "Elapsed time = <ELAPSED> sec\n"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(depth("Q1"), 2);
}

TEST_F(DriverTerminal, StopBeforeSkippedDisconnect)
{
    // -sd issues no MQDISC, but the stop before it is still made.
    put_direct("Q1", "hello");
    PtyRun run;
    ASSERT_TRUE(run.start(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", "-sd", "-s", "MQDISC", "-tr"},
                          qm.home()));
    if (!run.read_until(PROMPT)) {
        run.finish();
        FAIL() << run.output();
    }
    ASSERT_TRUE(run.wait_for_raw_mode());
    run.send("x");
    int status = run.finish();
    std::string out = mask_run(run.output());
    EXPECT_NE(out.find("stop before calling MQDISC().\nHit Any Key!!!\nElapsed time"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("MQDISC start"), std::string::npos) << out;
    EXPECT_EQ(status, 0);
}

} // namespace
