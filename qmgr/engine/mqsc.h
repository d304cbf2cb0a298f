// The MQSC command interpreter: parses MQSC command text and runs it against a queue
// manager's object store, producing the reply text an administrator's MQSC console shows.
// qmgrd runs it for `qmgrctl mqsc` and for the command server's escape (MQCMD_ESCAPE) requests.
//
// Commands that change something are turned into command records and run by the command core
// (qmgr/engine/cmd.h); the interpreter words the core's answers.
//
// Live state (queue depths, open handles, connections) belongs to the running queue manager;
// the interpreter reaches it only through the hooks of MqscRuntime, and channels and listeners
// through qmgrd's services, so it can be unit-tested with a store alone (null hooks mean "no
// live state").
#pragma once

#include "qmgr/engine/objects.h"

#include <string>
#include <vector>

// Kinds of status rows the runtime can report.
enum MqscStatusKind {
    MQSC_STATUS_QUEUE = 1,   // DISPLAY QSTATUS TYPE(QUEUE): one row per queue
    MQSC_STATUS_HANDLE,      // DISPLAY QSTATUS TYPE(HANDLE): one row per open handle
    MQSC_STATUS_CONN,        // DISPLAY CONN: one row per connection
    MQSC_STATUS_CHANNEL,     // DISPLAY CHSTATUS: one row per running channel instance
    MQSC_STATUS_LISTENER,    // DISPLAY LSSTATUS: one row per running listener
    MQSC_STATUS_QMGR         // DISPLAY QMSTATUS: one row
};

// Hooks into the running queue manager. Each may be null. Status rows are QmObject records
// whose attributes use the PCF selectors of the matching status response (MQIA_CURRENT_Q_DEPTH,
// MQIA_OPEN_INPUT_COUNT, MQCACH_CONNECTION_NAME, MQIACF_PROCESS_ID, ...).
struct MqscRuntime {
    void* ctx = nullptr;
    // Current depth of a local queue (0 when unknown).
    MQLONG (*queue_depth)(void* ctx, const std::string& qName) = nullptr;
    // Number of open handles on a queue (input + output + inquire), 0 when none.
    MQLONG (*queue_open_count)(void* ctx, const std::string& qName) = nullptr;
    // Removes every committed message of a local queue. Returns 0, or an MQRC_* reason
    // (MQRC_OBJECT_IN_USE when it is open, or uncommitted messages exist).
    MQLONG (*clear_queue)(void* ctx, const std::string& qName) = nullptr;
    // Fills rows of one kind, for objects matching a generic name. Returns 0 or an MQRC_*.
    MQLONG (*status_rows)(void* ctx, MqscStatusKind kind, const std::string& generic,
                          std::vector<QmObject>* rows) = nullptr;
    // Starts or stops a listener, stops a channel's instances (command: MQCMD_START_LISTENER,
    // MQCMD_STOP_LISTENER, MQCMD_STOP_CHANNEL), for a session without services. Returns 0 or
    // an MQRC_*/MQRCCF_* reason.
    MQLONG (*control)(void* ctx, MQLONG command, const std::string& name) = nullptr;
    // Called after a command changed object definitions (DEFINE, ALTER), so that calls waiting
    // in the queue manager re-check the attributes they depend on (a get waiting on a queue
    // that was just get-inhibited ends with MQRC_GET_INHIBITED).
    void (*objects_changed)(void* ctx) = nullptr;
};

class QcServices;  // qmgr/engine/cmd.h: channels, listeners and the command server of qmgrd

struct QcOrigin;

struct MqscSession {
    QmObjectStore* store = nullptr;
    const MqscRuntime* runtime = nullptr;  // may be null
    // qmgrd's services; when null, channel and listener control and status go to the
    // runtime's control and status_rows hooks (a runtime without them: not running).
    QcServices* services = nullptr;
    std::string qmName;
    const QcOrigin* origin = nullptr;  // who runs the commands (null: they make no command event)
};

// Runs one MQSC command (already joined from continuation lines, without the trailing newline).
// Appends its reply lines to *out. Returns 0 when the command succeeded, 1 when it failed
// (syntax error, unknown object, ...): a failed command changes nothing.
int mqsc_run_command(MqscSession* session, const std::string& command, std::string* out);

// Runs a whole MQSC script as an administrator's console does: comment lines beginning with
// '*', continuation with a trailing '+' or '-', one reply block per command, and a summary
// line at the end. Sets *failed to the number of commands that failed. Returns 0 when all
// succeeded, else 1.
int mqsc_run_script(MqscSession* session, const std::string& text, std::string* out, int* failed);
