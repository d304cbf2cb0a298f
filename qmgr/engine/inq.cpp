// MQINQ and MQSET: attributes of queues, namelists, processes and the queue manager, read
// from the object definitions (plus the live depth and open counts of local queues), and the
// settable queue attributes written back to the definitions.
#include "qmgr/engine/engine_internal.h"

// Lengths of character attributes as MQINQ returns them (others: 48).
struct QeCharLen {
    MQLONG selector;
    MQLONG length;
};
static const QeCharLen CHAR_LENGTHS[] = {
    {MQCA_ALTERATION_DATE, 12}, {MQCA_ALTERATION_TIME, 8}, {MQCA_CREATION_DATE, 12},
    {MQCA_CREATION_TIME, 8},    {MQCA_Q_DESC, 64},         {MQCA_TRIGGER_DATA, 64},
    {MQCA_NAMELIST_DESC, 64},   {MQCA_APPL_ID, 256},       {MQCA_ENV_DATA, 128},
    {MQCA_PROCESS_DESC, 64},    {MQCA_USER_DATA, 128},     {MQCA_CHANNEL_AUTO_DEF_EXIT, 128},
    {MQCA_CLUSTER_WORKLOAD_DATA, 32}, {MQCA_CLUSTER_WORKLOAD_EXIT, 128}, {MQCA_DNS_GROUP, 18},
    {MQCA_Q_MGR_DESC, 64},      {MQCA_CUSTOM, 128},        {MQCA_CERT_LABEL, 64},
    {MQCA_VERSION, 8},          {MQCA_SSL_KEY_REPOSITORY, 256},
    {MQCA_SSL_CRYPTO_HARDWARE, 256},
    {0, 0}};

static MQLONG char_length(MQLONG sel)
{
    for (const QeCharLen* c = CHAR_LENGTHS; c->selector; c++)
        if (c->selector == sel) return c->length;
    return 48;
}

// The selector that carries an object's own name.
static MQLONG name_selector(MQLONG objType)
{
    switch (objType) {
    case MQOT_Q: return MQCA_Q_NAME;
    case MQOT_NAMELIST: return MQCA_NAMELIST_NAME;
    case MQOT_PROCESS: return MQCA_PROCESS_NAME;
    case MQOT_Q_MGR: return MQCA_Q_MGR_NAME;
    default: return 0;
    }
}

// The subtypes whose default attributes together make up an object type's attributes.
struct QeTypeKinds {
    MQLONG objType;
    MQLONG subtypes[5];  // ended by -1
};
static const QeTypeKinds TYPE_KINDS[] = {
    {MQOT_Q, {MQQT_LOCAL, MQQT_MODEL, MQQT_ALIAS, MQQT_REMOTE, -1}},
    {MQOT_NAMELIST, {0, -1}},
    {MQOT_PROCESS, {0, -1}},
    {MQOT_Q_MGR, {0, -1}},
    {0, {-1}}};

// Attributes answered by the queue manager itself rather than read from the definition.
struct QeLiveSelector {
    MQLONG objType;
    MQLONG selector;
};
static const QeLiveSelector LIVE_SELECTORS[] = {
    {MQOT_Q, MQIA_CURRENT_Q_DEPTH}, {MQOT_Q, MQIA_OPEN_INPUT_COUNT}, {MQOT_Q, MQIA_OPEN_OUTPUT_COUNT},
    {MQOT_Q, MQCA_Q_NAME},          {MQOT_NAMELIST, MQIA_NAME_COUNT}, {MQOT_NAMELIST, MQCA_NAMES},
    {MQOT_NAMELIST, MQCA_NAMELIST_NAME}, {MQOT_PROCESS, MQCA_PROCESS_NAME},
    {MQOT_Q_MGR, MQCA_Q_MGR_NAME},  {MQOT_Q_MGR, MQIA_SYNCPOINT},  {0, 0}};

// Returns 1 when sel is an attribute of objects of type objType (of some queue type, for
// queues), 0 when it belongs to other objects only. MQINQ answers the first kind, even when
// the particular queue type lacks it; the second kind is a selector error.
static int selector_of_type(MQLONG objType, MQLONG sel)
{
    for (const QeLiveSelector* l = LIVE_SELECTORS; l->objType; l++)
        if (l->objType == objType && l->selector == sel) return 1;
    for (const QeTypeKinds* k = TYPE_KINDS; k->objType; k++) {
        if (k->objType != objType) continue;
        for (const MQLONG* st = k->subtypes; *st >= 0; st++) {
            QmObject def;
            qmobj_defaults(objType, *st, &def);
            if (def.ints.count(sel) || def.strs.count(sel)) return 1;
        }
    }
    return 0;
}

// One attribute's value: found (1) or not applicable (0).
static int int_value(QeManager* mgr, QeHandle* h, const QmObject& obj, MQLONG sel, MQLONG* v)
{
    MQLONG qt = obj.ints.count(MQIA_Q_TYPE) ? obj.ints.at(MQIA_Q_TYPE) : 0;
    if (h->objType == MQOT_Q && qt == MQQT_LOCAL &&
        (sel == MQIA_CURRENT_Q_DEPTH || sel == MQIA_OPEN_INPUT_COUNT ||
         sel == MQIA_OPEN_OUTPUT_COUNT)) {
        std::shared_ptr<QeQueue> q = h->dest.q && h->dest.aliasName.empty()
                                         ? h->dest.q
                                         : qe_queue_get(mgr, obj.name);
        *v = 0;
        if (q) {
            std::lock_guard<std::mutex> lock(q->mu);
            *v = sel == MQIA_CURRENT_Q_DEPTH    ? q->depth
                 : sel == MQIA_OPEN_INPUT_COUNT ? q->openInput
                                                : q->openOutput;
        }
        return 1;
    }
    if (h->objType == MQOT_Q_MGR && sel == MQIA_SYNCPOINT && !obj.ints.count(sel)) {
        *v = MQSP_AVAILABLE;
        return 1;
    }
    if (h->objType == MQOT_NAMELIST && sel == MQIA_NAME_COUNT) {
        *v = (MQLONG)obj.names.size();
        return 1;
    }
    auto it = obj.ints.find(sel);
    if (it == obj.ints.end()) return 0;
    *v = it->second;
    return 1;
}

// Writes a character attribute into dst (len bytes, blank padded). Returns 1 when applicable.
static int char_value(QeManager* mgr, QeHandle* h, const QmObject& obj, MQLONG sel, char* dst,
                      MQLONG len)
{
    if (sel == name_selector(h->objType)) {
        qe_fix(dst, (size_t)len, h->objType == MQOT_Q_MGR ? mgr->name : obj.name);
        return 1;
    }
    if (h->objType == MQOT_NAMELIST && sel == MQCA_NAMES) {
        for (size_t i = 0; i < obj.names.size() && (MQLONG)((i + 1) * 48) <= len; i++)
            qe_fix(dst + i * 48, 48, obj.names[i]);
        return 1;
    }
    auto it = obj.strs.find(sel);
    if (it == obj.strs.end()) return 0;
    qe_fix(dst, (size_t)len, it->second);
    return 1;
}

// Reads the object a handle refers to. Returns 0 or 1 when it has gone.
static int handle_object(QeManager* mgr, QeHandle* h, QmObject* obj)
{
    MQLONG type = h->objType;
    std::string name = type == MQOT_Q_MGR ? mgr->name : h->objName;
    return qmobj_find(mgr->store, type, name, obj);
}

void qe_inq(QeConn* conn, MQHOBJ hobj, std::span<const MQLONG> selectors,
            std::span<MQLONG> intAttrs, std::span<MQCHAR> charAttrs, MQLONG* cc, MQLONG* rc)
{
    QeManager* mgr = conn->mgr;
    try {
        QeHandle* h = qe_handle(conn, hobj);
        if (!h) return qe_result(MQRC_HOBJ_ERROR, cc, rc);
        if (h->isList || !(h->options & MQOO_INQUIRE))
            return qe_result(MQRC_NOT_OPEN_FOR_INQUIRE, cc, rc);
        if (selectors.size() > 256) return qe_result(MQRC_SELECTOR_LIMIT_EXCEEDED, cc, rc);
        QmObject obj;
        if (handle_object(mgr, h, &obj)) return qe_result(MQRC_OBJECT_CHANGED, cc, rc);
        for (MQLONG s : selectors)
            if (!((s >= MQIA_FIRST && s <= MQIA_LAST) || (s >= MQCA_FIRST && s <= MQCA_LAST)) ||
                !selector_of_type(h->objType, s))
                return qe_result(MQRC_SELECTOR_ERROR, cc, rc);
        MQLONG warn = MQRC_NONE;
        size_t ni = 0, pos = 0;
        if (!charAttrs.empty()) memset(charAttrs.data(), ' ', charAttrs.size());
        for (MQLONG s : selectors) {
            if (s <= MQIA_LAST) {
                MQLONG v = MQIAV_NOT_APPLICABLE;
                if (!int_value(mgr, h, obj, s, &v)) {
                    v = MQIAV_NOT_APPLICABLE;
                    warn = MQRC_SELECTOR_NOT_FOR_TYPE;
                }
                if (ni < intAttrs.size())
                    intAttrs[ni] = v;
                else if (warn == MQRC_NONE)
                    warn = MQRC_INT_ATTR_COUNT_TOO_SMALL;
                ni++;
                continue;
            }
            MQLONG len = s == MQCA_NAMES && h->objType == MQOT_NAMELIST
                             ? (MQLONG)obj.names.size() * 48
                             : char_length(s);
            std::string buf((size_t)len, ' ');
            if (!char_value(mgr, h, obj, s, buf.data(), len)) {
                // An attribute the object does not have reads as asterisks.
                buf.assign((size_t)len, '*');
                warn = MQRC_SELECTOR_NOT_FOR_TYPE;
            }
            size_t room = pos < charAttrs.size() ? charAttrs.size() - pos : 0;
            size_t k = (size_t)len < room ? (size_t)len : room;
            if (k) memcpy(charAttrs.data() + pos, buf.data(), k);
            if (k < (size_t)len && warn == MQRC_NONE) warn = MQRC_CHAR_ATTRS_TOO_SHORT;
            pos += (size_t)len;
        }
        qe_result(warn, cc, rc);
    } catch (const std::bad_alloc&) {
        qe_result(MQRC_STORAGE_NOT_AVAILABLE, cc, rc);
    }
}

// A settable queue attribute, the queue types it belongs to and its valid range.
struct QeSettable {
    MQLONG selector;
    MQLONG minValue, maxValue;
    MQLONG badValueReason;
    int localOnly;  // not on alias or remote queues
};
static const QeSettable SETTABLE[] = {
    {MQIA_INHIBIT_PUT, 0, 1, MQRC_INHIBIT_VALUE_ERROR, 0},
    {MQIA_INHIBIT_GET, 0, 1, MQRC_INHIBIT_VALUE_ERROR, 0},
    {MQIA_DIST_LISTS, 0, 1, MQRC_SELECTOR_ERROR, 1},
    {MQIA_TRIGGER_CONTROL, 0, 1, MQRC_TRIGGER_CONTROL_ERROR, 1},
    {MQIA_TRIGGER_DEPTH, 1, 999999999, MQRC_TRIGGER_DEPTH_ERROR, 1},
    {MQIA_TRIGGER_MSG_PRIORITY, 0, 9, MQRC_TRIGGER_MSG_PRIORITY_ERR, 1},
    {MQIA_TRIGGER_TYPE, 0, 3, MQRC_TRIGGER_TYPE_ERROR, 1},
    {MQCA_TRIGGER_DATA, 0, 0, 0, 1},
    {0, 0, 0, 0, 0}};

void qe_set(QeConn* conn, MQHOBJ hobj, std::span<const MQLONG> selectors,
            std::span<const MQLONG> intAttrs, std::span<const MQCHAR> charAttrs, MQLONG* cc,
            MQLONG* rc)
{
    QeManager* mgr = conn->mgr;
    try {
        QeHandle* h = qe_handle(conn, hobj);
        if (!h) return qe_result(MQRC_HOBJ_ERROR, cc, rc);
        if (h->isList || h->objType != MQOT_Q || !(h->options & MQOO_SET))
            return qe_result(MQRC_NOT_OPEN_FOR_SET, cc, rc);
        if (selectors.size() > 256) return qe_result(MQRC_SELECTOR_LIMIT_EXCEEDED, cc, rc);
        QmObject obj;
        if (handle_object(mgr, h, &obj)) return qe_result(MQRC_OBJECT_CHANGED, cc, rc);
        MQLONG qt = obj.ints.count(MQIA_Q_TYPE) ? obj.ints[MQIA_Q_TYPE] : MQQT_LOCAL;
        size_t nInt = 0, charLen = 0;
        for (MQLONG s : selectors) {
            if (s >= MQIA_FIRST && s <= MQIA_LAST) nInt++;
            else if (s >= MQCA_FIRST && s <= MQCA_LAST) charLen += (size_t)char_length(s);
        }
        if (intAttrs.size() < nInt) return qe_result(MQRC_INT_ATTR_COUNT_ERROR, cc, rc);
        if (charAttrs.size() < charLen) return qe_result(MQRC_CHAR_ATTR_LENGTH_ERROR, cc, rc);
        // Check everything before changing anything.
        size_t ni = 0, pos = 0;
        for (MQLONG s : selectors) {
            const QeSettable* st = SETTABLE;
            while (st->selector && st->selector != s) st++;
            if (!st->selector) return qe_result(MQRC_SELECTOR_ERROR, cc, rc);
            int applies = st->localOnly ? qt == MQQT_LOCAL || qt == MQQT_MODEL
                                        : !(s == MQIA_INHIBIT_GET && qt == MQQT_REMOTE);
            // Not an attribute of this queue type: for MQSET that is a selector error.
            if (!applies) return qe_result(MQRC_SELECTOR_ERROR, cc, rc);
            if (s <= MQIA_LAST) {
                MQLONG v = intAttrs[ni++];
                if (v < st->minValue || v > st->maxValue) return qe_result(st->badValueReason, cc, rc);
                obj.ints[s] = v;
            } else {
                MQLONG len = char_length(s);
                obj.strs[s] = qe_str(charAttrs.data() + pos, (size_t)len);
                pos += (size_t)len;
            }
        }
        std::string err;
        if (!selectors.empty() && qmobj_put(mgr->store, obj, &err) != 0)
            return qe_result(MQRC_RESOURCE_PROBLEM, cc, rc);
        if (!selectors.empty() && h->dest.q) {
            // Waiting gets re-check the (now changed) inhibit attributes.
            std::lock_guard<std::mutex> lock(h->dest.q->mu);
            qe_queue_refresh(mgr, h->dest.q.get());
            qe_queue_wake(h->dest.q.get());
        }
        qe_result(MQRC_NONE, cc, rc);
        // Switching TRIGGER on for a queue whose messages already wait triggers it.
        for (size_t i = 0, k = 0; i < selectors.size(); i++) {
            if (selectors[i] > MQIA_LAST) continue;
            if (selectors[i] == MQIA_TRIGGER_CONTROL && intAttrs[k] == MQTC_ON && h->dest.q) {
                qe_trigger_rescan(mgr, h->dest.q, "");
                qe_outbox_flush(mgr);
            }
            k++;
        }
    } catch (const std::bad_alloc&) {
        qe_result(MQRC_STORAGE_NOT_AVAILABLE, cc, rc);
    }
}
