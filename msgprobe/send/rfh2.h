// The MQRFH2 header that put messages can carry in front of their body (built from the block's
// MQRFH2 settings and the -nd name/value items), and the removal of a leading MQRFH or MQRFH2
// from received messages (-rh).
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Builds the header: the 36-byte fixed part from block->rfh2, then one NameValueLength and
// NameValueData pair per non-empty comma-separated item of -nd, each item padded with 1 to 4
// blanks to a multiple of 4 bytes. Integer fields are written in the encoding held in
// block->dispEncoding (byte-swapped when it has MQENC_INTEGER_NORMAL). StrucLength is the size
// of the whole header. Returns a malloc'ed header the caller frees, or null after reporting an
// allocation failure.
MQBYTE *make_rfh2(ArgParam *block);

// Returns the StrucLength of a header built by make_rfh2, read in the encoding of
// block->dispEncoding.
MQLONG rfh2_struc_length(const MQBYTE *header, const ArgParam *block);

// Removes a leading MQRFH or MQRFH2 (Version 1 or 2, in either byte order) of *length bytes at
// data in place: the rest moves to the front, *length shrinks by its StrucLength and a zero
// byte follows the new end (data must hold *length + 1 bytes). Data shorter than 32 bytes, a
// header whose StrucLength does not fit the data, or an unknown Version are left unchanged;
// data of 32 bytes or more that does not start with "RFH " prints "invalid StrucId".
// Returns 0.
int RemoveRFH(MQBYTE *data, int *length);

// What RemoveRFHFor took away: the removed header's Format and Encoding, which describe the
// data now at the front.
struct RfhRemoved {
    int removed;             // 1 when a header was removed, else 0 (the rest is unset)
    MQCHAR format[MQ_FORMAT_LENGTH];
    MQLONG encoding;         // in host byte order
};

// RemoveRFH for the block's display: "invalid StrucId" goes through printf_t (to standard
// error under -raw), and *removed (when not null) tells what was removed. Returns 0.
int RemoveRFHFor(const ArgParam *block, MQBYTE *data, int *length, RfhRemoved *removed);
