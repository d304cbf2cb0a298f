// Message properties: their encoding in the message store and their folder-qualified names.
#include "qmgr/engine/engine_internal.h"
#include "qmgr/wire/rfh2_codec.h"

// Appends a 32-bit value in machine order. (Resize and copy: GCC 12 at -O3 misreports the
// insert of a 4-byte array as an overflow.)
static void put_u32(std::vector<uint8_t>* out, uint32_t v)
{
    size_t n = out->size();
    out->resize(n + 4);
    memcpy(out->data() + n, &v, 4);
}

static void put_bytes(std::vector<uint8_t>* out, const void* p, size_t n)
{
    put_u32(out, (uint32_t)n);
    const uint8_t* b = (const uint8_t*)p;
    out->insert(out->end(), b, b + n);
}

void qe_props_encode(const WireProps& props, std::vector<uint8_t>* out)
{
    out->clear();
    if (props.empty()) return;
    put_u32(out, (uint32_t)props.size());
    for (const WireProp& p : props) {
        put_bytes(out, p.name.data(), p.name.size());
        put_u32(out, (uint32_t)p.type);
        put_bytes(out, p.value.data(), p.value.size());
        put_u32(out, (uint32_t)p.support);
        put_u32(out, (uint32_t)p.context);
        put_u32(out, (uint32_t)p.copyOptions);
    }
}

// Reads a u32 at *pos of in. Returns 0, or 1 when in is too short.
static int get_u32(std::span<const uint8_t> in, size_t* pos, uint32_t* v)
{
    if (in.size() - *pos < 4) return 1;
    memcpy(v, in.data() + *pos, 4);
    *pos += 4;
    return 0;
}

static int get_bytes(std::span<const uint8_t> in, size_t* pos, const uint8_t** p, size_t* n)
{
    uint32_t len;
    if (get_u32(in, pos, &len) || in.size() - *pos < len) return 1;
    *p = in.data() + *pos;
    *n = len;
    *pos += len;
    return 0;
}

int qe_props_decode(std::span<const uint8_t> in, WireProps* out)
{
    out->clear();
    if (in.empty()) return 0;
    size_t pos = 0;
    uint32_t count;
    if (get_u32(in, &pos, &count) || count > 65536) return 1;
    for (uint32_t i = 0; i < count; i++) {
        WireProp p;
        const uint8_t* b;
        size_t n;
        uint32_t v;
        if (get_bytes(in, &pos, &b, &n)) return 1;
        p.name.assign((const char*)b, n);
        if (get_u32(in, &pos, &v)) return 1;
        p.type = (MQLONG)v;
        if (get_bytes(in, &pos, &b, &n)) return 1;
        p.value.assign(b, b + n);
        if (get_u32(in, &pos, &v)) return 1;
        p.support = (MQLONG)v;
        if (get_u32(in, &pos, &v)) return 1;
        p.context = (MQLONG)v;
        if (get_u32(in, &pos, &v)) return 1;
        p.copyOptions = (MQLONG)v;
        out->push_back(std::move(p));
    }
    return pos == in.size() ? 0 : 1;
}

std::string qe_prop_full_name(const std::string& name)
{
    return wire_prop_full_name(name);
}
