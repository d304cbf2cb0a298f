// Printers of the message descriptor (versions 1 and 2), the descriptor extension, the
// dead-letter header and the transmission-queue header, one table of fields per structure.
#include "msgprobe/display/display.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/byte_order.h"
#include "msgprobe/display/display_fields.h"

namespace {

// Turns MQ structures into text on stdout by pairing a static row table with display_print_fields.
// The structure printers pick the table and, except for the dead-letter header, first set
// block->dispEncoding to native. That setting outlives the call, so the header walk stores a
// header's own Encoding after printing it, not before. The two read functions also serve the
// header walk and the PCF display.
#define FLD DISPLAY_FIELD_AT

// Stops at ApplOriginData, the last version 1 field, so these rows fit a descriptor of either
// version and read nothing beyond the version 1 length.
const DisplayField MD_V1_ROWS[] = {
    {"*StrucId[", DF_CHARS, FLD(MQMD, StrucId), "] "},
    {"Version[", DF_INT, FLD(MQMD, Version), "] "},
    {"Report[", DF_FLAGS, FLD(MQMD, Report), "] "},
    {"MsgType[", DF_INT, FLD(MQMD, MsgType), "] "},
    {"Expiry[", DF_INT, FLD(MQMD, Expiry), "] "},
    {"Feedback[", DF_INT, FLD(MQMD, Feedback), "] "},
    {"Encoding[", DF_INT, FLD(MQMD, Encoding), "] "},
    {"CodedCharSetId[", DF_INT, FLD(MQMD, CodedCharSetId), "] "},
    {"Format[", DF_CHARS, FLD(MQMD, Format), "] "},
    {"Priority[", DF_INT, FLD(MQMD, Priority), "] "},
    {"Persistence[", DF_INT, FLD(MQMD, Persistence), "] "},
    {"MsgId[", DF_HEX_BYTES, FLD(MQMD, MsgId), "] "},
    {"CorrelId[", DF_HEX_BYTES, FLD(MQMD, CorrelId), "] "},
    {"BackoutCount[", DF_INT, FLD(MQMD, BackoutCount), "] "},
    {"ReplyToQ[", DF_CHARS, FLD(MQMD, ReplyToQ), "] "},
    {"ReplyToQMgr[", DF_CHARS, FLD(MQMD, ReplyToQMgr), "] "},
    {"UserIdentifier[", DF_CHARS, FLD(MQMD, UserIdentifier), "] "},
    {"AccountingToken[", DF_HEX_BYTES, FLD(MQMD, AccountingToken), "] "},
    {"ApplIdentityData[", DF_CHARS, FLD(MQMD, ApplIdentityData), "] "},
    {"PutApplType[", DF_INT, FLD(MQMD, PutApplType), "] "},
    {"PutApplName[", DF_CHARS, FLD(MQMD, PutApplName), "] "},
    {"PutDate[", DF_CHARS, FLD(MQMD, PutDate), "] "},
    {"PutTime[", DF_CHARS, FLD(MQMD, PutTime), "] "},
    {"ApplOriginData[", DF_CHARS, FLD(MQMD, ApplOriginData), "]\n\n"},
    {nullptr, DF_INT, 0, 0, nullptr},
};

// Continues the version 1 rows and reads past the version 1 length, so the structure must be a
// full version 2 descriptor.
const DisplayField MD_V2_ROWS[] = {
    {"GroupId[", DF_HEX_BYTES, FLD(MQMD, GroupId), "] "},
    {"MsgSeqNumber[", DF_INT, FLD(MQMD, MsgSeqNumber), "] "},
    {"Offset[", DF_INT, FLD(MQMD, Offset), "] "},
    {"MsgFlags[", DF_FLAGS, FLD(MQMD, MsgFlags), "] "},
    {"OriginalLength[", DF_INT, FLD(MQMD, OriginalLength), "]\n\n"},
    {nullptr, DF_INT, 0, 0, nullptr},
};

const DisplayField MDE_ROWS[] = {
    {"*StrucId[", DF_CHARS, FLD(MQMDE, StrucId), "] "},
    {"Version[", DF_INT, FLD(MQMDE, Version), "] "},
    {"StrucLength[", DF_INT, FLD(MQMDE, StrucLength), "] "},
    {"Encoding[", DF_INT, FLD(MQMDE, Encoding), "] "},
    {"CodedCharSetId[", DF_INT, FLD(MQMDE, CodedCharSetId), "] "},
    {"Format[", DF_CHARS, FLD(MQMDE, Format), "] "},
    {"Flags[", DF_INT, FLD(MQMDE, Flags), "] "},
    {"GroupId[", DF_HEX_BYTES, FLD(MQMDE, GroupId), "] "},
    {"MsgSeqNumber[", DF_INT, FLD(MQMDE, MsgSeqNumber), "] "},
    {"Offset[", DF_INT, FLD(MQMDE, Offset), "] "},
    {"MsgFlags[", DF_FLAGS, FLD(MQMDE, MsgFlags), "] "},
    {"OriginalLength[", DF_INT, FLD(MQMDE, OriginalLength), "]\n\n"},
    {nullptr, DF_INT, 0, 0, nullptr},
};

// MsgDesc has no row because step_xqh loads only the bytes before it; the walk handles the
// embedded descriptor as its next step.
const DisplayField XQH_ROWS[] = {
    {"*StrucId[", DF_CHARS, FLD(MQXQH, StrucId), "] "},
    {"Version[", DF_INT, FLD(MQXQH, Version), "] "},
    {"RemoteQName[", DF_CHARS, FLD(MQXQH, RemoteQName), "] "},
    {"RemoteQMgrName[", DF_CHARS, FLD(MQXQH, RemoteQMgrName), "]\n\n"},
    {nullptr, DF_INT, 0, 0, nullptr},
};

// Integers here are converted from the encoding in force and text follows the display style,
// unlike in the tables above. The last tail has no line end; the printer adds it.
const DisplayField DLH_ROWS[] = {
    {"*StrucId[", DF_EACH, FLD(MQDLH, StrucId), "] "},
    {"Version[", DF_INT_ENC, FLD(MQDLH, Version), "] "},
    {"Reason[", DF_INT_ENC, FLD(MQDLH, Reason), "] "},
    {"DestQName[", DF_EACH, FLD(MQDLH, DestQName), "] "},
    {"DestQMgrName[", DF_EACH, FLD(MQDLH, DestQMgrName), "] "},
    {"Encoding[", DF_INT_ENC, FLD(MQDLH, Encoding), "] "},
    {"CodedCharSetId[", DF_INT_ENC, FLD(MQDLH, CodedCharSetId), "] "},
    {"Format[", DF_EACH, FLD(MQDLH, Format), "] "},
    {"PutApplType[", DF_INT_ENC, FLD(MQDLH, PutApplType), "] "},
    {"PutApplName[", DF_EACH, FLD(MQDLH, PutApplName), "] "},
    {"PutDate[", DF_EACH, FLD(MQDLH, PutDate), "] "},
    {"PutTime[", DF_EACH, FLD(MQDLH, PutTime), "] "},
    {nullptr, DF_INT, 0, 0, nullptr},
};

#undef FLD

const MQBYTE* bytes_of(const void* structure)
{
    return static_cast<const MQBYTE*>(structure);
}

} // namespace

// Copies the bytes because p can fall on any address: after an MQRFH2 pair with 5 bytes of data,
// the next length field starts 9 bytes further on. Converting from another byte order is left to
// the caller.
MQLONG display_read_long(const MQBYTE* p)
{
    MQLONG value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

MQINT64 display_read_int64(const MQBYTE* p)
{
    MQINT64 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void display_print_fields(const MQBYTE* base, const DisplayField* rows, ArgParam* block)
{
    // Only the null label marks the end, so the terminator's null tail is never reached; every
    // other row needs a real tail for fputs.
    for (const DisplayField* row = rows; row->label != nullptr; row++) {
        const MQBYTE* field = base + row->offset;
        fputs(row->label, stdout);
        switch (row->show) {
        case DF_CHARS:
            // The precision bounds the read, since a full MQ character field has no terminating
            // zero.
            printf("%.*s", row->size, reinterpret_cast<const char*>(field));
            break;
        case DF_INT:
            // Reads four bytes whatever row->size says, so the integer kinds fit MQLONG fields
            // only.
            printf("%d", static_cast<int>(display_read_long(field)));
            break;
        case DF_INT_ENC:
            printf("%d", static_cast<int>(reverseEndian(display_read_long(field), block)));
            break;
        case DF_FLAGS:
            if (block->dispStyle == DISPLAY_HEX) {
                fputs("0x", stdout);
                // This form passes through reverseEndian and the decimal one below does not, so
                // tables with DF_FLAGS rows depend on their printer setting the native encoding
                // first.
                printMQLong2Hex(display_read_long(field), block);
            } else {
                printf("%d", static_cast<int>(display_read_long(field)));
            }
            break;
        case DF_HEX_BYTES:
            fputs("0x", stdout);
            // Bytes appear in stored order with leading zeros: 0x0A prints as 0A, and a 24-byte
            // MsgId gives 48 digits.
            for (int i = 0; i < row->size; i++)
                printf("%02X", field[i]);
            break;
        case DF_EACH:
            printEachMode(field, row->size, block->dispStyle);
            break;
        }
        fputs(row->tail, stdout);
    }
}

void printMQLong2Hex(MQLONG value, ArgParam* block)
{
    // The unsigned cast shows negative values as their bit pattern, so -1 gives FFFFFFFF. The 0x
    // prefix is the caller's job.
    printf("%08X", static_cast<unsigned>(reverseEndian(value, block)));
}

void printMessageDescriptor(const MQMD* md, ArgParam* block)
{
    block->dispEncoding = DISPLAY_NATIVE_ENCODING;
    display_print_fields(bytes_of(md), MD_V1_ROWS, block);
}

void printMessageDescriptorV2(const MQMD* md, ArgParam* block)
{
    printMessageDescriptor(md, block);
    // MsgFlags in hex style relies on the native encoding that the call above left in the block.
    display_print_fields(bytes_of(md), MD_V2_ROWS, block);
}

void printMessageDescriptorExtention(const MQMDE* mde, ArgParam* block)
{
    block->dispEncoding = DISPLAY_NATIVE_ENCODING;
    display_print_fields(bytes_of(mde), MDE_ROWS, block);
}

// Keeps the dispEncoding left by the preceding header, because step_dlh converts this header's own
// Encoding with that same value after the call.
void printDeadLetterHedder(const MQDLH* dlh, ArgParam* block)
{
    display_print_fields(bytes_of(dlh), DLH_ROWS, block);
    fputs("\n\n", stdout);
}

void printXmitQueueHedder(const MQXQH* xqh, ArgParam* block)
{
    // No row of this table uses dispEncoding, so the setting matters only to what is displayed
    // next.
    block->dispEncoding = DISPLAY_NATIVE_ENCODING;
    display_print_fields(bytes_of(xqh), XQH_ROWS, block);
}
