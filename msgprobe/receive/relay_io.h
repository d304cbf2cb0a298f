// What the two-queue workers share for their file and directory sides: the -f file and the
// -d directory walk that supply one put per message, opened on first use and kept for the
// call, and saving a received message to -o or -g on the way.
#pragma once

#include <cstdio>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// The put source of one call: the -f file and the -d walk, each opened on first use.
struct RelaySource {
    FILE *file;  // the -f file, or null
    void *walk;  // the DirWalk record of the -d directory, or null
};

void relay_source_init(RelaySource *source);

// Closes the file and the directory stream and frees the walk record.
void relay_source_close(RelaySource *source);

// Puts the block's -f file (opened once, "rb", and rewound by each put) or the next file of its
// -d directory (the walk record is made on first use and set as the block's workState).
// caller names the worker in the error reports. *exhausted is set to 1 when the directory had
// no further file (nothing was put), else 0. Returns the put's status, or -1 after the report
// when the file or directory cannot be opened (the caller ends with 1).
int relay_put_source(ArgParam *block, MQHCONN hcon, RelaySource *source, const char *caller,
                     int commitFlag, int msgNo, int *exhausted);

// Gets one message into buffer (-sz + 1 bytes) and saves it to the block's -o file or into its
// -g directory. *length receives the message's length, or -1 when nothing was got (the
// overwrite question was declined). Returns the get-to-file or get-to-directory status.
int relay_save(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo, MQBYTE *buffer,
               int *length);
