// How the client library reaches a queue manager: a stream carrying frames. Local bindings use
// the queue manager's Unix socket; a TCP client transport provides the same three operations.
#pragma once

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
