// qmgrctl stop NAME [--immediate] [--reconnect] [--timeout SECONDS]: a controlled stop sends
// SIGTERM (qmgrd quiesces and lets connections end); --immediate sends SIGINT. --reconnect (as
// IBM's endmqm -r) queues the signal with the value 1: reconnectable clients then reconnect,
// where a plain stop ends them. Waits until the process is gone; a controlled stop still
// running after the time-out is made immediate.
#include "qmgr/ctl/ctl.h"
#include "qmgr/wire/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

// Waits up to seconds for the process to end. Returns 0 when it ended, 1 on time-out.
int wait_gone(pid_t pid, double seconds)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (!ctl_process_alive(pid)) return 0;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double waited = static_cast<double>(now.tv_sec - start.tv_sec) +
                        static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
        if (waited > seconds) return 1;
        usleep(20000);
    }
}

// Sends the stop signal; with reconnect, queued with the value qmgrd reads as "reconnect".
int send_stop(pid_t pid, int sig, int reconnect)
{
    if (!reconnect)
        return kill(pid, sig);
    union sigval value;
    value.sival_int = 1;
    return sigqueue(pid, sig, value);
}

}  // namespace

int ctl_stop(int argc, char** argv)
{
    std::string name;
    long timeout = 60;
    int immediate = 0;
    int reconnect = 0;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--immediate") == 0) {
            immediate = 1;
        } else if (strcmp(argv[i], "--reconnect") == 0) {
            reconnect = 1;
        } else if (strcmp(argv[i], "--timeout") == 0) {
            if (i + 1 >= argc || ctl_parse_int(argv[i + 1], 0, 86400, &timeout))
                return ctl_usage_error("--timeout needs a number of seconds from 0 to 86400");
            i++;
        } else if (argv[i][0] == '-') {
            return ctl_usage_error("unknown option '%s' for stop", argv[i]);
        } else if (name.empty()) {
            name = argv[i];
        } else {
            return ctl_usage_error("stop takes one queue manager name");
        }
    }
    if (name.empty()) return ctl_usage_error("stop needs a queue manager name");
    int rc = ctl_check_qm(name, 1);
    if (rc) return rc;
    pid_t pid = ctl_running_pid(name);
    if (!pid) return ctl_error(CTL_NOT_RUNNING, "queue manager %s is not running", name.c_str());

    if (send_stop(pid, immediate ? SIGINT : SIGTERM, reconnect) != 0)
        return ctl_error(CTL_FAIL, "cannot signal qmgrd (pid %d): %s", (int)pid, strerror(errno));
    if (wait_gone(pid, immediate ? 30.0 : (double)timeout)) {
        if (immediate) return ctl_error(CTL_FAIL, "queue manager %s did not stop", name.c_str());
        send_stop(pid, SIGINT, reconnect);
        if (wait_gone(pid, 30.0)) return ctl_error(CTL_FAIL, "queue manager %s did not stop", name.c_str());
    }
    printf("Queue manager %s stopped.\n", name.c_str());
    return CTL_OK;
}
