// The event handler's line for each callback reason.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "msgprobe/params/const_tables.h"
#include "msgprobe/params/arg_param.h"

namespace {

TEST(EventHandler, OneTimeStampedLinePerEvent)
{
    // The delay appears just in the reconnecting line. A reason without a text of its own falls
    // back to its number, as 2161 does for the quiescing queue manager.
    struct {
        MQLONG reason;
        MQLONG delay;
        const char *line;
    } const cases[] = {
        {MQRC_CONNECTION_BROKEN, 0, "EVENT : Connection Broken\n"},
        {MQRC_RECONNECTING, 250, "EVENT : Reconnecting (Delay: 250ms)\n"},
        {MQRC_RECONNECTED, 0, "EVENT : Reconnected\n"},
        {MQRC_RECONNECT_FAILED, 0, "EVENT : Reconnection failed\n"},
        {MQRC_Q_MGR_QUIESCING, 0, "EVENT : Reason(2161)\n"},
    };
    ArgParam p = ARGPARAM_TEMPLATE;
    for (const auto &c : cases) {
        MQCBC cbc = {MQCBC_DEFAULT};
        // The handler finds its block through CallbackArea; the other pointer arguments are null
        // in these calls, so it has to manage without them.
        cbc.CallbackArea = &p;
        cbc.Reason = c.reason;
        cbc.ReconnectDelay = c.delay;
        testing::internal::CaptureStdout();
        EventHandler(0, nullptr, nullptr, nullptr, &cbc);
        std::string out = testing::internal::GetCapturedStdout();
        // The time stamp changes on each run and is cut off before comparing. The pattern is
        // anchored and asks for nine decimals, so a stamp of another shape would stay in the text
        // and fail the test.
        std::string masked =
            std::regex_replace(out, std::regex(R"(^\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d{9}\] )"), "");
        EXPECT_EQ(masked, c.line) << out;
    }
    // Under -raw the line goes to standard error: standard output keeps message bytes only.
    p.outputStyle = 1;
    MQCBC raw = {MQCBC_DEFAULT};
    raw.CallbackArea = &p;
    raw.Reason = MQRC_RECONNECTED;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EventHandler(0, nullptr, nullptr, nullptr, &raw);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The stamp's exact form was checked above, so here anything in leading brackets is removed.
    EXPECT_EQ(std::regex_replace(err, std::regex(R"(^\[[^\]]*\] )"), ""), "EVENT : Reconnected\n");

    // Without a block nothing is printed.
    MQCBC none = {MQCBC_DEFAULT};
    testing::internal::CaptureStdout();
    EventHandler(0, nullptr, nullptr, nullptr, &none);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
