// Constant arguments and option value grammars of msgprobe's command line: an IBM MQ constant
// name written as an argument of its own, decimal numbers, 12-bit encodings, CCSIDs, names of
// the constant tables, hexadecimal byte strings, and the listing of every known name.
#pragma once

#include <cstddef>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"
#include "msgprobe/params/const_tables.h"

// Applies the constant argument arg (an argument that is no dash option) to current: the
// first matching name prefix selects the table and the whole argument is looked up in it.
// *matchOptionsCleared is the command line's "first MQMO_ argument seen" flag, shared by both
// blocks and kept by the caller. Returns 0 applied; 1 failure, after printing
// "invalid parameter specified. \"%s\"\n" on standard output (prefix known, name not) or
// "Undefined parameter found. \"%s\"\n" on standard error (no prefix matched).
int applyConstantArg(ArgParam *current, const char *arg, int *matchOptionsCleared);

// Converts a decimal number: optional leading white space, optional sign, digits up to the
// first other character. No digits gives 0. Returns the value (no other validation).
MQLONG parseNumber(const char *value);

// Converts a decimal number as parseNumber does and checks it against min..max (both
// inclusive). A value beyond that range, also one beyond what a long holds, is refused rather
// than wrapped. Returns 0 with *out set, or 1 (nothing printed, *out unchanged).
int parseNumberInRange(const char *value, long min, long max, MQLONG *out);

// Reads an option's decimal number in min..max into *field; a value outside prints
// "Invalid number was specified(<option>)" on standard error. Returns 0, or 1 after the
// message.
int parseOptionNumber(const char *value, const char *option, long min, long max, MQLONG *field);

// Reads a 12-bit encoding value of -ec, -re or -pe (option names that option): a
// colon-separated MQENC_ list (-re and -pe only), "0x" and exactly three hexadecimal digits,
// or a decimal number. A "0x" value of another length or with a character that is no
// hexadecimal digit prints the option's message naming the value. Returns 0 with *out set;
// 1 failure after printing its message.
int parseEncoding(const char *value, const char *option, MQLONG *out);

// Reads a CCSID value (-rc, -nc, -pc): a name of MQCCSI_TBL, else a decimal number.
// Returns the value.
MQLONG parseCcsid(const char *value);

// Looks up a -rf value in MQFMT_TBL. Returns the row, or null after printing
// "invalid parameter specified. \"%s\"\n" on standard output.
const ByteConstEntry *parseFormatName(const char *value);
// Looks up an -op value in MQOP_TBL. Returns the row, or null after printing the
// invalid-parameter message.
const ConstEntry *parseOperationName(const char *value);
// Looks up a -cf value in CALLBACK_FUNCTION_TBL. Returns the row, or null after printing the
// invalid-parameter message.
const CallbackEntry *parseCallbackName(const char *value);

// What parseHexBytes answers.
enum HexStatus : int {
    HEX_OK = 0,         // every pair converted
    HEX_BAD_DIGIT = 1,  // a character that is no hexadecimal digit, or an odd digit count
    HEX_TOO_LONG = 2,   // more than 2 x fieldLen + 1 digits; nothing written
};

// Converts hexDigits (the text after "0x") pair by pair into field, from its first byte; the
// bytes after the converted ones keep their content. The length is judged first: more than
// 2 x fieldLen + 1 digits is HEX_TOO_LONG and writes nothing (one surplus digit is an odd
// count, judged by the characters). A bad digit or an odd count is HEX_BAD_DIGIT; the whole
// pairs before the fault have been written. Never writes past fieldLen bytes. Returns a
// HexStatus; *converted (when not null) receives the number of bytes written.
int parseHexBytes(const char *hexDigits, MQBYTE *field, size_t fieldLen, size_t *converted);

// Prints every name of the constant tables, MQMD_TBL up to MQCA_TBL, one per line, each
// table followed by an empty line, on standard output.
void printVerbose(void);
