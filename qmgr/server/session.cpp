// One thread per accepted connection: read a frame, dispatch it, write the reply, repeat.
// A malformed frame or a lost stream ends this session only; its connection to the queue
// manager is then backed out and its handles closed.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/tcp.h"

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Takes the session's QeConn away and disconnects it (commit: MQDISC; else back out).
void qs_session_disconnect(QsSession* s, int commit)
{
    QeConn* conn;
    {
        std::lock_guard<std::mutex> lock(s->connLock);
        conn = s->conn;
        s->conn = nullptr;
    }
    if (conn == nullptr)
        return;
    qe_disconnect(conn, commit);
    QsServer* srv = s->server;
    std::lock_guard<std::mutex> lock(srv->lock);
    srv->mqiSessions--;
    s->channel.clear();  // no longer a running channel instance
    srv->changed.notify_all();
}

static void qs_session_run(std::shared_ptr<QsSession> s)
{
    QsServer* srv = s->server;
    s->in.fd = s->fd;
    const char* endReason = "closed by the application";
    for (;;) {
        WireHeader h;
        std::span<const uint8_t> payload;
        int st = wire_read_frame(&s->in, &h, &payload);
        if (st == WIRE_EOF)
            break;
        if (st == WIRE_BAD_FRAME) {
            endReason = "malformed frame header";
            break;
        }
        if (st != WIRE_OK) {
            endReason = "connection lost";
            break;
        }
        s->bytesIn += static_cast<int64_t>(WIRE_HEADER_SIZE + h.length);
        WireReader r;
        wire_reader_init(&r, payload);
        wire_begin(&s->out, h.code, h.seq);
        int hs = qs_dispatch(s.get(), h.code, &r);
        if (hs == QS_PROTOCOL_ERROR) {
            endReason = "malformed request";
            qs_log("session %lld: malformed %s request (code %u, %u bytes)", static_cast<long long>(s->id),
                   wire_code_name(h.code), h.code, h.length);
            break;
        }
        std::span<const uint8_t> reply = wire_finish(&s->out);
        s->bytesOut += static_cast<int64_t>(reply.size());
        s->calls++;
        if (s->isEventChannel) {
            std::lock_guard<std::mutex> lock(s->writeLock);
            st = wire_write_all(s->fd, reply);
        } else {
            st = wire_write_all(s->fd, reply);
        }
        if (st != WIRE_OK) {
            endReason = "connection lost";
            break;
        }
        if (hs == QS_END_AFTER_REPLY)
            break;
        // Drop a very large reply buffer after a very large message.
        if (s->out.buf.capacity() > 8u * 1024u * 1024u) {
            s->out.buf.clear();
            s->out.buf.shrink_to_fit();
        }
    }
    int hadConn = s->conn != nullptr;
    qs_session_disconnect(s.get(), 0);
    std::shared_ptr<QsSession> events;
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        events = s->events;
        s->events.reset();
    }
    if (events)
        shutdown(events->fd, SHUT_RDWR);
    if (hadConn)
        qs_log("connection %lld ended: %s (backed out)", static_cast<long long>(s->id), endReason);
    close(s->fd);
    std::lock_guard<std::mutex> lock(srv->lock);
    srv->sessions.remove(s);
    srv->changed.notify_all();
}

void qs_session_start(QsServer* srv, int fd, const QsListener* from)
{
    std::shared_ptr<QsSession> s;
    try {
        s = std::make_shared<QsSession>();
    } catch (const std::bad_alloc&) {
        close(fd);
        return;
    }
    s->server = srv;
    s->fd = fd;
    if (from != nullptr) {
        s->tcp = 1;
        s->listener = from->name;
        s->peerAddress = wire_peer_address(fd, &s->peerPort);
    } else {
        struct ucred cred;
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
            s->peerUid = cred.uid;
            s->peerPid = cred.pid;
        }
    }
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        s->id = srv->nextId++;
        srv->sessions.push_back(s);
    }
    try {
        std::thread(qs_session_run, s).detach();
    } catch (const std::exception&) {
        std::lock_guard<std::mutex> lock(srv->lock);
        srv->sessions.remove(s);
        close(fd);
    }
}

void qs_session_force_end(QsSession* s)
{
    shutdown(s->fd, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(s->connLock);
    if (s->conn != nullptr)
        qe_cancel_waits(s->conn);
}

void qs_session_send_event(QsSession* s, MQLONG cc, MQLONG reason)
{
    std::shared_ptr<QsSession> ev = s->events;
    if (!ev)
        return;
    WireWriter w;
    wire_begin(&w, WIRE_EVENT, 0);
    wire_put_i32(&w, cc);
    wire_put_i32(&w, reason);
    std::lock_guard<std::mutex> lock(ev->writeLock);
    wire_write_all(ev->fd, wire_finish(&w));
}
