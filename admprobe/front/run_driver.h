// admprobe's run driver: the connection, the three bags, the runs at their interval, the
// clean-up and the exit status.
#pragma once

#include <cmqc.h>
#include <cmqxc.h>

#include "admprobe/front/app_param.h"

// SVRCONN channel used when -x is given without -ch.
extern const char DEFAULT_CHANNEL[];

// Fills cno (and cd, which cno then points at) for rec's client and security options, in their
// fixed order. *channel receives the channel name shown in later messages (the -ch value, or
// DEFAULT_CHANNEL with -x alone). Returns 1 when the connection is to be made with MQCONNX,
// 0 for MQCONN.
int build_connect_options(AppParam* rec, MQCNO* cno, MQCD* cd, const char** channel);

// The whole program: returns the exit status (1 usage or version, -2 command-line error,
// -1 connection failure, else exit_code).
int admprobe_main(int argc, char** argv);
