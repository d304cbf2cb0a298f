// The run driver: connections, opens, the mode's run, teardown and the repeated passes.
#pragma once

#include <ctime>

#include "msgprobe/params/getargparam.h"

// Runs the work the command line (argc, argv) describes. start is the real-time clock read
// once at process start. primary and secondary are the blocks of the first pass, already
// filled by GetArgParam, which chose mode (a single-block mode) or paired (a two-block mode,
// the other one null); later passes parse the command line afresh.
// Returns the process's exit status.
int RunDriver(int argc, char **argv, const struct timespec *start, ArgParam *primary,
              ArgParam *secondary, ModeFunction mode, PairedModeFunction paired);
