// The local-bindings transport: frames over the queue manager's Unix socket.
#include "qmgr/client/transport.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

// Connecting puts a socket and this operations table into the caller's ClTransport; sending,
// receiving, waking and closing then go through the table on that one descriptor.
static int cl_unix_send(ClTransport* t, std::span<const uint8_t> frame) { return wire_write_all(t->fd, frame); }

static int cl_unix_recv(ClTransport* t, WireHeader* h, std::span<const uint8_t>* payload)
{
    return wire_read_frame(&t->in, h, payload);
}

static void cl_unix_close(ClTransport* t)
{
    if (t->fd >= 0)
        close(t->fd);
    // With -1 here, a repeated close or later abort does nothing.
    t->fd = -1;
    t->in = WireInput();
}

static void cl_unix_abort(ClTransport* t)
{
    // Shutdown wakes a blocked receive but keeps the descriptor number taken until cl_unix_close.
    if (t->fd >= 0)
        shutdown(t->fd, SHUT_RDWR);
}

static const ClTransportOps CL_UNIX_OPS = {"unix", cl_unix_send, cl_unix_recv, cl_unix_close, cl_unix_abort};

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
