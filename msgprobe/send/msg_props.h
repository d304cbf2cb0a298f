// Message properties: the -smp list set on a message handle before the puts (make_mp), and the
// listing of a received message's properties in the verbose get display (print_mp).
#pragma once

#include <vector>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Longest byte-string property value of -smp, in bytes (fewer than 256 hex digits).
enum { MP_BYTES_MAX = 127 };

// One entry of the -smp text, converted for MQSETMP.
struct MpEntry {
    const char *name;   // zero-terminated, inside the scanner's copy of the text
    MQLONG type;        // an MQTYPE_ value
    MQLONG length;      // value length for MQSETMP (MQVL_NULL_TERMINATED for a string)
    const void *value;  // the converted value (into this entry or the copy), null for MQTYPE_NULL
    union {
        MQINT8 i8;
        MQINT16 i16;
        MQLONG i32;
        MQINT64 i64;
        MQFLOAT32 f32;
        MQFLOAT64 f64;
    } number;
    MQBYTE bytes[MP_BYTES_MAX + 1];
};

// The walk over an -smp text "TYPE:name:value,TYPE:name:value,...". Entries are separated by
// ","; within one, the type word and the name end at ":", the value at the next ",". The name
// of an MQTYPE_NULL entry also ends at ",", which then ends the entry (its value may be left
// out).
struct MpScan {
    const char *text;        // the whole -smp text, for messages
    std::vector<char> copy;  // the text, cut into its parts as the walk goes on
    char *cursor;            // where the walk goes on
    char *typeWord;          // the type word of the next entry, or null at the end
};

// Starts the walk over text. Returns 0, or 1 after reporting an allocation failure or a text
// without a first type word ("invalid MQSETMP parameter %s").
int mp_scan_start(const ArgParam *block, const char *text, MpScan *scan);

// Converts the next entry into *entry (which must stay in place while it is used). A type word
// not in the property-type table, MQTYPE_AS_SET, a missing name and a boolean other than TRUE
// or FALSE print "invalid MQSETMP parameter %s"; a missing value of a type other than
// MQTYPE_NULL prints "invalid MQSETMP parameter type=%d string=%s" (with the first type word of
// the text); a byte string of 256 digits or more prints "hexadecimal message too long: %d" and
// one with a bad digit "invalid hexadecimal message %s", all on standard error.
// Returns 1 with *entry filled, 0 at the end of the text, or -1 after such a message.
int mp_scan_next(const ArgParam *block, MpScan *scan, MpEntry *entry);

// Sets every property of -smp on the block's message handle (created before by the caller)
// with MQSETMP. Returns 0, or 1 after a malformed entry or a failing MQSETMP.
int make_mp(ArgParam *block, MQHCONN hcon);

// Lists the properties of the block's message handle with MQINQMP: "****Message
// properties****", one "  name : value" line per property (or "  None"), a blank line; values
// too big for the buffers are fetched again into bigger ones. Prints to standard output; the
// caller holds the output lock.
void print_mp(ArgParam *block, MQHCONN hcon);
