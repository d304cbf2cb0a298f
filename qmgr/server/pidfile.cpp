// The pid file of a running qmgrd: written at start, removed at the end. qmgrd holds an
// exclusive lock on it while it runs, so that two qmgrd of one queue manager can never run at
// once, and a pid file left by a qmgrd that was killed (unlocked) never blocks a start, even
// when its pid has since been given to another process.
#include "qmgr/server/server.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The locked pid file; open for the life of the process.
static int qs_pidfile_fd = -1;

// Opens and locks the pid file. Returns the descriptor, -1 with *err (when another qmgrd
// holds it, or on an error). A file removed by the qmgrd that held it just as it was opened
// here is opened again, so that the lock held is always on the file the path names.
static int qs_pidfile_lock(const std::string& path, std::string* err)
{
    for (int attempt = 0; attempt < 10; attempt++) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            *err = "cannot open " + path + ": " + strerror(errno);
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int e = errno;
            char buf[32] = {0};
            ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
            long old = n > 0 ? strtol(buf, nullptr, 10) : 0;
            close(fd);
            if (e == EWOULDBLOCK)
                *err = old > 0 ? "the queue manager is already running (pid " + std::to_string(old) + ")"
                               : std::string("the queue manager is already running");
            else
                *err = "cannot lock " + path + ": " + strerror(e);
            return -1;
        }
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        close(fd);
    }
    *err = "cannot lock " + path + ": it keeps being replaced";
    return -1;
}

int qs_pidfile_write(const std::string& path, std::string* err)
{
    int fd = qs_pidfile_lock(path, err);
    if (fd < 0)
        return 1;
    fchmod(fd, 0600);
    std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        *err = "cannot write " + path + ": " + strerror(errno);
        close(fd);
        return 1;
    }
    qs_pidfile_fd = fd;
    return 0;
}

void qs_pidfile_remove(const std::string& path)
{
    // Removed while still locked: a qmgrd starting now creates a new file of its own.
    unlink(path.c_str());
    if (qs_pidfile_fd >= 0)
        close(qs_pidfile_fd);
    qs_pidfile_fd = -1;
}
