// The pid file of a running qmgrd: written at start, removed at the end; a pid file naming a
// live process means the queue manager is running already.
#include "qmgr/server/server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <unistd.h>

int qs_pidfile_write(const std::string& path, std::string* err)
{
    std::ifstream in(path);
    long old = 0;
    if (in >> old && old > 0 && old != getpid() && kill(static_cast<pid_t>(old), 0) == 0) {
        *err = "the queue manager is already running (pid " + std::to_string(old) + ")";
        return 1;
    }
    in.close();
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "we");
    if (f == nullptr) {
        *err = "cannot write " + tmp + ": " + strerror(errno);
        return 1;
    }
    fprintf(f, "%ld\n", static_cast<long>(getpid()));
    if (fclose(f) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        *err = "cannot write " + path + ": " + strerror(errno);
        return 1;
    }
    return 0;
}

void qs_pidfile_remove(const std::string& path) { unlink(path.c_str()); }
