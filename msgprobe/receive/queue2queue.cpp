// The queue-to-queue transfer: each cycle restores both blocks, gets (or browses) one message
// with the primary block, composes the output descriptor on the secondary block, puts, and
// ends that cycle's unit of work. The reply-to forms ("*", "**") open and close the target
// queue once per message.
#include "msgprobe/receive/queue2queue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "common/console.h"
#include "common/log_stamp.h"
#include "common/text_utils.h"
#include "common/timing.h"
#include "msgprobe/display/display.h"
#include "msgprobe/driver/threads.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/receive/receive_get.h"
#include "msgprobe/receive/relay_io.h"
#include "msgprobe/send/end_of_work.h"
#include "msgprobe/send/msg_props.h"
#include "msgprobe/send/put_cmdline.h"

namespace {

// Copies one MQMD field from src to dst when its bit is set in fields.
#define COPY_MD_FIELD(bit, member)                                                 \
    do {                                                                           \
        if (fields & MD_FIELD_BIT(bit))                                            \
            std::memcpy(&dst->member, &src->member, sizeof dst->member);           \
    } while (0)

// The received message shown in the verbose styles (-br/-brv, -dp/-dpv). The descriptor is
// printed in the display style the block last used for headers, so its Report and MsgFlags
// show in decimal.
void show_verbose(ArgParam *block, MQHCONN hcon, int level, int withProperties, int number,
                  const MQBYTE *data, int dataLength, int held)
{
    dsp_tid(block);
    printMessageNumber(block, number);
    printMessageDescriptorV2(&block->md, block);
    if (withProperties)
        print_mp(block, hcon);
    block->dispEncoding = block->md.Encoding;
    std::memcpy(block->dispFormat, block->md.Format, sizeof block->dispFormat);
    startPrintRecursive(data, dataLength, held, level, static_cast<int>(block->outputStyle),
                        block);
    printf("\n");
}

// The received message as one plain line (or its raw bytes): time stamp and "%d: " unless
// raw, then "message length: %d get message : %s" with at most -ds bytes shown.
void show_plain(const ArgParam *block, int number, const MQBYTE *data, int dataLength, int held,
                char *text)
{
    if (block->outputStyle == DISPLAY_RAW) {
        printRaw(data, held);
        return;
    }
    char stamp[LOG_STAMP_SIZE];
    log_time_stamp(block, stamp, sizeof stamp);
    int shown = held;
    if (block->displaySize != -1 && shown > block->displaySize)
        shown = block->displaySize < 0 ? 0 : block->displaySize;
    cnvrtmsg(data, text, shown, static_cast<int>(block->outputStyle), held);
    printf("%s%d: message length: %d get message : %s\n", stamp, number, dataLength, text);
}

// The relayed put: L bytes (the secondary's -l when 0 or more, else the received payload),
// the payload first and zero bytes after it, then the put line unless the secondary shows raw.
// Returns the put's status, or 1 when the buffer cannot be had.
int relay_put(ArgParam *out, MQHCONN hcon, const MQBYTE *data, int payload, int number)
{
    int length = out->msgLength >= 0 ? static_cast<int>(out->msgLength) : payload;
    std::vector<MQBYTE> buffer;
    std::vector<char> text;
    int shown = out->displaySize == -1 || out->displaySize > length
                    ? length
                    : (out->displaySize < 0 ? 0 : static_cast<int>(out->displaySize));
    try {
        buffer.assign(static_cast<size_t>(length) + 1, 0);
        text.assign(2 * static_cast<size_t>(shown) + 3, 0);
    } catch (const std::bad_alloc &) {
        perrinfo("malloc()", ENOMEM);
        printf_td(out, "Queue2Queue", __LINE__, ENOMEM, "malloc() failed. size=%d\n", length + 1);
        return 1;
    }
    std::memcpy(buffer.data(), data, static_cast<size_t>(payload < length ? payload : length));
    int rc = MQSeriesPut(hcon, out->putHobj, out, buffer.data(), length);
    if (out->outputStyle != DISPLAY_RAW) {
        if (lock_section(out) != 0)
            return rc != 0 ? rc : 1;
        char stamp[LOG_STAMP_SIZE];
        log_time_stamp(out, stamp, sizeof stamp);
        cnvrtmsg(buffer.data(), text.data(), shown, static_cast<int>(out->outputStyle), length);
        printf("%s%d: message length: %d put message : %s\n", stamp, number, length, text.data());
        if (unlock_section(out) != 0 && rc == 0)
            rc = 1;
    }
    return rc;
}

// Opens the reply-to queue of the message just received for the secondary block: its
// ReplyToQ, at its ReplyToQMgr for mode 2. name receives the queue name (the block's
// queueName points to it). Returns the open's status.
int open_reply_queue(const ArgParam *in, ArgParam *out, MQHCONN hcon, int mode,
                     char name[MQ_Q_NAME_LENGTH + 1])
{
    std::memcpy(name, in->md.ReplyToQ, MQ_Q_NAME_LENGTH);
    name[MQ_Q_NAME_LENGTH] = '\0';
    trim(name);
    out->queueName = name;
    out->qmgrName = in->qmgrName;
    if (mode == 2) {
        char qmgr[MQ_Q_MGR_NAME_LENGTH + 1];
        std::memcpy(qmgr, in->md.ReplyToQMgr, MQ_Q_MGR_NAME_LENGTH);
        qmgr[MQ_Q_MGR_NAME_LENGTH] = '\0';
        trim(qmgr);
        strncpy2(out->od.ObjectQMgrName, qmgr, MQ_Q_MGR_NAME_LENGTH);
    }
    return MQSeriesQOpenForOutput(hcon, &out->putHobj, out);
}

} // namespace

int setOutputMD(const ArgParam *input, ArgParam *output, const ArgParam *savedOutput)
{
    const MQMD *src = &savedOutput->md;
    MQMD *dst = &output->md;
    MQULONG fields = savedOutput->mdFieldsSet;
    COPY_MD_FIELD(MD_FIELD_VERSION, Version);
    COPY_MD_FIELD(MD_FIELD_REPORT, Report);
    COPY_MD_FIELD(MD_FIELD_MSG_TYPE, MsgType);
    COPY_MD_FIELD(MD_FIELD_EXPIRY, Expiry);
    COPY_MD_FIELD(MD_FIELD_FEEDBACK, Feedback);
    COPY_MD_FIELD(MD_FIELD_ENCODING, Encoding);
    COPY_MD_FIELD(MD_FIELD_CODED_CHAR_SET_ID, CodedCharSetId);
    COPY_MD_FIELD(MD_FIELD_FORMAT, Format);
    COPY_MD_FIELD(MD_FIELD_PRIORITY, Priority);
    COPY_MD_FIELD(MD_FIELD_PERSISTENCE, Persistence);
    COPY_MD_FIELD(MD_FIELD_MSG_ID, MsgId);
    COPY_MD_FIELD(MD_FIELD_CORREL_ID, CorrelId);
    COPY_MD_FIELD(MD_FIELD_BACKOUT_COUNT, BackoutCount);
    COPY_MD_FIELD(MD_FIELD_REPLY_TO_Q, ReplyToQ);
    COPY_MD_FIELD(MD_FIELD_REPLY_TO_Q_MGR, ReplyToQMgr);
    COPY_MD_FIELD(MD_FIELD_USER_IDENTIFIER, UserIdentifier);
    COPY_MD_FIELD(MD_FIELD_ACCOUNTING_TOKEN, AccountingToken);
    COPY_MD_FIELD(MD_FIELD_APPL_IDENTITY_DATA, ApplIdentityData);
    COPY_MD_FIELD(MD_FIELD_PUT_APPL_TYPE, PutApplType);
    COPY_MD_FIELD(MD_FIELD_PUT_APPL_NAME, PutApplName);
    COPY_MD_FIELD(MD_FIELD_PUT_DATE, PutDate);
    COPY_MD_FIELD(MD_FIELD_PUT_TIME, PutTime);
    COPY_MD_FIELD(MD_FIELD_APPL_ORIGIN_DATA, ApplOriginData);
    COPY_MD_FIELD(MD_FIELD_GROUP_ID, GroupId);
    COPY_MD_FIELD(MD_FIELD_MSG_SEQ_NUMBER, MsgSeqNumber);
    COPY_MD_FIELD(MD_FIELD_OFFSET, Offset);
    COPY_MD_FIELD(MD_FIELD_MSG_FLAGS, MsgFlags);
    COPY_MD_FIELD(MD_FIELD_ORIGINAL_LENGTH, OriginalLength);
    if (src->MsgType == MQMT_REPLY || src->MsgType == MQMT_REPORT) {
        if (!(fields & MD_FIELD_BIT(MD_FIELD_MSG_ID)) && !(src->Report & MQRO_PASS_MSG_ID))
            std::memset(dst->MsgId, 0, sizeof dst->MsgId);
        if (!(fields & MD_FIELD_BIT(MD_FIELD_CORREL_ID)) && !(dst->Report & MQRO_PASS_CORREL_ID))
            std::memcpy(dst->CorrelId, input->md.MsgId, sizeof dst->CorrelId);
    }
    return 0;
}

int Queue2Queue(ArgParam *in, MQHCONN hcon, ArgParam *out)
{
    MQLONG limit = in->msgCount;
    in->msgCount = 1;
    out->msgCount = 1;
    out->queueName = in->outputQueue;
    if (in->outputQueue == nullptr) {
        printf_te(in, "invalid function call Queue2Queue() out_q_name is (null).\n");
        return 1;
    }
    if (in->maxMsgSize < 0) {
        printf_te(in, "Invalid number was specified(-sz)\n");
        return 1;
    }
    const char *target = in->outputQueue;
    int replyMode = std::strncmp(target, "**", 2) == 0 ? 2 : (target[0] == '*' ? 1 : 0);
    if (in->browseMode != 0) {
        in->openOptions |= MQOO_BROWSE;
        in->gmo.Options |= MQGMO_BROWSE_NEXT;
    }
    int level = get_verbose_level(in);
    if (in->syncpoint) {
        // The get and the put of a cycle are one unit of work: a side given no syncpoint
        // option of its own joins the other's, so that a backed-out cycle leaves no copy
        // behind and a committed one loses nothing.
        if (!(out->pmo.Options & (MQPMO_SYNCPOINT | MQPMO_NO_SYNCPOINT)))
            out->pmo.Options |= MQPMO_SYNCPOINT;
        if (!(in->gmo.Options &
              (MQGMO_SYNCPOINT | MQGMO_NO_SYNCPOINT | MQGMO_SYNCPOINT_IF_PERSISTENT)))
            in->gmo.Options |= MQGMO_SYNCPOINT;
    }

    int openedIn = 0;
    if (in->getHobj == 0) {
        if (MQSeriesQOpenForInput(hcon, &in->getHobj, in) != 0)
            return 1;
        openedIn = 1;
    }
    int openedOut = 0;
    if (replyMode == 0 && out->putHobj == 0) {
        if (MQSeriesQOpenForOutput(hcon, &out->putHobj, out) != 0) {
            if (openedIn)
                MQSeriesQClose(hcon, &in->getHobj, in);
            return 1;
        }
        openedOut = 1;
    }
    if (out->openOptions & (MQOO_PASS_IDENTITY_CONTEXT | MQOO_PASS_ALL_CONTEXT))
        out->pmo.Context = in->getHobj;

    int rc = 0;
    int handle = 0;
    if (in->gmo.Options & MQGMO_PROPERTIES_IN_HANDLE) {
        if (MQSeriesCreateMH(hcon, in) != 0) {
            rc = 1;
        } else {
            handle = 1;
            in->gmo.MsgHandle = in->msgHandle;
        }
    }

    int size = static_cast<int>(in->maxMsgSize);
    std::vector<MQBYTE> data;
    std::vector<char> text;
    if (rc == 0) {
        try {
            data.assign(static_cast<size_t>(size) + 1, 0);
            text.assign(2 * static_cast<size_t>(size) + 3, 0);
        } catch (const std::bad_alloc &) {
            perrinfo("malloc()", ENOMEM);
            printf_td(in, "Queue2Queue", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                      data.empty() ? size + 1 : 2 * size + 3);
            rc = 1;
        }
    }

    RelaySource source;
    relay_source_init(&source);
    const ArgParam savedIn = *in;
    const ArgParam savedOut = *out;
    int received = 0;  // I
    int lastStatus = 0;  // of the last completed cycle that went on
    while (rc == 0) {
        *in = savedIn;
        int length = 0;
        int status = 0;
        if (in->outputFile != nullptr || in->outputDir != nullptr) {
            received++;
            status = relay_save(in, hcon, 0, received, data.data(), &length);
            if (status == 0 && length < 0)
                break;  // the overwrite question was declined: nothing was got
        } else {
            in->keepHeaders = 1;
            MQLONG got = 0;
            status = MQSeriesReceive(hcon, in->getHobj, in, data.data(), size, &got);
            length = static_cast<int>(got < 0 ? 0 : got);
            if (status == 0) {
                received++;
                int held = length > size ? size : length;
                if (lock_section(in) != 0) {
                    status = 1;
                } else {
                    if (level != 0)
                        show_verbose(in, hcon, level, handle, received, data.data(), length, held);
                    else
                        show_plain(in, received, data.data(), length, held, text.data());
                    if (unlock_section(in) != 0)
                        status = 1;
                }
            }
        }
        if (status != 0) {
            // A message got but not shown is not relayed: under syncpoint it goes back.
            rc = status == 1 ? EndOfWork(in, hcon, 1, status) : status;
            break;
        }

        *out = savedOut;
        if (source.walk != nullptr)
            out->workState = source.walk;
        if (out->inheritMd)
            std::memcpy(&out->md, &in->md, MQMD_CURRENT_LENGTH);
        setOutputMD(in, out, &savedOut);

        char replyQ[MQ_Q_NAME_LENGTH + 1];
        if (replyMode != 0 && open_reply_queue(in, out, hcon, replyMode, replyQ) != 0) {
            // Nothing was put for the message got: under syncpoint it goes back to its queue.
            EndOfWork(in, hcon, 1, 1);
            rc = 1;
            break;
        }

        int exhausted = 0;
        if (out->messageText != nullptr || out->messageHex != nullptr) {
            status = PutFromCmdLine2(out, hcon, 0, received);
        } else if (out->inputFile != nullptr || out->inputDir != nullptr) {
            status = relay_put_source(out, hcon, &source, "Queue2Queue", 0, received, &exhausted);
        } else {
            int payload = length > size ? size : length;
            status = relay_put(out, hcon, data.data(), payload, received);
        }
        int fatal = status < 0;
        if (fatal)
            status = 1;
        // A cycle this call backs out leaves its message on the input queue, where the next
        // get would find it again.
        int backedOut = owns_unit_of_work(in, 1) &&
                        (exhausted || (status > 0 && status != 2) || in->forceBackout);
        if (exhausted) {
            // The directory ran out, so nothing was put for this message: under syncpoint it
            // is not consumed but goes back to its queue.
            if (owns_unit_of_work(in, 1) && MQSeriesBack(hcon, in) != 0)
                status = 1;
        } else {
            status = EndOfWork(in, hcon, 1, status);
        }
        if (replyMode != 0 && MQSeriesQClose(hcon, &out->putHobj, out) != 0)
            status = 1;
        if (fatal) {
            rc = 1;
            break;
        }
        if ((status != 0 && in->syncpoint) || (backedOut && !exhausted)) {
            // The message went back to its queue (or, under threads, waits in the shared unit
            // of work the driver backs out); going on would get it again and again.
            rc = status;
            break;
        }
        if (!in->getRepeat && received >= limit) {
            rc = status;
            break;
        }
        if (exhausted) {
            printf_t(in, "No more input files in directory \"%s\".\n", out->inputDir);
            rc = status;
            break;
        }
        fflush2(stdout, in->flushEach);
        fflush2(stderr, in->flushEach);
        if (in->intervalMs != 0)
            sleep_millisecond(in, in->intervalMs);
        // Without syncpoint a failed put has lost its message; the transfer goes on with the
        // next one, and the failure is what the call reports when the queue then runs empty.
        if (status != 0)
            lastStatus = status;
    }
    if (rc == 2 && lastStatus != 0)
        rc = lastStatus;

    if (handle && MQSeriesDeleteMH(hcon, in) != 0)
        rc = 1;
    if (openedIn && MQSeriesQClose(hcon, &in->getHobj, in) != 0)
        rc = 1;
    if (replyMode == 0 && openedOut && MQSeriesQClose(hcon, &out->putHobj, out) != 0)
        rc = 1;
    relay_source_close(&source);
    return rc;
}
