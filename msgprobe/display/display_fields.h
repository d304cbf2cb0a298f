// Field-by-field printing of fixed MQ structures: a structure's display is a table of rows
// (label, how the field is shown, where it lies, what follows it) walked by one function.
#pragma once

#include <cstddef>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// How one field is shown between its label and its tail.
enum DisplayFieldShow {
    DF_CHARS,      // "%.*s" of size characters (stops at a zero byte)
    DF_INT,        // "%d", host byte order
    DF_INT_ENC,    // "%d" through reverseEndian with the dispEncoding in force
    DF_FLAGS,      // "%d", or in hex display style "0x" and printMQLong2Hex
    DF_HEX_BYTES,  // "0x" and two upper-case hex digits per byte
    DF_EACH,       // size bytes by printEachMode in the block's dispStyle
};

struct DisplayField {
    const char* label;  // printed first, e.g. "Version["; null ends a table
    DisplayFieldShow show;
    int offset;         // byte offset of the field in the structure
    int size;           // bytes of the field
    const char* tail;   // printed last, e.g. "] "
};

// The offset and size of field name of structure type, for a DisplayField row.
#define DISPLAY_FIELD_AT(type, name) \
    static_cast<int>(offsetof(type, name)), static_cast<int>(sizeof(type::name))

// Prints the fields of rows, read from the structure at base, which holds at least the bytes
// of every row.
void display_print_fields(const MQBYTE* base, const DisplayField* rows, ArgParam* block);

// Reads a 32-bit integer in host byte order from p (no alignment needed).
MQLONG display_read_long(const MQBYTE* p);

// Reads a 64-bit integer in host byte order from p (no alignment needed).
MQINT64 display_read_int64(const MQBYTE* p);
