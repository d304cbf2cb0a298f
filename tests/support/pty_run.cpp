// A program on a pseudo-terminal, for end-to-end tests.
#include "tests/support/pty_run.h"

#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

PtyRun::~PtyRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // SIGKILL can't be caught, so this wait ends soon, and it reaps the child so that no
        // zombie is left.
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

bool PtyRun::start(const std::string &program, const std::vector<std::string> &args,
                   const std::string &home, const PtyStart &how)
{
    struct termios tio {};
    cfmakeraw(&tio);
    // Raw mode cleared these flags. With ICANON and ECHO set again from the start,
    // wait_for_raw_mode can only succeed after the program changes the terminal itself. ISIG stays
    // off, so a typed Ctrl-C arrives as a byte.
    tio.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    tio.c_iflag |= ICRNL | IXON | BRKINT;
    tio.c_oflag |= OPOST;
    pid_ = forkpty(&master_, nullptr, &tio, nullptr);
    if (pid_ < 0)
        return false;
    // In the child, a failed chdir or execv shows only as status 126 or 127 from finish(), since
    // the parent's start() has already returned true.
    if (pid_ == 0) {
        setenv("QMGR_HOME", home.c_str(), 1);
        if (!how.locale.empty())
            setenv("LC_ALL", how.locale.c_str(), 1);
        unsetenv("MQSERVER");
        if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0)
            _exit(126);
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

bool PtyRun::read_until_count(const std::string &text, int count)
{
    for (;;) {
        int seen = 0;
        // Recounts all output since the start, so text split across two reads is found and earlier
        // matches count too. Matches don't overlap: "aa" is seen twice in "aaaa".
        for (size_t at = output_.find(text); at != std::string::npos;
             at = output_.find(text, at + text.size()))
            seen++;
        if (seen >= count)
            return true;
        if (!read_some(30000))
            return false;
    }
}

bool PtyRun::wait_for_raw_mode()
{
    for (int i = 0; i < 30000; i++) {
        struct termios tio {};
        if (tcgetattr(master_, &tio) == 0 && (tio.c_lflag & (ICANON | ECHO)) == 0)
            return true;
        usleep(1000);
    }
    return false;
}

bool PtyRun::line_mode_restored()
{
    struct termios tio {};
    return tcgetattr(master_, &tio) == 0 && (tio.c_lflag & ICANON) && (tio.c_lflag & ECHO);
}

bool PtyRun::running()
{
    return waitpid(pid_, &status_, WNOHANG) == 0;
}

void PtyRun::send(const std::string &keys)
{
    (void)!write(master_, keys.data(), keys.size());
}

void PtyRun::signal(int sig)
{
    kill(pid_, sig);
}

int PtyRun::finish()
{
    // Drain before waiting, because a program blocked on a full terminal would never exit.
    while (read_some(30000)) {
    }
    int st = 0;
    waitpid(pid_, &st, 0);
    // Keeps the destructor from killing a reaped pid that the system may have reused.
    pid_ = -1;
    // Exit 3 gives 3; SIGTERM (15) gives 143.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::string PtyRun::output() const
{
    std::string text;
    for (char c : output_)
        if (c != '\r')
            text += c;
    return text;
}

bool PtyRun::read_some(int timeoutMs)
{
    struct pollfd pfd = {master_, POLLIN, 0};
    // A time-out and a poll error both look like the end of output to callers.
    if (poll(&pfd, 1, timeoutMs) <= 0)
        return false;
    char buf[4096];
    ssize_t got = read(master_, buf, sizeof buf);
    if (got <= 0)
        return false;  // EIO once the program has closed the terminal
    output_.append(buf, static_cast<size_t>(got));
    return true;
}
