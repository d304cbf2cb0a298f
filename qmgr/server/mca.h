// Message channel agents: the sending and receiving ends of SDR/SVR -> RCVR/RQSTR channels
// between queue managers, with assured delivery.
//
// Protocol (frames of qmgr/wire/frame.h on a TCP connection to the partner's listener):
//   WIRE_MCA_BIND   req: block channel, i32 senderType (MQCHT_*), block senderQm,
//                        i32 batchSize, i32 maxMsgLength, i32 flags (MCA_BIND_*), i64 lastSeq
//                   rep: i32 rc (0, or MQRC_* why the channel is refused), block receiverQm,
//                        i32 batchSize, i32 maxMsgLength (both negotiated: the lower of the
//                        two ends), i64 lastSeq, block lastLuwid (8 bytes) of the receiver's
//                        last committed batch, i32 ccsid and i32 encoding of the receiving
//                        queue manager (what CONVERT(YES) converts to)
//   WIRE_MCA_MSG    (no reply) i64 seq, block message (MQXQH + data, as on the transmission queue)
//   WIRE_MCA_COMMIT req: i64 lastSeq, block luwid       rep: i32 rc (0: committed)
//   WIRE_MCA_PING   req: block data                     rep: i32 rc, block data (the same bytes)
//   WIRE_MCA_HEARTBEAT req: -                           rep: i32 rc
//   WIRE_MCA_CLOSE  req: -                              rep: i32 rc; then both ends close
//   WIRE_MCA_REQUEST req: block channel, i32 requesterType (MQCHT_REQUESTER), block requesterQm
//                   rep: i32 rc, i32 mode: MCA_REQUEST_SERVE (a server: it binds over this same
//                        conversation at once, as a sender would, and the requester receives), or
//                        MCA_REQUEST_CALLBACK (a sender: the conversation ends and the sender
//                        calls the requester's queue manager back with its own CONNAME)
//
// Pairs (IBM's): SDR->RCVR, SDR->RQSTR, SVR->RCVR, SVR->RQSTR bind as above; RQSTR->SVR and
// RQSTR->SDR (callback) begin with WIRE_MCA_REQUEST. A server without CONNAME is started only
// by a requester's request.
//
// Assured delivery. The sender gets a batch from its transmission queue in a unit of work.
// Before it asks the receiver to commit, it records the batch as in doubt (its LUWID, last
// sequence number and the MsgIds of its messages) in a persistent record of its own, committed
// on its own. The receiver puts the batch's messages and its own record (last sequence number
// and LUWID) in one unit of work and commits it; only then does it answer. The sender then
// commits its gets and clears the in-doubt mark. After a failure anywhere, the sender (at its
// next bind, or by RESOLVE CHANNEL) compares the in-doubt LUWID with the receiver's last one:
// equal, the batch was delivered and its messages are removed from the transmission queue if
// still there; else they stay and are sent again. Nothing is lost and nothing is put twice.
// The records are persistent messages on SYSTEM.CHANNEL.SYNCQ, one per channel and end,
// identified by their CorrelId.
#pragma once

#include "qmgr/server/server.h"

#include <cmqc.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

constexpr int32_t MCA_BIND_PING = 1;   // the sender only pings: no messages follow
constexpr int32_t MCA_BIND_RESET = 2;  // the receiver takes the sender's sequence number
constexpr int32_t MCA_REQUEST_SERVE = 1;     // the server sends over the requester's conversation
constexpr int32_t MCA_REQUEST_CALLBACK = 2;  // the sender calls the requester back
constexpr size_t MCA_LUWID_LENGTH = 8;
constexpr uint32_t MCA_MAX_PING_DATA = 32768;
constexpr const char* MCA_SYNCQ = "SYSTEM.CHANNEL.SYNCQ";

// A channel's persistent record (one end).
struct McaSync {
    int64_t lastSeq = 0;
    uint8_t lastLuwid[MCA_LUWID_LENGTH] = {};
    int indoubt = 0;                   // sender: a batch awaits its outcome
    int64_t indoubtSeq = 0;
    uint8_t indoubtLuwid[MCA_LUWID_LENGTH] = {};
    std::vector<std::array<uint8_t, MQ_MSG_ID_LENGTH>> indoubtIds;
    int resetPending = 0;              // sender: the next bind tells the receiver the new number
    int runState = 0;                  // sender: MCA_RUN_* as the queue manager last left it
    std::string remoteQm;              // the partner queue manager at the last bind (RQMNAME)
};

// What a sending end was doing, kept in its record so that a restarted queue manager carries on:
// an end that ran or retried when the queue manager ended is started again, a stopped one stays
// stopped.
constexpr int MCA_RUN_NONE = 0;
constexpr int MCA_RUN_ACTIVE = 1;
constexpr int MCA_RUN_STOPPED = 2;

// The record's key on SYSTEM.CHANNEL.SYNCQ: 'S' or 'R', then the channel name.
void mca_sync_key(char side, const std::string& channel, MQBYTE24 key);
// Reads the record of one end with an open SYNCQ handle. Returns 0 (found or not: *out keeps
// its defaults when none), or an MQRC_* reason.
MQLONG mca_sync_read(QeConn* conn, MQHOBJ syncq, char side, const std::string& channel, McaSync* out);
// Replaces the record inside the connection's unit of work (the caller commits).
MQLONG mca_sync_write(QeConn* conn, MQHOBJ syncq, char side, const std::string& channel, const McaSync& rec);
// Opens SYSTEM.CHANNEL.SYNCQ (created when this queue manager has none yet).
MQLONG mca_syncq_open(QsServer* srv, QeConn* conn, MQHOBJ* hobj);
// Copies a name into a fixed MQ field of n bytes (null-padded, cut at n).
void mca_name_copy(char* dst, size_t n, const std::string& name);
// A new LUWID.
void mca_new_luwid(uint8_t out[MCA_LUWID_LENGTH]);
// LUWID as IBM shows it: 16 hexadecimal digits.
std::string mca_luwid_text(const uint8_t luwid[MCA_LUWID_LENGTH]);

// Puts an undeliverable message on the queue manager's dead-letter queue behind an MQDLH
// (reason, destination, the message's format and context), in the connection's unit of work.
// md is the message's descriptor (from its MQXQH), data its body. Returns 0, or the reason
// the dead-letter queue could not take it (MQRC_UNKNOWN_OBJECT_NAME when there is none).
MQLONG mca_dead_letter(QsServer* srv, QeConn* conn, MQLONG reason, const std::string& destQ,
                       const std::string& destQm, const MQMD* md, std::span<const uint8_t> data);

// Running state of one channel end, as DISPLAY CHSTATUS shows it.
struct McaStatus {
    std::string name;
    MQLONG type = 0;
    MQLONG state = MQCHS_INACTIVE;
    MQLONG substate = MQCHSSTATE_OTHER;
    std::string connName;
    std::string xmitq;
    std::string remoteQm;
    int64_t msgs = 0, batches = 0, bytesSent = 0, bytesRcvd = 0, bufsSent = 0, bufsRcvd = 0;
    int64_t curSeq = 0, lastSeq = 0;
    uint8_t curLuwid[MCA_LUWID_LENGTH] = {}, lastLuwid[MCA_LUWID_LENGTH] = {};
    int indoubt = 0;
    int stopRequested = 0;
    MQLONG shortRetriesLeft = 0, longRetriesLeft = 0;
    std::string mcaUser;               // the user its agent acts as (MCAUSER, or the queue manager's)
    // What the two ends agreed at bind (BATCHSZ, MAXMSGL) and the definition's HBINT, NPMSPEED
    // and KAINT the agent runs with; the messages of the batch in progress (CURMSGS); the
    // local end of the connection (LOCLADDR); messages waiting on the transmission queue
    // (XQMSGSA, sending ends).
    MQLONG batchSize = 0, maxMsgLength = 0, hbInt = 0, npmSpeed = MQNPMS_FAST, kaInt = MQKAI_AUTO;
    int64_t curMsgs = 0, xqMsgsAvailable = 0;
    std::string localAddress;
    std::string lastMsgDate, lastMsgTime;
    time_t startedAt = 0;
};

// Starts and stops the channel service with the queue manager.
void mca_init(QsServer* srv);
void mca_shutdown(QsServer* srv);

// START CHANNEL of a sender, a server with CONNAME or a requester: starts its agent (a
// receiver, or a server without CONNAME, only has a stop lifted). Returns 0 or an MQRC_*/MQRCCF_*
// reason (MQRCCF_CHANNEL_IN_USE when it runs already).
MQLONG mca_start(QsServer* srv, const std::string& name);
// A start asked for by a trigger message: as mca_start, except that a stopped channel stays
// stopped (only START CHANNEL starts it).
MQLONG mca_start_triggered(QsServer* srv, const std::string& name);
// At qmgrd's start, before the channel initiator serves triggers: the sending ends whose
// records say they were running or retrying when the queue manager ended start again; stopped
// ones show STOPPED; every end's saved status comes back from its record.
void mca_restart(QsServer* srv);
// STOP CHANNEL: mode MQMODE_QUIESCE ends after the current batch, MQMODE_FORCE and
// MQMODE_TERMINATE at once (the batch backed out); inactive non-zero leaves it INACTIVE
// instead of STOPPED. Returns 0 or MQRCCF_CHANNEL_NOT_ACTIVE.
MQLONG mca_stop(QsServer* srv, const std::string& name, MQLONG mode, int inactive);
// Whether a channel is a message channel this service answers for (SDR, SVR, RCVR, RQSTR).
int mca_is_message_channel(QsServer* srv, const std::string& name);
// Status rows (current, or saved with saved non-zero) of the message channels matching a
// generic name.
void mca_status_rows(QsServer* srv, const std::string& generic, int saved, std::vector<QmObject>* rows);
// PING CHANNEL of a sender: binds to the partner and exchanges dataLength bytes (16 to 32768).
// Returns 0 or an MQRC_*/MQRCCF_* reason.
MQLONG mca_ping(QsServer* srv, const std::string& name, MQLONG dataLength);
// RESET CHANNEL SEQNUM(seq): the next message is numbered seq (a sender tells its partner at
// its next start). Refused while the channel runs or is in doubt.
MQLONG mca_reset(QsServer* srv, const std::string& name, int64_t seq);
// RESOLVE CHANNEL ACTION(COMMIT|BACKOUT) of a sender in doubt: commit removes the in-doubt
// batch's messages from the transmission queue, backout leaves them to be sent again.
MQLONG mca_resolve(QsServer* srv, const std::string& name, int commit);

// The receiving end: the handler of WIRE_MCA_BIND, which runs the whole channel on the
// session's thread and returns QS_STREAM_ENDED.
int qs_handle_mca_bind(QsSession* s, WireReader* r);
// The partner of a requester: the handler of WIRE_MCA_REQUEST. A server runs its sending agent
// on the session's thread (QS_STREAM_ENDED); a sender is started to call back.
int qs_handle_mca_request(QsSession* s, WireReader* r);
// TLS of message channels (mca_tls.cpp).
// The calling end: after the TCP connect, a channel with SSLCIPH runs the handshake as the TLS
// client and checks the partner's certificate against SSLPEER; the stream is then found by
// mca_tls_stream(fd) until mca_tls_forget(fd). Returns 0 to go on (plain when the channel has
// no SSLCIPH), or 1 (why in *err, never a secret).
int mca_secure_socket(QsServer* srv, int fd, const QmObject& channel, int isSender, std::string* err);
// The receiving end, once the bind names its channel: the session's TLS (or its absence) against
// the channel's SSLCIPH, SSLCAUTH and SSLPEER. Returns 0, or the reason the bind is refused with
// (MQRC_SSL_INITIALIZATION_ERROR: TLS at one end only or another CipherSpec;
// MQRC_SSL_PEER_NAME_MISMATCH: SSLPEER; MQRC_CHANNEL_SSL_ERROR: no certificate where one is
// required), why in *err.
int32_t mca_secure_session(QsSession* s, const QmObject& channel, std::string* err);
// The TLS stream of a channel socket, or null when it is plain.
WireStream* mca_tls_stream(int fd);
// A requester's own connection run as a receiving session: the session sees the TLS its connect
// made (s->tls then points at the stream the table owns: the session must not free it).
void mca_tls_session_view(int fd, QsSession* s);
// Drops a socket's stream (freeing it when the sender made it); called before the close.
void mca_tls_forget(int fd);
// Adds what the handshake of a channel socket settled to a DISPLAY CHSTATUS row.
void mca_tls_status_fields(int fd, QmObject* row);
// What a receiver's refusal of a bind means, for the sender's log.
const char* mca_refusal_text(int32_t rc);
