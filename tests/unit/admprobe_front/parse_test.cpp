// What GetArgParam stores in `app` for accepted command lines: command type, word bits, the
// selection list, numbers read as atoi/atof read them, and the security parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/unit/admprobe_front/parse_support.h"

namespace {

// Each test passes a word list to parse_words, which resets the global app before parsing, and
// then reads the fields of app. The parse result is asserted first, so a refused command line ends
// the test before its fields are compared. Since every parse overwrites app, the checks for one
// command line stand before the next call.
TEST(AdmprobeParse, CommandWordAnywhereAndLaterCommandWordsAreSelections)
{
    // chs is the first command word, so it sets the type; que comes later and joins the
    // selections, which keep their order and case.
    ASSERT_EQ(parse_words({"SUBSTATE", "-qm", "QM", "chs", "MCASTAT", "que"}), 0);
    EXPECT_EQ(app.cmdType, CMD_CHS);
    EXPECT_STREQ(app.selectList, ":SUBSTATE:MCASTAT:que:");
    EXPECT_STREQ(app.qmName, "QM");
}

TEST(AdmprobeParse, CommandWordsSetBitsAndAllIsNotASelection)
{
    ASSERT_EQ(parse_words({"stp", "-qm", "QM", "-c", "C", "force", "term", "inact", "all"}), 0);
    EXPECT_EQ(app.wordFlags, WORD_FORCE | WORD_TERM | WORD_INACT | WORD_ALL);
    // A single colon is the empty list: C went to -c and the other words only set bits.
    EXPECT_STREQ(app.selectList, ":");
    // ALL and Saved, written with capitals, set no bits here and are stored as selections.
    ASSERT_EQ(parse_words({"que", "-qm", "QM", "ALL", "Saved"}), 0);
    EXPECT_EQ(app.wordFlags, 0);
    EXPECT_STREQ(app.selectList, ":ALL:Saved:");
}

TEST(AdmprobeParse, SelectionListNeverExceeds255Characters)
{
    std::vector<std::string> words = {"que", "-qm", "QM"};
    const std::string big(250, 'A');
    words.push_back(big);     // fits: 1 + 250 + 1 = 252
    words.push_back("BCD");   // 3 + 1 < 256 - 252 is false: dropped
    words.push_back("EF");    // 2 + 1 < 4: fits, 255 characters
    words.push_back("G");     // no room left
    // Words that don't fit are dropped without making the parse fail.
    ASSERT_EQ(parse_words(words), 0);
    // 1 + 250 + 1 + 2 + 1 = 255, which leaves one byte of 256 for the terminating null.
    EXPECT_EQ(std::strlen(app.selectList), 255u);
    EXPECT_EQ(std::string(app.selectList), ":" + big + ":EF:");
}

TEST(AdmprobeParse, NumbersAndRepeats)
{
    struct Case {
        std::vector<std::string> words;
        int repeatCount;
        double interval;
        int waitSecs;
    };
    // An interval without -rc gives a repeat count of -1, while an explicit -rc wins. Text after
    // the digits is ignored, so "3x" gives 3, and "x" gives 0 instead of the default wait of 10.
    const std::vector<Case> cases = {
        {{"que", "-qm", "QM"}, 0, 0.0, 10},
        {{"que", "-qm", "QM", "-rc", "3"}, 3, 0.0, 10},
        {{"que", "-qm", "QM", "-rc", "3x"}, 3, 0.0, 10},
        {{"que", "-qm", "QM", "-rc", "-4"}, -4, 0.0, 10},
        {{"que", "-qm", "QM", "-i", "0.5"}, -1, 0.5, 10},
        {{"que", "-qm", "QM", "-i", "0.5", "-rc", "3"}, 3, 0.5, 10},
        {{"que", "-qm", "QM", "-i", "-1"}, -1, -1.0, 10},
        {{"que", "-qm", "QM", "-wi", "3"}, 0, 0.0, 3},
        {{"que", "-qm", "QM", "-wi", "x"}, 0, 0.0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(parse_words(c.words), 0);
        EXPECT_EQ(app.repeatCount, c.repeatCount);
        EXPECT_DOUBLE_EQ(app.interval, c.interval);
        EXPECT_EQ(app.waitSecs, c.waitSecs);
    }
    ASSERT_EQ(parse_words({"ping", "-qm", "QM", "-c", "C", "-l", "16"}), 0);
    EXPECT_EQ(app.pingLen, 16);
    ASSERT_EQ(parse_words({"ping", "-qm", "QM", "-c", "C", "-l", "32768"}), 0);
    EXPECT_EQ(app.pingLen, 32768);
    ASSERT_EQ(parse_words({"rst", "-qm", "QM", "-c", "C", "-n", "999999999"}), 0);
    EXPECT_EQ(app.seqNo, 999999999);
}

TEST(AdmprobeParse, FlagsAndSecurityParameters)
{
    ASSERT_EQ(parse_words({"qmgr", "-t", "-ff", "-qm", "QM", "-cu", "alice", "-cp", "pw12"}), 0);
    EXPECT_EQ(app.showTime, 1);
    EXPECT_EQ(app.flushEach, 1);
    EXPECT_EQ(app.csp.AuthenticationType, MQCSP_AUTH_USER_ID_AND_PWD);
    // The pointers are compared by address: the security parameters refer to the strings app
    // already holds, with lengths that leave out the null.
    EXPECT_EQ(app.csp.CSPUserIdPtr, app.userId);
    EXPECT_EQ(app.csp.CSPUserIdLength, 5);
    EXPECT_EQ(app.csp.CSPPasswordPtr, app.password);
    EXPECT_EQ(app.csp.CSPPasswordLength, 4);
    EXPECT_EQ(app.csp.Version, MQCSP_VERSION_1);
    // -cp alone fills the password but leaves the authentication type.
    ASSERT_EQ(parse_words({"qmgr", "-qm", "QM", "-cp", "pw"}), 0);
    // The type set by the previous command line is gone because parse_words initialises app again.
    EXPECT_EQ(app.csp.AuthenticationType, MQCSP_AUTH_NONE);
    EXPECT_EQ(app.csp.CSPPasswordLength, 2);
}

TEST(AdmprobeParse, ValuesPointIntoTheArguments)
{
    // 2048 and 48 characters are the longest values -s and -qm take, so the limits themselves are
    // accepted.
    const std::string longest(2048, 's');
    ASSERT_EQ(parse_words({"mqsc", "-qm", std::string(48, 'M'), "-s", longest}), 0);
    EXPECT_EQ(std::string(app.mqscText), longest);
    EXPECT_EQ(app.mqscFile, nullptr);
    EXPECT_EQ(app.cmdType, CMD_MQSC);
}

} // namespace
