// The stop signals: SIGTERM is a controlled stop, SIGINT an immediate one. Either sent with
// sigqueue and the value 1 (qmgrctl stop --reconnect) lets reconnectable clients reconnect;
// a plain stop tells them not to (WIRE_ENDING), as IBM's endmqm without -r does.
//
// Controlled stop: the engine is quiesced (new connections refused, waiting gets with
// FAIL_IF_QUIESCING end), event handlers hear MQRC_Q_MGR_QUIESCING, and connections are let
// end by themselves for up to the quiesce time-out; then all are ended as in an immediate stop.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <chrono>
#include <signal.h>
#include <sys/socket.h>

void qs_signals_block()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// A stop signal queued with the value 1 asks for the clients' reconnection.
static int qs_signal_asks_reconnect(const siginfo_t* info)
{
    return info->si_code == SI_QUEUE && info->si_value.sival_int == 1;
}

void qs_end_all_sessions(QsServer* srv)
{
    std::unique_lock<std::mutex> lock(srv->lock);
    srv->state = QS_ENDING;
    for (const std::shared_ptr<QsSession>& s : srv->sessions)
        qs_session_force_end(s.get());
    // Sessions leave the list as their threads end; a session that started just now is ended too.
    while (!srv->sessions.empty()) {
        srv->changed.wait_for(lock, std::chrono::milliseconds(100));
        for (const std::shared_ptr<QsSession>& s : srv->sessions)
            qs_session_force_end(s.get());
    }
}

void qs_signals_run(QsServer* srv)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    int sig = 0;
    siginfo_t first;
    do {
        sig = sigwaitinfo(&set, &first);
    } while (sig == SIGHUP || sig < 0);
    srv->stopReconnect = qs_signal_asks_reconnect(&first);
    int immediate = sig != SIGTERM;
    if (sig == SIGTERM) {
        qs_log("controlled stop requested: quiescing (time-out %d s)%s", srv->quiesceTimeout,
               srv->stopReconnect.load() ? ", clients reconnect" : "");
        srv->state = QS_QUIESCING;
        qe_quiesce(srv->mgr);
        std::unique_lock<std::mutex> lock(srv->lock);
        for (const std::shared_ptr<QsSession>& s : srv->sessions) {
            qs_session_send_event(s.get(), MQCC_WARNING, MQRC_Q_MGR_QUIESCING);
            // Reconnectable clients move now, at their next call; the others run on.
            if (srv->stopReconnect.load() && s->tcp)
                qs_session_send_ending(s.get(), 1, qs_session_ending_reason(s.get(), 0));
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(srv->quiesceTimeout);
        while (srv->mqiSessions > 0 && std::chrono::steady_clock::now() < deadline) {
            lock.unlock();
            // A second signal while quiescing (SIGINT, or SIGTERM again) ends it at once.
            struct timespec step = {0, 100 * 1000 * 1000};
            siginfo_t info;
            int got = sigtimedwait(&set, &info, &step);
            lock.lock();
            if (got == SIGINT || got == SIGTERM) {
                if (qs_signal_asks_reconnect(&info))
                    srv->stopReconnect = 1;
                immediate = got == SIGINT;
                break;
            }
            if (got < 0)
                srv->changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        if (srv->mqiSessions > 0)
            qs_log("controlled stop: ending %d connection(s) still present", srv->mqiSessions);
    } else {
        qs_log("immediate stop requested%s", srv->stopReconnect.load() ? ", clients reconnect" : "");
    }
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        for (const std::shared_ptr<QsSession>& s : srv->sessions)
            qs_session_send_ending(s.get(), srv->stopReconnect.load(), qs_session_ending_reason(s.get(), immediate));
    }
    shutdown(srv->listenFd, SHUT_RDWR);
    qs_listeners_stop_all(srv);
    qs_end_all_sessions(srv);
}
