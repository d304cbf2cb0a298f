// Elapsed time: the conversion of an instant and the line timeDiff prints.
#include "common/timing.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/unit/common/capture.h"

namespace {

// The first two values have exact binary forms, so they can be compared for equality.
TEST(Timing, TimespecToDoubleAddsTheFraction)
{
    EXPECT_EQ(timespecToDouble(1, 500000000), 1.5L);
    EXPECT_EQ(timespecToDouble(0, 0), 0.0L);
    // A double near 1.7e9 has steps of about 2.4e-7, too coarse for one nanosecond, hence the
    // tolerance.
    EXPECT_NEAR(static_cast<double>(timespecToDouble(1740834127, 1)), 1740834127.000000001, 1e-6);
}

// The second case has a smaller end fraction than start fraction: 129.4 less 127.9 in the last
// digits gives 1.5. An end before the start prints a negative time.
TEST(Timing, TimeDiffPrintsTheElapsedLine)
{
    struct {
        time_t s0;
        long n0;
        time_t s1;
        long n1;
        const char* expected;
    } cases[] = {
        {10, 0, 11, 500000000, "Elapsed time = 1.500000 sec\n"},
        {1740834127, 900000000, 1740834129, 400000000, "Elapsed time = 1.500000 sec\n"},
        {5, 0, 5, 0, "Elapsed time = 0.000000 sec\n"},
        {12, 0, 10, 500000000, "Elapsed time = -1.500000 sec\n"},
    };
    for (const auto& c : cases) {
        std::string got = capture_stream([&](FILE* f) { timeDiff(f, c.s0, c.n0, c.s1, c.n1); });
        EXPECT_EQ(got, c.expected);
    }
}

// Checks only that the calls return with a null block, also for a negative count; the time slept
// is not measured.
TEST(Timing, SleepOfNothingReturns)
{
    sleep_millisecond(nullptr, 0);
    sleep_millisecond(nullptr, -5);
    sleep_millisecond(nullptr, 1);
}

} // namespace
