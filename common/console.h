// Console output of both programs: the section lock that keeps the lines of worker threads
// apart, the output helpers that take it, and the diagnostic line.
//
// The block-taking helpers are templates over the caller's parameter record. They read these
// members of it, when present: threadCount and connThreadCount (the run is threaded when either
// is non-zero), outputMutex (a recursive pthread mutex, typed pthread_mutex_t* or void*, null
// outside threaded runs), threadNo and outputStyle (1 = raw output: printf_t moves to standard
// error). A record without the four thread members (admprobe's) is never threaded; a record with
// only some of them is refused at compile time, so a misspelt member cannot silently disable
// the lock. Each template copies what it needs into a ConsoleCtl and calls the plain functions
// below, which do the work.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <pthread.h>

#include "common/checked_format.h"
#include "common/src_name.h"

// What the output helpers need to know of a parameter record.
struct ConsoleCtl {
    int threaded;            // non-zero in runs with worker threads
    pthread_mutex_t* mutex;  // the group's recursive output mutex, or null
    int threadNo;            // printed as tid=%d in the log time stamp
    int outputStyle;         // 1 = raw output
};

// ---- plain functions (console.cpp) ----

// Locks ctl's mutex when the run is threaded and the mutex is set. Returns 0 (also when nothing
// was locked), or 1 after printing the failure as a diagnostic line.
int console_lock(const ConsoleCtl* ctl);

// Unlocks what console_lock locked. Returns 0, or 1 after printing the failure.
int console_unlock(const ConsoleCtl* ctl);

// The stream printf_t writes to: standard error under raw output, else standard output.
FILE* console_stream(const ConsoleCtl* ctl);

// Writes length bytes of text to stream in one operation under ctl's lock (no lock when ctl is
// null or the run is not threaded). Returns length, or -1 when locking or writing failed.
int console_write(const ConsoleCtl* ctl, FILE* stream, const char* text, size_t length);

// Prints the formatted text to stream under ctl's lock (no lock when ctl is null). In threaded
// runs the text is formatted before the lock is taken and written once under it. Returns the
// number of characters written, or -1 when locking or writing failed (nothing is printed when
// locking fails).
int console_vprint(const ConsoleCtl* ctl, FILE* stream, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Prints "%s,%d,%d: " with source, line and error, then the formatted text, to standard error
// under ctl's lock (no lock when ctl is null). Returns the characters written, or -1.
int console_vdiag(const ConsoleCtl* ctl, const char* source, int line, int error,
                  const char* format, va_list args) __attribute__((format(printf, 5, 0)));

// ---- reading a parameter record ----

template <class Block>
concept ConsoleThreadFields = requires(const Block* b) {
    b->threadCount;
    b->connThreadCount;
    b->outputMutex;
    b->threadNo;
};

template <class Block>
concept ConsoleAnyThreadField = requires(const Block* b) { b->threadCount; } ||
                                requires(const Block* b) { b->connThreadCount; } ||
                                requires(const Block* b) { b->outputMutex; } ||
                                requires(const Block* b) { b->threadNo; };

template <class Block>
concept ConsoleStyleField = requires(const Block* b) { b->outputStyle; };

// A ConsoleCtl is itself accepted as the block: returns a copy (all zero for null).
inline ConsoleCtl console_ctl(const ConsoleCtl* ctl)
{
    return ctl != nullptr ? *ctl : ConsoleCtl{};
}

// Returns the ConsoleCtl of block (all zero for a null block).
template <class Block>
ConsoleCtl console_ctl(const Block* block)
{
    static_assert(ConsoleThreadFields<Block> || !ConsoleAnyThreadField<Block>,
                  "a record with thread members needs threadCount, connThreadCount, "
                  "outputMutex and threadNo");
    ConsoleCtl ctl{};
    if (block == nullptr)
        return ctl;
    if constexpr (ConsoleThreadFields<Block>) {
        ctl.threaded = (block->threadCount != 0 || block->connThreadCount != 0) ? 1 : 0;
        void* mutex = block->outputMutex;
        ctl.mutex = static_cast<pthread_mutex_t*>(mutex);
        ctl.threadNo = static_cast<int>(block->threadNo);
    }
    if constexpr (ConsoleStyleField<Block>)
        ctl.outputStyle = static_cast<int>(block->outputStyle);
    return ctl;
}

// ---- the helpers, by block ----

// Takes the block's output lock in threaded runs. Returns 0, or 1 when locking failed.
template <class Block>
int lock_section(const Block* block)
{
    ConsoleCtl ctl = console_ctl(block);
    return console_lock(&ctl);
}

// Releases the block's output lock in threaded runs. Returns 0, or 1 when unlocking failed.
template <class Block>
int unlock_section(const Block* block)
{
    ConsoleCtl ctl = console_ctl(block);
    return console_unlock(&ctl);
}

// Formatted text to standard output (standard error under raw output), under the block's lock.
// Returns the characters written, or -1 (nothing printed when the lock failed).
template <class Block>
__attribute__((format(printf, 2, 3))) int printf_t(const Block* block, const char* format, ...)
{
    ConsoleCtl ctl = console_ctl(block);
    va_list args;
    va_start(args, format);
    int n = console_vprint(&ctl, console_stream(&ctl), format, args);
    va_end(args);
    return n;
}

// Formatted text to standard error, under the block's lock. Returns as printf_t.
template <class Block>
__attribute__((format(printf, 2, 3))) int printf_te(const Block* block, const char* format, ...)
{
    ConsoleCtl ctl = console_ctl(block);
    va_list args;
    va_start(args, format);
    int n = console_vprint(&ctl, stderr, format, args);
    va_end(args);
    return n;
}

// The diagnostic line "%s,%d,%d: " + text to standard error, under the block's lock. source is
// the reporting file's name without extension (SRC_NAME), error an errno value or 0.
// Returns as printf_t.
template <class Block>
__attribute__((format(printf, 5, 6))) int printf_td(const Block* block, const char* source,
                                                      int line, int error, const char* format,
                                                      ...)
{
    ConsoleCtl ctl = console_ctl(block);
    va_list args;
    va_start(args, format);
    int n = console_vdiag(&ctl, source, line, error, format, args);
    va_end(args);
    return n;
}

// ---- the same for texts from tables, checked when the table is compiled ----
//
// Each takes a FormatText (common/checked_format.h) in place of the format and prints exactly
// as its const char* form does; a null FormatText prints nothing and returns -1.

// The funnels from a checked text to console_vprint and console_vdiag: no format attribute,
// as the text was matched against its arguments when its FormatText was made.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
inline int console_print_checked(const ConsoleCtl* ctl, FILE* stream, const char* checked, ...)
{
    va_list args;
    va_start(args, checked);
    int n = console_vprint(ctl, stream, checked, args);
    va_end(args);
    return n;
}

inline int console_diag_checked(const ConsoleCtl* ctl, const char* source, int line, int error,
                                const char* checked, ...)
{
    va_list args;
    va_start(args, checked);
    int n = console_vdiag(ctl, source, line, error, checked, args);
    va_end(args);
    return n;
}
#pragma GCC diagnostic pop

template <class Block, class... Args>
int printf_t(const Block* block, FormatText<Args...> format, std::type_identity_t<Args>... args)
{
    ConsoleCtl ctl = console_ctl(block);
    return format ? console_print_checked(&ctl, console_stream(&ctl), format.text(), args...) : -1;
}

template <class Block, class... Args>
int printf_te(const Block* block, FormatText<Args...> format, std::type_identity_t<Args>... args)
{
    ConsoleCtl ctl = console_ctl(block);
    return format ? console_print_checked(&ctl, stderr, format.text(), args...) : -1;
}

template <class Block, class... Args>
int printf_td(const Block* block, const char* source, int line, int error,
              FormatText<Args...> format, std::type_identity_t<Args>... args)
{
    ConsoleCtl ctl = console_ctl(block);
    return format ? console_diag_checked(&ctl, source, line, error, format.text(), args...) : -1;
}

// printf_d of a checked text: without a block, so without the lock.
template <class... Args>
int printf_d(const char* source, int line, int error, FormatText<Args...> format,
             std::type_identity_t<Args>... args)
{
    return format ? console_diag_checked(nullptr, source, line, error, format.text(), args...) : -1;
}

// ---- output without a block and without the lock ----

// The diagnostic line of printf_td without a block; used where none exists or the lock itself
// failed. Returns the characters written, or -1.
int printf_d(const char* source, int line, int error, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// perror(text) with the system's text for error when error is non-zero; nothing otherwise.
void perrinfo(const char* text, int error);

// fflush(stream) when flag (-ff) is non-zero. Returns fflush's result, or 0 when not flushed.
int fflush2(FILE* stream, int flag);

// Formats into a line of at most 255 characters and writes it with a newline appended.
// Returns the characters written, or -1.
int info(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
