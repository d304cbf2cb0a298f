// PCF definition files: the record a -pcf file is read into (descriptor fields, the MQCFH and
// the parameter structures built exactly as they travel), its reader, the assembly of the
// message, and the put worker.
#pragma once

#include <cmqc.h>
#include <cmqcfc.h>

#include "msgprobe/params/arg_param.h"

// One parameter structure of the definition, in file order. structure is one heap block
// (malloc) holding IBM's structure in this machine's byte order, its StrucLength bytes plus one
// zero byte; the data of string kinds is zero-padded to a multiple of 4.
struct PcfParam {
    MQBYTE *structure;
    PcfParam *next;
};

// A parsed PCF definition file. Starts as a copy of PCF_DEF_DEFAULT; params and what it points
// to belong to whoever holds the record and are released with free_pcf_params.
struct PcfDef {
    MQLONG mdVersion;          // MD_VERSION: 1 or 2
    char mdFormat[9];          // MD_FORMAT: eight characters and a zero byte
    MQLONG mdMsgType;          // MD_MSGTYPE
    char mdReplyToQ[49];       // MD_REPLYTOQ, at most 48 characters
    char mdReplyToQMgr[49];    // MD_REPLYTOQMGR, at most 48 characters
    MQCFH cfh;                 // the MQCFH_ keys; ParameterCount 0 = count the parameter lines
    PcfParam *params;          // head of the parameter list, or null
};

// Version 2, format MQFMT_NONE, MQMT_DATAGRAM, no reply-to names, an MQCFH of type
// MQCFT_COMMAND (version 1, MsgSeqNumber 1, MQCFC_LAST), no parameters.
extern const PcfDef PCF_DEF_DEFAULT;

// The longest line of a definition file, its newline not counted. A longer line is refused.
enum { PCF_LINE_MAX = 1024 };

// The largest PCF message a definition may describe (IBM MQ's largest message, 100 MB).
enum { PCF_MESSAGE_MAX = 104857600 };

// Reads the block's -pcf file into def (set to the defaults by the caller), appending one
// PcfParam per parameter line and echoing each on the console. Header-key problems are reported
// and skipped; a parameter-line problem is reported and fails the file. The caller holds the
// output lock. Returns 0 when the file was read without a parameter error, 1 otherwise (the
// structures built so far stay in def for the caller to free).
int read_pcf_file(ArgParam *block, PcfDef *def);

// Releases every structure and node of def's list and leaves it empty.
void free_pcf_params(PcfDef *def);

// Sets md's Version, Format, MsgType, ReplyToQ and ReplyToQMgr from def and assembles the
// message: the MQCFH followed by every structure of the list, each StrucLength bytes. *length
// is 0 until it succeeds. Returns the message (malloc, freed by the caller) with *length set,
// or null after reporting the failure.
MQBYTE *make_pcf_message(MQMD *md, PcfDef *def, int *length);

// The run mode: PutFromPcfDef2(block, hcon, 1).
int PutFromPcfDef(ArgParam *block, MQHCONN hcon);

// Reads the -pcf file, builds its message and puts it -n times (at least once) to the -q queue
// (or the queue the driver opened, putHobj), each put announced by "put from" line. commitFlag
// non-zero: the end-of-work rule is applied here. Nothing is put when the file or the message
// fails. Returns 0, 1 for a local failure (file, definition, memory, console lock, commit,
// back-out or close), or the status of the failing open or put.
int PutFromPcfDef2(ArgParam *block, MQHCONN hcon, int commitFlag);
