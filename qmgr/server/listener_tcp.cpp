// TCP listeners for client bindings, one per running LISTENER object with TRPTYPE(TCP).
//
// A listener binds PORT on IPADDR; a blank IPADDR means the loopback address 127.0.0.1 (this
// queue manager serves clients of its own machine unless told otherwise; IBM MQ's listener
// binds every address). CONTROL(QMGR) and CONTROL(STARTONLY) listeners start with the queue
// manager, CONTROL(MANUAL) ones by START LISTENER; STOP LISTENER stops one. Stopping a listener
// refuses new clients; connections it accepted go on.
//
// States of a listener record: in srv->listeners from a successful start until its stop; its
// accept thread ends when the socket is shut down, and the stop joins it.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/tcp.h"

#include <cmqcfc.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

// Accepts clients until the listener's socket is shut down.
static void qs_tcp_accept_loop(QsServer* srv, std::shared_ptr<QsListener> l)
{
    for (;;) {
        int fd = accept4(l->fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (qs_accept_backoff(l->name.c_str(), l->fd, errno))
                continue;
            return;  // shut down
        }
        if (srv->state.load() == QS_ENDING) {
            close(fd);
            continue;
        }
        wire_tcp_tune(fd);
        qs_session_start(srv, fd, l.get());
    }
}

// Finds a running listener. The caller holds srv->listenerLock.
static std::vector<std::shared_ptr<QsListener>>::iterator qs_listener_find(QsServer* srv, const std::string& name)
{
    auto it = srv->listeners.begin();
    while (it != srv->listeners.end() && (*it)->name != name)
        ++it;
    return it;
}

MQLONG qs_listener_start(QsServer* srv, const std::string& name)
{
    QmObject obj;
    if (qmobj_find(srv->store, MQOT_LISTENER, name, &obj) != 0)
        return MQRC_UNKNOWN_OBJECT_NAME;
    auto intOf = [&obj](MQLONG sel, MQLONG dflt) {
        auto it = obj.ints.find(sel);
        return it != obj.ints.end() ? it->second : dflt;
    };
    auto strOf = [&obj](MQLONG sel) {
        auto it = obj.strs.find(sel);
        return it != obj.strs.end() ? it->second : std::string();
    };
    if (intOf(MQIACH_XMIT_PROTOCOL_TYPE, MQXPT_TCP) != MQXPT_TCP)
        return MQRCCF_LISTENER_NOT_STARTED;
    std::lock_guard<std::mutex> lock(srv->listenerLock);
    if (qs_listener_find(srv, name) != srv->listeners.end())
        return MQRCCF_LISTENER_RUNNING;
    auto l = std::make_shared<QsListener>();
    l->name = name;
    l->ipAddress = strOf(MQCACH_IP_ADDRESS);
    l->port = intOf(MQIACH_PORT, 1414);
    l->backlog = intOf(MQIACH_BACKLOG, 0);
    l->control = intOf(MQIACH_LISTENER_CONTROL, MQSVC_CONTROL_MANUAL);
    l->desc = strOf(MQCACH_LISTENER_DESC);
    std::string err;
    l->fd = wire_listen_tcp(l->ipAddress, l->port, l->backlog, &err);
    if (l->fd < 0) {
        qs_log("listener %s not started: %s", name.c_str(), err.c_str());
        return MQRCCF_LISTENER_NOT_STARTED;
    }
    l->startedAt = time(nullptr);
    try {
        l->thread = std::thread(qs_tcp_accept_loop, srv, l);
    } catch (const std::exception&) {
        close(l->fd);
        return MQRCCF_LISTENER_NOT_STARTED;
    }
    srv->listeners.push_back(l);
    qs_log("listener %s started on %s(%d)", name.c_str(), l->ipAddress.empty() ? "127.0.0.1" : l->ipAddress.c_str(),
           l->port);
    return 0;
}

// Shuts a listener's socket, joins its thread and closes the socket.
static void qs_listener_end(const std::shared_ptr<QsListener>& l)
{
    shutdown(l->fd, SHUT_RDWR);
    if (l->thread.joinable())
        l->thread.join();
    close(l->fd);
    l->fd = -1;
}

MQLONG qs_listener_stop(QsServer* srv, const std::string& name)
{
    std::shared_ptr<QsListener> l;
    {
        std::lock_guard<std::mutex> lock(srv->listenerLock);
        auto it = qs_listener_find(srv, name);
        if (it == srv->listeners.end())
            return MQRCCF_LISTENER_STOPPED;
        l = *it;
        srv->listeners.erase(it);
    }
    qs_listener_end(l);
    qs_log("listener %s stopped", name.c_str());
    return 0;
}

void qs_listeners_autostart(QsServer* srv)
{
    std::vector<QmObject> all;
    qmobj_list(srv->store, MQOT_LISTENER, "*", &all);
    for (const QmObject& o : all) {
        auto c = o.ints.find(MQIACH_LISTENER_CONTROL);
        if (c == o.ints.end() || (c->second != MQSVC_CONTROL_Q_MGR && c->second != MQSVC_CONTROL_Q_MGR_START))
            continue;
        qs_listener_start(srv, o.name);
    }
}

void qs_listeners_stop_all(QsServer* srv)
{
    std::vector<std::shared_ptr<QsListener>> all;
    {
        std::lock_guard<std::mutex> lock(srv->listenerLock);
        all.swap(srv->listeners);
    }
    for (const std::shared_ptr<QsListener>& l : all)
        qs_listener_end(l);
}

// Local date "YYYY-MM-DD" and time "HH.MM.SS" of t, as MQSC shows them.
static void qs_date_time(time_t t, std::string* date, std::string* tod)
{
    struct tm tmv;
    localtime_r(&t, &tmv);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%d", &tmv);
    *date = buf;
    strftime(buf, sizeof buf, "%H.%M.%S", &tmv);
    *tod = buf;
}

void qs_listener_rows(QsServer* srv, const std::string& generic, std::vector<QmObject>* rows)
{
    std::lock_guard<std::mutex> lock(srv->listenerLock);
    for (const std::shared_ptr<QsListener>& l : srv->listeners) {
        if (!qs_generic_match(generic, l->name))
            continue;
        QmObject row;
        row.type = MQOT_LISTENER;
        row.name = l->name;
        row.strs[MQCACH_LISTENER_NAME] = l->name;
        row.ints[MQIACH_LISTENER_STATUS] = MQSVC_STATUS_RUNNING;
        row.ints[MQIACF_PROCESS_ID] = static_cast<MQLONG>(getpid());
        std::string date, tod;
        qs_date_time(l->startedAt, &date, &tod);
        row.strs[MQCACH_LISTENER_START_DATE] = date;
        row.strs[MQCACH_LISTENER_START_TIME] = tod;
        row.strs[MQCACH_LISTENER_DESC] = l->desc;
        row.ints[MQIACH_XMIT_PROTOCOL_TYPE] = MQXPT_TCP;
        row.ints[MQIACH_LISTENER_CONTROL] = l->control;
        row.strs[MQCACH_IP_ADDRESS] = l->ipAddress;
        row.ints[MQIACH_PORT] = l->port;
        row.ints[MQIACH_BACKLOG] = l->backlog;
        rows->push_back(std::move(row));
    }
}
