// Sleeping and elapsed-time reporting.
#include "common/timing.h"

#include <cerrno>

#include "common/console.h"

void sleep_millisecond(const void* block, long ms)
{
    (void)block;
    if (ms <= 0)
        return;
    struct timespec left {};
    left.tv_sec = static_cast<time_t>(ms / 1000);
    // The remainder keeps tv_nsec below one second, as nanosleep requires: 1500 ms gives 1 s and
    // 500000000 ns.
    left.tv_nsec = (ms % 1000) * 1000000L;
    // Sleep the whole time even when a signal interrupts it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

long double timespecToDouble(time_t seconds, long nanoseconds)
{
    // Both parts are widened before the division, as an integer division would drop the fraction.
    return static_cast<long double>(seconds) + static_cast<long double>(nanoseconds) / 1000000000.0L;
}

void timeDiff(FILE* stream, time_t startSeconds, long startNanoseconds, time_t endSeconds,
              long endNanoseconds)
{
    long double start = timespecToDouble(startSeconds, startNanoseconds);
    long double end = timespecToDouble(endSeconds, endNanoseconds);
    // Narrowed only after the subtraction, so large second counts do not cost the difference its
    // small digits.
    double difference = static_cast<double>(end - start);
    info(stream, "Elapsed time = %f sec", difference);
}
