// MQSC commands: one table from verb and object word to handler, and the handlers that change
// definitions (DEFINE, ALTER, DELETE), clear queues, start and stop listeners, stop channels
// and ping the queue manager. DISPLAY lives in mqsc_display.cpp.
//
// Every handler checks the whole command before it changes anything, so a failed command
// leaves the definitions as they were.
#include "qmgr/engine/mqsc_internal.h"
#include "qmgr/wire/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

namespace {

constexpr unsigned QALL_KINDS = K_QLOCAL | K_QMODEL | K_QALIAS | K_QREMOTE;
constexpr unsigned CHL_KINDS = K_SVRCONN | K_CLNTCONN | K_SDR | K_RCVR;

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
    {"QMSTATUS", nullptr, 0, 0, K_S_QMGR, "Queue manager", "QMNAME", MQ_Q_MGR_NAME_LENGTH, MQSC_STATUS_QMGR},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr, 0, (MqscStatusKind)0},
};

enum MqscVerb {
    VERB_DEFINE = 1, VERB_ALTER, VERB_DELETE, VERB_DISPLAY, VERB_CLEAR, VERB_START, VERB_STOP, VERB_PING, VERB_REFRESH
};

struct VerbWord {
    const char* word;
    const char* synonym;
    MqscVerb verb;
};

const VerbWord VERBS[] = {
    {"DEFINE", "DEF", VERB_DEFINE},  {"ALTER", "ALT", VERB_ALTER}, {"DELETE", "DEL", VERB_DELETE},
    {"DISPLAY", "DIS", VERB_DISPLAY}, {"CLEAR", nullptr, VERB_CLEAR}, {"START", "STA", VERB_START},
    {"STOP", nullptr, VERB_STOP},    {"PING", nullptr, VERB_PING},  {"REFRESH", "REF", VERB_REFRESH},
    {nullptr, nullptr, (MqscVerb)0},
};

typedef int (*MqscHandler)(MqscSession* s, const MqscCommand& cmd, std::string* out);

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
int cmd_refresh_security(MqscSession* s, const MqscCommand& cmd, std::string* out);

struct CommandRow {
    MqscVerb verb;
    const char* object;  // the object word (synonyms are resolved first)
    MqscHandler handler;
};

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
    {VERB_REFRESH, "SECURITY", cmd_refresh_security},
    {(MqscVerb)0, nullptr, nullptr},
};

// Words a DEFINE, ALTER or DELETE handles itself rather than as attributes.
struct ControlWord {
    const char* word;
    int takesValue;
};
const ControlWord DEFINE_WORDS[] = {
    {"LIKE", 1}, {"REPLACE", 0}, {"NOREPLACE", 0}, {"CHLTYPE", 1}, {nullptr, 0},
};

const ControlWord* find_control(const ControlWord* words, const std::string& kw)
{
    for (const ControlWord* c = words; c && c->word; c++)
        if (kw == c->word) return c;
    return nullptr;
}

// Reads a decimal integer, all of the text. Returns 0, or 1 when it is not one.
int parse_int(const std::string& text, long long* v)
{
    if (text.empty() || text.size() > 12) return 1;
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
    const MqscAttr* a = mqsc_find_attr(t.keyword.c_str(), kind);
    if (!a) {
        mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
        return 1;
    }
    if (a->readOnly) {
        mqsc_msg(out, MSG_READ_ONLY, a->keyword);
        return 1;
    }
    if (a->vkind == V_FLAG) {
        if (t.hasValue) {
            mqsc_msg(out, MSG_NO_VALUE, a->keyword);
            return 1;
        }
        obj->ints[a->selector] = a->min;
        return 0;
    }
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
        if (v < a->min || v > a->max) {
            mqsc_msg(out, MSG_OUT_OF_RANGE, t.value.c_str(), a->keyword, (int)a->min, (int)a->max);
            return 1;
        }
        obj->ints[a->selector] = (MQLONG)v;
        return 0;
    case V_ENUM: {
        MQLONG ev = 0;
        if (!t.quoted && mqsc_enum_value(a->words, t.value, &ev) == 0) {
            obj->ints[a->selector] = ev;
            return 0;
        }
        if (a->min < a->max && parse_int(t.value, &v) == 0 && v >= a->min && v <= a->max) {
            obj->ints[a->selector] = (MQLONG)v;
            return 0;
        }
        mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), a->keyword);
        return 1;
    }
    case V_STR:
        if ((long long)t.value.size() > a->max) {
            mqsc_msg(out, MSG_TOO_LONG, a->keyword, (int)a->max);
            return 1;
        }
        obj->strs[a->selector] = t.value;
        return 0;
    case V_NAMES: {
        std::vector<std::string> names;
        for (const auto& n : t.list) {
            if (n.empty()) continue;
            if ((long long)n.size() > a->max) {
                mqsc_msg(out, MSG_TOO_LONG, a->keyword, (int)a->max);
                return 1;
            }
            names.push_back(n);
        }
        if (names.size() > 256) {
            mqsc_msg(out, MSG_BAD_VALUE, "...", a->keyword);
            return 1;
        }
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
    std::set<MQLONG> seen;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        if (find_control(control, t.keyword)) continue;
        const MqscAttr* a = mqsc_find_attr(t.keyword.c_str(), kind);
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
        if (!c) continue;
        if (c->takesValue && !t.hasValue) {
            mqsc_msg(out, MSG_NEEDS_VALUE, c->word);
            return 1;
        }
        if (!c->takesValue && t.hasValue) {
            mqsc_msg(out, MSG_NO_VALUE, c->word);
            return 1;
        }
        std::string key = (t.keyword == "NOREPLACE") ? "REPLACE" : (t.keyword == "NOPURGE") ? "PURGE" : t.keyword;
        if (!seen.insert(key).second) {
            mqsc_msg(out, MSG_REPEATED, t.keyword.c_str());
            return 1;
        }
    }
    return 0;
}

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
    if (mqsc_check_name(w, t.value, 0, out)) return 1;
    *name = t.value;
    return 0;
}

// The subtype attribute of a type, 0 when it has none.
MQLONG subtype_selector(MQLONG type)
{
    return type == MQOT_Q ? MQIA_Q_TYPE : type == MQOT_CHANNEL ? MQIACH_CHANNEL_TYPE : 0;
}

MQLONG subtype_of(const QmObject& o)
{
    MQLONG sel = subtype_selector(o.type);
    if (!sel) return 0;
    auto it = o.ints.find(sel);
    return it == o.ints.end() ? 0 : it->second;
}

int save(MqscSession* s, const QmObject& obj, std::string* out)
{
    std::string err;
    if (qmobj_put(s->store, obj, &err)) {
        mqsc_msg(out, MSG_STORE, err.c_str());
        return 1;
    }
    return 0;
}

// The channel type named by CHLTYPE, or 0 after appending an error (unsupported types too).
MQLONG channel_type(const MqscToken& t, std::string* out)
{
    MQLONG v = 0;
    static const MQLONG SUPPORTED[] = {MQCHT_SVRCONN, MQCHT_CLNTCONN, MQCHT_SENDER, MQCHT_RECEIVER, 0};
    if (mqsc_enum_value(MQSC_CHLTYPE_WORDS, t.value, &v) == 0)
        for (const MQLONG* s = SUPPORTED; *s; s++)
            if (*s == v) return v;
    mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "CHLTYPE");
    return 0;
}

int cmd_define(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    std::string name;
    if (object_name(cmd, w, &name, out) || check_control(cmd, DEFINE_WORDS, out)) return 1;

    MQLONG subtype = w->subtype;
    const MqscToken* chltype = find_token(cmd, "CHLTYPE");
    const MqscToken* like = find_token(cmd, "LIKE");
    if (chltype && w->type != MQOT_CHANNEL) {
        mqsc_msg(out, MSG_BAD_KEYWORD, "CHLTYPE");
        return 1;
    }
    if (w->type == MQOT_CHANNEL) {
        if (!chltype) {
            mqsc_msg(out, MSG_MISSING, "CHLTYPE");
            return 1;
        }
        if (!(subtype = channel_type(*chltype, out))) return 1;
    }
    int replace = find_token(cmd, "REPLACE") != nullptr;

    QmObject existing;
    int exists = qmobj_find(s->store, w->type, name, &existing) == 0;
    if (exists && subtype_selector(w->type) && subtype_of(existing) != subtype) {
        mqsc_msg(out, MSG_OTHER_TYPE, w->noun, name.c_str());
        return 1;
    }
    if (exists && !replace) {
        mqsc_msg(out, MSG_EXISTS, w->noun, name.c_str());
        return 1;
    }

    // The starting point: the LIKE object, else the type's SYSTEM.DEFAULT object, else the
    // fixed defaults.
    QmObject obj;
    if (like) {
        if (qmobj_find(s->store, w->type, like->value, &obj) ||
            (subtype_selector(w->type) && subtype_of(obj) != subtype)) {
            mqsc_msg(out, MSG_NOT_FOUND, w->noun, like->value.c_str());
            return 1;
        }
    } else {
        const char* def = qmobj_default_object_name(w->type, subtype);
        if (!def || qmobj_find(s->store, w->type, def, &obj)) qmobj_defaults(w->type, subtype, &obj);
    }
    obj.name = name;
    unsigned kind = mqsc_kind_of(obj);
    if (apply_attrs(cmd, kind, DEFINE_WORDS, &obj, out)) return 1;
    qmobj_stamp(&obj, 1);
    if (exists) {
        // A replaced definition keeps the date it was first created.
        for (MQLONG sel : {MQCA_CREATION_DATE, MQCA_CREATION_TIME}) {
            auto it = existing.strs.find(sel);
            if (it != existing.strs.end()) obj.strs[sel] = it->second;
        }
    }
    if (save(s, obj, out)) return 1;
    mqsc_msg(out, MSG_DEFINED, w->noun, name.c_str());
    return 0;
}

const ControlWord ALTER_WORDS[] = {{"CHLTYPE", 1}, {nullptr, 0}};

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
    if (qmobj_find(s->store, w->type, name, &obj)) {
        mqsc_msg(out, MSG_NOT_FOUND, w->noun, name.c_str());
        return 1;
    }
    MQLONG want = w->subtype;
    if (chltype && !(want = channel_type(*chltype, out))) return 1;
    if (want && subtype_of(obj) != want) {
        mqsc_msg(out, MSG_OTHER_TYPE, w->noun, name.c_str());
        return 1;
    }
    if (apply_attrs(cmd, mqsc_kind_of(obj), ALTER_WORDS, &obj, out)) return 1;
    qmobj_stamp(&obj, 0);
    if (save(s, obj, out)) return 1;
    mqsc_msg(out, MSG_ALTERED, w->noun, name.c_str());
    return 0;
}

int cmd_alter_qmgr(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    if (cmd.tokens[1].hasValue) {
        mqsc_msg(out, MSG_NO_VALUE, "QMGR");
        return 1;
    }
    QmObject qm;
    if (qmobj_find(s->store, MQOT_Q_MGR, s->qmName, &qm)) {
        mqsc_msg(out, MSG_NOT_FOUND, "Queue manager", s->qmName.c_str());
        return 1;
    }
    if (apply_attrs(cmd, K_QMGR, nullptr, &qm, out)) return 1;
    qmobj_stamp(&qm, 0);
    if (save(s, qm, out)) return 1;
    mqsc_msg(out, MSG_QMGR_ALTERED, s->qmName.c_str());
    return 0;
}

const ControlWord DELETE_WORDS[] = {{"PURGE", 0}, {"NOPURGE", 0}, {nullptr, 0}};

int cmd_delete(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    std::string name;
    if (object_name(cmd, w, &name, out) || check_control(cmd, DELETE_WORDS, out)) return 1;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        if (!find_control(DELETE_WORDS, t.keyword) || w->subtype != MQQT_LOCAL) {
            mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
            return 1;
        }
    }
    QmObject obj;
    if (qmobj_find(s->store, w->type, name, &obj)) {
        mqsc_msg(out, MSG_NOT_FOUND, w->noun, name.c_str());
        return 1;
    }
    if (w->subtype && subtype_of(obj) != w->subtype) {
        mqsc_msg(out, MSG_OTHER_TYPE, w->noun, name.c_str());
        return 1;
    }
    const MqscRuntime* rt = s->runtime;
    if (w->subtype == MQQT_LOCAL) {
        if (rt && rt->queue_open_count && rt->queue_open_count(rt->ctx, name) > 0) {
            mqsc_msg(out, MSG_IN_USE, name.c_str());
            return 1;
        }
        MQLONG depth = rt && rt->queue_depth ? rt->queue_depth(rt->ctx, name) : 0;
        if (depth > 0 && !find_token(cmd, "PURGE")) {
            mqsc_msg(out, MSG_NOT_EMPTY, name.c_str());
            return 1;
        }
        // Clearing also when the depth is 0: the clear refuses while a unit of work still
        // holds messages got from the queue, which must come back there if it backs out.
        MQLONG rc = rt && rt->clear_queue ? rt->clear_queue(rt->ctx, name) : 0;
        if (rc == MQRC_OBJECT_IN_USE) {
            mqsc_msg(out, MSG_IN_USE, name.c_str());
            return 1;
        }
        if (rc) {
            mqsc_msg(out, MSG_REASON, (int)rc);
            return 1;
        }
    }
    if (qmobj_delete(s->store, w->type, name)) {
        mqsc_msg(out, MSG_STORE, "delete failed");
        return 1;
    }
    mqsc_msg(out, MSG_DELETED, w->noun, name.c_str());
    return 0;
}

// Commands on one named object that take no further parameters: the object must exist.
// Returns 0 with *name set, or 1 after appending the error line.
int plain_target(MqscSession* s, const MqscCommand& cmd, std::string* name, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    if (object_name(cmd, w, name, out)) return 1;
    if (cmd.tokens.size() > 2) {
        mqsc_msg(out, MSG_BAD_KEYWORD, cmd.tokens[2].keyword.c_str());
        return 1;
    }
    QmObject obj;
    if (qmobj_find(s->store, w->type, *name, &obj)) {
        mqsc_msg(out, MSG_NOT_FOUND, w->noun, name->c_str());
        return 1;
    }
    if (w->subtype && subtype_of(obj) != w->subtype) {
        mqsc_msg(out, MSG_OTHER_TYPE, w->noun, name->c_str());
        return 1;
    }
    return 0;
}

int cmd_clear(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    std::string name;
    if (plain_target(s, cmd, &name, out)) return 1;
    const MqscRuntime* rt = s->runtime;
    MQLONG rc = rt && rt->clear_queue ? rt->clear_queue(rt->ctx, name) : 0;
    if (rc == MQRC_OBJECT_IN_USE) {
        mqsc_msg(out, MSG_IN_USE, name.c_str());
        return 1;
    }
    if (rc) {
        mqsc_msg(out, MSG_REASON, (int)rc);
        return 1;
    }
    mqsc_msg(out, MSG_CLEARED, name.c_str());
    return 0;
}

// Runs a control request through the running queue manager. Returns 0 or 1 (error appended).
int control(MqscSession* s, MQLONG command, const std::string& name, std::string* out)
{
    const MqscRuntime* rt = s->runtime;
    if (!rt || !rt->control) {
        mqsc_msg(out, MSG_NOT_RUNNING);
        return 1;
    }
    MQLONG rc = rt->control(rt->ctx, command, name);
    if (rc) {
        mqsc_msg(out, MSG_REASON, (int)rc);
        return 1;
    }
    return 0;
}

int cmd_start_listener(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    std::string name;
    if (plain_target(s, cmd, &name, out) || control(s, MQCMD_START_CHANNEL_LISTENER, name, out))
        return 1;
    mqsc_msg(out, MSG_LISTENER_STARTED, name.c_str());
    return 0;
}

int cmd_stop_listener(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    std::string name;
    if (plain_target(s, cmd, &name, out) || control(s, MQCMD_STOP_CHANNEL_LISTENER, name, out))
        return 1;
    mqsc_msg(out, MSG_LISTENER_STOPPED, name.c_str());
    return 0;
}

// The keywords STOP CHANNEL takes after its name, with the values each accepts.
struct StopChannelKeyword {
    const char* keyword;
    const char* const* values;
};
const char* const STOP_MODES[] = {"QUIESCE", "FORCE", "TERMINATE", nullptr};
const char* const STOP_STATUSES[] = {"STOPPED", "INACTIVE", nullptr};
const StopChannelKeyword STOP_CHANNEL_KEYWORDS[] = {
    {"MODE", STOP_MODES}, {"STATUS", STOP_STATUSES}, {nullptr, nullptr}};

// STOP CHANNEL(name) [MODE(QUIESCE|FORCE|TERMINATE)] [STATUS(STOPPED|INACTIVE)]: ends the
// channel's instances. The channel stays stopped, or with STATUS(INACTIVE) may start again at
// the next connection. Every mode ends the instances at once (no batches to finish here).
int cmd_stop_channel(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    MqscCommand target;
    target.tokens.assign(cmd.tokens.begin(), cmd.tokens.begin() + 2);
    int inactive = 0;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        const StopChannelKeyword* k = STOP_CHANNEL_KEYWORDS;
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
        const char* const* v = k->values;
        while (*v != nullptr && t.value != *v)
            v++;
        if (*v == nullptr) {
            mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), t.keyword.c_str());
            return 1;
        }
        if (t.keyword == "STATUS")
            inactive = t.value == "INACTIVE";
    }
    std::string name;
    if (plain_target(s, target, &name, out) || control(s, MQCMD_STOP_CHANNEL, name, out)) return 1;
    if (inactive && control(s, MQCMD_START_CHANNEL, name, out)) return 1;
    mqsc_msg(out, MSG_CHANNEL_STOPPED, name.c_str());
    return 0;
}

// START CHANNEL(name): a stopped channel accepts connections again.
int cmd_start_channel(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    std::string name;
    if (plain_target(s, cmd, &name, out) || control(s, MQCMD_START_CHANNEL, name, out)) return 1;
    mqsc_msg(out, MSG_CHANNEL_STARTED, name.c_str());
    return 0;
}

int cmd_ping(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    if (cmd.tokens[1].hasValue || cmd.tokens.size() > 2) {
        mqsc_msg(out, MSG_BAD_KEYWORD, cmd.tokens.size() > 2 ? cmd.tokens[2].keyword.c_str() : "QMGR");
        return 1;
    }
    mqsc_msg(out, MSG_PING_OK, s->qmName.c_str());
    return 0;
}

// REFRESH SECURITY [(*)] [TYPE(AUTHSERV|CONNAUTH|SSL|CLASSES)]: TYPE(SSL) has the key
// repository read again at the next TLS handshake; the other types have nothing cached here
// (authorities and passwords are read when checked) and succeed.
int cmd_refresh_security(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    static const char* const TYPES[] = {"AUTHSERV", "CONNAUTH", "SSL", "CLASSES", nullptr};
    if (cmd.tokens[1].hasValue && cmd.tokens[1].value != "*") {
        mqsc_msg(out, MSG_BAD_VALUE, cmd.tokens[1].value.c_str(), "SECURITY");
        return 1;
    }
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
        const char* const* v = TYPES;
        while (*v != nullptr && t.value != *v)
            v++;
        if (*v == nullptr) {
            mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "TYPE");
            return 1;
        }
        type = t.value;
    }
    if (type == "SSL" && control(s, MQCMD_REFRESH_SECURITY, type, out))
        return 1;
    mqsc_msg(out, MSG_SECURITY_REFRESHED, type.c_str());
    return 0;
}

const VerbWord* find_verb(const std::string& word)
{
    for (const VerbWord* v = VERBS; v->word; v++)
        if (word == v->word || (v->synonym && word == v->synonym)) return v;
    return nullptr;
}

}  // namespace

const MqscObjWord* mqsc_find_object_word(const std::string& word)
{
    for (const MqscObjWord* w = OBJECT_WORDS; w->word; w++)
        if (word == w->word || (w->synonym && word == w->synonym)) return w;
    return nullptr;
}

int mqsc_check_name(const MqscObjWord* w, const std::string& name, int generic, std::string* out)
{
    std::string stem = name;
    if (generic && !stem.empty() && stem.back() == '*') stem.pop_back();
    if (generic && stem.empty() && name == "*") return 0;
    if ((int)name.size() > w->maxName || !qmpath_name_valid(stem)) {
        mqsc_msg(out, MSG_BAD_NAME, name.c_str());
        return 1;
    }
    return 0;
}

int mqsc_run_command(MqscSession* session, const std::string& command, std::string* out)
{
    try {
        std::string text = command;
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
        if (!verb || cmd.tokens[0].hasValue) {
            mqsc_msg(out, MSG_UNKNOWN_COMMAND, cmd.tokens[0].keyword.c_str());
            return 1;
        }
        if (cmd.tokens.size() < 2) {
            mqsc_msg(out, MSG_SYNTAX, ("an object must follow " + std::string(verb->word)).c_str());
            return 1;
        }
        // An object word, or a word of a command that names no object (REFRESH SECURITY).
        const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
        const std::string objWord = w != nullptr ? std::string(w->word) : cmd.tokens[1].keyword;
        for (const CommandRow* r = COMMANDS; r->handler; r++) {
            if (r->verb != verb->verb || objWord != r->object)
                continue;
            int status = r->handler(session, cmd, out);
            const MqscRuntime* rt = session->runtime;
            if (status == 0 && (verb->verb == VERB_DEFINE || verb->verb == VERB_ALTER) && rt &&
                rt->objects_changed)
                rt->objects_changed(rt->ctx);
            return status;
        }
        std::string what = std::string(verb->word) + " " + cmd.tokens[1].keyword;
        mqsc_msg(out, MSG_UNKNOWN_COMMAND, what.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        mqsc_msg(out, MSG_STORE, "out of memory");
        return 1;
    }
}
