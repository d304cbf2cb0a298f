// The steps every MQI wrapper makes around its call: the stop until a key is hit, the API
// trace line and the processor yield.
#include "msgprobe/mqi/mqi_trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <string>
#include <sched.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "common/console.h"
#include "common/log_stamp.h"

namespace {

// The signals that end the process while it waits for the key (Ctrl-C, Ctrl-\, a kill, a
// closed terminal); ended by 0.
const int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, 0};

// The terminal settings to put back when such a signal arrives during the wait. Written before
// the handlers are installed and only read by them.
struct termios g_savedTerminal;

// Puts the saved terminal settings back, then ends the process by the signal as it would have
// ended without this handler.
void restore_terminal_and_end(int sig)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Installs restore_terminal_and_end for the ending signals, keeping the dispositions they had
// in previous (one per ENDING_SIGNALS row); a signal the process ignores stays ignored.
void catch_ending_signals(struct sigaction *previous)
{
    struct sigaction action {};
    action.sa_handler = restore_terminal_and_end;
    sigemptyset(&action.sa_mask);
    for (int i = 0; ENDING_SIGNALS[i] != 0; i++) {
        sigaction(ENDING_SIGNALS[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(ENDING_SIGNALS[i], &action, nullptr);
    }
}

// Gives the ending signals back the dispositions catch_ending_signals kept.
void release_ending_signals(const struct sigaction *previous)
{
    for (int i = 0; ENDING_SIGNALS[i] != 0; i++)
        sigaction(ENDING_SIGNALS[i], &previous[i], nullptr);
}

// Waits for one key on the terminal of standard input, switched to raw single-key input for
// the read and restored at once afterwards, also when a signal ends the process during the
// wait. A terminal whose settings cannot be read is reported and not waited for; one that
// cannot be switched is reported and read as it is.
void wait_for_key(void)
{
    struct termios saved {};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        int err = errno;
        perrinfo("tcgetattr()", err);
        printf_d("stopUntilHitKey", __LINE__, err, "tcgetattr() failed. return code=%d\n", -1);
        return;
    }
    struct termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_savedTerminal = saved;
    struct sigaction previous[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];
    catch_ending_signals(previous);
    int switched = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    if (!switched) {
        int err = errno;
        perrinfo("tcsetattr()", err);
        printf_d("stopUntilHitKey", __LINE__, err, "tcsetattr() failed. return code=%d\n", -1);
    }
    char key = 0;
    ssize_t got;
    do {
        got = read(STDIN_FILENO, &key, 1);
    } while (got < 0 && errno == EINTR);
    if (switched && tcsetattr(STDIN_FILENO, TCSANOW, &saved) != 0) {
        int err = errno;
        perrinfo("tcsetattr()", err);
        printf_d("stopUntilHitKey", __LINE__, err, "tcsetattr() failed. return code=%d\n", -1);
    }
    release_ending_signals(previous);
}

} // namespace

void stopUntilHitKey(ArgParam *p, const char *name)
{
    // Without -s no call stops: the lock would only make every thread's call wait on the others.
    if (p->stopBefore == nullptr)
        return;
    if (lock_section(p) != 0) {
        puts("lock error!");
        return;
    }
    if (p->stopBefore != nullptr && name != nullptr && strcmp(p->stopBefore, name) == 0) {
        printf_t(p, "stop before calling %s().\n", name);
        printf_t(p, "Hit Any Key!!!\n");
        fflush(stdout);
        fflush(stderr);
        wait_for_key();
    }
    unlock_section(p);
}

void api_trace_dsp(ArgParam *p, const char *format, ...)
{
    if (p->apiTrace == 0)
        return;
    // Under -raw standard output carries message bytes only.
    FILE *stream = p->outputStyle == 1 ? stderr : stdout;
    // The line is made before the lock is taken and written once under it.
    char stamp[LOG_STAMP_SIZE];
    int stampLength = log_time_stamp(p, stamp, sizeof stamp);
    std::string line(stamp, static_cast<size_t>(stampLength));
    char text[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof text) {
        line.append(text, static_cast<size_t>(n));
    } else {
        size_t at = line.size();
        line.resize(at + static_cast<size_t>(n) + 1);
        va_start(args, format);
        vsnprintf(line.data() + at, static_cast<size_t>(n) + 1, format, args);
        va_end(args);
        line.resize(at + static_cast<size_t>(n));
    }
    if (lock_section(p) != 0)
        return;
    fwrite(line.data(), 1, line.size(), stream);
    fflush2(stream, p->flushEach);
    unlock_section(p);
}

int _thread_yield(ArgParam *p)
{
    if (p->yieldAfterCall == 0 || (p->threadCount == 0 && p->connThreadCount == 0))
        return 0;
    if (sched_yield() != 0) {
        int err = errno;
        perrinfo("sched_yield()", err);
        printf_td(p, "_thread_yield", __LINE__, err, "sched_yield() failed.\n");
        return 1;
    }
    return 0;
}
