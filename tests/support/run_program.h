// Running a program from a test: arguments, environment and standard input in; standard
// output, standard error and exit status out. Also starting a program in the background.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct RunOptions {
    std::vector<std::string> env;   // "NAME=VALUE" entries added to (or replacing in) the environment
    std::vector<std::string> unset; // names removed from the environment
    std::string input;              // written to the program's standard input, then closed
    std::string cwd;                // working directory (empty: the test's own)
    int timeoutSeconds = 120;       // a hung program is killed after this (a safety net only)
};

struct RunResult {
    int status = -1;    // exit status 0..255, or 128 + signal number when a signal ended it
    std::string out;    // everything written to standard output
    std::string err;    // everything written to standard error
    int timedOut = 0;   // 1 when the safety net had to kill it
};

// Runs path with args (argv[0] is path itself unless argv0 is given) and waits for it.
// Returns 0 when it ran (whatever its exit status), or 1 when it could not be started (the
// reason in result->err).
int run_program(const std::string& path, const std::vector<std::string>& args,
                const RunOptions& opts, RunResult* result, const char* argv0 = nullptr);

// Starts path with args in the background, its standard output and error appended to
// outputFile (when not empty; else /dev/null) and standard input from /dev/null. The program
// is killed if the thread that started it ends first, so nothing outlives a crashed test.
// Returns the child's pid, or -1 when fork/exec failed.
pid_t spawn_program(const std::string& path, const std::vector<std::string>& args,
                    const RunOptions& opts, const std::string& outputFile);

// Waits for a child started by spawn_program. With nohang, returns -1 at once when it still
// runs. Returns its status as RunResult::status does.
int wait_program(pid_t pid, int nohang);
