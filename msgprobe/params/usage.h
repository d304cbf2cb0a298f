// The usage text, the program's version text and the MQ library version text of msgprobe.
#pragma once

// The usage text, printed verbatim (no format conversions are applied); ends with two newlines.
extern const char CMD_LINE[];

// The program version line, printed through "%s"; ends with a newline.
extern const char VERSION[];

// The version of the message-queue library level the program was written for, printed
// through "library %s\n".
extern const char LIBRARY_VERSION[];

// Prints the usage text on standard output.
void print_usage(void);

// Prints the usage text, the version line and the library line on standard output;
// with withListing set the library line is followed by an empty line (the constant-name
// listing comes next).
void print_version(int withListing);
