// SVRCONN channels and their running instances, and the MQSC hooks qmgrd answers itself.
//
// A client session that connected over a channel is one instance of it (CURRENT, RUNNING).
// STOP CHANNEL ends every instance (the clients see MQRC_CONNECTION_BROKEN, or reconnect) and
// leaves the channel STOPPED, so that new clients get MQRC_CHANNEL_NOT_AVAILABLE until START
// CHANNEL. As on IBM MQ, stopping a channel without instances is refused (not active). The
// stopped state lasts while qmgrd runs.
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"

#include <cmqcfc.h>

#include <ctime>

// Matching is case-sensitive, and an asterisk counts as a wildcard only at the end; elsewhere it
// is an ordinary character.
int qs_generic_match(const std::string& generic, const std::string& name)
{
    if (generic.empty() || generic == "*")
        return 1;
    // Compares only the part before the asterisk: "APP.*" checks four characters, so "APP.ONE"
    // matches, while "APP" is too short and does not.
    if (generic.back() == '*')
        return name.compare(0, generic.size() - 1, generic, 0, generic.size() - 1) == 0;
    return generic == name;
}

// Decides whether a client may connect over a channel. The definition is looked up first, so a
// deleted channel is reported as unknown even if its name is still in the stopped set.
MQLONG qs_channel_admit(QsServer* srv, const std::string& channel)
{
    MQLONG type = 0;
    if (channel.empty() || qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_CHANNEL_TYPE, &type) != 0)
        return MQRC_UNKNOWN_CHANNEL_NAME;
    if (type != MQCHT_SVRCONN)
        return MQRC_CHANNEL_CONFIG_ERROR;
    std::lock_guard<std::mutex> lock(srv->lock);
    if (srv->stoppedChannels.count(channel) != 0)
        return MQRC_CHANNEL_NOT_AVAILABLE;
    return MQRC_NONE;
}

// Returns 0 or an MQRCCF reason. Success needs at least one TCP session on the channel; a refused
// stop leaves the stopped set as it was.
MQLONG qs_channel_stop(QsServer* srv, const std::string& channel)
{
    MQLONG type = 0;
    if (qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_CHANNEL_TYPE, &type) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    int ended = 0;
    {
        // Ending the sessions and recording the stop happen under one hold of the lock.
        // qs_channel_admit reads the set under the same lock, so it cannot look in between and
        // admit a client to a channel whose sessions have just been ended.
        std::lock_guard<std::mutex> lock(srv->lock);
        for (const std::shared_ptr<QsSession>& s : srv->sessions) {
            if (s->tcp && s->channel == channel) {
                qs_session_force_end(s.get());
                ended++;
            }
        }
        if (ended == 0)
            return MQRCCF_CHANNEL_NOT_ACTIVE;
        srv->stoppedChannels.insert(channel);
    }
    qs_log("channel %s stopped: %d instance(s) ended", channel.c_str(), ended);
    return 0;
}

// Starts no session, but only lets qs_channel_admit accept clients again. Erasing a name that is
// not in the set does nothing, so starting a channel that was not stopped also succeeds.
MQLONG qs_channel_start(QsServer* srv, const std::string& channel)
{
    MQLONG type = 0;
    if (qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_CHANNEL_TYPE, &type) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    std::lock_guard<std::mutex> lock(srv->lock);
    srv->stoppedChannels.erase(channel);
    return 0;
}

// Appends one row per matching TCP session, so a channel with three clients gives three rows of
// the same name. The lock is held throughout because the loop walks the shared session list.
void qs_channel_rows(QsServer* srv, const std::string& generic, std::vector<QmObject>* rows)
{
    std::lock_guard<std::mutex> lock(srv->lock);
    for (const std::shared_ptr<QsSession>& s : srv->sessions) {
        if (!s->tcp || s->channel.empty() || !qs_generic_match(generic, s->channel))
            continue;
        QmObject row;
        row.type = MQOT_CHANNEL;
        row.name = s->channel;
        row.strs[MQCACH_CHANNEL_NAME] = s->channel;
        row.ints[MQIACH_CHANNEL_TYPE] = MQCHT_SVRCONN;
        row.strs[MQCACH_CONNECTION_NAME] = s->peerAddress;
        row.ints[MQIACH_CHANNEL_INSTANCE_TYPE] = MQOT_CURRENT_CHANNEL;
        row.ints[MQIACH_CHANNEL_STATUS] = MQCHS_RUNNING;
        row.ints[MQIACH_CHANNEL_SUBSTATE] = MQCHSSTATE_RECEIVING;
        row.ints[MQIACH_BYTES_SENT] = static_cast<MQLONG>(s->bytesOut.load());
        row.ints[MQIACH_BYTES_RECEIVED] = static_cast<MQLONG>(s->bytesIn.load());
        row.ints[MQIACH_MSGS] = static_cast<MQLONG>(s->calls.load());
        row.ints[MQIACH_CURRENT_SHARING_CONVS] = 1;
        row.ints[MQIACH_MAX_SHARING_CONVS] = 1;
        // localtime_r fills a buffer of the caller's own, so other threads converting times cannot
        // overwrite it. The date and time are in the server's local time zone.
        struct tm tmv;
        localtime_r(&s->connectedAt, &tmv);
        char buf[32];
        strftime(buf, sizeof buf, "%Y-%m-%d", &tmv);
        row.strs[MQCACH_CHANNEL_START_DATE] = buf;
        strftime(buf, sizeof buf, "%H.%M.%S", &tmv);
        row.strs[MQCACH_CHANNEL_START_TIME] = buf;
        rows->push_back(std::move(row));
    }
}

// Running out of memory becomes a reason code here; rows added before that stay in the list.
static MQLONG qs_rt_rows(void* ctx, MqscStatusKind kind, const std::string& generic, std::vector<QmObject>* rows)
{
    QsServer* srv = static_cast<QsServer*>(ctx);
    try {
        if (kind == MQSC_STATUS_CHANNEL) {
            qs_channel_rows(srv, generic, rows);
            return 0;
        }
        if (kind == MQSC_STATUS_LISTENER) {
            qs_listener_rows(srv, generic, rows);
            return 0;
        }
    } catch (const std::bad_alloc&) {
        return MQRC_STORAGE_NOT_AVAILABLE;
    }
    // The engine's hook must get the context saved with it, not ctx, which is the server. Without
    // a hook the result is 0 and no rows are added.
    const MqscRuntime* e = &srv->engineRuntime;
    return e->status_rows != nullptr ? e->status_rows(e->ctx, kind, generic, rows) : 0;
}

struct QsControlRow {
    MQLONG command;
    MQLONG (*fn)(QsServer* srv, const std::string& name);
};

// The search stops at the null function, so new commands must go above that last row.
static const QsControlRow QS_CONTROLS[] = {
    {MQCMD_START_CHANNEL_LISTENER, qs_listener_start},
    {MQCMD_STOP_CHANNEL_LISTENER, qs_listener_stop},
    {MQCMD_STOP_CHANNEL, qs_channel_stop},
    {MQCMD_START_CHANNEL, qs_channel_start},
    {MQCMD_REFRESH_SECURITY, qs_tls_refresh},
    {0, nullptr},
};

static MQLONG qs_rt_control(void* ctx, MQLONG command, const std::string& name)
{
    QsServer* srv = static_cast<QsServer*>(ctx);
    for (const QsControlRow* row = QS_CONTROLS; row->fn != nullptr; row++) {
        if (row->command != command)
            continue;
        try {
            return row->fn(srv, name);
        } catch (const std::bad_alloc&) {
            return MQRC_STORAGE_NOT_AVAILABLE;
        }
    }
    // Commands not in the table go to the engine. A missing hook is a failure here, so that a
    // command nobody ran is not reported as done.
    const MqscRuntime* e = &srv->engineRuntime;
    return e->control != nullptr ? e->control(e->ctx, command, name) : MQRCCF_COMMAND_FAILED;
}

static MQLONG qs_rt_depth(void* ctx, const std::string& q)
{
    const MqscRuntime* e = &static_cast<QsServer*>(ctx)->engineRuntime;
    return e->queue_depth != nullptr ? e->queue_depth(e->ctx, q) : 0;
}

static MQLONG qs_rt_open_count(void* ctx, const std::string& q)
{
    const MqscRuntime* e = &static_cast<QsServer*>(ctx)->engineRuntime;
    return e->queue_open_count != nullptr ? e->queue_open_count(e->ctx, q) : 0;
}

static MQLONG qs_rt_clear(void* ctx, const std::string& q)
{
    const MqscRuntime* e = &static_cast<QsServer*>(ctx)->engineRuntime;
    return e->clear_queue != nullptr ? e->clear_queue(e->ctx, q) : 0;
}

static void qs_rt_objects_changed(void* ctx)
{
    const MqscRuntime* e = &static_cast<QsServer*>(ctx)->engineRuntime;
    if (e->objects_changed != nullptr)
        e->objects_changed(e->ctx);
}

// Puts the server's hooks in front of the engine's: channel and listener questions are the
// server's own, the rest is handed to the engine. Every engine hook must be wrapped here, since
// the runtime's context becomes the server.
void qs_runtime_install(QsServer* srv)
{
    // The engine's hooks must be copied before the lines below overwrite them, and this must run
    // only once per server. Otherwise engineRuntime would hold the wrappers themselves, and
    // qs_rt_depth, for example, would call itself without end.
    srv->engineRuntime = srv->runtime;
    srv->runtime.ctx = srv;
    srv->runtime.queue_depth = qs_rt_depth;
    srv->runtime.queue_open_count = qs_rt_open_count;
    srv->runtime.clear_queue = qs_rt_clear;
    srv->runtime.status_rows = qs_rt_rows;
    srv->runtime.control = qs_rt_control;
    srv->runtime.objects_changed = qs_rt_objects_changed;
}
