// MQSC commands: one table from verb and object word to handler. The handlers of DEFINE,
// ALTER, DELETE, CLEAR, START, STOP and PING check the command's words and turn them into a
// command record that the command core executes (qmgr/engine/cmd.h); they only word the
// core's answer as this console replies. DISPLAY lives in mqsc_display.cpp.
//
// The core checks the whole command before it changes anything, so a failed command leaves
// the definitions as they were.
#include "qmgr/engine/cmd.h"
#include "qmgr/engine/mqsc_internal.h"
#include "qmgr/wire/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

namespace {

// Each kind is one bit, so a mask can stand for several object types at once. The QUEUE row below
// uses this one to cover all four queue types.
constexpr unsigned QALL_KINDS = K_QLOCAL | K_QMODEL | K_QALIAS | K_QREMOTE;
constexpr unsigned CHL_KINDS = K_SVRCONN | K_CLNTCONN | K_SDR | K_RCVR | K_SVR | K_RQSTR;

// One row per object word: word, synonym, object type, subtype, kind mask, noun for replies, reply
// keyword, longest name and status kind. A subtype of 0 means the word alone does not fix one:
// QUEUE covers every queue type, and a channel's type comes from CHLTYPE. Rows with object type 0
// name status displays rather than stored definitions. The row with a null word ends the search in
// mqsc_find_object_word, so it must stay last.
const MqscObjWord OBJECT_WORDS[] = {
    {"QLOCAL", "QL", MQOT_Q, MQQT_LOCAL, K_QLOCAL, "Queue", "QUEUE", MQ_Q_NAME_LENGTH, (MqscStatusKind)0},
    {"QMODEL", "QM", MQOT_Q, MQQT_MODEL, K_QMODEL, "Queue", "QUEUE", MQ_Q_NAME_LENGTH, (MqscStatusKind)0},
    {"QALIAS", "QA", MQOT_Q, MQQT_ALIAS, K_QALIAS, "Queue", "QUEUE", MQ_Q_NAME_LENGTH, (MqscStatusKind)0},
    {"QREMOTE", "QR", MQOT_Q, MQQT_REMOTE, K_QREMOTE, "Queue", "QUEUE", MQ_Q_NAME_LENGTH, (MqscStatusKind)0},
    {"QUEUE", "Q", MQOT_Q, 0, QALL_KINDS, "Queue", "QUEUE", MQ_Q_NAME_LENGTH, (MqscStatusKind)0},
    {"NAMELIST", "NL", MQOT_NAMELIST, 0, K_NAMELIST, "Namelist", "NAMELIST", MQ_NAMELIST_NAME_LENGTH, (MqscStatusKind)0},
    {"PROCESS", "PRO", MQOT_PROCESS, 0, K_PROCESS, "Process", "PROCESS", MQ_PROCESS_NAME_LENGTH, (MqscStatusKind)0},
    {"CHANNEL", "CHL", MQOT_CHANNEL, 0, CHL_KINDS, "Channel", "CHANNEL", MQ_CHANNEL_NAME_LENGTH, (MqscStatusKind)0},
    {"LISTENER", "LSTR", MQOT_LISTENER, 0, K_LISTENER, "Listener", "LISTENER", MQ_LISTENER_NAME_LENGTH, (MqscStatusKind)0},
    {"QMGR", nullptr, MQOT_Q_MGR, 0, K_QMGR, "Queue manager", "QMNAME", MQ_Q_MGR_NAME_LENGTH, (MqscStatusKind)0},
    {"QSTATUS", "QS", 0, 0, K_S_QUEUE | K_S_HANDLE, "Queue", "QUEUE", MQ_Q_NAME_LENGTH, MQSC_STATUS_QUEUE},
    {"CONN", nullptr, 0, 0, K_S_CONN, "Connection", "CONN", 48, MQSC_STATUS_CONN},
    {"CHSTATUS", "CHS", 0, 0, K_S_CHANNEL, "Channel", "CHANNEL", MQ_CHANNEL_NAME_LENGTH, MQSC_STATUS_CHANNEL},
    {"LSSTATUS", nullptr, 0, 0, K_S_LISTENER, "Listener", "LISTENER", MQ_LISTENER_NAME_LENGTH, MQSC_STATUS_LISTENER},
    {"CHLAUTH", nullptr, MQOT_CHLAUTH, 0, 0, "Channel authentication record", "CHLAUTH", MQ_CHANNEL_NAME_LENGTH, (MqscStatusKind)0},
    {"QMSTATUS", nullptr, 0, 0, K_S_QMGR, "Queue manager", "QMNAME", MQ_Q_MGR_NAME_LENGTH, MQSC_STATUS_QMGR},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr, 0, (MqscStatusKind)0},
};

// Values start at 1, so the 0 in the closing rows of the tables below is not a verb.
enum MqscVerb {
    VERB_DEFINE = 1, VERB_ALTER, VERB_DELETE, VERB_DISPLAY, VERB_CLEAR, VERB_START, VERB_STOP, VERB_PING,
    VERB_RESET, VERB_RESOLVE, VERB_REFRESH, VERB_SET
};

struct VerbWord {
    const char* word;
    // Null when the verb has no short form; find_verb tests for that before comparing.
    const char* synonym;
    MqscVerb verb;
};

// The full word in the first column is also the form quoted in error replies, whichever form was
// typed. The null row must stay last because find_verb stops there.
const VerbWord VERBS[] = {
    {"DEFINE", "DEF", VERB_DEFINE},  {"ALTER", "ALT", VERB_ALTER}, {"DELETE", "DEL", VERB_DELETE},
    {"DISPLAY", "DIS", VERB_DISPLAY}, {"CLEAR", nullptr, VERB_CLEAR}, {"START", "STA", VERB_START},
    {"STOP", nullptr, VERB_STOP},    {"PING", nullptr, VERB_PING},  {"RESET", nullptr, VERB_RESET},
    {"RESOLVE", nullptr, VERB_RESOLVE}, {"REFRESH", "REF", VERB_REFRESH},
    {"SET", nullptr, VERB_SET}, {nullptr, nullptr, (MqscVerb)0},
};

// What every handler can rely on: the command has at least two tokens, the verb at index 0 and the
// object word at index 1, because mqsc_run_command rejects shorter ones. Options start at index 2.
// A handler returns 0 after appending its success line, or 1 when the command failed.
typedef int (*MqscHandler)(MqscSession* s, const MqscCommand& cmd, std::string* out);

// Declared ahead because the COMMANDS table below takes the handlers' addresses before their
// definitions appear.
int cmd_define(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_alter(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_alter_qmgr(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_delete(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_clear(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_start_listener(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_stop_listener(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_stop_channel(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_start_channel(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_ping(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_channel_value(MqscSession* s, const MqscCommand& cmd, std::string* out);
int cmd_refresh_security(MqscSession* s, const MqscCommand& cmd, std::string* out);

struct CommandRow {
    MqscVerb verb;
    // Must be spelled as in the first column of OBJECT_WORDS, since a synonym written here would
    // never match. SECURITY is the exception: it has no row there and is compared as typed.
    const char* object;  // the object word (synonyms are resolved first)
    MqscHandler handler;
};

// A pair that has no row is answered as an unknown command, and that is how DEFINE QUEUE is
// refused although QUEUE is a known object word. Handlers look up their object word again without
// a null test, so a row added for a handler that does this needs its object in OBJECT_WORDS too.
// The row with the null handler ends the search.
const CommandRow COMMANDS[] = {
    {VERB_DEFINE, "QLOCAL", cmd_define},     {VERB_DEFINE, "QMODEL", cmd_define},
    {VERB_DEFINE, "QALIAS", cmd_define},     {VERB_DEFINE, "QREMOTE", cmd_define},
    {VERB_DEFINE, "NAMELIST", cmd_define},   {VERB_DEFINE, "PROCESS", cmd_define},
    {VERB_DEFINE, "CHANNEL", cmd_define},    {VERB_DEFINE, "LISTENER", cmd_define},
    {VERB_ALTER, "QLOCAL", cmd_alter},       {VERB_ALTER, "QMODEL", cmd_alter},
    {VERB_ALTER, "QALIAS", cmd_alter},       {VERB_ALTER, "QREMOTE", cmd_alter},
    {VERB_ALTER, "NAMELIST", cmd_alter},     {VERB_ALTER, "PROCESS", cmd_alter},
    {VERB_ALTER, "CHANNEL", cmd_alter},      {VERB_ALTER, "LISTENER", cmd_alter},
    {VERB_ALTER, "QMGR", cmd_alter_qmgr},
    {VERB_DELETE, "QLOCAL", cmd_delete},     {VERB_DELETE, "QMODEL", cmd_delete},
    {VERB_DELETE, "QALIAS", cmd_delete},     {VERB_DELETE, "QREMOTE", cmd_delete},
    {VERB_DELETE, "NAMELIST", cmd_delete},   {VERB_DELETE, "PROCESS", cmd_delete},
    {VERB_DELETE, "CHANNEL", cmd_delete},    {VERB_DELETE, "LISTENER", cmd_delete},
    {VERB_DISPLAY, "QUEUE", mqsc_cmd_display},    {VERB_DISPLAY, "QLOCAL", mqsc_cmd_display},
    {VERB_DISPLAY, "QMODEL", mqsc_cmd_display},   {VERB_DISPLAY, "QALIAS", mqsc_cmd_display},
    {VERB_DISPLAY, "QREMOTE", mqsc_cmd_display},  {VERB_DISPLAY, "NAMELIST", mqsc_cmd_display},
    {VERB_DISPLAY, "PROCESS", mqsc_cmd_display},  {VERB_DISPLAY, "CHANNEL", mqsc_cmd_display},
    {VERB_DISPLAY, "LISTENER", mqsc_cmd_display}, {VERB_DISPLAY, "QMGR", mqsc_cmd_display},
    {VERB_DISPLAY, "QSTATUS", mqsc_cmd_display_status},
    {VERB_DISPLAY, "CONN", mqsc_cmd_display_status},
    {VERB_DISPLAY, "CHSTATUS", mqsc_cmd_display_status},
    {VERB_DISPLAY, "LSSTATUS", mqsc_cmd_display_status},
    {VERB_DISPLAY, "QMSTATUS", mqsc_cmd_display_status},
    {VERB_CLEAR, "QLOCAL", cmd_clear},
    {VERB_START, "LISTENER", cmd_start_listener},
    {VERB_STOP, "LISTENER", cmd_stop_listener},
    {VERB_STOP, "CHANNEL", cmd_stop_channel},
    {VERB_START, "CHANNEL", cmd_start_channel},
    {VERB_PING, "QMGR", cmd_ping},
    {VERB_PING, "CHANNEL", cmd_channel_value},
    {VERB_RESET, "CHANNEL", cmd_channel_value},
    {VERB_RESOLVE, "CHANNEL", cmd_channel_value},
    {VERB_REFRESH, "SECURITY", cmd_refresh_security},
    {VERB_SET, "CHLAUTH", mqsc_cmd_set_chlauth},
    {VERB_DISPLAY, "CHLAUTH", mqsc_cmd_display_chlauth},
    {(MqscVerb)0, nullptr, nullptr},
};

// Words a DEFINE, ALTER or DELETE handles itself rather than as attributes.
struct ControlWord {
    // Null in the row that closes a list.
    const char* word;
    // 1 when the word must come with a value in parentheses, 0 when it must come without one;
    // check_control enforces both.
    int takesValue;
};
// Words listed here are skipped by apply_attrs, so they never reach the attribute table. LIKE
// names the object to copy from and CHLTYPE the channel type.
const ControlWord DEFINE_WORDS[] = {
    {"LIKE", 1}, {"REPLACE", 0}, {"NOREPLACE", 0}, {"CHLTYPE", 1}, {nullptr, 0},
};

const ControlWord* find_control(const ControlWord* words, const std::string& kw)
{
    // A null list is allowed and matches nothing; ALTER QMGR, which has no control words, relies
    // on this.
    for (const ControlWord* c = words; c && c->word; c++)
        if (kw == c->word) return c;
    return nullptr;
}

// Reads a decimal integer, all of the text. Returns 0, or 1 when it is not one.
int parse_int(const std::string& text, long long* v)
{
    // Twelve characters are enough for any 32-bit value (-2147483648 has eleven) and few enough
    // that strtoll below cannot overflow.
    if (text.empty() || text.size() > 12) return 1;
    // A leading minus is skipped before the digit check, and a minus with nothing after it is
    // refused on the next line. A leading plus fails the digit check.
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return 1;
    for (size_t j = i; j < text.size(); j++)
        if (text[j] < '0' || text[j] > '9') return 1;
    *v = strtoll(text.c_str(), nullptr, 10);
    return 0;
}

// Applies one attribute token to an object. Returns 0, or 1 after appending the error line.
int apply_attr(const MqscToken& t, unsigned kind, QmObject* obj, std::string* out)
{
    // The lookup is by keyword and kind together, so the same keyword can be judged differently
    // for, say, a local queue and a channel.
    const MqscAttr* a = mqsc_find_attr(t.keyword.c_str(), kind);
    if (!a) {
        mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
        return 1;
    }
    if (a->readOnly) {
        mqsc_msg(out, MSG_READ_ONLY, a->keyword);
        return 1;
    }
    // A flag is a bare keyword that stands for a fixed value. The table row keeps that value in
    // its min field, and this is what gets stored, so min is not a lower limit here.
    if (a->vkind == V_FLAG) {
        if (t.hasValue) {
            mqsc_msg(out, MSG_NO_VALUE, a->keyword);
            return 1;
        }
        obj->ints[a->selector] = a->min;
        return 0;
    }
    // From here on every attribute type needs a value, so the cases below can read it without
    // checking again.
    if (!t.hasValue) {
        mqsc_msg(out, MSG_NEEDS_VALUE, a->keyword);
        return 1;
    }
    long long v = 0;
    switch (a->vkind) {
    case V_INT:
        if (parse_int(t.value, &v)) {
            mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), a->keyword);
            return 1;
        }
        // Both limits are inclusive. The check runs on the wide integer, before the cast to
        // MQLONG, so a number too large for MQLONG is not cut down to one that looks valid.
        if (v < a->min || v > a->max) {
            mqsc_msg(out, MSG_OUT_OF_RANGE, t.value.c_str(), a->keyword, (int)a->min, (int)a->max);
            return 1;
        }
        obj->ints[a->selector] = (MQLONG)v;
        return 0;
    case V_ENUM: {
        MQLONG ev = 0;
        // A quoted value is not looked up as a word, so it can pass only through the numeric test
        // that follows.
        if (!t.quoted && mqsc_enum_value(a->words, t.value, &ev) == 0) {
            obj->ints[a->selector] = ev;
            return 0;
        }
        // Some word attributes also take a plain number. The table marks them with min below max;
        // where the two are equal, this branch is closed and words are the sole accepted form.
        if (a->min < a->max && parse_int(t.value, &v) == 0 && v >= a->min && v <= a->max) {
            obj->ints[a->selector] = (MQLONG)v;
            return 0;
        }
        mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), a->keyword);
        return 1;
    }
    case V_STR:
        // For strings, max is the longest length in bytes, not a largest value. A string of
        // exactly max bytes is accepted.
        if ((long long)t.value.size() > a->max) {
            mqsc_msg(out, MSG_TOO_LONG, a->keyword, (int)a->max);
            return 1;
        }
        obj->strs[a->selector] = t.value;
        return 0;
    // A name list is read from the token's list rather than its value. The names are gathered in a
    // local vector first, so a bad entry leaves the object's list untouched.
    case V_NAMES: {
        std::vector<std::string> names;
        for (const auto& n : t.list) {
            // Empty entries are dropped and not counted, so a list of nothing but empty entries
            // gives an empty list and a count of 0.
            if (n.empty()) continue;
            if ((long long)n.size() > a->max) {
                mqsc_msg(out, MSG_TOO_LONG, a->keyword, (int)a->max);
                return 1;
            }
            names.push_back(n);
        }
        // The limit of 256 applies to the names left after empty entries were dropped. No single
        // name is at fault, so the reply shows dots in place of a value.
        if (names.size() > 256) {
            mqsc_msg(out, MSG_BAD_VALUE, "...", a->keyword);
            return 1;
        }
        // The list and its count are set together so that they agree. attr_params also uses the
        // presence of the count to tell that a list was given.
        obj->names = names;
        obj->ints[MQIA_NAME_COUNT] = (MQLONG)names.size();
        return 0;
    }
    default:
        mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
        return 1;
    }
}

// Applies the attribute tokens from index 2 on, skipping the control words. A selector may
// be set once. Returns 0, or 1 after appending the error line.
int apply_attrs(const MqscCommand& cmd, unsigned kind, const ControlWord* control, QmObject* obj,
                std::string* out)
{
    // Repeats are tracked by selector, not by keyword, so two different keywords that set the same
    // attribute also count as a repeat.
    std::set<MQLONG> seen;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        // Control words were already checked by check_control and are read by the handler itself.
        if (find_control(control, t.keyword)) continue;
        const MqscAttr* a = mqsc_find_attr(t.keyword.c_str(), kind);
        // A keyword missing from the table is not recorded here; it goes on to apply_attr, which
        // words the error.
        if (a && !seen.insert(a->selector).second) {
            mqsc_msg(out, MSG_REPEATED, t.keyword.c_str());
            return 1;
        }
        if (apply_attr(t, kind, obj, out)) return 1;
    }
    return 0;
}

// Checks the control words: value present when needed, absent otherwise, each once, and
// REPLACE and NOREPLACE not both. Returns 0, or 1 after appending the error line.
int check_control(const MqscCommand& cmd, const ControlWord* control, std::string* out)
{
    std::set<std::string> seen;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        const ControlWord* c = find_control(control, t.keyword);
        // Words that are not in the list are left alone here; apply_attrs or the handler judges
        // them later.
        if (!c) continue;
        if (c->takesValue && !t.hasValue) {
            mqsc_msg(out, MSG_NEEDS_VALUE, c->word);
            return 1;
        }
        if (!c->takesValue && t.hasValue) {
            mqsc_msg(out, MSG_NO_VALUE, c->word);
            return 1;
        }
        // Opposite words share one key, so giving both is caught as a repeat. With REPLACE
        // NOREPLACE, the first stores REPLACE, the second maps to the same key, its insert fails,
        // and the reply names NOREPLACE.
        std::string key = (t.keyword == "NOREPLACE") ? "REPLACE" : (t.keyword == "NOPURGE") ? "PURGE" : t.keyword;
        if (!seen.insert(key).second) {
            mqsc_msg(out, MSG_REPEATED, t.keyword.c_str());
            return 1;
        }
    }
    return 0;
}

// Finds the first option with this keyword. The search starts at index 2, so the verb and the
// object word cannot match by accident. The pointer refers into cmd and is valid only while its
// token list is unchanged.
const MqscToken* find_token(const MqscCommand& cmd, const char* keyword)
{
    for (size_t i = 2; i < cmd.tokens.size(); i++)
        if (cmd.tokens[i].keyword == keyword) return &cmd.tokens[i];
    return nullptr;
}

// The object name of a command on a named object. Returns 0, or 1 after appending the error.
int object_name(const MqscCommand& cmd, const MqscObjWord* w, std::string* name, std::string* out)
{
    const MqscToken& t = cmd.tokens[1];
    if (!t.hasValue || t.value.empty()) {
        mqsc_msg(out, MSG_NEEDS_VALUE, t.keyword.c_str());
        return 1;
    }
    // Passing 0 for generic means a trailing asterisk gets no special treatment: these commands
    // act on one object, not on a pattern.
    if (mqsc_check_name(w, t.value, 0, out)) return 1;
    *name = t.value;
    return 0;
}

// The subtype attribute of a type, 0 when it has none.
MQLONG subtype_selector(MQLONG type)
{
    // Queues and channels are the two types divided further. Callers use the 0 for the others to
    // leave the subtype parameter and comparison out.
    return type == MQOT_Q ? MQIA_Q_TYPE : type == MQOT_CHANNEL ? MQIACH_CHANNEL_TYPE : 0;
}

// Reads the subtype from a stored definition. The result is 0 both for a type that has none and
// for a queue or channel whose definition lacks the attribute.
MQLONG subtype_of(const QmObject& o)
{
    MQLONG sel = subtype_selector(o.type);
    if (!sel) return 0;
    auto it = o.ints.find(sel);
    return it == o.ints.end() ? 0 : it->second;
}

// ---- Running a command through the command core ----

// The object types' command codes and name parameters, for the object words.
struct MqscCoreType {
    MQLONG type;
    // nameId carries the name in create, change and delete commands. A copy uses fromId for the
    // existing object and toId for the new one.
    MQLONG nameId, fromId, toId;
    // Command codes, 0 where the type has no such command; the queue manager, for example, can
    // only be changed.
    MQLONG create, copy, change, del;
};

const MqscCoreType CORE_TYPES[] = {
    {MQOT_Q, MQCA_Q_NAME, MQCACF_FROM_Q_NAME, MQCACF_TO_Q_NAME, MQCMD_CREATE_Q, MQCMD_COPY_Q, MQCMD_CHANGE_Q,
     MQCMD_DELETE_Q},
    {MQOT_CHANNEL, MQCACH_CHANNEL_NAME, MQCACF_FROM_CHANNEL_NAME, MQCACF_TO_CHANNEL_NAME, MQCMD_CREATE_CHANNEL,
     MQCMD_COPY_CHANNEL, MQCMD_CHANGE_CHANNEL, MQCMD_DELETE_CHANNEL},
    {MQOT_LISTENER, MQCACH_LISTENER_NAME, MQCACF_FROM_LISTENER_NAME, MQCACF_TO_LISTENER_NAME, MQCMD_CREATE_LISTENER,
     MQCMD_COPY_LISTENER, MQCMD_CHANGE_LISTENER, MQCMD_DELETE_LISTENER},
    {MQOT_NAMELIST, MQCA_NAMELIST_NAME, MQCACF_FROM_NAMELIST_NAME, MQCACF_TO_NAMELIST_NAME, MQCMD_CREATE_NAMELIST,
     MQCMD_COPY_NAMELIST, MQCMD_CHANGE_NAMELIST, MQCMD_DELETE_NAMELIST},
    {MQOT_PROCESS, MQCA_PROCESS_NAME, MQCACF_FROM_PROCESS_NAME, MQCACF_TO_PROCESS_NAME, MQCMD_CREATE_PROCESS,
     MQCMD_COPY_PROCESS, MQCMD_CHANGE_PROCESS, MQCMD_DELETE_PROCESS},
    {MQOT_Q_MGR, MQCA_Q_MGR_NAME, 0, 0, 0, 0, MQCMD_CHANGE_Q_MGR, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Returns the closing row of zeros for a type that is not listed, never null. A caller that got it
// would send command code 0, so a new type that can be defined, altered or deleted needs a row in
// CORE_TYPES.
const MqscCoreType* core_type(MQLONG type)
{
    const MqscCoreType* t = CORE_TYPES;
    while (t->type && t->type != type) t++;
    return t;
}

// The reply of a core command that failed, in the words of this console. The name is the
// object the command named; notFoundName the one a not-found reason is about.
void core_failure(const QcResult& res, const MqscObjWord* w, const std::string& name,
                  const std::string& notFoundName, std::string* out)
{
    // Translates the reason codes that have their own wording here; anything else is reported by
    // number. When one case is added, check which of the two names it is about: for DEFINE with
    // LIKE they differ.
    switch (res.reason) {
    case MQRC_UNKNOWN_OBJECT_NAME:
    // For DEFINE QLOCAL(B) LIKE(A) with A undefined, name is B and notFoundName is A, so the reply
    // says that A was not found.
    case MQRCCF_CHANNEL_NOT_FOUND: mqsc_msg(out, MSG_NOT_FOUND, w->noun, notFoundName.c_str()); break;
    case MQRCCF_OBJECT_ALREADY_EXISTS: mqsc_msg(out, MSG_EXISTS, w->noun, name.c_str()); break;
    case MQRCCF_OBJECT_WRONG_TYPE:
    case MQRCCF_Q_WRONG_TYPE: mqsc_msg(out, MSG_OTHER_TYPE, w->noun, name.c_str()); break;
    case MQRCCF_OBJECT_OPEN:
    case MQRC_OBJECT_IN_USE: mqsc_msg(out, MSG_IN_USE, name.c_str()); break;
    case MQRC_Q_NOT_EMPTY: mqsc_msg(out, MSG_NOT_EMPTY, name.c_str()); break;
    case MQRC_Q_MGR_NOT_AVAILABLE: mqsc_msg(out, MSG_NOT_RUNNING); break;
    case MQRCCF_MISSING_CONN_NAME: mqsc_msg(out, MSG_MISSING, "CONNAME"); break;
    case MQRCCF_XMIT_Q_NAME_ERROR: mqsc_msg(out, MSG_MISSING, "XMITQ"); break;  // only when none is given
    default:
        // A general failure is shown with the core's own detail text when there is one, as that
        // says more than the reason number.
        if (res.reason == MQRCCF_COMMAND_FAILED && !res.detail.empty()) mqsc_msg(out, MSG_STORE, res.detail.c_str());
        else mqsc_msg(out, MSG_REASON, (int)res.reason);
        break;
    }
}

// Runs a command record through the core. Returns 0, or 1 after appending the failure.
int run_core(MqscSession* s, QcCommand* c, const MqscObjWord* w, const std::string& name,
             const std::string& notFoundName, std::string* out)
{
    QcResult res;
    // The success line is left to the caller, because its wording depends on the command.
    if (mqsc_core(s, *c, &res) == MQRC_NONE) return 0;
    core_failure(res, w, name, notFoundName, out);
    return 1;
}

// The attribute parameters of a command: its attribute tokens, checked and converted by the
// attribute table for objects of this kind. Returns 0, or 1 after appending the error line.
int attr_params(const MqscCommand& cmd, unsigned kind, const ControlWord* control, std::vector<PcfParam>* params,
                std::string* out)
{
    // The tokens are applied to an empty object, so it ends up holding exactly the attributes that
    // were typed. Attributes not mentioned are therefore not sent, and the record does not
    // overwrite them with defaults.
    QmObject given;
    if (apply_attrs(cmd, kind, control, &given, out)) return 1;
    // The count entry is removed so that it is not sent as an integer parameter, and its presence
    // tells that a name list was given. This holds for an empty list as well: the count is 0 but
    // the entry exists, so an empty list is still sent.
    int names = given.ints.erase(MQIA_NAME_COUNT) > 0;
    for (const auto& [sel, v] : given.ints) params->push_back(pcf_int(sel, v));
    for (const auto& [sel, v] : given.strs) params->push_back(pcf_str(sel, v));
    if (names) {
        PcfParam p;
        p.type = MQCFT_STRING_LIST;
        p.id = MQCA_NAMES;
        p.strs = given.names;
        params->push_back(std::move(p));
    }
    return 0;
}

// The kind of a new or existing object of a type and subtype.
unsigned kind_for(MQLONG type, MQLONG subtype)
{
    // mqsc_kind_of works on an object, so a temporary one with just a type and subtype is built
    // for it. This gives a kind before the object exists, as DEFINE needs. For types without
    // subtypes the second argument is ignored.
    QmObject o;
    o.type = type;
    if (type == MQOT_Q) o.ints[MQIA_Q_TYPE] = subtype;
    if (type == MQOT_CHANNEL) o.ints[MQIACH_CHANNEL_TYPE] = subtype;
    return mqsc_kind_of(o);
}

// The channel type named by CHLTYPE, or 0 after appending an error (unsupported types too).
MQLONG channel_type(const MqscToken& t, std::string* out)
{
    MQLONG v = 0;
    static const MQLONG SUPPORTED[] = {MQCHT_SVRCONN, MQCHT_CLNTCONN, MQCHT_SENDER,   MQCHT_RECEIVER,
                                       MQCHT_SERVER,  MQCHT_REQUESTER, 0};
    // Two checks are needed: the word must be a known channel type, and that type must also be in
    // the supported list. Both failures end in the same reply. The 0 that closes the list doubles
    // as the failure result, so it cannot be a channel type.
    if (mqsc_enum_value(MQSC_CHLTYPE_WORDS, t.value, &v) == 0)
        for (const MQLONG* s = SUPPORTED; *s; s++)
            if (*s == v) return v;
    mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "CHLTYPE");
    return 0;
}

// DEFINE: CREATE, or COPY with LIKE. The command's words are checked here; whether the object
// may be defined is the core's question, asked before the attributes are read so that an
// object that exists is reported as such whatever the attributes say.
int cmd_define(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    std::string name;
    // The checks run left to right and stop at the first failure, so a single error line is
    // written.
    if (object_name(cmd, w, &name, out) || check_control(cmd, DEFINE_WORDS, out)) return 1;

    MQLONG subtype = w->subtype;
    const MqscToken* chltype = find_token(cmd, "CHLTYPE");
    const MqscToken* like = find_token(cmd, "LIKE");
    // CHLTYPE is in the control list for every DEFINE, so apply_attrs would silently skip it on a
    // queue. This test is what refuses it there.
    if (chltype && w->type != MQOT_CHANNEL) {
        mqsc_msg(out, MSG_BAD_KEYWORD, "CHLTYPE");
        return 1;
    }
    if (w->type == MQOT_CHANNEL) {
        if (!chltype) {
            mqsc_msg(out, MSG_MISSING, "CHLTYPE");
            return 1;
        }
        // The assignment inside the condition is intended: 0 means channel_type has already
        // written the error.
        if (!(subtype = channel_type(*chltype, out))) return 1;
    }
    const MqscCoreType* t = core_type(w->type);
    QcCommand c;
    // LIKE turns the create into a copy, which carries two names instead of one. DEFINE QLOCAL(B)
    // LIKE(A) sends A under fromId and B under toId.
    c.command = like ? t->copy : t->create;
    if (like) {
        c.params.push_back(pcf_str(t->fromId, like->value));
        c.params.push_back(pcf_str(t->toId, name));
    } else {
        c.params.push_back(pcf_str(t->nameId, name));
    }
    // Sent for queues and channels. The type must go with a copy as well, so that the core can
    // compare it with the object named by LIKE.
    if (subtype_selector(w->type)) c.params.push_back(pcf_int(subtype_selector(w->type), subtype));
    // NOREPLACE adds nothing to the record; leaving the parameter out means the same as not
    // replacing.
    if (find_token(cmd, "REPLACE")) c.params.push_back(pcf_int(MQIACF_REPLACE, MQRP_YES));
    std::string notFound = like ? like->value : name;

    // What the core would refuse whatever the attributes are: report that first.
    QmObject existing, base;
    // qmobj_find returns 0 when it finds the object.
    int exists = qmobj_find(s->store, w->type, name, &existing) == 0;
    // An existing object blocks the definition when its subtype differs, even with REPLACE, or
    // when REPLACE was not given. If a local queue A exists, DEFINE QALIAS(A) REPLACE is refused
    // for the type and DEFINE QLOCAL(A) for the missing REPLACE.
    int refused = exists && ((subtype_selector(w->type) && subtype_of(existing) != subtype) || !find_token(cmd, "REPLACE"));
    if (!refused && like)
        refused = qmobj_find(s->store, w->type, like->value, &base) != 0 ||
                  (subtype_selector(w->type) && subtype_of(base) != subtype);
    // When refusal is expected, the attributes are not read, so an error in them cannot hide the
    // real cause. The command still goes to the core, and its answer words the reply.
    if (!refused && attr_params(cmd, kind_for(w->type, subtype), DEFINE_WORDS, &c.params, out)) return 1;
    if (run_core(s, &c, w, name, notFound, out)) return 1;
    mqsc_msg(out, MSG_DEFINED, w->noun, name.c_str());
    return 0;
}

// LIKE and REPLACE are not control words here, so ALTER passes them to the attribute table like
// any other keyword.
const ControlWord ALTER_WORDS[] = {{"CHLTYPE", 1}, {nullptr, 0}};

// ALTER: CHANGE. The attributes are read for the kind of the object as it is; an object of
// another type is left to the core to report.
int cmd_alter(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    std::string name;
    if (object_name(cmd, w, &name, out) || check_control(cmd, ALTER_WORDS, out)) return 1;
    const MqscToken* chltype = find_token(cmd, "CHLTYPE");
    if (chltype && w->type != MQOT_CHANNEL) {
        mqsc_msg(out, MSG_BAD_KEYWORD, "CHLTYPE");
        return 1;
    }
    QmObject obj;
    // The stored object is needed before the attributes can be read, because its subtype decides
    // which keywords are valid. For a channel this lets ALTER work without CHLTYPE.
    if (qmobj_find(s->store, w->type, name, &obj)) {
        mqsc_msg(out, MSG_NOT_FOUND, w->noun, name.c_str());
        return 1;
    }
    // Fixed by the object word for queues. It stays 0 for a channel without CHLTYPE, and then no
    // type is sent or compared.
    MQLONG want = w->subtype;
    if (chltype && !(want = channel_type(*chltype, out))) return 1;
    const MqscCoreType* t = core_type(w->type);
    QcCommand c;
    c.command = t->change;
    c.params.push_back(pcf_str(t->nameId, name));
    if (want) c.params.push_back(pcf_int(subtype_selector(w->type), want));
    // On a type mismatch the attributes are skipped, since checking them against the wrong kind
    // would give a misleading error. ALTER QALIAS(A) on a local queue A therefore gets the core's
    // wrong-type answer, whatever attributes follow.
    if ((!want || subtype_of(obj) == want) && attr_params(cmd, mqsc_kind_of(obj), ALTER_WORDS, &c.params, out))
        return 1;
    if (run_core(s, &c, w, name, name, out)) return 1;
    mqsc_msg(out, MSG_ALTERED, w->noun, name.c_str());
    return 0;
}

// The queue manager is the session's own, so QMGR takes no name and no name parameter is sent. The
// success line also differs from the one cmd_alter uses.
int cmd_alter_qmgr(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    if (cmd.tokens[1].hasValue) {
        mqsc_msg(out, MSG_NO_VALUE, "QMGR");
        return 1;
    }
    QcCommand c;
    c.command = MQCMD_CHANGE_Q_MGR;
    QmObject qm;
    // The attributes are read when the store holds the queue manager's definition. If it does not,
    // the command goes to the core without them and the core gives the answer. The null list means
    // there are no control words to skip.
    if (qmobj_find(s->store, MQOT_Q_MGR, s->qmName, &qm) == 0 && attr_params(cmd, K_QMGR, nullptr, &c.params, out))
        return 1;
    if (run_core(s, &c, w, s->qmName, s->qmName, out)) return 1;
    mqsc_msg(out, MSG_QMGR_ALTERED, s->qmName.c_str());
    return 0;
}

// Both words share one key in check_control, so they cannot be given together.
const ControlWord DELETE_WORDS[] = {{"PURGE", 0}, {"NOPURGE", 0}, {nullptr, 0}};

int cmd_delete(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    std::string name;
    if (object_name(cmd, w, &name, out) || check_control(cmd, DELETE_WORDS, out)) return 1;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        // DELETE takes no attributes, so any word other than these two is refused. The two are
        // accepted for local queues alone: DELETE QALIAS(A) PURGE fails here with a bad keyword.
        if (!find_control(DELETE_WORDS, t.keyword) || w->subtype != MQQT_LOCAL) {
            mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
            return 1;
        }
    }
    const MqscCoreType* t = core_type(w->type);
    QcCommand c;
    c.command = t->del;
    c.params.push_back(pcf_str(t->nameId, name));
    // Among the object words DELETE accepts, only queues have a nonzero subtype. A channel is thus
    // deleted by name, with no type sent.
    if (w->subtype) c.params.push_back(pcf_int(MQIA_Q_TYPE, w->subtype));
    // NOPURGE sends nothing, which leaves the core's usual refusal of a queue that still has
    // messages in force.
    if (find_token(cmd, "PURGE")) c.params.push_back(pcf_int(MQIACF_PURGE, MQPO_YES));
    if (run_core(s, &c, w, name, name, out)) return 1;
    mqsc_msg(out, MSG_DELETED, w->noun, name.c_str());
    return 0;
}

// Commands on one named object that take no further parameters. Returns 0 with *name set,
// or 1 after appending the error line.
int plain_target(const MqscCommand& cmd, std::string* name, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    if (object_name(cmd, w, name, out)) return 1;
    // Two tokens are the verb and the named object; the first one beyond them is reported.
    // Commands with options must check these themselves and pass on a shortened copy.
    if (cmd.tokens.size() > 2) {
        mqsc_msg(out, MSG_BAD_KEYWORD, cmd.tokens[2].keyword.c_str());
        return 1;
    }
    return 0;
}

// A command of the core on one named object (nameId = name), and its reply when it succeeded.
int simple_core(MqscSession* s, const MqscCommand& cmd, MQLONG command, MQLONG nameId, MqscMsgId done,
                std::string* out, std::vector<PcfParam> extra = {})
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    std::string name;
    // Runs before the record is built, so a bad name or extra word never reaches the core.
    if (plain_target(cmd, &name, out)) return 1;
    QcCommand c;
    c.command = command;
    c.params.push_back(pcf_str(nameId, name));
    // Taken by value so that the parameters can be moved into the record. They follow the name.
    for (PcfParam& p : extra) c.params.push_back(std::move(p));
    if (run_core(s, &c, w, name, name, out)) return 1;
    // The message is given the name and nothing else, so the id passed as done must belong to a
    // text that takes exactly one string.
    mqsc_msg(out, done, name.c_str());
    return 0;
}

// The core gets the queue name without a queue type. Whether the queue is in use comes back as a
// reason, which core_failure words.
int cmd_clear(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    return simple_core(s, cmd, MQCMD_CLEAR_Q, MQCA_Q_NAME, MSG_CLEARED, out);
}

// The listener's name is the whole command; any option after it is refused by plain_target.
int cmd_start_listener(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    return simple_core(s, cmd, MQCMD_START_CHANNEL_LISTENER, MQCACH_LISTENER_NAME, MSG_LISTENER_STARTED, out);
}

int cmd_stop_listener(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    return simple_core(s, cmd, MQCMD_STOP_CHANNEL_LISTENER, MQCACH_LISTENER_NAME, MSG_LISTENER_STOPPED, out);
}

// The keywords STOP CHANNEL takes after its name, with the values each accepts.
struct StopChannelKeyword {
    const char* keyword;
    // The accepted words, ending with a null pointer. The search loop has no other stop, so a list
    // without it would be read past its end.
    const char* const* values;
};
const char* const STOP_MODES[] = {"QUIESCE", "FORCE", "TERMINATE", nullptr};
const char* const STOP_STATUSES[] = {"STOPPED", "INACTIVE", nullptr};
// A keyword added here is accepted at once, but has no effect until the loop in cmd_stop_channel
// also stores its value.
const StopChannelKeyword STOP_CHANNEL_KEYWORDS[] = {
    {"MODE", STOP_MODES}, {"STATUS", STOP_STATUSES}, {nullptr, nullptr}};

// STOP CHANNEL(name) [MODE(QUIESCE|FORCE|TERMINATE)] [STATUS(STOPPED|INACTIVE)]: ends the
// channel's instances. The channel stays stopped, or with STATUS(INACTIVE) may start again at
// the next connection. Every mode ends the instances at once (no batches to finish here).
int cmd_stop_channel(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    MqscCommand target;
    // A copy holding just the verb and the channel name, because simple_core refuses further
    // tokens. The options are checked in the loop below and travel as extra parameters.
    target.tokens.assign(cmd.tokens.begin(), cmd.tokens.begin() + 2);
    int inactive = 0;
    // -1 stands for no MODE given. Zero would not do, since MQMODE_FORCE is 0.
    MQLONG mode = -1;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        const StopChannelKeyword* k = STOP_CHANNEL_KEYWORDS;
        // Stops at the matching row or at the closing null row; the test that follows tells which.
        while (k->keyword != nullptr && t.keyword != k->keyword)
            k++;
        if (k->keyword == nullptr) {
            mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
            return 1;
        }
        if (!t.hasValue) {
            mqsc_msg(out, MSG_NEEDS_VALUE, t.keyword.c_str());
            return 1;
        }
        // The same walk over the values of the matched keyword. After it, the value is known to be
        // one of the listed words, so the conversions below need no error branch.
        const char* const* v = k->values;
        while (*v != nullptr && t.value != *v)
            v++;
        if (*v == nullptr) {
            mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), t.keyword.c_str());
            return 1;
        }
        if (t.keyword == "STATUS")
            inactive = t.value == "INACTIVE";
        if (t.keyword == "MODE")
            mode = t.value == "FORCE" ? MQMODE_FORCE : t.value == "TERMINATE" ? MQMODE_TERMINATE : MQMODE_QUIESCE;
    }
    std::vector<PcfParam> extra;
    // A mode is sent when one was typed; otherwise the choice is left to the core. MODE(FORCE)
    // adds one parameter, and the status below is added in either case.
    if (mode >= 0) extra.push_back(pcf_int(MQIACF_MODE, mode));
    // The wanted status is stated on every stop: without a STATUS keyword it is MQCHS_STOPPED.
    extra.push_back(pcf_int(MQIACH_CHANNEL_STATUS, inactive ? MQCHS_INACTIVE : MQCHS_STOPPED));
    return simple_core(s, target, MQCMD_STOP_CHANNEL, MQCACH_CHANNEL_NAME, MSG_CHANNEL_STOPPED, out, extra);
}

// START CHANNEL(name): a stopped channel accepts connections again.
int cmd_start_channel(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    // START CHANNEL has no options here, so the command is passed on whole and plain_target
    // refuses anything after the name.
    return simple_core(s, cmd, MQCMD_START_CHANNEL, MQCACH_CHANNEL_NAME, MSG_CHANNEL_STARTED, out);
}

// PING CHANNEL(name) [DATALEN(n)], RESET CHANNEL(name) [SEQNUM(n)] and RESOLVE CHANNEL(name)
// ACTION(COMMIT|BACKOUT) of message channels: one keyword each, handed to the running queue
// manager's channels.
struct ChannelValueCommand {
    const char* verb;
    MQLONG command;
    // The one option this verb accepts; every other word is a bad keyword.
    const char* keyword;
    // 1 when the command is refused without its keyword.
    int required;
    // The value sent when the keyword is left out; of no effect when the keyword is required.
    MQLONG dflt;
    MqscMsgId done;
};
// PING CHANNEL(C) alone sends a data length of 64, and RESET CHANNEL(C) alone sends sequence
// number 1. RESOLVE has no default action, so ACTION must be typed.
const ChannelValueCommand CHANNEL_VALUE_COMMANDS[] = {
    {"PING", MQCMD_PING_CHANNEL, "DATALEN", 0, 64, MSG_CHANNEL_PINGED},
    {"RESET", MQCMD_RESET_CHANNEL, "SEQNUM", 0, 1, MSG_CHANNEL_RESET},
    {"RESOLVE", MQCMD_RESOLVE_CHANNEL, "ACTION", 1, 0, MSG_CHANNEL_RESOLVED},
    {nullptr, 0, nullptr, 0, 0, MSG_CHANNEL_PINGED},
};

int cmd_channel_value(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const ChannelValueCommand* c = CHANNEL_VALUE_COMMANDS;
    // This compares the verb as typed, not the resolved one. It works because VERBS gives these
    // three verbs no synonym; if one is added there, it must be matched here too.
    while (c->verb != nullptr && cmd.tokens[0].keyword != c->verb)
        c++;
    if (c->verb == nullptr) return 1;
    MQLONG value = c->dflt;
    int given = 0;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        if (t.keyword != c->keyword) {
            mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
            return 1;
        }
        if (!t.hasValue) {
            mqsc_msg(out, MSG_NEEDS_VALUE, t.keyword.c_str());
            return 1;
        }
        // ACTION takes words while the other two keywords take numbers, so the choice is kept as 1
        // for COMMIT and 0 for BACKOUT until the parameter is built.
        if (c->command == MQCMD_RESOLVE_CHANNEL) {
            if (t.value != "COMMIT" && t.value != "BACKOUT") {
                mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), t.keyword.c_str());
                return 1;
            }
            value = t.value == "COMMIT";
        } else {
            char* end = nullptr;
            long v = strtol(t.value.c_str(), &end, 10);
            // The end pointer shows whether the whole text was a number: for 12X it stops at X and
            // the value is refused. The upper limit of 999999999 also guarantees that the cast to
            // MQLONG loses nothing.
            if (t.value.empty() || *end != '\0' || v < 0 || v > 999999999) {
                mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), t.keyword.c_str());
                return 1;
            }
            value = (MQLONG)v;
        }
        given = 1;
    }
    // The flag is needed because the value alone cannot tell: ACTION(BACKOUT) gives 0, the same as
    // the default in the table.
    if (c->required && !given) {
        mqsc_msg(out, MSG_MISSING, c->keyword);
        return 1;
    }
    MqscCommand target;
    // Shortened to the verb and the channel name, as in STOP CHANNEL, so that plain_target accepts
    // it.
    target.tokens.assign(cmd.tokens.begin(), cmd.tokens.begin() + 2);
    std::vector<PcfParam> extra;
    // Exactly one of these three tests holds, since the command code comes from the table row.
    // RESET CHANNEL(C) SEQNUM(5) sends 5 as the message sequence number.
    if (c->command == MQCMD_PING_CHANNEL) extra.push_back(pcf_int(MQIACH_DATA_COUNT, value));
    if (c->command == MQCMD_RESET_CHANNEL) extra.push_back(pcf_int(MQIACH_MSG_SEQUENCE_NUMBER, value));
    if (c->command == MQCMD_RESOLVE_CHANNEL)
        extra.push_back(pcf_int(MQIACH_IN_DOUBT, value ? MQIDO_COMMIT : MQIDO_BACKOUT));
    return simple_core(s, target, c->command, MQCACH_CHANNEL_NAME, c->done, out, extra);
}

// The queue manager pinged is the session's own, so neither a name nor an option is accepted.
int cmd_ping(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    if (cmd.tokens[1].hasValue || cmd.tokens.size() > 2) {
        // Names the extra word when there is one; otherwise the fault is the value given to QMGR.
        mqsc_msg(out, MSG_BAD_KEYWORD, cmd.tokens.size() > 2 ? cmd.tokens[2].keyword.c_str() : "QMGR");
        return 1;
    }
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    QcCommand c;
    c.command = MQCMD_PING_Q_MGR;
    if (run_core(s, &c, w, s->qmName, s->qmName, out)) return 1;
    mqsc_msg(out, MSG_PING_OK, s->qmName.c_str());
    return 0;
}

// REFRESH SECURITY [(*)] [TYPE(AUTHSERV|CONNAUTH|SSL|CLASSES)]: TYPE(SSL) has the key
// repository read again at the next TLS handshake; the other types have nothing cached here
// (authorities and passwords are read when checked) and succeed.
int cmd_refresh_security(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    static const char* const TYPES[] = {"AUTHSERV", "CONNAUTH", "SSL", "CLASSES", nullptr};
    // The asterisk is optional and changes nothing in the record; any other value is refused.
    if (cmd.tokens[1].hasValue && cmd.tokens[1].value != "*") {
        mqsc_msg(out, MSG_BAD_VALUE, cmd.tokens[1].value.c_str(), "SECURITY");
        return 1;
    }
    // The type used when TYPE is not given. It is sent explicitly and also named in the success
    // reply.
    std::string type = "AUTHSERV";
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        if (t.keyword != "TYPE") {
            mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
            return 1;
        }
        if (!t.hasValue) {
            mqsc_msg(out, MSG_NEEDS_VALUE, "TYPE");
            return 1;
        }
        // Checking the word here means the code lookup below is sure to find a match, as long as
        // the two lists hold the same words.
        const char* const* v = TYPES;
        while (*v != nullptr && t.value != *v)
            v++;
        if (*v == nullptr) {
            mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "TYPE");
            return 1;
        }
        type = t.value;
    }
    // Keep this in step with TYPES. A word added there but not here would pass the check and then
    // be sent without a security type.
    static const struct {
        const char* word;
        MQLONG value;
    } CODES[] = {{"AUTHSERV", MQSECTYPE_AUTHSERV}, {"CONNAUTH", MQSECTYPE_CONNAUTH}, {"SSL", MQSECTYPE_SSL},
                 {"CLASSES", MQSECTYPE_CLASSES}, {nullptr, 0}};
    QcCommand c;
    c.command = MQCMD_REFRESH_SECURITY;
    for (int i = 0; CODES[i].word != nullptr; i++)
        if (type == CODES[i].word)
            c.params.push_back(pcf_int(MQIACF_SECURITY_TYPE, CODES[i].value));
    QcResult res;
    // Calls the core directly instead of through run_core: SECURITY is not an object word, so
    // there is no noun or object name for core_failure to put in its reply.
    if (mqsc_core(s, c, &res) != MQRC_NONE) {
        mqsc_msg(out, res.reason == MQRC_Q_MGR_NOT_AVAILABLE ? MSG_NOT_RUNNING : MSG_REASON, (int)res.reason);
        return 1;
    }
    mqsc_msg(out, MSG_SECURITY_REFRESHED, type.c_str());
    return 0;
}

const VerbWord* find_verb(const std::string& word)
{
    // Compares exact text, so a shortened verb matches only if it is the listed synonym: DEF finds
    // DEFINE, DEFI finds nothing.
    for (const VerbWord* v = VERBS; v->word; v++)
        if (word == v->word || (v->synonym && word == v->synonym)) return v;
    return nullptr;
}

}  // namespace

// The single way from this console to the command core. A new environment is built from the
// session for each command, so a change to the session takes effect at the next one. Its pointers
// are borrowed from the session and must stay valid until the call returns. The reason is
// returned, and the handlers read it from res as well.
MQLONG mqsc_core(MqscSession* s, const QcCommand& c, QcResult* res)
{
    QcEnv env;
    env.origin = s->origin;
    env.store = s->store;
    env.qmName = s->qmName;
    env.runtime = s->runtime;
    env.services = s->services;
    return qc_execute(&env, c, res);
}

// Returns the same row for the word and its synonym, so QL and QLOCAL give identical results. Null
// means no such object word, which mqsc_run_command allows for the sake of SECURITY.
const MqscObjWord* mqsc_find_object_word(const std::string& word)
{
    for (const MqscObjWord* w = OBJECT_WORDS; w->word; w++)
        if (word == w->word || (w->synonym && word == w->synonym)) return w;
    return nullptr;
}

int mqsc_check_name(const MqscObjWord* w, const std::string& name, int generic, std::string* out)
{
    std::string stem = name;
    // Removes one asterisk, and only at the end: ABC* is checked as ABC. An asterisk anywhere else
    // stays in the stem and is left to the name check.
    if (generic && !stem.empty() && stem.back() == '*') stem.pop_back();
    // A lone asterisk matches every name. It is accepted here because its stem is empty and there
    // is nothing left to validate.
    if (generic && stem.empty() && name == "*") return 0;
    // The length is taken from the full name, asterisk included, while the characters are checked
    // on the stem. With a limit of 48, a generic name has room for 47 characters before the
    // asterisk.
    if ((int)name.size() > w->maxName || !qmpath_name_valid(stem)) {
        mqsc_msg(out, MSG_BAD_NAME, name.c_str());
        return 1;
    }
    return 0;
}

int mqsc_run_command(MqscSession* session, const std::string& command, std::string* out)
{
    // The whole run is inside the try block, so running out of memory in the parser or in a
    // handler becomes a failed command instead of an exception in the caller.
    try {
        std::string text = command;
        // Semicolons and white space are removed together in any order, so a command ending in a
        // semicolon followed by spaces is trimmed completely. A semicolon elsewhere in the text is
        // left to the parser.
        while (!text.empty() && (text.back() == ';' || text.back() == ' ' || text.back() == '\t' ||
                                 text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        MqscCommand cmd;
        std::string err;
        if (mqsc_parse(text, &cmd, &err)) {
            mqsc_msg(out, MSG_SYNTAX, err.c_str());
            return 1;
        }
        if (cmd.tokens.empty()) {
            mqsc_msg(out, MSG_SYNTAX, "the command is empty");
            return 1;
        }
        const VerbWord* verb = find_verb(cmd.tokens[0].keyword);
        // A verb cannot carry a value, so DEFINE(A) is refused as an unknown command although
        // DEFINE is a verb.
        if (!verb || cmd.tokens[0].hasValue) {
            mqsc_msg(out, MSG_UNKNOWN_COMMAND, cmd.tokens[0].keyword.c_str());
            return 1;
        }
        // This check is what lets every handler read tokens[1] without testing the size.
        if (cmd.tokens.size() < 2) {
            mqsc_msg(out, MSG_SYNTAX, ("an object must follow " + std::string(verb->word)).c_str());
            return 1;
        }
        // An object word, or a word of a command that names no object (REFRESH SECURITY).
        const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
        // The full word replaces a synonym before the table is searched: DEF QL(A) becomes DEFINE
        // and QLOCAL and reaches cmd_define. An unknown word is kept as typed, so it can still
        // match the SECURITY row or else ends in the error below.
        const std::string objWord = w != nullptr ? std::string(w->word) : cmd.tokens[1].keyword;
        for (const CommandRow* r = COMMANDS; r->handler; r++) {
            // Both the verb and the object must match. The first matching row decides, so a second
            // row for the same pair would never be reached.
            if (r->verb != verb->verb || objWord != r->object)
                continue;
            // Definitions that changed are announced to the running queue manager by the core.
            return r->handler(session, cmd, out);
        }
        // Reached when the verb is valid but not for this object. The reply shows the full verb
        // and the object word as typed, for example DEFINE Q for the input DEF Q(A).
        std::string what = std::string(verb->word) + " " + cmd.tokens[1].keyword;
        mqsc_msg(out, MSG_UNKNOWN_COMMAND, what.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        mqsc_msg(out, MSG_STORE, "out of memory");
        return 1;
    }
}
