// The live connections of a running queue manager as the command core reports them: each
// connection with its application, channel, unit of work and open handles, read under the
// manager's connection lock and each connection's own lock (both leaf locks).
#include "qmgr/engine/cmd_internal.h"
#include "qmgr/engine/engine_internal.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// Builds status answers from the manager's in-memory state. One function turns each connection
// into PCF parameter lists, one for the connection itself and one per open handle; another works
// out the age of the oldest message on a queue. The connection walk holds the manager's cmu
// throughout and takes each connection's mu inside it, so the lock order is cmu, then mu. The age
// scan holds only the queue's mu. With a null manager the list is left unchanged and the age is 0.
void date_time(int64_t ms, std::string* date, std::string* time)
{
    time_t t = static_cast<time_t>(ms / 1000);
    struct tm tmv;
    localtime_r(&t, &tmv);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%d", &tmv);
    *date = buf;
    strftime(buf, sizeof buf, "%H.%M.%S", &tmv);
    *time = buf;
}

// Seconds since the epoch of an MQMD put date and time (GMT), or -1 when they are not one.
int64_t put_seconds(const MQMD& md)
{
    int v[6] = {0};
    const char* d = md.PutDate;
    const char* t = md.PutTime;
    // PutDate is split as YYYYMMDD and PutTime as HHMMSS; the last two characters of PutTime, the
    // hundredths, are not read.
    const struct {
        const char* p;
        int n;
    } FIELDS[] = {{d, 4}, {d + 4, 2}, {d + 6, 2}, {t, 2}, {t + 2, 2}, {t + 4, 2}};
    for (int f = 0; f < 6; f++)
        for (int i = 0; i < FIELDS[f].n; i++) {
            char c = FIELDS[f].p[i];
            // One blank or other non-digit rejects the whole timestamp, so an unset date cannot
            // pass for a very old one.
            if (c < '0' || c > '9') return -1;
            v[f] = v[f] * 10 + (c - '0');
        }
    struct tm tmv = {};
    // struct tm counts years from 1900 and months from 0: "20240315" becomes 124, 2 and 15.
    tmv.tm_year = v[0] - 1900;
    tmv.tm_mon = v[1] - 1;
    tmv.tm_mday = v[2];
    tmv.tm_hour = v[3];
    tmv.tm_min = v[4];
    tmv.tm_sec = v[5];
    // timegm reads the fields as UTC; mktime would shift them by the local time zone.
    return static_cast<int64_t>(timegm(&tmv));
}

}  // namespace

MQLONG qc_oldest_msg_age(QeManager* mgr, const std::string& qName)
{
    if (!mgr) return 0;
    std::shared_ptr<QeQueue> q = qe_queue_find(mgr, qName);
    if (!q) return 0;
    int64_t oldest = -1;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        // Every message is looked at, since queue order need not follow put time. Messages without
        // a usable date are skipped.
        for (const QeMsg* m = qe_msg_first(q.get()); m; m = qe_msg_next(q.get(), m)) {
            int64_t s = put_seconds(m->md);
            if (s >= 0 && (oldest < 0 || s < oldest)) oldest = s;
        }
    }
    if (oldest < 0) return 0;
    int64_t age = qe_now_ms() / 1000 - oldest;
    // A put time ahead of this clock gives a negative age, reported as 0; a huge age is capped to
    // fit MQLONG.
    return static_cast<MQLONG>(age < 0 ? 0 : age > INT32_MAX ? INT32_MAX : age);
}

std::string qc_hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        snprintf(b, sizeof b, "%02X", v);
        s += b;
    }
    return s;
}

MQLONG qc_live_connections(QeManager* mgr, std::vector<QcLiveConn>* out)
{
    if (!mgr) return MQRC_NONE;
    std::lock_guard<std::mutex> cl(mgr->cmu);
    for (QeConn* c : mgr->conns) {
        QcLiveConn lc;
        lc.id.assign(c->connId, c->connId + 24);
        std::vector<PcfParam>& p = lc.conn;
        p.push_back(pcf_bytes(MQBACF_CONNECTION_ID, lc.id));
        p.push_back(pcf_int(MQIACF_CONN_INFO_TYPE, MQIACF_CONN_INFO_CONN));
        p.push_back(pcf_int(MQIACF_PROCESS_ID, c->info.pid));
        p.push_back(pcf_int(MQIACF_THREAD_ID, c->info.tid));
        p.push_back(pcf_str(MQCACF_APPL_TAG, c->info.applName));
        p.push_back(pcf_int(MQIA_APPL_TYPE, qe_status_appl_type(c->info)));
        p.push_back(pcf_str(MQCACF_APPL_DESC, ""));
        p.push_back(pcf_int(MQIACF_ASYNC_STATE, MQAS_NONE));
        p.push_back(pcf_str(MQCACH_CHANNEL_NAME, c->info.channel));
        p.push_back(pcf_str(MQCACH_CONNECTION_NAME, c->info.connName));
        p.push_back(pcf_int(MQIACF_CONNECT_OPTIONS, c->info.connectOptions));
        p.push_back(pcf_str(MQCACF_USER_IDENTIFIER, c->info.userId));
        // Held to the end of this pass of the loop, so the unit of work, the wait and the handles
        // of one connection are read as one consistent state.
        std::lock_guard<std::mutex> hl(c->mu);
        int inUow = !c->uow.empty();
        std::string d, t;
        // Outside a unit of work both strings stay empty, but their parameters are still sent.
        if (inUow) date_time(c->connectTimeMs, &d, &t);
        p.push_back(pcf_str(MQCACF_UOW_START_DATE, d));
        p.push_back(pcf_str(MQCACF_UOW_START_TIME, t));
        p.push_back(pcf_str(MQCACF_UOW_LOG_START_DATE, ""));
        p.push_back(pcf_str(MQCACF_UOW_LOG_START_TIME, ""));
        p.push_back(pcf_str(MQCACF_UOW_LOG_EXTENT_NAME, ""));
        p.push_back(pcf_int(MQIACF_UOW_STATE, inUow ? MQUOWST_ACTIVE : MQUOWST_NONE));
        p.push_back(pcf_int(MQIACF_UOW_TYPE, MQUOWT_Q_MGR));
        std::vector<uint8_t> uowId(8, 0);
        // Takes the last 8 of the 24 connection id bytes, indexes 16 to 23; with no unit of work
        // the id stays zero.
        if (inUow)
            for (size_t i = 0; i < 8; i++) uowId[i] = c->connId[16 + i];
        p.push_back(pcf_bytes(MQBACF_EXTERNAL_UOW_ID, std::vector<uint8_t>(inUow ? 24 : 0, 0)));
        p.push_back(pcf_bytes(MQBACF_Q_MGR_UOW_ID, uowId));
        QeQueue* waiting = c->waitingOn.get();
        for (const auto& h : c->handles) {
            if (!h) continue;
            std::vector<PcfParam> hp;
            hp.push_back(pcf_bytes(MQBACF_CONNECTION_ID, lc.id));
            hp.push_back(pcf_int(MQIACF_CONN_INFO_TYPE, MQIACF_CONN_INFO_HANDLE));
            hp.push_back(pcf_str(MQCACF_OBJECT_NAME, h->objName));
            hp.push_back(pcf_int(MQIACF_OBJECT_TYPE, h->objType));
            hp.push_back(pcf_int(MQIACF_ASYNC_STATE, MQAS_NONE));
            // A handle counts as active when its queue is the one the connection waits on, so two
            // handles open on that queue both show active.
            int active = waiting && h->dest.q && h->dest.q.get() == waiting;
            hp.push_back(pcf_int(MQIACF_HANDLE_STATE, active ? MQHSTATE_ACTIVE : MQHSTATE_INACTIVE));
            hp.push_back(pcf_int(MQIACF_OPEN_OPTIONS, h->options));
            hp.push_back(pcf_int(MQIA_READ_AHEAD, h->readAhead ? MQREADA_YES : MQREADA_NO));
            lc.handles.push_back(std::move(hp));
            // Pushed once for each reported handle, so handleQueues[i] belongs to handles[i];
            // anything but a plain queue gets an empty name.
            lc.handleQueues.push_back(h->objType == MQOT_Q && !h->isList ? h->objName : "");
        }
        out->push_back(std::move(lc));
    }
    return MQRC_NONE;
}
