// The client-bindings transport: frames over a TCP stream to a queue manager's listener.
#include "qmgr/client/transport.h"
#include "qmgr/wire/tcp.h"

#include <sys/socket.h>
#include <unistd.h>

static int cl_tcp_send(ClTransport* t, std::span<const uint8_t> frame) { return wire_write_all(t->fd, frame); }

static int cl_tcp_recv(ClTransport* t, WireHeader* h, std::span<const uint8_t>* payload)
{
    return wire_read_frame(&t->in, h, payload);
}

static void cl_tcp_close(ClTransport* t)
{
    if (t->fd >= 0)
        close(t->fd);
    t->fd = -1;
    t->in = WireInput();
}

static void cl_tcp_abort(ClTransport* t)
{
    if (t->fd >= 0)
        shutdown(t->fd, SHUT_RDWR);
}

static const ClTransportOps CL_TCP_OPS = {"tcp", cl_tcp_send, cl_tcp_recv, cl_tcp_close, cl_tcp_abort};

int cl_transport_tcp_connect(const WireHostPort& to, const WireLocalAddress& local, ClTransport* t, int* refused)
{
    std::string err;
    int fd = wire_connect_tcp(to, local, &err, refused);
    if (fd < 0)
        return 1;
    t->ops = &CL_TCP_OPS;
    t->fd = fd;
    t->in = WireInput();
    t->in.fd = fd;
    return 0;
}
