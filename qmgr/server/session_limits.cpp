// Limits that keep clients from holding the queue manager: an absolute deadline from accept to
// a completed MQCONN, caps on TCP sessions that have not connected (in total and per peer
// address), IBM's channel instance limits (MAXINST, MAXINSTC, and a cap on all running
// client channels, as IBM's MaxChannels), and IBM's authentication failure delay with a cap
// on how many connections of one peer may wait in it.
//
// The deadline is enforced by one reaper thread that looks at the unconnected TCP sessions a
// few times a second and ends those past it, however slowly their bytes arrive. Local
// sessions (the owner's own processes on the Unix socket) are not limited here.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <chrono>
#include <ctime>
#include <map>

namespace {

QsLimitSettings g_limits;

struct Reaper {
    std::mutex mu;
    std::condition_variable cv;
    int stop = 0;
    std::thread thread;
};

Reaper g_reaper;

// Sessions of each peer address waiting out an authentication failure delay.
std::mutex g_delayLock;
std::map<std::string, int> g_delayed;

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A TCP session that is neither an MQI connection nor an event channel yet.
int unconnected(const QsSession& s) { return s.tcp && s.conn == nullptr && !s.isEventChannel && !s.isChannelAgent; }

// Whether a refusal of this kind is logged now: at most once every ten seconds per kind.
// Returns 1 with *notLogged set to the refusals of the kind left out since the last line, or
// 0 after counting this one as left out. The caller writes the line, with a literal format.
int log_due(int kind, long* notLogged)
{
    static std::mutex lock;
    static time_t last[4];
    static long quiet[4];
    std::lock_guard<std::mutex> guard(lock);
    time_t now = time(nullptr);
    if (now - last[kind] < 10) {
        quiet[kind]++;
        return 0;
    }
    *notLogged = quiet[kind];
    last[kind] = now;
    quiet[kind] = 0;
    return 1;
}

void reaper_loop(QsServer* srv)
{
    std::unique_lock<std::mutex> lock(g_reaper.mu);
    while (!g_reaper.stop) {
        g_reaper.cv.wait_for(lock, std::chrono::milliseconds(200));
        if (g_reaper.stop) break;
        int64_t limit = now_ms() - static_cast<int64_t>(g_limits.connectDeadlineMs);
        std::lock_guard<std::mutex> sl(srv->lock);
        for (const std::shared_ptr<QsSession>& s : srv->sessions) {
            if (!unconnected(*s) || s->acceptedAtMs > limit || s->deadlinePassed) continue;
            s->deadlinePassed = 1;
            long notLogged = 0;
            if (log_due(0, &notLogged))
                qs_log("session from %s ended: no completed connect within the deadline (%ld more not logged)",
                       s->peerAddress.c_str(), notLogged);
            qs_session_force_end(s.get());
        }
    }
}

}  // namespace

void qs_limits_configure(const QsLimitSettings& settings) { g_limits = settings; }

const QsLimitSettings& qs_limits() { return g_limits; }

void qs_limits_start(QsServer* srv)
{
    try {
        g_reaper.thread = std::thread(reaper_loop, srv);
    } catch (const std::exception&) {
        qs_log("cannot start the connect deadline thread");
    }
}

void qs_limits_stop()
{
    if (!g_reaper.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(g_reaper.mu);
        g_reaper.stop = 1;
    }
    g_reaper.cv.notify_all();
    g_reaper.thread.join();
}

int qs_limits_admit_session(QsServer* srv, QsSession* s)
{
    s->acceptedAtMs = now_ms();
    if (!s->tcp) return 1;
    int total = 0, fromPeer = 0, all = 0;
    for (const std::shared_ptr<QsSession>& x : srv->sessions) {
        if (!x->tcp) continue;
        all++;
        if (!unconnected(*x)) continue;
        total++;
        if (x->peerAddress == s->peerAddress) fromPeer++;
    }
    long notLogged = 0;
    if (total >= g_limits.maxUnconnected) {
        if (log_due(1, &notLogged))
            qs_log("client %s refused: too many sessions that have not connected (%ld more not logged)",
                   s->peerAddress.c_str(), notLogged);
        return 0;
    }
    if (fromPeer >= g_limits.maxUnconnectedPerPeer) {
        if (log_due(2, &notLogged))
            qs_log("client %s refused: too many of its sessions have not connected (%ld more not logged)",
                   s->peerAddress.c_str(), notLogged);
        return 0;
    }
    // Room for every running channel plus the unconnected ones: a session that could never be
    // admitted as a channel instance is not kept either.
    if (all >= g_limits.maxChannels + g_limits.maxUnconnected) {
        if (log_due(3, &notLogged))
            qs_log("client %s refused: too many client sessions (%ld more not logged)", s->peerAddress.c_str(),
                   notLogged);
        return 0;
    }
    return 1;
}

MQLONG qs_limits_admit_instance(QsServer* srv, QsSession* s, const std::string& channel, MQLONG maxInst,
                                MQLONG maxInstPerClient)
{
    int running = 0, instances = 0, fromClient = 0;
    for (const std::shared_ptr<QsSession>& x : srv->sessions) {
        if (x.get() == s || !x->tcp || x->channel.empty()) continue;  // connected or connecting
        running++;
        if (x->channel != channel) continue;
        instances++;
        if (x->peerAddress == s->peerAddress) fromClient++;
    }
    if (running >= g_limits.maxChannels) {
        qs_log("connection refused from %s: channel '%s': the queue manager runs its maximum of %d client channels",
               s->peerAddress.c_str(), channel.c_str(), g_limits.maxChannels);
        return MQRC_CHANNEL_NOT_AVAILABLE;
    }
    if (instances >= maxInst) {
        qs_log("connection refused from %s: channel '%s' runs its maximum of %d instances (MAXINST)",
               s->peerAddress.c_str(), channel.c_str(), static_cast<int>(maxInst));
        return MQRC_CHANNEL_NOT_AVAILABLE;
    }
    if (fromClient >= maxInstPerClient) {
        qs_log("connection refused from %s: channel '%s' runs its maximum of %d instances for one client (MAXINSTC)",
               s->peerAddress.c_str(), channel.c_str(), static_cast<int>(maxInstPerClient));
        return MQRC_CHANNEL_NOT_AVAILABLE;
    }
    return MQRC_NONE;
}

int qs_limits_failure_delay(QsSession* s)
{
    if (g_limits.failDelayMs <= 0) return 1;
    std::string peer = s->tcp ? s->peerAddress : std::string("local");
    {
        std::lock_guard<std::mutex> lock(g_delayLock);
        int& waiting = g_delayed[peer];
        if (waiting >= g_limits.maxDelayedPerPeer) {
            if (waiting == 0) g_delayed.erase(peer);
            return 0;
        }
        waiting++;
    }
    // The session's own thread waits; the peer cap bounds how many threads one peer ties up.
    std::this_thread::sleep_for(std::chrono::milliseconds(g_limits.failDelayMs));
    std::lock_guard<std::mutex> lock(g_delayLock);
    auto it = g_delayed.find(peer);
    if (it != g_delayed.end() && --it->second <= 0) g_delayed.erase(it);
    return 1;
}
