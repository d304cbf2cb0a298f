// Building the MQRFH2 header of put messages and removing an RFH header from received ones.
#include "msgprobe/send/rfh2.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/console.h"

namespace {

// Offsets of the fixed part of an MQRFH/MQRFH2.
enum {
    // Offsets 4 to 28 are the same in both header versions, so they can be read before the version
    // is known. Only version 2 has the field at 32.
    RFH_OFF_VERSION = 4,
    RFH_OFF_STRUC_LENGTH = 8,
    RFH_OFF_ENCODING = 12,
    RFH_OFF_CCSID = 16,
    RFH_OFF_FORMAT = 20,
    RFH_OFF_FLAGS = 28,
    RFH_OFF_NAME_VALUE_CCSID = 32,
    RFH2_FIXED_LENGTH = MQRFH_STRUC_LENGTH_FIXED_2,
    RFH_MIN_REMOVABLE = 32,  // shorter data is never looked at by RemoveRFH
};

// Writes value at dst in the encoding of block->dispEncoding.
void put_long(MQBYTE *dst, MQLONG value, const ArgParam *block)
{
    // The same swap serves both directions, so rfh2_struc_length can read back what is written
    // here. Copying with memcpy puts no alignment demand on dst.
    MQLONG v = reverseEndian(value, block);
    std::memcpy(dst, &v, sizeof v);
}

// Reads a 32-bit integer at src in host order.
MQLONG get_long(const MQBYTE *src)
{
    MQLONG v;
    std::memcpy(&v, src, sizeof v);
    return v;
}

// The NameValueLength of an item of itemLength bytes: the next multiple of 4 above it, so that
// at least one blank always follows the item.
int name_value_length(int itemLength)
{
    // The length is rounded up past itself, not to itself: 5 bytes give 8, and 8 bytes give 12.
    return (itemLength / 4 + 1) * 4;
}

} // namespace

MQBYTE *make_rfh2(ArgParam *block)
{
    // size is both the number of bytes laid out so far and the place where the next pair goes, so
    // it moves on only once a pair is complete.
    std::size_t size = RFH2_FIXED_LENGTH;
    MQBYTE *header = static_cast<MQBYTE *>(std::malloc(size));
    if (header == nullptr) {
        int err = errno;
        perrinfo("malloc()", err);
        printf_td(block, "make_rfh2", __LINE__, err, "malloc() failed. size=%d\n",
                  static_cast<int>(size));
        return nullptr;
    }
    const MQRFH2 *rfh = &block->rfh2;
    std::memcpy(header, rfh->StrucId, sizeof rfh->StrucId);
    // StrucLength, between Version and Encoding, stays unset here because its value is known only
    // after the last item.
    put_long(header + RFH_OFF_VERSION, rfh->Version, block);
    put_long(header + RFH_OFF_ENCODING, rfh->Encoding, block);
    put_long(header + RFH_OFF_CCSID, rfh->CodedCharSetId, block);
    std::memcpy(header + RFH_OFF_FORMAT, rfh->Format, sizeof rfh->Format);
    put_long(header + RFH_OFF_FLAGS, rfh->Flags, block);
    put_long(header + RFH_OFF_NAME_VALUE_CCSID, rfh->NameValueCCSID, block);

    const char *items = block->nameValueData != nullptr ? block->nameValueData : "";
    const char *item = items;
    while (*item != '\0') {
        const char *end = std::strchr(item, ',');
        std::size_t itemLength = end != nullptr ? static_cast<std::size_t>(end - item)
                                                : std::strlen(item);
        // Empty items are skipped, so "a,,b" gives two pairs. An 8-byte item gets a
        // NameValueLength of 12 and grows the header by 4 + 12 bytes, from 36 to 52 when it comes
        // first.
        if (itemLength > 0) {
            // Bounded by the argument vector, far below the range of an MQLONG.
            int nvLength = name_value_length(static_cast<int>(itemLength));
            std::size_t grown = size + sizeof(MQLONG) + static_cast<std::size_t>(nvLength);
            // The result goes to a second pointer because a failed realloc leaves the old block
            // allocated, and header is still needed to free it.
            MQBYTE *bigger = static_cast<MQBYTE *>(std::realloc(header, grown));
            if (bigger == nullptr) {
                int err = errno;
                perrinfo("realloc()", err);
                printf_td(block, "make_rfh2", __LINE__, err, "realloc() failed. size=%d\n",
                          static_cast<int>(grown));
                std::free(header);
                return nullptr;
            }
            header = bigger;
            put_long(header + size, nvLength, block);
            std::memcpy(header + size + sizeof(MQLONG), item, itemLength);
            std::memset(header + size + sizeof(MQLONG) + itemLength, ' ',
                        static_cast<std::size_t>(nvLength) - itemLength);
            size = grown;
        }
        if (end == nullptr)
            break;
        item = end + 1;
    }
    put_long(header + RFH_OFF_STRUC_LENGTH, static_cast<MQLONG>(size), block);
    return header;
}

MQLONG rfh2_struc_length(const MQBYTE *header, const ArgParam *block)
{
    return reverseEndian(get_long(header + RFH_OFF_STRUC_LENGTH), block);
}

int RemoveRFH(MQBYTE *data, int *length)
{
    return RemoveRFHFor(nullptr, data, length, nullptr);
}

int RemoveRFHFor(const ArgParam *block, MQBYTE *data, int *length, RfhRemoved *removed)
{
    if (removed != nullptr)
        removed->removed = 0;
    if (data == nullptr || *length < RFH_MIN_REMOVABLE)
        return 0;
    if (std::memcmp(data, MQRFH_STRUC_ID, 4) != 0) {
        if (block != nullptr)
            printf_t(block, "invalid StrucId\n");
        else
            printf("invalid StrucId\n");
        return 0;
    }
    // The Version also reveals the byte order: 1 or 2 as read means host order, while a version 2
    // header in the other order reads as 0x02000000 and matches only after the swap.
    MQLONG version = get_long(data + RFH_OFF_VERSION);
    MQLONG strucLength;
    MQLONG encoding = get_long(data + RFH_OFF_ENCODING);
    if (version == MQRFH_VERSION_1 || version == MQRFH_VERSION_2) {
        strucLength = get_long(data + RFH_OFF_STRUC_LENGTH);
    } else {
        MQLONG swapped = reverseEndianForce(version);
        if (swapped != MQRFH_VERSION_1 && swapped != MQRFH_VERSION_2)
            return 0;
        strucLength = reverseEndianForce(get_long(data + RFH_OFF_STRUC_LENGTH));
        encoding = reverseEndianForce(encoding);
    }
    // This keeps rest from going negative below. A header that fills the data exactly passes and
    // leaves a length of 0.
    if (strucLength <= 0 || strucLength > *length)
        return 0;
    // Format and Encoding have to be saved before the memmove, which can overwrite the header.
    if (removed != nullptr) {
        removed->removed = 1;
        std::memcpy(removed->format, data + RFH_OFF_FORMAT, sizeof removed->format);
        removed->encoding = encoding;
    }
    int rest = *length - strucLength;
    // With 100 bytes and a StrucLength of 52, 48 bytes move to the front. Source and target
    // overlap when the rest is longer than the header, hence memmove.
    std::memmove(data, data + strucLength, static_cast<std::size_t>(rest));
    *length = rest;
    data[rest] = 0;
    return 0;
}
