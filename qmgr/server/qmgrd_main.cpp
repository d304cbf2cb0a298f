// qmgrd: the process of one running queue manager.
//
//   qmgrd <qmName> [-t seconds] [client limits]      QMGR_HOME from the environment
//   qmgrd --help | --version
//
// Opens the queue manager's object store, starts the engine, listens on its Unix socket,
// writes the pid file and only then accepts connections; then starts the TCP listeners whose
// LISTENER objects say CONTROL(QMGR) (a listener that cannot bind is logged, not fatal) and the
// command server (unless SCMDSERV is MANUAL). SIGTERM stops it in a controlled way
// (connections get -t seconds, default 30, to end), SIGINT at once. Exit status 0 after a
// stop, 1 when it could not start.
#include "qmgr/server/log.h"
#include "qmgr/server/mca.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/paths.h"
#include "project_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Prints the usage text to the stream and returns status: 1 after a usage error (stderr),
// 0 for --help (stdout).
static int qmgrd_usage(FILE* to = stderr, int status = 1)
{
    fprintf(to, "usage: qmgrd <queue manager name> [-t quiesce-timeout-seconds] [client limits]\n"
                    "       qmgrd --help | --version\n"
                    "client limits:\n"
                    "  --connect-deadline SECONDS      accept to completed connect (default 60)\n"
                    "  --max-unconnected N             sessions not yet connected, in total (default 1000)\n"
                    "  --max-unconnected-per-peer N    ... from one address (default 500)\n"
                    "  --max-channels N                running client channel instances (default 1000)\n"
                    "  --fail-delay SECONDS            delay before an authentication failure is answered\n"
                    "                                  (default 1)\n"
                    "  --max-delayed-per-peer N        connections of one address waiting in that delay\n"
                    "                                  (default 8)\n");
    return status;
}

// The client-limit options: each takes one value. Returns 1 when argv[*i] was one (and
// consumes its value), 0 when it is not a limit option, -1 for a bad value.
static int qmgrd_limit_option(int argc, char** argv, int* i, QsLimitSettings* lim)
{
    struct Row {
        const char* name;
        int* field;
        int millis;      // 1: the value is seconds (fractions allowed), kept in milliseconds
        double lo, hi;
    };
    const Row rows[] = {
        {"--connect-deadline", &lim->connectDeadlineMs, 1, 0.05, 86400},
        {"--max-unconnected", &lim->maxUnconnected, 0, 1, 1000000},
        {"--max-unconnected-per-peer", &lim->maxUnconnectedPerPeer, 0, 1, 1000000},
        {"--max-channels", &lim->maxChannels, 0, 0, 999999999},
        {"--fail-delay", &lim->failDelayMs, 1, 0, 60},
        {"--max-delayed-per-peer", &lim->maxDelayedPerPeer, 0, 0, 1000000},
        {nullptr, nullptr, 0, 0, 0},
    };
    for (const Row* r = rows; r->name; r++) {
        if (strcmp(argv[*i], r->name) != 0)
            continue;
        if (*i + 1 >= argc)
            return -1;
        const char* text = argv[++*i];
        char* end = nullptr;
        double v = strtod(text, &end);
        if (end == text || *end != '\0' || !(v >= r->lo && v <= r->hi) || (!r->millis && v != static_cast<int>(v)))
            return -1;
        *r->field = r->millis ? static_cast<int>(v * 1000.0 + 0.5) : static_cast<int>(v);
        return 1;
    }
    return 0;
}

// Lets the process hold as many descriptors as the system allows it: one per connection.
static void qmgrd_raise_fd_limit()
{
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}

int main(int argc, char** argv)
{
    // Every file and socket of the queue manager is its owner's alone, whatever umask the
    // caller had.
    umask(0077);
    if (argc == 2 && strcmp(argv[1], "--help") == 0)
        return qmgrd_usage(stdout, 0);
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("qmgrd (%s) %s\n", MQ_PROJECT_NAME, MQ_PROJECT_VERSION);
        return 0;
    }
    qmgrd_raise_fd_limit();
    QsServer srv;
    const char* name = nullptr;
    QsLimitSettings limits;
    for (int i = 1; i < argc; i++) {
        int lo = qmgrd_limit_option(argc, argv, &i, &limits);
        if (lo < 0)
            return qmgrd_usage();
        if (lo > 0)
            continue;
        if (strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long v = strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || v < 0 || v > 86400)
                return qmgrd_usage();
            srv.quiesceTimeout = static_cast<int>(v);
        } else if (argv[i][0] == '-' || name != nullptr) {
            return qmgrd_usage();
        } else {
            name = argv[i];
        }
    }
    if (name == nullptr || !qmpath_name_valid(name))
        return qmgrd_usage();
    qs_limits_configure(limits);
    srv.qmName = name;
    std::string dir = qmpath_dir(srv.qmName);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "qmgrd: queue manager %s does not exist (no %s)\n", srv.qmName.c_str(), dir.c_str());
        return 1;
    }
    chmod(dir.c_str(), 0700);
    std::string err;
    if (qs_log_open(qmpath_log(srv.qmName), &err) != 0) {
        fprintf(stderr, "qmgrd: %s\n", err.c_str());
        return 1;
    }
    std::string pidPath = qmpath_pid(srv.qmName);
    if (qs_pidfile_write(pidPath, &err) != 0) {
        fprintf(stderr, "qmgrd: %s\n", err.c_str());
        qs_log("start refused: %s", err.c_str());
        return 1;
    }
    qs_signals_block();
    std::string damage;
    struct stat dbStat;
    if (stat(qmpath_db(srv.qmName).c_str(), &dbStat) == 0 && qe_store_check_integrity(qmpath_db(srv.qmName), &damage)) {
        fprintf(stderr,
                "qmgrd: cannot start queue manager %s: its database is damaged (%s); 'qmgrctl salvage %s' rebuilds it "
                "from what is still readable\n",
                srv.qmName.c_str(), damage.c_str(), srv.qmName.c_str());
        qs_log("start refused: the database is damaged (%s)", damage.c_str());
        qs_pidfile_remove(pidPath);
        return 1;
    }
    if (qmobj_open(qmpath_db(srv.qmName), 0, &srv.store, &err) != 0 ||
        qe_start(srv.qmName, srv.store, qmpath_db(srv.qmName), &srv.mgr, &err) != 0) {
        fprintf(stderr, "qmgrd: cannot start queue manager %s: %s\n", srv.qmName.c_str(), err.c_str());
        qs_log("start failed: %s", err.c_str());
        if (srv.store != nullptr)
            qmobj_close(srv.store);
        qs_pidfile_remove(pidPath);
        return 1;
    }
    qe_mqsc_runtime(srv.mgr, &srv.runtime);
    srv.services = qs_services_new(&srv);
    srv.socketPath = qmpath_socket(srv.qmName);
    srv.listenFd = qs_listen_unix(srv.socketPath, &err);
    if (srv.listenFd < 0) {
        fprintf(stderr, "qmgrd: %s\n", err.c_str());
        qs_log("start failed: %s", err.c_str());
        qe_stop(srv.mgr);
        qmobj_close(srv.store);
        qs_pidfile_remove(pidPath);
        return 1;
    }
    if (qs_hangup_watch_start(&srv, &err) != 0)
        qs_log("%s; a client that ends during a waiting get is noticed when the wait ends", err.c_str());
    qs_store_watch_start(&srv);
    qs_limits_start(&srv);
    qs_accept_reserve_init();
    qs_log("queue manager %s started", srv.qmName.c_str());
    mca_init(&srv);
    mca_restart(&srv);  // before the channel initiator: a trigger must find a stopped channel stopped
    qs_chinit_start(&srv);
    qs_listeners_autostart(&srv);
    // The command server starts with the queue manager unless SCMDSERV is MANUAL.
    MQLONG scmdserv = MQSVC_CONTROL_Q_MGR;
    qmobj_get_int(srv.store, MQOT_Q_MGR, srv.qmName, MQIA_CMD_SERVER_CONTROL, &scmdserv);
    if (scmdserv != MQSVC_CONTROL_MANUAL) {
        MQLONG rc = qs_cmdserver_start(&srv);
        if (rc != MQRC_NONE)
            qs_log("command server not started (reason %d)", static_cast<int>(rc));
    }
    // Local requests are answered only from here on, so that a queue manager that answers its
    // first ping (qmgrctl start waits for one) already has its TCP listeners up and its
    // command server running.
    std::thread acceptor(qs_accept_loop, &srv);
    qs_signals_run(&srv);
    acceptor.join();
    qs_chinit_stop();
    mca_shutdown(&srv);
    qs_cmdserver_stop(&srv);
    qs_limits_stop();
    qs_store_watch_stop();
    qs_hangup_watch_stop();
    close(srv.listenFd);
    unlink(srv.socketPath.c_str());
    qe_stop(srv.mgr);
    qmobj_close(srv.store);
    qs_log("queue manager %s ended", srv.qmName.c_str());
    qs_pidfile_remove(pidPath);
    qs_log_close();
    return 0;
}
