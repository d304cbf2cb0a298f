// What the message channel agents share among their files: the table of channel ends
// that run or ran, and the frame helpers of the channel protocol (mca.h describes it).
#pragma once

#include "qmgr/server/mca.h"
#include "qmgr/wire/frame.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// One channel end known to this queue manager. st and saved are guarded by the table's lock;
// so are fd and the stop request.
struct McaChannel {
    McaStatus st;
    McaStatus saved;             // as at the end of the last batch (DISPLAY CHSTATUS SAVED)
    int hasSaved = 0;
    int agentRunning = 0;        // a thread serves this end now
    int stopReq = 0;             // a STOP CHANNEL asks this end to end
    MQLONG stopMode = MQMODE_QUIESCE;  // ... how: MQMODE_QUIESCE, MQMODE_FORCE, MQMODE_TERMINATE
    int stopInactive = 0;        // the stop leaves it INACTIVE, not STOPPED
    int stopped = 0;             // STOPPED: not started again until START CHANNEL
    int fd = -1;                 // its socket while connected
    std::thread thread;          // sender agent
};

struct McaTable {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, std::shared_ptr<McaChannel>> chans;
    QsServer* srv = nullptr;
    int ending = 0;
};

McaTable* mca_table();
// The record of a channel end, made when missing. Caller holds the table's lock.
std::shared_ptr<McaChannel> mca_entry(const std::string& name);
// Sets the state of a channel end (and logs a change of note).
void mca_set_state(McaChannel* ch, MQLONG state, MQLONG substate);
// Waits up to ms milliseconds, or less when a stop is requested or the queue manager ends.
// Returns 1 when a stop ended the wait.
int mca_wait_stop(McaChannel* ch, int64_t ms);
// Whether a stop (of any mode, or the queue manager's end) is requested.
int mca_stop_requested(McaChannel* ch, int forceOnly);

// The sender's agent thread (mca_sender.cpp).
void mca_sender_run(std::shared_ptr<McaChannel> ch);
// A server's agent over the conversation a requester opened on a listener (mca_sender.cpp):
// runs on the session's thread until the conversation ends.
void mca_server_serve(QsSession* session, std::shared_ptr<McaChannel> ch);
// The requester's agent thread (mca_sender.cpp): asks its partner to start, then receives.
void mca_requester_run(std::shared_ptr<McaChannel> ch);
// The receiving end over a requester's own connection fd (mca_receiver.cpp): reads the
// server's bind and serves the channel; held is the requester's entry. Returns why it ended.
const char* mca_receive_on_request(QsServer* srv, int fd, const WireInput& in, const std::string& peer,
                                   std::shared_ptr<McaChannel> held);
// Makes ch the fresh status of an agent about to run def. Caller holds the table's lock.
void mca_begin_agent(McaChannel* ch, const QmObject& def, MQLONG state);
// Copies what a status shows of the definition it runs (MCAUSER, HBINT, NPMSPEED, KAINT).
void mca_status_from_def(McaStatus* st, const QmObject& def);
// The local address of a connected socket as CONNAME writes it ("" when unknown).
std::string mca_local_address(int fd);
// Pings over a fresh connection (mca_sender.cpp).
MQLONG mca_sender_ping(QsServer* srv, const QmObject& def, MQLONG dataLength);
// Resolves a sender's in-doubt batch with its own connections (mca_sender.cpp).
MQLONG mca_sender_resolve(QsServer* srv, const std::string& name, int commit, int64_t* lastSeq);

// The channel authentication records of the receiving end of a bind (a receiver, a requester
// receiving, a server a requester asked for): the best mapping record for the channel, the
// partner's address and its queue manager's name, when the queue manager's CHLAUTH is ENABLED
// (BLOCKADDR was applied when the stream was accepted), then BLOCKUSER against the user the
// agent would run as. Returns 0 with *mcaUser the user the agent acts as (the channel's
// MCAUSER, or the one a USERSRC(MAP) record sets), or MQRC_CHANNEL_BLOCKED for USERSRC(NOACCESS)
// or a blocked user, logged with the record that refused.
int32_t mca_chlauth_check(QsSession* s, const std::string& name, const QmObject& def, const std::string& remoteQm,
                          std::string* mcaUser);

// Frame helpers: send a built frame (counting it), read one frame into a reader.
int mca_send(int fd, WireWriter* w, McaChannel* ch);
int mca_read(WireInput* in, uint32_t* code, WireReader* r, McaChannel* ch);
// Attributes of a channel definition, with a fallback.
MQLONG mca_int(const QmObject& o, MQLONG sel, MQLONG dflt);
std::string mca_str(const QmObject& o, MQLONG sel);
// A connection of the channel agent to its own queue manager, with the queue manager's
// authority, or (mca_connect_as) with that of the channel's MCAUSER when it names one.
QeConn* mca_connect(QsServer* srv, const std::string& channel, MQLONG* rc);
// The user qmgrd runs as: the one an agent without MCAUSER acts as ("" when unknown).
std::string mca_owner_user();
QeConn* mca_connect_as(QsServer* srv, const std::string& channel, const std::string& mcaUser, MQLONG* rc);
