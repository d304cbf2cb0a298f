// Byte-order reversal of 32- and 64-bit integers.
#include "common/byte_order.h"

#include <cstdint>

// Reverses integer bytes, unconditionally here and by encoding in the other two; a second swap
// restores the value.
MQLONG reverseEndianForce(MQLONG value)
{
    return static_cast<MQLONG>(__builtin_bswap32(static_cast<std::uint32_t>(value)));
}

MQLONG reverse_endian32_for(MQLONG value, MQLONG encoding)
{
    // Only this bit is tested, so encoding 0 leaves value unchanged; with it set, 1 becomes
    // 0x01000000.
    return (encoding & MQENC_INTEGER_NORMAL) != 0 ? reverseEndianForce(value) : value;
}

MQINT64 reverse_endian64_for(MQINT64 value, MQLONG encoding)
{
    if ((encoding & MQENC_INTEGER_NORMAL) == 0)
        return value;
    return static_cast<MQINT64>(__builtin_bswap64(static_cast<std::uint64_t>(value)));
}
