// GetArgParam: msgprobe's command-line reader, which fills the primary and secondary parameter
// blocks and chooses the run mode.
#pragma once

#include "msgprobe/params/arg_param.h"

// What GetArgParam answers. code is one of the PARSE_ values; mode is set only when code is
// PARSE_SINGLE. The numeric codes of the first five kinds are those the program has always
// used for them (-3, -1, -2, 0, 1); a single-block mode, which used to travel as the entry
// point itself, has the code PARSE_SINGLE and its entry point in mode.
enum ParseCode : int {
    PARSE_USAGE = -3,        // no arguments at all: print the usage text
    PARSE_VERSION_ALL = -2,  // -v all: usage, version texts and every constant name
    PARSE_VERSION = -1,      // -v: usage and version texts
    PARSE_FAILED = 0,        // a failure, already reported
    PARSE_PAIRED = 1,        // a two-block mode, stored through the out-parameter
    PARSE_SINGLE = 2,        // a single-block mode, in mode
};

struct ParseResult {
    int code;           // a ParseCode
    ModeFunction mode;  // the single-block mode when code is PARSE_SINGLE, else null
};

// Reads the whole command line (argc, argv) into primary and secondary (both copied from the
// template by the caller), options after -ss going to secondary until -sp. argv is never
// modified; text settings point into it. Writes *paired only for PARSE_PAIRED.
// Returns the ParseResult described above; every failure has printed its message.
ParseResult GetArgParam(int argc, char **argv, ArgParam *primary, ArgParam *secondary,
                        PairedModeFunction *paired);
