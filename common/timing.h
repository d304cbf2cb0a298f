// Sleeping and elapsed-time reporting.
#pragma once

#include <cstdio>
#include <ctime>

// Sleeps ms milliseconds (nothing for ms <= 0). block is any parameter record and is not used.
void sleep_millisecond(const void* block, long ms);

// Returns seconds + nanoseconds / 1000000000 as an extended-precision value.
long double timespecToDouble(time_t seconds, long nanoseconds);

// Prints "Elapsed time = %f sec" and a newline to stream for the time from the start instant to
// the end instant.
void timeDiff(FILE* stream, time_t startSeconds, long startNanoseconds, time_t endSeconds,
              long endNanoseconds);
