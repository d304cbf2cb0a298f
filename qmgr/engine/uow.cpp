// Units of work: each connection's uncommitted puts and gets, made visible or removed at
// MQCMIT (one message-store transaction for all persistent messages of the unit) and undone
// at MQBACK (a got message returns with its BackoutCount raised).
#include "qmgr/engine/engine_internal.h"

#include <malloc.h>

MQLONG qe_uow_end(QeConn* conn, int commit)
{
    if (conn->uow.empty()) {
        conn->uowSys.clear();
        return MQRC_NONE;
    }
    QeManager* mgr = conn->mgr;
    MQLONG reason = MQRC_NONE;
    std::vector<QeStoreOp> ops;
    std::vector<std::vector<uint8_t>> propBufs;
    propBufs.reserve(conn->uow.size());
    for (const QeUowEntry& e : conn->uow) {
        QeMsg* m = e.m;
        if (commit && e.kind == QE_UOW_PUT && m->md.Persistence == MQPER_PERSISTENT) {
            QeStoreOp op;
            op.insert = 1;
            op.msg.qName = e.q->name;
            op.msg.seq = m->seq;
            op.msg.md = m->md;
            op.msg.data = m->data;
            propBufs.emplace_back();
            qe_props_encode(m->props, &propBufs.back());
            op.msg.props = propBufs.back();
            op.msg.expireAtMs = m->expireAtMs;
            ops.push_back(op);
        } else if (commit && e.kind == QE_UOW_GET && m->stored) {
            QeStoreOp op;
            op.msg.seq = m->seq;
            ops.push_back(op);
        } else if (!commit && e.kind == QE_UOW_GET && m->stored) {
            QeStoreOp op;
            op.updateBackout = 1;
            op.msg.seq = m->seq;
            op.msg.md = m->md;
            op.msg.md.BackoutCount++;
            ops.push_back(op);
        }
    }
    if (msgstore_apply(mgr->ms, ops) != 0) {
        if (commit) {
            // The store refused the unit: undo it instead, as a failed commit does.
            qe_uow_end(conn, 0);
            return MQRC_BACKED_OUT;
        }
        reason = MQRC_NONE;  // a failed backout-count update changes nothing else
    }
    // Reports of the unit: arrival of its puts and delivery of its gets, made at the commit.
    std::vector<QeSysMsg> sys;
    int trim = 0;  // a queue that was deep is empty again: give the memory back
    for (const QeUowEntry& e : conn->uow) {
        QeQueue* q = e.q.get();
        QeMsg* m = e.m;
        std::lock_guard<std::mutex> lock(q->mu);
        q->uncommitted--;
        if (commit && e.kind == QE_UOW_PUT && q->attrs.usage != MQUS_TRANSMISSION)
            qe_report_make(mgr, m, MQFB_COA, &sys);
        if (commit && e.kind == QE_UOW_GET) qe_report_make(mgr, m, MQFB_COD, &sys);
        if (e.kind == QE_UOW_PUT) {
            if (commit) {
                m->state = QE_MSG_VISIBLE;
                m->owner = nullptr;
                m->stored = m->md.Persistence == MQPER_PERSISTENT;
                qe_queue_wake_msg(mgr, q, m);
                qe_msg_settle(q, m);
            } else {
                q->depth--;
                qe_msg_remove(q, m);
            }
        } else {
            if (commit) {
                qe_msg_remove(q, m);
                if (q->depth == 0 && q->deepSinceTrim) {
                    q->deepSinceTrim = 0;
                    trim = 1;
                }
            } else {
                m->state = QE_MSG_VISIBLE;
                m->owner = nullptr;
                m->md.BackoutCount++;
                q->depth++;
                qe_queue_wake_msg(mgr, q, m);
                qe_msg_settle(q, m);
            }
        }
    }
    conn->uow.clear();
    if (commit)
        for (QeSysMsg& x : conn->uowSys) sys.push_back(std::move(x));
    conn->uowSys.clear();
    for (QeSysMsg& x : sys) qe_outbox_add(mgr, std::move(x));
    if (trim) malloc_trim(0);
    return reason;
}

void qe_uow_forget_queue(QeConn* conn, QeQueue* q)
{
    std::lock_guard<std::mutex> lock(q->mu);
    for (size_t i = 0; i < conn->uow.size();) {
        if (conn->uow[i].q.get() == q) {
            QeMsg* m = conn->uow[i].m;
            q->uncommitted--;
            if (m->state == QE_MSG_PUT_PENDING) q->depth--;
            qe_msg_remove(q, m);
            conn->uow.erase(conn->uow.begin() + (long)i);
        } else {
            i++;
        }
    }
}

void qe_cmit(QeConn* conn, MQLONG* cc, MQLONG* rc)
{
    if (conn->mgr->stopping) return qe_result(MQRC_Q_MGR_STOPPING, cc, rc);
    qe_result(qe_uow_end(conn, 1), cc, rc);
    qe_outbox_flush(conn->mgr);
}

void qe_back(QeConn* conn, MQLONG* cc, MQLONG* rc)
{
    if (conn->mgr->stopping) return qe_result(MQRC_Q_MGR_STOPPING, cc, rc);
    qe_result(qe_uow_end(conn, 0), cc, rc);
}
