// Local sessions over shared memory: the WIRE_SHM request that moves a local session's frames
// from its Unix socket into a pair of rings (qmgr/wire/shm_ring.h), and the segment's release.
//
// Only a session of the owner's own Unix socket may ask, and only before anything else: the
// segment is created here, sealed, and handed to that process alone over its socket. The
// socket stays with the session: the hang-up watcher has it for the session's whole life, so a
// client that dies is noticed at once (its waits cancelled, its unit of work backed out) as it
// is on the socket path. QMGR_LOCAL_TRANSPORT=socket in qmgrd's environment refuses every
// request, and the sessions stay on their sockets.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/shm_ring.h"

#include <new>
#include <unistd.h>

// Sends the reply of a WIRE_SHM request on the socket itself, with the descriptor when given.
static int qs_shm_reply(QsSession* s, uint32_t seq, MQLONG cc, MQLONG rc, uint32_t ringSize, int fd)
{
    wire_begin(&s->out, WIRE_SHM, seq);
    qs_reply_codes(s, cc, rc);
    wire_put_i32(&s->out, static_cast<int32_t>(ringSize));
    return wire_send_with_fd(s->fd, wire_finish(&s->out), fd);
}

int qs_shm_begin(QsSession* s, std::span<const uint8_t> payload, uint32_t seq, const char** why)
{
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t version = 0, ringSize = 0;
    wire_get_i32(&r, &version);
    wire_get_i32(&r, &ringSize);
    // Local sessions only, first of all, and with nothing sent behind it: the next frame must
    // come through the ring.
    if (!wire_reader_done(&r) || s->tcp || s->conn != nullptr || s->shm != nullptr || s->isEventChannel ||
        s->calls.load() != 0 || s->in.start != s->in.end || ringSize < 0) {
        *why = "malformed request";
        qs_log("session %lld: malformed SHM request from local process %ld", static_cast<long long>(s->id),
               static_cast<long>(s->peerPid));
        return 1;
    }
    s->calls++;
    MQLONG refusal = MQRC_NONE;
    WireShmEnd* end = nullptr;
    int fd = -1;
    if (!wire_shm_enabled() || version != static_cast<int32_t>(WIRE_SHM_VERSION)) {
        refusal = MQRC_ENVIRONMENT_ERROR;
    } else {
        end = new (std::nothrow) WireShmEnd;
        std::string err = "out of memory";
        // A client may ask for smaller rings, or larger ones up to a bound (its segment is
        // qmgrd's memory).
        uint32_t ask = static_cast<uint32_t>(ringSize);
        if (ask > WIRE_SHM_RING_ASK_MAX)
            ask = WIRE_SHM_RING_ASK_MAX;
        if (end == nullptr || wire_shm_create(ask, end, &fd, &err) != 0) {
            qs_log("session %lld: no shared memory for local process %ld: %s", static_cast<long long>(s->id),
                   static_cast<long>(s->peerPid), err.c_str());
            delete end;
            end = nullptr;
            refusal = MQRC_STORAGE_NOT_AVAILABLE;
        }
    }
    if (refusal != MQRC_NONE) {
        if (qs_shm_reply(s, seq, MQCC_FAILED, refusal, 0, -1) != WIRE_OK) {
            *why = "connection lost";
            return 1;
        }
        return 0;
    }
    int st = qs_shm_reply(s, seq, MQCC_OK, MQRC_NONE, end->ringSize, fd);
    close(fd);
    if (st != WIRE_OK) {
        wire_shm_close(end);
        delete end;
        *why = "connection lost";
        return 1;
    }
    end->peerFd = s->fd;
    {
        // Under the server's lock: qs_session_force_end reads it from other threads.
        std::lock_guard<std::mutex> lock(s->server->lock);
        s->shm = end;
    }
    s->in.stream = &end->stream;
    // Watched, the session is woken at once when the client goes; its sleeps need look at the
    // socket only now and then (a watcher that could not take it: as often as a client does).
    if (qs_hangup_watch_session(s))
        end->sleepNs = 1000L * 1000L * 1000L - 1;
    return 0;
}

void qs_shm_release(QsSession* s)
{
    if (s->shm == nullptr)
        return;
    s->in.stream = nullptr;
    wire_shm_close(s->shm);
    delete s->shm;
    s->shm = nullptr;
}
