// fork/exec with both output pipes drained by poll, so that a chatty program never blocks.
#include "tests/support/run_program.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts child programs by fork and exec in two ways. run_program joins the child to three pipes,
// serves them from one poll loop and returns once the child is reaped. spawn_program returns the
// pid at once and sends output to a file, and wait_program collects the status later. Both
// children pass through run_exec, which sets up arguments, environment and directory, and both
// kinds of wait share run_decode_status, so a status means the same either way.
extern char** environ;

// Builds the child's environment from ours, with the options' removals and additions.
static std::vector<std::string> run_build_env(const RunOptions& opts)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const std::string& u : opts.unset)
            drop = drop || u == name;
        // An inherited variable that the options set again is dropped here, so the child sees one
        // value and not two entries with the same name.
        for (const std::string& a : opts.env)
            drop = drop || a.substr(0, a.find('=')) == name;
        if (!drop)
            env.push_back(entry);
    }
    // Additions come after the removals, so a name listed in both unset and env ends up set.
    for (const std::string& a : opts.env)
        env.push_back(a);
    return env;
}

// In the child: replaces the process image. Never returns.
[[noreturn]] static void run_exec(const std::string& path, const std::vector<std::string>& args,
                                  const RunOptions& opts, const char* argv0)
{
    // argv and envp hold bare pointers into env, args and path, so these strings must stay alive
    // and unchanged until execve.
    std::vector<std::string> env = run_build_env(opts);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0 != nullptr ? argv0 : path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Status 126 marks a directory that could not be entered, 127 a program that could not be
    // executed.
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0)
        _exit(126);
    // An ignored signal stays ignored across exec, so the default is restored in case the test
    // process ignores SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    execve(path.c_str(), argv.data(), envp.data());
    // Descriptor 2 is already redirected, so this text lands in result->err or the output file.
    // The fork has succeeded by then, so run_program still returns 0, with status 127.
    fprintf(stderr, "cannot run %s: %s\n", path.c_str(), strerror(errno));
    _exit(127);
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
static int run_decode_status(int st)
{
    if (WIFEXITED(st))
        return WEXITSTATUS(st);
    if (WIFSIGNALED(st))
        return 128 + WTERMSIG(st);
    return -1;
}

int run_program(const std::string& path, const std::vector<std::string>& args, const RunOptions& opts,
                RunResult* result, const char* argv0)
{
    *result = RunResult();
    int in[2], out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the new program. The copies made by dup2
    // lack the flag and survive as descriptors 0 to 2.
    if (pipe2(in, O_CLOEXEC) != 0)
        return result->err = "pipe failed", 1;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return result->err = "pipe failed", 1;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return result->err = "pipe failed", 1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        return result->err = "fork failed", 1;
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        run_exec(path, args, opts, argv0);
    }
    // The parent must give up the child's ends: while it held a write end itself, reading the
    // output would never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Standard input is fed from the same poll loop, so a large input cannot deadlock.
    size_t inputDone = 0;
    int inFd = in[1];
    if (opts.input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A blocking write larger than the room in the pipe would stall this loop while the child
        // waits for its output to be read.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int outFd = out[0], errFd = err[0];
    time_t deadline = time(nullptr) + opts.timeoutSeconds;
    char buf[65536];
    // Runs until all three pipes are closed, not until the child exits, so output still in a pipe
    // is collected.
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        struct pollfd p[3];
        int n = 0;
        int outAt = -1, errAt = -1, inAt = -1;
        if (outFd >= 0)
            outAt = n, p[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0)
            errAt = n, p[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0)
            inAt = n, p[n++] = {inFd, POLLOUT, 0};
        // The one-second limit wakes the loop even when the child is silent, so that the deadline
        // is checked.
        int rc = poll(p, n, 1000);
        if (rc < 0 && errno != EINTR)
            break;
        // After the kill the loop goes on, to gather what was already written. The timedOut flag
        // keeps the signal from being sent twice.
        if (time(nullptr) > deadline && !result->timedOut) {
            kill(pid, SIGKILL);
            result->timedOut = 1;
        }
        if (rc <= 0)
            continue;
        for (int which : {outAt, errAt}) {
            // POLLHUP counts as readable because a closed pipe with no data left may report only
            // that; the read then returns 0 and the descriptor is closed.
            if (which < 0 || (p[which].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            int* fd = which == outAt ? &outFd : &errFd;
            std::string* into = which == outAt ? &result->out : &result->err;
            ssize_t got = read(*fd, buf, sizeof buf);
            if (got > 0) {
                into->append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(*fd);
                *fd = -1;
            }
        }
        if (inAt >= 0 && (p[inAt].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            ssize_t put = write(inFd, opts.input.data() + inputDone, opts.input.size() - inputDone);
            if (put > 0)
                inputDone += static_cast<size_t>(put);
            // A write may take only part of the input, so inputDone carries the position to the
            // next round. Closing at the end is what gives the child end of file.
            if ((put < 0 && errno != EINTR && errno != EAGAIN) || inputDone == opts.input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    for (int fd : {outFd, errFd, inFd})
        if (fd >= 0)
            close(fd);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    result->status = run_decode_status(st);
    return 0;
}

pid_t spawn_program(const std::string& path, const std::vector<std::string>& args, const RunOptions& opts,
                    const std::string& outputFile)
{
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // A background program (a qmgrd above all) never outlives a test that crashed or aborted
    // before it could stop it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended between fork and prctl, no death signal will come. A changed parent pid
    // reveals that case.
    if (getppid() != parent)
        _exit(127);
    int nul = open("/dev/null", O_RDONLY);
    int out = open(outputFile.empty() ? "/dev/null" : outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (nul >= 0)
        dup2(nul, 0);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    setpgid(0, 0);  // a terminal's Ctrl-C reaches the test, not the server
    run_exec(path, args, opts, nullptr);
}

// Gives -1 both for a child still running under nohang and for a failed waitpid, such as a pid
// already reaped.
int wait_program(pid_t pid, int nohang)
{
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid, &st, nohang ? WNOHANG : 0);
    } while (r < 0 && errno == EINTR);
    if (r == 0 || r < 0)
        return -1;
    return run_decode_status(st);
}
