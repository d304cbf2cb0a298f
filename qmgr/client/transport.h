// How the client library reaches a queue manager: a stream carrying frames. Local bindings use
// the queue manager's Unix socket; the TCP transport of client bindings provides the same operations.
#pragma once

#include "qmgr/wire/conname.h"
#include "qmgr/wire/frame.h"

#include <string>

struct ClTransport;

struct ClTransportOps {
    const char* name;
    // Sends one whole frame. Returns WIRE_OK or WIRE_IO_ERROR.
    int (*send)(ClTransport* t, std::span<const uint8_t> frame);
    // Receives the next frame (payload valid until the next receive). Returns a WireStatus.
    int (*recv)(ClTransport* t, WireHeader* h, std::span<const uint8_t>* payload);
    // Ends the stream; the transport can be reused for a new connect afterwards.
    void (*close)(ClTransport* t);
    // Wakes a receive blocked in another thread (it then fails). Safe from any thread.
    void (*abort)(ClTransport* t);
};

struct ClTransport {
    const ClTransportOps* ops = nullptr;
    int fd = -1;
    WireInput in;
};

// Connects to a Unix socket path. Returns 0, or the errno of the failure.
int cl_transport_unix_connect(const std::string& path, ClTransport* t);
// Connects over TCP to one host of a connection name, bound to the local address when one is
// given. Returns 0, or 1 with *refused 1 for a transport failure (nothing listens, no route,
// unknown host) and 0 when the local address could not be bound.
int cl_transport_tcp_connect(const WireHostPort& to, const WireLocalAddress& local, ClTransport* t, int* refused);
