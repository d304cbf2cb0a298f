// The worker-thread launchers of the run driver: -nt threads that share the driver's
// connection, and -ni threads that each connect, run and disconnect by themselves.
#pragma once

#include <pthread.h>

#include "msgprobe/params/arg_param.h"

// One worker thread's record: its connection, its private copies of the blocks, the mode it
// runs, its handle and the group's output mutex.
struct ThreadArg {
    MQHCONN connection;          // -nt: the driver's connection; -ni: filled by the thread
    ArgParam primary;            // the thread's copy of the queue manager's primary block
    ArgParam secondary;          // the thread's copy of the secondary block
    ModeFunction mode;           // the single-block mode, or null
    PairedModeFunction paired;   // the two-block mode, or null
    pthread_t thread;            // filled by thread creation
    pthread_mutex_t *mutex;      // the group's recursive output mutex
    int connectionLeftOpen;      // -ni: the thread registered a callback and left the
                                 // connection open (so its block must outlive the group)
    int status;                  // -nt: the status the mode returned in this thread
};

// Runs the mode in the primary block's -nt count of threads on the driver's connection and
// the queues it opened; each thread gets copies of primary and secondary, its kernel thread
// id as thread number and the group's recursive output mutex. While the group runs, primary
// itself carries that mutex too, so an event handler registered with it (-cf) prints under the
// workers' lock. Once every thread has been joined, returns what one thread running the mode
// would have: the first thread's status that is neither 0 nor 2, else 2 when any thread found
// no (further) message, else 0. Ends the process on a failure to set the group up.
int thread_main(ArgParam *primary, MQHCONN connection, ArgParam *secondary, ModeFunction mode,
                PairedModeFunction paired);

// Runs the primary block's -ni count of threads that each connect (MQCONNX when a connection
// name or connect options are given, else MQCONN), register the callback when -cf is given,
// wait for the start file when -sf names one, run the mode and disconnect. Returns 0 once
// every thread has been joined (each thread ends its own unit of work); ends the process on a
// failure to set the group up.
int thread_main_i(ArgParam *primary, ArgParam *secondary, ModeFunction mode,
                  PairedModeFunction paired);

// Prints "tid=%d " with the block's thread number to standard output in a threaded run (-nt
// or -ni), nothing otherwise.
void dsp_tid(const ArgParam *p);
