// The MQRFH2 header of put messages: layout of the fixed part and the name/value items, the
// padding rule, the byte order of the integers, and the removal of an RFH header from
// received data.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msgprobe/params/arg_param.h"
#include "msgprobe/send/rfh2.h"

namespace {

// Copies the four bytes out instead of casting the pointer, since an integer inside a byte buffer
// need not be aligned. A non-zero swapped reverses them for a header written in the other byte
// order.
MQLONG read_long(const MQBYTE *p, int swapped)
{
    MQLONG v;
    std::memcpy(&v, p, sizeof v);
    if (swapped)
        v = static_cast<MQLONG>(__builtin_bswap32(static_cast<uint32_t>(v)));
    return v;
}

// The name/value pairs behind the fixed part, as (NameValueLength, data) pairs.
std::vector<std::pair<MQLONG, std::string>> items_of(const MQBYTE *h, MQLONG length,
                                                     int swapped)
{
    std::vector<std::pair<MQLONG, std::string>> out;
    // The first length field follows directly after the fixed part, which is 36 bytes long.
    MQLONG at = MQRFH_STRUC_LENGTH_FIXED_2;
    while (at + 4 <= length) {
        MQLONG n = read_long(h + at, swapped);
        // A length that is negative or runs past the header ends the walk, so a badly built header
        // gives a shorter list and a failed comparison, not a read outside the buffer.
        if (n < 0 || at + 4 + n > length)
            break;
        out.emplace_back(n, std::string(reinterpret_cast<const char *>(h + at + 4),
                                        static_cast<size_t>(n)));
        // The stored length includes the padding, so this step lands exactly on the next length
        // field.
        at += 4 + n;
    }
    return out;
}

struct HeaderCase {
    const char *nd;  // -nd text, or null
    // The fixed 36 bytes plus, for each item, 4 bytes of length and its padded data: "a,bcdefgh"
    // gives 36 + (4 + 4) + (4 + 8) = 56.
    MQLONG length;   // StrucLength
    std::vector<std::pair<MQLONG, std::string>> items;
};

TEST(MakeRfh2, BuildsFixedPartAndPaddedItems)
{
    // Items are padded with blanks to the next multiple of four above their length, so at least
    // one blank is added: 7 characters become 8, but 4 become 8 and 8 become 12. The 30 characters
    // of the XML text become 32. Empty items between commas produce nothing, so ",,a,," has one
    // item.
    const HeaderCase cases[] = {
        {nullptr, 36, {}},
        {"a,bcdefgh", 56, {{4, "a   "}, {8, "bcdefgh "}}},
        {"abcd", 48, {{8, "abcd    "}}},
        {"abcdefgh", 52, {{12, "abcdefgh    "}}},
        {",,a,,", 44, {{4, "a   "}}},
        {"", 36, {}},
        {"<mcd><Msd>jms_text</Msd></mcd>", 36 + 4 + 32,
         {{32, "<mcd><Msd>jms_text</Msd></mcd>  "}}},
    };
    for (const HeaderCase &c : cases) {
        ArgParam block = ARGPARAM_TEMPLATE;
        block.nameValueData = c.nd;
        // With the native encoding the header integers are in host order, which is why the reads
        // below pass 0 for swapped.
        block.dispEncoding = MQENC_NATIVE;
        MQBYTE *h = make_rfh2(&block);
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(rfh2_struc_length(h, &block), c.length) << (c.nd ? c.nd : "(none)");
        EXPECT_EQ(std::memcmp(h, "RFH ", 4), 0);
        EXPECT_EQ(read_long(h + 4, 0), MQRFH_VERSION_2);
        EXPECT_EQ(read_long(h + 12, 0), MQENC_NATIVE);
        EXPECT_EQ(read_long(h + 16, 0), MQCCSI_INHERIT);
        EXPECT_EQ(std::memcmp(h + 20, MQFMT_NONE, 8), 0);
        EXPECT_EQ(read_long(h + 28, 0), MQRFH_NONE);
        EXPECT_EQ(read_long(h + 32, 0), 1208);
        EXPECT_EQ(items_of(h, c.length, 0), c.items) << (c.nd ? c.nd : "(none)");
        // The header belongs to the caller and is released with free, so it must not be handed to
        // delete.
        std::free(h);
    }
}

TEST(MakeRfh2, WritesIntegersByteSwappedForBigEndianEncoding)
{
    ArgParam block = ARGPARAM_TEMPLATE;
    block.nameValueData = "a,bcdefgh";
    // This value is itself one of the header's integers, at offset 12, so it too is stored swapped
    // and reads back as 0x111 only after the swap.
    block.rfh2.Encoding = 0x111;
    block.rfh2.CodedCharSetId = 1208;
    std::memcpy(block.rfh2.Format, MQFMT_STRING, 8);
    block.dispEncoding = 0x111;  // the descriptor's Encoding, MQENC_INTEGER_NORMAL set
    MQBYTE *h = make_rfh2(&block);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(read_long(h + 4, 1), MQRFH_VERSION_2);
    EXPECT_EQ(read_long(h + 8, 1), 56);
    EXPECT_EQ(read_long(h + 12, 1), 0x111);
    EXPECT_EQ(read_long(h + 16, 1), 1208);
    EXPECT_EQ(read_long(h + 32, 1), 1208);
    // The format name is character data, so it keeps its byte order while the integers around it
    // are swapped.
    EXPECT_EQ(std::memcmp(h + 20, MQFMT_STRING, 8), 0);
    EXPECT_EQ(rfh2_struc_length(h, &block), 56);  // read back in the header's own encoding
    // The same item text as in the first test: the byte order changes the length fields but not
    // the data or the padding.
    std::vector<std::pair<MQLONG, std::string>> expected = {{4, "a   "}, {8, "bcdefgh "}};
    EXPECT_EQ(items_of(h, 56, 1), expected);
    std::free(h);
}

// An RFH header of the given version and StrucLength, in host or swapped order, followed by
// body; the length stored is strucLength, the real header bytes are max(strucLength, 36).
std::string rfh(MQLONG version, MQLONG strucLength, int swapped, const std::string &body,
                const char *id = "RFH ")
{
    // Fields not set below stay zero; the tests that use this header rely on its id, version and
    // length alone.
    std::string h(36, '\0');
    std::memcpy(&h[0], id, 4);
    auto put = [&](size_t at, MQLONG v) {
        if (swapped)
            v = static_cast<MQLONG>(__builtin_bswap32(static_cast<uint32_t>(v)));
        std::memcpy(&h[at], &v, 4);
    };
    put(4, version);
    put(8, strucLength);
    // A longer header is filled with 'N', so leftovers of it would be visible in front of the
    // body. For 36, 0 or a negative length nothing is appended, which also keeps the subtraction
    // from turning into a huge size.
    if (strucLength > 36)
        h.append(static_cast<size_t>(strucLength - 36), 'N');
    return h + body;
}

struct RemoveCase {
    const char *name;
    std::string data;
    std::string expected;
    const char *printed;  // standard output
};

TEST(RemoveRFH, RemovesOneLeadingHeaderInEitherByteOrder)
{
    // At 40 bytes this text is long enough to have its id examined, which produces the printed
    // message; the texts of 20 and 31 bytes come back without one.
    std::string plain40(40, 'x');
    // The case with a length beyond the data builds a 100-byte header and keeps 40 bytes of it, so
    // the stored length claims more than is there. It must come back unchanged, as must the
    // headers with a zero or negative length or version 3.
    const RemoveCase cases[] = {
        {"version 2 host order", rfh(2, 36, 0, "body"), "body", ""},
        {"version 1 host order", rfh(1, 40, 0, "body"), "body", ""},
        {"big-endian sender", rfh(2, 44, 1, "body"), "body", ""},
        {"only the first of nested headers", rfh(2, 36, 0, rfh(2, 36, 0, "in")),
         rfh(2, 36, 0, "in"), ""},
        {"header alone", rfh(2, 36, 0, ""), "", ""},
        {"short message untouched", std::string(20, 'y'), std::string(20, 'y'), ""},
        {"31 bytes untouched", std::string(31, 'z'), std::string(31, 'z'), ""},
        {"plain text", plain40, plain40, "invalid StrucId\n"},
        {"unknown version", rfh(3, 36, 0, "body"), rfh(3, 36, 0, "body"), ""},
        {"length beyond the data", rfh(2, 100, 0, "").substr(0, 40),
         rfh(2, 100, 0, "").substr(0, 40), ""},
        {"zero length", rfh(2, 0, 0, "body"), rfh(2, 0, 0, "body"), ""},
        {"negative length", rfh(2, -8, 0, "body"), rfh(2, -8, 0, "body"), ""},
    };
    for (const RemoveCase &c : cases) {
        std::vector<MQBYTE> buf(c.data.begin(), c.data.end());
        // The buffer needs one writable byte behind the data. Its value is not zero, so if it were
        // merely moved down along with the body, the check for a zero at the new end would fail.
        buf.push_back(0xEE);  // the terminator's place
        int length = static_cast<int>(c.data.size());
        testing::internal::CaptureStdout();
        // The result is 0 whether or not a header was removed; the changed length is what tells
        // the two apart.
        EXPECT_EQ(RemoveRFH(buf.data(), &length), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        // Fatal, because a negative length would put the end of the range below before its
        // beginning.
        ASSERT_GE(length, 0) << c.name;
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + length), c.expected) << c.name;
        // A size difference means a header was removed, and then the byte after the shortened data
        // must be zero. Unchanged data is not checked for it.
        if (c.expected.size() != c.data.size()) {
            EXPECT_EQ(buf[static_cast<size_t>(length)], 0) << c.name;
        }
    }
}

TEST(RemoveRFH, ExactFitLengthEqualsData)
{
    // A header of 36 + 4 bytes with no body: the stored length 40 equals the data size, the
    // largest value that still fits, and 40 - 40 leaves 0.
    std::string data = rfh(2, 40, 0, "");  // StrucLength equals the whole data
    std::vector<MQBYTE> buf(data.begin(), data.end());
    buf.push_back(0);
    int length = static_cast<int>(data.size());
    RemoveRFH(buf.data(), &length);
    EXPECT_EQ(length, 0);
}

} // namespace
