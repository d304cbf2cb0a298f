// admprobe's command line: sub-command, option, command-word and selection-word grammar, and
// the checks that span options.
#pragma once

#include "admprobe/front/app_param.h"

// A value option: its text, the longest value accepted and the field it fills.
struct OptEntry {
    const char* option;
    int maxLength;
    const char* AppParam::*field;
};

// A command word and the bit it ORs into wordFlags.
struct WordEntry {
    const char* word;
    int bit;
};

extern const OptEntry opt_tbl[];   // ends with option null
extern const WordEntry word_tbl[]; // ends with word null

// Reads argv into the global app (which must be initialised) for the face of the global cmd.
// Returns 1 when a usage or version text was printed and the program is to end, -1 after an
// error message on standard error, 0 when app is complete and the command is to be run.
int GetArgParam(int argc, char** argv);
