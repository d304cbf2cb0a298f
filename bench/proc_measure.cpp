// Runs one program and reports its wall-clock time, peak resident memory and exit status:
//   bench_measure [--out FILE] [--err FILE] -- PROGRAM [ARGUMENTS...]
// The program's standard output and error go to FILE (default /dev/null each). Prints
// "<seconds> <peak RSS in KB> <exit status>" on standard output, the status being 128+N
// when the program was killed by signal N. Exit status 0, or 2 on a usage or start failure.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Opens path for writing (truncated) onto descriptor target. Returns 0 or -1.
static int pm_redirect(const char* path, int target)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return -1;
    int rc = dup2(fd, target) < 0 ? -1 : 0;
    close(fd);
    return rc;
}

static double pm_now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int main(int argc, char** argv)
{
    const char* out = "/dev/null";
    const char* err = "/dev/null";
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc || (strcmp(argv[i], "--out") != 0 && strcmp(argv[i], "--err") != 0)) {
            fprintf(stderr, "usage: bench_measure [--out FILE] [--err FILE] -- PROGRAM [ARGUMENTS...]\n");
            return 2;
        }
        (strcmp(argv[i], "--out") == 0 ? out : err) = argv[i + 1];
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "usage: bench_measure [--out FILE] [--err FILE] -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    char** program = argv + i + 1;

    double start = pm_now();
    pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "bench_measure: fork: %s\n", strerror(errno));
        return 2;
    }
    if (pid == 0) {
        if (pm_redirect(out, STDOUT_FILENO) != 0 || pm_redirect(err, STDERR_FILENO) != 0)
            _exit(126);
        execvp(program[0], program);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR) {
            fprintf(stderr, "bench_measure: wait4: %s\n", strerror(errno));
            return 2;
        }
    }
    double elapsed = pm_now() - start;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%.6f %ld %d\n", elapsed, ru.ru_maxrss, code);
    return 0;
}
