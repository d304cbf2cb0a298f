// One thread per accepted connection: read a frame, dispatch it, write the reply, repeat.
// A malformed frame or a lost stream ends this session only; its connection to the queue
// manager is then backed out and its handles closed. Local sessions are accepted from the
// owner's processes only; a TCP session is held to a small frame and a receive time-out until
// it has connected (or become an event channel). A TCP session whose first byte starts a TLS
// handshake runs it before any frame (tls_server.cpp) and then reads and writes through it. A
// local session whose first request is WIRE_SHM reads and writes its frames in a shared-memory
// segment from then on (session_shm.cpp); its socket stays with the hang-up watcher.
#include "qmgr/server/log.h"
#include "qmgr/server/mca.h"
#include "qmgr/server/server.h"
#include "qmgr/engine/chlauth.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/shm_ring.h"
#include "qmgr/wire/tcp.h"
#include "qmgr/wire/tls.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/socket.h>
#include <sys/time.h>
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

// Why a session's stream failed: lost, or (shared memory) a ring index out of bounds, logged.
static const char* qs_session_lost(QsSession* s)
{
    if (s->shm == nullptr || !s->shm->failed)
        return "connection lost";
    qs_log("session %lld: malformed ring index from local process %ld", static_cast<long long>(s->id),
           static_cast<long>(s->peerPid));
    return "malformed ring index";
}

static void qs_session_run(std::shared_ptr<QsSession> s)
{
    QsServer* srv = s->server;
    s->in.fd = s->fd;
    const char* endReason = "closed by the application";
    int tlsFailed = s->tcp && qs_tls_session_begin(s.get()) != 0;
    for (; !tlsFailed;) {
        WireHeader h;
        std::span<const uint8_t> payload;
        int st = wire_read_frame(&s->in, &h, &payload);
        if (st == WIRE_EOF)
            break;
        if (st == WIRE_BAD_FRAME) {
            endReason = "malformed frame header";
            if (s->tcp)
                qs_log("session %lld: malformed frame header from %s", static_cast<long long>(s->id),
                       s->peerAddress.c_str());
            else
                qs_log("session %lld: malformed frame header from local process %ld", static_cast<long long>(s->id),
                       static_cast<long>(s->peerPid));
            break;
        }
        if (st != WIRE_OK) {
            endReason = qs_session_lost(s.get());
            break;
        }
        s->bytesIn += static_cast<int64_t>(WIRE_HEADER_SIZE + h.length);
        if (h.code == WIRE_SHM && !s->tcp) {
            const char* why = nullptr;
            if (qs_shm_begin(s.get(), payload, h.seq, &why) != 0) {
                endReason = why;
                break;
            }
            continue;
        }
        WireReader r;
        wire_reader_init(&r, payload);
        wire_begin(&s->out, h.code, h.seq);
        int hs = qs_dispatch(s.get(), h.code, &r);
        if (hs == QS_STREAM_ENDED) {
            endReason = "message channel ended";
            break;
        }
        if (hs == QS_REFUSED) {
            endReason = "request refused";
            break;
        }
        if (hs == QS_PROTOCOL_ERROR) {
            endReason = "malformed request";
            qs_log("session %lld: malformed %s request (code %u, %u bytes)", static_cast<long long>(s->id),
                   wire_code_name(h.code), h.code, h.length);
            break;
        }
        s->calls++;
        if (hs == QS_NO_REPLY)
            continue;  // an asynchronous put: its outcome waits for MQSTAT
        wire_finish(&s->out);
        s->bytesOut += static_cast<int64_t>(wire_frame_size(&s->out));
        {
            std::lock_guard<std::mutex> lock(s->writeLock);
            st = qs_session_write_frame(s.get(), &s->out);
        }
        if (st != WIRE_OK) {
            endReason = qs_session_lost(s.get());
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
    {
        // The end of an MQI session ends its event channel; the end of an event channel only
        // detaches it from its owner. Both happen under the server's lock, before this
        // session's descriptor is closed, so that nobody shuts down or writes to a descriptor
        // number that a later connection may be given.
        std::lock_guard<std::mutex> lock(srv->lock);
        if (s->events) {
            shutdown(s->events->fd, SHUT_RDWR);
            s->events.reset();
        }
        if (s->isEventChannel)
            for (const std::shared_ptr<QsSession>& x : srv->sessions)
                if (x->events == s)
                    x->events.reset();
    }
    if (hadConn)
        qs_log("connection %lld ended: %s (backed out)", static_cast<long long>(s->id), endReason);
    int fd = s->fd;
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        srv->sessions.remove(s);
        srv->changed.notify_all();
    }
    if (s->tls != nullptr)
        mca_tls_forget(fd);  // a receiving channel's stream is known by its descriptor until now
    // Out of the list, nobody else reaches the session: its socket leaves the hang-up watcher
    // before it is closed, and its segment is unmapped.
    qs_hangup_watch_drop(s.get());
    qs_shm_release(s.get());
    close(fd);
    wire_tls_free(s->tls);
    s->tls = nullptr;
    s->in.stream = nullptr;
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
        // BLOCKADDR applies before anything is read: the stream is closed unanswered.
        std::string rule;
        if (qca_enabled(srv->store, srv->qmName) && qca_address_blocked(srv->store, s->peerAddress, &rule)) {
            // A blocked client that keeps trying must not fill the log: one line a second,
            // with the number of refusals that were not logged.
            static std::atomic<time_t> lastLogged{0};
            static std::atomic<long> unlogged{0};
            time_t now = time(nullptr), last = lastLogged.load();
            if (now != last && lastLogged.compare_exchange_strong(last, now)) {
                long more = unlogged.exchange(0);
                if (more > 0)
                    qs_log("connection from %s refused: address blocked by %s (and %ld more refused since the "
                           "last such line)", s->peerAddress.c_str(), rule.c_str(), more);
                else
                    qs_log("connection from %s refused: address blocked by %s", s->peerAddress.c_str(), rule.c_str());
            } else {
                unlogged++;
            }
            close(fd);
            return;
        }
        if (!rule.empty())
            qs_log("connection from %s would be refused: address matches %s (WARN(YES))", s->peerAddress.c_str(),
                   rule.c_str());
        // Until it has connected, a client may send only a small frame, and only soon.
        s->in.maxPayload = QS_PRECONN_MAX_PAYLOAD;
        qs_session_set_timeout(fd, QS_PRECONN_TIMEOUT);
    } else {
        struct ucred cred;
        socklen_t len = sizeof cred;
        int known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred;
        if (known) {
            s->peerUid = cred.uid;
            s->peerPid = cred.pid;
        }
        // The socket is the owner's alone (mode 0600 in a 0700 directory); a process of
        // another user that still reaches it (a descriptor passed on) is turned away.
        if (!known || (s->peerUid != geteuid() && s->peerUid != 0)) {
            qs_log("local connection refused: process %ld runs as uid %ld, not the queue manager's owner",
                   static_cast<long>(s->peerPid), static_cast<long>(s->peerUid));
            close(fd);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        if (!qs_limits_admit_session(srv, s.get())) {
            close(fd);
            return;
        }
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
    if (s->shm != nullptr)
        wire_shm_abort(s->shm);
    std::lock_guard<std::mutex> lock(s->connLock);
    if (s->conn != nullptr)
        qe_cancel_waits(s->conn);
}

void qs_session_set_timeout(int fd, int seconds)
{
    struct timeval tv = {seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Writes a whole frame to the session's stream without waiting; a frame that does not fit at
// once ends the stream (a part of a frame would corrupt it). With tryLock, a writer that holds
// the stream (a reply that waits for a slow reader) makes this give up instead of waiting.
static void qs_session_write_nowait(QsSession* s, std::span<const uint8_t> frame, int tryLock)
{
    std::unique_lock<std::mutex> lock(s->writeLock, std::defer_lock);
    if (tryLock) {
        if (!lock.try_lock())
            return;
    } else {
        lock.lock();
    }
    // A session over shared memory reads nothing more from its socket, and local bindings
    // never reconnect: it learns of the end when its session ends.
    if (s->shm != nullptr)
        return;
    if (s->tls != nullptr) {
        if (wire_tls_write_nowait(s->tls, frame) != WIRE_OK)
            shutdown(s->fd, SHUT_RDWR);
        return;
    }
    ssize_t n;
    do {
        n = send(s->fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(frame.size()))
        shutdown(s->fd, SHUT_RDWR);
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
    // The caller holds the server's lock: never wait for a client that does not read its
    // events. An event that does not fit at once ends that event channel instead.
    qs_session_write_nowait(ev.get(), wire_finish(&w), 0);
}

void qs_session_send_ending(QsSession* s, int reconnect, MQLONG reason)
{
    if (s->isEventChannel || s->isChannelAgent)
        return;
    {
        std::lock_guard<std::mutex> lock(s->connLock);
        if (s->conn == nullptr)
            return;
    }
    WireWriter w;
    wire_begin(&w, WIRE_ENDING, 0);
    wire_put_i32(&w, reconnect ? 1 : 0);
    wire_put_i32(&w, reason);
    std::span<const uint8_t> frame = wire_finish(&w);
    // The MQI stream's session thread may be writing a reply: the notice goes between frames
    // or not at all (the client then sees an unexpected end).
    qs_session_write_nowait(s, frame, 1);
    if (s->events)
        qs_session_write_nowait(s->events.get(), frame, 0);
}

MQLONG qs_session_ending_reason(const QsSession* s, int immediate)
{
    if (!s->tcp)
        return MQRC_CONNECTION_BROKEN;
    return immediate ? MQRC_CONNECTION_BROKEN : MQRC_CONNECTION_QUIESCING;
}
