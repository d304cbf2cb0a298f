// The command core's channel authentication commands: MQCMD_SET_CHLAUTH_REC (ADD, REPLACE,
// REMOVE, REMOVEALL) and MQCMD_INQUIRE_CHLAUTH_RECS (MATCH GENERIC, EXACT, ALL, RUNCHECK).
//
// As on IBM MQ, ADD and REPLACE of BLOCKUSER and BLOCKADDR work on the record's list: ADD
// adds entries to it, REPLACE sets it, REMOVE takes entries out (and drops the record when
// its list is empty). The mapping types are one record per identity: ADD of an existing one
// fails, REMOVE of a missing one fails.
#include "qmgr/engine/chlauth.h"
#include "qmgr/engine/cmd_internal.h"

#include <algorithm>

namespace {

constexpr size_t MAX_LIST = 256;  // entries of a USERLIST or ADDRLIST

// Accepts 1 to MQ_CHANNEL_NAME_LENGTH characters of the channel name set plus "*" at any position.
// SET and INQUIRE share it, so a profile that can be stored can also be asked for; RUNCHECK
// refuses the "*" separately.
int profile_valid(const std::string& p)
{
    if (p.empty() || p.size() > MQ_CHANNEL_NAME_LENGTH) return 0;
    for (char c : p)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '/' || c == '%' || c == '*'))
            return 0;
    return 1;
}

// The parameters each type takes besides profile, type, action, description and warning.
struct TypeParams {
    MQLONG type;
    // Needed by ADD, REPLACE and REMOVE, as it is part of what the record says or is found by;
    // REMOVEALL does without it.
    MQLONG required;   // 0: none
    // Ends with a 0 that allowed_for stops at, so a type can have at most five entries here.
    MQLONG allowed[6];
};
// The row with type 0 ends the search in type_params. A parameter missing from a type's row is
// refused for that type: MQIA_CHECK_CLIENT_BINDING belongs to ADDRESSMAP and USERMAP alone, and
// record_params reports it for just those two, so change both together.
const TypeParams TYPE_PARAMS[] = {
    {MQCAUT_BLOCKUSER, MQCACH_MCA_USER_ID_LIST, {0}},
    {MQCAUT_BLOCKADDR, MQCACH_CONNECTION_NAME_LIST, {0}},
    {MQCAUT_ADDRESSMAP, MQCACH_CONNECTION_NAME,
     {MQIACH_USER_SOURCE, MQCACH_MCA_USER_ID, MQIA_CHECK_CLIENT_BINDING, 0}},
    {MQCAUT_USERMAP, MQCACH_CLIENT_USER_ID,
     {MQCACH_CONNECTION_NAME, MQIACH_USER_SOURCE, MQCACH_MCA_USER_ID, MQIA_CHECK_CLIENT_BINDING, 0}},
    {MQCAUT_QMGRMAP, MQCA_REMOTE_Q_MGR_NAME, {MQCACH_CONNECTION_NAME, MQIACH_USER_SOURCE, MQCACH_MCA_USER_ID, 0}},
    {MQCAUT_SSLPEERMAP, MQCACH_SSL_PEER_NAME,
     {MQCACH_CONNECTION_NAME, MQCACH_SSL_CERT_ISSUER_NAME, MQIACH_USER_SOURCE, MQCACH_MCA_USER_ID, 0}},
    {0, 0, {0}},
};

// Returns null for a type without a row, including the 0 that read_record assumes when the request
// names no type.
const TypeParams* type_params(MQLONG type)
{
    for (const TypeParams* t = TYPE_PARAMS; t->type; t++)
        if (t->type == type) return t;
    return nullptr;
}

int allowed_for(const TypeParams* t, MQLONG id)
{
    if (id == MQCACH_CHANNEL_NAME || id == MQIACF_CHLAUTH_TYPE || id == MQIACF_ACTION || id == MQCA_CHLAUTH_DESC ||
        id == MQIACH_WARNING || id == t->required)
        return 1;
    for (const MQLONG* a = t->allowed; *a; a++)
        if (*a == id) return 1;
    return 0;
}

// Collects a string list without trailing blanks and NULs, which fixed-length PCF strings may
// carry, and without empty or repeated entries. "fred  ", "fred" and "" give the one entry "fred".
// The order is kept and case matters. A missing parameter gives an empty list.
std::vector<std::string> list_arg(const QcArgs* a, MQLONG id)
{
    std::vector<std::string> out;
    const PcfParam* p = qc_arg(a, id);
    if (p == nullptr) return out;
    for (const std::string& s : p->strs) {
        std::string t = s;
        while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
        if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

// Reads and checks the record a SET names. Returns MQRC_NONE or the reason left in res.
MQLONG read_record(const QcArgs* a, MQLONG action, QcaRecord* r, QcResult* res)
{
    r->profile = qc_arg_str(a, MQCACH_CHANNEL_NAME);
    r->type = qc_arg_int(a, MQIACF_CHLAUTH_TYPE, 0);
    const TypeParams* t = type_params(r->type);
    if (t == nullptr) return qc_fail(res, MQRCCF_CHLAUTH_TYPE_ERROR, MQIACF_CHLAUTH_TYPE);
    if (!profile_valid(r->profile)) return qc_fail(res, MQRCCF_CHLAUTH_NAME_ERROR, MQCACH_CHANNEL_NAME);
    // Client addresses are checked before the channel is known, so a narrower profile could not be
    // applied.
    if (r->type == MQCAUT_BLOCKADDR && r->profile != "*")
        return qc_fail(res, MQRCCF_CHLAUTH_NAME_ERROR, MQCACH_CHANNEL_NAME);
    // The type's own parameters are judged before their values, so a parameter of another type is
    // reported as such and not silently ignored.
    for (const PcfParam& p : a->cmd->params)
        if (!allowed_for(t, p.id)) return qc_fail(res, MQRCCF_WRONG_CHLAUTH_TYPE, p.id);
    // REMOVEALL selects by profile and type alone. A description or warning passes the check above
    // but is refused here, because it would have no effect. The rest of the record stays at its
    // defaults.
    if (action == MQACT_REMOVEALL) {
        for (const PcfParam& p : a->cmd->params)
            if (p.id != MQCACH_CHANNEL_NAME && p.id != MQIACF_CHLAUTH_TYPE && p.id != MQIACF_ACTION)
                return qc_fail(res, MQRCCF_WRONG_CHLAUTH_ACTION, p.id);
        return MQRC_NONE;
    }
    if (qc_arg(a, t->required) == nullptr) return qc_fail(res, MQRCCF_PARM_MISSING, t->required);
    r->address = qc_arg_str(a, MQCACH_CONNECTION_NAME);
    r->clntUser = qc_arg_str(a, MQCACH_CLIENT_USER_ID);
    r->qmName = qc_arg_str(a, MQCA_REMOTE_Q_MGR_NAME);
    r->sslPeer = qc_arg_str(a, MQCACH_SSL_PEER_NAME);
    r->sslIssuer = qc_arg_str(a, MQCACH_SSL_CERT_ISSUER_NAME);
    r->mcaUser = qc_arg_str(a, MQCACH_MCA_USER_ID);
    r->descr = qc_arg_str(a, MQCA_CHLAUTH_DESC);
    // The defaults fill in what the request omits, so r alone no longer shows what was given;
    // qc_set_chlauth looks at the parameters again where that matters.
    r->userSrc = qc_arg_int(a, MQIACH_USER_SOURCE, MQUSRC_MAP);
    r->checkClient = qc_arg_int(a, MQIA_CHECK_CLIENT_BINDING, MQCHK_AS_Q_MGR);
    r->warn = qc_arg_int(a, MQIACH_WARNING, MQWARN_NO);
    r->list = list_arg(a, t->required);
    if (r->warn != MQWARN_NO && r->warn != MQWARN_YES) return qc_fail(res, MQRCCF_CHLAUTH_WARN_ERROR, MQIACH_WARNING);
    if (r->descr.size() > MQ_CHLAUTH_DESC_LENGTH) return qc_fail(res, MQRCCF_PARM_SYNTAX_ERROR, MQCA_CHLAUTH_DESC);
    if (r->type == MQCAUT_BLOCKUSER || r->type == MQCAUT_BLOCKADDR) {
        if (r->list.empty()) return qc_fail(res, MQRCCF_PARM_MISSING, t->required);
        if (r->list.size() > MAX_LIST) return qc_fail(res, MQRCCF_CHLAUTH_MAX_EXCEEDED, t->required);
        // One bad entry refuses the whole request, before anything has been stored.
        for (const std::string& e : r->list) {
            if (r->type == MQCAUT_BLOCKADDR && !qca_address_valid(e))
                return qc_fail(res, MQRCCF_ADDRESS_ERROR, t->required);
            if (r->type == MQCAUT_BLOCKUSER && e.size() > MQ_USER_ID_LENGTH && e != "*MQADMIN")
                return qc_fail(res, MQRCCF_PARM_SYNTAX_ERROR, t->required);
        }
        return MQRC_NONE;
    }
    // ADDRESSMAP must have an address. For the other mapping types it only narrows the match, so
    // it is checked just when given.
    if (r->type == MQCAUT_ADDRESSMAP || !r->address.empty())
        if (!qca_address_valid(r->address)) return qc_fail(res, MQRCCF_ADDRESS_ERROR, MQCACH_CONNECTION_NAME);
    // The client user id must be one exact name; generic ones are not accepted.
    if (r->type == MQCAUT_USERMAP && (r->clntUser.empty() || r->clntUser.size() > MQ_USER_ID_LENGTH ||
                                      r->clntUser.find('*') != std::string::npos))
        return qc_fail(res, MQRCCF_CHLAUTH_CLNTUSER_ERROR, MQCACH_CLIENT_USER_ID);
    if (r->userSrc != MQUSRC_MAP && r->userSrc != MQUSRC_NOACCESS && r->userSrc != MQUSRC_CHANNEL)
        return qc_fail(res, MQRCCF_CHLAUTH_USERSRC_ERROR, MQIACH_USER_SOURCE);
    // REMOVE only has to identify the record and may leave the user out. ADD and REPLACE need a
    // consistent pair: MQUSRC_MAP, also the default, requires a user id, while MQUSRC_NOACCESS and
    // MQUSRC_CHANNEL forbid one.
    if (action != MQACT_REMOVE) {
        if (r->userSrc == MQUSRC_MAP && r->mcaUser.empty()) return qc_fail(res, MQRCCF_PARM_MISSING, MQCACH_MCA_USER_ID);
        if (r->userSrc != MQUSRC_MAP && !r->mcaUser.empty())
            return qc_fail(res, MQRCCF_WRONG_CHLAUTH_USERSRC, MQCACH_MCA_USER_ID);
    }
    if (r->mcaUser.size() > MQ_USER_ID_LENGTH) return qc_fail(res, MQRCCF_PARM_SYNTAX_ERROR, MQCACH_MCA_USER_ID);
    MQLONG ck = r->checkClient;
    if (ck != MQCHK_AS_Q_MGR && ck != MQCHK_REQUIRED && ck != MQCHK_REQUIRED_ADMIN)
        return qc_fail(res, MQRCCF_CHLAUTH_CHKCLI_ERROR, MQIA_CHECK_CLIENT_BINDING);
    return MQRC_NONE;
}

// The reason is the same for each refusal by the store; the store's own text survives in detail,
// for logs and MQSC replies.
MQLONG store_failure(QcResult* res, const std::string& err)
{
    res->detail = err;
    return qc_fail(res, MQRC_RESOURCE_PROBLEM);
}

MQLONG put_record(QmObjectStore* store, const QcaRecord& r, QcResult* res)
{
    QmObject obj;
    qca_to_object(r, &obj);
    qmobj_stamp(&obj, 0);
    std::string err;
    if (qmobj_put(store, obj, &err)) return store_failure(res, err);
    return MQRC_NONE;
}

// The response parameters of one record, as IBM's Inquire Channel Authentication Records gives them.
void record_params(const QcaRecord& r, std::vector<PcfParam>* out)
{
    out->push_back(pcf_str(MQCACH_CHANNEL_NAME, r.profile));
    out->push_back(pcf_int(MQIACF_CHLAUTH_TYPE, r.type));
    // The list goes out under the same parameter id that SET takes it in, so the two blocking
    // types need different ids here. The mapping types have no list and report their single values
    // instead.
    if (r.type == MQCAUT_BLOCKUSER || r.type == MQCAUT_BLOCKADDR) {
        PcfParam p;
        p.type = MQCFT_STRING_LIST;
        p.id = r.type == MQCAUT_BLOCKUSER ? MQCACH_MCA_USER_ID_LIST : MQCACH_CONNECTION_NAME_LIST;
        p.strs = r.list;
        out->push_back(std::move(p));
    } else {
        if (r.type == MQCAUT_SSLPEERMAP) {
            out->push_back(pcf_str(MQCACH_SSL_PEER_NAME, r.sslPeer));
            out->push_back(pcf_str(MQCACH_SSL_CERT_ISSUER_NAME, r.sslIssuer));
        }
        if (r.type == MQCAUT_USERMAP) out->push_back(pcf_str(MQCACH_CLIENT_USER_ID, r.clntUser));
        if (r.type == MQCAUT_QMGRMAP) out->push_back(pcf_str(MQCA_REMOTE_Q_MGR_NAME, r.qmName));
        out->push_back(pcf_str(MQCACH_CONNECTION_NAME, r.address));
        out->push_back(pcf_int(MQIACH_USER_SOURCE, r.userSrc));
        out->push_back(pcf_str(MQCACH_MCA_USER_ID, r.mcaUser));
        if (r.type == MQCAUT_ADDRESSMAP || r.type == MQCAUT_USERMAP)
            out->push_back(pcf_int(MQIA_CHECK_CLIENT_BINDING, r.checkClient));
    }
    out->push_back(pcf_str(MQCA_CHLAUTH_DESC, r.descr));
    out->push_back(pcf_int(MQIACH_WARNING, r.warn));
    out->push_back(pcf_str(MQCA_ALTERATION_DATE, r.altDate));
    out->push_back(pcf_str(MQCA_ALTERATION_TIME, r.altTime));
}

}  // namespace

MQLONG qc_set_chlauth(QcEnv* env, QcArgs* a, QcResult* res)
{
    MQLONG action = qc_arg_int(a, MQIACF_ACTION, MQACT_ADD);
    if (action != MQACT_ADD && action != MQACT_REPLACE && action != MQACT_REMOVE && action != MQACT_REMOVEALL)
        return qc_fail(res, MQRCCF_CHLAUTH_ACTION_ERROR, MQIACF_ACTION);
    QcaRecord r;
    // All checks on the request's own values end here, before the store is touched. What follows
    // can still refuse, but only by comparing with the stored record.
    if (read_record(a, action, &r, res) != MQRC_NONE) return res->reason;
    std::vector<QcaRecord> all;
    qca_list(env->store, &all);
    if (action == MQACT_REMOVEALL) {
        // The profile is compared as text, not as a pattern: "A.*" removes the records of the
        // profile "A.*" and leaves those of "A.B". The loop walks copies, so deleting from the
        // store does not disturb it. Finding none is still a success.
        for (const QcaRecord& x : all)
            if (x.profile == r.profile && x.type == r.type) qmobj_delete(env->store, MQOT_CHLAUTH, qca_key(x));
        qc_objects_changed(env);
        return MQRC_NONE;
    }
    // The key leaves out the values a SET may change, so the same identity finds the stored record
    // whatever the request says about them.
    std::string key = qca_key(r);
    QmObject found;
    int exists = qmobj_find(env->store, MQOT_CHLAUTH, key, &found) == 0;
    QcaRecord old;
    if (exists) qca_from_object(found, &old);
    MQLONG rc = MQRC_NONE;
    int listed = r.type == MQCAUT_BLOCKUSER || r.type == MQCAUT_BLOCKADDR;
    if (action == MQACT_REMOVE) {
        if (!exists) return qc_fail(res, MQRCCF_CHLAUTH_NOT_FOUND);
        if (listed) {
            std::vector<std::string> kept;
            // Keeps the stored entries that the request does not name. With a, b, c stored,
            // removing b and x keeps a and c and succeeds; removing x alone keeps all three, and
            // the equal sizes mean that nothing was found.
            for (const std::string& e : old.list)
                if (std::find(r.list.begin(), r.list.end(), e) == r.list.end()) kept.push_back(e);
            if (kept.size() == old.list.size()) return qc_fail(res, MQRCCF_CHLAUTH_NOT_FOUND);
            if (!kept.empty()) {
                // Writes back the old record, not r, so its description and warning stay as they
                // were. An emptied list skips this and falls through to the delete below.
                old.list = kept;
                rc = put_record(env->store, old, res);
                qc_objects_changed(env);
                return rc;
            }
        }
        qmobj_delete(env->store, MQOT_CHLAUTH, key);
        qc_objects_changed(env);
        return MQRC_NONE;
    }
    // REPLACE skips this block and stores r as read, so a warning it does not name goes back to
    // MQWARN_NO. Either action creates a record that does not exist yet.
    if (action == MQACT_ADD && exists) {
        if (!listed) return qc_fail(res, MQRCCF_CHLAUTH_ALREADY_EXISTS);
        std::vector<std::string> merged = old.list;
        for (const std::string& e : r.list)
            if (std::find(merged.begin(), merged.end(), e) == merged.end()) merged.push_back(e);
        // read_record has limited the request's list, but the union can still be too long: 200
        // stored and 100 given, 40 of them already present, make 260, over the 256 allowed.
        if (merged.size() > MAX_LIST) return qc_fail(res, MQRCCF_CHLAUTH_MAX_EXCEEDED);
        r.list = merged;
        // Without these two lines the defaults read into r would overwrite the stored description
        // and warning when a request just adds entries.
        if (qc_arg(a, MQCA_CHLAUTH_DESC) == nullptr) r.descr = old.descr;
        if (qc_arg(a, MQIACH_WARNING) == nullptr) r.warn = old.warn;
    }
    rc = put_record(env->store, r, res);
    qc_objects_changed(env);
    return rc;
}

MQLONG qc_inquire_chlauth(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name = qc_arg_str(a, MQCACH_CHANNEL_NAME);
    MQLONG type = qc_arg_int(a, MQIACF_CHLAUTH_TYPE, MQCAUT_ALL);
    MQLONG match = qc_arg_int(a, MQIACH_MATCH, MQMATCH_GENERIC);
    if (!profile_valid(name)) return qc_fail(res, MQRCCF_CHLAUTH_NAME_ERROR, MQCACH_CHANNEL_NAME);
    // MQCAUT_ALL has no row in the table, as it is no type of record, so it must be let through
    // separately.
    if (type != MQCAUT_ALL && type_params(type) == nullptr)
        return qc_fail(res, MQRCCF_CHLAUTH_TYPE_ERROR, MQIACF_CHLAUTH_TYPE);
    if (match != MQMATCH_GENERIC && match != MQMATCH_EXACT && match != MQMATCH_ALL && match != MQMATCH_RUNCHECK)
        return qc_fail(res, MQRCCF_WRONG_CHLAUTH_MATCH, MQIACH_MATCH);
    std::vector<QcaRecord> all;
    qca_list(env->store, &all);
    // Points into all, which must not change from here on.
    std::vector<const QcaRecord*> shown;
    if (match == MQMATCH_RUNCHECK) {
        // The record a connection on this channel from this address with this user would meet.
        std::string address = qc_arg_str(a, MQCACH_CONNECTION_NAME);
        std::string user = qc_arg_str(a, MQCACH_CLIENT_USER_ID);
        // RUNCHECK plays through one real connection, so it needs a full channel name, and it
        // cannot be limited to a type because a record of any type may decide.
        if (name.find('*') != std::string::npos || type != MQCAUT_ALL)
            return qc_fail(res, MQRCCF_CHLAUTH_RUNCHECK_ERROR, MQCACH_CHANNEL_NAME);
        if (address.empty() || !qca_address_valid(address) || address.find_first_of("*-") != std::string::npos)
            return qc_fail(res, MQRCCF_CHLAUTH_RUNCHECK_ERROR, MQCACH_CONNECTION_NAME);
        std::string rule, key;
        // Follows the order of a real connection, where a blocked address is turned away before
        // any mapping. The first matching record in list order is kept.
        for (const QcaRecord& r : all)
            if (r.type == MQCAUT_BLOCKADDR)
                for (const std::string& e : r.list)
                    if (key.empty() && qca_address_match(e, address)) key = qca_key(r);
        if (key.empty()) {
            QcaVerdict v;
            qca_map(env->store, name, address, user, user, &v);
            key = v.key;
            // The block list is tried against the user id after mapping: if "fred" is mapped to
            // "app", it is "app" that counts. A blocking record then replaces the mapping record
            // as the answer; a WARN(YES) one returns 0 and leaves it. A connection the mapping
            // already refused goes no further.
            if (v.reason == MQRC_NONE) {
                std::string bkey;
                if (qca_user_blocked(env->store, name, v.user, &rule, &bkey)) key = bkey;
            }
        }
        for (const QcaRecord& r : all)
            if (!key.empty() && qca_key(r) == key) shown.push_back(&r);
    } else {
        for (const QcaRecord& r : all) {
            if (type != MQCAUT_ALL && r.type != type) continue;
            // The direction of the match differs. GENERIC uses the request's name as the pattern,
            // so "A.*" shows the profile "A.B". ALL uses each stored profile as the pattern, so
            // "A.B" shows "A.B", "A.*" and "*". EXACT compares the text, and "A.*" then shows just
            // the profile "A.*".
            int hit = match == MQMATCH_EXACT ? r.profile == name
                      : match == MQMATCH_ALL ? qca_generic_match(r.profile, name)
                                             : qca_generic_match(name, r.profile);
            if (hit) shown.push_back(&r);
        }
    }
    // Tested before the filter: no matching record is an error, whereas records that the filter
    // then drops leave a successful answer with no objects.
    if (shown.empty()) return qc_fail(res, MQRCCF_CHLAUTH_NOT_FOUND);
    const PcfParam* attrs = qc_arg(a, MQIACF_CHLAUTH_ATTRS);
    for (const QcaRecord* r : shown) {
        QcObject o;
        record_params(*r, &o.params);
        qc_select(attrs, {MQCACH_CHANNEL_NAME, MQIACF_CHLAUTH_TYPE}, &o.params);
        if (!qc_filter_pass(a->filter, o.params)) continue;
        res->objects.push_back(std::move(o));
    }
    return MQRC_NONE;
}
