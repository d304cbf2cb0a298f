// The action commands of the command core: ping the queue manager or a channel, clear queues, reset, resolve, start and stop channels, start and stop listeners, and the
// escape that runs one MQSC command. Each checks its whole request before it changes
// anything, and answers one response: empty on success, the reason on failure.
#include "qmgr/engine/cmd_internal.h"
#include "qmgr/engine/engine.h"
#include "qmgr/engine/mqsc_internal.h"

#include <cstring>

namespace {

// Appends instead of replacing, so res->objects must still be empty here; a handler that has
// filled in objects of its own, such as qc_reset_q_stats, returns without calling this.
MQLONG ok(QcResult* res)
{
    res->objects.push_back(QcObject{});
    return MQRC_NONE;
}

// def stands only for an attribute the record does not hold; a stored 0 comes back as 0.
MQLONG int_attr(const QmObject& o, MQLONG sel, MQLONG def)
{
    auto it = o.ints.find(sel);
    return it == o.ints.end() ? def : it->second;
}

// Finds a named object of a type; fills *obj. Returns MQRC_NONE or the reason after filling
// res (notFound when there is no such object).
MQLONG find_object(QcEnv* env, QcArgs* a, MQLONG type, MQLONG nameId, size_t max, MQLONG notFound,
                   QmObject* obj, QcResult* res)
{
    // Trailing blanks are already gone, so padding does not count towards the length. An absent
    // name becomes an empty one, passes the length test and ends as notFound.
    std::string name = qc_arg_str(a, nameId);
    if (name.size() > max) return qc_fail(res, MQRCCF_CFST_STRING_LENGTH_ERR, nameId);
    // The 0 forbids generic names, so "A*" is answered with notFound and no single-object command
    // can act on several objects. qmobj_find returns nonzero when it finds nothing.
    if (!qc_name_valid(name, max, 0) || qmobj_find(env->store, type, name, obj)) return qc_fail(res, notFound);
    return MQRC_NONE;
}

// A record without the attribute gives 0, which is no channel type: a test for wanted types
// refuses it, a test for unwanted types lets it pass.
MQLONG channel_type(const QmObject& o) { return int_attr(o, MQIACH_CHANNEL_TYPE, 0); }

// The channel types that move messages between queue managers.
int is_message_channel(MQLONG t)
{
    return t == MQCHT_SENDER || t == MQCHT_SERVER || t == MQCHT_RECEIVER || t == MQCHT_REQUESTER ||
           t == MQCHT_CLUSSDR || t == MQCHT_CLUSRCVR;
}

// The PCF command an MQSC command text stands for, as an escape response names it.
MQLONG mqsc_command_code(const std::string& text)
{
    struct Row {
        const char* verb;
        const char* object;  // prefix of the object word; "" any
        MQLONG command;
    };
    // The first row whose two prefixes fit wins, so a longer object prefix must stand before a
    // shorter one: with "Q" ahead of "QS", DISPLAY QSTATUS would be named an inquiry of queues.
    // Prefixes let short and full words share a row: DIS and DISPLAY both fit "DIS", and QL and
    // QLOCAL both fit "Q".
    static const Row ROWS[] = {
        {"DIS", "QS", MQCMD_INQUIRE_Q_STATUS},        {"DIS", "QMS", MQCMD_INQUIRE_Q_MGR_STATUS},
        {"DIS", "QMGR", MQCMD_INQUIRE_Q_MGR},         {"DIS", "Q", MQCMD_INQUIRE_Q},
        {"DIS", "CHS", MQCMD_INQUIRE_CHANNEL_STATUS}, {"DIS", "CH", MQCMD_INQUIRE_CHANNEL},
        {"DIS", "LSS", MQCMD_INQUIRE_LISTENER_STATUS}, {"DIS", "LS", MQCMD_INQUIRE_LISTENER},
        {"DIS", "CONN", MQCMD_INQUIRE_CONNECTION},    {"DIS", "NAMELIST", MQCMD_INQUIRE_NAMELIST},
        {"DIS", "NL", MQCMD_INQUIRE_NAMELIST},        {"DIS", "PRO", MQCMD_INQUIRE_PROCESS},
        {"DEF", "Q", MQCMD_CREATE_Q},                 {"DEF", "CH", MQCMD_CREATE_CHANNEL},
        {"DEF", "LS", MQCMD_CREATE_LISTENER},         {"DEF", "NL", MQCMD_CREATE_NAMELIST},
        {"DEF", "NAMELIST", MQCMD_CREATE_NAMELIST},   {"DEF", "PRO", MQCMD_CREATE_PROCESS},
        {"ALT", "QMGR", MQCMD_CHANGE_Q_MGR},          {"ALT", "Q", MQCMD_CHANGE_Q},
        {"ALT", "CH", MQCMD_CHANGE_CHANNEL},          {"ALT", "LS", MQCMD_CHANGE_LISTENER},
        {"DEL", "Q", MQCMD_DELETE_Q},                 {"DEL", "CH", MQCMD_DELETE_CHANNEL},
        {"DEL", "LS", MQCMD_DELETE_LISTENER},         {"CLEAR", "Q", MQCMD_CLEAR_Q},
        {"STA", "LS", MQCMD_START_CHANNEL_LISTENER},  {"STA", "CH", MQCMD_START_CHANNEL},
        {"STOP", "LS", MQCMD_STOP_CHANNEL_LISTENER},  {"STOP", "CH", MQCMD_STOP_CHANNEL},
        {"PING", "QMGR", MQCMD_PING_Q_MGR},           {"PING", "CH", MQCMD_PING_CHANNEL},
        {nullptr, nullptr, 0},
    };
    std::string words[2];
    size_t i = 0;
    // Each round skips blanks, collects a word in upper case up to a blank or '(', then drops the
    // rest up to the next blank. "define qlocal(A) replace" gives DEFINE and QLOCAL. A missing
    // word stays empty and fits no row.
    for (int w = 0; w < 2; w++) {
        while (i < text.size() && text[i] == ' ') i++;
        while (i < text.size() && text[i] != ' ' && text[i] != '(') words[w] += static_cast<char>(toupper(text[i++]));
        while (i < text.size() && text[i] != ' ') i++;
    }
    // LISTENER does not begin with the table's "LS", so it is swapped for it; START LISTENER(L1)
    // then finds the row for STA and LS.
    std::string obj = words[1] == "LISTENER" ? "LS" : words[1] == "LSSTATUS" ? "LSS" : words[1];
    for (const Row* r = ROWS; r->verb; r++)
        if (words[0].rfind(r->verb, 0) == 0 && obj.rfind(r->object, 0) == 0) return r->command;
    // This code only labels the response, so a text without a row still runs and is reported under
    // the escape command itself.
    return MQCMD_ESCAPE;
}

// Returns 1 when a line begins one reply message of the MQSC interpreter ("QMSnnnnX: ").
int starts_message(const std::string& line)
{
    // The size test comes first because the fixed positions up to 8 are read without further
    // checks. In "QMS1234I: done" the digits are at 3 to 6, the letter at 7 and the colon at 8.
    if (line.size() < 9 || line.compare(0, 3, "QMS") != 0 || line[8] != ':') return 0;
    for (size_t i = 3; i < 7; i++)
        if (line[i] < '0' || line[i] > '9') return 0;
    return line[7] == 'I' || line[7] == 'E';
}

}  // namespace

MQLONG qc_ping_q_mgr(QcEnv*, QcArgs*, QcResult* res) { return ok(res); }

// REFRESH SECURITY: TYPE(SSL) has qmgrd read its key repository again; the other types have
// nothing cached (authorities and passwords are read when they are checked).
MQLONG qc_refresh_security(QcEnv* env, QcArgs* a, QcResult* res)
{
    // An absent type means AUTHSERV, which is accepted and needs no work.
    MQLONG type = qc_arg_int(a, MQIACF_SECURITY_TYPE, MQSECTYPE_AUTHSERV);
    if (type != MQSECTYPE_AUTHSERV && type != MQSECTYPE_SSL && type != MQSECTYPE_CLASSES && type != MQSECTYPE_CONNAUTH)
        return qc_fail(res, MQRCCF_PARM_VALUE_ERROR, MQIACF_SECURITY_TYPE);
    if (type == MQSECTYPE_SSL)
        if (MQLONG rc = qc_control(env, MQCMD_REFRESH_SECURITY, "", "", "", 0)) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_ping_channel(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject ch;
    if (find_object(env, a, MQOT_CHANNEL, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, MQRCCF_CHANNEL_NOT_FOUND,
                    &ch, res))
        return res->reason;
    MQLONG count = qc_arg_int(a, MQIACH_DATA_COUNT, 64);
    // Both ends of the range are allowed, and an absent count means 64. The count is judged before
    // the channel type, so a bad count on a receiver is reported as a count error.
    if (count < 16 || count > 32768) return qc_fail(res, MQRCCF_PING_DATA_COUNT_ERROR, MQIACH_DATA_COUNT);
    MQLONG t = channel_type(ch);
    // A requester is refused here although qc_start_channel accepts one.
    if (t != MQCHT_SENDER && t != MQCHT_SERVER && t != MQCHT_CLUSSDR)
        return qc_fail(res, MQRCCF_CHANNEL_TYPE_ERROR, MQIACH_CHANNEL_TYPE);
    // Without the server's channels the partner cannot be reached, as when IBM's channel
    // cannot allocate its conversation.
    MQLONG rc = env->services ? env->services->channel_ping(ch.name, count) : MQRCCF_ALLOCATE_FAILED;
    if (rc) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_clear_q(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject q;
    if (find_object(env, a, MQOT_Q, MQCA_Q_NAME, MQ_Q_NAME_LENGTH, MQRC_UNKNOWN_OBJECT_NAME, &q, res))
        return res->reason;
    // A record without a queue type counts as local. Other types are refused before the clear is
    // tried.
    if (int_attr(q, MQIA_Q_TYPE, MQQT_LOCAL) != MQQT_LOCAL) return qc_fail(res, MQRCCF_Q_WRONG_TYPE);
    // The reason of a refused clear is passed on as it is, whereas qc_delete turns
    // MQRC_OBJECT_IN_USE into MQRCCF_OBJECT_OPEN.
    if (MQLONG rc = qc_queue_clear(env, q.name)) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_reset_q_stats(QcEnv* env, QcArgs* a, QcResult* res)
{
    // The name may be generic, as in the inquiries.
    std::string name = qc_arg_str(a, MQCA_Q_NAME);
    if (name.size() > MQ_Q_NAME_LENGTH) return qc_fail(res, MQRCCF_CFST_STRING_LENGTH_ERR, MQCA_Q_NAME);
    if (!qc_name_valid(name, MQ_Q_NAME_LENGTH, 1)) return qc_fail(res, MQRC_UNKNOWN_OBJECT_NAME);
    // The counters come from the running queue manager, so stored definitions alone cannot answer
    // this command.
    if (env->mgr == nullptr) return qc_fail(res, MQRC_Q_MGR_NOT_AVAILABLE);
    std::vector<QmObject> objs;
    std::vector<const QmObject*> locals;
    // locals points into objs, so objs must not be changed while the loop below uses those
    // pointers.
    if (qc_local_queues(env, name, &objs, &locals, res)) return res->reason;
    res->objects.clear();
    for (const QmObject* o : locals) {
        QeQueueStats st;
        // A queue whose counters cannot be reset is left out and does not fail the command: if
        // three match and one is skipped, two responses go back with success.
        if (qe_queue_reset_stats(env->mgr, o->name, &st) != MQRC_NONE) continue;
        QcObject r;
        r.params.push_back(pcf_str(MQCA_Q_NAME, o->name));
        r.params.push_back(pcf_int(MQIA_TIME_SINCE_RESET, st.sinceResetSec));
        r.params.push_back(pcf_int(MQIA_HIGH_Q_DEPTH, st.highDepth));
        r.params.push_back(pcf_int(MQIA_MSG_ENQ_COUNT, st.enqCount));
        r.params.push_back(pcf_int(MQIA_MSG_DEQ_COUNT, st.deqCount));
        res->objects.push_back(std::move(r));
    }
    // Reached when every selected queue was skipped; the answer is then the same as for a name
    // that matches nothing.
    if (res->objects.empty()) return qc_fail(res, MQRC_UNKNOWN_OBJECT_NAME);
    res->reason = MQRC_NONE;
    return MQRC_NONE;
}

MQLONG qc_reset_channel(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject ch;
    if (find_object(env, a, MQOT_CHANNEL, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, MQRCCF_CHANNEL_NOT_FOUND,
                    &ch, res))
        return res->reason;
    MQLONG seq = qc_arg_int(a, MQIACH_MSG_SEQUENCE_NUMBER, 1);
    // 0 and 999999999 are both accepted; an absent number means 1.
    if (seq < 0 || seq > 999999999) return qc_fail(res, MQRCCF_MSG_SEQ_NUMBER_ERROR, MQIACH_MSG_SEQUENCE_NUMBER);
    if (!is_message_channel(channel_type(ch))) return qc_fail(res, MQRCCF_CHANNEL_TYPE_ERROR, MQIACH_CHANNEL_TYPE);
    // Without services the command ends in success once its checks have passed.
    if (env->services)
        if (MQLONG rc = env->services->channel_reset(ch.name, seq)) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_resolve_channel(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject ch;
    if (find_object(env, a, MQOT_CHANNEL, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, MQRCCF_CHANNEL_NOT_FOUND,
                    &ch, res))
        return res->reason;
    MQLONG how = qc_arg_int(a, MQIACH_IN_DOUBT, 0);
    // An absent parameter reads as 0, which is neither value, so the caller must choose between
    // commit and backout.
    if (how != MQIDO_COMMIT && how != MQIDO_BACKOUT) return qc_fail(res, MQRCCF_INDOUBT_VALUE_ERROR, MQIACH_IN_DOUBT);
    MQLONG t = channel_type(ch);
    if (t != MQCHT_SENDER && t != MQCHT_SERVER && t != MQCHT_CLUSSDR)
        return qc_fail(res, MQRCCF_CHANNEL_TYPE_ERROR, MQIACH_CHANNEL_TYPE);
    // The flag is 1 for commit and 0 for backout; the check above makes sure that 0 cannot stand
    // for some other value.
    if (env->services)
        if (MQLONG rc = env->services->channel_resolve(ch.name, how == MQIDO_COMMIT)) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_start_channel(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject ch;
    if (find_object(env, a, MQOT_CHANNEL, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, MQRCCF_CHANNEL_NOT_FOUND,
                    &ch, res))
        return res->reason;
    MQLONG t = channel_type(ch);
    // A client connection definition describes the client's end, so the queue manager has no
    // channel to start for it.
    if (t == MQCHT_CLNTCONN) return qc_fail(res, MQRCCF_CHANNEL_TYPE_ERROR, MQIACH_CHANNEL_TYPE);
    // Cluster senders are not run by this queue manager: their partner cannot be reached;
    // without the server's channels, neither can a sender's, a server's or a requester's.
    if (t == MQCHT_CLUSSDR || (!env->services && (t == MQCHT_SENDER || t == MQCHT_SERVER || t == MQCHT_REQUESTER)))
        return qc_fail(res, MQRCCF_ALLOCATE_FAILED);
    if (MQLONG rc = qc_control(env, MQCMD_START_CHANNEL, ch.name, "", "", 0)) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_stop_channel(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject ch;
    if (find_object(env, a, MQOT_CHANNEL, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, MQRCCF_CHANNEL_NOT_FOUND,
                    &ch, res))
        return res->reason;
    // Mode and status are optional and default to quiesce and stopped. A bad value in either is
    // reported before the channel type is looked at.
    MQLONG mode = qc_arg_int(a, MQIACF_MODE, MQMODE_QUIESCE);
    if (mode != MQMODE_QUIESCE && mode != MQMODE_FORCE && mode != MQMODE_TERMINATE)
        return qc_fail(res, MQRCCF_MODE_VALUE_ERROR, MQIACF_MODE);
    MQLONG status = qc_arg_int(a, MQIACH_CHANNEL_STATUS, MQCHS_STOPPED);
    if (status != MQCHS_STOPPED && status != MQCHS_INACTIVE)
        return qc_fail(res, MQRCCF_PARM_VALUE_ERROR, MQIACH_CHANNEL_STATUS);
    // Both names are empty when the request leaves them out.
    std::string connName = qc_arg_str(a, MQCACH_CONNECTION_NAME);
    std::string qmName = qc_arg_str(a, MQCA_Q_MGR_NAME);
    if (channel_type(ch) == MQCHT_CLNTCONN) return qc_fail(res, MQRCCF_CHANNEL_TYPE_ERROR, MQIACH_CHANNEL_TYPE);
    if (env->services) {
        // The mode travels only on this route. qc_control has no argument for it, so without
        // services quiesce, force and terminate all lead to the same call.
        if (MQLONG rc = env->services->channel_stop_mode(ch.name, connName, qmName, mode, status == MQCHS_INACTIVE))
            return qc_fail(res, rc);
        return ok(res);
    }
    if (MQLONG rc = qc_control(env, MQCMD_STOP_CHANNEL, ch.name, connName, qmName, status == MQCHS_INACTIVE))
        return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_start_listener(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject l;
    if (find_object(env, a, MQOT_LISTENER, MQCACH_LISTENER_NAME, MQ_LISTENER_NAME_LENGTH, MQRC_UNKNOWN_OBJECT_NAME,
                    &l, res))
        return res->reason;
    // Listeners go through qc_control whether or not services are present, unlike stopping a
    // channel.
    if (MQLONG rc = qc_control(env, MQCMD_START_CHANNEL_LISTENER, l.name, "", "", 0)) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_stop_listener(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject l;
    if (find_object(env, a, MQOT_LISTENER, MQCACH_LISTENER_NAME, MQ_LISTENER_NAME_LENGTH, MQRC_UNKNOWN_OBJECT_NAME,
                    &l, res))
        return res->reason;
    if (MQLONG rc = qc_control(env, MQCMD_STOP_CHANNEL_LISTENER, l.name, "", "", 0)) return qc_fail(res, rc);
    return ok(res);
}

MQLONG qc_escape(QcEnv* env, QcArgs* a, QcResult* res)
{
    // An absent type reads as 0, which is not MQET_MQSC, so it is refused too.
    if (qc_arg_int(a, MQIACF_ESCAPE_TYPE, 0) != MQET_MQSC)
        return qc_fail(res, MQRCCF_ESCAPE_TYPE_ERROR, MQIACF_ESCAPE_TYPE);
    // text is used below without a null test, so the rules of the escape command must keep this
    // parameter required.
    const PcfParam* text = qc_arg(a, MQCACF_ESCAPE_TEXT);
    // The session lives for this one command and works on the same store, runtime and services as
    // the PCF handlers, so a definition made through an escape is made in the same store.
    MqscSession s;
    s.store = env->store;
    s.runtime = env->runtime;
    s.services = env->services;
    s.qmName = env->qmName;
    std::string out;
    int failed = mqsc_run_command(&s, text->str, &out);
    MQLONG code = mqsc_command_code(text->str);
    // One response per reply message, as IBM's command server sends them.
    std::vector<std::string> messages;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? out.size() : nl + 1;
        // A line that does not begin a message belongs to the one before it. "QMS1234I: a", "  b"
        // and "QMS1235E: c" on three lines give two messages, the first holding a line break. The
        // first line opens a message whatever it looks like, since back() needs one to exist.
        if (messages.empty() || starts_message(line)) messages.push_back(line);
        else messages.back() += "\n" + line;
    }
    // A command that prints nothing still gets one response, which carries its code and result.
    if (messages.empty()) messages.push_back("");
    for (const std::string& m : messages) {
        QcObject o;
        o.command = code;
        // The result belongs to the whole command, so when it fails even its informational
        // messages are marked failed.
        o.cc = failed ? MQCC_FAILED : MQCC_OK;
        o.reason = failed ? MQRCCF_COMMAND_FAILED : MQRC_NONE;
        o.params.push_back(pcf_int(MQIACF_ESCAPE_TYPE, MQET_MQSC));
        o.params.push_back(pcf_str(MQCACF_ESCAPE_TEXT, m));
        res->objects.push_back(std::move(o));
    }
    return failed ? MQRCCF_COMMAND_FAILED : MQRC_NONE;
}
