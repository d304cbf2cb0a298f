// qmgrctl: shared declarations of its commands and helpers.
//
// Exit statuses (also listed in the usage text; scripts may rely on them):
//   0 success, 1 failure, 2 usage error, 3 no such queue manager, 4 queue manager not
//   running, 5 wrong state (already exists, already running, still running), 6 some MQSC
//   commands failed.
#pragma once

#include <string>
#include <sys/types.h>

enum CtlStatus {
    CTL_OK = 0,
    CTL_FAIL = 1,
    CTL_USAGE = 2,
    CTL_NOT_FOUND = 3,
    CTL_NOT_RUNNING = 4,
    CTL_STATE = 5,
    CTL_MQSC_FAILED = 6,
};

// One command: argc/argv hold the words after the command word.
typedef int (*CtlHandler)(int argc, char** argv);

int ctl_create(int argc, char** argv);
int ctl_start(int argc, char** argv);
int ctl_stop(int argc, char** argv);
int ctl_delete(int argc, char** argv);
int ctl_status(int argc, char** argv);
int ctl_mqsc(int argc, char** argv);
int ctl_passwd(int argc, char** argv);
int ctl_salvage(int argc, char** argv);
int ctl_cmdserver(int argc, char** argv);

// Prints the usage text to the stream (stdout for help, stderr after a usage error).
void ctl_usage(FILE* to);
// Prints "qmgrctl: " and the message and a newline to stderr; returns status.
int ctl_error(int status, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Prints a usage error: the message, then a hint to run qmgrctl help. Returns CTL_USAGE.
int ctl_usage_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Checks the queue-manager name argument. Returns CTL_OK, CTL_USAGE (invalid name, message
// printed) or CTL_NOT_FOUND (no such queue manager, message printed, when mustExist).
int ctl_check_qm(const std::string& name, int mustExist);
// Returns 1 when the process exists and has not ended (a zombie has ended), otherwise 0.
int ctl_process_alive(pid_t pid);
// The pid of the running qmgrd of a queue manager, or 0 when none runs (a stale pid file
// does not count).
pid_t ctl_running_pid(const std::string& name);
// Parses a whole decimal number in [lo, hi]. Returns 0 and sets *v, or 1.
int ctl_parse_int(const char* text, long lo, long hi, long* v);
// Reads a password: from the terminal without echo (prompting on it), or with fromStdin set,
// one line from standard input. The line end is not part of the password. Returns 0, or 1
// with *err (no terminal, end of input, empty or too long).
int ctl_read_password(int fromStdin, std::string* password, std::string* err);
// Creates a directory (and its missing parents) with mode 0700. Returns 0, or 1 (errno set).
int ctl_mkdirs(const std::string& path);
