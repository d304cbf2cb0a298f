// Logical messages and application segmentation: a put message cut at a delimiter (-dl) into
// the logical messages of one group, and each logical message (or the whole message) cut into
// segments of the -as size. Every piece is shown and put with the descriptor's MsgFlags (and
// Offset) set for MQ's grouping and segmentation.
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Longest delimiter, in bytes.
enum { DELIMITER_MAX = 16 };

// A delimiter ready for the scan.
struct Delimiter {
    MQBYTE bytes[DELIMITER_MAX + 2];  // room for the half byte of an odd digit count
    int length;                       // 1..DELIMITER_MAX
};

// Reads the -dl text into *out: text beginning with "0x" is hexadecimal (two digits per byte),
// anything else is taken as it is. A length of 0 or above 16 prints "Delimiter lenght error:
// length = %d"; a bad or odd hexadecimal text prints "Delimiter string includes invalid character
// or odd length: length = %d" (both on standard error). Returns 0, or 1 after such a message.
int parse_delimiter(const ArgParam *block, const char *text, Delimiter *out);

// One piece of a message: a logical message or a segment.
struct MsgPiece {
    int offset;    // first byte within the data cut
    int length;    // bytes
    MQLONG flags;  // MQMF_ bits this piece adds
};

// The scan of data for logical messages: start with {0, 0, 0, n}, where the delimiter is
// looked for from byte n on (the length of a leading header that belongs to the first piece,
// else 0).
struct GroupScan {
    int pos;         // where the next piece starts
    int done;        // the last piece was handed out
    int count;       // pieces handed out so far
    int searchFrom;  // no delimiter is looked for before this byte
};

// Hands out the next logical message of length bytes at data cut at delimiter: the bytes up to
// the next delimiter (which belongs to no piece) with MQMF_MSG_IN_GROUP, or the rest of the
// data with MQMF_LAST_MSG_IN_GROUP. Data ending with the delimiter ends with the piece before
// it. Returns 1 with *piece set, or 0 when every piece was handed out.
int next_group_piece(const MQBYTE *data, int length, const Delimiter *delimiter,
                     GroupScan *scan, MsgPiece *piece);

// Hands out the next segment of a logical message of length bytes cut into segmentSize bytes
// (segmentSize above 0): *offset is where it starts and moves behind it; the last segment has
// MQMF_LAST_SEGMENT, the others MQMF_SEGMENT. A message of 0 bytes gives one empty last segment.
// Returns 1 with *piece set, or 0 when the message is exhausted.
int next_segment(int length, int segmentSize, int *offset, MsgPiece *piece);

// Returns 1 when the block asks for application segmentation of a piece of length bytes: an
// -as size above 0 and smaller than length.
int segmentation_applies(const ArgParam *block, int length);

// Returns the length of the MQRFH2 the put worker built at the start of length bytes of data
// (read in the encoding of block->dispEncoding), or 0 when the block builds none or the data
// does not start with one that fits.
int leading_rfh2_length(const ArgParam *block, const MQBYTE *data, int length);

// Puts length bytes of data as the logical messages of one group cut at -dl (or, without -dl,
// as one message), each shown as "logical message: %d length: %d put message: " with the
// caller's message number msgIndex + 1, and segmented by Applsegmentation when -as is smaller
// than it. A leading MQRFH2 of the block's own is not searched for the delimiter, so that it
// stays whole at the start of the first logical message. Returns 0, 1 for a bad delimiter, or the status of the failing display or put.
int splitMessage(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, const MQBYTE *data, int length,
                 int msgIndex);

// Puts length bytes of data, logical message logicalNo (from 1) of the call, as segments of the
// -as size, each shown as "segment: %d length: %d put message: ". Unless the put options
// contain MQPMO_LOGICAL_ORDER, each segment's Offset is set. Returns 0 or the status of the
// failing display or put.
int Applsegmentation(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, const MQBYTE *data, int length,
                     int msgIndex, int logicalNo);
