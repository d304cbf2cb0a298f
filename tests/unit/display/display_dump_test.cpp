// The hexadecimal dump: exact layout for short, full, long and odd lengths, the text column,
// the blank line after every 60 lines, and multibyte characters in a UTF-8 locale.
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/display/display_test_support.h"

namespace {

// Fills out the hex column, which is 39 wide: 32 digits and 7 spaces between the groups. Five
// bytes take 12 of these, so 27 blanks follow.
std::string blanks(size_t n)
{
    return std::string(n, ' ');
}

// Dumps all the bytes; total changes only the length printed at the top, and a negative value
// stands for the real length.
std::string dump_of(const std::string& bytes, int total = -1)
{
    int len = static_cast<int>(bytes.size());
    return stdout_of([&] {
        printDumpFormat(reinterpret_cast<const MQBYTE*>(bytes.data()), total < 0 ? len : total,
                        len);
    });
}

struct DumpCase {
    const char* name;
    const char* locale;
    // A string and not a char pointer, since the data may hold zero bytes.
    std::string bytes;
    std::string expected;
};

TEST(DumpFormat, ExactLayout)
{
    // In a UTF-8 locale ten more blanks stand between the hex and text columns, as room for a
    // character that runs past column 16. Three bytes at column 15 put 18 bytes on the line, use 4
    // of those blanks for digits and leave 6. The next line then starts at offset 12 hex, with the
    // two columns already used left blank in both parts. Two bytes there carry one column, so that
    // line starts at 11 hex.
    const DumpCase cases[] = {
        {"empty", "C", "", "data length: 0\n"},
        {"twelve bytes", "C", "Hello World!",
         "data length: 12\n"
         "00000000:  4865 6C6C 6F20 576F 726C 6421           'Hello World!    '\n"},
        {"one byte", "C", "A",
         "data length: 1\n00000000:  41" + blanks(37) + " 'A" + blanks(15) + "'\n"},
        {"odd length five", "C", "hello",
         "data length: 5\n00000000:  6865 6C6C 6F" + blanks(27) + " 'hello" + blanks(11) +
             "'\n"},
        {"full line", "C", "0123456789ABCDEF",
         "data length: 16\n"
         "00000000:  3031 3233 3435 3637 3839 4142 4344 4546 '0123456789ABCDEF'\n"},
        {"seventeen bytes", "C", "0123456789ABCDEFG",
         "data length: 17\n"
         "00000000:  3031 3233 3435 3637 3839 4142 4344 4546 '0123456789ABCDEF'\n"
         "00000010:  47" + blanks(37) + " 'G" + blanks(15) + "'\n"},
        {"unprintable bytes", "C", std::string("a\0\n\x7f\xC3", 5),
         "data length: 5\n00000000:  6100 0A7F C3" + blanks(27) + " 'a...." + blanks(11) +
             "'\n"},
        {"utf-8 pads the text column", "C.UTF-8", "Hello World!",
         "data length: 12\n"
         "00000000:  4865 6C6C 6F20 576F 726C 6421" + blanks(10) + blanks(10) +
             " 'Hello World!    '\n"},
        {"utf-8 character inside a line", "C.UTF-8", "a\xC3\xA9z",
         "data length: 4\n00000000:  61C3 A97A" + blanks(30) + blanks(10) + " 'a\xC3\xA9z" +
             blanks(12) + "'\n"},
        {"utf-8 three bytes at column 15", "C.UTF-8",
         std::string(15, 'a') + "\xE2\x82\xAC" "bc",
         "data length: 20\n"
         "00000000:  6161 6161 6161 6161 6161 6161 6161 61E282AC" + blanks(6) + " '" +
             std::string(15, 'a') + "\xE2\x82\xAC'\n"
         "00000012: " + blanks(5) + " 6263" + blanks(30) + blanks(10) + " '  bc" + blanks(12) +
             "'\n"},
        {"utf-8 two bytes at column 15 carry one column", "C.UTF-8",
         std::string(15, 'a') + "\xC3\xA9" "bcd",
         "data length: 20\n"
         "00000000:  6161 6161 6161 6161 6161 6161 6161 61C3A9" + blanks(8) + " '" +
             std::string(15, 'a') + "\xC3\xA9'\n"
         "00000011: " + blanks(3) + "62 6364" + blanks(30) + blanks(10) + " ' bcd" +
             blanks(12) + "'\n"},
        {"utf-8 character cut by the end of the data", "C.UTF-8", "ab\xE2\x82",
         "data length: 4\n00000000:  6162 E282" + blanks(30) + blanks(10) + " 'ab.." +
             blanks(12) + "'\n"},
    };
    for (const DumpCase& c : cases) {
        // Set anew for each case, because the locale changes both the text column and the spacing
        // before it.
        LocaleScope locale(c.locale);
        ASSERT_TRUE(locale.ok()) << c.locale;
        EXPECT_EQ(dump_of(c.bytes), c.expected) << c.name;
    }
}

// The dump takes the locale the environment names on every call, whatever the process
// locale was before it.
TEST(DumpFormat, TakesTheLocaleTheEnvironmentNames)
{
    const std::string data = "a\xC3\xA9z";
    const struct {
        const char* locale;
        std::string expected;
    } cases[] = {
        {"C.UTF-8", "data length: 4\n00000000:  61C3 A97A" + blanks(30) + blanks(10) +
                        " 'a\xC3\xA9z" + blanks(12) + "'\n"},
        {"C", "data length: 4\n00000000:  61C3 A97A" + blanks(30) + " 'a..z" + blanks(12) +
                  "'\n"},
    };
    for (const auto& c : cases) {
        // Only the environment's locale differs between the two runs. The bytes C3 A9 show as one
        // character in the first and as two dots in the second, and the ten extra blanks come and
        // go with it.
        EnvironmentLocale env(c.locale);
        ASSERT_TRUE(env.ok()) << c.locale;
        EXPECT_EQ(dump_of(data), c.expected) << c.locale;
    }
}

// The first number is the message's full length and the second how much of it to dump: 5000 is
// printed, but only "ab" appears, on a single line.
TEST(DumpFormat, TotalLengthIsShownWhileOnlyTheDumpLengthIsDumped)
{
    std::string out = stdout_of([] {
        printDumpFormat(reinterpret_cast<const MQBYTE*>("abcdef"), 5000, 2);
    });
    EXPECT_EQ(out, "data length: 5000\n00000000:  6162" + blanks(35) + " 'ab" + blanks(14) +
                       "'\n");
}

TEST(DumpFormat, BlankLineAfterEverySixtyLines)
{
    LocaleScope locale("C");
    // 60 lines of 16 bytes, 960 in all, so the dump ends exactly where a blank line is due.
    std::string sixty(60 * 16, 'x');
    std::string out = stdout_of([&] { dumpmsg(reinterpret_cast<const MQBYTE*>(sixty.data()), 960); });
    // The blank line holds one space, and it is written even when no data follows.
    EXPECT_EQ(out.substr(out.size() - 4), "'\n \n");
    // find returns the first match, so a match at the very end proves there is no earlier blank
    // line.
    EXPECT_EQ(out.find("\n \n"), out.size() - 3);

    // 977 bytes make 61 full lines and one line with a single byte, which puts data on both sides
    // of the gap.
    std::string more(61 * 16 + 1, 'y');
    out = stdout_of([&] { dumpmsg(reinterpret_cast<const MQBYTE*>(more.data()), 977); });
    // 60 lines cover 960 bytes, 3C0 in hex, so the first line after the gap must carry that
    // offset: the blank line does not count as data.
    size_t gap = out.find("'\n \n000003C0:  7979 ");
    ASSERT_NE(gap, std::string::npos);
    // gap points at the closing quote, so the blank line's match starts one further on; being the
    // first match, it shows that no gap came earlier.
    EXPECT_EQ(out.find("\n \n"), gap + 1);
    EXPECT_NE(out.find("\n000003D0:  79" + blanks(37) + " 'y"), std::string::npos);
    EXPECT_EQ(out.back(), '\n');
}

TEST(DumpFormat, OffsetsCountEveryLine)
{
    std::string data(40, 'z');
    std::string out = stdout_of([&] { dumpmsg(reinterpret_cast<const MQBYTE*>(data.data()), 40); });
    // dumpmsg prints no length line: its output begins with a newline and the first offset.
    EXPECT_EQ(out.find("\n00000000: "), 0u);
    EXPECT_NE(out.find("\n00000010: "), std::string::npos);
    // 40 bytes are two full lines and 8 bytes more, so the third line has four groups and no line
    // starts at 30 hex.
    EXPECT_NE(out.find("\n00000020:  7A7A 7A7A 7A7A 7A7A"), std::string::npos);
    EXPECT_EQ(out.find("\n00000030: "), std::string::npos);
}

} // namespace
