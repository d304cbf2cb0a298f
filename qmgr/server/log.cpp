// The queue manager's log file: time-stamped lines written under one lock.
#include "qmgr/server/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/time.h>
#include <unistd.h>

static std::mutex qs_log_mutex;
static FILE* qs_log_file = nullptr;

int qs_log_open(const std::string& path, std::string* err)
{
    std::lock_guard<std::mutex> lock(qs_log_mutex);
    FILE* f = fopen(path.c_str(), "ae");
    if (f == nullptr) {
        *err = "cannot open " + path + ": " + strerror(errno);
        return 1;
    }
    qs_log_file = f;
    return 0;
}

void qs_log(const char* fmt, ...)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tmv;
    localtime_r(&tv.tv_sec, &tmv);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmv);
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // Names in a line may come from a client: a control character (a line end above all)
    // must not let it write lines of its own into the log.
    for (char* p = text; *p != '\0'; p++)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            *p = '?';
    std::lock_guard<std::mutex> lock(qs_log_mutex);
    FILE* f = qs_log_file != nullptr ? qs_log_file : stderr;
    fprintf(f, "%s.%03ld [%d] %s\n", stamp, static_cast<long>(tv.tv_usec / 1000),
            static_cast<int>(getpid()), text);
    fflush(f);
}

void qs_log_close()
{
    std::lock_guard<std::mutex> lock(qs_log_mutex);
    if (qs_log_file != nullptr)
        fclose(qs_log_file);
    qs_log_file = nullptr;
}
