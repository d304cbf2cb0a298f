// Byte-order reversal of integers shown from MQ headers: data in big-endian (normal) integer
// encoding is turned into this little-endian machine's order and back.
#pragma once

#include <cmqc.h>

// Returns value with its four bytes reversed.
MQLONG reverseEndianForce(MQLONG value);

// Returns value with its four bytes reversed when encoding has the MQENC_INTEGER_NORMAL bit set,
// else value unchanged.
MQLONG reverse_endian32_for(MQLONG value, MQLONG encoding);

// Returns value with its eight bytes reversed when encoding has the MQENC_INTEGER_NORMAL bit
// set, else value unchanged.
MQINT64 reverse_endian64_for(MQINT64 value, MQLONG encoding);

// reverse_endian32_for with the block's dispEncoding (the encoding of the header displayed).
template <class Block>
MQLONG reverseEndian(MQLONG value, const Block* block)
{
    return block != nullptr ? reverse_endian32_for(value, static_cast<MQLONG>(block->dispEncoding))
                            : value;
}

// reverse_endian64_for with the block's dispEncoding.
template <class Block>
MQINT64 reverseEndian64(MQINT64 value, const Block* block)
{
    return block != nullptr ? reverse_endian64_for(value, static_cast<MQLONG>(block->dispEncoding))
                            : value;
}
