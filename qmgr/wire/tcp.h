// TCP streams of client bindings: connecting a client (with an optional local address and
// port range to bind to), listening for clients, and the socket options both sides set.
// Every stream gets TCP_NODELAY: one MQI call is one small request and one small reply.
//
// Not part of the frame format: this lives in qmgr/wire because the client library, qmgrd and
// qmgrctl all need it, and qmgr/wire is the only code they share.
#pragma once

#include "qmgr/wire/conname.h"

#include <string>

// Connects to host:port (any address the name resolves to, tried in order), bound first to
// the local address when one is given. Returns the descriptor, or -1 with the reason in *err.
// *refused is set to 1 when the failure was at the transport (nothing listens, no route, the
// name does not resolve), 0 when the local address could not be bound.
int wire_connect_tcp(const WireHostPort& to, const WireLocalAddress& local, std::string* err, int* refused);

// Creates a listening socket on host:port (an empty host means the loopback address) with the
// given backlog (0: the system's maximum). Returns the descriptor, or -1 with *err.
int wire_listen_tcp(const std::string& host, int port, int backlog, std::string* err);

// Sets TCP_NODELAY and SO_KEEPALIVE on a connected stream.
void wire_tcp_tune(int fd);

// The numeric address of the peer of a connected socket ("127.0.0.1", "::1"), or "" when it
// cannot be found; *port receives the peer's port (0 when unknown).
std::string wire_peer_address(int fd, int* port);
