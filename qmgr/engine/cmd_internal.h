// Pieces shared by the command core's files: the parameter rules of each command, the
// checked view of a command's parameters, and the helpers that turn object records into
// response parameters. Not for use outside qmgr/engine/cmd_*.cpp.
#pragma once

#include "qmgr/engine/cmd.h"

#include <string>
#include <vector>

// One parameter a command accepts: its id and PCF type; required ones must come first, in
// the order of the table (IBM's order rule on distributed platforms).
struct QcParamRule {
    MQLONG id;
    MQLONG type;
    int required;
};

// The parameters of a command after the checks: each id at most once, types as the rules say,
// at most one filter.
struct QcArgs {
    const QcCommand* cmd = nullptr;
    const QcParamRule* rules = nullptr;  // the command's fixed parameters
    const PcfParam* filter = nullptr;  // MQCFIF, MQCFSF or MQCFBF, when given
};

// The parameter with this id, or null.
const PcfParam* qc_arg(const QcArgs* a, MQLONG id);
// A string parameter without its trailing blanks; def when absent.
std::string qc_arg_str(const QcArgs* a, MQLONG id, const std::string& def = "");
// An integer parameter; def when absent.
MQLONG qc_arg_int(const QcArgs* a, MQLONG id, MQLONG def);

// Sets *res to one error response with reason (and MQIACF_PARAMETER_ID when parameter is not
// 0). Returns reason.
MQLONG qc_fail(QcResult* res, MQLONG reason, MQLONG parameter = 0);
// Same, naming the object at fault with a string parameter (MQCA_Q_NAME, ...).
MQLONG qc_fail_name(QcResult* res, MQLONG reason, MQLONG nameId, const std::string& name);
// The local queues a queue name (generic allowed) selects, in *objs (every match) and *locals
// (pointers into *objs). Returns MQRC_NONE, or after filling res MQRCCF_Q_WRONG_TYPE (a
// specific name of another queue type) or MQRC_UNKNOWN_OBJECT_NAME (no local queue matches).
MQLONG qc_local_queues(QcEnv* env, const std::string& name, std::vector<QmObject>* objs,
                       std::vector<const QmObject*>* locals, QcResult* res);

// Returns 1 when name matches a generic name ("*" all, a trailing '*' any tail).
int qc_generic_match(const std::string& generic, const std::string& name);
// Checks a (possibly generic) object name: not empty, at most max characters, the MQ name
// characters only. Returns 1 when it is valid.
int qc_name_valid(const std::string& name, size_t max, int generic);

// The response parameters of an object record: its name first (nameId), then every integer,
// string and name-list attribute in selector order, with the integer lists of IBM's PCF
// (COMPHDR, COMPMSG, SUITEB) as MQCFIL.
void qc_object_params(const QmObject& obj, MQLONG nameId, std::vector<PcfParam>* out);

// Keeps the parameters an inquiry asked for: all when attrs is absent or holds MQIACF_ALL,
// else those listed; the ids in keep are always kept (the object's identity).
void qc_select(const PcfParam* attrs, std::initializer_list<MQLONG> keep, std::vector<PcfParam>* params);

// Returns 1 when a response passes the command's filter (no filter: always). A filter on an
// attribute the response does not carry fails it.
int qc_filter_pass(const PcfParam* filter, const std::vector<PcfParam>& params);

// One connection of the running queue manager as INQUIRE_CONNECTION reports it: the
// connection's own response parameters and one parameter set per open object handle (the
// object's name and type, open options, handle state), each starting with
// MQBACF_CONNECTION_ID.
struct QcLiveConn {
    std::vector<uint8_t> id;  // 24 bytes
    std::vector<PcfParam> conn;
    std::vector<std::vector<PcfParam>> handles;
    std::vector<std::string> handleQueues;  // the queue of each handle ("" for other objects)
};
// The connections of a running queue manager (cmd_live.cpp). Returns 0, or MQRC_* reason.
MQLONG qc_live_connections(QeManager* mgr, std::vector<QcLiveConn>* out);
// The age in seconds of the oldest message on a local queue by its put time (0 when empty or
// no queue manager runs). Messages put with their own context carry the time they were given.
MQLONG qc_oldest_msg_age(QeManager* mgr, const std::string& qName);
// The hexadecimal text of bytes, upper case.
std::string qc_hex(const std::vector<uint8_t>& bytes);

// Checks that a parameter is an attribute objects of this MqscKind take, with a value the
// attribute table allows. Returns MQRC_NONE or the PCF reason.
MQLONG qc_check_value(const PcfParam& p, unsigned kind);
// Sets an attribute of an object from a parameter (strings without trailing blanks; MQCA_NAMES
// with MQIA_NAME_COUNT).
void qc_apply(const PcfParam& p, QmObject* obj);

// Live state through env->runtime (see QcEnv).
MQLONG qc_queue_depth(QcEnv* env, const std::string& name);
MQLONG qc_queue_open_count(QcEnv* env, const std::string& name);
MQLONG qc_queue_clear(QcEnv* env, const std::string& name);
MQLONG qc_status_rows(QcEnv* env, MqscStatusKind kind, const std::string& generic, std::vector<QmObject>* rows);
void qc_objects_changed(QcEnv* env);
// Channel and listener control (MQCMD_START_CHANNEL, MQCMD_STOP_CHANNEL,
// MQCMD_START_CHANNEL_LISTENER, MQCMD_STOP_CHANNEL_LISTENER). Returns 0 or a reason.
MQLONG qc_control(QcEnv* env, MQLONG command, const std::string& name, const std::string& connName,
                  const std::string& qmName, int inactive);

// Definition commands (cmd_define.cpp): CREATE, COPY, CHANGE and DELETE of queues, channels,
// listeners, namelists and processes, and CHANGE_Q_MGR.
MQLONG qc_define(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_change(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_delete(QcEnv* env, QcArgs* a, QcResult* res);
// The parameters of the command's row: the fixed ones, which are not attributes.
int qc_is_fixed_param(const QcArgs* a, MQLONG id);

// The handlers (cmd_inquire.cpp, cmd_action.cpp). Each returns MQRC_NONE or the reason it
// left in res.
MQLONG qc_inquire_q_mgr(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_q_mgr_status(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_q(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_q_names(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_q_status(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_channel(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_channel_names(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_channel_status(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_listener(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_listener_status(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_connection(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_cluster_q_mgr(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_named(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_named_names(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_ping_q_mgr(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_refresh_security(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_ping_channel(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_change_q(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_clear_q(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_reset_q_stats(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_reset_channel(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_resolve_channel(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_start_channel(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_stop_channel(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_start_listener(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_stop_listener(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_escape(QcEnv* env, QcArgs* a, QcResult* res);
// Channel authentication records (cmd_chlauth.cpp).
MQLONG qc_set_chlauth(QcEnv* env, QcArgs* a, QcResult* res);
MQLONG qc_inquire_chlauth(QcEnv* env, QcArgs* a, QcResult* res);
