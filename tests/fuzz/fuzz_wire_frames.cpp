// Fuzz target: the frame format between the client library and qmgrd. The input is a byte
// stream as a peer might send it: frames are read from it with the buffered frame reader
// (from a descriptor, as from a socket) until it ends or a header is bad, and the payload of
// each frame is decoded item by item as the request of its code is laid out, including the
// counted property lists. No length from the stream may make a reader go past the payload.
#include "qmgr/wire/frame.h"
#include "qmgr/wire/props_codec.h"
#include "qmgr/wire/requests.h"

#include <cmqc.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// The item kinds of a request layout.
enum FzItem { FZ_END = 0, FZ_I32, FZ_I64, FZ_BLOCK, FZ_STRING, FZ_PROPS, FZ_MQOD, FZ_MQMD, FZ_MQPMO, FZ_MQGMO };

struct FzLayout {
    uint32_t code;
    FzItem items[16];
};


// The requests as qmgrd reads them (see requests.h); ended by a row with code 0.
static const FzLayout FZ_LAYOUTS[] = {
    {WIRE_CONN, {FZ_STRING, FZ_I32, FZ_STRING, FZ_I32, FZ_I32, FZ_STRING, FZ_I32, FZ_STRING, FZ_STRING, FZ_STRING, FZ_I32}},
    {WIRE_OPEN, {FZ_MQOD, FZ_I32, FZ_BLOCK}},
    {WIRE_CLOSE, {FZ_I32, FZ_I32}},
    {WIRE_PUT, {FZ_I32, FZ_MQMD, FZ_MQPMO, FZ_BLOCK, FZ_PROPS, FZ_BLOCK, FZ_I32}},
    {WIRE_PUT1, {FZ_MQOD, FZ_BLOCK, FZ_MQMD, FZ_MQPMO, FZ_BLOCK, FZ_PROPS, FZ_BLOCK, FZ_I32}},
    {WIRE_GET, {FZ_I32, FZ_MQMD, FZ_MQGMO, FZ_I32, FZ_I32}},
    {WIRE_PUT_ASYNC, {FZ_I32, FZ_MQMD, FZ_MQPMO, FZ_BLOCK, FZ_PROPS, FZ_BLOCK, FZ_I32}},
    {WIRE_PUT1_ASYNC, {FZ_MQOD, FZ_BLOCK, FZ_MQMD, FZ_MQPMO, FZ_BLOCK, FZ_PROPS, FZ_BLOCK, FZ_I32}},
    {WIRE_IDS, {FZ_I32}},
    {WIRE_GET_AHEAD, {FZ_I32, FZ_MQMD, FZ_MQGMO, FZ_I32, FZ_I32, FZ_I32, FZ_I32}},
    {WIRE_INQ, {FZ_BLOCK, FZ_I32, FZ_I32}},
    {WIRE_SET, {FZ_I32, FZ_BLOCK, FZ_BLOCK, FZ_BLOCK}},
    {WIRE_EVENTS, {FZ_I64, FZ_I64}},
    {WIRE_CTL_MQSC, {FZ_STRING}},
    {0, {FZ_END}},
};

// Decodes one payload by the layout of code. Returns 1 when it was read whole, else 0.
static int fz_decode(uint32_t code, std::span<const uint8_t> payload)
{
    const FzLayout* row = FZ_LAYOUTS;
    while (row->code != 0 && row->code != code)
        ++row;
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t i32;
    int64_t i64;
    std::span<const uint8_t> block;
    std::string text;
    WireProps props;
    MQOD od;
    MQMD md;
    MQPMO pmo;
    MQGMO gmo;
    for (const FzItem* it = row->items; row->code != 0 && *it != FZ_END; ++it) {
        switch (*it) {
        case FZ_I32: wire_get_i32(&r, &i32); break;
        case FZ_I64: wire_get_i64(&r, &i64); break;
        case FZ_BLOCK:
            if (wire_get_block(&r, &block, WIRE_MAX_DATA) == 0 && !block.empty()) {
                volatile uint8_t sink = block.front() ^ block.back();
                (void)sink;
            }
            break;
        case FZ_STRING: wire_get_string(&r, &text, WIRE_MAX_NAME); break;
        case FZ_PROPS: wire_get_props(&r, &props); break;
        case FZ_MQOD: wire_get_struct(&r, &od, sizeof od); break;
        case FZ_MQMD: wire_get_struct(&r, &md, sizeof md); break;
        case FZ_MQPMO: wire_get_struct(&r, &pmo, sizeof pmo); break;
        case FZ_MQGMO: wire_get_struct(&r, &gmo, sizeof gmo); break;
        case FZ_END: break;
        }
    }
    if (r.pos > r.len)
        __builtin_trap();
    return wire_reader_done(&r);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return -1;
    // The stream is an in-memory file: read() hands it out as a peer's socket would, and its
    // end is the peer hanging up.
    static int fd = memfd_create("fuzz_wire_frames", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0 ||
        wire_write_all(fd, std::span<const uint8_t>(data, size)) != WIRE_OK || lseek(fd, 0, SEEK_SET) != 0)
        return 0;
    WireInput in;
    in.fd = fd;
    WireHeader h;
    std::span<const uint8_t> payload;
    while (wire_read_frame(&in, &h, &payload) == WIRE_OK) {
        if (h.length != payload.size() || h.length > WIRE_MAX_PAYLOAD)
            __builtin_trap();
        fz_decode(h.code, payload);
        (void)wire_code_name(h.code);
    }
    return 0;
}
