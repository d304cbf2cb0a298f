// The walk of the MQ header chain in a received message's data: each header is recognised by
// the Format name of the structure before it (dispFormat), printed field by field with the
// integer encoding in force (dispEncoding), and stepped over; the chain ends with a PCF message
// or the dump of the data that follows the last header.
//
// Nothing is read past the received bytes: a header that does not fit in what remains ends the
// walk with the dump of what remains.
#include "msgprobe/display/display.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <cmqcfc.h>

#include "common/byte_order.h"
#include "msgprobe/display/display_fields.h"

namespace {

constexpr int RFH2_FIXED_LENGTH = MQRFH_STRUC_LENGTH_FIXED_2;  // the MQRFH2 fixed part
constexpr MQLONG RFH2_MAX_NAME_VALUE = 1024;                   // longest NameValueData shown
constexpr int CFH_LENGTH = MQCFH_STRUC_LENGTH;                 // the MQCFH

const DisplayField RFH2_ROWS[] = {
    {"*StrucId[", DF_EACH, DISPLAY_FIELD_AT(MQRFH2, StrucId), "] "},
    {"Version[", DF_INT_ENC, DISPLAY_FIELD_AT(MQRFH2, Version), "] "},
    {"StrucLength[", DF_INT_ENC, DISPLAY_FIELD_AT(MQRFH2, StrucLength), "] "},
    {"Encoding[", DF_INT_ENC, DISPLAY_FIELD_AT(MQRFH2, Encoding), "] "},
    {"CodedCharSetId[", DF_INT_ENC, DISPLAY_FIELD_AT(MQRFH2, CodedCharSetId), "] "},
    {"Format[", DF_EACH, DISPLAY_FIELD_AT(MQRFH2, Format), "] "},
    {"Flags[", DF_INT_ENC, DISPLAY_FIELD_AT(MQRFH2, Flags), "] "},
    {"NameValueCCSID[", DF_INT_ENC, DISPLAY_FIELD_AT(MQRFH2, NameValueCCSID), "]\n"},
    {nullptr, DF_INT, 0, 0, nullptr},
};

// The embedded PCF header that begins an MQHEPCF message: the fixed fields, then an MQCFH
// whose parameters follow; StrucLength covers all of it.
constexpr int EPH_STRUC_LENGTH = offsetof(MQEPH, StrucLength);
constexpr int EPH_ENCODING = offsetof(MQEPH, Encoding);
constexpr int EPH_FORMAT = offsetof(MQEPH, Format);
constexpr int EPH_CFH = offsetof(MQEPH, PCFHeader);
constexpr int EPH_FIXED_LENGTH = MQEPH_STRUC_LENGTH_FIXED;

const DisplayField EPH_ROWS[] = {
    {"*StrucId[", DF_EACH, DISPLAY_FIELD_AT(MQEPH, StrucId), "] "},
    {"Version[", DF_INT_ENC, DISPLAY_FIELD_AT(MQEPH, Version), "] "},
    {"StrucLength[", DF_INT_ENC, DISPLAY_FIELD_AT(MQEPH, StrucLength), "] "},
    {"Encoding[", DF_INT_ENC, DISPLAY_FIELD_AT(MQEPH, Encoding), "] "},
    {"CodedCharSetId[", DF_INT_ENC, DISPLAY_FIELD_AT(MQEPH, CodedCharSetId), "] "},
    {"Format[", DF_EACH, DISPLAY_FIELD_AT(MQEPH, Format), "] "},
    {"Flags[", DF_INT_ENC, DISPLAY_FIELD_AT(MQEPH, Flags), "]\n"},
    {nullptr, DF_INT, 0, 0, nullptr},
};

// Offsets of the fields the walk reads from the headers in the data.
constexpr int MD_VERSION = offsetof(MQMD, Version);
constexpr int MD_ENCODING = offsetof(MQMD, Encoding);
constexpr int MD_FORMAT = offsetof(MQMD, Format);
constexpr int MDE_ENCODING = offsetof(MQMDE, Encoding);
constexpr int MDE_FORMAT = offsetof(MQMDE, Format);
constexpr int DLH_ENCODING = offsetof(MQDLH, Encoding);
constexpr int DLH_FORMAT = offsetof(MQDLH, Format);
constexpr int RFH2_STRUC_LENGTH = offsetof(MQRFH2, StrucLength);
constexpr int RFH2_ENCODING = offsetof(MQRFH2, Encoding);
constexpr int RFH2_FORMAT = offsetof(MQRFH2, Format);
constexpr int CFH_PARAMETER_COUNT = offsetof(MQCFH, ParameterCount);

// What one step of the walk did: the bytes to step over, or WALK_STOP.
enum { WALK_STOP = 0 };

// Prints "data length: %d" and the dump of the length bytes at data; the walk's last step.
int dump_rest(const MQBYTE* data, int length)
{
    printDumpFormat(data, length, length);
    return WALK_STOP;
}

void set_format(ArgParam* block, const MQBYTE* format)
{
    std::memcpy(block->dispFormat, format, sizeof block->dispFormat);
}

// Copies length bytes at data into a zeroed structure of type T (length <= sizeof(T)).
template <class T>
void load_header(T* header, const MQBYTE* data, int length)
{
    std::memset(static_cast<void*>(header), 0, sizeof *header);
    std::memcpy(static_cast<void*>(header), data, static_cast<std::size_t>(length));
}

// An MQMD (recognised by its StrucId after an MQXQH or at the start of a chain).
int step_md(const MQBYTE* data, int length, ArgParam* block)
{
    if (length < MD_VERSION + 4)
        return dump_rest(data, length);
    MQLONG version = display_read_long(data + MD_VERSION);
    int size = version == MQMD_VERSION_1 ? MQMD_LENGTH_1 : MQMD_LENGTH_2;
    if (length < size)
        return dump_rest(data, length);
    MQMD md;
    load_header(&md, data, size);
    set_format(block, data + MD_FORMAT);
    if (version == MQMD_VERSION_1)
        printMessageDescriptor(&md, block);
    else
        printMessageDescriptorV2(&md, block);
    block->dispEncoding = display_read_long(data + MD_ENCODING);
    return size;
}

int step_mde(const MQBYTE* data, int length, ArgParam* block)
{
    if (length < MQMDE_LENGTH_2)
        return dump_rest(data, length);
    MQMDE mde;
    load_header(&mde, data, MQMDE_LENGTH_2);
    printMessageDescriptorExtention(&mde, block);
    set_format(block, data + MDE_FORMAT);
    block->dispEncoding = display_read_long(data + MDE_ENCODING);
    return MQMDE_LENGTH_2;
}

int step_dlh(const MQBYTE* data, int length, ArgParam* block)
{
    if (length < MQDLH_CURRENT_LENGTH)
        return dump_rest(data, length);
    MQDLH dlh;
    load_header(&dlh, data, MQDLH_CURRENT_LENGTH);
    printDeadLetterHedder(&dlh, block);
    set_format(block, data + DLH_FORMAT);
    block->dispEncoding = reverseEndian(display_read_long(data + DLH_ENCODING), block);
    return MQDLH_CURRENT_LENGTH;
}

// The transmission-queue header's fixed part; the MQMD inside it is the next step.
int step_xqh(const MQBYTE* data, int length, ArgParam* block)
{
    const int fixed = static_cast<int>(offsetof(MQXQH, MsgDesc));
    if (length < fixed)
        return dump_rest(data, length);
    MQXQH xqh;
    load_header(&xqh, data, fixed);
    printXmitQueueHedder(&xqh, block);
    std::memset(block->dispFormat, 0, sizeof block->dispFormat);
    return fixed;
}

int step_rfh2(const MQBYTE* data, int length, ArgParam* block)
{
    if (length < RFH2_FIXED_LENGTH)
        return dump_rest(data, length);
    if (printMQRFH2(data, length, block) != 0)
        return WALK_STOP;
    set_format(block, data + RFH2_FORMAT);
    MQLONG strucLength = reverseEndian(display_read_long(data + RFH2_STRUC_LENGTH), block);
    MQLONG encoding = reverseEndian(display_read_long(data + RFH2_ENCODING), block);
    // Shorter than its own fixed part is as impossible as longer than the data: stepping
    // over it would walk into the header's own fields.
    if (strucLength > length || strucLength < RFH2_FIXED_LENGTH) {
        printf("MQRFH2 StrucLength invalid. %d\n", static_cast<int>(strucLength));
        return WALK_STOP;
    }
    block->dispEncoding = encoding;
    return strucLength;
}

// A PCF message: the rest of the data, the header and its ParameterCount parameters.
int step_pcf(const MQBYTE* data, int length, ArgParam* block)
{
    long long count = 1;
    if (length >= CFH_LENGTH)
        count = static_cast<long long>(reverseEndian(display_read_long(data + CFH_PARAMETER_COUNT),
                                                     block)) + 1;
    printPCF(data, length, count, block);
    return WALK_STOP;
}

// An embedded PCF message: its MQEPH, then the MQCFH inside it and the parameters that
// StrucLength covers; the data after it is walked by the header's Format and Encoding. Data
// that does not begin with "EPH " is shown as a PCF message by itself.
int step_eph(const MQBYTE* data, int length, ArgParam* block)
{
    if (length < 4 || std::memcmp(data, MQEPH_STRUC_ID, 4) != 0)
        return step_pcf(data, length, block);
    if (length < EPH_FIXED_LENGTH)
        return dump_rest(data, length);
    display_print_fields(data, EPH_ROWS, block);
    MQLONG strucLength = reverseEndian(display_read_long(data + EPH_STRUC_LENGTH), block);
    if (strucLength > length || strucLength < EPH_FIXED_LENGTH) {
        printf("MQEPH StrucLength invalid. %d\n", static_cast<int>(strucLength));
        return WALK_STOP;
    }
    const MQBYTE* cfh = data + EPH_CFH;
    MQLONG parameters = reverseEndian(display_read_long(cfh + CFH_PARAMETER_COUNT), block);
    long long count = static_cast<long long>(parameters) + 1;
    printPCF(cfh, strucLength - EPH_CFH, count, block);
    MQLONG encoding = reverseEndian(display_read_long(data + EPH_ENCODING), block);
    set_format(block, data + EPH_FORMAT);
    block->dispEncoding = encoding;
    return strucLength;
}

// One row per Format name the walk follows; the MQMD, which follows a blank (zero) format, is
// tested before the table.
struct HeaderStep {
    const char* format;  // 8 characters; null ends the table
    int (*step)(const MQBYTE* data, int length, ArgParam* block);
};

const HeaderStep HEADER_STEPS[] = {
    {MQFMT_MD_EXTENSION, step_mde},
    {MQFMT_DEAD_LETTER_HEADER, step_dlh},
    {MQFMT_XMIT_Q_HEADER, step_xqh},
    {MQFMT_RF_HEADER_2, step_rfh2},
    {MQFMT_ADMIN, step_pcf},
    {MQFMT_EMBEDDED_PCF, step_eph},
    {MQFMT_EVENT, step_pcf},
    {MQFMT_PCF, step_pcf},
    {nullptr, nullptr},
};

// Returns the step for the block's dispFormat, or null.
const HeaderStep* find_header_step(const ArgParam* block)
{
    for (const HeaderStep* row = HEADER_STEPS; row->format != nullptr; row++)
        if (std::memcmp(block->dispFormat, row->format, sizeof block->dispFormat) == 0)
            return row;
    return nullptr;
}

} // namespace

int printMQRFH2(const MQBYTE* rfh2, int length, ArgParam* block)
{
    if (rfh2 == nullptr || length < RFH2_FIXED_LENGTH)
        return 1;
    display_print_fields(rfh2, RFH2_ROWS, block);

    MQLONG strucLength = reverseEndian(display_read_long(rfh2 + RFH2_STRUC_LENGTH), block);
    long long remaining = static_cast<long long>(strucLength) - RFH2_FIXED_LENGTH;
    // The pairs lie within the header; when the header claims more than was received, they
    // are walked as far as the data goes and the caller reports the StrucLength.
    int pastData = strucLength > length;
    int bound = pastData ? length : static_cast<int>(strucLength);
    int pos = RFH2_FIXED_LENGTH;
    while (remaining > 3) {
        if (bound - pos < 4)
            break;  // the header claims more than was received: its caller reports it
        MQLONG nvLength = reverseEndian(display_read_long(rfh2 + pos), block);
        int plausible = nvLength > 0 && nvLength <= RFH2_MAX_NAME_VALUE;
        if (plausible && pastData && nvLength > bound - pos - 4)
            break;  // cut off with the data, not wrong in itself: the caller reports it
        printf("NameValueLength[%d] ", static_cast<int>(nvLength));
        if (!plausible || nvLength > bound - pos - 4) {
            printf("NameValueLenghth invalid.\n");
            return 1;
        }
        MQBYTE value[RFH2_MAX_NAME_VALUE + 1] = {};
        std::memcpy(value, rfh2 + pos + 4, static_cast<std::size_t>(nvLength));
        fputs("NameValueData[", stdout);
        printEachMode(value, nvLength, block->dispStyle);
        fputs("]\n", stdout);
        remaining -= static_cast<long long>(nvLength) + 4;
        pos += nvLength + 4;
    }
    return 0;
}

void startPrintRecursive(const MQBYTE* data, int totalLength, int length, int level, int mode,
                         ArgParam* block)
{
    block->dispStyle = mode;
    if (level == 1)
        printDumpFormat(data, totalLength, length);
    else
        printRecursive(data, totalLength, length, block);
}

void printRecursive(const MQBYTE* data, int totalLength, int length, ArgParam* block)
{
    (void)totalLength;  // the message's own length; every step works on the received bytes
    if (data == nullptr || length < 0)
        length = 0;
    for (;;) {
        int stepped = WALK_STOP;
        if (block->dispFormat[0] == '\0' && length >= 4 &&
            std::memcmp(data, MQMD_STRUC_ID, 4) == 0) {
            stepped = step_md(data, length, block);
        } else if (const HeaderStep* row = find_header_step(block)) {
            stepped = row->step(data, length, block);
        } else {
            stepped = dump_rest(data, length);
        }
        if (stepped == WALK_STOP)
            return;
        data += stepped;
        length -= stepped;
    }
}
