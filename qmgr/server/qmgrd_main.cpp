// qmgrd: the process of one running queue manager.
//
//   qmgrd <qmName> [-t seconds]      QMGR_HOME from the environment
//
// Opens the queue manager's object store, starts the engine, listens on its Unix socket,
// writes the pid file and only then accepts connections; then starts the TCP listeners whose
// LISTENER objects say CONTROL(QMGR) (a listener that cannot bind is logged, not fatal) and the
// command server (unless SCMDSERV is MANUAL). SIGTERM stops it in a controlled way
// (connections get -t seconds, default 30, to end), SIGINT at once. Exit status 0 after a
// stop, 1 when it could not start.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

static int qmgrd_usage()
{
    fprintf(stderr, "usage: qmgrd <queue manager name> [-t quiesce-timeout-seconds]\n");
    return 1;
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
    qmgrd_raise_fd_limit();
    QsServer srv;
    const char* name = nullptr;
    for (int i = 1; i < argc; i++) {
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
    qs_log("queue manager %s started", srv.qmName.c_str());
    std::thread acceptor(qs_accept_loop, &srv);
    qs_listeners_autostart(&srv);
    // The command server starts with the queue manager unless SCMDSERV is MANUAL.
    MQLONG scmdserv = MQSVC_CONTROL_Q_MGR;
    qmobj_get_int(srv.store, MQOT_Q_MGR, srv.qmName, MQIA_CMD_SERVER_CONTROL, &scmdserv);
    if (scmdserv != MQSVC_CONTROL_MANUAL) {
        MQLONG rc = qs_cmdserver_start(&srv);
        if (rc != MQRC_NONE)
            qs_log("command server not started (reason %d)", static_cast<int>(rc));
    }
    qs_signals_run(&srv);
    acceptor.join();
    qs_cmdserver_stop(&srv);
    close(srv.listenFd);
    unlink(srv.socketPath.c_str());
    qe_stop(srv.mgr);
    qmobj_close(srv.store);
    qs_log("queue manager %s ended", srv.qmName.c_str());
    qs_pidfile_remove(pidPath);
    qs_log_close();
    return 0;
}
