// Notices at once when the client of a waiting MQGET goes away. A session thread that waits
// inside the engine does not read its socket, so without this a killed application's
// connection (its exclusive opens, its unit of work) would stay until the wait interval ran
// out. While a get waits, the session's socket is watched for the peer's hang-up; a hang-up
// ends the session as a lost connection (its waits are cancelled, its work backed out).
//
// A session over shared memory never reads its socket at all: it is watched from the start of
// its rings to its end (qs_hangup_watch_session), and its waiting gets need no entry of their own.
//
// One watcher thread per process, over one epoll set. Entries are added just before a waiting
// get and removed right after it, by the session thread itself, always before that thread
// closes the descriptor; an event names the session by its id, never by a pointer, so an event
// that races with the removal finds either the same session or none.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

struct HangupWatch {
    int epfd = -1;
    int wakeFd = -1;              // written to end the watcher thread
    QsServer* srv = nullptr;
    std::thread thread;
};

HangupWatch g_watch;

constexpr uint64_t WAKE_ID = 0;   // session ids start at 1

void watch_loop()
{
    epoll_event ev[16];
    for (;;) {
        int n = epoll_wait(g_watch.epfd, ev, 16, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            qs_log("hang-up watcher ended: epoll_wait failed (errno %d)", errno);
            return;
        }
        for (int i = 0; i < n; i++) {
            if (ev[i].data.u64 == WAKE_ID) return;
            int64_t id = static_cast<int64_t>(ev[i].data.u64);
            std::lock_guard<std::mutex> lock(g_watch.srv->lock);
            for (const std::shared_ptr<QsSession>& s : g_watch.srv->sessions)
                if (s->id == id) {
                    qs_session_force_end(s.get());
                    break;
                }
        }
    }
}

}  // namespace

int qs_hangup_watch_start(QsServer* srv, std::string* err)
{
    g_watch.srv = srv;
    g_watch.epfd = epoll_create1(EPOLL_CLOEXEC);
    g_watch.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (g_watch.epfd < 0 || g_watch.wakeFd < 0) {
        *err = std::string("cannot create the hang-up watcher: ") + strerror(errno);
        return 1;
    }
    epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.u64 = WAKE_ID;
    if (epoll_ctl(g_watch.epfd, EPOLL_CTL_ADD, g_watch.wakeFd, &ev) != 0) {
        *err = std::string("cannot create the hang-up watcher: ") + strerror(errno);
        return 1;
    }
    try {
        g_watch.thread = std::thread(watch_loop);
    } catch (const std::exception&) {
        *err = "cannot start the hang-up watcher thread";
        return 1;
    }
    return 0;
}

void qs_hangup_watch_stop()
{
    if (!g_watch.thread.joinable()) return;
    uint64_t one = 1;
    if (write(g_watch.wakeFd, &one, sizeof one) != sizeof one) {
        // The counter cannot overflow from one write; nothing else can fail here.
    }
    g_watch.thread.join();
    close(g_watch.epfd);
    close(g_watch.wakeFd);
    g_watch.epfd = g_watch.wakeFd = -1;
}

int qs_hangup_watch_add(QsSession* s)
{
    if (g_watch.epfd < 0 || s->watchedForLife) return 0;
    epoll_event ev = {};
    // One shot: a peer that has hung up stays readable, and the session thread needs a moment
    // to take its entry out again.
    ev.events = EPOLLRDHUP | EPOLLHUP | EPOLLERR | EPOLLONESHOT;
    ev.data.u64 = static_cast<uint64_t>(s->id);
    return epoll_ctl(g_watch.epfd, EPOLL_CTL_ADD, s->fd, &ev) == 0;
}

void qs_hangup_watch_remove(QsSession* s)
{
    if (g_watch.epfd >= 0 && !s->watchedForLife) epoll_ctl(g_watch.epfd, EPOLL_CTL_DEL, s->fd, nullptr);
}

int qs_hangup_watch_session(QsSession* s)
{
    if (qs_hangup_watch_add(s) == 0) return 0;
    s->watchedForLife = 1;
    return 1;
}

void qs_hangup_watch_drop(QsSession* s)
{
    if (!s->watchedForLife) return;
    s->watchedForLife = 0;
    qs_hangup_watch_remove(s);
}
