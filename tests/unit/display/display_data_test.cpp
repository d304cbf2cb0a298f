// Message data display: the text/raw/hex conversion, the put lines with their display-size
// limit, raw output and the number line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/display/display_test_support.h"

namespace {

// Converts bytes with cnvrtmsg into a buffer of exactly 2 * len + 3 bytes.
std::string convert(const std::string& bytes, int len, int mode, int avail = -1)
{
    // This is the largest size hex mode needs, "0x" plus two digits a byte plus the terminator: 2
    // bytes take 7. An exact size leaves no slack for a longer result.
    std::vector<char> out(2 * static_cast<size_t>(len) + 3, '#');
    cnvrtmsg(reinterpret_cast<const MQBYTE*>(bytes.data()), out.data(), len, mode, avail);
    // Reads up to the first zero byte, so raw data with zeros inside cannot be checked through
    // this helper; RawKeepsZeroBytesAndTerminates looks at the buffer itself.
    return std::string(out.data());
}

struct ConvertCase {
    const char* name;
    const char* locale;
    std::string bytes;
    // How many bytes to show, which may be fewer than bytes holds.
    int len;
    // How many bytes may be looked at, -1 when not told. With len 2 and avail 4 a character that
    // starts before the cut is completed from the bytes behind it; with -1 its first byte becomes
    // a dot.
    int avail;
    int mode;
    std::string expected;
};

TEST(Cnvrtmsg, ConvertsEachModeAsItsTableSays)
{
    const ConvertCase cases[] = {
        {"printable text", "C", "hello", 5, -1, DISPLAY_TEXT, "hello"},
        {"control bytes become dots", "C", std::string("a\tb\0c\x7f", 6), 6, -1, DISPLAY_TEXT,
         "a.b.c."},
        {"CR and LF stay", "C", "a\r\nb", 4, -1, DISPLAY_TEXT, "a\r\nb"},
        {"high bytes in C locale", "C", "\xC3\xA9", 2, -1, DISPLAY_TEXT, ".."},
        {"empty text", "C", "", 0, -1, DISPLAY_TEXT, ""},
        {"hex", "C", "\x0A\xFF", 2, -1, DISPLAY_HEX, "0x0AFF"},
        {"hex of nothing is empty", "C", "", 0, -1, DISPLAY_HEX, ""},
        {"hex of a cut", "C", "hello", 2, -1, DISPLAY_HEX, "0x6865"},
        {"raw", "C", "a\tb", 3, -1, DISPLAY_RAW, "a\tb"},
        {"utf-8 character whole", "C.UTF-8", "a\xC3\xA9z", 4, -1, DISPLAY_TEXT, "a\xC3\xA9z"},
        {"utf-8 three bytes", "C.UTF-8", "\xE2\x82\xAC!", 4, -1, DISPLAY_TEXT, "\xE2\x82\xAC!"},
        {"utf-8 completed past the cut", "C.UTF-8", "a\xE2\x82\xAC", 2, 4, DISPLAY_TEXT,
         "a\xE2\x82\xAC"},
        {"utf-8 cut without more bytes", "C.UTF-8", "a\xE2\x82\xAC", 2, -1, DISPLAY_TEXT, "a."},
        {"utf-8 truncated at the end", "C.UTF-8", "a\xE2\x82", 3, 3, DISPLAY_TEXT, "a.."},
        {"invalid utf-8 byte", "C.UTF-8", "\xFF" "a", 2, -1, DISPLAY_TEXT, ".a"},
        {"utf-8 control bytes", "C.UTF-8", "\x01\n", 2, -1, DISPLAY_TEXT, ".\n"},
    };
    for (const ConvertCase& c : cases) {
        // The locale decides what a high byte means: C3 A9 is two dots in "C" but one character in
        // "C.UTF-8".
        LocaleScope locale(c.locale);
        // Without the locale the expected texts would not apply, so the test stops here.
        ASSERT_TRUE(locale.ok()) << c.locale;
        EXPECT_EQ(convert(c.bytes, c.len, c.mode, c.avail), c.expected) << c.name;
    }
}

TEST(Cnvrtmsg, RawKeepsZeroBytesAndTerminates)
{
    const MQBYTE src[] = {'a', 0, 'b'};
    char out[9];
    std::memset(out, '#', sizeof out);
    cnvrtmsg(src, out, 3, DISPLAY_RAW);
    // Compared over four bytes by length, because the text has a zero inside: three data bytes,
    // then the terminator.
    EXPECT_EQ(std::string(out, 4), std::string("a\0b\0", 4));
}

struct PutLineCase {
    const char* name;
    int kind;
    std::string data;
    // Limits the bytes shown, not the length printed: ten bytes with a limit of 4 print "length:
    // 10" and "0123". 0 shows no data and -1 shows all of it.
    int displaySize;
    bool hex;
    // Printed for logical messages and segments; the plain message line leaves it out.
    int partNo;
    // Counted from zero and printed one higher, so 0 shows as "1:". With -1 the number and its
    // colon are left out.
    int number;
    std::string expected;
};

TEST(DspMessage, PrintsEachLineKindWithTheDisplaySize)
{
    const PutLineCase cases[] = {
        {"whole message", DSP_MESSAGE, "hello", 128, false, 0, 0,
         "[TS] 1: message length: 5 put message: hello\n"},
        {"no number", DSP_MESSAGE, "hello", 128, false, 0, -1,
         "[TS] message length: 5 put message: hello\n"},
        {"zero length", DSP_MESSAGE, "", 128, false, 0, 4,
         "[TS] 5: message length: 0 put message: \n"},
        {"cut to -ds", DSP_MESSAGE, "0123456789", 4, false, 0, 0,
         "[TS] 1: message length: 10 put message: 0123\n"},
        {"-ds 0", DSP_MESSAGE, "0123456789", 0, false, 0, 0,
         "[TS] 1: message length: 10 put message: \n"},
        {"-ds all", DSP_MESSAGE, std::string(200, 'x'), -1, false, 0, 0,
         "[TS] 1: message length: 200 put message: " + std::string(200, 'x') + "\n"},
        {"default -ds cuts at 128", DSP_MESSAGE, std::string(130, 'y'), 128, false, 0, 1,
         "[TS] 2: message length: 130 put message: " + std::string(128, 'y') + "\n"},
        {"-mx shows hex", DSP_MESSAGE, "\x0A\xFF", 128, true, 0, 0,
         "[TS] 1: message length: 2 put message: 0x0AFF\n"},
        {"-mx cut to -ds", DSP_MESSAGE, "\x01\x02\x03", 2, true, 0, 0,
         "[TS] 1: message length: 3 put message: 0x0102\n"},
        {"text shows control bytes as dots", DSP_MESSAGE, "a\tb", 128, false, 0, 0,
         "[TS] 1: message length: 3 put message: a.b\n"},
        {"logical message", DSP_LOGICAL, "abc", 128, false, 2, 6,
         "[TS] 7: logical message: 2 length: 3 put message: abc\n"},
        {"segment", DSP_SEGMENT, "abcdef", 3, false, 4, 0,
         "[TS] 1: segment: 4 length: 6 put message: abc\n"},
    };
    for (const PutLineCase& c : cases) {
        ArgParam b = display_block();
        b.displaySize = c.displaySize;
        // Only a set or null pointer matters in these cases: the same text is used for each hex
        // case, while the digits printed come from the data.
        b.messageHex = c.hex ? "0AFF" : nullptr;
        // Starts at a value that is not expected, so a call that never sets it is noticed.
        int rc = -1;
        DisplayOutput o = capture_display([&] {
            rc = dsp_message(&b, reinterpret_cast<const MQBYTE*>(c.data.data()),
                             static_cast<int>(c.data.size()), c.kind, c.partNo, c.number);
        });
        EXPECT_EQ(rc, 0) << c.name;
        // The stamp holds the current time, so it is replaced by [TS] before the comparison.
        EXPECT_EQ(mask_stamp(o.out), c.expected) << c.name;
        EXPECT_EQ(o.err, "") << c.name;
    }
}

// This kind prints the input file's name in place of data, so it is called with a null buffer and
// length -1.
TEST(DspMessage, PutFromFileLine)
{
    ArgParam b = display_block();
    b.inputFile = "data/in.txt";
    DisplayOutput o = capture_display([&] { dsp_message(&b, nullptr, -1, DSP_PUT_FROM_FILE, -1, 2); });
    EXPECT_EQ(mask_stamp(o.out), "[TS] 3: put from: data/in.txt\n");
}

TEST(DspMessage, StampShowsTheThreadInThreadedRuns)
{
    ArgParam b = display_block();
    b.threadCount = 2;
    b.threadNo = 7;
    std::string out = stdout_of([&] {
        dsp_message(&b, reinterpret_cast<const MQBYTE*>("x"), 1, DSP_MESSAGE, 0, 0);
    });
    // Looked for in the unmasked output, because mask_stamp replaces the whole stamp, thread
    // number included, as the next check shows.
    EXPECT_NE(out.find(" tid=7] 1: message length: 1 put message: x\n"), std::string::npos)
        << out;
    EXPECT_EQ(mask_stamp(out), "[TS] 1: message length: 1 put message: x\n");
}

// With raw output style the line goes to standard error, which keeps it from mixing with message
// bytes on standard output.
TEST(DspMessage, RawOutputStyleKeepsStandardOutputClean)
{
    ArgParam b = display_block();
    b.outputStyle = DISPLAY_RAW;
    DisplayOutput o = capture_display([&] {
        dsp_message(&b, reinterpret_cast<const MQBYTE*>("hi"), 2, DSP_MESSAGE, 0, 0);
    });
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(mask_stamp(o.err), "[TS] 1: message length: 2 put message: hi\n");
}

TEST(DspMessage, MultibyteCharacterAtTheCutIsShownWhole)
{
    LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    ArgParam b = display_block();
    // The cut falls after "a" and the first of the three bytes of the next character. The
    // character is shown whole, so four bytes appear, and "b" is still left out.
    b.displaySize = 2;
    std::string data = "a\xE2\x82\xAC" "b";
    std::string out = stdout_of([&] {
        dsp_message(&b, reinterpret_cast<const MQBYTE*>(data.data()), 5, DSP_MESSAGE, 0, 0);
    });
    EXPECT_EQ(mask_stamp(out), "[TS] 1: message length: 5 put message: a\xE2\x82\xAC\n");
}

// A run starts in the "C" locale; the text displays switch to the locale the environment names
// before they look at the bytes, so UTF-8 text shows as such under a UTF-8 environment.
TEST(TextDisplays, TakeTheLocaleTheEnvironmentNames)
{
    const std::string text = "a\xC3\xA9z";
    const MQBYTE* bytes = reinterpret_cast<const MQBYTE*>(text.data());
    const struct {
        const char* locale;
        std::string converted;
    } cases[] = {
        {"C.UTF-8", "a\xC3\xA9z"},
        {"C", "a..z"},
    };
    for (const auto& c : cases) {
        {
            // Each display gets a fresh environment scope, so it has to take up the locale itself
            // and cannot pass by using what the display before it had set.
            EnvironmentLocale env(c.locale);
            ASSERT_TRUE(env.ok()) << c.locale;
            EXPECT_EQ(convert(text, 4, DISPLAY_TEXT), c.converted) << c.locale;
        }
        {
            EnvironmentLocale env(c.locale);
            EXPECT_EQ(stdout_of([&] { printEachMode(bytes, 4, DISPLAY_TEXT); }), c.converted)
                << c.locale;
        }
        {
            EnvironmentLocale env(c.locale);
            ArgParam b = display_block();
            std::string out = stdout_of([&] { dsp_message(&b, bytes, 4, DSP_MESSAGE, 0, 0); });
            EXPECT_EQ(mask_stamp(out), "[TS] 1: message length: 4 put message: " +
                                           c.converted + "\n")
                << c.locale;
        }
    }
}

TEST(DspMessage, UnknownKindPrintsNothingAndFails)
{
    ArgParam b = display_block();
    // Starts at the success value, so the 1 below can only come from the call.
    int rc = 0;
    DisplayOutput o = capture_display([&] {
        rc = dsp_message(&b, reinterpret_cast<const MQBYTE*>("x"), 1, 9, 0, 0);
    });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(o.out, "");
}

TEST(PrintRaw, WritesTheBytesUnchanged)
{
    const MQBYTE bytes[] = {'a', 0, '\n', 0xFF};
    // The expected text needs its length given, as it holds a zero byte; the newline and FF must
    // also come through as they are.
    EXPECT_EQ(stdout_of([&] { printRaw(bytes, 4); }), std::string("a\0\n\xFF", 4));
    EXPECT_EQ(stdout_of([&] { printRaw(bytes, 0); }), "");
}

TEST(PrintMessageNumber, AddsTheMsgTokenFromGetOptionsVersion3)
{
    ArgParam b = display_block();
    // Multiples of 17 give bytes with two equal hex digits, 00, 11, 22 up to FF (15 * 17 = 255),
    // so a byte that is lost or out of place shows at once.
    for (int i = 0; i < 16; i++)
        b.gmo.MsgToken[i] = static_cast<MQBYTE>(i * 17);
    // The token is already filled in, so the version alone decides whether it is printed. The
    // number is printed as given, 3 as 3, while dsp_message adds one.
    b.gmo.Version = MQGMO_VERSION_2;
    EXPECT_EQ(stdout_of([&] { printMessageNumber(&b, 3); }), "message number: 3\n");
    b.gmo.Version = MQGMO_VERSION_3;
    EXPECT_EQ(stdout_of([&] { printMessageNumber(&b, 12); }),
              "message number: 12 MsgToken[0x00112233445566778899AABBCCDDEEFF]\n");
}

// The zero byte tells the modes apart: a dot in text, 00 in hex and the byte itself in raw. No
// mode adds a newline.
TEST(PrintEachMode, PrintsInTheGivenMode)
{
    const MQBYTE bytes[] = {'Q', '1', 0, ' '};
    EXPECT_EQ(stdout_of([&] { printEachMode(bytes, 4, DISPLAY_TEXT); }), "Q1. ");
    EXPECT_EQ(stdout_of([&] { printEachMode(bytes, 4, DISPLAY_HEX); }), "0x51310020");
    EXPECT_EQ(stdout_of([&] { printEachMode(bytes, 4, DISPLAY_RAW); }), std::string("Q1\0 ", 4));
}

} // namespace
