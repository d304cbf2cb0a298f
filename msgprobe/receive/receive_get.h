// The get worker: gets, browses or dumps messages of the -q queue and shows each on the
// console, as a plain line (text, raw bytes or hexadecimal) or in the verbose styles (the
// descriptor, properties, and a dump or the walk of the message's MQ headers).
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// The run mode: GetMQMessage2(block, hcon, 0).
int GetMQMessage(ArgParam *block, MQHCONN hcon);

// Gets up to -n messages (at least one; with -r until the queue is empty) from the -q queue, or
// from the queue the driver opened (getHobj), and shows them; then ends the unit of work by the
// end-of-work rule. msgNo non-zero: the plain line carries that number instead of the count.
// Returns 0 when the count was reached, 2 when no (more) messages were available, 3 after a
// failing MQI call, 1 after a local failure (allocation, an invalid -sz, console lock, handle
// deletion, commit, back-out or close).
int GetMQMessage2(ArgParam *block, MQHCONN hcon, int msgNo);

// The verbose level of the block's get: the -br/-brv value when browsing, else the -dp/-dpv
// value, else 0 (the plain line).
int get_verbose_level(const ArgParam *block);
