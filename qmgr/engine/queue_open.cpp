// MQOPEN and MQCLOSE: name resolution (local, alias, remote and model queues, queue manager
// aliases by transmission queue, namelists, processes, the queue manager), dynamic queues,
// distribution lists, shared and exclusive input, and the handle table.
#include "qmgr/engine/engine_internal.h"

#include <cstdio>

// Every MQOO_* option this queue manager knows.
static const MQLONG MQOO_KNOWN =
    MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE | MQOO_BROWSE | MQOO_OUTPUT |
    MQOO_INQUIRE | MQOO_SET | MQOO_SAVE_ALL_CONTEXT | MQOO_PASS_IDENTITY_CONTEXT |
    MQOO_PASS_ALL_CONTEXT | MQOO_SET_IDENTITY_CONTEXT | MQOO_SET_ALL_CONTEXT |
    MQOO_ALTERNATE_USER_AUTHORITY | MQOO_FAIL_IF_QUIESCING | MQOO_BIND_ON_OPEN |
    MQOO_BIND_NOT_FIXED | MQOO_BIND_ON_GROUP | MQOO_RESOLVE_NAMES | MQOO_CO_OP |
    MQOO_RESOLVE_LOCAL_Q | MQOO_NO_READ_AHEAD | MQOO_READ_AHEAD | MQOO_NO_MULTICAST;
static const MQLONG MQOO_INPUT_ANY = MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE;
static const MQLONG MQOO_CONTEXT_OUT = MQOO_PASS_IDENTITY_CONTEXT | MQOO_PASS_ALL_CONTEXT |
                                       MQOO_SET_IDENTITY_CONTEXT | MQOO_SET_ALL_CONTEXT;
// Options that do not say what the handle is for.
static const MQLONG MQOO_MODIFIERS = MQOO_ALTERNATE_USER_AUTHORITY | MQOO_FAIL_IF_QUIESCING |
                                     MQOO_BIND_ON_OPEN | MQOO_BIND_NOT_FIXED | MQOO_BIND_ON_GROUP |
                                     MQOO_RESOLVE_NAMES | MQOO_RESOLVE_LOCAL_Q | MQOO_NO_READ_AHEAD |
                                     MQOO_READ_AHEAD | MQOO_NO_MULTICAST | MQOO_CO_OP;

// Checks the combination of open options. Returns MQRC_NONE or MQRC_OPTIONS_ERROR.
static MQLONG check_open_options(MQLONG o)
{
    if (o & ~MQOO_KNOWN) return MQRC_OPTIONS_ERROR;
    int inputs = !!(o & MQOO_INPUT_AS_Q_DEF) + !!(o & MQOO_INPUT_SHARED) +
                 !!(o & MQOO_INPUT_EXCLUSIVE);
    if (inputs > 1) return MQRC_OPTIONS_ERROR;
    if ((o & MQOO_READ_AHEAD) && (o & MQOO_NO_READ_AHEAD)) return MQRC_OPTIONS_ERROR;
    int binds = !!(o & MQOO_BIND_ON_OPEN) + !!(o & MQOO_BIND_NOT_FIXED) + !!(o & MQOO_BIND_ON_GROUP);
    if (binds > 1) return MQRC_OPTIONS_ERROR;
    if ((o & MQOO_SAVE_ALL_CONTEXT) && !(o & MQOO_INPUT_ANY)) return MQRC_OPTIONS_ERROR;
    if ((o & MQOO_CONTEXT_OUT) && !(o & MQOO_OUTPUT)) return MQRC_OPTIONS_ERROR;
    if ((o & MQOO_CO_OP) && !(o & MQOO_BROWSE)) return MQRC_OPTIONS_ERROR;
    if ((o & MQOO_NO_MULTICAST) && !(o & MQOO_OUTPUT)) return MQRC_OPTIONS_ERROR;
    // Something to open for: an access option, or a bind option (which is enough alone).
    if (!(o & (MQOO_INPUT_ANY | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE | MQOO_SET |
               MQOO_BIND_ON_OPEN | MQOO_BIND_NOT_FIXED | MQOO_BIND_ON_GROUP)))
        return MQRC_OPTIONS_ERROR;
    return MQRC_NONE;
}

// Finds the transmission queue for messages to queue manager rqm (explicit xmitq first).
// Returns MQRC_NONE and fills d->q, or a reason.
static MQLONG resolve_xmitq(QeManager* mgr, const std::string& xmitq, const std::string& rqm,
                            QeDest* d)
{
    std::string name = xmitq;
    if (name.empty()) {
        MQLONG qt;
        if (qmobj_get_int(mgr->store, MQOT_Q, rqm, MQIA_Q_TYPE, &qt) == 0 && qt == MQQT_LOCAL)
            name = rqm;
    }
    if (name.empty()) {
        qe_mgr_refresh(mgr);
        std::lock_guard<std::mutex> lock(mgr->amu);
        name = mgr->defXmitQ;
    }
    if (name.empty()) return xmitq.empty() ? MQRC_UNKNOWN_REMOTE_Q_MGR : MQRC_UNKNOWN_XMIT_Q;
    std::shared_ptr<QeQueue> q = qe_queue_get(mgr, name);
    if (!q) return MQRC_UNKNOWN_XMIT_Q;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        if (q->attrs.usage != MQUS_TRANSMISSION) return MQRC_XMIT_Q_USAGE_ERROR;
    }
    d->q = q;
    return MQRC_NONE;
}

static int is_local_qmgr(QeManager* mgr, const std::string& qm)
{
    return qm.empty() || qm == mgr->name;
}

// Resolves a queue name for the given options into *d, creating the dynamic queue of a model
// (its generated name returned in *dynName; *isTemp set for a temporary one).
// Returns MQRC_NONE or a reason.
// Whether a connection may open the queue manager's command queue with these options. The
// command server runs whatever its queue holds, so putting to it (or taking from it, or
// changing it) is administration: local bindings are the owner's own processes; a client
// connection must have proved who it is (client authentication). Other queues, and browse or
// inquire of the command queue, are not restricted here.
static int admin_allowed(QeConn* conn, const std::string& localQ, MQLONG options)
{
    if (conn->info.channel.empty() || conn->info.authenticated) return 1;
    if (!(options & (MQOO_OUTPUT | MQOO_INPUT_ANY | MQOO_SET))) return 1;
    std::string cmdq = "SYSTEM.ADMIN.COMMAND.QUEUE";
    qmobj_get_str(conn->mgr->store, MQOT_Q_MGR, conn->mgr->name, MQCA_COMMAND_INPUT_Q_NAME, &cmdq);
    return localQ != cmdq;
}

static MQLONG resolve_queue(QeConn* conn, const std::string& name, const std::string& qmgr,
                            MQLONG options, const std::string& dynamicQName, int allowModel,
                            QeDest* d, std::string* dynName, int* isTemp)
{
    QeManager* mgr = conn->mgr;
    if (name.empty()) return MQRC_UNKNOWN_OBJECT_NAME;
    if (!is_local_qmgr(mgr, qmgr)) {
        if (options & (MQOO_INPUT_ANY | MQOO_BROWSE | MQOO_INQUIRE | MQOO_SET))
            return MQRC_OPTION_NOT_VALID_FOR_TYPE;
        // A queue-manager alias: a remote-queue definition of that name with no remote queue
        // name says which queue manager (blank: this one) and which transmission queue.
        QmObject alias;
        auto text = [&alias](MQLONG sel) {
            auto it = alias.strs.find(sel);
            return it == alias.strs.end() ? std::string() : qe_str(it->second.data(), it->second.size());
        };
        if (qmobj_find(mgr->store, MQOT_Q, qmgr, &alias) == 0 && alias.ints.count(MQIA_Q_TYPE) &&
            alias.ints[MQIA_Q_TYPE] == MQQT_REMOTE && text(MQCA_REMOTE_Q_NAME).empty()) {
            std::string rqm = text(MQCA_REMOTE_Q_MGR_NAME);
            std::string xq = text(MQCA_XMIT_Q_NAME);
            if (is_local_qmgr(mgr, rqm) && xq.empty())
                return resolve_queue(conn, name, "", options, dynamicQName, 0, d, dynName, isTemp);
            if (rqm.empty()) rqm = mgr->name;
            MQLONG r = resolve_xmitq(mgr, xq, rqm, d);
            if (r != MQRC_NONE) return r;
            d->remote = 1;
            d->remoteQ = name;
            d->remoteQMgr = rqm;
            d->resolvedQ = name;
            d->resolvedQMgr = rqm;
            return MQRC_NONE;
        }
        MQLONG r = resolve_xmitq(mgr, "", qmgr, d);
        if (r != MQRC_NONE) return r == MQRC_UNKNOWN_XMIT_Q ? MQRC_UNKNOWN_REMOTE_Q_MGR : r;
        d->remote = 1;
        d->remoteQ = name;
        d->remoteQMgr = qmgr;
        d->resolvedQ = name;
        d->resolvedQMgr = qmgr;
        return MQRC_NONE;
    }
    QmObject obj;
    if (qmobj_find(mgr->store, MQOT_Q, name, &obj) != 0) return MQRC_UNKNOWN_OBJECT_NAME;
    MQLONG qt = obj.ints.count(MQIA_Q_TYPE) ? obj.ints[MQIA_Q_TYPE] : MQQT_LOCAL;
    if (d->defPriority == QE_UNSET && qt != MQQT_MODEL) {
        if (obj.ints.count(MQIA_DEF_PRIORITY)) d->defPriority = obj.ints[MQIA_DEF_PRIORITY];
        if (obj.ints.count(MQIA_DEF_PERSISTENCE))
            d->defPersistence = obj.ints[MQIA_DEF_PERSISTENCE];
    }
    if (qt == MQQT_ALIAS) {
        std::string base = obj.strs.count(MQCA_BASE_Q_NAME) ? obj.strs[MQCA_BASE_Q_NAME] : "";
        QmObject bobj;
        if (base.empty() || qmobj_find(mgr->store, MQOT_Q, base, &bobj) != 0)
            return MQRC_UNKNOWN_ALIAS_BASE_Q;
        MQLONG bt = bobj.ints.count(MQIA_Q_TYPE) ? bobj.ints[MQIA_Q_TYPE] : MQQT_LOCAL;
        if (bt != MQQT_LOCAL && bt != MQQT_REMOTE) return MQRC_ALIAS_BASE_Q_TYPE_ERROR;
        d->aliasName = name;
        obj = bobj;
        qt = bt;
    }
    if (qt == MQQT_REMOTE) {
        if (options & (MQOO_INPUT_ANY | MQOO_BROWSE))
            return MQRC_OPTION_NOT_VALID_FOR_TYPE;
        // Names as stored may carry the blanks they were given with.
        auto text = [&obj](MQLONG sel) {
            auto it = obj.strs.find(sel);
            return it == obj.strs.end() ? std::string() : qe_str(it->second.data(), it->second.size());
        };
        std::string rq = text(MQCA_REMOTE_Q_NAME);
        std::string rqm = text(MQCA_REMOTE_Q_MGR_NAME);
        std::string xq = text(MQCA_XMIT_Q_NAME);
        d->resolvedQ = rq;
        d->resolvedQMgr = rqm;
        d->remoteQ = rq;
        d->remoteQMgr = rqm;
        d->remote = 1;
        if (!(options & MQOO_OUTPUT)) {  // inquire or set on the definition only
            d->q = nullptr;
            return MQRC_NONE;
        }
        // A queue-manager alias is no queue to put to.
        if (rq.empty()) return MQRC_REMOTE_Q_NAME_ERROR;
        if (is_local_qmgr(mgr, rqm) && xq.empty()) {
            // A remote definition pointing back at this queue manager: a local queue.
            d->remote = 0;
            return resolve_queue(conn, rq, "", options, dynamicQName, 0, d, dynName, isTemp);
        }
        return resolve_xmitq(mgr, xq, rqm, d);
    }
    if (qt == MQQT_MODEL) {
        if (!allowModel) return MQRC_OBJECT_TYPE_ERROR;
        std::string prefix = dynamicQName;
        std::string full;
        size_t star = prefix.find('*');
        if (star != std::string::npos) {
            if (star != prefix.size() - 1) return MQRC_OBJECT_NAME_ERROR;
            prefix.resize(star);
            if (prefix.empty()) prefix = "AMQ.";
            char suffix[40];
            uint64_t v = (mgr->idBase << 8) + mgr->dynCounter.fetch_add(1);
            snprintf(suffix, sizeof(suffix), "%016llX", (unsigned long long)v);
            full = prefix + suffix;
            if (full.size() > 48) full.resize(48);
        } else {
            if (prefix.empty()) return MQRC_OBJECT_NAME_ERROR;
            full = prefix;
        }
        QmObject exists;
        if (qmobj_find(mgr->store, MQOT_Q, full, &exists) == 0) return MQRC_OBJECT_ALREADY_EXISTS;
        QmObject nobj = obj;
        nobj.name = full;
        nobj.ints[MQIA_Q_TYPE] = MQQT_LOCAL;
        MQLONG dt = obj.ints.count(MQIA_DEFINITION_TYPE) ? obj.ints[MQIA_DEFINITION_TYPE]
                                                         : MQQDT_TEMPORARY_DYNAMIC;
        nobj.ints[MQIA_DEFINITION_TYPE] = dt;
        qmobj_stamp(&nobj, 1);
        std::string err;
        if (qmobj_put(mgr->store, nobj, &err) != 0) return MQRC_RESOURCE_PROBLEM;
        *dynName = full;
        *isTemp = dt == MQQDT_TEMPORARY_DYNAMIC;
        return resolve_queue(conn, full, "", options, "", 0, d, dynName, isTemp);
    }
    if (qt != MQQT_LOCAL) return MQRC_OBJECT_TYPE_ERROR;
    if (!admin_allowed(conn, obj.name, options)) return MQRC_NOT_AUTHORIZED;
    d->q = qe_queue_get(mgr, obj.name);
    if (!d->q) return MQRC_UNKNOWN_OBJECT_NAME;
    if (d->resolvedQ.empty()) {
        d->resolvedQ = obj.name;
        d->resolvedQMgr = mgr->name;
    }
    return MQRC_NONE;
}

// Registers an open of q with options (input sharing checked). Returns MQRC_NONE or
// MQRC_OBJECT_IN_USE; *inputMode receives the input mode granted.
static MQLONG register_open(QeQueue* q, MQLONG options, MQLONG* inputMode)
{
    std::lock_guard<std::mutex> lock(q->mu);
    *inputMode = 0;
    if (options & MQOO_INPUT_ANY) {
        MQLONG mode = MQOO_INPUT_SHARED;
        if (options & MQOO_INPUT_EXCLUSIVE) mode = MQOO_INPUT_EXCLUSIVE;
        if (options & MQOO_INPUT_AS_Q_DEF)
            mode = q->attrs.defInputOpen == MQOO_INPUT_EXCLUSIVE ? MQOO_INPUT_EXCLUSIVE
                                                                 : MQOO_INPUT_SHARED;
        if (q->attrs.shareability == MQQA_NOT_SHAREABLE) mode = MQOO_INPUT_EXCLUSIVE;
        if (q->exclusive || (mode == MQOO_INPUT_EXCLUSIVE && q->openInput > 0))
            return MQRC_OBJECT_IN_USE;
        if (mode == MQOO_INPUT_EXCLUSIVE) q->exclusive = 1;
        q->openInput++;
        q->inputOpeners++;
        *inputMode = mode;
    }
    if (options & MQOO_OUTPUT) q->openOutput++;
    if (options & MQOO_BROWSE) q->openBrowse++;
    if (options & MQOO_INQUIRE) q->openInquire++;
    if (options & MQOO_SET) q->openSet++;
    return MQRC_NONE;
}

static void unregister_open(QeQueue* q, MQLONG options, MQLONG inputMode, QeHandle* h = nullptr)
{
    std::lock_guard<std::mutex> lock(q->mu);
    if (h) qe_handle_unpin(q, h);
    if (inputMode) {
        q->openInput--;
        q->inputOpeners--;
        if (inputMode == MQOO_INPUT_EXCLUSIVE) q->exclusive = 0;
    }
    if (options & MQOO_OUTPUT) q->openOutput--;
    if (options & MQOO_BROWSE) q->openBrowse--;
    if (options & MQOO_INQUIRE) q->openInquire--;
    if (options & MQOO_SET) q->openSet--;
}

// Puts h into the lowest free slot of conn's table. Returns the handle value.
static MQHOBJ add_handle(QeConn* conn, std::unique_ptr<QeHandle> h)
{
    std::lock_guard<std::mutex> lock(conn->mu);
    for (size_t i = 0; i < conn->handles.size(); i++) {
        if (!conn->handles[i]) {
            conn->handles[i] = std::move(h);
            return (MQHOBJ)(i + 1);
        }
    }
    conn->handles.push_back(std::move(h));
    return (MQHOBJ)conn->handles.size();
}

// Deletes a dynamic queue's definition and runtime (its messages are lost).
static void delete_dynamic(QeConn* conn, QeQueue* q)
{
    // Uncommitted work of this connection on the queue goes with it. Other connections' pending
    // messages stay with the (now deleted) runtime until their units of work end.
    qe_uow_forget_queue(conn, q);
    std::string name = q->name;
    qmobj_delete(conn->mgr->store, MQOT_Q, name);
    qe_queue_drop(conn->mgr, q);
}

// Opens a distribution list: one destination per object record.
static void open_list(QeConn* conn, MQOD* od, MQLONG options, const std::vector<MQOR>* recs,
                      std::vector<MQRR>* resp, MQHOBJ* hobj, MQLONG* cc, MQLONG* rc)
{
    if (od->ObjectType != MQOT_Q) return qe_result(MQRC_OBJECT_TYPE_ERROR, cc, rc);
    if (options & ~(MQOO_OUTPUT | MQOO_CONTEXT_OUT | MQOO_MODIFIERS))
        return qe_result(MQRC_OPTION_NOT_VALID_FOR_TYPE, cc, rc);
    if (!recs || recs->size() < (size_t)od->RecsPresent)
        return qe_result(MQRC_OBJECT_RECORDS_ERROR, cc, rc);
    // The queue managers of a list are named per record, never in the descriptor.
    if (!qe_str(od->ObjectQMgrName, sizeof(od->ObjectQMgrName)).empty())
        return qe_result(MQRC_OBJECT_Q_MGR_NAME_ERROR, cc, rc);
    auto h = std::make_unique<QeHandle>();
    h->objType = MQOT_Q;
    h->options = options;
    h->isList = 1;
    MQLONG known = 0, unknown = 0, invalid = 0, firstRc = MQRC_NONE;
    int sameRc = 1;
    std::vector<MQRR> rr((size_t)od->RecsPresent);
    for (MQLONG i = 0; i < od->RecsPresent; i++) {
        const MQOR& r = (*recs)[(size_t)i];
        QeDest d;
        std::string dyn;
        int tmp = 0;
        MQLONG reason = resolve_queue(conn, qe_str(r.ObjectName, 48), qe_str(r.ObjectQMgrName, 48),
                                      options, "", 0, &d, &dyn, &tmp);
        MQLONG mode;
        if (reason == MQRC_NONE && d.q) reason = register_open(d.q.get(), options, &mode);
        d.openRc = reason;
        qe_result(reason, &rr[(size_t)i].CompCode, &rr[(size_t)i].Reason);
        if (reason == MQRC_NONE) {
            if (d.remote) unknown++; else known++;
        } else {
            invalid++;
        }
        if (i == 0) firstRc = reason;
        else if (reason != firstRc) sameRc = 0;
        h->list.push_back(std::move(d));
    }
    if (od->Version >= MQOD_VERSION_2) {
        od->KnownDestCount = known;
        od->UnknownDestCount = unknown;
        od->InvalidDestCount = invalid;
    }
    if (resp) *resp = rr;
    if (invalid == od->RecsPresent) {
        for (QeDest& d : h->list)
            if (d.openRc == MQRC_NONE && d.q) unregister_open(d.q.get(), options, 0);
        if (sameRc) return qe_result(firstRc, cc, rc);
        *cc = MQCC_FAILED;
        *rc = MQRC_MULTIPLE_REASONS;
        return;
    }
    *hobj = add_handle(conn, std::move(h));
    if (invalid == 0) return qe_result(MQRC_NONE, cc, rc);
    *cc = MQCC_WARNING;
    *rc = MQRC_MULTIPLE_REASONS;
}

static void open_impl(QeConn* conn, MQOD* od, MQLONG options, const std::vector<MQOR>* objectRecs,
                      std::vector<MQRR>* responseRecs, MQHOBJ* hobj, MQLONG* cc, MQLONG* rc);

void qe_open(QeConn* conn, MQOD* od, MQLONG options, const std::vector<MQOR>* objectRecs,
             std::vector<MQRR>* responseRecs, MQHOBJ* hobj, MQLONG* cc, MQLONG* rc)
{
    open_impl(conn, od, options, objectRecs, responseRecs, hobj, cc, rc);
    if (*cc == MQCC_FAILED && od->ObjectType == MQOT_Q) {
        qe_open_failure_event(conn, *rc, od);
        qe_outbox_flush(conn->mgr);
    }
}

// The open itself.
static void open_impl(QeConn* conn, MQOD* od, MQLONG options, const std::vector<MQOR>* objectRecs,
                      std::vector<MQRR>* responseRecs, MQHOBJ* hobj, MQLONG* cc, MQLONG* rc)
{
    QeManager* mgr = conn->mgr;
    try {
        if (mgr->stopping) return qe_result(MQRC_Q_MGR_STOPPING, cc, rc);
        if (mgr->quiescing && (options & MQOO_FAIL_IF_QUIESCING))
            return qe_result(MQRC_Q_MGR_QUIESCING, cc, rc);
        MQLONG r = check_open_options(options);
        if (r != MQRC_NONE) return qe_result(r, cc, rc);
        // MAXHANDS bounds the handles one connection holds open at once.
        qe_mgr_refresh(mgr);
        {
            std::lock_guard<std::mutex> lock(conn->mu);
            MQLONG open = 0;
            for (const auto& x : conn->handles) open += x ? 1 : 0;
            if (open >= mgr->qmMaxHandles) return qe_result(MQRC_HANDLE_NOT_AVAILABLE, cc, rc);
        }
        if (od->Version >= MQOD_VERSION_2 && od->RecsPresent < 0)
            return qe_result(MQRC_RECS_PRESENT_ERROR, cc, rc);
        if (od->Version >= MQOD_VERSION_2 && od->RecsPresent > 0)
            return open_list(conn, od, options, objectRecs, responseRecs, hobj, cc, rc);

        std::string name = qe_str(od->ObjectName, 48);
        std::string qmgr = qe_str(od->ObjectQMgrName, 48);
        auto h = std::make_unique<QeHandle>();
        h->objType = od->ObjectType;
        h->options = options;
        h->objName = name;
        h->objQMgr = qmgr;
        switch (od->ObjectType) {
        case MQOT_Q: {
            std::string dyn;
            int isTemp = 0;
            r = resolve_queue(conn, name, qmgr, options, qe_str(od->DynamicQName, 48), 1,
                              &h->dest, &dyn, &isTemp);
            if (r != MQRC_NONE) return qe_result(r, cc, rc);
            if (!dyn.empty()) {
                h->objName = dyn;
                qe_fix(od->ObjectName, 48, dyn);
                qe_fix(od->ObjectQMgrName, 48, mgr->name);
                if (isTemp) {
                    h->deleteAtClose = 1;
                    h->dest.q->tempOwner = conn;
                }
            }
            if (h->dest.q) {
                r = register_open(h->dest.q.get(), options, &h->inputMode);
                if (r != MQRC_NONE) {
                    if (!dyn.empty()) delete_dynamic(conn, h->dest.q.get());
                    return qe_result(r, cc, rc);
                }
            }
            if (od->Version >= MQOD_VERSION_2) {
                od->KnownDestCount = h->dest.remote ? 0 : 1;
                od->UnknownDestCount = h->dest.remote ? 1 : 0;
                od->InvalidDestCount = 0;
            }
            if (od->Version >= MQOD_VERSION_3) {
                qe_fix(od->ResolvedQName, 48, h->dest.resolvedQ);
                qe_fix(od->ResolvedQMgrName, 48, h->dest.resolvedQMgr);
            }
            if (od->Version >= MQOD_VERSION_4) od->ResolvedType = MQOT_Q;
            break;
        }
        case MQOT_NAMELIST:
        case MQOT_PROCESS:
        case MQOT_Q_MGR: {
            if (options & ~(MQOO_INQUIRE | MQOO_MODIFIERS))
                return qe_result(MQRC_OPTION_NOT_VALID_FOR_TYPE, cc, rc);
            if (!is_local_qmgr(mgr, qmgr)) return qe_result(MQRC_UNKNOWN_OBJECT_Q_MGR, cc, rc);
            if (od->ObjectType == MQOT_Q_MGR) {
                if (!name.empty() && name != mgr->name)
                    return qe_result(MQRC_UNKNOWN_OBJECT_NAME, cc, rc);
                h->objName = mgr->name;
            } else {
                QmObject obj;
                if (name.empty() || qmobj_find(mgr->store, od->ObjectType, name, &obj) != 0)
                    return qe_result(MQRC_UNKNOWN_OBJECT_NAME, cc, rc);
            }
            if (od->Version >= MQOD_VERSION_3) {
                qe_fix(od->ResolvedQName, 48, od->ObjectType == MQOT_Q_MGR ? "" : name);
                qe_fix(od->ResolvedQMgrName, 48, mgr->name);
            }
            if (od->Version >= MQOD_VERSION_4) od->ResolvedType = od->ObjectType;
            break;
        }
        default:
            return qe_result(MQRC_OBJECT_TYPE_ERROR, cc, rc);
        }
        // The first input opener of a queue may be a trigger monitor come for queues whose
        // messages wait for one.
        int firstReader = h->inputMode && h->dest.q && h->dest.q->inputOpeners.load() == 1;
        std::string readerOf = firstReader ? h->dest.q->name : "";
        *hobj = add_handle(conn, std::move(h));
        qe_result(MQRC_NONE, cc, rc);
        if (firstReader) {
            qe_trigger_rescan(mgr, nullptr, readerOf);
            qe_outbox_flush(mgr);
        }
    } catch (const std::bad_alloc&) {
        qe_result(MQRC_STORAGE_NOT_AVAILABLE, cc, rc);
    }
}

// Releases what a handle holds; deletes its temporary dynamic queue.
static void release_handle(QeConn* conn, QeHandle* h)
{
    if (h->isList) {
        for (QeDest& d : h->list)
            if (d.openRc == MQRC_NONE && d.q) unregister_open(d.q.get(), h->options, 0);
        return;
    }
    if (h->dest.q) {
        unregister_open(h->dest.q.get(), h->options, h->inputMode, h);
        if (h->deleteAtClose && !h->dest.q->deleted) delete_dynamic(conn, h->dest.q.get());
    }
}

void qe_close(QeConn* conn, MQHOBJ* hobj, MQLONG options, MQLONG* cc, MQLONG* rc)
{
    QeHandle* h = qe_handle(conn, *hobj);
    if (!h) return qe_result(MQRC_HOBJ_ERROR, cc, rc);
    if (options & ~(MQCO_DELETE | MQCO_DELETE_PURGE | MQCO_KEEP_SUB | MQCO_REMOVE_SUB |
                    MQCO_QUIESCE))
        return qe_result(MQRC_OPTIONS_ERROR, cc, rc);
    if ((options & MQCO_DELETE) && (options & MQCO_DELETE_PURGE))
        return qe_result(MQRC_OPTIONS_ERROR, cc, rc);
    if (options & (MQCO_DELETE | MQCO_DELETE_PURGE)) {
        QeQueue* q = h->dest.q.get();
        if (h->isList || !q || h->dest.aliasName.size())
            return qe_result(MQRC_OPTION_NOT_VALID_FOR_TYPE, cc, rc);
        std::unique_lock<std::mutex> lock(q->mu);
        MQLONG defType = q->attrs.definitionType;
        // Only a permanent dynamic queue, or a temporary one closed through the handle that
        // created it, can be deleted by a close.
        if (!h->deleteAtClose && defType != MQQDT_PERMANENT_DYNAMIC)
            return qe_result(MQRC_OPTION_NOT_VALID_FOR_TYPE, cc, rc);
        if (!h->deleteAtClose) {
            // A permanent dynamic queue goes when no unit of work has updates pending on it
            // (and, without PURGE, it is empty). Other handles still open on it find it
            // deleted (MQRC_Q_DELETED) on their next call.
            if (q->uncommitted > 0) return qe_result(MQRC_Q_NOT_EMPTY, cc, rc);
            if ((options & MQCO_DELETE) && q->depth > 0) return qe_result(MQRC_Q_NOT_EMPTY, cc, rc);
            h->deleteAtClose = 1;
        }
    }
    std::unique_ptr<QeHandle> owned;
    {
        std::lock_guard<std::mutex> lock(conn->mu);
        owned = std::move(conn->handles[(size_t)*hobj - 1]);
        while (!conn->handles.empty() && !conn->handles.back()) conn->handles.pop_back();
    }
    release_handle(conn, owned.get());
    *hobj = MQHO_UNUSABLE_HOBJ;
    qe_result(MQRC_NONE, cc, rc);
}

void qe_close_all(QeConn* conn)
{
    std::vector<std::unique_ptr<QeHandle>> hs;
    {
        std::lock_guard<std::mutex> lock(conn->mu);
        hs.swap(conn->handles);
    }
    for (auto& h : hs)
        if (h) release_handle(conn, h.get());
}
