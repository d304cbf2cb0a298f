// The get worker of the get, browse and dump styles: one MQGET per message from a block
// restored before every get, the message shown under the output lock, the unit of work ended
// at the end.
#include "msgprobe/receive/receive_get.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/console.h"
#include "common/log_stamp.h"
#include "common/timing.h"
#include "msgprobe/display/display.h"
#include "msgprobe/driver/threads.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/send/end_of_work.h"
#include "msgprobe/send/msg_props.h"
#include "msgprobe/send/rfh2.h"

namespace {

// The buffers of one call: the message data (-sz bytes and a terminator) and its text or
// hexadecimal form. They are allocated without being filled, so a large -sz costs only the
// pages a message really uses; the bytes a display reads are the received ones and the few
// zero bytes MQSeriesReceive and clear_slack put behind them.
struct GetBuffers {
    std::unique_ptr<MQBYTE[]> data;
    std::unique_ptr<char[]> text;
    std::size_t dataSize = 0;
};

// Zero bytes behind the held data: room for the longest character the text conversion may
// look at past the shown bytes.
constexpr std::size_t DATA_SLACK = MB_LEN_MAX + 1;

// Allocates the buffers for a receive size of size bytes. Returns 0, or 1 after the report.
int alloc_buffers(const ArgParam *block, int size, GetBuffers *buf)
{
    std::size_t dataSize = static_cast<std::size_t>(size) + 1;
    std::size_t textSize = 2 * static_cast<std::size_t>(size) + 3;
    buf->data.reset(new (std::nothrow) MQBYTE[dataSize]);
    std::size_t failed = dataSize;
    if (buf->data) {
        buf->text.reset(new (std::nothrow) char[textSize]);
        failed = textSize;
    }
    if (!buf->data || !buf->text) {
        perrinfo("malloc()", ENOMEM);
        printf_td(block, "GetMQMessage", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                  static_cast<int>(failed));
        return 1;
    }
    buf->dataSize = dataSize;
    buf->data[0] = 0;
    buf->text[0] = 0;
    return 0;
}

// Zeroes the bytes behind the held ones, as far as the buffer goes.
void clear_slack(GetBuffers *buf, int held)
{
    std::size_t from = static_cast<std::size_t>(held);
    if (from >= buf->dataSize)
        return;
    std::size_t n = buf->dataSize - from < DATA_SLACK ? buf->dataSize - from : DATA_SLACK;
    std::memset(buf->data.get() + from, 0, n);
}

// The verbose display of one message: thread, number line, descriptor, properties (when the
// get fills a message handle), then the dump (level 1) or the header walk (level 2) of the
// held bytes. After -rh removed a header, the walk starts with what that header said of the
// data behind it (removed), not with the descriptor's Format.
void show_verbose(ArgParam *block, MQHCONN hcon, int level, int withProperties, int number,
                  const MQBYTE *data, int dataLength, int held, const RfhRemoved *removed)
{
    dsp_tid(block);
    printMessageNumber(block, number);
    block->dispStyle = block->outputStyle;
    printMessageDescriptorV2(&block->md, block);
    if (withProperties)
        print_mp(block, hcon);
    block->dispEncoding = block->md.Encoding;
    std::memcpy(block->dispFormat, block->md.Format, sizeof block->dispFormat);
    if (removed->removed) {
        block->dispEncoding = removed->encoding;
        std::memcpy(block->dispFormat, removed->format, sizeof block->dispFormat);
    }
    startPrintRecursive(data, dataLength, held, level, static_cast<int>(block->outputStyle),
                        block);
    printf("\n");
}

// The plain display of one message outside raw mode, made into *line before the section lock is
// taken: time stamp and number, then "message length: %d get message : %s".
void plain_line(const ArgParam *block, int number, const MQBYTE *data, int dataLength, int held,
                GetBuffers *buf, std::string *line)
{
    char stamp[LOG_STAMP_SIZE];
    int n = log_time_stamp(block, stamp, sizeof stamp);
    line->assign(stamp, static_cast<size_t>(n));
    *line += std::to_string(number) + ": ";
    int shown = held;
    if (block->displaySize != -1 && shown > block->displaySize)
        shown = block->displaySize < 0 ? 0 : block->displaySize;
    cnvrtmsg(data, buf->text.get(), shown, static_cast<int>(block->outputStyle), held);
    *line += "message length: " + std::to_string(dataLength) + " ";
    *line += "get message : ";
    *line += buf->text.get();
    *line += '\n';
}

} // namespace

int get_verbose_level(const ArgParam *block)
{
    if (block->browseMode != 0)
        return static_cast<int>(block->browseMode);
    return static_cast<int>(block->dumpMode);
}

int GetMQMessage(ArgParam *block, MQHCONN hcon)
{
    return GetMQMessage2(block, hcon, 0);
}

int GetMQMessage2(ArgParam *block, MQHCONN hcon, int msgNo)
{
    if (block->maxMsgSize < 0) {
        printf_te(block, "Invalid number was specified(-sz)\n");
        return 1;
    }
    int level = get_verbose_level(block);
    if (block->browseMode != 0) {
        block->openOptions |= MQOO_BROWSE;
        block->gmo.Options |= MQGMO_BROWSE_NEXT;
    }

    MQHOBJ hobj = block->getHobj;
    int opened = 0;
    if (hobj == 0) {
        if (MQSeriesQOpenForInput(hcon, &hobj, block) != 0)
            return 1;
        opened = 1;
    }

    int rc = 0;
    int handle = 0;
    if (block->gmo.Options & MQGMO_PROPERTIES_IN_HANDLE) {
        if (MQSeriesCreateMH(hcon, block) != 0) {
            rc = 1;
        } else {
            handle = 1;
            block->gmo.MsgHandle = block->msgHandle;
        }
    }

    GetBuffers buf;
    int size = static_cast<int>(block->maxMsgSize);
    if (rc == 0 && alloc_buffers(block, size, &buf) != 0)
        rc = 1;

    if (rc == 0) {
        int count = block->msgCount == 0 ? 1 : block->msgCount;
        int received = 0;  // M: every message got
        int lines = 0;     // L: messages shown in the plain style
        const ArgParam saved = *block;
        for (;;) {
            *block = saved;
            MQLONG dataLength = 0;
            MQLONG heldLength = 0;
            rc = MQSeriesReceiveHeld(hcon, hobj, block, buf.data.get(), size, &dataLength,
                                     &heldLength);
            if (rc != 0)
                break;
            // A truncated message reports its full length; only the held bytes are shown.
            int held = heldLength;
            if (dataLength < 0)
                dataLength = 0;
            RfhRemoved removed{};
            if (block->removeRfh) {
                int before = held;
                RemoveRFHFor(block, buf.data.get(), &held, &removed);
                dataLength -= before - held;
            }
            clear_slack(&buf, held);
            received++;
            int plain = level == 0 && block->outputStyle != DISPLAY_RAW;
            std::string line;
            int number = msgNo != 0 ? msgNo : lines + 1;
            if (plain)
                plain_line(block, number, buf.data.get(), dataLength, held, &buf, &line);
            if (lock_section(block) != 0) {
                rc = 1;
                break;
            }
            if (level != 0) {
                show_verbose(block, hcon, level, handle, received, buf.data.get(), dataLength, held,
                             &removed);
            } else if (plain) {
                lines++;
                fwrite(line.data(), 1, line.size(), stdout);
            } else {
                printRaw(buf.data.get(), held);
            }
            if (unlock_section(block) != 0) {
                rc = 1;
                break;
            }
            if (!block->getRepeat && received >= count)
                break;
            fflush2(stdout, block->flushEach);
            fflush2(stderr, block->flushEach);
            if (lines >= 1 && block->intervalMs != 0)
                sleep_millisecond(block, block->intervalMs);
        }
    }

    if (handle && MQSeriesDeleteMH(hcon, block) != 0)
        rc = 1;
    rc = EndOfWork(block, hcon, 1, rc);
    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        rc = 1;
    return rc;
}
