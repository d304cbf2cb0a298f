// The counted property list of put and get requests: every field of every property comes back
// as written, and a list whose count or items do not fit the payload is refused.
#include "qmgr/wire/props_codec.h"
#include "qmgr/wire/requests.h"

#include <gtest/gtest.h>

namespace {

// The payload of a frame holding only what write put there.
template <typename Write>
std::vector<uint8_t> payload_of(Write write)
{
    WireWriter w;
    wire_begin(&w, 1, 1);
    write(&w);
    std::span<const uint8_t> f = wire_finish(&w);
    return std::vector<uint8_t>(f.begin() + WIRE_HEADER_SIZE, f.end());
}

TEST(WireProps, EveryFieldRoundTrips)
{
    WireProps in(3);
    in[0].name = "usr.color";
    in[0].value = {'r', 'e', 'd'};
    in[1].name = "n";
    in[1].type = MQTYPE_INT32;
    in[1].value = {1, 0, 0, 0};
    in[1].support = MQPD_SUPPORT_REQUIRED;
    in[1].context = MQPD_USER_CONTEXT;
    in[1].copyOptions = MQCOPY_FORWARD;
    in[2].name = "empty";
    in[2].type = MQTYPE_NULL;
    std::vector<uint8_t> p = payload_of([&](WireWriter* w) { wire_put_props(w, &in); });
    WireReader r;
    wire_reader_init(&r, p);
    WireProps out = {WireProp()};  // replaced, not appended to
    ASSERT_EQ(wire_get_props(&r, &out), 0);
    EXPECT_TRUE(wire_reader_done(&r));
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); i++) {
        SCOPED_TRACE(in[i].name);
        EXPECT_EQ(out[i].name, in[i].name);
        EXPECT_EQ(out[i].type, in[i].type);
        EXPECT_EQ(out[i].value, in[i].value);
        EXPECT_EQ(out[i].support, in[i].support);
        EXPECT_EQ(out[i].context, in[i].context);
        EXPECT_EQ(out[i].copyOptions, in[i].copyOptions);
    }
    // A null list is written as an empty one.
    p = payload_of([](WireWriter* w) { wire_put_props(w, nullptr); });
    wire_reader_init(&r, p);
    ASSERT_EQ(wire_get_props(&r, &out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(WireProps, MalformedListsAreRefused)
{
    struct {
        const char* what;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"negative count", payload_of([](WireWriter* w) { wire_put_i32(w, -1); })},
        {"count above the cap", payload_of([](WireWriter* w) { wire_put_i32(w, WIRE_MAX_PROPS + 1); })},
        {"count above the items", payload_of([](WireWriter* w) {
             wire_put_i32(w, 2);
             wire_put_string(w, "a");
             wire_put_i32(w, MQTYPE_STRING);
             wire_put_block(w, "x", 1);
             wire_put_i32(w, 0);
             wire_put_i32(w, 0);
             wire_put_i32(w, 0);
         })},
        {"item cut short", payload_of([](WireWriter* w) {
             wire_put_i32(w, 1);
             wire_put_string(w, "a");
             wire_put_i32(w, MQTYPE_STRING);
         })},
        {"no count", {}},
    };
    for (const auto& c : cases) {
        WireReader r;
        wire_reader_init(&r, c.payload);
        WireProps out;
        EXPECT_EQ(wire_get_props(&r, &out), 1) << c.what;
        EXPECT_TRUE(r.bad) << c.what;
    }
}

}  // namespace
