// The dash-option tables of GetArgParam: one row per option with its name, the text of its
// missing-argument message and its handler; and the parse state the handlers work on.
#pragma once

#include "msgprobe/params/arg_param.h"

// The state of one GetArgParam walk.
struct ParseState {
    int argc;
    char **argv;
    int index;              // index of the option being handled
    ArgParam *primary;
    ArgParam *secondary;
    ArgParam *current;      // the block options write to: primary, or secondary after -ss
    int matchOptionsCleared;  // set once the first MQMO_ constant has cleared MatchOptions
    unsigned versionConstants[2];  // VERSION_CONST_ bits, [0] primary, [1] secondary
};

// Version constants given on the command line for structures that record them nowhere else.
enum : unsigned {
    VERSION_CONST_PMO = 1u << 0,  // an MQPMO version constant
    VERSION_CONST_GMO = 1u << 1,  // an MQGMO version constant
};

// What a handler answers.
enum OptionStatus : int {
    OPT_OK = 0,           // stored; the walk goes on
    OPT_FAILED = 1,       // refused, the message has been printed
    OPT_VERSION = 2,      // -v: the walk ends
    OPT_VERSION_ALL = 3,  // -v all: the walk ends
};

// Applies one option to st->current. value is the option's argument, or null for an option
// that takes none. Returns an OptionStatus.
typedef int (*OptionHandler)(ParseState *st, const char *value);

// One dash option. argText is the text of "Required parameter missing - %s(%s)\n" for an
// option that takes an argument, null for one that takes none.
struct OptionEntry {
    const char *name;
    const char *argText;
    OptionHandler handler;
};

// The program and mode options; ended by a null row.
extern const OptionEntry PROGRAM_OPTION_TBL[];
// The options that fill single fields of the MQ structures; ended by a null row.
extern const OptionEntry FIELD_OPTION_TBL[];

// Finds the option named exactly arg in the option tables. Returns its row, or null.
const OptionEntry *find_option(const char *arg);
