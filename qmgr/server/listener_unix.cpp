// The local-bindings listener: a Unix socket only its owner may use, one session per accept.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

int qs_listen_unix(const std::string& path, std::string* err)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *err = "socket path too long: " + path;
        return -1;
    }
    memcpy(addr.sun_path, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *err = std::string("socket: ") + strerror(errno);
        return -1;
    }
    unlink(path.c_str());  // a stale socket of a qmgrd that died (the pid file said none runs)
    mode_t old = umask(0077);
    int rc = bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (rc != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 128) != 0) {
        *err = "cannot listen on " + path + ": " + strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// One descriptor held in reserve: when the process runs out, it is given up for a moment to
// accept the waiting connection and close it at once, so that a client is refused cleanly
// instead of waiting in the backlog, and the listener does not spin on the same error.
static std::mutex qs_reserve_lock;
static int qs_reserve_fd = -2;  // -2: not opened yet

static void qs_reserve_open()
{
    if (qs_reserve_fd < 0)
        qs_reserve_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void qs_accept_reserve_init()
{
    std::lock_guard<std::mutex> guard(qs_reserve_lock);
    qs_reserve_open();
}

int qs_accept_backoff(const char* listener, int listenFd, int err)
{
    if (err != EMFILE && err != ENFILE && err != ENOBUFS && err != ENOMEM)
        return 0;
    // Logged once a minute at most: a flood of connections must not flood the log too.
    static std::mutex lock;
    static time_t lastLogged = 0;
    static long suppressed = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        time_t now = time(nullptr);
        if (now - lastLogged >= 60) {
            qs_log("%s: cannot accept a connection: %s; refusing new connections (%ld more since the last report)",
                   listener, strerror(err), suppressed);
            lastLogged = now;
            suppressed = 0;
        } else {
            suppressed++;
        }
    }
    if (err == EMFILE || err == ENFILE) {
        std::lock_guard<std::mutex> guard(qs_reserve_lock);
        if (qs_reserve_fd >= 0) {
            close(qs_reserve_fd);
            qs_reserve_fd = -1;
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                close(fd);
            qs_reserve_open();
        }
    }
    usleep(10000);  // out of descriptors or memory: let sessions end before trying again
    return 1;
}

void qs_accept_loop(QsServer* srv)
{
    for (;;) {
        int fd = accept4(srv->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (qs_accept_backoff("local bindings", srv->listenFd, errno))
                continue;
            return;  // the listener was shut down
        }
        if (srv->state.load() == QS_ENDING) {
            close(fd);
            continue;
        }
        qs_session_start(srv, fd);
    }
}
