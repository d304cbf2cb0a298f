// mqExecute: one administration command over the MQI. The command bag becomes one PCF
// request put to the command queue (or the caller's queue); the replies are read from a
// temporary dynamic queue (or the caller's) until the one marked MQCFC_LAST, each into a
// nested system bag of the response bag.
//
// Without an administration queue of the caller's, the command queue must have a reader: the
// call opens SYSTEM.ADMIN.COMMAND.QUEUE for output and inquiry and asks its open input count
// (MQIA_OPEN_INPUT_COUNT); none means no command server serves it, MQRC_CMD_SERVER_NOT_AVAILABLE,
// and nothing is sent.
#include "qmgr/client/client.h"
#include "qmgr/client/mqai.h"

#include <cstring>

namespace {

constexpr MQLONG DEFAULT_WAIT_MS = 30000;   // IBM's default reply wait
constexpr char COMMAND_QUEUE[] = "SYSTEM.ADMIN.COMMAND.QUEUE";
constexpr char MODEL_QUEUE[] = "SYSTEM.DEFAULT.MODEL.QUEUE";

void set_name(MQCHAR* field, size_t width, const char* text)
{
    memset(field, ' ', width);
    memcpy(field, text, std::min(width, strlen(text)));
}

// Reads the options bag: only MQIACF_WAIT_INTERVAL may be there. Returns MQRC_NONE or the reason.
MQLONG read_options(MQHBAG options, MQLONG* waitMs)
{
    *waitMs = DEFAULT_WAIT_MS;
    if (options == MQHB_NONE)
        return MQRC_NONE;
    const MqaiBag* b = mqai_find(options);
    if (b == nullptr)
        return MQRC_HBAG_ERROR;
    int seen = 0;
    for (const MqaiItem& it : b->items) {
        if (it.selector != MQIACF_WAIT_INTERVAL || it.type != MQITEM_INTEGER || seen)
            return MQRC_OPTIONS_ERROR;
        seen = 1;
        if (it.value < 0)
            return MQRC_WAIT_INTERVAL_ERROR;
        *waitMs = static_cast<MQLONG>(it.value);
    }
    return MQRC_NONE;
}

// The queues of one exchange, closed when it ends (a temporary dynamic queue is deleted).
struct Queues {
    MQHCONN hconn;
    MQHOBJ admin = MQHO_NONE;
    MQHOBJ reply = MQHO_NONE;
    int ownAdmin = 0, ownReply = 0;
    ~Queues()
    {
        MQLONG cc, rc;
        if (ownAdmin)
            MQCLOSE(hconn, &admin, MQCO_NONE, &cc, &rc);
        if (ownReply)
            MQCLOSE(hconn, &reply, MQCO_NONE, &cc, &rc);
    }
};

// Opens the command queue and checks that something reads it. Returns MQRC_NONE or the reason.
MQLONG open_command_queue(Queues* q)
{
    MQOD od = {MQOD_DEFAULT};
    set_name(od.ObjectName, sizeof od.ObjectName, COMMAND_QUEUE);
    MQLONG cc, rc;
    MQHOBJ h = MQHO_UNUSABLE_HOBJ;
    MQOPEN(q->hconn, &od, MQOO_OUTPUT | MQOO_INQUIRE | MQOO_FAIL_IF_QUIESCING, &h, &cc, &rc);
    if (cc == MQCC_FAILED)
        return rc;
    q->admin = h;
    q->ownAdmin = 1;
    MQLONG sel = MQIA_OPEN_INPUT_COUNT, readers = 0;
    MQINQ(q->hconn, h, 1, &sel, 1, &readers, 0, nullptr, &cc, &rc);
    if (cc == MQCC_FAILED)
        return rc;
    return readers > 0 ? MQRC_NONE : MQRC_CMD_SERVER_NOT_AVAILABLE;
}

// Opens a temporary dynamic reply queue, or names the caller's. Returns MQRC_NONE or the reason.
MQLONG open_reply_queue(Queues* q, MQHOBJ given, MQCHAR48 name)
{
    MQLONG cc, rc;
    if (given != MQHO_NONE) {
        // The reply-to name of a queue of the caller's comes from the queue itself.
        MQLONG sel = MQCA_Q_NAME;
        MQINQ(q->hconn, given, 1, &sel, 0, nullptr, MQ_Q_NAME_LENGTH, name, &cc, &rc);
        if (cc == MQCC_FAILED)
            return rc;
        q->reply = given;
        return MQRC_NONE;
    }
    MQOD od = {MQOD_DEFAULT};
    set_name(od.ObjectName, sizeof od.ObjectName, MODEL_QUEUE);
    set_name(od.DynamicQName, sizeof od.DynamicQName, "MQAI.REPLY.*");
    MQHOBJ h = MQHO_UNUSABLE_HOBJ;
    MQOPEN(q->hconn, &od, MQOO_INPUT_EXCLUSIVE | MQOO_FAIL_IF_QUIESCING, &h, &cc, &rc);
    if (cc == MQCC_FAILED)
        return rc;
    q->reply = h;
    q->ownReply = 1;
    memcpy(name, od.ObjectName, MQ_Q_NAME_LENGTH);
    return MQRC_NONE;
}

// Gets the next reply to the request whole. Returns MQRC_NONE with the message in *buf, or the
// reason of the get (MQRC_NO_MSG_AVAILABLE when none came within the wait).
MQLONG get_reply(Queues* q, const MQBYTE24 msgId, MQLONG waitMs, std::vector<uint8_t>* buf, MQMD* md)
{
    buf->resize(std::max<size_t>(buf->size(), 65536));
    for (int attempt = 0; attempt < 8; attempt++) {
        MQMD m = {MQMD_DEFAULT};
        memcpy(m.CorrelId, msgId, sizeof m.CorrelId);
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING | MQGMO_CONVERT;
        gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
        gmo.WaitInterval = waitMs;
        MQLONG len = 0, cc, rc;
        MQGET(q->hconn, q->reply, &m, &gmo, static_cast<MQLONG>(buf->size()), buf->data(), &len, &cc, &rc);
        if (rc == MQRC_TRUNCATED_MSG_FAILED && len > 0) {
            buf->resize(static_cast<size_t>(len));
            continue;
        }
        if (cc == MQCC_FAILED)
            return rc;
        buf->resize(static_cast<size_t>(std::min<MQLONG>(len, static_cast<MQLONG>(buf->size()))));
        *md = m;
        return MQRC_NONE;
    }
    return MQRC_TRUNCATED_MSG_FAILED;
}

}  // namespace

CL_EXPORT void mqExecute(MQHCONN Hconn, MQLONG Command, MQHBAG OptionsBag, MQHBAG AdminBag, MQHBAG ResponseBag,
                         MQHOBJ AdminQ, MQHOBJ ResponseQ, PMQLONG pCompCode, PMQLONG pReason)
{
    std::vector<uint8_t> request;
    MQLONG waitMs = DEFAULT_WAIT_MS, ccsid = MQCCSI_Q_MGR;
    MQLONG rc = MQRC_NONE;
    {
        auto lock = mqai_lock();
        const MqaiBag* admin = mqai_find(AdminBag);
        MqaiBag* resp = mqai_find(ResponseBag);
        if (admin == nullptr || resp == nullptr || ResponseBag == AdminBag || ResponseBag == OptionsBag)
            rc = MQRC_HBAG_ERROR;
        else if (resp->system)
            rc = MQRC_SYSTEM_BAG_NOT_ALTERABLE;
        else if ((rc = read_options(OptionsBag, &waitMs)) != MQRC_NONE)
            ;
        else if (admin->sys[-MQIASY_TYPE - 1] != MQCFT_COMMAND)
            rc = MQRC_COMMAND_TYPE_ERROR;
        else
            rc = mqai_encode(admin, Command, &request);
        if (rc == MQRC_NONE) {
            ccsid = admin->sys[-MQIASY_CODED_CHAR_SET_ID - 1];
            mqai_clear(resp);
        }
    }
    if (rc != MQRC_NONE) {
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }

    Queues q;
    q.hconn = Hconn;
    MQCHAR48 replyName;
    memset(replyName, ' ', sizeof replyName);
    if (AdminQ == MQHO_NONE)
        rc = open_command_queue(&q);
    else
        q.admin = AdminQ;
    if (rc == MQRC_NONE)
        rc = open_reply_queue(&q, ResponseQ, replyName);
    if (rc != MQRC_NONE) {
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }

    MQMD md = {MQMD_DEFAULT};
    memcpy(md.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH);
    md.MsgType = MQMT_REQUEST;
    md.Persistence = MQPER_NOT_PERSISTENT;
    md.Encoding = MQENC_NATIVE;
    md.CodedCharSetId = ccsid;
    memcpy(md.ReplyToQ, replyName, MQ_Q_NAME_LENGTH);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID | MQPMO_FAIL_IF_QUIESCING;
    MQLONG cc;
    MQPUT(Hconn, q.admin, &md, &pmo, static_cast<MQLONG>(request.size()), request.data(), &cc, &rc);
    if (cc == MQCC_FAILED) {
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }

    // Replies until the last; the wait applies to each one.
    int anyFailed = 0;
    std::vector<uint8_t> buf;
    for (;;) {
        MQMD rmd;
        rc = get_reply(&q, md.MsgId, waitMs, &buf, &rmd);
        if (rc != MQRC_NONE)
            break;
        auto lock = mqai_lock();
        MqaiBag* resp = mqai_find(ResponseBag);
        if (resp == nullptr) {
            rc = MQRC_HBAG_ERROR;
            break;
        }
        MqaiBag* one = mqai_new_bag(MQCBO_SYSTEM_BAG, 1);
        if (one == nullptr) {
            rc = MQRC_STORAGE_NOT_AVAILABLE;
            break;
        }
        one->nested = 1;
        MQLONG drc = memcmp(rmd.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH) == 0
                         ? mqai_decode(one, buf.data(), buf.size(), rmd.Encoding)
                         : MQRC_FORMAT_NOT_SUPPORTED;
        if (drc != MQRC_NONE) {
            mqai_destroy(one->handle);
            rc = drc;
            break;
        }
        one->sys[-MQIASY_CODED_CHAR_SET_ID - 1] = rmd.CodedCharSetId;
        MqaiItem it;
        it.selector = MQHA_BAG_HANDLE;
        it.type = MQITEM_BAG;
        it.value = one->handle;
        it.owned = 1;
        resp->items.push_back(std::move(it));
        if (one->sys[-MQIASY_COMP_CODE - 1] != MQCC_OK)
            anyFailed = 1;
        if (one->sys[-MQIASY_CONTROL - 1] == MQCFC_LAST)
            break;
    }
    if (rc != MQRC_NONE)
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    else if (anyFailed)
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRCCF_COMMAND_FAILED);
    else
        cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}
