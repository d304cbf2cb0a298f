// The log time stamp: local date and time from the real-time clock, with nanoseconds.
#include "common/log_stamp.h"

#include <cstdio>

int log_stamp_format(const struct timespec* at, int threaded, int threadNo, char* buf,
                     std::size_t size)
{
    if (buf == nullptr || size == 0)
        return 0;
    buf[0] = '\0';
    if (at == nullptr)
        return 0;
    struct tm local {};
    time_t seconds = at->tv_sec;
    if (localtime_r(&seconds, &local) == nullptr)
        return 0;
    char date[LOG_STAMP_SIZE];
    std::size_t dateLen = strftime(date, sizeof date, "[%y/%m/%d %H:%M:%S.", &local);
    if (dateLen == 0)
        return 0;
    long nanos = at->tv_nsec;
    int n = threaded != 0 ? snprintf(buf, size, "%s%09ld tid=%d] ", date, nanos, threadNo)
                          : snprintf(buf, size, "%s%09ld] ", date, nanos);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int log_stamp_now(int threaded, int threadNo, char* buf, std::size_t size)
{
    struct timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        if (buf != nullptr && size > 0)
            buf[0] = '\0';
        return 0;
    }
    return log_stamp_format(&now, threaded, threadNo, buf, size);
}
