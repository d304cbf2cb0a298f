// qmgrd's shared state: the running queue manager, its listener and its sessions.
//
// One session per accepted connection, each on a thread of its own (session.cpp). A session
// becomes an MQI connection with WIRE_CONN, or the event channel of another session with
// WIRE_EVENTS, or answers administrative requests (ping, MQSC) and ends.
//
// States: QS_RUNNING -> QS_QUIESCING (SIGTERM: new connections refused, connections let end
// up to the time-out) -> QS_ENDING (all sessions forced to end) -> the process exits.
// SIGINT goes to QS_ENDING at once.
#pragma once

#include "qmgr/engine/engine.h"
#include "qmgr/engine/mqsc.h"
#include "qmgr/wire/frame.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum QsState { QS_RUNNING = 0, QS_QUIESCING = 1, QS_ENDING = 2 };

struct QsServer;

struct QsSession {
    QsServer* server = nullptr;
    int fd = -1;
    int64_t id = 0;                  // connection id handed to the client with WIRE_CONN
    std::mutex connLock;             // guards conn against qe_cancel_waits from other threads
    QeConn* conn = nullptr;          // set once WIRE_CONN succeeded
    int isEventChannel = 0;          // 1: this session carries events for another
    std::shared_ptr<QsSession> events;  // the event channel of this MQI connection, if any
    std::mutex writeLock;            // serialises writes on an event channel
    WireInput in;
    WireWriter out;
    // Buffers reused from call to call.
    std::vector<uint8_t> data;
    QeProps props;
    uid_t peerUid = 0;
    pid_t peerPid = 0;
};

struct QsServer {
    std::string qmName;
    QmObjectStore* store = nullptr;
    QeManager* mgr = nullptr;
    MqscRuntime runtime;
    std::mutex mqscLock;             // one MQSC script at a time
    int listenFd = -1;
    std::string socketPath;
    std::atomic<int> state{QS_RUNNING};
    int quiesceTimeout = 30;         // seconds a controlled stop lets connections run

    std::mutex lock;                 // guards the members below
    std::condition_variable changed; // a session ended
    std::list<std::shared_ptr<QsSession>> sessions;
    int mqiSessions = 0;             // sessions that hold a QeConn
    int64_t nextId = 1;
};

// Creates the listening Unix socket (mode 0600) at path. Returns the descriptor, or -1 with
// the reason in *err.
int qs_listen_unix(const std::string& path, std::string* err);
// Accepts connections until the listener is shut down; starts a session per connection.
void qs_accept_loop(QsServer* srv);

// Starts the thread of one accepted connection.
void qs_session_start(QsServer* srv, int fd);
// Takes the session's connection away and disconnects it: commit non-zero for MQDISC, zero
// (back out) for a lost connection. Does nothing when it has none.
void qs_session_disconnect(QsSession* s, int commit);
// Ends a session from outside: wakes its read and any waiting get.
void qs_session_force_end(QsSession* s);
// Sends an event (cc, reason) on the event channel of an MQI session, if it has one.
// The caller holds the server's lock.
void qs_session_send_event(QsSession* s, MQLONG cc, MQLONG reason);

// Handles one request: reads its items from r and writes the reply into s->out (already
// begun with the request's code and sequence number). Returns QS_CONTINUE, QS_END_AFTER_REPLY
// or QS_PROTOCOL_ERROR (malformed request: the connection ends without a reply).
enum QsHandlerStatus { QS_CONTINUE = 0, QS_END_AFTER_REPLY = 1, QS_PROTOCOL_ERROR = 2 };
int qs_dispatch(QsSession* s, uint32_t code, WireReader* r);

// The handlers, one per request code (dispatch.cpp holds the table).
int qs_handle_conn(QsSession* s, WireReader* r);
int qs_handle_disc(QsSession* s, WireReader* r);
int qs_handle_events(QsSession* s, WireReader* r);
int qs_handle_cmit(QsSession* s, WireReader* r);
int qs_handle_back(QsSession* s, WireReader* r);
int qs_handle_open(QsSession* s, WireReader* r);
int qs_handle_close(QsSession* s, WireReader* r);
int qs_handle_put(QsSession* s, WireReader* r);
int qs_handle_put1(QsSession* s, WireReader* r);
int qs_handle_get(QsSession* s, WireReader* r);
int qs_handle_inq(QsSession* s, WireReader* r);
int qs_handle_set(QsSession* s, WireReader* r);
int qs_handle_ping(QsSession* s, WireReader* r);
int qs_handle_mqsc(QsSession* s, WireReader* r);

// Reply helpers: the completion and reason codes every reply starts with.
void qs_reply_codes(QsSession* s, MQLONG cc, MQLONG rc);

// Writes the pid file. Returns 0, or 1 with the reason in *err (also when another qmgrd of
// the same queue manager is running).
int qs_pidfile_write(const std::string& path, std::string* err);
void qs_pidfile_remove(const std::string& path);

// Blocks the stop signals in the calling thread (call before starting any thread) and
// ignores SIGPIPE.
void qs_signals_block();
// Waits for SIGTERM (controlled stop) or SIGINT (immediate stop) and runs the stop.
// Returns when every session has ended.
void qs_signals_run(QsServer* srv);
// Ends every session now and waits until all have ended.
void qs_end_all_sessions(QsServer* srv);
