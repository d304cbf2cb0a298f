// Byte-order reversal by the displayed header's encoding, and forced.
#include "common/byte_order.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Has only the member that decides whether reverseEndian swaps.
struct DisplayBlock {
    MQLONG dispEncoding;
};

// Copying the bytes as they lie in memory makes the expected values correct on hosts of either
// byte order.
MQLONG from_bytes32(const unsigned char (&b)[4])
{
    MQLONG v;
    memcpy(&v, b, sizeof v);
    return v;
}

MQINT64 from_bytes64(const unsigned char (&b)[8])
{
    MQINT64 v;
    memcpy(&v, b, sizeof v);
    return v;
}

TEST(ByteOrder, ReversesOnlyForNormalIntegerEncoding)
{
    const unsigned char in32[4] = {1, 2, 3, 4};
    const unsigned char rev32[4] = {4, 3, 2, 1};
    const unsigned char in64[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char rev64[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    // In these rows the lowest bit of the encoding decides: 0x273 ends in 3, which has it set, so
    // the value is reversed; 0x222 and 0x110 do not.
    struct {
        MQLONG encoding;
        bool reversed;
    } cases[] = {
        {0x111, true}, {0x222, false}, {0x001, true}, {0x110, false}, {0x273, true}, {0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "encoding 0x" << std::hex << c.encoding);
        DisplayBlock b{c.encoding};
        EXPECT_EQ(reverseEndian(from_bytes32(in32), &b), from_bytes32(c.reversed ? rev32 : in32));
        EXPECT_EQ(reverseEndian64(from_bytes64(in64), &b),
                  from_bytes64(c.reversed ? rev64 : in64));
    }
    // A null block leaves the value alone. The pointer is typed so that the block's type is still
    // known.
    const DisplayBlock* none = nullptr;
    EXPECT_EQ(reverseEndian(from_bytes32(in32), none), from_bytes32(in32));
}

TEST(ByteOrder, ForceAlwaysReverses)
{
    EXPECT_EQ(reverseEndianForce(from_bytes32({1, 2, 3, 4})), from_bytes32({4, 3, 2, 1}));
    EXPECT_EQ(reverseEndianForce(static_cast<MQLONG>(0x000000FF)), static_cast<MQLONG>(0xFF000000));
    // Reversing twice must restore the value, negative ones included.
    EXPECT_EQ(reverseEndianForce(reverseEndianForce(-123456)), -123456);
}

} // namespace
