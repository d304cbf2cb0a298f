// Fuzz target: msgprobe's display of message bytes received from a queue. The first input
// byte chooses the display (header-chain walk from a chosen format and encoding, PCF display,
// hexadecimal dump, put line, text conversion) and the output style; the rest is the message
// data, held in a buffer of exactly its length so that any read past it is caught.
#include "msgprobe/display/display.h"

#include <cmqc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The formats a header-chain walk can start from: the MQ headers the walk knows and two that
// end it at once.
static const char* const FZ_FORMATS[] = {
    MQFMT_MD_EXTENSION, MQFMT_DEAD_LETTER_HEADER, MQFMT_XMIT_Q_HEADER, MQFMT_RF_HEADER_2,
    MQFMT_ADMIN,        MQFMT_EVENT,              MQFMT_PCF,           MQFMT_STRING,
    MQFMT_RF_HEADER,    MQFMT_EMBEDDED_PCF,       MQFMT_NONE,          nullptr,
};
static const size_t FZ_FORMAT_COUNT = sizeof FZ_FORMATS / sizeof FZ_FORMATS[0] - 1;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 2 || size > 65536)
        return -1;
    uint8_t selector = input[0];
    uint8_t flags = input[1];
    std::vector<MQBYTE> data(input + 2, input + size);
    const MQBYTE* bytes = data.empty() ? nullptr : data.data();
    int length = static_cast<int>(data.size());

    static ArgParam block;
    block = ARGPARAM_TEMPLATE;
    block.displaySize = (flags & 0x80) ? -1 : 128;
    block.outputStyle = flags % 3;
    block.dispEncoding = (flags & 0x40) ? MQENC_NATIVE : (MQENC_INTEGER_NORMAL | MQENC_DECIMAL_NORMAL | MQENC_FLOAT_IEEE_NORMAL);
    block.gmo.Version = (flags & 0x20) ? MQGMO_VERSION_4 : MQGMO_VERSION_1;

    switch (selector % 6) {
    case 0: { // header chain from a format
        const char* format = FZ_FORMATS[(selector / 6) % FZ_FORMAT_COUNT];
        memcpy(block.dispFormat, format, sizeof block.dispFormat);
        startPrintRecursive(bytes, length, length, 2, block.outputStyle, &block);
        break;
    }
    case 1: // header chain of a message whose total length exceeds what was received
        memcpy(block.dispFormat, FZ_FORMATS[(selector / 6) % FZ_FORMAT_COUNT], sizeof block.dispFormat);
        startPrintRecursive(bytes, length + selector, length, 2, block.outputStyle, &block);
        break;
    case 2: // PCF structures, as many as the data claims
        printPCF(bytes, length, (flags & 0x10) ? 1 : 1000, &block);
        break;
    case 3: // the verbose dump
        startPrintRecursive(bytes, length, length, 1, block.outputStyle, &block);
        dumpmsg(bytes, length);
        break;
    case 4: // the put line
        dsp_message(&block, bytes, length, 2 + selector / 6 % 3, 1, (flags & 0x08) ? -1 : 0);
        break;
    case 5: { // text, raw and hex conversion
        std::vector<char> text(2 * data.size() + 3);
        cnvrtmsg(bytes, text.data(), length, flags % 3, length);
        printEachMode(bytes, length, flags % 3);
        break;
    }
    }
    fflush(stdout);
    return 0;
}
