// Message bytes as console text: the put line of the put workers, the text/raw/hex conversion
// used by every display, raw output, the number line of the verbose get styles and the
// per-field printing in a display mode.
#include "msgprobe/display/display.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/log_stamp.h"
#include "msgprobe/display/display_chars.h"

namespace {

// One row per dsp_message line kind: the header printed in front of the shown bytes, which
// takes either the length alone or the part number and the length (the other one is null).
struct PutLineKind {
    int kind;
    FormatText<int> lengthOnly;          // (length)
    FormatText<int, int> partAndLength;  // (partNo, length)
};

const PutLineKind PUT_LINE_KINDS[] = {
    {DSP_MESSAGE, "message length: %d put message: ", nullptr},
    {DSP_LOGICAL, nullptr, "logical message: %d length: %d put message: "},
    {DSP_SEGMENT, nullptr, "segment: %d length: %d put message: "},
    {0, nullptr, nullptr},
};

// Returns the row of kind, or null.
const PutLineKind* find_put_line_kind(int kind)
{
    for (const PutLineKind* row = PUT_LINE_KINDS; row->lengthOnly || row->partAndLength; row++)
        if (row->kind == kind)
            return row;
    return nullptr;
}

// Appends the log time stamp and, when number is not -1, "%d: " with number + 1 to *line.
void put_prefix(const ArgParam* block, int number, std::string* line)
{
    char stamp[LOG_STAMP_SIZE];
    int n = log_time_stamp(block, stamp, sizeof stamp);
    line->append(stamp, static_cast<std::size_t>(n));
    if (number != -1)
        *line += std::to_string(number + 1) + ": ";
}

const char HEX_DIGITS[] = "0123456789ABCDEF";

} // namespace

int dsp_message(ArgParam* block, const MQBYTE* data, int length, int kind, int partNo,
                int number)
{
    ConsoleCtl ctl = console_ctl(block);
    FILE* out = console_stream(&ctl);

    // Each line is made before the section lock is taken and written once under it, in a
    // buffer each thread keeps from message to message (no allocation per message).
    thread_local std::string line;
    line.clear();
    if (kind == DSP_PUT_FROM_FILE) {
        put_prefix(block, number, &line);
        line += "put from: ";
        line += block->inputFile != nullptr ? block->inputFile : "";
        line += '\n';
        return console_write(&ctl, out, line.data(), line.size()) < 0 ? 1 : 0;
    }

    const PutLineKind* row = find_put_line_kind(kind);
    if (row == nullptr)
        return 1;
    if (data == nullptr || length < 0)
        length = 0;
    int shown = length;
    if (block->displaySize != -1 && shown > block->displaySize)
        shown = block->displaySize < 0 ? 0 : block->displaySize;

    std::size_t size = 2 * static_cast<std::size_t>(shown) + 3;
    thread_local std::vector<char> text;
    int grown = 1;
    if (text.size() < size) {
        try {
            text.resize(size);
        } catch (const std::bad_alloc&) {
            grown = 0;
        }
    }
    if (!grown) {
        if (lock_section(block) != 0)
            return 1;
        perrinfo("malloc()", ENOMEM);
        printf_d("dsp_message", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                 static_cast<int>(size));
        unlock_section(block);
        return 1;
    }
    put_prefix(block, number, &line);
    int mode = block->messageHex != nullptr ? DISPLAY_HEX : DISPLAY_TEXT;
    cnvrtmsg(data, text.data(), shown, mode, length);
    char head[128];
    int n = row->partAndLength
                ? snprintf_checked(head, sizeof head, row->partAndLength, partNo, length)
                : snprintf_checked(head, sizeof head, row->lengthOnly, length);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof head)
        return 1;
    line.append(head, static_cast<std::size_t>(n));
    line += text.data();
    line += '\n';
    return console_write(&ctl, out, line.data(), line.size()) < 0 ? 1 : 0;
}

void cnvrtmsg(const MQBYTE* src, char* dst, int len, int mode, int avail)
{
    if (dst == nullptr)
        return;
    if (src == nullptr || len < 0)
        len = 0;
    if (avail < len)
        avail = len;

    if (mode == DISPLAY_RAW) {
        if (len > 0)
            std::memcpy(dst, src, static_cast<std::size_t>(len));
        dst[len] = '\0';
        return;
    }
    if (mode == DISPLAY_HEX) {
        char* p = dst;
        if (len > 0) {
            *p++ = '0';
            *p++ = 'x';
        }
        for (int i = 0; i < len; i++) {
            *p++ = HEX_DIGITS[src[i] >> 4];
            *p++ = HEX_DIGITS[src[i] & 0x0F];
        }
        *p = '\0';
        return;
    }

    // Text: one output byte per input byte, so a character completed past len writes at most
    // up to len + 3, inside the 2 * len + 3 bytes of dst.
    display_use_environment_locale();
    int out = 0;
    int i = 0;
    while (i < len) {
        int limit = avail - i;
        if (limit > len + 3 - i)
            limit = len + 3 - i;
        int n = display_char_length(src + i, limit);
        if (n >= 2) {
            std::memcpy(dst + out, src + i, static_cast<std::size_t>(n));
            out += n;
            i += n;
            continue;
        }
        unsigned char c = src[i];
        dst[out++] = (c == '\r' || c == '\n' || std::isprint(c)) ? static_cast<char>(c) : '.';
        i++;
    }
    dst[out] = '\0';
}

void printRaw(const MQBYTE* data, int len)
{
    if (data == nullptr || len <= 0)
        return;
    fwrite(data, 1, static_cast<std::size_t>(len), stdout);
}

void printMessageNumber(const ArgParam* block, int number)
{
    printf("message number: %d", number);
    if (block->gmo.Version >= MQGMO_VERSION_3) {
        fputs(" MsgToken[0x", stdout);
        for (std::size_t i = 0; i < sizeof block->gmo.MsgToken; i++)
            printf("%02X", block->gmo.MsgToken[i]);
        fputs("]", stdout);
    }
    fputc('\n', stdout);
}

void printEachMode(const MQBYTE* bytes, int len, int mode)
{
    if (len < 0)
        len = 0;
    if (mode == DISPLAY_RAW) {
        printRaw(bytes, len);
        return;
    }
    std::size_t size = 2 * static_cast<std::size_t>(len) + 3;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size]);
    if (!text) {
        perrinfo("malloc()", ENOMEM);
        printf_d("printEachMode", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                 static_cast<int>(size));
        return;
    }
    cnvrtmsg(bytes, text.get(), len, mode);
    fputs(text.get(), stdout);
}
