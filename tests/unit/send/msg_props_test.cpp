// The -smp property list: entries split into type, name and value, values converted by type,
// and every malformed entry refused with its message.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msgprobe/params/arg_param.h"
#include "msgprobe/send/msg_props.h"

namespace {

// One parsed entry as text: "type name length value", the value in hex for the fixed-size
// types and byte strings, as text for strings, "-" for none.
std::string describe(const MpEntry &e)
{
    std::string value = "-";
    // A string entry carries length -1 in the expected tables, so the length cannot bound a copy;
    // the value is read as text up to its terminating zero instead.
    if (e.type == MQTYPE_STRING) {
        value = static_cast<const char *>(e.value);
    } else if (e.value != nullptr) {
        static const char digits[] = "0123456789ABCDEF";
        // Dropping the "-" keeps two empty results apart: a byte string of no digits has a value
        // of length 0 and prints as "8 none 0 " with nothing after the space, while a null value
        // prints as "2 n 0 -".
        value.clear();
        const MQBYTE *b = static_cast<const MQBYTE *>(e.value);
        // Bytes are printed in memory order, so the expected texts hold for a little-endian host:
        // 7 as a 4-byte integer gives 07000000, and 258 (0x0102) as a 2-byte one gives 0201.
        for (MQLONG i = 0; i < e.length; i++) {
            value += digits[b[i] >> 4];
            value += digits[b[i] & 15];
        }
    }
    return std::to_string(e.type) + " " + e.name + " " + std::to_string(e.length) + " " + value;
}

// Parses text: the described entries, the standard error, and the last walk status.
struct ParseOutcome {
    std::vector<std::string> entries;
    std::string err;
    // Set to 1 on either way to fail: the scan refusing to start, or a later entry being refused.
    int failed;
};

ParseOutcome parse(const char *text)
{
    ArgParam block = ARGPARAM_TEMPLATE;
    ParseOutcome out{{}, "", 0};
    MpScan scan;
    testing::internal::CaptureStderr();
    // A text whose scan cannot start yields no entries at all; the message is still collected
    // below.
    if (mp_scan_start(&block, text, &scan) != 0) {
        out.failed = 1;
    } else {
        MpEntry e;
        // The bound ends the loop even if the scan keeps returning entries, so a faulty scan shows
        // up as a wrong entry list instead of a hung test.
        for (int guard = 0; guard < 100; guard++) {
            int got = mp_scan_next(&block, &scan, &e);
            // A positive result means an entry was filled in, 0 the end of the list, and a
            // negative one a refused entry. Entries read before the refusal stay in the outcome.
            if (got <= 0) {
                out.failed = got < 0;
                break;
            }
            // The entry is turned into text at once, because the next call fills the same e again
            // and the scan it came from ends with this function.
            out.entries.push_back(describe(e));
        }
    }
    out.err = testing::internal::GetCapturedStderr();
    return out;
}

struct PropCase {
    const char *text;
    std::vector<std::string> entries;
    const char *err;  // "" when accepted
};

TEST(MpScan, ConvertsEveryTypeOfTheTable)
{
    // A value ends at the next comma but may contain colons, so "path:a:b:c" keeps "a:b:c". A NULL
    // entry drops the text given as its value, and an odd trailing hex digit is dropped too: ABC
    // gives the single byte AB.
    const PropCase cases[] = {
        {"MQTYPE_STRING:color:red,MQTYPE_INT32:size:7",
         {"1024 color -1 red", "64 size 4 07000000"}, ""},
        {"MQTYPE_NULL:flag", {"2 flag 0 -"}, ""},
        {"MQTYPE_NULL:flag:,MQTYPE_INT8:b:-1", {"2 flag 0 -", "16 b 1 FF"}, ""},
        // An omitted NULL value ends at the comma: the next entry is its own.
        {"MQTYPE_NULL:flag,MQTYPE_INT32:size:7", {"2 flag 0 -", "64 size 4 07000000"}, ""},
        {"MQTYPE_INT8:a:1,MQTYPE_NULL:n,MQTYPE_NULL:m", {"16 a 1 01", "2 n 0 -", "2 m 0 -"}, ""},
        {"MQTYPE_NULL:flag:ignored,MQTYPE_INT8:b:2", {"2 flag 0 -", "16 b 1 02"}, ""},
        {"MQTYPE_BOOLEAN:on:TRUE,MQTYPE_BOOLEAN:off:FALSE",
         {"4 on 4 01000000", "4 off 4 00000000"}, ""},
        {"MQTYPE_BYTE_STRING:id:0A0bFf", {"8 id 3 0A0BFF"}, ""},
        {"MQTYPE_BYTE_STRING:odd:ABC", {"8 odd 1 AB"}, ""},
        {"MQTYPE_BYTE_STRING:none:,MQTYPE_NULL:n", {"8 none 0 ", "2 n 0 -"}, ""},
        {"MQTYPE_INT16:s:258", {"32 s 2 0201"}, ""},
        {"MQTYPE_LONG:l:65536", {"64 l 4 00000100"}, ""},
        {"MQTYPE_INT64:big:4294967296", {"128 big 8 0000000001000000"}, ""},
        {"MQTYPE_FLOAT32:f:1.5", {"256 f 4 0000C03F"}, ""},
        {"MQTYPE_FLOAT64:d:-2", {"512 d 8 00000000000000C0"}, ""},
        {"MQTYPE_STRING:path:a:b:c", {"1024 path -1 a:b:c"}, ""},
        {"MQTYPE_STRING:empty:,MQTYPE_INT8:i:1", {"1024 empty -1 ", "16 i 1 01"}, ""},
    };
    for (const PropCase &c : cases) {
        ParseOutcome out = parse(c.text);
        EXPECT_EQ(out.failed, 0) << c.text;
        EXPECT_EQ(out.entries, c.entries) << c.text;
        EXPECT_EQ(out.err, c.err) << c.text;
    }
}

TEST(MpScan, RefusesMalformedEntriesWithTheirMessage)
{
    std::string hex256(256, 'A');
    // The case table stores bare character pointers, so this text needs a named string that
    // outlives the loop; a temporary would leave the pointer dangling.
    std::string tooLong = "MQTYPE_BYTE_STRING:b:" + hex256;
    std::string hex254 = "MQTYPE_BYTE_STRING:b:" + std::string(254, 'A');
    // The second case is refused at its second entry, so the first one is still expected in the
    // list. An empty string as the last value is refused here, whereas the accepted table has one
    // followed by another entry.
    const PropCase cases[] = {
        {"MQTYPE_INT32:size", {}, "invalid MQSETMP parameter type=64 string=MQTYPE_INT32\n"},
        {"MQTYPE_STRING:a:x,MQTYPE_INT32:size", {"1024 a -1 x"},
         "invalid MQSETMP parameter type=64 string=MQTYPE_STRING\n"},
        {"", {}, "invalid MQSETMP parameter \n"},
        {"MQTYPE_STRING:trailing:", {}, "invalid MQSETMP parameter type=1024 string=MQTYPE_STRING\n"},
        {"MQTYPE_STRING", {}, "invalid MQSETMP parameter MQTYPE_STRING\n"},
        {"MQTYPE_WORD:a:b", {}, "invalid MQSETMP parameter MQTYPE_WORD:a:b\n"},
        {"MQTYPE_AS_SET:a:b", {}, "invalid MQSETMP parameter MQTYPE_AS_SET:a:b\n"},
        {"MQTYPE_BOOLEAN:a:yes", {}, "invalid MQSETMP parameter MQTYPE_BOOLEAN:a:yes\n"},
        {tooLong.c_str(), {}, "hexadecimal message too long: 128\n"},
        {"MQTYPE_BYTE_STRING:b:0G", {}, "invalid hexadecimal message 0G\n"},
    };
    for (const PropCase &c : cases) {
        ParseOutcome out = parse(c.text);
        EXPECT_EQ(out.failed, 1) << c.text;
        EXPECT_EQ(out.entries, c.entries) << c.text;
        EXPECT_EQ(out.err, c.err) << c.text;
    }
    // The longest accepted byte string: 254 digits make 127 bytes, while the 256 digits refused
    // above make 128.
    ParseOutcome longest = parse(hex254.c_str());
    EXPECT_EQ(longest.failed, 0);
    // A fatal check, because the next line indexes the first entry.
    ASSERT_EQ(longest.entries.size(), 1u);
    // Nine characters cover type, name, length and the first digit, which is enough to show that
    // 127 bytes were counted.
    EXPECT_EQ(longest.entries[0].substr(0, 9), "8 b 127 A");
}

} // namespace
