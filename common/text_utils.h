// Text and byte-text utilities: trimming, fixed-field copy, a tokeniser that keeps empty fields,
// and hexadecimal conversion.
#pragma once

#include <cstddef>

// Removes trailing, then leading space characters (only ' ') of text in place, moving the rest
// to the start. Returns the number of characters removed, or -1 for a null text.
int trim(char* text);

// strncpy: copies at most n bytes of source, pads the rest of the n bytes with zero bytes and
// leaves destination unterminated when source has n or more characters. For the fixed-length
// character fields of MQ structures. Returns destination.
char* strncpy2(char* destination, const char* source, std::size_t n);

// Tokeniser that keeps empty fields. With text null it continues at *cursor. Returns null when
// the text at hand is empty; otherwise ends the token at the first delimiter (overwritten with a
// zero byte, *cursor just after it) or at the end of the text (*cursor at its terminator) and
// returns the token's start. Over "a,,b" with "," it yields "a", "" and "b"; over "a," only "a".
char* strtoknn_r(char* text, const char* delimiters, char** cursor);

// Returns the value (0 to 15) of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other
// character.
int hexdigit_value(char c);

// Converts hexadecimal digit pairs of hex to bytes at out, high half first; out needs
// (strlen(hex) + 1) / 2 bytes. Returns 1 at the first non-hexadecimal character (the bytes
// before it are written), else 1 for an odd number of digits (the last byte holds the last digit
// in its high half) and 0 for an even one.
int hexdec2bin(const char* hex, void* out);

// hexdec2bin that writes at most count bytes: returns 0 as soon as count bytes are complete
// (the first byte is completed before the count is looked at, so a count below 1 acts as 1);
// shorter input ends as in hexdec2bin.
int hexdec2binl(const char* hex, void* out, long count);

// Writes two upper-case hexadecimal digits per byte of data and a zero byte to out, which must
// hold 2 * length + 1 bytes. Returns out.
char* bin2hexdec(const void* data, char* out, long length);
