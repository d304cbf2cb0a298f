// The command core: one administration command as a record (MQCMD_* code and its parameters
// keyed by MQ selector, filters included), executed by one table keyed by the command code,
// answering with an MQRC_/MQRCCF_ reason and one result record per object reported.
//
// Front ends parse into QcCommand and format QcResult their own way: the PCF command server
// (qmgr/server/cmdserver.cpp) turns each QcObject into one MQCFH response; MQCMD_ESCAPE runs
// the MQSC interpreter and returns its reply messages as text objects.
//
// What a command needs from the running queue manager comes through QcEnv: the engine's live
// state (may be absent: then queues show no depth and status commands answer that the queue
// manager is not running) and the server's services (channels, listeners, command server).
#pragma once

#include "qmgr/engine/mqsc.h"
#include "qmgr/engine/objects.h"
#include "qmgr/wire/pcf.h"

#include <string>
#include <vector>

struct QeManager;

// The services of qmgrd that the command core controls and reports on. qmgrd implements
// every one (an implementation that leaves one out cannot be instantiated); each returns 0 or
// an MQRC_/MQRCCF_ reason.
class QcServices {
public:
    virtual ~QcServices() = default;
    // START CHANNEL: a stopped channel accepts connections again.
    virtual MQLONG channel_start(const std::string& name) = 0;
    // STOP CHANNEL: ends the running instances (all, or those of one connection name or
    // remote queue manager when given) and leaves the channel STOPPED, or INACTIVE when
    // inactive is non-zero (it may start again with the next connection).
    virtual MQLONG channel_stop(const std::string& name, const std::string& connName,
                                const std::string& qmName, int inactive) = 0;
    virtual MQLONG listener_start(const std::string& name) = 0;
    virtual MQLONG listener_stop(const std::string& name) = 0;
    // Status rows (attributes keyed by the PCF selectors of the status responses) of running
    // channel instances and listeners matching a generic name.
    virtual MQLONG channel_rows(const std::string& generic, std::vector<QmObject>* rows) = 0;
    virtual MQLONG listener_rows(const std::string& generic, std::vector<QmObject>* rows) = 0;
    // The command server's state, MQSVC_STATUS_*.
    virtual MQLONG cmdserver_status() = 0;
    // Message channels (SDR, SVR, RCVR, RQSTR) between queue managers. The defaults answer as
    // a queue manager that runs none: a partner cannot be reached, nothing is in doubt.
    // Saved status rows (as at the end of the last batch) of channels matching a generic name.
    virtual MQLONG channel_saved_rows(const std::string& generic, std::vector<QmObject>* rows)
    {
        (void)generic;
        (void)rows;
        return 0;
    }
    // STOP CHANNEL with its MODE (MQMODE_QUIESCE ends after the current batch; FORCE and
    // TERMINATE at once).
    virtual MQLONG channel_stop_mode(const std::string& name, const std::string& connName,
                                     const std::string& qmName, MQLONG mode, int inactive)
    {
        (void)mode;
        return channel_stop(name, connName, qmName, inactive);
    }
    // PING CHANNEL of a sending channel: dataLength bytes exchanged with the partner.
    virtual MQLONG channel_ping(const std::string& name, MQLONG dataLength)
    {
        (void)name;
        (void)dataLength;
        return MQRCCF_ALLOCATE_FAILED;
    }
    // RESET CHANNEL: the next message is numbered seq.
    virtual MQLONG channel_reset(const std::string& name, MQLONG seq)
    {
        (void)name;
        (void)seq;
        return 0;
    }
    // RESOLVE CHANNEL: commit (non-zero) or back out the in-doubt batch of a sending channel.
    virtual MQLONG channel_resolve(const std::string& name, int commit)
    {
        (void)name;
        (void)commit;
        return 0;
    }
    // REFRESH SECURITY of a type (MQSECTYPE_*): what the queue manager keeps of it is read
    // again when next needed (TYPE(SSL): the key repository).
    virtual MQLONG security_refresh(MQLONG type) = 0;
};

// A command: its code, and its parameters as they came (PCF structures, or built by a front
// end). MsgSeqNumber and Control of a PCF request are the front end's business.
struct QcCommand {
    MQLONG command = 0;
    std::vector<PcfParam> params;
};

// One object of the answer: becomes one response. cc/reason are the response's MQCFH codes.
struct QcObject {
    MQLONG command = 0;  // the MQCFH Command of the response; 0: the request's own
    MQLONG cc = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    std::vector<PcfParam> params;
};

// The answer. reason is MQRC_NONE, or the reason the command failed with; then objects holds
// the error response (with MQIACF_PARAMETER_ID or the name at fault when IBM names one).
struct QcResult {
    MQLONG reason = MQRC_NONE;
    std::vector<QcObject> objects;
    std::string detail;  // why the object store refused a change, for logs and MQSC replies
};

// Live state comes through the engine's hooks in runtime (queue depths, open counts, clearing,
// status rows; null or a null hook: no live state), connections and handles from mgr (null:
// none). Channel and listener control goes to services, or without them to runtime's control
// hook (neither: the queue manager is not running, MQRC_Q_MGR_NOT_AVAILABLE).
// Who issued a command, for the command event of a command that succeeded: reason is
// MQRC_COMMAND_MQSC or MQRC_COMMAND_PCF, origin MQEVO_CONSOLE or MQEVO_MSG (then md is the
// command message's descriptor). The event goes to mgr's command event queue when its CMDEV
// asks for it.
struct QcOrigin {
    QeManager* mgr = nullptr;
    MQLONG reason = MQRC_COMMAND_PCF;
    MQLONG origin = MQEVO_MSG;
    const MQMD* md = nullptr;
};

struct QcEnv {
    const QcOrigin* origin = nullptr;  // null: no command event
    QmObjectStore* store = nullptr;
    std::string qmName;
    QeManager* mgr = nullptr;
    const MqscRuntime* runtime = nullptr;
    QcServices* services = nullptr;
};

// Executes one command. Always fills *res: on failure it holds the one error response.
// Returns res->reason.
MQLONG qc_execute(QcEnv* env, const QcCommand& cmd, QcResult* res);

// The fixed length IBM's PCF responses give a character attribute (its MQ field length), or
// 0 when it has none (free text such as MQCACF_ESCAPE_TEXT).
size_t qc_field_length(MQLONG id);
// Pads every string and string-list parameter to its field length with blanks, as IBM's
// command server sends them; longer values and unknown ids are left as they are.
void qc_pad_strings(std::vector<PcfParam>* params);

// Returns 1 when the command code is one the table knows.
int qc_known_command(MQLONG command);
