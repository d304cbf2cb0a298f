// Message display: message bytes as console text (the put line, text/raw/hex conversion, the
// hexadecimal dump, raw output, the number line), the message descriptor and header printers,
// the walk of the MQ header chain in a message's data, and the PCF message display.
//
// Everything here prints to standard output with the standard buffered functions; only
// dsp_message takes the output lock itself, the callers of the other functions hold it.
// Every length found inside message data is checked against the bytes actually received: a
// structure that does not fit ends the walk with "data length: %d" and the dump of what remains.
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Display modes of cnvrtmsg and printEachMode (and the block's dispStyle / outputStyle).
enum DisplayMode {
    DISPLAY_TEXT = 0,
    DISPLAY_RAW = 1,
    DISPLAY_HEX = 2,
};

// Line kinds of dsp_message.
enum DisplayLineKind {
    DSP_PUT_FROM_FILE = 1,  // "put from: %s\n" with the -f path
    DSP_MESSAGE = 2,        // "message length: %d put message: " + bytes
    DSP_LOGICAL = 3,        // "logical message: %d length: %d put message: " + bytes
    DSP_SEGMENT = 4,        // "segment: %d length: %d put message: " + bytes
};

// Encoding the descriptor and transmission-header printers switch to, so that the hexadecimal
// forms they print are never byte-swapped (this machine's native encoding).
enum { DISPLAY_NATIVE_ENCODING = 546 };

// ---- message data (display_data.cpp) ----

// Prints one put line of the given kind behind the log time stamp and, when number is not -1,
// "%d: " with number + 1. partNo is the logical message or segment number of kinds 3 and 4.
// At most -ds bytes of data are shown (all with -ds -1), as hexadecimal for a -mx message and
// as text otherwise. Takes the output lock itself. Returns 0, or 1 when the lock, the
// allocation or the kind failed.
int dsp_message(ArgParam* block, const MQBYTE* data, int length, int kind, int partNo,
                int number);

// Converts len bytes of src into a zero-terminated text at dst, which must hold 2 * len + 3
// bytes. Mode 1 copies the bytes, mode 2 writes "0x" and two upper-case hex digits per byte
// (nothing for len 0), any other mode sets the locale from the environment and writes text:
// printable characters of that locale, carriage return and line feed as they are, every other
// byte as ".", multibyte characters whole. avail is the number of bytes readable at src (at least len; -1 means len): a multibyte
// character that starts before len is completed from them, and is never read past them.
void cnvrtmsg(const MQBYTE* src, char* dst, int len, int mode, int avail = -1);

// Writes len bytes to standard output unchanged, with no newline.
void printRaw(const MQBYTE* data, int len);

// Prints "message number: %d"; with get-message options of version 3 or later also
// " MsgToken[0x" + the 16 MsgToken bytes in hex + "]"; then a newline.
void printMessageNumber(const ArgParam* block, int number);

// Prints len bytes in mode: raw for mode 1, otherwise converted by cnvrtmsg in that mode.
// An allocation failure is reported on standard error and nothing else is printed.
void printEachMode(const MQBYTE* bytes, int len, int mode);

// ---- hexadecimal dump (display_dump.cpp) ----

// Prints "data length: %d" with totalLength, then the dump of the first dumpLength bytes.
void printDumpFormat(const MQBYTE* data, int totalLength, int dumpLength);

// Prints the dump of length bytes: lines of 16 columns with offset, hex groups and a text
// column, multibyte characters kept whole in the locale the environment names (set on every
// call); ends with a newline.
void dumpmsg(const MQBYTE* data, int length);

// ---- descriptors and fixed headers (display_md.cpp) ----

// Prints value (through reverseEndian with the block's dispEncoding) as eight upper-case hex
// digits.
void printMQLong2Hex(MQLONG value, ArgParam* block);

// Prints the version-1 fields of md on one line and a blank line; sets dispEncoding to the
// native encoding first.
void printMessageDescriptor(const MQMD* md, ArgParam* block);

// Prints the version-1 fields of md, then its version-2 fields on a line of their own.
void printMessageDescriptorV2(const MQMD* md, ArgParam* block);

// Prints an MQMDE; sets dispEncoding to the native encoding first.
void printMessageDescriptorExtention(const MQMDE* mde, ArgParam* block);

// Prints an MQDLH, integers converted by the dispEncoding in force, character fields in the
// block's dispStyle.
void printDeadLetterHedder(const MQDLH* dlh, ArgParam* block);

// Prints the fixed part of an MQXQH (not its MQMD); sets dispEncoding to the native encoding.
void printXmitQueueHedder(const MQXQH* xqh, ArgParam* block);

// ---- header chain (display_headers.cpp) ----

// Prints the MQRFH2 at rfh2 (length bytes of received data from there, at least its 36-byte
// fixed part) and its name/value pairs. Returns 0, or 1 after "NameValueLenghth invalid." for a
// name/value length that is not positive, above 1024, or runs past the header's StrucLength.
// When StrucLength itself runs past the data, the pairs are shown as far as the data holds
// them and 0 is returned, so that the caller reports the StrucLength.
int printMQRFH2(const MQBYTE* rfh2, int length, ArgParam* block);

// Sets dispStyle to mode; level 1 prints the dump (printDumpFormat), any other level walks the
// header chain (printRecursive). length is the number of bytes received at data, totalLength
// the message's own length.
void startPrintRecursive(const MQBYTE* data, int totalLength, int length, int level, int mode,
                         ArgParam* block);

// Walks the chain of MQ headers in length bytes at data, following dispFormat and
// dispEncoding, printing each header, and ends with the PCF display or the dump of the rest.
void printRecursive(const MQBYTE* data, int totalLength, int length, ArgParam* block);

// ---- PCF (display_pcf.cpp) ----

// Prints count PCF structures (the MQCFH and its parameters; groups add their members) from
// length bytes at data, integers through reverseEndian with the block's dispEncoding. Stops
// after "unsupported pcf type", after a structure with a string length outside 0..1024, or
// with the dump of the rest at the first structure that does not fit the data.
void printPCF(const MQBYTE* data, int length, long long count, ArgParam* block);
