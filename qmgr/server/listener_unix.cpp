// The local-bindings listener: a Unix socket only its owner may use, one session per accept.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <cerrno>
#include <cstring>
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

int qs_accept_backoff(const char* listener, int err)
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
            qs_log("%s: cannot accept a connection: %s (%ld more since the last report)", listener, strerror(err),
                   suppressed);
            lastLogged = now;
            suppressed = 0;
        } else {
            suppressed++;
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
            if (qs_accept_backoff("local bindings", errno))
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
