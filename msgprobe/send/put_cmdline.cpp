// The put worker of command-line messages (-m, -mx): builds the body once, then shows and puts
// it -n times, each put starting from the same parameter block, and ends the unit of work.
#include "msgprobe/send/put_cmdline.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/text_utils.h"
#include "common/timing.h"
#include "msgprobe/display/display.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/send/end_of_work.h"
#include "msgprobe/send/msg_props.h"
#include "msgprobe/send/rfh2.h"
#include "msgprobe/send/segmentation.h"

namespace {

// Frees a header built by make_rfh2.
struct FreeDeleter {
    void operator()(MQBYTE *p) const { std::free(p); }
};
using HeaderPtr = std::unique_ptr<MQBYTE, FreeDeleter>;

// Refuses the settings this worker cannot give a meaning to: both -m and -mx, a negative -l
// other than -1 and a negative -as other than -1. Returns 0, or 1 after the message.
int check_put_settings(const ArgParam *block)
{
    if (block->messageText != nullptr && block->messageHex != nullptr) {
        printf_te(block, "Invalid combination was specified(-m, -mx)\n");
        return 1;
    }
    if (block->msgLength < -1) {
        printf_te(block, "Invalid number was specified(-l)\n");
        return 1;
    }
    if (block->segmentSize < -1) {
        printf_te(block, "Invalid number was specified(-as)\n");
        return 1;
    }
    return 0;
}

// The message of one call, as the put loop uses it.
struct PutMessage {
    std::vector<MQBYTE> buffer;  // header, then the body, then one zero byte
    int headerLength;            // bytes of the MQRFH2 in front (0 without one)
    int bodyBytes;               // B: body bytes taken from the command line
    int putLength;               // P: bytes put, header included
    int displayLength;           // D: body bytes shown (the header never is)
    // The first S = min(-ds, D) body bytes and zero bytes behind them: what the console line
    // shows, so that a multibyte character cut by the display size is not completed from the
    // body.
    std::vector<MQBYTE> display;
    int displayBytes;            // S
};

// Zero bytes behind the display copy's S bytes: room for the longest character the text
// conversion may look at past the shown bytes.
enum { DISPLAY_COPY_SLACK = MB_LEN_MAX + 1 };

// Tells whether an -mx text can be a message: empty (an empty message), or at least one whole
// byte, with an odd last digit (which is ignored) that is still a hexadecimal digit, so that a
// text of no byte at all or a stray last character is refused rather than dropped.
// Returns 1 or 0.
int hex_text_has_bytes(const char *hex)
{
    std::size_t digits = std::strlen(hex);
    if (digits == 0)
        return 1;
    if (digits == 1)
        return 0;
    return digits % 2 == 0 || hexdigit_value(hex[digits - 1]) >= 0 ? 1 : 0;
}

// Builds the message from the block's -m/-mx, -ac, -l and MQRFH2 settings. Returns 0, or 1
// after reporting a bad hexadecimal text, a failed header or a failed allocation.
int build_message(ArgParam *block, PutMessage *msg)
{
    const char *text = block->messageText;
    const char *hex = block->messageHex;
    if (text == nullptr && hex == nullptr)
        text = "";
    if (text == nullptr && !hex_text_has_bytes(hex)) {
        printf_te(block, "invalid hexadecimal message %s\n", hex);
        return 1;
    }
    std::string counted;
    if (text != nullptr && block->appendCounter) {
        try {
            counted = std::string(COUNTER_FORMAT) + text;
        } catch (const std::bad_alloc &) {
            perrinfo("malloc()", ENOMEM);
            printf_td(block, "PutFromCmdLine", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                      static_cast<int>(std::strlen(text) + sizeof COUNTER_FORMAT));
            return 1;
        }
        text = counted.c_str();
    }
    // Texts come from the argument vector, so their lengths fit an int.
    long long natural = text != nullptr ? static_cast<long long>(std::strlen(text))
                                        : static_cast<long long>(std::strlen(hex) / 2);
    long long wanted = block->msgLength;  // -1 or more (checked)
    long long body = (wanted >= 0 && wanted < natural) ? wanted : natural;
    long long length = wanted >= 0 ? wanted : natural;

    HeaderPtr header;
    long long headerLength = 0;
    if (block->useRfh2) {
        block->dispEncoding = block->md.Encoding;
        header.reset(make_rfh2(block));
        if (!header)
            return 1;
        headerLength = rfh2_struc_length(header.get(), block);
    }
    if (length + headerLength >= INT_MAX) {
        printf_te(block, "Invalid number was specified(-l)\n");
        return 1;
    }
    msg->headerLength = static_cast<int>(headerLength);
    msg->bodyBytes = static_cast<int>(body);
    msg->putLength = static_cast<int>(length + headerLength);
    msg->displayLength = static_cast<int>(length);

    std::size_t size = static_cast<std::size_t>(msg->putLength) + 1;
    try {
        msg->buffer.assign(size, 0);
    } catch (const std::bad_alloc &) {
        perrinfo("malloc()", ENOMEM);
        printf_td(block, "PutFromCmdLine", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                  static_cast<int>(size));
        return 1;
    }
    int shown = msg->displayLength;
    if (block->displaySize != -1 && block->displaySize < shown)
        shown = block->displaySize < 0 ? 0 : static_cast<int>(block->displaySize);
    msg->displayBytes = shown;
    std::size_t displaySize = static_cast<std::size_t>(shown) + DISPLAY_COPY_SLACK;
    try {
        msg->display.assign(displaySize, 0);
    } catch (const std::bad_alloc &) {
        perrinfo("malloc()", ENOMEM);
        printf_td(block, "PutFromCmdLine", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                  static_cast<int>(displaySize));
        return 1;
    }
    MQBYTE *dst = msg->buffer.data();
    if (header)
        std::memcpy(dst, header.get(), static_cast<std::size_t>(msg->headerLength));
    dst += msg->headerLength;
    if (text != nullptr) {
        std::memcpy(dst, text, static_cast<std::size_t>(msg->bodyBytes));
    } else if (msg->bodyBytes > 0 && hexdec2binl(hex, dst, msg->bodyBytes) != 0) {
        printf_te(block, "invalid hexadecimal message %s\n", hex);
        return 1;
    }
    int copied = msg->bodyBytes < shown ? msg->bodyBytes : shown;
    if (copied > 0)
        std::memcpy(msg->display.data(), dst, static_cast<std::size_t>(copied));
    return 0;
}

// Shows and puts the message count times (or once for a count of 0), each from the block as it
// was before the first put. Returns 0 or the status that ended the loop.
int put_loop(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, PutMessage *msg, int msgNo)
{
    int count = block->msgCount == 0 ? 1 : block->msgCount;
    int counted = block->messageText != nullptr && block->appendCounter;
    int split = block->segmentSize != -1 || block->delimiter != nullptr;
    MQBYTE *put = msg->buffer.data();
    MQBYTE *body = put + msg->headerLength;
    const ArgParam saved = *block;
    int rc = 0;
    for (int i = 0; i < count; i++) {
        *block = saved;
        int number = msgNo != 0 ? msgNo : i + 1;
        if (counted) {
            append_counter_bounded(i + 1, body, msg->bodyBytes, msgNo);
            append_counter_bounded(i + 1, msg->display.data(),
                                   msg->bodyBytes < msg->displayBytes ? msg->bodyBytes
                                                                      : msg->displayBytes,
                                   msgNo);
        }
        fflush2(stdout, block->flushEach);
        fflush2(stderr, block->flushEach);
        if (i > 0 && block->intervalMs != 0)
            sleep_millisecond(block, block->intervalMs);
        // dsp_message shows the first S bytes of D; it reads no further into the copy than
        // one character past them.
        rc = dsp_message(block, msg->display.data(), msg->displayLength, DSP_MESSAGE, -1,
                         number - 1);
        if (rc != 0)
            break;
        if (split)
            rc = splitMessage(block, hcon, hobj, put, msg->putLength, i);
        else
            rc = MQSeriesPut(hcon, hobj, block, put, msg->putLength);
        if (rc != 0)
            break;
    }
    return rc;
}

} // namespace

void append_counter(int n, MQBYTE *dst, int msgNo)
{
    append_counter_bounded(n, dst, COUNTER_DIGITS, msgNo);
}

void append_counter_bounded(int n, MQBYTE *dst, int room, int msgNo)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08d", msgNo != 0 ? msgNo : n);
    int count = room < COUNTER_DIGITS ? room : COUNTER_DIGITS;
    if (count > 0)
        std::memcpy(dst, digits, static_cast<std::size_t>(count));
}

int PutFromCmdLine(ArgParam *block, MQHCONN hcon)
{
    return PutFromCmdLine2(block, hcon, 1, 0);
}

int PutFromCmdLine2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo)
{
    if (check_put_settings(block) != 0)
        return 1;

    MQHOBJ hobj = block->putHobj;
    int opened = 0;
    if (hobj == 0) {
        if (MQSeriesQOpenForOutput(hcon, &hobj, block) != 0)
            return 1;
        opened = 1;
    }

    int rc = 0;
    int handle = 0;
    int prepared = 0;
    if (block->setMpSpec != nullptr) {
        if (MQSeriesCreateMH(hcon, block) != 0) {
            rc = 1;
        } else {
            handle = 1;
            if (make_mp(block, hcon) != 0)
                rc = 1;
        }
    }
    PutMessage msg{};
    if (rc == 0 && build_message(block, &msg) != 0)
        rc = 1;
    if (rc == 0) {
        prepared = 1;
        rc = put_loop(block, hcon, hobj, &msg, msgNo);
    }
    std::vector<MQBYTE>().swap(msg.buffer);
    std::vector<MQBYTE>().swap(msg.display);

    if (handle && MQSeriesDeleteMH(hcon, block) != 0)
        rc = 1;
    // Nothing was put when the preparation failed, so there is no unit of work to end.
    if (prepared)
        rc = EndOfWork(block, hcon, commitFlag, rc);
    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        rc = 1;
    return rc;
}
