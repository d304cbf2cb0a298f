// The put workers whose message bodies come from files: the content of one file (-f) put -n
// times, and every regular file of a directory (-d) put as one message each, optionally one file
// per call for the workers that put a file for each message they relay. Both share the put
// machinery of the command-line worker: -l cut and zero fill, the MQRFH2 header, message
// properties, logical messages and segmentation, and the end-of-work rule.
#pragma once

#include <cstdio>
#include <dirent.h>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// The state of a directory put one file per call, pointed to by the block's workState. The
// caller that wants one file per call creates it with count 0, openedHere 0 and the stream of
// opendir(-d), and closes the stream when it is done (dirwalk_open and dirwalk_close do both).
struct DirWalk {
    int count;       // files put by the last call; 0 after a call means the directory is exhausted
    int openedHere;  // the last call opened the queue itself
    DIR *stream;     // the open directory, positioned after the last file put
};

// Fills *walk for a one-file-per-call walk of block's -d directory. Returns 0, or 1 after
// reporting "opendir() failed. cannot open directory=%s".
int dirwalk_open(ArgParam *block, DirWalk *walk);

// Closes the stream of *walk (when open) and clears the record.
void dirwalk_close(DirWalk *walk);

// The run mode: PutFromFile2(block, hcon, 1, null, 0).
int PutFromFile(ArgParam *block, MQHCONN hcon);

// Puts the content of the -f file (cut or zero-filled to -l, behind an MQRFH2 when one is
// asked for) -n times (at least once) to the -q queue or to putHobj, each put announced by the
// "put from: %s" line. file null: the -f path is opened here and closed at the end; otherwise
// file is rewound and left open. commitFlag and msgNo as for PutFromCmdLine2.
// Returns 0, 1 for a local failure (file, allocation, header, properties, an invalid -l or
// -as, commit, back-out or close), or the status of the failing open, put or split.
int PutFromFile2(ArgParam *block, MQHCONN hcon, int commitFlag, FILE *file, int msgNo);

// The run mode: PutFromDir2(block, hcon, 1, 0).
int PutFromDir(ArgParam *block, MQHCONN hcon);

// Puts every regular file of the -d directory, in the order the directory lists them and
// without descending into subdirectories, each -n times through PutFromFile2 (the unit of work
// is ended once, here, when commitFlag is set). With a DirWalk record in workState and -n at
// most 1, puts only the next file and leaves the stream after it; the record's count tells
// how many files this call put. Returns 0, the status of the first failing file put, or 1 for
// a directory that cannot be read, an entry that cannot be examined, a failed commit,
// back-out or close.
int PutFromDir2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo);
