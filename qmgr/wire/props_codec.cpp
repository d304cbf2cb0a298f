// Encoding and checked decoding of the counted property list of put and get requests.
#include "qmgr/wire/props_codec.h"

#include "qmgr/wire/requests.h"

// Writes a count, then six items per property in the order wire_get_props reads them; changing one
// side alone breaks the exchange. A null list and an empty one look the same to the reader.
void wire_put_props(WireWriter* w, const WireProps* props)
{
    if (props == nullptr) {
        wire_put_i32(w, 0);
        return;
    }
    wire_put_i32(w, static_cast<int32_t>(props->size()));
    for (const WireProp& p : *props) {
        wire_put_string(w, p.name);
        wire_put_i32(w, p.type);
        wire_put_block(w, p.value.data(), p.value.size());
        wire_put_i32(w, p.support);
        wire_put_i32(w, p.context);
        wire_put_i32(w, p.copyOptions);
    }
}

int wire_get_props(WireReader* r, WireProps* out)
{
    out->clear();
    int32_t n = 0;
    // A negative or excessive count reads without error as an integer, so the reader has to be
    // marked bad by hand here.
    if (wire_get_i32(r, &n) != 0 || n < 0 || static_cast<uint32_t>(n) > WIRE_MAX_PROPS) {
        r->bad = 1;
        return 1;
    }
    for (int32_t i = 0; i < n; i++) {
        WireProp p;
        std::span<const uint8_t> value;
        int32_t type = 0, support = 0, context = 0, copy = 0;
        wire_get_string(r, &p.name, WIRE_MAX_NAME * 4);
        wire_get_i32(r, &type);
        wire_get_block(r, &value, WIRE_MAX_DATA);
        wire_get_i32(r, &support);
        wire_get_i32(r, &context);
        wire_get_i32(r, &copy);
        // One check covers the six reads above. On failure the properties already read stay in
        // *out.
        if (r->bad)
            return 1;
        p.type = type;
        // Copies the bytes, as value is only a view.
        p.value.assign(value.begin(), value.end());
        p.support = support;
        p.context = context;
        p.copyOptions = copy;
        out->push_back(std::move(p));
    }
    return 0;
}
