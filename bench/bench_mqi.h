// Connection helpers shared by the benchmark MQI programs: connect by local bindings or over
// a client channel, inquire a queue's depth, and tell whether a connection really uses TCP.
#pragma once

#include <cmqc.h>

#include <string>

struct BenchConn {
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQLONG reason = MQRC_NONE;
};

// Connects to queue manager qm. With connName empty by local bindings (MQCONN); otherwise
// with MQCONNX over the client channel channel to connName ("host(port)").
// Returns 0, or 1 with conn->reason set.
int bench_connect(const std::string& qm, const std::string& connName, const std::string& channel,
                  BenchConn* conn);

// Opens queue q with the given open options. Returns the handle, or MQHO_UNUSABLE_HOBJ
// with *reason set.
MQHOBJ bench_open(MQHCONN hconn, const std::string& q, MQLONG options, MQLONG* reason);

// Inquires MQIA_CURRENT_Q_DEPTH of queue q. Returns 0 and sets *depth, or 1 with *reason set.
int bench_depth(MQHCONN hconn, const std::string& q, MQLONG* depth, MQLONG* reason);

// Returns 1 when this process holds an open TCP socket (so a client connection really left
// the process over TCP), otherwise 0.
int bench_holds_tcp_socket();
