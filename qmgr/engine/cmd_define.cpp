// The definition commands of the command core: CREATE and COPY (a new definition from the
// type's default object, or from another definition), CHANGE and DELETE of queues, channels,
// listeners, namelists and processes, and CHANGE_Q_MGR. One table describes each object type
// (its name parameters, its subtype attribute, its commands); the handlers are shared.
//
// Every attribute is checked against the attribute table before anything is stored, so a
// failed command leaves the definitions as they were. A queue with messages or open handles is
// not deleted (MQRC_Q_NOT_EMPTY without MQPO_YES, MQRCCF_OBJECT_OPEN).
#include "qmgr/engine/cmd_internal.h"
#include "qmgr/engine/mqsc_internal.h"

namespace {

struct QcObjType {
    MQLONG type;
    MQLONG nameId;
    MQLONG fromId, toId;  // COPY's parameters
    size_t maxName;
    MQLONG subtypeId;     // MQIA_Q_TYPE, MQIACH_CHANNEL_TYPE, 0 none
    MQLONG notFound;      // the reason for a name that names nothing
    MQLONG create, copy, change, del;
};

const QcObjType TYPES[] = {
    {MQOT_Q, MQCA_Q_NAME, MQCACF_FROM_Q_NAME, MQCACF_TO_Q_NAME, MQ_Q_NAME_LENGTH, MQIA_Q_TYPE,
     MQRC_UNKNOWN_OBJECT_NAME, MQCMD_CREATE_Q, MQCMD_COPY_Q, MQCMD_CHANGE_Q, MQCMD_DELETE_Q},
    {MQOT_CHANNEL, MQCACH_CHANNEL_NAME, MQCACF_FROM_CHANNEL_NAME, MQCACF_TO_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH,
     MQIACH_CHANNEL_TYPE, MQRCCF_CHANNEL_NOT_FOUND, MQCMD_CREATE_CHANNEL, MQCMD_COPY_CHANNEL, MQCMD_CHANGE_CHANNEL,
     MQCMD_DELETE_CHANNEL},
    {MQOT_LISTENER, MQCACH_LISTENER_NAME, MQCACF_FROM_LISTENER_NAME, MQCACF_TO_LISTENER_NAME, MQ_LISTENER_NAME_LENGTH,
     0, MQRC_UNKNOWN_OBJECT_NAME, MQCMD_CREATE_LISTENER, MQCMD_COPY_LISTENER, MQCMD_CHANGE_LISTENER,
     MQCMD_DELETE_LISTENER},
    {MQOT_NAMELIST, MQCA_NAMELIST_NAME, MQCACF_FROM_NAMELIST_NAME, MQCACF_TO_NAMELIST_NAME, MQ_NAMELIST_NAME_LENGTH,
     0, MQRC_UNKNOWN_OBJECT_NAME, MQCMD_CREATE_NAMELIST, MQCMD_COPY_NAMELIST, MQCMD_CHANGE_NAMELIST,
     MQCMD_DELETE_NAMELIST},
    {MQOT_PROCESS, MQCA_PROCESS_NAME, MQCACF_FROM_PROCESS_NAME, MQCACF_TO_PROCESS_NAME, MQ_PROCESS_NAME_LENGTH, 0,
     MQRC_UNKNOWN_OBJECT_NAME, MQCMD_CREATE_PROCESS, MQCMD_COPY_PROCESS, MQCMD_CHANGE_PROCESS, MQCMD_DELETE_PROCESS},
    {MQOT_Q_MGR, MQCA_Q_MGR_NAME, 0, 0, MQ_Q_MGR_NAME_LENGTH, 0, MQRC_UNKNOWN_OBJECT_NAME, 0, 0, MQCMD_CHANGE_Q_MGR, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const QcObjType* type_of(MQLONG command)
{
    for (const QcObjType* t = TYPES; t->type; t++)
        if (t->create == command || t->copy == command || t->change == command || t->del == command) return t;
    return nullptr;
}

MQLONG subtype_of(const QcObjType* t, const QmObject& o)
{
    if (!t->subtypeId) return 0;
    auto it = o.ints.find(t->subtypeId);
    return it == o.ints.end() ? 0 : it->second;
}

// The subtypes a definition may have: the ones the attribute table describes.
int valid_subtype(const QcObjType* t, MQLONG v)
{
    if (t->type == MQOT_Q) return v == MQQT_LOCAL || v == MQQT_MODEL || v == MQQT_ALIAS || v == MQQT_REMOTE;
    if (t->type == MQOT_CHANNEL)
        return v == MQCHT_SVRCONN || v == MQCHT_CLNTCONN || v == MQCHT_SENDER || v == MQCHT_RECEIVER ||
               v == MQCHT_SERVER || v == MQCHT_REQUESTER;
    return 1;
}

MQLONG subtype_error(const QcObjType* t) { return t->type == MQOT_Q ? MQRCCF_Q_TYPE_ERROR : MQRCCF_CHANNEL_TYPE_ERROR; }

// Checks a new object's name. Returns MQRC_NONE or the reason after filling res.
MQLONG check_new_name(const QcObjType* t, const std::string& name, MQLONG id, QcResult* res)
{
    if (name.size() > t->maxName) return qc_fail(res, MQRCCF_CFST_STRING_LENGTH_ERR, id);
    if (!qc_name_valid(name, t->maxName, 0)) return qc_fail(res, MQRCCF_OBJECT_NAME_ERROR, id);
    return MQRC_NONE;
}

// Checks and applies the attribute parameters of a command to obj. Returns MQRC_NONE or the
// reason after filling res; obj may be half changed then (the caller stores nothing).
MQLONG apply_attrs(QcArgs* a, QmObject* obj, QcResult* res)
{
    unsigned kind = mqsc_kind_of(*obj);
    for (const PcfParam& p : a->cmd->params) {
        if (qc_is_fixed_param(a, p.id)) continue;
        if (MQLONG rc = qc_check_value(p, kind)) return qc_fail(res, rc, p.id);
        qc_apply(p, obj);
    }
    return MQRC_NONE;
}

MQLONG save(QcEnv* env, const QmObject& obj, QcResult* res)
{
    std::string err;
    if (qmobj_put(env->store, obj, &err)) {
        qc_fail(res, MQRCCF_COMMAND_FAILED);
        res->detail = err;
        return MQRCCF_COMMAND_FAILED;
    }
    res->objects.push_back(QcObject{});
    return MQRC_NONE;
}

}  // namespace

// What IBM requires of a new message channel once its defaults are applied: a sender or a
// requester names its partner (CONNAME), a sender or a server its transmission queue.
MQLONG check_channel_required(const QmObject& obj, MQLONG chlType, QcResult* res)
{
    auto blank = [&](MQLONG sel) {
        auto it = obj.strs.find(sel);
        return it == obj.strs.end() || it->second.find_first_not_of(' ') == std::string::npos;
    };
    if ((chlType == MQCHT_SENDER || chlType == MQCHT_REQUESTER) && blank(MQCACH_CONNECTION_NAME))
        return qc_fail(res, MQRCCF_MISSING_CONN_NAME, MQCACH_CONNECTION_NAME);
    if ((chlType == MQCHT_SENDER || chlType == MQCHT_SERVER) && blank(MQCACH_XMIT_Q_NAME))
        return qc_fail(res, MQRCCF_XMIT_Q_NAME_ERROR, MQCACH_XMIT_Q_NAME);
    return MQRC_NONE;
}

MQLONG qc_define(QcEnv* env, QcArgs* a, QcResult* res)
{
    const QcObjType* t = type_of(a->cmd->command);
    int copy = a->cmd->command == t->copy;
    MQLONG nameId = copy ? t->toId : t->nameId;
    std::string name = qc_arg_str(a, nameId);
    if (check_new_name(t, name, nameId, res)) return res->reason;
    MQLONG subtype = t->subtypeId ? qc_arg_int(a, t->subtypeId, 0) : 0;
    if (t->subtypeId && !valid_subtype(t, subtype)) return qc_fail(res, subtype_error(t), t->subtypeId);
    int replace = qc_arg_int(a, MQIACF_REPLACE, MQRP_NO) == MQRP_YES;

    QmObject existing;
    int exists = qmobj_find(env->store, t->type, name, &existing) == 0;
    if (exists && t->subtypeId && subtype_of(t, existing) != subtype) return qc_fail(res, MQRCCF_OBJECT_WRONG_TYPE);
    if (exists && !replace) return qc_fail(res, MQRCCF_OBJECT_ALREADY_EXISTS);

    // The starting point: the object copied, else the type's SYSTEM.DEFAULT object, else the
    // fixed defaults.
    QmObject obj;
    if (copy) {
        std::string from = qc_arg_str(a, t->fromId);
        if (qmobj_find(env->store, t->type, from, &obj) || (t->subtypeId && subtype_of(t, obj) != subtype))
            return qc_fail(res, t->notFound);
    } else {
        const char* def = qmobj_default_object_name(t->type, subtype);
        if (!def || qmobj_find(env->store, t->type, def, &obj)) qmobj_defaults(t->type, subtype, &obj);
    }
    obj.name = name;
    if (apply_attrs(a, &obj, res)) return res->reason;
    if (t->type == MQOT_CHANNEL && check_channel_required(obj, subtype, res)) return res->reason;
    qmobj_stamp(&obj, 1);
    if (exists) {
        // A replaced definition keeps the date it was first created.
        for (MQLONG sel : {MQCA_CREATION_DATE, MQCA_CREATION_TIME}) {
            auto it = existing.strs.find(sel);
            if (it != existing.strs.end()) obj.strs[sel] = it->second;
        }
    }
    if (save(env, obj, res)) return res->reason;
    qc_objects_changed(env);
    return MQRC_NONE;
}

MQLONG qc_change(QcEnv* env, QcArgs* a, QcResult* res)
{
    const QcObjType* t = type_of(a->cmd->command);
    std::string name = t->type == MQOT_Q_MGR ? env->qmName : qc_arg_str(a, t->nameId);
    QmObject obj;
    if (name.size() > t->maxName) return qc_fail(res, MQRCCF_CFST_STRING_LENGTH_ERR, t->nameId);
    if (qmobj_find(env->store, t->type, name, &obj)) return qc_fail(res, t->notFound);
    if (t->subtypeId && qc_arg(a, t->subtypeId)) {
        MQLONG want = qc_arg_int(a, t->subtypeId, 0);
        if (!valid_subtype(t, want)) return qc_fail(res, subtype_error(t), t->subtypeId);
        if (subtype_of(t, obj) != want) return qc_fail(res, MQRCCF_OBJECT_WRONG_TYPE);
    }
    if (apply_attrs(a, &obj, res)) return res->reason;
    qmobj_stamp(&obj, 0);
    if (save(env, obj, res)) return res->reason;
    qc_objects_changed(env);
    return MQRC_NONE;
}

MQLONG qc_delete(QcEnv* env, QcArgs* a, QcResult* res)
{
    const QcObjType* t = type_of(a->cmd->command);
    std::string name = qc_arg_str(a, t->nameId);
    QmObject obj;
    if (name.size() > t->maxName) return qc_fail(res, MQRCCF_CFST_STRING_LENGTH_ERR, t->nameId);
    if (qmobj_find(env->store, t->type, name, &obj)) return qc_fail(res, t->notFound);
    if (t->subtypeId && qc_arg(a, t->subtypeId) && subtype_of(t, obj) != qc_arg_int(a, t->subtypeId, 0))
        return qc_fail(res, MQRCCF_OBJECT_WRONG_TYPE);
    if (t->type == MQOT_Q && subtype_of(t, obj) == MQQT_LOCAL) {
        if (qc_queue_open_count(env, name) > 0) return qc_fail(res, MQRCCF_OBJECT_OPEN);
        if (qc_queue_depth(env, name) > 0 && qc_arg_int(a, MQIACF_PURGE, MQPO_NO) != MQPO_YES)
            return qc_fail(res, MQRC_Q_NOT_EMPTY);
        // Clearing also when the depth is 0: the clear refuses while a unit of work still
        // holds messages got from the queue, which must come back there if it backs out.
        MQLONG rc = qc_queue_clear(env, name);
        if (rc == MQRC_OBJECT_IN_USE) return qc_fail(res, MQRCCF_OBJECT_OPEN);
        if (rc) return qc_fail(res, rc);
    }
    if (qmobj_delete(env->store, t->type, name)) {
        qc_fail(res, MQRCCF_COMMAND_FAILED);
        res->detail = "delete failed";
        return MQRCCF_COMMAND_FAILED;
    }
    res->objects.push_back(QcObject{});
    return MQRC_NONE;
}
