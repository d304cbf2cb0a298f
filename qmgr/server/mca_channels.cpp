// The message channels of this queue manager as commands see them: START, STOP, PING, RESET
// and RESOLVE CHANNEL, and DISPLAY CHSTATUS rows, over a table of the channel ends that run
// or ran since qmgrd started.
#include "qmgr/engine/chlauth.h"
#include "qmgr/server/log.h"
#include "qmgr/server/mca_internal.h"

#include <cmqcfc.h>

#include <chrono>
#include <cstring>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

// Carries out operator commands on message channels and keeps the live record of their ends in one
// table, g_table, guarded by a single mutex. A command looks the channel up in the object store,
// then checks or changes its entry under that lock. Agents run on a thread made by mca_start, or
// on a session's own thread in qs_handle_mca_request; mca_set_state and the stop calls work on the
// same entries, and the changed condition wakes waiters. The mutex is not recursive, so a helper
// that locks must be called without it held. After mca_shutdown sets ending, starts are refused
// until mca_init clears it.
static McaTable g_table;

McaTable* mca_table()
{
    return &g_table;
}

std::shared_ptr<McaChannel> mca_entry(const std::string& name)
{
    // The reference points into the map, so filling ch also fills the table slot. Without the
    // lock, two callers could make two records for one name.
    std::shared_ptr<McaChannel>& ch = g_table.chans[name];
    if (!ch) {
        ch = std::make_shared<McaChannel>();
        ch->st.name = name;
    }
    return ch;
}

static const char* state_name(MQLONG state)
{
    switch (state) {
    case MQCHS_INACTIVE: return "INACTIVE";
    case MQCHS_BINDING: return "BINDING";
    case MQCHS_STARTING: return "STARTING";
    case MQCHS_RUNNING: return "RUNNING";
    case MQCHS_STOPPING: return "STOPPING";
    case MQCHS_RETRYING: return "RETRYING";
    case MQCHS_STOPPED: return "STOPPED";
    case MQCHS_PAUSED: return "PAUSED";
    default: return "?";
    }
}

void mca_set_state(McaChannel* ch, MQLONG state, MQLONG substate)
{
    // Takes the lock itself, so a caller already holding it would deadlock. Code here that holds
    // the lock writes st.state directly instead.
    std::lock_guard<std::mutex> lock(g_table.lock);
    // Message retry goes between PAUSED and RUNNING for each attempt: the log says it once.
    int retryStep = (ch->st.state == MQCHS_PAUSED && state == MQCHS_RUNNING) || state == MQCHS_PAUSED;
    // A repeated state is not logged. RETRYING to RUNNING gives one line, while RUNNING to PAUSED
    // and back to RUNNING gives none.
    if (ch->st.state != state && !retryStep &&
        (state == MQCHS_RUNNING || state == MQCHS_STOPPED || state == MQCHS_RETRYING))
        qs_log("channel %s is %s", ch->st.name.c_str(), state_name(state));
    ch->st.state = state;
    ch->st.substate = substate;
    // Set on the first RUNNING after mca_begin_agent resets the status, so a channel that drops to
    // RETRYING and recovers keeps its original start time.
    if (state == MQCHS_RUNNING && ch->st.startedAt == 0)
        ch->st.startedAt = time(nullptr);
    g_table.changed.notify_all();
}

int mca_stop_requested(McaChannel* ch, int forceOnly)
{
    std::lock_guard<std::mutex> lock(g_table.lock);
    // The end of the queue manager counts as a forced stop: it answers 1 even when forceOnly is
    // set and no STOP was issued.
    if (g_table.ending)
        return 1;
    if (!ch->stopReq)
        return 0;
    // With forceOnly set, a quiesce stop answers 0, so the caller can finish what it is doing;
    // with forceOnly 0 the same stop answers 1.
    return forceOnly ? ch->stopMode != MQMODE_QUIESCE : 1;
}

int mca_wait_stop(McaChannel* ch, int64_t ms)
{
    std::unique_lock<std::mutex> lock(g_table.lock);
    // The deadline is fixed once, so the wakeups that ordinary state changes cause do not lengthen
    // the wait. The steady clock keeps it unaffected by changes of the system time.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before sleeping, so a stop requested earlier returns at once instead
    // of being missed.
    g_table.changed.wait_until(lock, until, [&] { return g_table.ending || ch->stopReq != 0; });
    return g_table.ending || ch->stopReq != 0;
}

MQLONG mca_int(const QmObject& o, MQLONG sel, MQLONG dflt)
{
    auto it = o.ints.find(sel);
    return it == o.ints.end() ? dflt : it->second;
}

std::string mca_str(const QmObject& o, MQLONG sel)
{
    auto it = o.strs.find(sel);
    if (it == o.strs.end())
        return "";
    std::string s = it->second;
    // Trailing blanks are padding in MQ character attributes. An all-blank value becomes empty
    // here, which the tests for a missing connection name or MCAUSER rely on.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

QeConn* mca_connect(QsServer* srv, const std::string& channel, MQLONG* rc)
{
    return mca_connect_as(srv, channel, "", rc);
}

// The user qmgrd runs as: the one a channel agent without MCAUSER acts as.
std::string mca_owner_user()
{
    struct passwd pw, *res = nullptr;
    char buf[1024];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both must be tested
    // before pw is read.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) != 0 || res == nullptr)
        return "";
    // pw_name points into buf, which dies on return; the conversion to std::string copies it out
    // in time.
    return pw.pw_name;
}

QeConn* mca_connect_as(QsServer* srv, const std::string& channel, const std::string& mcaUser, MQLONG* rc)
{
    QeConnInfo info;
    info.applName = "qmgrd channel " + channel;
    // An empty mcaUser connects under the fixed name qmgrd, while authenticated below is still
    // set, so the authority does not depend on that name being a real account. If the owner's name
    // cannot be found, a non-empty MCAUSER matches nothing and is treated as unauthenticated.
    info.userId = mcaUser.empty() ? "qmgrd" : mcaUser;
    info.applType = MQAT_QMGR;
    info.pid = static_cast<MQLONG>(getpid());
    info.channel = channel;
    // The agent acts with the queue manager's own authority (administration included, as
    // remote administration through the command queue needs), or with that of its MCAUSER:
    // a user other than the queue manager's is held to what an unauthenticated client may do.
    info.authenticated = mcaUser.empty() || mcaUser == mca_owner_user();
    MQLONG cc = 0;
    return qe_connect(srv->mgr, info, &cc, rc);
}

int32_t mca_chlauth_check(QsSession* s, const std::string& name, const QmObject& def, const std::string& remoteQm,
                          std::string* mcaUser)
{
    QsServer* srv = s->server;
    *mcaUser = mca_str(def, MQCACH_MCA_USER_ID);
    // With channel authentication off, neither mapping nor BLOCKUSER is applied, and the
    // definition's MCAUSER, already stored in the result, stands.
    if (!qca_enabled(srv->store, srv->qmName))
        return 0;
    QcaVerdict v;
    qca_map(srv->store, name, s->peerAddress, "", *mcaUser, &v, &remoteQm);
    if (v.reason != MQRC_NONE) {
        qs_log("channel %s: bind from %s (queue manager %s) refused: channel blocked by %s, which has "
               "USERSRC(NOACCESS)",
               name.c_str(), s->peerAddress.c_str(), remoteQm.c_str(), v.rule.c_str());
        return MQRC_CHANNEL_BLOCKED;
    }
    if (v.warned)
        qs_log("channel %s: bind from %s (queue manager %s) would be refused by %s (WARN(YES))", name.c_str(),
               s->peerAddress.c_str(), remoteQm.c_str(), v.rule.c_str());
    else if (!v.rule.empty() && v.user != *mcaUser)
        qs_log("channel %s: bind from %s (queue manager %s) runs as user '%s', mapped by %s", name.c_str(),
               s->peerAddress.c_str(), remoteQm.c_str(), v.user.c_str(), v.rule.c_str());
    *mcaUser = v.user;
    // BLOCKUSER against the user the agent runs as: a blank MCAUSER is the queue manager's own
    // user, which *MQADMIN covers (IBM's default rule thus blocks such a receiver).
    std::string rule;
    // Taken after the mapping has replaced *mcaUser, so BLOCKUSER judges the user that the agent
    // would really run as, not the one in the definition.
    const std::string runAs = mcaUser->empty() ? mca_owner_user() : *mcaUser;
    if (qca_user_blocked(srv->store, name, runAs, &rule)) {
        qs_log("channel %s: bind from %s (queue manager %s) refused: user '%s' is blocked by %s", name.c_str(),
               s->peerAddress.c_str(), remoteQm.c_str(), runAs.c_str(), rule.c_str());
        return MQRC_CHANNEL_BLOCKED;
    }
    // A rule name without a refusal means that the matching record is in warning mode: it is
    // logged and the bind goes on.
    if (!rule.empty())
        qs_log("channel %s: bind from %s (queue manager %s): user '%s' would be blocked by %s (WARN(YES))",
               name.c_str(), s->peerAddress.c_str(), remoteQm.c_str(), runAs.c_str(), rule.c_str());
    return 0;
}

// Returns 0 when the frame was written and 1 when the stream failed. The write runs without the
// table's lock, so a slow partner cannot hold up commands on other channels.
int mca_send(int fd, WireWriter* w, McaChannel* ch)
{
    std::span<const uint8_t> frame = wire_finish(w);
    if (wire_write_stream(fd, mca_tls_stream(fd), frame) != WIRE_OK)
        return 1;
    // Counted after a successful write, so a failed frame does not show in the status. A null ch
    // means that there is no status to count into.
    if (ch != nullptr) {
        std::lock_guard<std::mutex> lock(g_table.lock);
        ch->st.bytesSent += static_cast<int64_t>(frame.size());
        ch->st.bufsSent++;
    }
    return 0;
}

// Returns 0 with code and reader set, or 1 when no frame could be read, in which case neither is
// set. The blocking read happens before the lock is taken.
int mca_read(WireInput* in, uint32_t* code, WireReader* r, McaChannel* ch)
{
    WireHeader h;
    std::span<const uint8_t> payload;
    if (wire_read_frame(in, &h, &payload) != WIRE_OK)
        return 1;
    *code = h.code;
    wire_reader_init(r, payload);
    if (ch != nullptr) {
        std::lock_guard<std::mutex> lock(g_table.lock);
        // The count includes the frame header, to match mca_send, which counts the size of the
        // whole frame.
        ch->st.bytesRcvd += static_cast<int64_t>(WIRE_HEADER_SIZE + h.length);
        ch->st.bufsRcvd++;
    }
    return 0;
}

int mca_is_message_channel(QsServer* srv, const std::string& name)
{
    MQLONG type = 0;
    // An undefined channel and a channel of another type both give 0. A caller that must tell them
    // apart looks up the definition first, as mca_reset does.
    if (qmobj_get_int(srv->store, MQOT_CHANNEL, name, MQIACH_CHANNEL_TYPE, &type) != 0)
        return 0;
    return type == MQCHT_SENDER || type == MQCHT_SERVER || type == MQCHT_RECEIVER || type == MQCHT_REQUESTER;
}

void mca_init(QsServer* srv)
{
    // Entries already in the table are kept; just the server pointer and the ending flag are set.
    std::lock_guard<std::mutex> lock(g_table.lock);
    g_table.srv = srv;
    g_table.ending = 0;
}

void mca_shutdown(QsServer* srv)
{
    (void)srv;
    std::vector<std::thread> threads;
    {
        // ending is set in the same locked section that collects the threads. mca_start tests it
        // under the same lock, so no agent thread can be added after the collection.
        std::unique_lock<std::mutex> lock(g_table.lock);
        g_table.ending = 1;
        for (auto& [name, ch] : g_table.chans) {
            // shutdown wakes a thread blocked on the socket but leaves the descriptor open, so its
            // number cannot be reused while that thread still holds it.
            if (ch->fd >= 0)
                shutdown(ch->fd, SHUT_RDWR);
            if (ch->thread.joinable())
                threads.push_back(std::move(ch->thread));
        }
        g_table.changed.notify_all();
    }
    // Joined with the lock released: an ending agent that calls mca_set_state needs that lock, and
    // joining under it would deadlock.
    for (std::thread& t : threads)
        t.join();
}

void mca_begin_agent(McaChannel* ch, const QmObject& def, MQLONG state)
{
    ch->stopped = 0;
    // A request left over from the previous run would otherwise end the new agent at its first
    // mca_stop_requested.
    ch->stopReq = 0;
    ch->stopMode = MQMODE_QUIESCE;
    ch->stopInactive = 0;
    ch->agentRunning = 1;
    // Wipes counters, sequence numbers and start time of the earlier run. The saved status, fd and
    // thread of the entry are left alone.
    ch->st = McaStatus();
    ch->st.name = def.name;
    ch->st.type = mca_int(def, MQIACH_CHANNEL_TYPE, 0);
    ch->st.state = state;
    ch->st.connName = mca_str(def, MQCACH_CONNECTION_NAME);
    ch->st.xmitq = mca_str(def, MQCACH_XMIT_Q_NAME);
    mca_status_from_def(&ch->st, def);
}

void mca_status_from_def(McaStatus* st, const QmObject& def)
{
    st->mcaUser = mca_str(def, MQCACH_MCA_USER_ID);
    // The fallbacks apply when the definition lacks the attribute: a heartbeat of 300, fast
    // nonpersistent messages and automatic keepalive.
    st->hbInt = mca_int(def, MQIACH_HB_INTERVAL, 300);
    st->npmSpeed = mca_int(def, MQIACH_NPM_SPEED, MQNPMS_FAST);
    st->kaInt = mca_int(def, MQIACH_KEEP_ALIVE_INTERVAL, MQKAI_AUTO);
}

std::string mca_local_address(int fd)
{
    sockaddr_storage ss;
    socklen_t len = sizeof ss;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return "";
    char host[NI_MAXHOST], port[NI_MAXSERV];
    // The numeric flags avoid name service lookups, which could block; the result has the form
    // host(port), with the port as digits.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "";
    return std::string(host) + "(" + port + ")";
}

MQLONG mca_start(QsServer* srv, const std::string& name)
{
    QmObject def;
    if (qmobj_find(srv->store, MQOT_CHANNEL, name, &def) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    // mca_begin_agent takes the status name from def.name, so it is set here to the name the table
    // is keyed by.
    def.name = name;
    MQLONG type = mca_int(def, MQIACH_CHANNEL_TYPE, 0);
    // Held to the end of the function, so testing agentRunning and claiming the entry are one
    // step: of two START commands at once, the second gets MQRCCF_CHANNEL_IN_USE.
    std::lock_guard<std::mutex> lock(g_table.lock);
    if (g_table.ending)
        return MQRC_Q_MGR_STOPPING;
    std::shared_ptr<McaChannel> ch = mca_entry(name);
    // A receiving end runs when its partner binds, a server without a connection name when a
    // requester asks for it: START only lifts a stop.
    if (type == MQCHT_RECEIVER || (type == MQCHT_SERVER && mca_str(def, MQCACH_CONNECTION_NAME).empty())) {
        ch->stopped = 0;
        // Turns STOPPED into INACTIVE. With an agent still running, the state belongs to that
        // agent and is left as it is.
        if (!ch->agentRunning)
            ch->st.state = MQCHS_INACTIVE;
        return 0;
    }
    if (type != MQCHT_SENDER && type != MQCHT_SERVER && type != MQCHT_REQUESTER)
        return MQRCCF_CHANNEL_TYPE_ERROR;
    if (ch->agentRunning)
        return MQRCCF_CHANNEL_IN_USE;
    // The handle must be emptied first, because assigning to a joinable std::thread terminates the
    // process. As the join happens under the table's lock, an agent must not take that lock again
    // once it has cleared agentRunning.
    if (ch->thread.joinable())
        ch->thread.join();  // the previous agent has ended (agentRunning is 0)
    mca_begin_agent(ch.get(), def, MQCHS_STARTING);
    try {
        // The thread gets its own shared_ptr copy, so the entry stays alive as long as the agent
        // runs. Its first mca_set_state waits until this function releases the lock.
        ch->thread = std::thread(type == MQCHT_REQUESTER ? mca_requester_run : mca_sender_run, ch);
    } catch (const std::exception&) {
        // std::thread throws when the system cannot make a thread. The claim is undone, or the
        // channel would look in use with no agent behind it.
        ch->agentRunning = 0;
        ch->st.state = MQCHS_INACTIVE;
        return MQRC_RESOURCE_PROBLEM;
    }
    if (type == MQCHT_REQUESTER)
        qs_log("channel %s starting (requesting its partner at %s)", name.c_str(), ch->st.connName.c_str());
    else
        qs_log("channel %s starting (to %s, transmission queue %s)", name.c_str(), ch->st.connName.c_str(),
               ch->st.xmitq.c_str());
    return 0;
}

MQLONG mca_start_triggered(QsServer* srv, const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(g_table.lock);
        auto it = g_table.chans.find(name);
        // A trigger does not override STOP CHANNEL: a stopped end waits for an explicit START. If
        // its agent is still running, mca_start below decides the answer.
        if (it != g_table.chans.end() && it->second->stopped && !it->second->agentRunning)
            return MQRC_CHANNEL_NOT_AVAILABLE;
    }
    // Called after the block above has released the lock, since mca_start takes it again.
    return mca_start(srv, name);
}

void mca_restart(QsServer* srv)
{
    std::vector<QmObject> chls;
    qmobj_list(srv->store, MQOT_CHANNEL, "*", &chls);
    QeConn* conn = nullptr;
    MQHOBJ syncq = MQHO_NONE;
    for (QmObject& def : chls) {
        MQLONG type = mca_int(def, MQIACH_CHANNEL_TYPE, 0);
        // Senders and servers keep their synchronization record under side S, receivers and
        // requesters under side R. A wrong side would look up the wrong record.
        int sending = type == MQCHT_SENDER || type == MQCHT_SERVER;
        if (!sending && type != MQCHT_RECEIVER && type != MQCHT_REQUESTER)
            continue;
        MQLONG rc = 0;
        // The connection is opened at the first message channel found and reused for the rest. If
        // it or the synchronization queue cannot be opened, the whole scan stops.
        if (conn == nullptr) {
            conn = mca_connect(srv, def.name, &rc);
            if (conn == nullptr || mca_syncq_open(srv, conn, &syncq) != 0) {
                qs_log("channels that ran before the restart cannot be looked for (reason %d)", static_cast<int>(rc));
                break;
            }
        }
        McaSync rec;
        if (mca_sync_read(conn, syncq, sending ? 'S' : 'R', def.name, &rec) != 0)
            continue;
        static const uint8_t NO_LUWID[MCA_LUWID_LENGTH] = {};
        // A record with no sequence number, no in-doubt batch and no completed unit of work has
        // nothing to show, so no saved status is made from it.
        if (rec.lastSeq > 0 || rec.indoubt || memcmp(rec.lastLuwid, NO_LUWID, MCA_LUWID_LENGTH) != 0) {
            // The saved status outlives the queue manager, as the record it comes from does.
            std::lock_guard<std::mutex> lock(g_table.lock);
            std::shared_ptr<McaChannel> ch = mca_entry(def.name);
            McaStatus& sv = ch->saved;
            sv = McaStatus();
            sv.name = def.name;
            sv.type = type;
            sv.state = rec.runState == MCA_RUN_STOPPED ? MQCHS_STOPPED : MQCHS_INACTIVE;
            sv.connName = mca_str(def, MQCACH_CONNECTION_NAME);
            sv.xmitq = mca_str(def, MQCACH_XMIT_Q_NAME);
            sv.remoteQm = rec.remoteQm;
            sv.lastSeq = rec.lastSeq;
            // With lastSeq 40 and an in-doubt batch ending at 50, the status shows current 50 and
            // last 40; with nothing in doubt, both are 40.
            sv.curSeq = rec.indoubt ? rec.indoubtSeq : rec.lastSeq;
            memcpy(sv.lastLuwid, rec.lastLuwid, MCA_LUWID_LENGTH);
            memcpy(sv.curLuwid, rec.indoubt ? rec.indoubtLuwid : rec.lastLuwid, MCA_LUWID_LENGTH);
            sv.indoubt = rec.indoubt;
            ch->hasSaved = 1;
        }
        // Receivers, requesters and servers without a connection name are not started from here;
        // they get at most the saved status above.
        if (!sending || (type == MQCHT_SERVER && mca_str(def, MQCACH_CONNECTION_NAME).empty()))
            continue;
        if (rec.runState == MCA_RUN_ACTIVE) {
            qs_log("channel %s was running when the queue manager ended: starting it again", def.name.c_str());
            (void)mca_start(srv, def.name);
        } else if (rec.runState == MCA_RUN_STOPPED) {
            std::lock_guard<std::mutex> lock(g_table.lock);
            std::shared_ptr<McaChannel> ch = mca_entry(def.name);
            if (!ch->agentRunning) {
                // Borrowed to fill a fresh status from the definition, although no agent is
                // started. The next two lines undo its running mark and set the stop again, so the
                // channel displays as STOPPED and triggers are refused.
                mca_begin_agent(ch.get(), def, MQCHS_STOPPED);
                ch->agentRunning = 0;
                ch->stopped = 1;
                ch->st.lastSeq = ch->st.curSeq = rec.lastSeq;
                memcpy(ch->st.lastLuwid, rec.lastLuwid, MCA_LUWID_LENGTH);
                memcpy(ch->st.curLuwid, rec.lastLuwid, MCA_LUWID_LENGTH);
                ch->st.indoubt = rec.indoubt;
            }
        }
    }
    if (conn != nullptr)
        qe_disconnect(conn, 0);
}

int qs_handle_mca_request(QsSession* s, WireReader* r)
{
    // Valid on a TCP session that has not yet connected to the queue manager; otherwise the
    // conversation is broken off.
    if (!s->tcp || s->conn != nullptr)
        return QS_PROTOCOL_ERROR;
    QsServer* srv = s->server;
    std::string name, requesterQm;
    int32_t requesterType = 0;
    // Bytes left over after the three fields, or an empty name, make the request malformed just as
    // a short one is.
    if (wire_get_string(r, &name, MQ_CHANNEL_NAME_LENGTH) || wire_get_i32(r, &requesterType) ||
        wire_get_string(r, &requesterQm, MQ_Q_MGR_NAME_LENGTH) || !wire_reader_done(r) || name.empty())
        return QS_PROTOCOL_ERROR;
    QmObject def;
    int32_t rc = 0;
    MQLONG type = 0;
    if (qmobj_find(srv->store, MQOT_CHANNEL, name, &def) != 0) {
        rc = MQRC_UNKNOWN_CHANNEL_NAME;
    } else {
        def.name = name;
        type = mca_int(def, MQIACH_CHANNEL_TYPE, 0);
        // Both ends must fit: the caller must be a requester, and the channel of that name here a
        // server or a sender.
        if (requesterType != MQCHT_REQUESTER || (type != MQCHT_SERVER && type != MQCHT_SENDER))
            rc = MQRC_CHANNEL_CONFIG_ERROR;
    }
    std::string err;
    // The requester connected as a sender does, so this session's TLS (or its absence) is
    // checked against the channel here as a receiver checks its bind.
    if (rc == 0) {
        int32_t bad = mca_secure_session(s, def, &err);
        if (bad != 0) {
            qs_log("channel %s: request refused: %s", name.c_str(), err.c_str());
            rc = bad;
        }
    }
    // A requester is an inbound partner: the channel authentication records apply to it as to
    // a sender binding to a receiver.
    if (rc == 0) {
        std::string mcaUser;
        rc = mca_chlauth_check(s, name, def, requesterQm, &mcaUser);
    }
    std::shared_ptr<McaChannel> ch;
    if (rc == 0) {
        // The tests and the claim by mca_begin_agent share one lock, so two requesters cannot both
        // get the same server channel. A running sender passes with rc 0, because the callback
        // path below copes with it.
        std::lock_guard<std::mutex> lock(g_table.lock);
        ch = mca_entry(name);
        if (g_table.ending)
            rc = MQRC_Q_MGR_STOPPING;
        else if (ch->stopped)
            rc = MQRC_CHANNEL_NOT_AVAILABLE;
        else if (ch->agentRunning && type == MQCHT_SERVER)
            rc = MQRCCF_CHANNEL_IN_USE;
        else if (type == MQCHT_SERVER) {
            // The server runs on this session's thread, so the entry's handle is emptied and stays
            // empty.
            if (ch->thread.joinable())
                ch->thread.detach();  // an ended agent of an earlier START: nothing waits for it
            mca_begin_agent(ch.get(), def, MQCHS_STARTING);
            // Replaces the definition's connection name, as the partner here is the one that
            // connected.
            ch->st.connName = s->peerAddress;
        }
    }
    if (rc != 0) {
        qs_log("channel %s: request from %s (queue manager %s) refused (reason %d)", name.c_str(),
               s->peerAddress.c_str(), requesterQm.c_str(), static_cast<int>(rc));
        // The reply is two integers, a reason and an action; a refusal sends 0 as the action so
        // the layout stays the same.
        wire_put_i32(&s->out, rc);
        wire_put_i32(&s->out, 0);
        return QS_END_AFTER_REPLY;
    }
    wire_put_i32(&s->out, 0);
    if (type == MQCHT_SENDER) {
        // Callback: the sender starts as START CHANNEL would start it, if it is not running.
        wire_put_i32(&s->out, MCA_REQUEST_CALLBACK);
        // The accepted reply is already built, so the result of this start changes just the log
        // line, not what the requester is told. The reply goes out after this returns.
        MQLONG src = mca_start(srv, name);
        qs_log("channel %s: requested by %s (queue manager %s): %s", name.c_str(), s->peerAddress.c_str(),
               requesterQm.c_str(), src == 0 ? "calling back" : "it runs already");
        return QS_END_AFTER_REPLY;
    }
    wire_put_i32(&s->out, MCA_REQUEST_SERVE);
    {
        // A bound channel is no longer held to the connect deadline of client sessions.
        std::lock_guard<std::mutex> lock(srv->lock);
        s->isChannelAgent = 1;
    }
    // Sent here rather than by the caller, because this function does not return until the channel
    // conversation is over, and the requester waits for the answer first.
    std::span<const uint8_t> reply = wire_finish(&s->out);
    if (wire_write_stream(s->fd, mca_tls_stream(s->fd), reply) != WIRE_OK) {
        std::lock_guard<std::mutex> lock(g_table.lock);
        // Gives back the claim made above. Otherwise the channel would stay in use, with later
        // requests and STARTs refused.
        ch->agentRunning = 0;
        ch->st.state = MQCHS_INACTIVE;
        g_table.changed.notify_all();
        return QS_STREAM_ENDED;
    }
    qs_log("channel %s starting: requested by %s (queue manager %s)", name.c_str(), s->peerAddress.c_str(),
           requesterQm.c_str());
    mca_server_serve(s, ch);
    return QS_STREAM_ENDED;
}

MQLONG mca_stop(QsServer* srv, const std::string& name, MQLONG mode, int inactive)
{
    if (!mca_is_message_channel(srv, name))
        return MQRCCF_CHANNEL_NOT_FOUND;
    std::lock_guard<std::mutex> lock(g_table.lock);
    auto it = g_table.chans.find(name);
    // An end can be stopped while its agent runs or when it is already STOPPED; one that is merely
    // inactive answers not active.
    if (it == g_table.chans.end() || (!it->second->agentRunning && it->second->st.state != MQCHS_STOPPED))
        return MQRCCF_CHANNEL_NOT_ACTIVE;
    McaChannel* ch = it->second.get();
    if (!ch->agentRunning) {
        // Already stopped: STATUS(INACTIVE) turns the stop into inactive.
        if (inactive) {
            ch->stopped = 0;
            ch->st.state = MQCHS_INACTIVE;
        }
        return 0;
    }
    ch->stopReq = 1;
    ch->stopMode = mode;
    ch->stopInactive = inactive;
    // Set at once, before the agent has ended, so triggers and requesters stay refused when it
    // does. A stop to INACTIVE leaves the channel free to start again.
    ch->stopped = !inactive;
    ch->st.stopRequested = 1;
    ch->st.state = MQCHS_STOPPING;
    // A quiescing sender or server is left to notice the request itself. A receiving end is cut
    // off in each mode, since it may be blocked reading from its partner and would not see the
    // flag.
    if ((ch->stopMode != MQMODE_QUIESCE || ch->st.type == MQCHT_RECEIVER ||
         ch->st.type == MQCHT_REQUESTER) &&
        ch->fd >= 0)
        shutdown(ch->fd, SHUT_RDWR);
    g_table.changed.notify_all();
    qs_log("channel %s stop requested (%s)", name.c_str(),
           ch->stopMode == MQMODE_QUIESCE ? "quiesce" : ch->stopMode == MQMODE_FORCE ? "force" : "terminate");
    return 0;
}

static void fill_row(const McaStatus& st, MQLONG instType, QmObject* row)
{
    row->type = MQOT_CHANNEL;
    row->name = st.name;
    row->strs[MQCACH_CHANNEL_NAME] = st.name;
    row->ints[MQIACH_CHANNEL_TYPE] = st.type;
    row->strs[MQCACH_CONNECTION_NAME] = st.connName;
    row->ints[MQIACH_CHANNEL_INSTANCE_TYPE] = instType;
    // Just the sending ends have a transmission queue; the same test guards the retry counts and
    // the queue depth below.
    if (st.type == MQCHT_SENDER || st.type == MQCHT_SERVER)
        row->strs[MQCACH_XMIT_Q_NAME] = st.xmitq;
    row->strs[MQCA_REMOTE_Q_MGR_NAME] = st.remoteQm;
    row->ints[MQIACH_CURRENT_SEQ_NUMBER] = static_cast<MQLONG>(st.curSeq);
    row->ints[MQIACH_LAST_SEQ_NUMBER] = static_cast<MQLONG>(st.lastSeq);
    row->strs[MQCACH_CURRENT_LUWID] = mca_luwid_text(st.curLuwid);
    row->strs[MQCACH_LAST_LUWID] = mca_luwid_text(st.lastLuwid);
    row->ints[MQIACH_INDOUBT_STATUS] = st.indoubt ? 1 : 0;
    row->ints[MQIACH_CHANNEL_STATUS] = st.state;
    // Saved rows end here: the fields below describe a running agent and have no meaning for a
    // stored batch record.
    if (instType == MQOT_SAVED_CHANNEL)
        return;
    row->ints[MQIACH_CHANNEL_SUBSTATE] = st.substate;
    row->ints[MQIACH_MSGS] = static_cast<MQLONG>(st.msgs);
    row->ints[MQIACH_BATCHES] = static_cast<MQLONG>(st.batches);
    row->ints[MQIACH_BYTES_SENT] = static_cast<MQLONG>(st.bytesSent);
    row->ints[MQIACH_BYTES_RECEIVED] = static_cast<MQLONG>(st.bytesRcvd);
    row->ints[MQIACH_BUFFERS_SENT] = static_cast<MQLONG>(st.bufsSent);
    row->ints[MQIACH_BUFFERS_RECEIVED] = static_cast<MQLONG>(st.bufsRcvd);
    // Derived from the state, not from the thread: a RETRYING or PAUSED channel counts as running,
    // a STOPPED or INACTIVE one does not.
    row->ints[MQIACH_MCA_STATUS] = st.state == MQCHS_STOPPED || st.state == MQCHS_INACTIVE ? MQMCAS_STOPPED
                                                                                              : MQMCAS_RUNNING;
    row->ints[MQIACH_STOP_REQUESTED] = st.stopRequested ? 1 : 0;
    if (st.type == MQCHT_SENDER || st.type == MQCHT_SERVER) {
        row->ints[MQIACH_SHORT_RETRIES_LEFT] = st.shortRetriesLeft;
        row->ints[MQIACH_LONG_RETRIES_LEFT] = st.longRetriesLeft;
    }
    row->strs[MQCACH_MCA_USER_ID] = st.mcaUser;
    row->ints[MQIACH_BATCH_SIZE] = st.batchSize;
    row->ints[MQIACH_MAX_MSG_LENGTH] = st.maxMsgLength;
    row->ints[MQIACH_HB_INTERVAL] = st.hbInt;
    row->ints[MQIACH_NPM_SPEED] = st.npmSpeed;
    row->ints[MQIACH_KEEP_ALIVE_INTERVAL] = st.kaInt;
    row->ints[MQIACH_CURRENT_MSGS] = static_cast<MQLONG>(st.curMsgs);
    row->strs[MQCACH_LOCAL_ADDRESS] = st.localAddress;
    if (st.type == MQCHT_SENDER || st.type == MQCHT_SERVER)
        row->ints[MQIACH_XMITQ_MSGS_AVAILABLE] = static_cast<MQLONG>(st.xqMsgsAvailable);
    row->strs[MQCACH_LAST_MSG_DATE] = st.lastMsgDate;
    row->strs[MQCACH_LAST_MSG_TIME] = st.lastMsgTime;
    // Zero means that this run has not reached RUNNING, so the row carries no start date or time.
    // Otherwise they are in local time, such as 14.05.09.
    if (st.startedAt != 0) {
        struct tm tmv;
        localtime_r(&st.startedAt, &tmv);
        char buf[32];
        strftime(buf, sizeof buf, "%Y-%m-%d", &tmv);
        row->strs[MQCACH_CHANNEL_START_DATE] = buf;
        strftime(buf, sizeof buf, "%H.%M.%S", &tmv);
        row->strs[MQCACH_CHANNEL_START_TIME] = buf;
    }
}

void mca_status_rows(QsServer* srv, const std::string& generic, int saved, std::vector<QmObject>* rows)
{
    (void)srv;
    // Rows are copies built under the lock, so they stay valid after it is released even if an
    // agent changes or restarts.
    std::lock_guard<std::mutex> lock(g_table.lock);
    for (auto& [name, ch] : g_table.chans) {
        if (!qs_generic_match(generic, name))
            continue;
        if (saved) {
            if (!ch->hasSaved)
                continue;
            QmObject row;
            fill_row(ch->saved, MQOT_SAVED_CHANNEL, &row);
            rows->push_back(std::move(row));
            continue;
        }
        // An end that never ran since the start, or went back to INACTIVE, has no current status.
        if (ch->st.state == MQCHS_INACTIVE && !ch->agentRunning)
            continue;
        QmObject row;
        fill_row(ch->st, MQOT_CURRENT_CHANNEL, &row);
        // Read under the lock, which also guards fd, and left out when the end has no connection.
        if (ch->fd >= 0)
            mca_tls_status_fields(ch->fd, &row);
        rows->push_back(std::move(row));
    }
}

MQLONG mca_ping(QsServer* srv, const std::string& name, MQLONG dataLength)
{
    QmObject def;
    if (qmobj_find(srv->store, MQOT_CHANNEL, name, &def) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    MQLONG type = mca_int(def, MQIACH_CHANNEL_TYPE, 0);
    if (type != MQCHT_SENDER && type != MQCHT_SERVER)
        return MQRCCF_CHANNEL_TYPE_ERROR;
    // Both limits are accepted: 16 is the smallest length, MCA_MAX_PING_DATA the largest.
    if (dataLength < 16 || dataLength > static_cast<MQLONG>(MCA_MAX_PING_DATA))
        return MQRCCF_PING_DATA_COUNT_ERROR;
    {
        // The lock covers just this test and is released before the ping, which waits on the
        // network.
        std::lock_guard<std::mutex> lock(g_table.lock);
        auto it = g_table.chans.find(name);
        if (it != g_table.chans.end() && it->second->agentRunning)
            return MQRCCF_CHANNEL_IN_USE;
    }
    return mca_sender_ping(srv, def, dataLength);
}

MQLONG mca_reset(QsServer* srv, const std::string& name, int64_t seq)
{
    QmObject def;
    if (qmobj_find(srv->store, MQOT_CHANNEL, name, &def) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    MQLONG type = mca_int(def, MQIACH_CHANNEL_TYPE, 0);
    if (!mca_is_message_channel(srv, name))
        return MQRCCF_CHANNEL_TYPE_ERROR;
    // The wrap value itself is allowed; without the attribute the upper limit is 999999999.
    if (seq < 0 || seq > mca_int(def, MQIACH_SEQUENCE_NUMBER_WRAP, 999999999))
        return MQRCCF_SEQ_NUMBER_WRAP_ERROR;
    {
        std::lock_guard<std::mutex> lock(g_table.lock);
        auto it = g_table.chans.find(name);
        if (it != g_table.chans.end() && it->second->agentRunning)
            return MQRCCF_CHANNEL_IN_USE;
    }
    MQLONG rc = 0;
    QeConn* conn = mca_connect(srv, name, &rc);
    if (conn == nullptr)
        return rc;
    MQHOBJ syncq = MQHO_NONE;
    char side = type == MQCHT_SENDER || type == MQCHT_SERVER ? 'S' : 'R';
    McaSync rec;
    rc = mca_syncq_open(srv, conn, &syncq);
    if (rc == 0)
        rc = mca_sync_read(conn, syncq, side, name, &rec);
    // The record of an in-doubt batch must survive until the batch is settled, so RESOLVE has to
    // come before RESET.
    if (rc == 0 && rec.indoubt)
        rc = MQRCCF_CHANNEL_INDOUBT;
    if (rc == 0) {
        // The next message gets number seq: the last one is seq - 1.
        rec.lastSeq = seq > 0 ? seq - 1 : 0;
        // Marks the reset in the record of a sending end; on the receiving side the flag is
        // cleared.
        rec.resetPending = side == 'S';
        rc = mca_sync_write(conn, syncq, side, name, rec);
    }
    MQLONG cc = 0, crc = 0;
    if (rc == 0) {
        qe_cmit(conn, &cc, &crc);
        // A completion code of warning counts as success; just a failed commit returns its reason.
        rc = cc == MQCC_FAILED ? crc : 0;
    }
    qe_disconnect(conn, 0);
    if (rc == 0) {
        // The displayed number changes after the commit succeeded, so the status does not run
        // ahead of the stored record.
        std::lock_guard<std::mutex> lock(g_table.lock);
        std::shared_ptr<McaChannel> ch = mca_entry(name);
        ch->st.lastSeq = rec.lastSeq;
        qs_log("channel %s reset: next message sequence number %lld", name.c_str(), static_cast<long long>(seq));
    }
    return rc;
}

MQLONG mca_resolve(QsServer* srv, const std::string& name, int commit)
{
    QmObject def;
    if (qmobj_find(srv->store, MQOT_CHANNEL, name, &def) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    MQLONG type = mca_int(def, MQIACH_CHANNEL_TYPE, 0);
    if (type != MQCHT_SENDER && type != MQCHT_SERVER)
        return MQRCCF_CHANNEL_TYPE_ERROR;
    {
        // The running agent owns the in-doubt batch, so resolving is refused while there is one.
        // The lock is dropped before mca_sender_resolve, which does its work on separate
        // connections.
        std::lock_guard<std::mutex> lock(g_table.lock);
        auto it = g_table.chans.find(name);
        if (it != g_table.chans.end() && it->second->agentRunning)
            return MQRCCF_CHANNEL_IN_USE;
    }
    int64_t lastSeq = 0;
    MQLONG rc = mca_sender_resolve(srv, name, commit, &lastSeq);
    if (rc == 0) {
        std::lock_guard<std::mutex> lock(g_table.lock);
        std::shared_ptr<McaChannel> ch = mca_entry(name);
        // Copies the outcome into the live status. On failure it is left alone, and the batch
        // still shows as it did.
        ch->st.indoubt = 0;
        ch->st.lastSeq = lastSeq;
    }
    return rc;
}
