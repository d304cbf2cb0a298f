// The message wrappers: MQPUT (to a queue or a distribution list) and MQGET with the cutting
// of transmission-queue, dead-letter and MQMDE headers in front of the body.
#include <cstring>

#include <cmqc.h>

#include "common/console.h"
#include "msgprobe/mqi/dist_list.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/mqi/mqi_internal.h"
#include "msgprobe/mqi/mqi_trace.h"

namespace {

// Where the Format of the MQMD carried in a transmission-queue header lies in the data.
const MQLONG XQH_MD_FORMAT_OFFSET = 136;
// Where the Format of a dead-letter header lies in the data.
const MQLONG DLH_FORMAT_OFFSET = 116;

// Tells whether the 8 bytes at offset of the length bytes of data name an MQMDE.
// Returns 1 when they do, else 0 (also when the data is too short to hold them).
int format_at_is_mde(const MQBYTE *data, MQLONG length, MQLONG offset)
{
    if (length < offset + MQ_FORMAT_LENGTH)
        return 0;
    return memcmp(data + offset, MQFMT_MD_EXTENSION, MQ_FORMAT_LENGTH) == 0 ? 1 : 0;
}

// Removes the first count bytes of the length bytes of data, moving the rest to the start,
// and ends the data with a zero byte (data holds at least length + 1 bytes).
void cut_front(MQBYTE *data, MQLONG *length, MQLONG count)
{
    if (*length > count) {
        memmove(data, data + count, static_cast<size_t>(*length - count));
        *length -= count;
    } else {
        *length = 0;
    }
    data[*length] = 0;
}

// Removes an MQMDE at the start of the data, telling so unless in raw output. Returns the
// MQMDE's size.
MQLONG cut_mde(ArgParam *p, MQBYTE *data, MQLONG *length)
{
    if (p->outputStyle != 1)
        printf_t(p, "Cut MQMDE Header\n");
    cut_front(data, length, MQMDE_CURRENT_LENGTH);
    return MQMDE_CURRENT_LENGTH;
}

// Removes the headers that the MQMD Format names at the start of a received message:
// an MQMDE, a transmission-queue header with its MQMD (and an MQMDE after it), or a
// dead-letter header (and an MQMDE after it). Other formats are left alone.
// Returns the size of the headers removed (also of those the data held only in part).
MQLONG cut_headers(ArgParam *p, MQBYTE *data, MQLONG *length)
{
    const char *format = p->md.Format;
    MQLONG removed = 0;
    if (memcmp(format, MQFMT_MD_EXTENSION, MQ_FORMAT_LENGTH) == 0) {
        removed = cut_mde(p, data, length);
    } else if (memcmp(format, MQFMT_XMIT_Q_HEADER, MQ_FORMAT_LENGTH) == 0) {
        int mdeFollows = format_at_is_mde(data, *length, XQH_MD_FORMAT_OFFSET);
        if (p->outputStyle != 1)
            printf_t(p, "Cut Xmit Queue Header and message body MQMD\n");
        cut_front(data, length, MQXQH_CURRENT_LENGTH);
        removed = MQXQH_CURRENT_LENGTH;
        if (mdeFollows)
            removed += cut_mde(p, data, length);
    } else if (memcmp(format, MQFMT_DEAD_LETTER_HEADER, MQ_FORMAT_LENGTH) == 0) {
        int mdeFollows = format_at_is_mde(data, *length, DLH_FORMAT_OFFSET);
        printf_t(p, "Cut Dead Letter Header\n");
        cut_front(data, length, MQDLH_CURRENT_LENGTH);
        removed = MQDLH_CURRENT_LENGTH;
        if (mdeFollows)
            removed += cut_mde(p, data, length);
    }
    return removed;
}

} // namespace

int MQSeriesPut(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, const void *data, MQLONG length)
{
    p->pmo.ResponseRecPtr = static_cast<PMQRR>(p->destRecords);
    // The queue manager need not fill the records when the put fails as a whole: cleared,
    // they never show the reasons of the open or of an earlier put.
    if (p->destRecords != nullptr && p->destCount > 0)
        memset(p->destRecords, 0, sizeof(MQRR) * static_cast<size_t>(p->destCount));
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;

    stopUntilHitKey(p, "MQPUT");
    api_trace_dsp(p, "MQPUT start hcon:%d hobj:%d Options:0x%08x\n", hconn, hobj,
                  p->pmo.Options);
    MQPUT(hconn, hobj, &p->md, &p->pmo, length, const_cast<void *>(data), &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQPUT stop hcon:%d hobj:%d CompCd=%02d ReasonCd=%02d\n", hconn, hobj, cc,
                  rc);
    if (rc == MQRC_MULTIPLE_REASONS && p->destCount != 0) {
        print_responses("MQRC_MULTIPLE_REASONS:MQPUT", p);
        if (cc != MQCC_FAILED)
            return MQI_OK;  // a partly failed distribution does not stop the run
        printf_te(p, "MQPUT fail : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        return MQI_CALL_FAILED;
    }
    if (rc != MQRC_NONE) {
        if (p->destCount == 0) {
            printf_te(p, "MQPUT fail : %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->queueName),
                      cc, rc);
            return MQI_CALL_FAILED;
        }
        print_responses("MQPUT", p);
        printf_te(p, "MQPUT fail : CompCd=%02d ReasonCd=%02d\n", cc, rc);
        // Put to no destination at all: as failed as a put to one queue.
        if (cc == MQCC_FAILED)
            return MQI_CALL_FAILED;
    }
    return MQI_OK;
}

int MQSeriesReceiveHeld(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, void *buffer, MQLONG size,
                        MQLONG *length, MQLONG *held)
{
    MQBYTE *data = static_cast<MQBYTE *>(buffer);
    if (size < 0)
        size = 0;
    MQLONG dataLength = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    *held = 0;

    stopUntilHitKey(p, "MQGET");
    api_trace_dsp(p, "MQGET start hcon:%d hobj:%d Options:0x%08x\n", hconn, hobj,
                  p->gmo.Options);
    MQGET(hconn, hobj, &p->md, &p->gmo, size, data, &dataLength, &cc, &rc);
    _thread_yield(p);
    api_trace_dsp(p, "MQGET stop hcon:%d hobj:%d CompCd=%02d ReasonCd=%02d\n", hconn, hobj, cc,
                  rc);
    *length = dataLength;

    if (rc == MQRC_NO_MSG_AVAILABLE) {
        printf_te(p, "no message available : %s CompCd=%02d ReasonCd=%02d\n",
                  mqi_text(p->queueName), cc, rc);
        return MQI_NO_MSG;
    }
    if (cc == MQCC_FAILED) {
        printf_te(p, "MQGET fail : %s CompCd=%02d ReasonCd=%02d\n", mqi_text(p->queueName), cc,
                  rc);
        return MQI_CALL_FAILED;
    }
    int keep = p->browseMode != 0 || p->dumpMode != 0 || p->keepHeaders != 0;
    if (rc != MQRC_NONE) {
        // The bytes in the buffer end at the smaller of the message and the buffer.
        MQLONG inBuffer = (dataLength >= 0 && dataLength < size) ? dataLength : size;
        data[inBuffer] = 0;
        printf_te(p, "MQGET with warning : %s CompCd=%02d ReasonCd=%02d len=%d\n",
                  mqi_text(p->queueName), cc, rc, dataLength);
        if (rc != MQRC_TRUNCATED_MSG_ACCEPTED)
            return MQI_CALL_FAILED;
        // A truncated message loses the headers in front of it as a whole one does; the
        // message's own length shrinks by what was cut.
        if (!keep) {
            MQLONG removed = cut_headers(p, data, &inBuffer);
            dataLength = dataLength > removed ? dataLength - removed : 0;
        }
        *length = dataLength;
        *held = inBuffer;
        return MQI_OK;
    }

    if (dataLength < 0)
        dataLength = 0;
    if (dataLength > size)
        dataLength = size;
    data[dataLength] = 0;
    if (!keep)
        cut_headers(p, data, &dataLength);
    *length = dataLength;
    *held = dataLength;
    return MQI_OK;
}

int MQSeriesReceive(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, void *buffer, MQLONG size,
                    MQLONG *length)
{
    MQLONG held = 0;
    int status = MQSeriesReceiveHeld(hconn, hobj, p, buffer, size, length, &held);
    // A truncated message that lost a header holds fewer bytes than the buffer: report those,
    // so that the smaller of the length and the buffer is still what the buffer holds.
    if (status == MQI_OK && held < size && *length > held)
        *length = held;
    return status;
}
