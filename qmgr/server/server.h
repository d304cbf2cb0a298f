// qmgrd's shared state: the running queue manager, its listeners and its sessions.
//
// One session per accepted connection, each on a thread of its own (session.cpp). A session
// becomes an MQI connection with WIRE_CONN, or the event channel of another session with
// WIRE_EVENTS, or answers administrative requests (ping, MQSC) and ends.
//
// Local bindings arrive on the queue manager's Unix socket; client bindings on the TCP
// listeners defined by its LISTENER objects (listener_tcp.cpp). A client session that connected
// over a SVRCONN channel is an instance of that channel (services.cpp): DISPLAY CHSTATUS shows
// it, STOP CHANNEL ends it and keeps the channel stopped until START CHANNEL.
//
// The command server (cmdserver.cpp) is a thread with an engine connection of its own that
// serves SYSTEM.ADMIN.COMMAND.QUEUE through the command core; the core reaches channels,
// listeners and the command server through the services of services.cpp (QcServices).
//
// States: QS_RUNNING -> QS_QUIESCING (SIGTERM: new connections refused, connections let end
// up to the time-out) -> QS_ENDING (all sessions forced to end) -> the process exits.
// SIGINT goes to QS_ENDING at once.
#pragma once

#include "qmgr/engine/cmd.h"
#include "qmgr/engine/engine.h"
#include "qmgr/engine/mqsc.h"
#include "qmgr/wire/frame.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

enum QsState { QS_RUNNING = 0, QS_QUIESCING = 1, QS_ENDING = 2 };

// A client session that has not connected yet (TCP, before a successful WIRE_CONN or
// WIRE_EVENTS) may announce at most this payload, and must send its request within this many
// seconds: a stranger cannot make the queue manager reserve large buffers or keep threads.
constexpr uint32_t QS_PRECONN_MAX_PAYLOAD = 64u * 1024u;
constexpr int QS_PRECONN_TIMEOUT = 60;

struct QsServer;
struct WireTls;
struct WireShmEnd;

// The outcome of the asynchronous puts of a session since the application last asked
// (MQSTAT): counts, and the first warning or failure with the object it was put to; a
// failure after a warning takes the warning's place.
struct QsAsyncStatus {
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    int32_t successCount = 0, warningCount = 0, failureCount = 0;
    MQLONG objType = 0;
    std::string objName, objQMgr, resolvedName, resolvedQMgr;
    MQLONG openOptions = 0;
};

struct QsSession {
    QsServer* server = nullptr;
    int fd = -1;
    int64_t id = 0;                  // connection id handed to the client with WIRE_CONN
    std::mutex connLock;             // guards conn against qe_cancel_waits from other threads
    QeConn* conn = nullptr;          // set once WIRE_CONN succeeded
    int isEventChannel = 0;          // 1: this session carries events for another
    std::shared_ptr<QsSession> events;  // the event channel of this MQI connection, if any
    std::mutex writeLock;            // serialises the writes on the stream (replies, events, the
                                     // stop notice)
    WireInput in;
    WireWriter out;
    // Buffers reused from call to call.
    std::vector<uint8_t> data;
    WireProps props;
    uid_t peerUid = 0;
    pid_t peerPid = 0;
    // Client bindings: set when a TCP listener accepted the session.
    int tcp = 0;
    std::string listener;            // the listener that accepted it
    std::string peerAddress;         // the client's numeric address (CONNAME)
    int peerPort = 0;                // the client's port (for the log)
    // Set by WIRE_CONN under the server's lock; read by the status rows under the same lock.
    std::string channel;             // the SVRCONN channel of a client connection
    time_t connectedAt = 0;
    int64_t eventKey = 0;            // what the event channel of this connection must show
    int32_t maxMsgLength = 0;        // client connection: the channel's negotiated maximum message
                                     // length (set by WIRE_CONN); 0 for local bindings
    // Counters of the channel instance, updated by the session thread only.
    std::atomic<int64_t> bytesIn{0};
    std::atomic<int64_t> bytesOut{0};
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> lastCallAt{0};
    // Client-session limits (session_limits.cpp), under the server's lock.
    int64_t acceptedAtMs = 0;        // steady clock, for the connect deadline
    int deadlinePassed = 0;          // 1 once the deadline ended it
    int isChannelAgent = 0;          // 1: a message channel's partner bound on it (mca.h)
    // TLS (tls_server.cpp): set by the handshake at the session's start, before any frame.
    WireTls* tls = nullptr;          // the stream when the client started TLS (owned)
    int tlsProtocol = 0;
    std::string tlsCipher;           // OpenSSL's name of the negotiated cipher
    int tlsHasCert = 0;              // the client presented a certificate
    std::string tlsPeerDn, tlsIssuerDn;
    QsAsyncStatus async;             // asynchronous puts (handlers_msg.cpp)
    // Local bindings over shared memory (session_shm.cpp): set by WIRE_SHM, before any other
    // frame; from then on frames travel in its rings and the socket is watched for the hang-up.
    WireShmEnd* shm = nullptr;       // owned
    int watchedForLife = 0;          // the hang-up watcher has the socket until the session ends
};

// One running TCP listener.
struct QsListener {
    std::string name;
    std::string ipAddress;           // as defined (empty: the loopback address)
    int port = 0;
    int backlog = 0;
    MQLONG control = 0;
    std::string desc;
    int fd = -1;
    time_t startedAt = 0;
    std::thread thread;              // the accept loop
};

// The command server (cmdserver.cpp): a thread with its own engine connection that serves
// SYSTEM.ADMIN.COMMAND.QUEUE. States: STOPPED -> STARTING -> RUNNING -> STOPPING -> STOPPED;
// while it is not running nothing reads the command queue.
struct QsCmdServer {
    std::mutex mu;                   // guards start and stop (thread, conn)
    std::atomic<MQLONG> status{MQSVC_STATUS_STOPPED};
    std::atomic<int> stopRequested{0};
    QeConn* conn = nullptr;
    std::thread thread;
    std::atomic<int64_t> requests{0};  // requests served since qmgrd started
};

struct QsServer {
    std::string qmName;
    QmObjectStore* store = nullptr;
    QeManager* mgr = nullptr;
    MqscRuntime runtime;             // the engine's live-state hooks (its own context)
    std::unique_ptr<QcServices> services;  // channels, listeners, command server (services.cpp)
    std::mutex mqscLock;             // one MQSC script or command at a time
    int listenFd = -1;
    std::string socketPath;
    std::atomic<int> state{QS_RUNNING};
    // The stop lets reconnectable clients reconnect (qmgrctl stop --reconnect, as endmqm -r).
    std::atomic<int> stopReconnect{0};
    int quiesceTimeout = 30;         // seconds a controlled stop lets connections run

    std::mutex lock;                 // guards the members below
    std::condition_variable changed; // a session ended
    std::list<std::shared_ptr<QsSession>> sessions;
    int mqiSessions = 0;             // sessions that hold a QeConn
    int64_t nextId = 1;
    std::set<std::string> stoppedChannels;     // SVRCONN channels in STOPPED state
    std::map<std::string, int> authFailures;   // "user from peer" -> failures in a row

    QsCmdServer cmdserver;
    std::mutex listenerLock;         // guards listeners
    std::vector<std::shared_ptr<QsListener>> listeners;
};

// Creates the listening Unix socket (mode 0600) at path. Returns the descriptor, or -1 with
// the reason in *err.
int qs_listen_unix(const std::string& path, std::string* err);
// Accepts connections until the listener is shut down; starts a session per connection.
void qs_accept_loop(QsServer* srv);
// After a failed accept: for a shortage of descriptors or memory, logs it (at most once a
// minute for all listeners together), refuses the waiting connection with the descriptor
// held in reserve, waits a little and returns 1 (try again); else 0.
int qs_accept_backoff(const char* listener, int listenFd, int err);
// Opens the reserve descriptor (once, before the listeners start).
void qs_accept_reserve_init();

// Starts the thread of one accepted connection. A TCP listener passes its own record (then the
// session is a client session); the Unix socket passes null.
void qs_session_start(QsServer* srv, int fd, const QsListener* from = nullptr);
// Takes the session's connection away and disconnects it: commit non-zero for MQDISC, zero
// (back out) for a lost connection. Does nothing when it has none.
void qs_session_disconnect(QsSession* s, int commit);
// Ends a session from outside: wakes its read and any waiting get.
void qs_session_force_end(QsSession* s);
// Sets (seconds > 0) or clears (0) the receive time-out of a session's socket.
void qs_session_set_timeout(int fd, int seconds);
// Sends an event (cc, reason) on the event channel of an MQI session, if it has one, without
// waiting: an event channel whose client does not read is ended. The caller holds the
// server's lock.
void qs_session_send_event(QsSession* s, MQLONG cc, MQLONG reason);
// Tells the client of an MQI session (and its event channel) that the queue manager stops:
// WIRE_ENDING with whether a reconnectable client reconnects and the reason it answers when it
// does not (qs_session_ending_reason). Never waits for the client: a notice that cannot be
// written at once ends that stream. The caller holds the server's lock.
void qs_session_send_ending(QsSession* s, int reconnect, MQLONG reason);
// The reason a client of session s is given when the queue manager stops (immediate or not):
// IBM's client answers MQRC_CONNECTION_QUIESCING after a quiesced channel stop and
// MQRC_CONNECTION_BROKEN after a forced one; local bindings find the connection broken.
MQLONG qs_session_ending_reason(const QsSession* s, int immediate);

// TCP listeners (listener_tcp.cpp). Starting one reads its LISTENER object. Each returns 0 or
// an MQRC_*/MQRCCF_* reason.
MQLONG qs_listener_start(QsServer* srv, const std::string& name);
MQLONG qs_listener_stop(QsServer* srv, const std::string& name);
// Starts the listeners with CONTROL(QMGR) or CONTROL(STARTONLY); a failure is logged only.
void qs_listeners_autostart(QsServer* srv);
// Stops every listener (the queue manager is ending).
void qs_listeners_stop_all(QsServer* srv);
// Status rows of the running listeners matching a generic name.
void qs_listener_rows(QsServer* srv, const std::string& generic, std::vector<QmObject>* rows);

// Channels (services.cpp). Checks that a client may connect over a channel: defined, of type
// SVRCONN, not stopped. Returns MQRC_NONE, MQRC_UNKNOWN_CHANNEL_NAME, MQRC_CHANNEL_CONFIG_ERROR
// or MQRC_CHANNEL_NOT_AVAILABLE.
MQLONG qs_channel_admit(QsServer* srv, const std::string& channel);
// STOP CHANNEL: ends the running instances (of one connection name when given) and leaves
// the channel stopped unless inactive is non-zero; START CHANNEL makes it available again.
// Return 0 or an MQRCCF_* reason.
MQLONG qs_channel_stop(QsServer* srv, const std::string& channel, const std::string& connName, int inactive);
MQLONG qs_channel_start(QsServer* srv, const std::string& channel);
// Status rows of the running channel instances matching a generic name.
void qs_channel_rows(QsServer* srv, const std::string& generic, std::vector<QmObject>* rows);
// The server's implementation of the command core's services.
std::unique_ptr<QcServices> qs_services_new(QsServer* srv);

// The command server (cmdserver.cpp). Start returns 0, or an MQRC_ reason (already running:
// MQRCCF_SERVICE_RUNNING; the command queue cannot be opened: its reason). Stop ends the
// thread and waits for it; returns 0, or MQRCCF_SERVICE_STOPPED when it was not running.
MQLONG qs_cmdserver_start(QsServer* srv);
MQLONG qs_cmdserver_stop(QsServer* srv);
MQLONG qs_cmdserver_status(QsServer* srv);
// Returns 1 when name matches a generic name ("*" all, a trailing '*' any tail).
int qs_generic_match(const std::string& generic, const std::string& name);

// TLS (tls_server.cpp). At the start of a TCP session: a client that begins with a TLS
// handshake gets one with the queue manager's key repository (SSLKEYR, CERTLABL). Returns 0
// to go on (plain or TLS), 1 to end the session (logged).
int qs_tls_session_begin(QsSession* s);
// Checks a client session against its SVRCONN channel's SSLCIPH, SSLCAUTH and SSLPEER: TLS on
// both ends or on neither, the negotiated cipher the channel's, the certificate as required.
// Returns MQRC_NONE, or the reason to answer (logged with why).
MQLONG qs_tls_channel_check(QsSession* s, const std::string& channel);
// REFRESH SECURITY TYPE(SSL) (type "SSL"): the key repository is read again at the next
// handshake. Returns 0.
MQLONG qs_tls_refresh(QsServer* srv, const std::string& type);
// What a message channel asks of TLS (its SSLCIPH, SSLCAUTH, SSLPEER and CERTLABL).
struct QsTlsChannel {
    std::string name;                // calling end: asked for by name, so that the partner may
                                     // present that channel's CERTLABL
    std::string sslciph;
    MQLONG sslcauth = 0;             // MQSCA_REQUIRED or MQSCA_OPTIONAL (accepting end only)
    std::string sslpeer;
    std::string certlabl;            // calling end: the label to present (blank: CERTLABL)
};
// Checks what a TLS end presented (protocol, OpenSSL's cipher name, its certificate's subject)
// against a channel's SSLCIPH, SSLCAUTH and SSLPEER; accepting: SSLCAUTH applies. Returns 0,
// or one of the QS_TLS_* faults with *why.
constexpr int QS_TLS_BAD_CIPHER = 1;     // the CipherSpec is unknown or not what was negotiated
constexpr int QS_TLS_NO_CERT = 2;        // no certificate where SSLCAUTH(REQUIRED) or SSLPEER needs one
constexpr int QS_TLS_BAD_PEER_NAME = 3;  // the certificate's name does not match SSLPEER
int qs_tls_check_peer(const std::string& sslciph, MQLONG sslcauth, const std::string& sslpeer, int accepting,
                      int protocol, const std::string& cipher, int hasCert, const std::string& dn, std::string* why);
// Runs a TLS handshake on a connected socket of a message channel, as the accepting end
// (accepting 1: the queue manager's context) or the calling end (0: only the channel's
// CipherSpec offered), and checks the partner against the channel. Returns 0 with *out the
// stream (read through wire_tls_stream; free with wire_tls_free), or 1 with *why.
int qs_tls_wrap(QsServer* srv, int fd, int accepting, const QsTlsChannel& chl, int timeoutSeconds, WireTls** out,
                std::string* why);
// Writes bytes to a session's client, through its TLS stream or its shared-memory ring when it
// has one. Returns WIRE_OK or WIRE_IO_ERROR.
int qs_session_write(QsSession* s, std::span<const uint8_t> bytes);
// Writes a finished frame (its referenced blocks included) the same way.
int qs_session_write_frame(QsSession* s, const WireWriter* w);
// The stream a session's frames go through instead of its descriptor (TLS, shared memory), or null.
WireStream* qs_session_stream(QsSession* s);

// Shared memory for a local session (session_shm.cpp). Answers a WIRE_SHM request: creates the
// segment, passes it to the client and moves the session's frames into it, or refuses (the
// session goes on over the socket). Returns 0 to go on, or 1 to end the session (*why).
int qs_shm_begin(QsSession* s, std::span<const uint8_t> payload, uint32_t seq, const char** why);
// Releases the session's segment once nothing else can reach it (the session has left the list).
void qs_shm_release(QsSession* s);

// Handles one request: reads its items from r and writes the reply into s->out (already
// begun with the request's code and sequence number). Returns QS_CONTINUE, QS_END_AFTER_REPLY,
// QS_PROTOCOL_ERROR (malformed request: the connection ends without a reply) or QS_REFUSED
// (a request this session may not make, logged already: the connection ends without a reply).
// QS_STREAM_ENDED: the handler took the stream over and has run it to its end (a message
// channel's receiving end); nothing more is written.
enum QsHandlerStatus { QS_CONTINUE = 0, QS_END_AFTER_REPLY = 1, QS_PROTOCOL_ERROR = 2, QS_REFUSED = 3, QS_STREAM_ENDED = 4,
                       QS_NO_REPLY = 5 };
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
int qs_handle_put_async(QsSession* s, WireReader* r);
int qs_handle_put1_async(QsSession* s, WireReader* r);
int qs_handle_stat(QsSession* s, WireReader* r);
int qs_handle_ids(QsSession* s, WireReader* r);
int qs_handle_get_ahead(QsSession* s, WireReader* r);
// Counts the outcome of an asynchronous put that failed before the engine saw it (no memory).
void qs_async_record(QsSession* s, MQLONG cc, MQLONG rc, const QeHandleNames* names);
int qs_handle_inq(QsSession* s, WireReader* r);
int qs_handle_set(QsSession* s, WireReader* r);
int qs_handle_ping(QsSession* s, WireReader* r);
int qs_handle_mqsc(QsSession* s, WireReader* r);
int qs_handle_cmdserver(QsSession* s, WireReader* r);

// Reply helpers: the completion and reason codes every reply starts with.
void qs_reply_codes(QsSession* s, MQLONG cc, MQLONG rc);

// Writes the pid file (0600) and holds a lock on it for the life of the process. Returns 0,
// or 1 with the reason in *err (also when another qmgrd of the same queue manager runs).
// Removing it releases the lock.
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

// The hang-up watcher (hangup_watch.cpp): while a get waits, the session's socket is watched
// and a client that goes away ends its session at once. Start returns 0, or 1 with *err.
// Add returns 1 when the socket is watched; remove before the socket is closed.
int qs_hangup_watch_start(QsServer* srv, std::string* err);
void qs_hangup_watch_stop();
int qs_hangup_watch_add(QsSession* s);
void qs_hangup_watch_remove(QsSession* s);
// A session whose reads do not wait on its socket (shared memory) is watched from now until
// qs_hangup_watch_drop, which it calls before the socket is closed. Returns 1 when watched.
int qs_hangup_watch_session(QsSession* s);
void qs_hangup_watch_drop(QsSession* s);

// The store watcher (store_watch.cpp): a failed message store ends the queue manager in a
// controlled way.
void qs_store_watch_start(QsServer* srv);
void qs_store_watch_stop();

// Limits on client sessions (session_limits.cpp), set once at start from qmgrd's options.
struct QsLimitSettings {
    int connectDeadlineMs = QS_PRECONN_TIMEOUT * 1000;  // accept to completed MQCONN
    int maxUnconnected = 1000;       // TCP sessions not yet connected, in total
    int maxUnconnectedPerPeer = 500; // ... from one peer address (a burst of clients of one
                                     // machine connects at once; one peer never takes all)
    int maxChannels = 1000;          // running client channel instances, in total
    int failDelayMs = 1000;          // authentication failure delay (IBM's FAILDLAY)
    int maxDelayedPerPeer = 8;       // connections of one peer waiting in that delay
};
void qs_limits_configure(const QsLimitSettings& settings);
const QsLimitSettings& qs_limits();
// Starts and stops the thread that ends sessions past the connect deadline.
void qs_limits_start(QsServer* srv);
void qs_limits_stop();
// Whether a new session may be kept (caller holds srv->lock; the session is not in the list
// yet). Also stamps its accept time. Returns 1 to keep it, 0 to refuse it (logged).
int qs_limits_admit_session(QsServer* srv, QsSession* s);
// Whether a client connect may start another instance of a channel: the queue manager's cap
// on running client channels, MAXINST and MAXINSTC. Caller holds srv->lock. Returns
// MQRC_NONE or MQRC_CHANNEL_NOT_AVAILABLE (logged).
MQLONG qs_limits_admit_instance(QsServer* srv, QsSession* s, const std::string& channel, MQLONG maxInst,
                                MQLONG maxInstPerClient);
// Waits out the authentication failure delay before a refusal is sent. Returns 1 after the
// delay, or 0 when too many connections of the same peer already wait (answer none: end it).
int qs_limits_failure_delay(QsSession* s);

// The channel initiator (chinit.cpp): serves SYSTEM.CHANNEL.INITQ, starting the sender channel of
// each transmission queue whose trigger message arrives there.
void qs_chinit_start(QsServer* srv);
void qs_chinit_stop();
