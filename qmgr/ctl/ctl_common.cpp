// Helpers shared by qmgrctl's commands: name checks, the running-process check, numbers,
// directories.
#include "qmgr/ctl/ctl.h"
#include "qmgr/wire/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

int ctl_check_qm(const std::string& name, int mustExist)
{
    if (!qmpath_name_valid(name))
        return ctl_usage_error("'%s' is not a valid queue manager name", name.c_str());
    if (!mustExist) return CTL_OK;
    // The database is what makes a queue manager; a running qmgrd whose database was removed
    // under it still exists as far as stopping it goes, by its pid file.
    struct stat st;
    if (stat(qmpath_db(name).c_str(), &st) != 0 && stat(qmpath_pid(name).c_str(), &st) != 0)
        return ctl_error(CTL_NOT_FOUND, "queue manager %s does not exist", name.c_str());
    return CTL_OK;
}

int ctl_process_alive(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno != EPERM) return 0;
    // A process that has ended but was not yet reaped by its parent (a zombie) is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (stat && std::getline(stat, text)) {
        size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return 0;
    }
    return 1;
}

pid_t ctl_running_pid(const std::string& name)
{
    // A running qmgrd holds an exclusive lock on its pid file for its whole life; the lock
    // goes with the process, however it ends. A pid file nobody holds was left by a qmgrd that
    // died, whatever process now has its pid.
    int fd = open(qmpath_pid(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        close(fd);
        return 0;
    }
    char buf[32] = {0};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    close(fd);
    long pid = n > 0 ? strtol(buf, nullptr, 10) : 0;
    if (pid <= 1 || pid > 0x3fffffff) return 0;
    if (!ctl_process_alive((pid_t)pid)) return 0;
    return (pid_t)pid;
}

int ctl_parse_int(const char* text, long lo, long hi, long* v)
{
    if (!text || !*text) return 1;
    char* end = nullptr;
    errno = 0;
    long n = strtol(text, &end, 10);
    if (errno || *end != '\0' || n < lo || n > hi) return 1;
    *v = n;
    return 0;
}

int ctl_mkdirs(const std::string& path)
{
    if (path.empty()) return 1;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : 1;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && ctl_mkdirs(path.substr(0, slash))) return 1;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return 1;
    return 0;
}
