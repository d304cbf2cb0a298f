// The inquiry commands of the command core: queue manager and its status, queues and their
// status (queue and handle), channels and channel instances, listeners and their status,
// connections, cluster queue managers, namelists, processes, and the name lists. Each answers one object per
// definition or instance found, with IBM's attribute parameters and PCF types; a name that
// matches nothing, or a filter that leaves nothing, is a failure with IBM's reason.
#include "qmgr/engine/cmd_internal.h"
#include "qmgr/engine/engine.h"

#include <algorithm>
#include <map>
#include <unistd.h>

namespace {

// Checks the object name of an inquiry (generic allowed). Returns MQRC_NONE or the reason
// after filling res.
MQLONG check_name(QcArgs* a, MQLONG id, size_t max, std::string* name, QcResult* res)
{
    *name = qc_arg_str(a, id);
    // Length is tested before the characters, so a name that is too long gets the string length
    // reason with its parameter id instead of being answered as an unknown name.
    if (name->size() > max) return qc_fail(res, MQRCCF_CFST_STRING_LENGTH_ERR, id);
    if (!qc_name_valid(*name, max, 1)) return qc_fail(res, MQRC_UNKNOWN_OBJECT_NAME);
    return MQRC_NONE;
}

// Adds obj as one response when it passes the filter, keeping the selected attributes.
void add_object(QcArgs* a, std::vector<PcfParam> params, const PcfParam* attrs,
                std::initializer_list<MQLONG> keep, QcResult* res)
{
    // The filter must run before qc_select cuts the list down, so that it can test an attribute
    // the caller did not ask to have returned.
    if (!qc_filter_pass(a->filter, params)) return;
    qc_select(attrs, keep, &params);
    QcObject o;
    o.params = std::move(params);
    res->objects.push_back(std::move(o));
}

// The reason when nothing was reported: found objects all filtered out, or none found.
MQLONG none_left(QcArgs* a, int found, MQLONG notFound, QcResult* res)
{
    // Callers count found before filtering, which is what makes the two failures distinguishable:
    // with found 3, a filter given and no objects reported, the reason is MQRCCF_NONE_FOUND; with
    // found 0 it is notFound, filter or not.
    if (!res->objects.empty()) return MQRC_NONE;
    return qc_fail(res, found && a->filter ? MQRCCF_NONE_FOUND : notFound);
}

// Overwrites the first parameter with the same id in place, so its position in the response is
// kept, and appends p when there is none. Used after qc_object_params, it lets a computed value
// replace a stored one without the id appearing twice.
void set_param(std::vector<PcfParam>* params, PcfParam p)
{
    for (PcfParam& q : *params)
        if (q.id == p.id) {
            q = std::move(p);
            return;
        }
    params->push_back(std::move(p));
}

// Gives null when the id is absent. The pointer refers into params, so it must not be used after
// that vector is changed or destroyed.
const PcfParam* find_in(const std::vector<PcfParam>& params, MQLONG id) { return pcf_find(params, id); }

// Live counts of the local queues, by name.
struct QueueLive {
    // The zero defaults matter: callers look queues up with operator[], so a queue that has no
    // status row reads as empty and not open.
    MQLONG depth = 0, in = 0, out = 0, uncommitted = 0;
};

// Collects the status rows of all queues matching generic in one call, so that callers can look up
// each queue by name instead of asking again per queue.
std::map<std::string, QueueLive> queue_live(QcEnv* env, const std::string& generic)
{
    std::map<std::string, QueueLive> live;
    std::vector<QmObject> rows;
    qc_status_rows(env, MQSC_STATUS_QUEUE, generic, &rows);
    for (const QmObject& r : rows) {
        // Rows are keyed by name alone; if a name came twice, the later row would replace the
        // counts of the earlier one.
        QueueLive& l = live[r.name];
        auto get = [&](MQLONG sel) {
            auto it = r.ints.find(sel);
            return it == r.ints.end() ? 0 : it->second;
        };
        l.depth = get(MQIA_CURRENT_Q_DEPTH);
        l.in = get(MQIA_OPEN_INPUT_COUNT);
        l.out = get(MQIA_OPEN_OUTPUT_COUNT);
        l.uncommitted = get(MQIACF_UNCOMMITTED_MSGS);
    }
    return live;
}

// Reads an attribute that a definition may lack; def states what its absence means to the caller.
// A queue without MQIA_Q_TYPE, for instance, is taken as MQQT_LOCAL throughout.
MQLONG int_attr(const QmObject& o, MQLONG sel, MQLONG def)
{
    auto it = o.ints.find(sel);
    return it == o.ints.end() ? def : it->second;
}

// Accepts MQQT_CLUSTER as a legal request even though no cluster queues are reported; the caller
// decides how to answer it.
int valid_q_type(MQLONG t)
{
    return t == MQQT_ALL || t == MQQT_LOCAL || t == MQQT_MODEL || t == MQQT_ALIAS || t == MQQT_REMOTE ||
           t == MQQT_CLUSTER;
}

// The directory of the running program, as the installation path.
std::string install_path()
{
    char buf[4096];
    // readlink does not terminate the string, so the returned length is used to build p. A failure
    // gives -1 and leads to an empty path.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string p(buf, static_cast<size_t>(n));
    // Cuts off the program name: "/a/b/prog" gives "/a/b".
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(0, slash);
}

}  // namespace

MQLONG qc_inquire_q_mgr(QcEnv* env, QcArgs* a, QcResult* res)
{
    QmObject qm;
    if (qmobj_find(env->store, MQOT_Q_MGR, env->qmName, &qm)) return qc_fail(res, MQRC_UNKNOWN_OBJECT_NAME);
    std::vector<PcfParam> params;
    qc_object_params(qm, MQCA_Q_MGR_NAME, &params);
    add_object(a, std::move(params), qc_arg(a, MQIACF_Q_MGR_ATTRS), {MQCA_Q_MGR_NAME}, res);
    // The definition was found above, so found is a constant 1: an empty result here can only come
    // from the filter and is answered with MQRCCF_NONE_FOUND.
    return none_left(a, 1, MQRC_UNKNOWN_OBJECT_NAME, res);
}

MQLONG qc_inquire_q_mgr_status(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::vector<QmObject> rows;
    // The rows are asked for by this queue manager's own name, and the first one alone is used for
    // the answer.
    qc_status_rows(env, MQSC_STATUS_QMGR, env->qmName, &rows);
    if (rows.empty()) return qc_fail(res, MQRCCF_Q_MGR_STATUS_NOT_FOUND);
    std::vector<PcfParam> params;
    qc_object_params(rows[0], MQCA_Q_MGR_NAME, &params);
    // The services object may be null. Both the command server and the channel initiator are then
    // reported as stopped.
    MQLONG cmdserv = env->services ? env->services->cmdserver_status() : MQSVC_STATUS_STOPPED;
    set_param(&params, pcf_int(MQIACF_CMD_SERVER_STATUS, cmdserv));
    // The channel initiator is not asked for its state: it counts as running whenever the services
    // object exists.
    set_param(&params, pcf_int(MQIACF_CHINIT_STATUS, env->services ? MQSVC_STATUS_RUNNING : MQSVC_STATUS_STOPPED));
    set_param(&params, pcf_str(MQCA_INSTALLATION_NAME, "Installation1"));
    set_param(&params, pcf_str(MQCA_INSTALLATION_DESC, ""));
    set_param(&params, pcf_str(MQCA_INSTALLATION_PATH, install_path()));
    set_param(&params, pcf_int(MQIACF_LDAP_CONNECTION_STATUS, 0));
    add_object(a, std::move(params), qc_arg(a, MQIACF_Q_MGR_STATUS_ATTRS), {MQCA_Q_MGR_NAME, MQIACF_Q_MGR_STATUS},
               res);
    return none_left(a, 1, MQRCCF_Q_MGR_STATUS_NOT_FOUND, res);
}

MQLONG qc_inquire_q(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    // check_name has already stored the failure in res, so its reason is passed on unchanged. The
    // other inquiries that take a name do the same.
    if (check_name(a, MQCA_Q_NAME, MQ_Q_NAME_LENGTH, &name, res)) return res->reason;
    MQLONG qtype = qc_arg_int(a, MQIA_Q_TYPE, MQQT_ALL);
    if (!valid_q_type(qtype)) return qc_fail(res, MQRCCF_Q_TYPE_ERROR, MQIA_Q_TYPE);
    // This queue manager belongs to no cluster: there are no cluster queues to report.
    if (qtype == MQQT_CLUSTER) return qc_fail(res, MQRC_UNKNOWN_OBJECT_NAME);
    std::vector<QmObject> objs;
    qmobj_list(env->store, MQOT_Q, name, &objs);
    // Fetched once with the same name pattern as the definitions, so the loop below needs just a
    // map lookup per local queue for its open counts.
    std::map<std::string, QueueLive> live = queue_live(env, name);
    const PcfParam* attrs = qc_arg(a, MQIACF_Q_ATTRS);
    int found = 0;
    for (const QmObject& o : objs) {
        MQLONG t = int_attr(o, MQIA_Q_TYPE, MQQT_LOCAL);
        if (qtype != MQQT_ALL && t != qtype) continue;
        // Counted after the type check but before the filter. A queue of another type is thus
        // treated as not existing, while one dropped by the filter leads to MQRCCF_NONE_FOUND.
        found++;
        std::vector<PcfParam> params;
        qc_object_params(o, MQCA_Q_NAME, &params);
        // Live values are put over the definition for local queues alone; other types are reported
        // as they are stored. This has to happen before add_object, or a filter on depth or open
        // counts would not see the live numbers.
        if (t == MQQT_LOCAL) {
            QueueLive l = live[o.name];
            // The depth hook removes expired messages first, as a get would.
            set_param(&params, pcf_int(MQIA_CURRENT_Q_DEPTH, qc_queue_depth(env, o.name)));
            set_param(&params, pcf_int(MQIA_OPEN_INPUT_COUNT, l.in));
            set_param(&params, pcf_int(MQIA_OPEN_OUTPUT_COUNT, l.out));
        }
        add_object(a, std::move(params), attrs, {MQCA_Q_NAME, MQIA_Q_TYPE}, res);
    }
    return none_left(a, found, MQRC_UNKNOWN_OBJECT_NAME, res);
}

// Answers with a single object holding two parallel lists, where the type at index i belongs to
// the name at index i. Unlike qc_inquire_q, it does not consult the filter, and when nothing
// matches it succeeds with empty lists.
MQLONG qc_inquire_q_names(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    if (check_name(a, MQCA_Q_NAME, MQ_Q_NAME_LENGTH, &name, res)) return res->reason;
    MQLONG qtype = qc_arg_int(a, MQIA_Q_TYPE, MQQT_ALL);
    if (!valid_q_type(qtype)) return qc_fail(res, MQRCCF_Q_TYPE_ERROR, MQIA_Q_TYPE);
    std::vector<QmObject> objs;
    qmobj_list(env->store, MQOT_Q, name, &objs);
    PcfParam names;
    names.type = MQCFT_STRING_LIST;
    names.id = MQCACF_Q_NAMES;
    names.ccsid = 1208;
    PcfParam types = pcf_ilist(MQIACF_Q_TYPES, {});
    for (const QmObject& o : objs) {
        MQLONG t = int_attr(o, MQIA_Q_TYPE, MQQT_LOCAL);
        if (qtype != MQQT_ALL && t != qtype) continue;
        // Both lists must grow together, after the same type check, or names and types would no
        // longer line up.
        names.strs.push_back(o.name);
        types.list.push_back(t);
    }
    QcObject obj;
    obj.params.push_back(std::move(names));
    obj.params.push_back(std::move(types));
    res->objects.push_back(std::move(obj));
    return MQRC_NONE;
}

// Works in one of two forms. The queue form gives one response per local queue, from the status
// rows; the handle form walks the live connections and gives one response per open handle on those
// queues.
MQLONG qc_inquire_q_status(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    if (check_name(a, MQCA_Q_NAME, MQ_Q_NAME_LENGTH, &name, res)) return res->reason;
    MQLONG stype = qc_arg_int(a, MQIACF_Q_STATUS_TYPE, MQIACF_Q_STATUS);
    if (stype != MQIACF_Q_STATUS && stype != MQIACF_Q_HANDLE)
        return qc_fail(res, MQRCCF_PARM_VALUE_ERROR, MQIACF_Q_STATUS_TYPE);
    // The open type is checked in both forms, so a bad value fails the command even for queue
    // status, where it selects nothing.
    MQLONG openType = qc_arg_int(a, MQIACF_OPEN_TYPE, MQQSOT_ALL);
    if (openType != MQQSOT_ALL && openType != MQQSOT_INPUT && openType != MQQSOT_OUTPUT)
        return qc_fail(res, MQRCCF_PARM_VALUE_ERROR, MQIACF_OPEN_TYPE);
    std::vector<QmObject> objs;
    std::vector<const QmObject*> locals;
    // locals holds pointers into objs, so objs must stay unchanged for as long as locals is used.
    // On success there is at least one local queue.
    if (qc_local_queues(env, name, &objs, &locals, res)) return res->reason;
    const PcfParam* attrs = qc_arg(a, MQIACF_Q_STATUS_ATTRS);
    if (stype == MQIACF_Q_STATUS) {
        std::map<std::string, QueueLive> live = queue_live(env, name);
        // Starts as off, so monitoring counts as off if the store supplies no value for the queue
        // manager.
        MQLONG qmMonq = MQMON_OFF;
        qmobj_get_int(env->store, MQOT_Q_MGR, env->qmName, MQIA_MONITORING_Q, &qmMonq);
        for (const QmObject* o : locals) {
            QueueLive l = live[o->name];
            MQLONG monq = int_attr(*o, MQIA_MONITORING_Q, MQMON_Q_MGR);
            // A queue set to MQMON_Q_MGR takes over the queue manager's setting; any other value
            // stands by itself. With the queue at MQMON_Q_MGR and the manager at MQMON_LOW the
            // effective value is MQMON_LOW; with the queue at MQMON_OFF it stays off whatever the
            // manager says.
            MQLONG effective = monq == MQMON_Q_MGR ? qmMonq : monq;
            // MQMON_Q_MGR can still be the effective value if the queue manager itself holds it.
            // It names no level, so it counts as not monitored.
            int monitored = effective != MQMON_OFF && effective != MQMON_NONE && effective != MQMON_Q_MGR;
            std::vector<PcfParam> p;
            p.push_back(pcf_str(MQCA_Q_NAME, o->name));
            p.push_back(pcf_int(MQIACF_Q_STATUS_TYPE, MQIACF_Q_STATUS));
            // This depth comes from the same status rows as the open and uncommitted counts,
            // whereas qc_inquire_q asks qc_queue_depth for each queue.
            p.push_back(pcf_int(MQIA_CURRENT_Q_DEPTH, l.depth));
            p.push_back(pcf_int(MQIA_OPEN_INPUT_COUNT, l.in));
            p.push_back(pcf_int(MQIA_OPEN_OUTPUT_COUNT, l.out));
            p.push_back(pcf_int(MQIACF_UNCOMMITTED_MSGS, l.uncommitted));
            p.push_back(pcf_str(MQCACF_LAST_GET_DATE, ""));
            p.push_back(pcf_str(MQCACF_LAST_GET_TIME, ""));
            p.push_back(pcf_str(MQCACF_LAST_PUT_DATE, ""));
            p.push_back(pcf_str(MQCACF_LAST_PUT_TIME, ""));
            // Reports the queue's own setting, not the effective one, so MQMON_Q_MGR stays visible
            // to the caller.
            p.push_back(pcf_int(MQIA_MONITORING_Q, monq));
            // Without monitoring IBM answers -1 ("no data"). Times on the queue are not
            // measured here, so QTIME has no data either way.
            p.push_back(pcf_int(MQIACF_OLDEST_MSG_AGE, monitored ? qc_oldest_msg_age(env->mgr, o->name) : -1));
            p.push_back(pcf_ilist(MQIACF_Q_TIME_INDICATOR, {-1, -1}));
            add_object(a, std::move(p), attrs, {MQCA_Q_NAME, MQIACF_Q_STATUS_TYPE}, res);
        }
        // qc_local_queues guaranteed at least one queue, hence the constant 1: with no response
        // left, the filter removed them all.
        return none_left(a, 1, MQRC_UNKNOWN_OBJECT_NAME, res);
    }
    std::vector<QcLiveConn> conns;
    if (MQLONG rc = qc_live_connections(env->mgr, &conns)) return qc_fail(res, rc);
    int found = 0;
    for (const QcLiveConn& c : conns) {
        for (size_t i = 0; i < c.handles.size(); i++) {
            // handles and handleQueues run in parallel: entry i of one describes the same open
            // handle as entry i of the other.
            const std::string& q = c.handleQueues[i];
            int isLocal = 0;
            // Keeps just the handles on the local queues selected by name; a handle on anything
            // else is passed over and not counted.
            for (const QmObject* o : locals) isLocal |= o->name == q;
            if (!isLocal) continue;
            const std::vector<PcfParam>& h = c.handles[i];
            MQLONG opts = static_cast<MQLONG>(find_in(h, MQIACF_OPEN_OPTIONS)->value);
            // Any of the three input options makes the handle an input handle. Browsing is not
            // among them, so a handle open for browse alone is reported for MQQSOT_ALL but for
            // neither MQQSOT_INPUT nor MQQSOT_OUTPUT.
            int input = (opts & (MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE)) != 0;
            int output = (opts & MQOO_OUTPUT) != 0;
            // The two tests are independent, so a handle open for both input and output is
            // reported under either open type.
            if ((openType == MQQSOT_INPUT && !input) || (openType == MQQSOT_OUTPUT && !output)) continue;
            found++;
            std::vector<PcfParam> p;
            p.push_back(pcf_str(MQCA_Q_NAME, q));
            p.push_back(pcf_int(MQIACF_Q_STATUS_TYPE, MQIACF_Q_HANDLE));
            // The application, channel and unit of work details belong to the connection and are
            // repeated in each of its handle responses. Those the connection does not carry are
            // left out, not sent empty.
            for (MQLONG id : {MQCACF_APPL_TAG, MQIA_APPL_TYPE, MQCACF_APPL_DESC, MQCACH_CHANNEL_NAME,
                              MQCACH_CONNECTION_NAME, MQIACF_PROCESS_ID, MQIACF_THREAD_ID, MQCACF_USER_IDENTIFIER,
                              MQBACF_EXTERNAL_UOW_ID, MQBACF_Q_MGR_UOW_ID, MQIACF_UOW_TYPE})
                if (const PcfParam* v = find_in(c.conn, id)) p.push_back(*v);
            for (MQLONG id : {MQIACF_ASYNC_STATE, MQIACF_HANDLE_STATE, MQIACF_OPEN_OPTIONS})
                if (const PcfParam* v = find_in(h, id)) p.push_back(*v);
            // Exclusive is tested first, then any other input. A handle opened with
            // MQOO_INPUT_AS_Q_DEF alone has input 1 and no exclusive bit, so it is answered as
            // MQQSO_SHARED; one with only MQOO_OUTPUT gives MQQSO_NO.
            MQLONG inType = (opts & MQOO_INPUT_EXCLUSIVE) ? MQQSO_EXCLUSIVE : input ? MQQSO_SHARED : MQQSO_NO;
            p.push_back(pcf_int(MQIACF_OPEN_INPUT_TYPE, inType));
            p.push_back(pcf_int(MQIACF_OPEN_OUTPUT, output ? MQQSO_YES : MQQSO_NO));
            p.push_back(pcf_int(MQIACF_OPEN_BROWSE, (opts & MQOO_BROWSE) ? MQQSO_YES : MQQSO_NO));
            p.push_back(pcf_int(MQIACF_OPEN_INQUIRE, (opts & MQOO_INQUIRE) ? MQQSO_YES : MQQSO_NO));
            p.push_back(pcf_int(MQIACF_OPEN_SET, (opts & MQOO_SET) ? MQQSO_YES : MQQSO_NO));
            add_object(a, std::move(p), attrs, {MQCA_Q_NAME, MQIACF_Q_STATUS_TYPE}, res);
        }
    }
    // Both cases lead to the same reason here: a queue that exists but is not open by anyone is
    // also MQRCCF_NONE_FOUND.
    return none_left(a, found, MQRCCF_NONE_FOUND, res);
}

MQLONG qc_inquire_channel(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    if (check_name(a, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, &name, res)) return res->reason;
    MQLONG ctype = qc_arg_int(a, MQIACH_CHANNEL_TYPE, MQCHT_ALL);
    std::vector<QmObject> objs;
    qmobj_list(env->store, MQOT_CHANNEL, name, &objs);
    const PcfParam* attrs = qc_arg(a, MQIACF_CHANNEL_ATTRS);
    int found = 0;
    for (const QmObject& o : objs) {
        // The requested type is not checked against a list of known ones; an unknown value simply
        // matches no channel and ends in MQRCCF_CHANNEL_NOT_FOUND. A definition without a type
        // reads as 0.
        if (ctype != MQCHT_ALL && int_attr(o, MQIACH_CHANNEL_TYPE, 0) != ctype) continue;
        found++;
        std::vector<PcfParam> params;
        qc_object_params(o, MQCACH_CHANNEL_NAME, &params);
        add_object(a, std::move(params), attrs, {MQCACH_CHANNEL_NAME, MQIACH_CHANNEL_TYPE}, res);
    }
    return none_left(a, found, MQRCCF_CHANNEL_NOT_FOUND, res);
}

// Built like qc_inquire_q_names: one object with parallel name and type lists, no filter, and
// success with empty lists when no channel matches.
MQLONG qc_inquire_channel_names(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    if (check_name(a, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, &name, res)) return res->reason;
    MQLONG ctype = qc_arg_int(a, MQIACH_CHANNEL_TYPE, MQCHT_ALL);
    std::vector<QmObject> objs;
    qmobj_list(env->store, MQOT_CHANNEL, name, &objs);
    PcfParam names;
    names.type = MQCFT_STRING_LIST;
    names.id = MQCACH_CHANNEL_NAMES;
    names.ccsid = 1208;
    PcfParam types = pcf_ilist(MQIACH_CHANNEL_TYPES, {});
    for (const QmObject& o : objs) {
        MQLONG t = int_attr(o, MQIACH_CHANNEL_TYPE, 0);
        if (ctype != MQCHT_ALL && t != ctype) continue;
        names.strs.push_back(o.name);
        types.list.push_back(t);
    }
    QcObject obj;
    obj.params.push_back(std::move(names));
    obj.params.push_back(std::move(types));
    res->objects.push_back(std::move(obj));
    return MQRC_NONE;
}

MQLONG qc_inquire_channel_status(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    if (check_name(a, MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH, &name, res)) return res->reason;
    MQLONG itype = qc_arg_int(a, MQIACH_CHANNEL_INSTANCE_TYPE, MQOT_CURRENT_CHANNEL);
    if (itype != MQOT_CURRENT_CHANNEL && itype != MQOT_SAVED_CHANNEL && itype != MQOT_SHORT_CHANNEL)
        return qc_fail(res, MQRCCF_PARM_VALUE_ERROR, MQIACH_CHANNEL_INSTANCE_TYPE);
    // An empty connection name or transmission queue name means no restriction. Otherwise the text
    // must be equal, with no generic matching.
    std::string connName = qc_arg_str(a, MQCACH_CONNECTION_NAME);
    std::string xmitq = qc_arg_str(a, MQCACH_XMIT_Q_NAME);
    // Saved status belongs to message channels, which keep it at the end of each batch;
    // SVRCONN instances have none.
    std::vector<QmObject> rows;
    // Current and short status are both served from the running instances. Without services
    // neither source is read, rows stays empty and the answer is MQRCCF_CHL_STATUS_NOT_FOUND.
    if (itype != MQOT_SAVED_CHANNEL && env->services)
        if (MQLONG rc = env->services->channel_rows(name, &rows)) return qc_fail(res, rc);
    if (itype == MQOT_SAVED_CHANNEL && env->services)
        if (MQLONG rc = env->services->channel_saved_rows(name, &rows)) return qc_fail(res, rc);
    const PcfParam* attrs = qc_arg(a, MQIACH_CHANNEL_INSTANCE_ATTRS);
    int found = 0;
    for (const QmObject& r : rows) {
        auto cn = r.strs.find(MQCACH_CONNECTION_NAME);
        // A row lacking the attribute cannot satisfy a request that names it, so it is dropped
        // just like one with a different value.
        if (!connName.empty() && (cn == r.strs.end() || cn->second != connName)) continue;
        auto xq = r.strs.find(MQCACH_XMIT_Q_NAME);
        if (!xmitq.empty() && (xq == r.strs.end() || xq->second != xmitq)) continue;
        found++;
        std::vector<PcfParam> p;
        qc_object_params(r, MQCACH_CHANNEL_NAME, &p);
        // Set from the request and not from the row, so that the response names the kind of status
        // that was asked for.
        set_param(&p, pcf_int(MQIACH_CHANNEL_INSTANCE_TYPE, itype));
        // Fills in attributes the row does not carry, leaving present ones alone. They are added
        // before add_object so that a filter can test them and the selection can return them.
        for (PcfParam d : {pcf_str(MQCACH_XMIT_Q_NAME, ""), pcf_str(MQCA_REMOTE_Q_MGR_NAME, ""),
                           pcf_int(MQIACH_STOP_REQUESTED, MQCHSR_STOP_NOT_REQUESTED),
                           pcf_int(MQIACH_MCA_STATUS, MQMCAS_RUNNING), pcf_int(MQIACH_INDOUBT_STATUS, MQCHIDS_NOT_INDOUBT),
                           pcf_str(MQCACH_REMOTE_APPL_TAG, "")})
            if (!find_in(p, d.id)) p.push_back(d);
        add_object(a, std::move(p), attrs,
                   {MQCACH_CHANNEL_NAME, MQIACH_CHANNEL_TYPE, MQIACH_CHANNEL_INSTANCE_TYPE, MQCACH_CONNECTION_NAME,
                    MQIACH_CHANNEL_STATUS, MQCACH_XMIT_Q_NAME, MQCA_REMOTE_Q_MGR_NAME},
                   res);
    }
    if (res->objects.empty()) return qc_fail(res, found && a->filter ? MQRCCF_NONE_FOUND : MQRCCF_CHL_STATUS_NOT_FOUND);
    return MQRC_NONE;
}

MQLONG qc_inquire_listener(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    if (check_name(a, MQCACH_LISTENER_NAME, MQ_LISTENER_NAME_LENGTH, &name, res)) return res->reason;
    MQLONG trp = qc_arg_int(a, MQIACH_XMIT_PROTOCOL_TYPE, 0);
    std::vector<QmObject> objs;
    qmobj_list(env->store, MQOT_LISTENER, name, &objs);
    const PcfParam* attrs = qc_arg(a, MQIACF_LISTENER_ATTRS);
    int found = 0;
    for (const QmObject& o : objs) {
        // A protocol of 0, the default when the parameter is absent, means any. A definition that
        // stores no protocol counts as TCP.
        if (trp && int_attr(o, MQIACH_XMIT_PROTOCOL_TYPE, MQXPT_TCP) != trp) continue;
        found++;
        std::vector<PcfParam> params;
        qc_object_params(o, MQCACH_LISTENER_NAME, &params);
        add_object(a, std::move(params), attrs, {MQCACH_LISTENER_NAME}, res);
    }
    return none_left(a, found, MQRC_UNKNOWN_OBJECT_NAME, res);
}

MQLONG qc_inquire_listener_status(QcEnv* env, QcArgs* a, QcResult* res)
{
    std::string name;
    if (check_name(a, MQCACH_LISTENER_NAME, MQ_LISTENER_NAME_LENGTH, &name, res)) return res->reason;
    std::vector<QmObject> rows;
    // Without services there are no running listeners, so rows stays empty and the status is
    // answered as not found.
    if (env->services)
        if (MQLONG rc = env->services->listener_rows(name, &rows)) return qc_fail(res, rc);
    const PcfParam* attrs = qc_arg(a, MQIACF_LISTENER_STATUS_ATTRS);
    for (const QmObject& r : rows) {
        // The definition's attributes first, the running instance's over them.
        QmObject merged;
        // The result is not tested, so a running instance is reported even if no definition is
        // found under its name; for that reason the name is set from the row next.
        qmobj_find(env->store, MQOT_LISTENER, r.name, &merged);
        merged.name = r.name;
        for (const auto& [k, v] : r.ints) merged.ints[k] = v;
        for (const auto& [k, v] : r.strs) merged.strs[k] = v;
        // These tell when the definition was altered, not anything about the running instance, so
        // they are taken out after the merge.
        merged.strs.erase(MQCA_ALTERATION_DATE);
        merged.strs.erase(MQCA_ALTERATION_TIME);
        std::vector<PcfParam> p;
        qc_object_params(merged, MQCACH_LISTENER_NAME, &p);
        add_object(a, std::move(p), attrs, {MQCACH_LISTENER_NAME}, res);
    }
    if (res->objects.empty()) return qc_fail(res, !rows.empty() && a->filter ? MQRCCF_NONE_FOUND : MQRCCF_LSTR_STATUS_NOT_FOUND);
    return MQRC_NONE;
}

// Selects by a full connection id, by a leading part of one, or both, in which case a connection
// must satisfy both. The information type then decides whether its own attributes, its handles or
// both are returned.
MQLONG qc_inquire_connection(QcEnv* env, QcArgs* a, QcResult* res)
{
    const PcfParam* generic = qc_arg(a, MQBACF_GENERIC_CONNECTION_ID);
    const PcfParam* exact = qc_arg(a, MQBACF_CONNECTION_ID);
    // The generic id is a prefix and may be shorter than a full id, but not longer; the exact one
    // must have the full length.
    if (generic && generic->bytes.size() > MQ_CONNECTION_ID_LENGTH)
        return qc_fail(res, MQRCCF_CFBS_STRING_LENGTH_ERR, MQBACF_GENERIC_CONNECTION_ID);
    if (exact && exact->bytes.size() != MQ_CONNECTION_ID_LENGTH)
        return qc_fail(res, MQRCCF_CONNECTION_ID_ERROR, MQBACF_CONNECTION_ID);
    MQLONG info = qc_arg_int(a, MQIACF_CONN_INFO_TYPE, MQIACF_CONN_INFO_CONN);
    if (info != MQIACF_CONN_INFO_CONN && info != MQIACF_CONN_INFO_HANDLE && info != MQIACF_CONN_INFO_ALL)
        return qc_fail(res, MQRCCF_PARM_VALUE_ERROR, MQIACF_CONN_INFO_TYPE);
    std::vector<QcLiveConn> conns;
    if (MQLONG rc = qc_live_connections(env->mgr, &conns)) return qc_fail(res, rc);
    const PcfParam* attrs = qc_arg(a, MQIACF_CONNECTION_ATTRS);
    int found = 0;
    for (const QcLiveConn& c : conns) {
        if (exact && exact->bytes != c.id) continue;
        if (generic && !generic->bytes.empty() &&
            (generic->bytes.size() > c.id.size() || !std::equal(generic->bytes.begin(), generic->bytes.end(), c.id.begin())))
            continue;
        // Counted before the filter, so that an exact id that exists but is filtered out is not
        // reported as a wrong id.
        found++;
        // A filter may name a connection attribute (APPLTAG) also for handle responses.
        if (!qc_filter_pass(a->filter, c.conn)) {
            // If the connection itself fails the filter, one passing handle is enough to admit it.
            // The connection is then reported with all its handles, including those that would
            // fail the filter alone.
            int onHandle = 0;
            for (const auto& h : c.handles) onHandle |= qc_filter_pass(a->filter, h);
            if (!onHandle) continue;
        }
        // The filter has been decided for the connection as a whole. Without clearing it in this
        // copy, add_object would apply it again to each part and drop, for example, the handles
        // when the filter names an attribute only the connection has.
        QcArgs noFilter = *a;
        noFilter.filter = nullptr;
        // With MQIACF_CONN_INFO_ALL the connection's own response comes first, followed by one for
        // each of its handles.
        if (info == MQIACF_CONN_INFO_CONN || info == MQIACF_CONN_INFO_ALL)
            add_object(&noFilter, c.conn, attrs, {MQBACF_CONNECTION_ID, MQIACF_CONN_INFO_TYPE}, res);
        if (info == MQIACF_CONN_INFO_HANDLE || info == MQIACF_CONN_INFO_ALL)
            for (const auto& h : c.handles)
                add_object(&noFilter, h, attrs,
                           {MQBACF_CONNECTION_ID, MQIACF_CONN_INFO_TYPE, MQCACF_OBJECT_NAME, MQIACF_OBJECT_TYPE}, res);
    }
    // Only an exact id that matched no connection is an id error. An existing connection asked for
    // its handles while it has none open gives MQRCCF_NONE_FOUND.
    if (res->objects.empty()) return qc_fail(res, exact && !found ? MQRCCF_CONNECTION_ID_ERROR : MQRCCF_NONE_FOUND);
    return MQRC_NONE;
}

MQLONG qc_inquire_cluster_q_mgr(QcEnv*, QcArgs* a, QcResult* res)
{
    std::string name;
    // The name is still checked, so one that is too long gets its own reason before the fixed
    // answer below.
    if (check_name(a, MQCA_CLUSTER_Q_MGR_NAME, MQ_Q_MGR_NAME_LENGTH, &name, res)) return res->reason;
    // This queue manager belongs to no cluster and knows no cluster queue managers.
    return qc_fail(res, MQRC_UNKNOWN_OBJECT_NAME);
}

namespace {

// Definitions without live state or subtypes, inquired alike.
struct QcNamedType {
    // Either command leads to the same entry, so the attribute inquiry and the names inquiry share
    // one description of the type.
    MQLONG inquire, names;  // the commands
    MQLONG type;
    MQLONG nameId, attrsId, namesId;
    size_t maxName;
};

// The last entry, with type 0, ends the search in named_of and must stay last; a new type goes
// before it.
const QcNamedType NAMED[] = {
    {MQCMD_INQUIRE_NAMELIST, MQCMD_INQUIRE_NAMELIST_NAMES, MQOT_NAMELIST, MQCA_NAMELIST_NAME, MQIACF_NAMELIST_ATTRS,
     MQCACF_NAMELIST_NAMES, MQ_NAMELIST_NAME_LENGTH},
    {MQCMD_INQUIRE_PROCESS, MQCMD_INQUIRE_PROCESS_NAMES, MQOT_PROCESS, MQCA_PROCESS_NAME, MQIACF_PROCESS_ATTRS,
     MQCACF_PROCESS_NAMES, MQ_PROCESS_NAME_LENGTH},
    {0, 0, 0, 0, 0, 0, 0},
};

// Linear search by either command. It does not return null: an unlisted command yields the closing
// all-zero entry, so the callers rely on being reached only for commands in the table.
const QcNamedType* named_of(MQLONG command)
{
    const QcNamedType* t = NAMED;
    while (t->type && t->inquire != command && t->names != command) t++;
    return t;
}

}  // namespace

MQLONG qc_inquire_named(QcEnv* env, QcArgs* a, QcResult* res)
{
    const QcNamedType* t = named_of(a->cmd->command);
    std::string name;
    if (check_name(a, t->nameId, t->maxName, &name, res)) return res->reason;
    std::vector<QmObject> objs;
    qmobj_list(env->store, t->type, name, &objs);
    for (const QmObject& o : objs) {
        std::vector<PcfParam> params;
        qc_object_params(o, t->nameId, &params);
        add_object(a, std::move(params), qc_arg(a, t->attrsId), {t->nameId}, res);
    }
    // The size is reduced to 0 or 1, which is enough, since none_left only asks whether anything
    // was found.
    return none_left(a, !objs.empty(), MQRC_UNKNOWN_OBJECT_NAME, res);
}

// Returns a single object with one list of names, without a type list because all entries are of
// one type. As with the other name lists, no match is a success with an empty list and the filter
// is not consulted.
MQLONG qc_inquire_named_names(QcEnv* env, QcArgs* a, QcResult* res)
{
    const QcNamedType* t = named_of(a->cmd->command);
    std::string name;
    if (check_name(a, t->nameId, t->maxName, &name, res)) return res->reason;
    std::vector<QmObject> objs;
    qmobj_list(env->store, t->type, name, &objs);
    PcfParam names;
    names.type = MQCFT_STRING_LIST;
    names.id = t->namesId;
    names.ccsid = 1208;
    for (const QmObject& o : objs) names.strs.push_back(o.name);
    QcObject obj;
    obj.params.push_back(std::move(names));
    res->objects.push_back(std::move(obj));
    return MQRC_NONE;
}

// Lists the matching queues of every type into objs and points locals at the local ones among
// them. The caller owns both vectors and must not change objs while it uses locals.
MQLONG qc_local_queues(QcEnv* env, const std::string& name, std::vector<QmObject>* objs,
                       std::vector<const QmObject*>* locals, QcResult* res)
{
    qmobj_list(env->store, MQOT_Q, name, objs);
    locals->clear();
    for (const QmObject& o : *objs)
        if (int_attr(o, MQIA_Q_TYPE, MQQT_LOCAL) == MQQT_LOCAL) locals->push_back(&o);
    if (!locals->empty()) return MQRC_NONE;
    // An exact name that exists as another type, such as an alias, is answered with
    // MQRCCF_Q_WRONG_TYPE. A generic name like "A.*" that matches only aliases is answered as an
    // unknown name, as is a name that matches nothing.
    int isGeneric = !name.empty() && name.back() == '*';
    return qc_fail(res, !isGeneric && !objs->empty() ? MQRCCF_Q_WRONG_TYPE : MQRC_UNKNOWN_OBJECT_NAME);
}
