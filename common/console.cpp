// Console output under the section lock, the diagnostic line and the small stream helpers.
#include "common/console.h"

#include <cerrno>
#include <cstdio>

namespace {

// Writes "%s,%d,%d: " and the formatted text to standard error as one stdio operation, so a
// line written without the section lock is still not split by another thread's stdio output.
int write_diag(const char* source, int line, int error, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));

int write_diag(const char* source, int line, int error, const char* format, va_list args)
{
    flockfile(stderr);
    int head = fprintf(stderr, "%s,%d,%d: ", source != nullptr ? source : "", line, error);
    int body = head < 0 ? -1 : vfprintf(stderr, format, args);
    funlockfile(stderr);
    return (head < 0 || body < 0) ? -1 : head + body;
}

} // namespace

int console_lock(const ConsoleCtl* ctl)
{
    if (ctl == nullptr || ctl->threaded == 0 || ctl->mutex == nullptr)
        return 0;
    int rc = pthread_mutex_lock(ctl->mutex);
    if (rc != 0) {
        printf_d("lock_section", __LINE__, 0, "pthread_mutex_lock() failed. return code=%d\n", rc);
        return 1;
    }
    return 0;
}

int console_unlock(const ConsoleCtl* ctl)
{
    if (ctl == nullptr || ctl->threaded == 0 || ctl->mutex == nullptr)
        return 0;
    int rc = pthread_mutex_unlock(ctl->mutex);
    if (rc != 0) {
        printf_d("unlock_section", __LINE__, 0, "pthread_mutex_unlock() failed. return code=% d\n",
                 rc);
        return 1;
    }
    return 0;
}

FILE* console_stream(const ConsoleCtl* ctl)
{
    return (ctl != nullptr && ctl->outputStyle == 1) ? stderr : stdout;
}

int console_vprint(const ConsoleCtl* ctl, FILE* stream, const char* format, va_list args)
{
    if (stream == nullptr || format == nullptr)
        return -1;
    if (console_lock(ctl) != 0)
        return -1;
    int n = vfprintf(stream, format, args);
    console_unlock(ctl);
    return n < 0 ? -1 : n;
}

int console_vdiag(const ConsoleCtl* ctl, const char* source, int line, int error,
                  const char* format, va_list args)
{
    if (format == nullptr)
        return -1;
    if (console_lock(ctl) != 0)
        return -1;
    int n = write_diag(source, line, error, format, args);
    console_unlock(ctl);
    return n;
}

int printf_d(const char* source, int line, int error, const char* format, ...)
{
    if (format == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    int n = write_diag(source, line, error, format, args);
    va_end(args);
    return n;
}

void perrinfo(const char* text, int error)
{
    if (error == 0)
        return;
    // perror reports errno; report the code the caller saw, whatever ran since.
    errno = error;
    perror(text);
}

int fflush2(FILE* stream, int flag)
{
    if (flag == 0 || stream == nullptr)
        return 0;
    return fflush(stream);
}

int info(FILE* stream, const char* format, ...)
{
    if (stream == nullptr || format == nullptr)
        return -1;
    char line[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return -1;
    return fprintf(stream, "%s\n", line);
}
