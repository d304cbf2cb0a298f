// The log time stamp: its exact form for a known instant, both forms from the live clock, and
// cutting at a small buffer.
#include "common/log_stamp.h"

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace {

struct StampBlock {
    int threadCount;
    int connThreadCount;
    void* outputMutex;
    int threadNo;
};

// Runs each test in UTC so that local time is known.
class LogStamp : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_)
            oldTz_ = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // 1 March 2025 13:02:07 UTC plus nanos.
    static struct timespec instant(long nanos)
    {
        struct tm t {};
        t.tm_year = 125;
        t.tm_mon = 2;
        t.tm_mday = 1;
        t.tm_hour = 13;
        t.tm_min = 2;
        t.tm_sec = 7;
        struct timespec ts {};
        ts.tv_sec = timegm(&t);
        ts.tv_nsec = nanos;
        return ts;
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(LogStamp, FormatsAKnownInstant)
{
    struct {
        long nanos;
        int threaded;
        int threadNo;
        const char* expected;
    } cases[] = {
        {123456, 0, 0, "[25/03/01 13:02:07.000123456] "},
        {123456, 1, 3, "[25/03/01 13:02:07.000123456 tid=3] "},
        {999999999, 0, 9, "[25/03/01 13:02:07.999999999] "},
        {0, 1, 0, "[25/03/01 13:02:07.000000000 tid=0] "},
    };
    for (const auto& c : cases) {
        struct timespec ts = instant(c.nanos);
        char buf[LOG_STAMP_SIZE];
        int n = log_stamp_format(&ts, c.threaded, c.threadNo, buf, sizeof buf);
        EXPECT_STREQ(buf, c.expected);
        EXPECT_EQ(n, static_cast<int>(strlen(c.expected)));
    }
}

TEST_F(LogStamp, CutsToTheBufferAndAlwaysTerminates)
{
    struct timespec ts = instant(5);
    char buf[16];
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(log_stamp_format(&ts, 0, 0, buf, 10), 9);
    EXPECT_STREQ(buf, "[25/03/01");
    EXPECT_EQ(buf[10], 'Z');
    EXPECT_EQ(log_stamp_format(&ts, 0, 0, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(log_stamp_format(&ts, 0, 0, nullptr, 0), 0);
}

TEST_F(LogStamp, LiveStampFollowsTheBlocksThreadedState)
{
    const std::string head = "\\[[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{9}";
    struct {
        StampBlock block;
        std::string pattern;
    } cases[] = {
        {{0, 0, nullptr, 7}, head + "\\] "},
        {{2, 0, nullptr, 12}, head + " tid=12\\] "},
        {{0, 4, nullptr, 1}, head + " tid=1\\] "},
    };
    for (const auto& c : cases) {
        char buf[LOG_STAMP_SIZE];
        int n = log_time_stamp(&c.block, buf, sizeof buf);
        EXPECT_TRUE(std::regex_match(buf, std::regex(c.pattern))) << buf;
        EXPECT_EQ(n, static_cast<int>(strlen(buf)));
    }
}

// The date part is kept from one stamp to the next within a second; a stamp of another second,
// or of the same second in another time zone, is made afresh.
TEST_F(LogStamp, FollowsTheSecondAndTheTimeZone)
{
    struct {
        const char* tz;   // null: UTC as set up
        long addSeconds;
        const char* expected;
    } cases[] = {
        {nullptr, 0, "[25/03/01 13:02:07.000000001] "},
        {nullptr, 1, "[25/03/01 13:02:08.000000001] "},
        {nullptr, 0, "[25/03/01 13:02:07.000000001] "},
        {"JST-9", 0, "[25/03/01 22:02:07.000000001] "},
        {"EST5", 0, "[25/03/01 08:02:07.000000001] "},
        {"UTC0", 86400, "[25/03/02 13:02:07.000000001] "},
    };
    for (const auto& c : cases) {
        if (c.tz != nullptr) {
            setenv("TZ", c.tz, 1);
            tzset();
        }
        struct timespec ts = instant(1);
        ts.tv_sec += c.addSeconds;
        char buf[LOG_STAMP_SIZE];
        log_stamp_format(&ts, 0, 0, buf, sizeof buf);
        EXPECT_STREQ(buf, c.expected) << (c.tz != nullptr ? c.tz : "UTC");
    }
}

} // namespace
