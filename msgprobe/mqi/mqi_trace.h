// The test-driver steps around every MQI call: the stop until a key is hit (-s), the API trace
// line (-tr) and the processor yield (-y).
#pragma once

#include "msgprobe/params/arg_param.h"

// When the block's -s name equals name exactly, prints "stop before calling %s()." and
// "Hit Any Key!!!", and waits for one key on the terminal of standard input, read in raw mode
// (one character, no echo) with the terminal settings restored afterwards. All of it runs under
// the block's output lock, so other threads of the group wait too. A terminal whose settings
// cannot be read is reported and not waited for.
void stopUntilHitKey(ArgParam *p, const char *name);

// Under -tr prints the log time stamp and the formatted text to standard output, under the
// block's output lock; nothing otherwise.
void api_trace_dsp(ArgParam *p, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Under -y in a threaded run, yields the processor. Returns 0, or 1 when sched_yield failed
// (reported).
int _thread_yield(ArgParam *p);
