// The usage and version texts, what the driver prints for each non-mode parse result, and the
// names -s accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "msgprobe/driver/parse_result.h"
#include "msgprobe/params/api_names.h"
#include "msgprobe/params/usage.h"

namespace {

// Pins down the texts shown to the user and the return value that tells the caller whether the run
// is over. The usage constant is checked directly for its shape; the result handler is then called
// with hand-made results while both output streams are captured, so no command line is parsed
// here. Version output is compared after the usage text has been cut off its front. A last table
// checks which call names are accepted.
int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    // Moving on by one character counts overlapping matches: three newlines in a row hold two
    // pairs.
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        n++;
    return n;
}

TEST(Usage, TextShape)
{
    const std::string text = CMD_LINE;
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(text.rfind("USAGE:\n-qm  : queue manager name(e.g. -qm qm1,qm2,...)\n", 0), 0u);
    const std::string tail = "\n MQCB      : MQCBT_*\n\n";
    // Must stay fatal: with a shorter text the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Both totals cover the whole text, so adding or removing a help line means changing this
    // number, and a new blank line the next one too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 130);
    EXPECT_EQ(count_of(text, "\n\n"), 16);
    EXPECT_NE(text.find("\n-x   : ConnectionName (e.g. -x \"mqhost(1414)\")\n"), std::string::npos);
    EXPECT_NE(text.find("\n-ff : Invoke fflush() each time\n\nPlatform-specific options :\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n-ao  : ApplOriginData\nMQMD Version 2 fields :\n"), std::string::npos);
    EXPECT_NE(text.find("\n-dq  : DynamicQName(for receive queue, e.g. \"DQ*\", \"*\" or 33bytes full name)\n"),
              std::string::npos);
    // Without a percent sign the text prints the same whether it is passed as a format or as an
    // argument.
    EXPECT_EQ(text.find('%'), std::string::npos);
}

// (result code, expected start of standard output after the usage text, ends run)
struct ResultCase {
    int code;
    // The complete remainder for the first two codes, but only its beginning for
    // PARSE_VERSION_ALL.
    const char *afterUsage;
    int ends;
};

const ResultCase RESULT_CASES[] = {
    {PARSE_USAGE, "", 1},
    {PARSE_VERSION, "version 1.4.2.11 2024.04.05\nlibrary version 1.0.0.2 2024.04.05\n", 1},
    {PARSE_VERSION_ALL, "version 1.4.2.11 2024.04.05\nlibrary version 1.0.0.2 2024.04.05\n\nMQMD_VERSION_1\n", 1},
};

TEST(ParseResultHandling, UsageAndVersionTexts)
{
    for (const ResultCase &c : RESULT_CASES) {
        SCOPED_TRACE(c.code);
        ParseResult result{c.code, nullptr};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int ends = parse_result_ends_run(&result);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(err, "");
        // Fatal because the substr below relies on the output being at least as long as the usage
        // text.
        ASSERT_EQ(out.rfind(CMD_LINE, 0), 0u);
        std::string rest = out.substr(strlen(CMD_LINE));
        // The name listing is long, so only its start is compared here; ListingOfEveryName checks
        // its end.
        if (c.code == PARSE_VERSION_ALL)
            EXPECT_EQ(rest.rfind(c.afterUsage, 0), 0u);
        else
            EXPECT_EQ(rest, c.afterUsage);
    }
}

TEST(ParseResultHandling, ListingOfEveryName)
{
    ParseResult result{PARSE_VERSION_ALL, nullptr};
    testing::internal::CaptureStdout();
    parse_result_ends_run(&result);
    std::string out = testing::internal::GetCapturedStdout();
    // The newlines on both sides restrict the match to whole lines, so a longer name with the same
    // beginning is not counted. This name is expected twice in the listing.
    EXPECT_EQ(count_of(out, "\nMQIA_ACCOUNTING_Q\n"), 2);
    const std::string tail = "MQCA_REPOSITORY_NAME\nMQCA_REPOSITORY_NAMELIST\n\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // EventHandler can be named on the command line, yet it must not show up among the listed
    // constants; the same goes for TRUE.
    EXPECT_EQ(out.find("\nEventHandler\n"), std::string::npos);
    EXPECT_EQ(out.find("\nTRUE\n"), std::string::npos);
}

// A failed parse ends the run but adds no output of its own, while the two modes return 0 so that
// the caller carries on.
TEST(ParseResultHandling, FailureAndModesPrintNothing)
{
    const ParseResult results[] = {{PARSE_FAILED, nullptr}, {PARSE_PAIRED, nullptr}, {PARSE_SINGLE, nullptr}};
    // Matched to results by index; the loop bound of 3 has to follow both arrays.
    const int ends[] = {1, 0, 0};
    for (size_t i = 0; i < 3; i++) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse_result_ends_run(&results[i]), ends[i]);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

struct ApiCase {
    const char *name;
    // 0 means the name is accepted, 1 that it is refused.
    int expected;
};

// The refused rows are near misses: another case, a missing letter, a trailing blank, an empty
// text and a null pointer. They show that the comparison is exact and covers the full length.
const ApiCase API_CASES[] = {
    {"MQCONNX", 0}, {"MQCONN", 0}, {"MQOPEN", 0}, {"MQPUT", 0}, {"MQGET", 0}, {"MQCLOSE", 0},
    {"MQCMIT", 0}, {"MQBACK", 0}, {"MQDISC", 0}, {"MQINQ", 0}, {"MQSET", 0}, {"MQCRTMH", 0},
    {"MQDLTMH", 0}, {"MQSETMP", 0}, {"MQINQMP", 0}, {"MQCB", 0},
    {"BEGINTRANSACTION", 0}, {"ENDTRANSACTION", 0}, {"ABORTTRANSACTION", 0},
    {"RESUMETRANSACTION", 0}, {"PUT_BEGINTRANSACTION", 0}, {"PUT_ENDTRANSACTION", 0},
    {"PUT_ABORTTRANSACTION", 0}, {"PUT_RESUMETRANSACTION", 0},
    {"MQPUT1", 1}, {"mqput", 1}, {"MQPU", 1}, {"MQPUT ", 1}, {"", 1}, {"MQCTL", 1}, {nullptr, 1},
};

TEST(ApiNames, CheckApiName)
{
    for (const ApiCase &c : API_CASES) {
        // The last row has no name, so the trace label is replaced by a readable text.
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(checkAPIname(c.name), c.expected);
    }
}

} // namespace
