// The persistent records of the message channels (one per channel and end, on
// SYSTEM.CHANNEL.SYNCQ), their LUWIDs, and the dead-letter placement of what a receiving
// channel cannot deliver.
#include "qmgr/server/log.h"
#include "qmgr/server/mca.h"

#include <cmqcfc.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <random>

namespace {

// The record's layout in the message body: fixed part, then indoubtCount MsgIds.
struct SyncImage {
    char strucId[4];           // "MCAS"
    int32_t version;           // 1
    int64_t lastSeq;
    uint8_t lastLuwid[MCA_LUWID_LENGTH];
    int32_t indoubt;
    int32_t resetPending;
    int64_t indoubtSeq;
    uint8_t indoubtLuwid[MCA_LUWID_LENGTH];
    int32_t indoubtCount;
    int32_t runState;          // MCA_RUN_* (0 in records written before it was kept)
    char remoteQm[MQ_Q_MGR_NAME_LENGTH];  // version 2: the partner's name, blank-padded
};

// A version 1 record ends before remoteQm.
constexpr size_t SYNC_V1_SIZE = offsetof(SyncImage, remoteQm);

constexpr int32_t SYNC_MAX_IDS = 10000;  // BATCHSZ is at most 9999

// Fills all n bytes without a terminating NUL: "Q1" in a 48-byte field becomes Q1 and 46 blanks,
// and a longer string is cut at n.
void blank_copy(char* dst, size_t n, const std::string& s)
{
    memset(dst, ' ', n);
    memcpy(dst, s.data(), std::min(n, s.size()));
}

}  // namespace

// Reading and writing find a record by this CorrelId alone, so both must build it here. Side X and
// channel A.TO.B give XA.TO.B and 17 blanks, 24 bytes in all; a name beyond 23 characters is cut.
void mca_sync_key(char side, const std::string& channel, MQBYTE24 key)
{
    memset(key, ' ', MQ_CORREL_ID_LENGTH);
    key[0] = static_cast<MQBYTE>(side);
    memcpy(key + 1, channel.data(), std::min<size_t>(channel.size(), MQ_CORREL_ID_LENGTH - 1));
}

MQLONG mca_sync_read(QeConn* conn, MQHOBJ syncq, char side, const std::string& channel, McaSync* out)
{
    *out = McaSync();
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.Options = MQGMO_BROWSE_FIRST | MQGMO_NO_WAIT;
    gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
    mca_sync_key(side, channel, md.CorrelId);
    std::vector<uint8_t> data;
    MQLONG len = 0, cc = 0, rc = 0;
    qe_get(conn, syncq, &md, &gmo, sizeof(SyncImage) + SYNC_MAX_IDS * MQ_MSG_ID_LENGTH, &data, &len, nullptr, &cc,
           &rc);
    if (rc == MQRC_NO_MSG_AVAILABLE)
        return 0;
    if (cc == MQCC_FAILED)
        return rc;
    SyncImage img;
    memset(&img, ' ', sizeof img);
    if (data.size() < SYNC_V1_SIZE)
        return MQRC_FORMAT_ERROR;
    memcpy(&img, data.data(), SYNC_V1_SIZE);
    size_t fixed = img.version == 1 ? SYNC_V1_SIZE : sizeof img;
    if (memcmp(img.strucId, "MCAS", 4) != 0 || (img.version != 1 && img.version != 2) || img.indoubtCount < 0 ||
        img.indoubtCount > SYNC_MAX_IDS ||
        data.size() != fixed + static_cast<size_t>(img.indoubtCount) * MQ_MSG_ID_LENGTH)
        return MQRC_FORMAT_ERROR;
    memcpy(&img, data.data(), fixed);
    out->remoteQm.assign(img.remoteQm, sizeof img.remoteQm);
    while (!out->remoteQm.empty() && (out->remoteQm.back() == ' ' || out->remoteQm.back() == '\0'))
        out->remoteQm.pop_back();
    out->lastSeq = img.lastSeq;
    memcpy(out->lastLuwid, img.lastLuwid, MCA_LUWID_LENGTH);
    out->indoubt = img.indoubt != 0;
    out->resetPending = img.resetPending != 0;
    out->runState = img.runState;
    out->indoubtSeq = img.indoubtSeq;
    memcpy(out->indoubtLuwid, img.indoubtLuwid, MCA_LUWID_LENGTH);
    out->indoubtIds.resize(static_cast<size_t>(img.indoubtCount));
    for (size_t i = 0; i < out->indoubtIds.size(); i++)
        memcpy(out->indoubtIds[i].data(), data.data() + fixed + i * MQ_MSG_ID_LENGTH, MQ_MSG_ID_LENGTH);
    return 0;
}

MQLONG mca_sync_write(QeConn* conn, MQHOBJ syncq, char side, const std::string& channel, const McaSync& rec)
{
    // Remove the old record (if any) and put the new one, both in the caller's unit of work.
    for (;;) {
        MQMD md = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.Options = MQGMO_SYNCPOINT | MQGMO_NO_WAIT | MQGMO_ACCEPT_TRUNCATED_MSG;
        gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
        mca_sync_key(side, channel, md.CorrelId);
        std::vector<uint8_t> data;
        MQLONG len = 0, cc = 0, rc = 0;
        qe_get(conn, syncq, &md, &gmo, 0, &data, &len, nullptr, &cc, &rc);
        if (rc == MQRC_NO_MSG_AVAILABLE)
            break;
        if (cc == MQCC_FAILED)
            return rc;
    }
    SyncImage img;
    memset(&img, 0, sizeof img);
    memcpy(img.strucId, "MCAS", 4);
    img.version = 2;
    blank_copy(img.remoteQm, sizeof img.remoteQm, rec.remoteQm);
    img.lastSeq = rec.lastSeq;
    memcpy(img.lastLuwid, rec.lastLuwid, MCA_LUWID_LENGTH);
    img.indoubt = rec.indoubt;
    img.resetPending = rec.resetPending;
    img.runState = rec.runState;
    img.indoubtSeq = rec.indoubtSeq;
    memcpy(img.indoubtLuwid, rec.indoubtLuwid, MCA_LUWID_LENGTH);
    img.indoubtCount = static_cast<int32_t>(rec.indoubtIds.size());
    std::vector<uint8_t> data(sizeof img + rec.indoubtIds.size() * MQ_MSG_ID_LENGTH);
    memcpy(data.data(), &img, sizeof img);
    for (size_t i = 0; i < rec.indoubtIds.size(); i++)
        memcpy(data.data() + sizeof img + i * MQ_MSG_ID_LENGTH, rec.indoubtIds[i].data(), MQ_MSG_ID_LENGTH);
    MQMD md = {MQMD_DEFAULT};
    md.Persistence = MQPER_PERSISTENT;
    mca_sync_key(side, channel, md.CorrelId);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_SYNCPOINT | MQPMO_NEW_MSG_ID;
    MQLONG cc = 0, rc = 0;
    qe_put(conn, syncq, &md, &pmo, data, nullptr, nullptr, nullptr, &cc, &rc);
    return cc == MQCC_FAILED ? rc : 0;
}

// The one handle serves mca_sync_read (browse) and mca_sync_write (get and put). A missing queue
// is created and the open tried once more.
MQLONG mca_syncq_open(QsServer* srv, QeConn* conn, MQHOBJ* hobj)
{
    for (int attempt = 0;; attempt++) {
        MQOD od = {MQOD_DEFAULT};
        mca_name_copy(od.ObjectName, MQ_Q_NAME_LENGTH, MCA_SYNCQ);
        MQLONG cc = 0, rc = 0;
        qe_open(conn, &od, MQOO_INPUT_SHARED | MQOO_OUTPUT | MQOO_BROWSE, nullptr, nullptr, hobj, &cc, &rc);
        if (cc != MQCC_FAILED)
            return 0;
        // Only the first attempt may create the queue; a second unknown-name failure is returned
        // instead of looping.
        if (rc != MQRC_UNKNOWN_OBJECT_NAME || attempt > 0)
            return rc;
        // A queue manager made before channels existed has no synchronisation queue yet.
        QmObject q;
        qmobj_defaults(MQOT_Q, MQQT_LOCAL, &q);
        q.name = MCA_SYNCQ;
        q.strs[MQCA_Q_NAME] = MCA_SYNCQ;
        q.ints[MQIA_DEF_PERSISTENCE] = MQPER_PERSISTENT;
        q.ints[MQIA_MAX_Q_DEPTH] = 999999999;
        qmobj_stamp(&q, 1);
        std::string err;
        if (qmobj_put(srv->store, q, &err) != 0) {
            qs_log("cannot create %s: %s", MCA_SYNCQ, err.c_str());
            return MQRC_RESOURCE_PROBLEM;
        }
    }
}

// Pads with NULs, where blank_copy pads with blanks. A name of n or more characters leaves no
// terminator.
void mca_name_copy(char* dst, size_t n, const std::string& name)
{
    memset(dst, 0, n);
    memcpy(dst, name.data(), std::min(n, name.size()));
}

void mca_new_luwid(uint8_t out[MCA_LUWID_LENGTH])
{
    // Time in the high half, a per-process random start plus a counter in the low half: unique
    // for this queue manager and never repeated after a restart.
    static std::atomic<uint32_t> counter{std::random_device{}()};
    uint32_t hi = static_cast<uint32_t>(time(nullptr));
    // The atomic add gives concurrent callers different values; after 0xFFFFFFFF the counter wraps
    // to 0.
    uint32_t lo = counter.fetch_add(1);
    // High byte first: 0x01020304 is stored as 01 02 03 04.
    for (int i = 0; i < 4; i++) {
        out[i] = static_cast<uint8_t>(hi >> (24 - 8 * i));
        out[4 + i] = static_cast<uint8_t>(lo >> (24 - 8 * i));
    }
}

std::string mca_luwid_text(const uint8_t luwid[MCA_LUWID_LENGTH])
{
    char buf[2 * MCA_LUWID_LENGTH + 1];
    // Each call writes two digits and a NUL that the next call overwrites; the last NUL ends the
    // string. Byte 0x0A gives "0A".
    for (size_t i = 0; i < MCA_LUWID_LENGTH; i++)
        snprintf(buf + 2 * i, 3, "%02X", luwid[i]);
    return buf;
}

// Puts the message behind an MQDLH in the caller's unit of work, so it appears on the dead-letter
// queue only on commit. With no such queue configured, the result is MQRC_UNKNOWN_OBJECT_NAME and
// nothing is put.
MQLONG mca_dead_letter(QsServer* srv, QeConn* conn, MQLONG reason, const std::string& destQ,
                       const std::string& destQm, const MQMD* md, std::span<const uint8_t> data)
{
    std::string dlq;
    if (qmobj_get_str(srv->store, MQOT_Q_MGR, srv->qmName, MQCA_DEAD_LETTER_Q_NAME, &dlq) != 0)
        dlq.clear();
    // An attribute that is all blanks thereby counts as not set.
    while (!dlq.empty() && dlq.back() == ' ')
        dlq.pop_back();
    if (dlq.empty())
        return MQRC_UNKNOWN_OBJECT_NAME;
    MQDLH dlh = {MQDLH_DEFAULT};
    dlh.Reason = reason;
    blank_copy(dlh.DestQName, MQ_Q_NAME_LENGTH, destQ);
    blank_copy(dlh.DestQMgrName, MQ_Q_MGR_NAME_LENGTH, destQm);
    // The header takes over the description of the original data, since the message descriptor
    // will describe the header instead.
    dlh.Encoding = md->Encoding;
    dlh.CodedCharSetId = md->CodedCharSetId;
    memcpy(dlh.Format, md->Format, MQ_FORMAT_LENGTH);
    // The application that put it on the dead-letter queue: this queue manager's channel agent.
    dlh.PutApplType = MQAT_QMGR;
    blank_copy(dlh.PutApplName, MQ_PUT_APPL_NAME_LENGTH, srv->qmName);
    time_t now = time(nullptr);
    struct tm g;
    gmtime_r(&now, &g);
    char stamp[16];
    strftime(stamp, sizeof stamp, "%Y%m%d", &g);
    memcpy(dlh.PutDate, stamp, MQ_PUT_DATE_LENGTH);
    // Hundredths are fixed at 00: 09:05:07 GMT becomes 09050700, filling the field without a
    // terminator.
    snprintf(stamp, sizeof stamp, "%02d%02d%02d00", g.tm_hour, g.tm_min, g.tm_sec);
    memcpy(dlh.PutTime, stamp, MQ_PUT_TIME_LENGTH);
    std::vector<uint8_t> body(sizeof dlh + data.size());
    memcpy(body.data(), &dlh, sizeof dlh);
    if (!data.empty())
        memcpy(body.data() + sizeof dlh, data.data(), data.size());
    // Works on a copy, so the caller's descriptor keeps its own format and encoding.
    MQMD dmd = *md;
    memcpy(dmd.Format, MQFMT_DEAD_LETTER_HEADER, MQ_FORMAT_LENGTH);
    dmd.Encoding = MQENC_NATIVE;
    dmd.CodedCharSetId = MQCCSI_Q_MGR;
    MQOD od = {MQOD_DEFAULT};
    mca_name_copy(od.ObjectName, MQ_Q_NAME_LENGTH, dlq.c_str());
    MQPMO pmo = {MQPMO_DEFAULT};
    // Setting all context keeps the original message's user, application and put time from the
    // copied descriptor, instead of replacing them with this process's own.
    pmo.Options = MQPMO_SYNCPOINT | MQPMO_SET_ALL_CONTEXT;
    MQLONG cc = 0, rc = 0;
    qe_put1(conn, &od, nullptr, &dmd, &pmo, body, nullptr, nullptr, nullptr, &cc, &rc);
    return cc == MQCC_FAILED ? rc : 0;
}
