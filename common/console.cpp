// Console output under the section lock, the diagnostic line and the small stream helpers.
#include "common/console.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Formats into *line (text of any length). Returns the characters formatted, or -1.
int format_line(std::string* line, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

int format_line(std::string* line, const char* format, va_list args)
{
    char small[512];
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return -1;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        line->append(small, static_cast<size_t>(n));
    } else {
        size_t at = line->size();
        line->resize(at + static_cast<size_t>(n) + 1);
        vsnprintf(line->data() + at, static_cast<size_t>(n) + 1, format, again);
        line->resize(at + static_cast<size_t>(n));
    }
    va_end(again);
    return n;
}

// Whether ctl's output is shared with other threads (console_lock would lock).
int console_shared(const ConsoleCtl* ctl)
{
    return ctl != nullptr && ctl->threaded != 0 && ctl->mutex != nullptr;
}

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

int console_write(const ConsoleCtl* ctl, FILE* stream, const char* text, size_t length)
{
    if (stream == nullptr || (text == nullptr && length > 0))
        return -1;
    if (console_lock(ctl) != 0)
        return -1;
    size_t n = length > 0 ? fwrite(text, 1, length, stream) : 0;
    console_unlock(ctl);
    return n == length ? static_cast<int>(length) : -1;
}

int console_vprint(const ConsoleCtl* ctl, FILE* stream, const char* format, va_list args)
{
    if (stream == nullptr || format == nullptr)
        return -1;
    if (!console_shared(ctl)) {
        int n = vfprintf(stream, format, args);
        return n < 0 ? -1 : n;
    }
    // Other threads wait on the lock only for the write, not for the formatting.
    std::string text;
    if (format_line(&text, format, args) < 0)
        return -1;
    return console_write(ctl, stream, text.data(), text.size());
}

int console_vdiag(const ConsoleCtl* ctl, const char* source, int line, int error,
                  const char* format, va_list args)
{
    if (format == nullptr)
        return -1;
    if (!console_shared(ctl))
        return write_diag(source, line, error, format, args);
    // "%s,%d,%d: " as write_diag prints it.
    std::string text = source != nullptr ? source : "";
    char numbers[48];
    int h = snprintf(numbers, sizeof numbers, ",%d,%d: ", line, error);
    if (h < 0)
        return -1;
    text.append(numbers, static_cast<size_t>(h));
    if (format_line(&text, format, args) < 0)
        return -1;
    return console_write(ctl, stderr, text.data(), text.size());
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
