// Watches the persistent-message store while the queue manager runs: once its database file
// is removed, replaced or overwritten, persistent work can no longer be made durable, so the
// queue manager logs why and ends in a controlled way (as a SIGTERM would) instead of going on
// acknowledging work it cannot keep. Calls that meet the failed store in the meantime fail
// with MQRC_RESOURCE_PROBLEM (see the message store). The same thread runs the periodic
// expiry scan of the queues when the queue manager's EXPRYINT asks for one.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <chrono>
#include <signal.h>
#include <unistd.h>

namespace {

struct StoreWatch {
    std::mutex mu;
    std::condition_variable cv;
    int stop = 0;
    std::thread thread;
};

StoreWatch g_store;

constexpr auto STORE_CHECK_INTERVAL = std::chrono::milliseconds(500);

void store_loop(QsServer* srv)
{
    std::unique_lock<std::mutex> lock(g_store.mu);
    while (!g_store.stop) {
        g_store.cv.wait_for(lock, STORE_CHECK_INTERVAL);
        if (g_store.stop) break;
        // The same beat drives the periodic expiry scan (a no-op unless EXPRYINT is set).
        qe_expiry_tick(srv->mgr, std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch()).count());
        std::string why;
        if (qe_store_health(srv->mgr, &why) == 0) continue;
        qs_log("message store failed: %s; ending the queue manager", why.c_str());
        // The stop signal thread runs the controlled stop, as for qmgrctl stop.
        kill(getpid(), SIGTERM);
        return;
    }
}

}  // namespace

void qs_store_watch_start(QsServer* srv)
{
    try {
        g_store.thread = std::thread(store_loop, srv);
    } catch (const std::exception&) {
        qs_log("cannot start the message store watcher");
    }
}

void qs_store_watch_stop()
{
    if (!g_store.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(g_store.mu);
        g_store.stop = 1;
    }
    g_store.cv.notify_all();
    g_store.thread.join();
}
