// The end-of-work rule that the put and get workers share: under syncpoint a worker that owns
// its unit of work backs it out after a failure (or when -b asks for it) and commits otherwise.
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Returns 1 when a worker running on block ends its own unit of work: the block runs under
// syncpoint, commitFlag is non-zero, and the threads of the run (if any) do not share one
// connection (a -nt count without -ni leaves the ending to the run driver).
int owns_unit_of_work(const ArgParam *block, int commitFlag);

// Applies the rule to a worker's result: when owns_unit_of_work holds, backs out (MQBACK) when
// result is above 0 and not 2 or -b is given, and commits (MQCMIT) otherwise.
// Returns result, or 1 when the commit or back-out failed.
int EndOfWork(ArgParam *block, MQHCONN hconn, int commitFlag, int result);
