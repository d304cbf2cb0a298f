// The put worker whose message body comes from the command line: -m text (with the -ac counter)
// or -mx hexadecimal, cut or padded to -l, optionally behind an MQRFH2 header, with message
// properties, and cut into logical messages or segments by -dl and -as.
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// The counter prefix -ac puts in front of the -m text; its eight zeros receive the number.
#define COUNTER_FORMAT "00000000: "
enum { COUNTER_DIGITS = 8 };

// Formats msgNo when it is non-zero, else n, as "%08d" and copies the first eight characters
// to dst (no terminator).
void append_counter(int n, MQBYTE *dst, int msgNo);

// append_counter that writes only the first room characters (room below 8: the counter does
// not fit the body or the display copy and is cut like them).
void append_counter_bounded(int n, MQBYTE *dst, int room, int msgNo);

// The run mode: PutFromCmdLine2(block, hcon, 1, 0).
int PutFromCmdLine(ArgParam *block, MQHCONN hcon);

// Puts the command-line message -n times (at least once) to the -q queue (or the queue the
// driver opened, putHobj), each shown before its put. commitFlag non-zero: the end-of-work rule
// is applied here. msgNo non-zero: every message carries that number instead of 1, 2, ...
// Returns 0, 1 for a local failure (allocation, bad hexadecimal, header or properties, an
// invalid -l or -as, both -m and -mx, console lock, commit, back-out or close), or the status
// of the failing open, put or split.
int PutFromCmdLine2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo);
