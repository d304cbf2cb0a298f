// The PCF put worker: reads the -pcf definition file once, assembles its message and puts it
// -n times, each put starting from the same parameter block, then ends the unit of work.
#include "msgprobe/pcf/pcf_def.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/console.h"
#include "common/log_stamp.h"
#include "common/text_utils.h"
#include "common/timing.h"
#include "msgprobe/params/modes.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/send/end_of_work.h"

namespace {

// Releases what one call of the worker holds, however it ends.
struct PcfWork {
    PcfDef def = PCF_DEF_DEFAULT;
    MQBYTE *message = nullptr;
    ~PcfWork()
    {
        std::free(message);
        free_pcf_params(&def);
    }
};

// Prints the put line of message i (from 0) under the output lock. Returns 0, or 1 when the
// lock failed.
int show_put(ArgParam *block, int i)
{
    if (lock_section(block) != 0)
        return 1;
    char stamp[LOG_STAMP_SIZE];
    log_time_stamp(block, stamp, sizeof stamp);
    printf_t(block, "%s%d: put from %s\n", stamp, i + 1,
             block->pcfFile != nullptr ? block->pcfFile : "");
    return unlock_section(block) != 0 ? 1 : 0;
}

} // namespace

MQBYTE *make_pcf_message(MQMD *md, PcfDef *def, int *length)
{
    *length = 0;
    md->Version = def->mdVersion;
    std::memcpy(md->Format, def->mdFormat, MQ_FORMAT_LENGTH);
    md->MsgType = def->mdMsgType;
    strncpy2(md->ReplyToQ, def->mdReplyToQ, MQ_Q_NAME_LENGTH);
    strncpy2(md->ReplyToQMgr, def->mdReplyToQMgr, MQ_Q_MGR_NAME_LENGTH);

    MQBYTE *message = static_cast<MQBYTE *>(std::malloc(MQCFH_STRUC_LENGTH));
    if (message == nullptr) {
        perrinfo("malloc()", ENOMEM);
        printf_d("make_pcf_message", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                 MQCFH_STRUC_LENGTH);
        return nullptr;
    }
    MQCFH cfh = def->cfh;
    cfh.StrucLength = MQCFH_STRUC_LENGTH;
    std::memcpy(message, &cfh, MQCFH_STRUC_LENGTH);
    long long total = MQCFH_STRUC_LENGTH;

    for (const PcfParam *node = def->params; node != nullptr; node = node->next) {
        MQLONG strucLength = 0;
        std::memcpy(&strucLength, node->structure + 4, sizeof strucLength);
        // The reader keeps every message within the limit; a record built otherwise is
        // checked here all the same.
        if (strucLength < 0 || total + strucLength > PCF_MESSAGE_MAX) {
            printf_d("make_pcf_message", __LINE__, 0,
                     "PCF message too long : %lld bytes, at most %d\n", total + strucLength,
                     static_cast<int>(PCF_MESSAGE_MAX));
            std::free(message);
            return nullptr;
        }
        std::size_t size = static_cast<std::size_t>(total + strucLength) + 1;
        MQBYTE *grown = static_cast<MQBYTE *>(std::realloc(message, size));
        if (grown == nullptr) {
            perrinfo("realloc()", ENOMEM);
            printf_d("make_pcf_message", __LINE__, ENOMEM, "realloc() failed. size=%d\n",
                     static_cast<int>(size));
            std::free(message);
            return nullptr;
        }
        message = grown;
        std::memcpy(message + total, node->structure, static_cast<std::size_t>(strucLength));
        total += strucLength;
    }
    *length = static_cast<int>(total);
    return message;
}

int PutFromPcfDef(ArgParam *block, MQHCONN hcon)
{
    return PutFromPcfDef2(block, hcon, 1);
}

int PutFromPcfDef2(ArgParam *block, MQHCONN hcon, int commitFlag)
{
    PcfWork work;
    // The echo lines of one file stay together among the lines of other threads.
    if (lock_section(block) != 0)
        return 1;
    int bad = read_pcf_file(block, &work.def);
    if (unlock_section(block) != 0 || bad != 0)
        return 1;
    int length = 0;
    work.message = make_pcf_message(&block->md, &work.def, &length);
    if (work.message == nullptr)
        return 1;

    MQHOBJ hobj = block->putHobj;
    int opened = 0;
    if (hobj == 0) {
        int rc = MQSeriesQOpenForOutput(hcon, &hobj, block);
        if (rc != 0)
            return rc;
        opened = 1;
    }

    if (block->msgCount == 0)
        block->msgCount = 1;
    const ArgParam saved = *block;
    int rc = 0;
    for (int i = 0; i < saved.msgCount; i++) {
        *block = saved;
        fflush2(stdout, block->flushEach);
        fflush2(stderr, block->flushEach);
        if (i > 0 && block->intervalMs != 0)
            sleep_millisecond(block, block->intervalMs);
        // A console that cannot be locked ends the puts like a failed put, so that the
        // unit of work is backed out rather than left to the disconnect.
        if (show_put(block, i) != 0) {
            rc = 1;
            break;
        }
        rc = MQSeriesPut(hcon, hobj, block, work.message, length);
        if (rc != 0)
            break;
    }
    rc = EndOfWork(block, hcon, commitFlag, rc);
    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        rc = 1;
    return rc;
}
