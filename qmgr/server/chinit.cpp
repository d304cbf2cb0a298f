// The channel initiator: a thread of qmgrd that serves SYSTEM.CHANNEL.INITQ as IBM's channel
// initiator does. A transmission queue defined with TRIGGER and INITQ(SYSTEM.CHANNEL.INITQ)
// makes the engine put a trigger message (MQTM) there when messages arrive for it; for each one
// the initiator starts the sender channel that serves that queue: the channel named by the
// trigger data, or else the sender channel whose XMITQ is the queue. A channel already running
// is left as it is.
//
// It has its own connection to the engine, like the command server; having the initiation queue
// open for input is what lets trigger messages be made at all.
#include "qmgr/server/log.h"
#include "qmgr/server/mca.h"
#include "qmgr/server/server.h"

#include <cstring>
#include <unistd.h>

namespace {

const char* const CHINIT_QUEUE = "SYSTEM.CHANNEL.INITQ";

struct ChInit {
    std::mutex mu;
    QeConn* conn = nullptr;
    std::atomic<int> stop{0};
    std::thread thread;
};

ChInit g_chinit;

std::string field_text(const char* p, size_t n)
{
    size_t len = 0;
    while (len < n && p[len] != '\0') len++;
    while (len > 0 && p[len - 1] == ' ') len--;
    return std::string(p, len);
}

// The sender or server channel whose transmission queue is xmitq, or "" when none is.
std::string channel_for(QsServer* srv, const std::string& xmitq)
{
    std::vector<QmObject> chls;
    qmobj_list(srv->store, MQOT_CHANNEL, "*", &chls);
    for (const QmObject& c : chls) {
        auto t = c.ints.find(MQIACH_CHANNEL_TYPE);
        auto q = c.strs.find(MQCACH_XMIT_Q_NAME);
        if (t == c.ints.end() || q == c.strs.end()) continue;
        if ((t->second == MQCHT_SENDER || t->second == MQCHT_SERVER) && q->second == xmitq) return c.name;
    }
    return "";
}

// Starts the channel an MQTM asks for. A message that is no trigger message is logged and dropped.
void serve(QsServer* srv, const std::vector<uint8_t>& data, MQLONG len)
{
    if (len < static_cast<MQLONG>(sizeof(MQTM)) || data.size() < sizeof(MQTM) || memcmp(data.data(), MQTM_STRUC_ID, 4) != 0) {
        qs_log("channel initiator: a message on %s that is no trigger message was dropped", CHINIT_QUEUE);
        return;
    }
    MQTM tm;
    memcpy(&tm, data.data(), sizeof tm);
    std::string xmitq = field_text(tm.QName, sizeof tm.QName);
    std::string channel = field_text(tm.TriggerData, sizeof tm.TriggerData);
    if (channel.empty()) channel = channel_for(srv, xmitq);
    if (channel.empty() || !mca_is_message_channel(srv, channel)) {
        qs_log("channel initiator: no sender channel serves transmission queue %s", xmitq.c_str());
        return;
    }
    MQLONG rc = mca_start_triggered(srv, channel);
    if (rc == MQRC_NONE)
        qs_log("channel initiator: channel %s started for transmission queue %s", channel.c_str(), xmitq.c_str());
}

void run(QsServer* srv, QeConn* conn, MQHOBJ hobj)
{
    std::vector<uint8_t> data;
    while (!g_chinit.stop.load()) {
        MQMD md = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING | MQGMO_ACCEPT_TRUNCATED_MSG;
        gmo.WaitInterval = MQWI_UNLIMITED;
        MQLONG len = 0, cc = 0, rc = 0;
        data.clear();
        qe_get(conn, hobj, &md, &gmo, 4096, &data, &len, nullptr, &cc, &rc);
        if (cc == MQCC_FAILED) {
            if (rc == MQRC_NO_MSG_AVAILABLE) continue;
            if (!g_chinit.stop.load())
                qs_log("channel initiator: get from %s ended (reason %d)", CHINIT_QUEUE, static_cast<int>(rc));
            break;
        }
        serve(srv, data, len);
    }
    MQLONG cc = 0, rc = 0;
    qe_close(conn, &hobj, MQCO_NONE, &cc, &rc);
}

}  // namespace

void qs_chinit_start(QsServer* srv)
{
    std::lock_guard<std::mutex> lock(g_chinit.mu);
    if (g_chinit.conn != nullptr) return;
    QeConnInfo info;
    info.applName = "qmgrd channel initiator";
    info.applType = MQAT_QMGR;
    info.pid = static_cast<MQLONG>(getpid());
    MQLONG cc = 0, rc = 0;
    QeConn* conn = qe_connect(srv->mgr, info, &cc, &rc);
    if (conn == nullptr) {
        qs_log("channel initiator not started (reason %d)", static_cast<int>(rc));
        return;
    }
    MQOD od = {MQOD_DEFAULT};
    strncpy(od.ObjectName, CHINIT_QUEUE, sizeof od.ObjectName);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    qe_open(conn, &od, MQOO_INPUT_SHARED | MQOO_FAIL_IF_QUIESCING, nullptr, nullptr, &hobj, &cc, &rc);
    if (cc == MQCC_FAILED) {
        // A queue manager without the queue has no triggered channels: nothing to serve.
        qe_disconnect(conn, 0);
        if (rc != MQRC_UNKNOWN_OBJECT_NAME)
            qs_log("channel initiator not started: %s cannot be opened (reason %d)", CHINIT_QUEUE, static_cast<int>(rc));
        return;
    }
    g_chinit.stop = 0;
    g_chinit.conn = conn;
    try {
        g_chinit.thread = std::thread(run, srv, conn, hobj);
    } catch (const std::system_error&) {
        qe_disconnect(conn, 0);
        g_chinit.conn = nullptr;
    }
}

void qs_chinit_stop()
{
    std::lock_guard<std::mutex> lock(g_chinit.mu);
    if (g_chinit.conn == nullptr) return;
    g_chinit.stop = 1;
    qe_cancel_waits(g_chinit.conn);
    if (g_chinit.thread.joinable()) g_chinit.thread.join();
    qe_disconnect(g_chinit.conn, 1);
    g_chinit.conn = nullptr;
}
