// The log time stamp: local date and time from the real-time clock, with nanoseconds.
#include "common/log_stamp.h"

#include <cstdio>
#include <cstring>

namespace {

// The date and time part of the last stamp this thread formatted: a run prints many stamps a
// second, and localtime_r serialises every thread of the process on the time-zone lock. The
// time zone the text was made in is part of the key, so that a changed TZ (after tzset) is
// followed.
struct StampCache {
    time_t seconds = 0;
    long zone = 0;
    const char* zoneName = nullptr;
    int valid = 0;
    char date[64];
};

thread_local StampCache t_stampCache;

// Returns the "[yy/mm/dd HH:MM:SS." text of seconds, or null when it cannot be formatted.
const char* stamp_date(time_t seconds)
{
    StampCache* c = &t_stampCache;
    if (c->valid && c->seconds == seconds && c->zone == timezone && c->zoneName == tzname[0])
        return c->date;
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr)
        return nullptr;
    // strftime's "[%y/%m/%d %H:%M:%S." spelt out: every field two digits, the year's last two.
    int year = (local.tm_year + 1900) % 100;
    int n = snprintf(c->date, sizeof c->date, "[%02d/%02d/%02d %02d:%02d:%02d.",
                     year < 0 ? -year : year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
    if (n < 0 || static_cast<size_t>(n) >= sizeof c->date)
        return nullptr;
    c->seconds = seconds;
    c->zone = timezone;
    c->zoneName = tzname[0];
    c->valid = 1;
    return c->date;
}

} // namespace

int log_stamp_format(const struct timespec* at, int threaded, int threadNo, char* buf,
                     std::size_t size)
{
    if (buf == nullptr || size == 0)
        return 0;
    buf[0] = '\0';
    if (at == nullptr)
        return 0;
    const char* date = stamp_date(at->tv_sec);
    if (date == nullptr)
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
