// Running a program with a pseudo-terminal as its standard input, output and error, for the
// end-to-end tests of what the tools do on a terminal: prompts, single-key input, questions
// answered by a line, the terminal's settings while waiting and after.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// How PtyRun::start runs the program besides QMGR_HOME.
struct PtyStart {
    std::string locale;  // LC_ALL for the run; empty: the test's own environment's
    std::string cwd;     // working directory; empty: the test's own
};

// One program on a pseudo-terminal set up as an ordinary terminal in line input with echo.
// The destructor kills the program if it still runs.
class PtyRun {
public:
    PtyRun() = default;
    ~PtyRun();
    PtyRun(const PtyRun &) = delete;
    PtyRun &operator=(const PtyRun &) = delete;

    // Starts program with args and QMGR_HOME=home (MQSERVER removed). Returns true when it
    // runs.
    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &home, const PtyStart &how = {});

    // Reads until text has been seen or the program's side closes. Returns true when seen.
    bool read_until(const std::string &text) { return read_until_count(text, 1); }
    // Reads until text has been seen count times or the program's side closes. Returns true
    // when seen that often.
    bool read_until_count(const std::string &text, int count);

    // Waits (at most 30 s) until the terminal is in single-key input without echo. Returns
    // true then.
    bool wait_for_raw_mode();
    // Whether the terminal is back in line input with echo.
    bool line_mode_restored();

    // Whether the program still runs.
    bool running();
    // Types keys on the terminal.
    void send(const std::string &keys);
    // Sends the program a signal.
    void signal(int sig);

    // Reads everything until the program ends. Returns its exit status (128 + signal number
    // when a signal ended it).
    int finish();

    // The output so far with the terminal's carriage returns removed.
    std::string output() const;

private:
    // Reads what arrives within timeoutMs. Returns false at the end of the output.
    bool read_some(int timeoutMs);

    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = 0;
    std::string output_;
};
