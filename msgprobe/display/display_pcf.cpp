// The PCF message display: the MQCFH and every parameter structure on a line of its own,
// recognised by its Type, integers converted by the encoding in force.
//
// A structure is printed only when it lies within the received data: its fixed part, its
// strings or values, and its StrucLength must all fit in what remains (and StrucLength must
// cover the strings or values). The first structure that does not fit ends the display with
// "data length: %d" and the dump of the remaining bytes.
#include "msgprobe/display/display.h"

#include <cstddef>
#include <cstdio>

#include <cmqcfc.h>

#include "common/byte_order.h"
#include "msgprobe/display/display_fields.h"

namespace {

// Offset of a field in a PCF structure. Every structure starts with Type, StrucLength and (all
// but the MQCFH) Parameter, so those are read through any of them.
#define AT(type, field) static_cast<int>(offsetof(type, field))

constexpr MQLONG PCF_MAX_STRING = 1024;   // longest string, string-list or filter value shown
constexpr long long PCF_BAD_LENGTH = -1;  // extent of a structure with a bad string length

// A structure of a PCF message in the received data.
struct PcfView {
    const MQBYTE* p;  // the structure
    int avail;        // received bytes from p on
    ArgParam* block;  // its dispEncoding converts the integers
};

// Returns the integer at offset of the structure, in host order.
MQLONG pcf_int(const PcfView* v, int offset)
{
    return reverseEndian(display_read_long(v->p + offset), v->block);
}

MQINT64 pcf_int64(const PcfView* v, int offset)
{
    return reverseEndian64(display_read_int64(v->p + offset), v->block);
}

// Returns true when a string length is one the display shows.
bool string_length_ok(MQLONG length)
{
    return length >= 0 && length <= PCF_MAX_STRING;
}

// Prints label, the length bytes at offset in the block's dispStyle (none when the length is
// bad) and "]".
void print_string(const PcfView* v, const char* label, int offset, MQLONG length)
{
    fputs(label, stdout);
    if (string_length_ok(length) && length > 0)
        printEachMode(v->p + offset, length, v->block->dispStyle);
    fputs("]", stdout);
}

// ---- extents: the bytes a structure needs from its start, or PCF_BAD_LENGTH ----

long long extent_fixed(const PcfView*, int fixed)
{
    return fixed;
}

long long extent_string(const PcfView* v, int fixed, int lengthOffset)
{
    MQLONG length = pcf_int(v, lengthOffset);
    return string_length_ok(length) ? fixed + static_cast<long long>(length) : PCF_BAD_LENGTH;
}

long long extent_list(const PcfView* v, int fixed, int width)
{
    MQLONG count = pcf_int(v, AT(MQCFIL, Count));  // MQCFIL64 has it at the same place
    return fixed + (count > 0 ? static_cast<long long>(count) * width : 0);
}

long long extent_header(const PcfView* v) { return extent_fixed(v, MQCFH_STRUC_LENGTH); }
long long extent_cfin(const PcfView* v) { return extent_fixed(v, MQCFIN_STRUC_LENGTH); }
long long extent_cfst(const PcfView* v) { return extent_string(v, MQCFST_STRUC_LENGTH_FIXED, AT(MQCFST, StringLength)); }
long long extent_cfil(const PcfView* v) { return extent_list(v, MQCFIL_STRUC_LENGTH_FIXED, 4); }
long long extent_cfbs(const PcfView* v) { return extent_string(v, MQCFBS_STRUC_LENGTH_FIXED, AT(MQCFBS, StringLength)); }
long long extent_cfif(const PcfView* v) { return extent_fixed(v, MQCFIF_STRUC_LENGTH); }
long long extent_cfsf(const PcfView* v) { return extent_string(v, MQCFSF_STRUC_LENGTH_FIXED, AT(MQCFSF, FilterValueLength)); }
long long extent_cfbf(const PcfView* v) { return extent_string(v, MQCFBF_STRUC_LENGTH_FIXED, AT(MQCFBF, FilterValueLength)); }
long long extent_cfgr(const PcfView* v) { return extent_fixed(v, MQCFGR_STRUC_LENGTH); }
long long extent_cfin64(const PcfView* v) { return extent_fixed(v, MQCFIN64_STRUC_LENGTH); }
long long extent_cfil64(const PcfView* v) { return extent_list(v, MQCFIL64_STRUC_LENGTH_FIXED, 8); }

long long extent_cfsl(const PcfView* v)
{
    MQLONG count = pcf_int(v, AT(MQCFSL, Count));
    MQLONG length = pcf_int(v, AT(MQCFSL, StringLength));
    if (!string_length_ok(length))
        return PCF_BAD_LENGTH;
    return MQCFSL_STRUC_LENGTH_FIXED +
           (count > 0 ? static_cast<long long>(count) * length : 0);
}

// ---- the fields each type adds to its line ----

void print_header(const PcfView* v, const char* name)
{
    printf("*MQCFH(%s) Type[%d] ", name, static_cast<int>(pcf_int(v, AT(MQCFH, Type))));
    printf("StrucLength[%d] Version[%d] Command[%d] MsgSeqNumber[%d] Control[%d] "
           "CompCode[%d] Reason[%d] ParameterCount[%d]",
           static_cast<int>(pcf_int(v, AT(MQCFH, StrucLength))),
           static_cast<int>(pcf_int(v, AT(MQCFH, Version))),
           static_cast<int>(pcf_int(v, AT(MQCFH, Command))),
           static_cast<int>(pcf_int(v, AT(MQCFH, MsgSeqNumber))),
           static_cast<int>(pcf_int(v, AT(MQCFH, Control))),
           static_cast<int>(pcf_int(v, AT(MQCFH, CompCode))),
           static_cast<int>(pcf_int(v, AT(MQCFH, Reason))),
           static_cast<int>(pcf_int(v, AT(MQCFH, ParameterCount))));
}

void print_cfin(const PcfView* v)
{
    printf("Value[%d]", static_cast<int>(pcf_int(v, AT(MQCFIN, Value))));
}

void print_cfst(const PcfView* v)
{
    MQLONG length = pcf_int(v, AT(MQCFST, StringLength));
    printf("CodedCharSetId[%d] StringLength[%d] ",
           static_cast<int>(pcf_int(v, AT(MQCFST, CodedCharSetId))),
           static_cast<int>(length));
    print_string(v, "String[", MQCFST_STRUC_LENGTH_FIXED, length);
}

void print_cfil(const PcfView* v)
{
    MQLONG count = pcf_int(v, AT(MQCFIL, Count));
    printf("Count[%d] Values[", static_cast<int>(count));
    for (MQLONG k = 0; k < count; k++)
        printf(k == 0 ? "%d" : ",%d",
               static_cast<int>(pcf_int(v, MQCFIL_STRUC_LENGTH_FIXED + 4 * k)));
    fputs("]", stdout);
}

void print_cfsl(const PcfView* v)
{
    MQLONG count = pcf_int(v, AT(MQCFSL, Count));
    MQLONG length = pcf_int(v, AT(MQCFSL, StringLength));
    printf("CodedCharSetId[%d] Count[%d] StringLength[%d] ",
           static_cast<int>(pcf_int(v, AT(MQCFSL, CodedCharSetId))),
           static_cast<int>(count), static_cast<int>(length));
    if (length == 0 || !string_length_ok(length)) {
        fputs("Strings[]", stdout);
        return;
    }
    for (MQLONG k = 0; k < count; k++) {
        printf(k == 0 ? "String%d[" : " String%d[", static_cast<int>(k + 1));
        printEachMode(v->p + MQCFSL_STRUC_LENGTH_FIXED + k * length, length,
                      v->block->dispStyle);
        fputs("]", stdout);
    }
}

void print_cfbs(const PcfView* v)
{
    MQLONG length = pcf_int(v, AT(MQCFBS, StringLength));
    printf("StringLength[%d] ", static_cast<int>(length));
    print_string(v, "String[", MQCFBS_STRUC_LENGTH_FIXED, length);
}

void print_cfif(const PcfView* v)
{
    printf("Operator[%d] FilterValue[%d]", static_cast<int>(pcf_int(v, AT(MQCFIF, Operator))),
           static_cast<int>(pcf_int(v, AT(MQCFIF, FilterValue))));
}

void print_cfsf(const PcfView* v)
{
    MQLONG length = pcf_int(v, AT(MQCFSF, FilterValueLength));
    printf("Operator[%d] CodedCharSetId[%d] FilterValueLength[%d] ",
           static_cast<int>(pcf_int(v, AT(MQCFSF, Operator))),
           static_cast<int>(pcf_int(v, AT(MQCFSF, CodedCharSetId))),
           static_cast<int>(length));
    print_string(v, "FilterValue[", MQCFSF_STRUC_LENGTH_FIXED, length);
}

void print_cfbf(const PcfView* v)
{
    MQLONG length = pcf_int(v, AT(MQCFBF, FilterValueLength));
    printf("Operator[%d] FilterValueLength[%d] ",
           static_cast<int>(pcf_int(v, AT(MQCFBF, Operator))),
           static_cast<int>(length));
    print_string(v, "FilterValue[", MQCFBF_STRUC_LENGTH_FIXED, length);
}

void print_cfgr(const PcfView* v)
{
    printf("ParameterCount[%d]", static_cast<int>(pcf_int(v, AT(MQCFGR, ParameterCount))));
}

void print_cfin64(const PcfView* v)
{
    printf("Value[%lld]", static_cast<long long>(pcf_int64(v, AT(MQCFIN64, Value))));
}

void print_cfil64(const PcfView* v)
{
    MQLONG count = pcf_int(v, AT(MQCFIL64, Count));
    printf("Count[%d] Values[", static_cast<int>(count));
    for (MQLONG k = 0; k < count; k++)
        printf(k == 0 ? "%lld" : ",%lld",
               static_cast<long long>(pcf_int64(v, MQCFIL64_STRUC_LENGTH_FIXED + 8 * k)));
    fputs("]", stdout);
}

// One row per structure type the display knows.
struct PcfType {
    MQLONG type;
    const char* name;   // null ends the table
    int header;         // non-zero: an MQCFH type
    int fixed;          // bytes of the fixed part
    long long (*extent)(const PcfView* v);
    void (*print)(const PcfView* v);  // the parameter types' own fields
};

const PcfType PCF_TYPES[] = {
    {MQCFT_NONE, "MQCFT_NONE", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_COMMAND, "MQCFT_COMMAND", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_RESPONSE, "MQCFT_RESPONSE", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_EVENT, "MQCFT_EVENT", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_USER, "MQCFT_USER", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_TRACE_ROUTE, "MQCFT_TRACE_ROUTE", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_REPORT, "MQCFT_REPORT", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_COMMAND_XR, "MQCFT_COMMAND_XR", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_XR_MSG, "MQCFT_XR_MSG", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_XR_ITEM, "MQCFT_XR_ITEM", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_XR_SUMMARY, "MQCFT_XR_SUMMARY", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_STATISTICS, "MQCFT_STATISTICS", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_ACCOUNTING, "MQCFT_ACCOUNTING", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_APP_ACTIVITY, "MQCFT_APP_ACTIVITY", 1, MQCFH_STRUC_LENGTH, extent_header, nullptr},
    {MQCFT_INTEGER, "MQCFT_INTEGER", 0, MQCFIN_STRUC_LENGTH, extent_cfin, print_cfin},
    {MQCFT_STRING, "MQCFT_STRING", 0, MQCFST_STRUC_LENGTH_FIXED, extent_cfst, print_cfst},
    {MQCFT_INTEGER_LIST, "MQCFT_INTEGER_LIST", 0, MQCFIL_STRUC_LENGTH_FIXED, extent_cfil,
     print_cfil},
    {MQCFT_STRING_LIST, "MQCFT_STRING_LIST", 0, MQCFSL_STRUC_LENGTH_FIXED, extent_cfsl,
     print_cfsl},
    {MQCFT_BYTE_STRING, "MQCFT_BYTE_STRING", 0, MQCFBS_STRUC_LENGTH_FIXED, extent_cfbs,
     print_cfbs},
    {MQCFT_INTEGER_FILTER, "MQCFT_INTEGER_FILTER", 0, MQCFIF_STRUC_LENGTH, extent_cfif,
     print_cfif},
    {MQCFT_STRING_FILTER, "MQCFT_STRING_FILTER", 0, MQCFSF_STRUC_LENGTH_FIXED, extent_cfsf,
     print_cfsf},
    {MQCFT_BYTE_STRING_FILTER, "MQCFT_BYTE_STRING_FILTER", 0, MQCFBF_STRUC_LENGTH_FIXED,
     extent_cfbf, print_cfbf},
    {MQCFT_GROUP, "MQCFT_GROUP", 0, MQCFGR_STRUC_LENGTH, extent_cfgr, print_cfgr},
    {MQCFT_INTEGER64, "MQCFT_INTEGER64", 0, MQCFIN64_STRUC_LENGTH, extent_cfin64,
     print_cfin64},
    {MQCFT_INTEGER64_LIST, "MQCFT_INTEGER64_LIST", 0, MQCFIL64_STRUC_LENGTH_FIXED,
     extent_cfil64, print_cfil64},
    {0, nullptr, 0, 0, nullptr, nullptr},
};

// Returns the row of type, or null for a type the display does not know.
const PcfType* find_pcf_type(MQLONG type)
{
    for (const PcfType* row = PCF_TYPES; row->name != nullptr; row++)
        if (row->type == type)
            return row;
    return nullptr;
}

// Prints the line of the structure at v (its kind is row).
void print_structure_line(const PcfView* v, const PcfType* row)
{
    if (row->header) {
        print_header(v, row->name);
    } else {
        printf("(%s) Type[%d] StrucLength[%d] Parameter[%d] ", row->name,
               static_cast<int>(pcf_int(v, AT(MQCFIN, Type))),
               static_cast<int>(pcf_int(v, AT(MQCFIN, StrucLength))),
               static_cast<int>(pcf_int(v, AT(MQCFIN, Parameter))));
        row->print(v);
    }
    fputc('\n', stdout);
}

} // namespace

void printPCF(const MQBYTE* data, int length, long long count, ArgParam* block)
{
    if (data == nullptr || length < 0)
        length = 0;
    int pos = 0;
    for (;;) {
        PcfView v{data + pos, length - pos, block};
        if (v.avail < 4) {
            printDumpFormat(v.p, v.avail, v.avail);
            return;
        }
        const PcfType* row = find_pcf_type(pcf_int(&v, AT(MQCFIN, Type)));
        if (row == nullptr) {
            printf("unsupported pcf type\n");
            return;
        }
        if (v.avail < row->fixed) {
            printDumpFormat(v.p, v.avail, v.avail);
            return;
        }
        long long extent = row->extent(&v);
        if (extent == PCF_BAD_LENGTH) {
            print_structure_line(&v, row);
            return;
        }
        MQLONG strucLength = pcf_int(&v, AT(MQCFIN, StrucLength));
        if (extent > v.avail || strucLength < extent || strucLength > v.avail) {
            printDumpFormat(v.p, v.avail, v.avail);
            return;
        }
        print_structure_line(&v, row);
        if (row->type == MQCFT_GROUP) {
            MQLONG members = pcf_int(&v, AT(MQCFGR, ParameterCount));
            if (members > 0)
                count += members;
        }
        if (count <= 1)
            return;
        count--;
        pos += strucLength;
    }
}

#undef AT
