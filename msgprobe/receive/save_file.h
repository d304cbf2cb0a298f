// Saving received messages to disk: one message into the -o file, or messages into the -g
// directory, one file per message named after the message's put date and time. These are the
// get-to-file and get-to-directory run modes, and the second forms are what the relaying
// workers call to save each message they relay on the way (passing their own buffer and taking
// back the data length).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Room mkFileName needs for a name and its terminator.
enum { MKFILENAME_SIZE = 64 };

// Writes the file name of a message into name (MKFILENAME_SIZE bytes): the descriptor's
// PutDate (yyyymmdd) and PutTime (hhmmsscc) with nine hours added, as "%Y%m%d_%H%M%S_" and the
// two hundredths digits. The nine hours are a fixed offset: the date arithmetic is plain
// calendar arithmetic, the same whatever time zone the process runs in. A character of
// PutDate or PutTime that is not a digit counts as 0 (so a name never holds a '/').
void mkFileName(const MQMD *md, char *name);

// Creates a new file for a message in dir: dir "/" name, or with ext dir "/" name "." ext; when
// that exists, name "_1", "_2", ... before the extension until a path is free. The file is
// created exclusively, so no existing file is ever replaced, not even one another process or
// thread has just made. Returns 0 with *path set and *file open for binary writing; or 1 with
// *path the path tried and errno set, when creating failed for another reason than an existing
// file.
int create_free_file(const char *dir, const char *name, const char *ext, std::string *path,
                     FILE **file);

// Asks the question on the console (the block's console stream) and reads the answer: one
// character from standard input, the rest of the line (up to 256 characters) discarded.
// Returns 1 for "Y" or "y", 0 for anything else, end of input included. The caller holds the
// output lock.
int ask_yes_no(const ArgParam *block, const char *question);

// The run mode: GetToFile2(block, hcon, 1, 0, null, null).
int GetToFile(ArgParam *block, MQHCONN hcon);

// Gets (with -br/-brv browses) one message from the -q queue (or getHobj) and writes at most -sz
// bytes of it (without a leading MQRFH or MQRFH2 under -rh) to the -o file. An existing -o file is
// only replaced after "y" to the overwrite question (without the question under -nm, or for a
// relaying worker's later saves, msgNo above 1); another answer ends the call with 0 and
// nothing got. buffer: -sz + 1 bytes of the caller's, or null to
// allocate one. dataLength, when not null, is set to -1 first and receives the length of the
// message got (so -1 after a 0 result means nothing was got). commitFlag and msgNo as for
// PutFromCmdLine2. Returns 0, 2 when no message was available, 3 after a failing MQI call, 1 after
// a local failure (an invalid -sz, allocation, the file, console lock, commit, back-out or close).
int GetToFile2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo, MQBYTE *buffer,
               int *dataLength);

// The run mode: GetToDir2(block, hcon, 1, 0, null, null).
int GetToDir(ArgParam *block, MQHCONN hcon);

// Gets (with -br/-brv browses) messages from the -q queue (or getHobj) into new files of the -g
// directory, named by mkFileName and create_free_file (with the -ext extension). The first call of
// a run (msgNo 0 or 1) creates the directory; when it exists already and msgNo is 0, the overwrite
// question is asked (not under -nm) and another answer than "y" ends the call with 0 and nothing
// got. commitFlag non-zero: up to -n messages (all with -r) and the end-of-work rule; 0: one
// message per call. buffer and dataLength as for GetToFile2. Returns as GetToFile2 (1 also when the
// directory cannot be made or the -g path is no directory).
int GetToDir2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo, MQBYTE *buffer,
              int *dataLength);
