// The counted property list of put and get requests (see requests.h), for any record type with
// the fields name, type, value, support, context and copyOptions: the client's message-handle
// properties and the queue manager's message properties share the encoding, not the type.
#pragma once

#include "qmgr/wire/frame.h"
#include "qmgr/wire/requests.h"

#include <vector>

// Appends the list.
template <typename Prop>
void wire_put_props(WireWriter* w, const std::vector<Prop>* props)
{
    if (props == nullptr) {
        wire_put_i32(w, 0);
        return;
    }
    wire_put_i32(w, static_cast<int32_t>(props->size()));
    for (const Prop& p : *props) {
        wire_put_string(w, p.name);
        wire_put_i32(w, p.type);
        wire_put_block(w, p.value.data(), p.value.size());
        wire_put_i32(w, p.support);
        wire_put_i32(w, p.context);
        wire_put_i32(w, p.copyOptions);
    }
}

// Reads the list into *out (replacing its content). Returns 0, or 1 when malformed.
template <typename Prop>
int wire_get_props(WireReader* r, std::vector<Prop>* out)
{
    out->clear();
    int32_t n = 0;
    if (wire_get_i32(r, &n) != 0 || n < 0 || static_cast<uint32_t>(n) > WIRE_MAX_PROPS) {
        r->bad = 1;
        return 1;
    }
    for (int32_t i = 0; i < n; i++) {
        Prop p;
        std::span<const uint8_t> value;
        int32_t type = 0, support = 0, context = 0, copy = 0;
        wire_get_string(r, &p.name, WIRE_MAX_NAME * 4);
        wire_get_i32(r, &type);
        wire_get_block(r, &value, WIRE_MAX_DATA);
        wire_get_i32(r, &support);
        wire_get_i32(r, &context);
        wire_get_i32(r, &copy);
        if (r->bad)
            return 1;
        p.type = type;
        p.value.assign(value.begin(), value.end());
        p.support = support;
        p.context = context;
        p.copyOptions = copy;
        out->push_back(std::move(p));
    }
    return 0;
}
