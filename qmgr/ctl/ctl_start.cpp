// qmgrctl start NAME [--timeout SECONDS]: starts qmgrd detached from the terminal and waits
// until it answers on its socket; on failure shows the end of its log.
#include "qmgr/ctl/ctl.h"
#include "qmgr/wire/ctl_request.h"
#include "qmgr/wire/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// qmgrd beside this program's own executable, else the name alone (found on PATH).
std::string find_qmgrd()
{
    char self[PATH_MAX];
    // readlink does not terminate the string, so one byte of the buffer is held back for the '\0'
    // added below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string dir(self);
        size_t slash = dir.find_last_of('/');
        if (slash != std::string::npos) {
            // With the program at /opt/q/bin/qmgrctl this tries /opt/q/bin/qmgrd, so a daemon
            // installed beside it wins over one on PATH.
            std::string cand = dir.substr(0, slash) + "/qmgrd";
            if (access(cand.c_str(), X_OK) == 0) return cand;
        }
    }
    return "qmgrd";
}

// Prints the last lines of the queue manager's log to stderr.
void show_log_tail(const std::string& name, size_t lines)
{
    // A log that cannot be opened ends the loop at once, and nothing is printed.
    std::ifstream in(qmpath_log(name));
    std::vector<std::string> tail;
    std::string line;
    while (std::getline(in, line)) {
        tail.push_back(line);
        // Keeps a sliding window: with lines = 10, the eleventh line read drops the first, so a
        // long log never sits in memory whole.
        if (tail.size() > lines) tail.erase(tail.begin());
    }
    if (tail.empty()) return;
    fprintf(stderr, "qmgrctl: last lines of %s:\n", qmpath_log(name).c_str());
    for (const auto& l : tail) fprintf(stderr, "  %s\n", l.c_str());
}

// The monotonic clock keeps the deadline in ctl_start right when the system date is changed during
// the wait.
double now_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int ctl_start(int argc, char** argv)
{
    std::string name;
    long timeout = 30;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--timeout") == 0) {
            // The bounds test comes first, so argv is not read past its end when --timeout is the
            // last word.
            if (i + 1 >= argc || ctl_parse_int(argv[i + 1], 1, 3600, &timeout))
                return ctl_usage_error("--timeout needs a number of seconds from 1 to 3600");
            i++;
        } else if (argv[i][0] == '-') {
            return ctl_usage_error("unknown option '%s' for start", argv[i]);
        } else if (name.empty()) {
            name = argv[i];
        } else {
            return ctl_usage_error("start takes one queue manager name");
        }
    }
    if (name.empty()) return ctl_usage_error("start needs a queue manager name");
    int rc = ctl_check_qm(name, 1);
    if (rc) return rc;
    if (pid_t pid = ctl_running_pid(name))
        return ctl_error(CTL_STATE, "queue manager %s is already running (pid %d)", name.c_str(), (int)pid);

    std::string qmgrd = find_qmgrd();
    std::string logPath = qmpath_log(name);
    // The child gets a copy of whatever the stdio buffers still hold, so they are emptied before
    // the fork.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) return ctl_error(CTL_FAIL, "cannot start qmgrd: %s", strerror(errno));
    if (child == 0) {
        // A new session has no controlling terminal, so Ctrl-C or a hang-up there does not reach
        // the daemon.
        setsid();
        int in = open("/dev/null", O_RDONLY);
        int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in >= 0) dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // The daemon must not hold inherited descriptors open, such as a caller's pipe. This also
        // closes the originals of in and out, which are no longer needed after dup2.
        for (int fd = 3; fd < 1024; fd++) close(fd);
        execlp(qmgrd.c_str(), "qmgrd", name.c_str(), (char*)nullptr);
        // Reached only when execlp fails. If the log was opened, stderr is the log by now, so the
        // parent shows this line through show_log_tail.
        fprintf(stderr, "qmgrctl: cannot run %s: %s\n", qmgrd.c_str(), strerror(errno));
        // _exit skips the exit handlers and static destructors copied from the parent. The parent
        // then reports status 127.
        _exit(127);
    }

    double deadline = now_seconds() + (double)timeout;
    std::string err;
    for (;;) {
        if (wire_ctl_ping(name, &err) == 0) break;
        int status = 0;
        // WNOHANG makes this return 0 while the child still runs. An early exit is thus noticed
        // without waiting for the deadline.
        if (waitpid(child, &status, WNOHANG) == child) {
            // An end by signal is shown as 128 plus its number, for example 137 for signal 9.
            ctl_error(CTL_FAIL, "queue manager %s did not start (qmgrd exited with status %d)", name.c_str(),
                      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            show_log_tail(name, 10);
            return CTL_FAIL;
        }
        // Tested after the ping, so even a slow first round has asked the daemon once. Only the
        // waiting ends here: the child gets no signal.
        if (now_seconds() > deadline) {
            ctl_error(CTL_FAIL, "queue manager %s did not answer within %ld seconds", name.c_str(), timeout);
            show_log_tail(name, 10);
            return CTL_FAIL;
        }
        usleep(20000);
    }
    printf("Queue manager %s started (pid %d).\n", name.c_str(), (int)child);
    return CTL_OK;
}
