// The two-queue workers: the queue-to-queue transfer (get or browse from -q, put to -oq or to
// each message's reply-to queue) and send-and-receive (a request to -q, its reply from -iq).
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Moves messages from the primary block's -q queue to the secondary block's queue (the -oq
// name; "*" each message's ReplyToQ, "**" its ReplyToQ at its ReplyToQMgr), one get and put
// pair per unit of work under syncpoint. The put relays the received data with the
// secondary's descriptor settings over the received descriptor (setOutputMD), or puts the
// secondary's -m/-mx text, -f file or next -d file for each message received.
// Returns 0, 2 when the input queue had no (more) messages, 3 after a failing MQI call, or 1
// after a local failure (also without -oq).
int Queue2Queue(ArgParam *primary, MQHCONN hcon, ArgParam *secondary);

// Lays the descriptor fields given on the command line for the output side (the bits of
// savedOutput's mdFieldsSet) over output's descriptor. When savedOutput's MsgType is
// MQMT_REPLY or MQMT_REPORT, a MsgId not given becomes MQMI_NONE (unless its Report passes
// the MsgId) and a CorrelId not given becomes input's MsgId (unless output's Report passes the
// CorrelId). Returns 0.
int setOutputMD(const ArgParam *input, ArgParam *output, const ArgParam *savedOutput);

// Puts a request to the primary block's -q queue and gets a message from the secondary's -iq
// queue, -n times (once per file with -d). The requests name the reply queue as it was opened
// in ReplyToQ; with the secondary's -mc each get waits for the CorrelId of the MsgId just sent.
// Returns 0, the status of the failing put or get (2 when no reply came), or 1 after a local
// failure.
int SendReceive(ArgParam *primary, MQHCONN hcon, ArgParam *secondary);
