// Fuzz target: the MQRFH2 parser that MQBUFMH (and so any message an application reads into a
// message handle) runs on outside bytes. The input's first byte picks the byte order of the
// header's integers; the rest is the buffer. A header that parses must build again into one
// that parses to the same properties.
#include "qmgr/wire/rfh2_codec.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MQLONG enc = (data[0] & 1) ? MQENC_INTEGER_NORMAL : MQENC_NATIVE;
    std::span<const uint8_t> buf(data + 1, size - 1);
    WireProps props;
    size_t len = 0;
    WireRfh2Next next;
    if (wire_rfh2_parse(buf, enc, &props, &len, &next) != MQRC_NONE)
        return 0;
    if (len > buf.size())
        abort();
    std::vector<uint8_t> again;
    wire_rfh2_build(props, next.encoding, next.ccsid, next.format, &again);
    WireProps back;
    size_t len2 = 0;
    WireRfh2Next next2;
    if (wire_rfh2_parse(again, MQENC_NATIVE, &back, &len2, &next2) != MQRC_NONE || len2 != again.size())
        abort();
    if (back.size() != props.size())
        abort();
    for (size_t i = 0; i < back.size(); i++)
        if (back[i].type != props[i].type || (back[i].name != props[i].name &&
                                              wire_prop_full_name(back[i].name) != wire_prop_full_name(props[i].name)))
            abort();
    return 0;
}
