// The local-bindings transport: frames over the queue manager's Unix socket, or in the
// shared-memory rings qmgrd hands out over that socket (qmgr/wire/shm_ring.h). With the rings
// the socket carries nothing more, but stays open: its end tells qmgrd that this process has
// gone, and a wait on a ring looks at it when qmgrd is slow to answer.
#include "qmgr/client/transport.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/shm_ring.h"

#include <cerrno>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

void ClShmFree::operator()(WireShmEnd* end) const
{
    wire_shm_close(end);
    delete end;
}

// Connecting puts a socket and this operations table into the caller's ClTransport; sending,
// receiving, waking and closing then go through the table on that one descriptor.
static int cl_unix_send(ClTransport* t, std::span<const uint8_t> frame) { return wire_write_all(t->fd, frame); }

static int cl_unix_send_frame(ClTransport* t, const WireWriter* w) { return wire_write_frame(t->fd, nullptr, w); }

static int cl_unix_recv(ClTransport* t, WireHeader* h, std::span<const uint8_t>* payload)
{
    return wire_read_frame(&t->in, h, payload);
}

static void cl_unix_close(ClTransport* t)
{
    t->shm.reset();
    if (t->fd >= 0)
        close(t->fd);
    t->fd = -1;
    t->in = WireInput();
}

static void cl_unix_abort(ClTransport* t)
{
    if (t->shm != nullptr)
        wire_shm_abort(t->shm.get());
    if (t->fd >= 0)
        shutdown(t->fd, SHUT_RDWR);
}

static const ClTransportOps CL_UNIX_OPS = {"unix", cl_unix_send, cl_unix_send_frame, cl_unix_recv, cl_unix_close,
                                           cl_unix_abort};

static int cl_shm_send(ClTransport* t, std::span<const uint8_t> frame) { return wire_shm_write(t->shm.get(), frame); }

static int cl_shm_send_frame(ClTransport* t, const WireWriter* w) { return wire_write_frame(-1, &t->shm->stream, w); }

static const ClTransportOps CL_SHM_OPS = {"shm", cl_shm_send, cl_shm_send_frame, cl_unix_recv, cl_unix_close,
                                          cl_unix_abort};

int cl_transport_unix_connect(const std::string& path, ClTransport* t)
{
    int fd = wire_connect_unix(path);
    // On failure *t stays unchanged.
    if (fd < 0)
        return errno;
    t->ops = &CL_UNIX_OPS;
    t->fd = fd;
    t->in = WireInput();
    t->in.fd = fd;
    return 0;
}

// Asks for the rings on a fresh stream. Returns 0 with the transport moved into them, 1 when
// the queue manager refused them (the stream goes on as it is), or -1 when the stream failed
// (a queue manager that does not know the request ends it).
static int cl_shm_offer(ClTransport* t)
{
    WireWriter w;
    wire_begin(&w, WIRE_SHM, 1);
    wire_put_i32(&w, static_cast<int32_t>(WIRE_SHM_VERSION));
    wire_put_i32(&w, 0);
    if (wire_write_all(t->fd, wire_finish(&w)) != WIRE_OK)
        return -1;
    WireHeader h;
    std::vector<uint8_t> payload;
    int fd = -1;
    if (wire_recv_frame_with_fd(t->fd, &h, &payload, 64, &fd) != WIRE_OK)
        return -1;
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t cc = -1, rc = -1, ringSize = 0;
    wire_get_i32(&r, &cc);
    wire_get_i32(&r, &rc);
    wire_get_i32(&r, &ringSize);
    int answered = h.code == WIRE_SHM && h.seq == 1 && wire_reader_done(&r);
    if (!answered || cc != MQCC_OK || fd < 0) {
        if (fd >= 0)
            close(fd);
        return answered ? 1 : -1;
    }
    WireShmEnd* end = new (std::nothrow) WireShmEnd;
    std::string err;
    if (end == nullptr || wire_shm_attach(fd, static_cast<uint32_t>(ringSize), end, &err) != 0) {
        // qmgrd already reads the rings: the socket can no longer carry this connection.
        delete end;
        close(fd);
        return -1;
    }
    close(fd);
    end->peerFd = t->fd;
    t->shm.reset(end);
    t->ops = &CL_SHM_OPS;
    t->in = WireInput();
    t->in.fd = t->fd;
    t->in.stream = &end->stream;
    return 0;
}

int cl_transport_local_connect(const std::string& path, ClTransport* t)
{
    int err = cl_transport_unix_connect(path, t);
    if (err != 0 || !wire_shm_enabled())
        return err;
    if (cl_shm_offer(t) >= 0)
        return 0;
    // The stream failed under the offer (a queue manager that does not know it ends the
    // stream): connect again, over the socket alone.
    cl_unix_close(t);
    return cl_transport_unix_connect(path, t);
}
