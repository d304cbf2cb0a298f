// Option value grammars: decimal numbers, 12-bit encodings, CCSIDs, table names and
// hexadecimal byte strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>

#include "msgprobe/params/const_args.h"

namespace {

// Runs fn with standard output and standard error captured into *out and *err.
template <typename Fn>
auto captured(std::string *out, std::string *err, Fn fn)
{
    // Both streams are redirected before fn runs and released after it. The calls must stay
    // paired, because Google Test aborts when a stream is captured again while its capture is
    // still open.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The result is held in a variable because the captures end only after fn has returned. Its
    // type is deduced, so fn may return an int or a table pointer but not void.
    auto result = fn();
    fflush(stdout);
    fflush(stderr);
    *err = testing::internal::GetCapturedStderr();
    *out = testing::internal::GetCapturedStdout();
    return result;
}

TEST(ValueGrammar, DecimalNumbers)
{
    // Reading skips leading blanks, takes one sign and stops at the first character that is no
    // decimal digit: "12 34" gives 12, and "0x10" gives 0 because only the 0 before the x is read.
    // Text without digits gives 0 as well, so the result alone cannot tell "abc" from "0".
    const struct {
        const char *text;
        MQLONG value;
    } cases[] = {
        {"42", 42}, {"  42", 42}, {"\t-7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0},
        {"0x10", 0}, {"12 34", 12}, {"-", 0}, {"2147483647", 2147483647},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << '"' << c.text << '"';
}

struct EncodingCase {
    const char *option;
    const char *value;
    int rc;
    MQLONG result;    // when rc is 0
    const char *err;  // standard error
};

TEST(ValueGrammar, Encodings)
{
    // Hexadecimal needs exactly three digits: 0x222 is 2*256 + 2*16 + 2 = 546. Names are split at
    // colons, empty pieces are skipped and unknown names add nothing, so the names worth 1 and 256
    // give 257. The last row is 4294967296 + 546, which would pass as 546 if it wrapped.
    const EncodingCase cases[] = {
        {"-re", "0x222", 0, 546, ""},
        {"-ec", "0x111", 0, 273, ""},
        {"-pe", "0xfff", 0, 4095, ""},
        {"-re", "MQENC_NATIVE:unknown", 0, 546, ""},
        {"-re", "MQENC_INTEGER_NORMAL:MQENC_FLOAT_IEEE_NORMAL", 0, 257, ""},
        {"-pe", "MQENC_INTEGER_REVERSED::MQENC_DECIMAL_REVERSED:", 0, 2 + 32, ""},
        {"-re", "MQENC_", 0, 0, ""},
        {"-re", "546", 0, 546, ""},
        {"-ec", "  17", 0, 17, ""},
        // -ec takes no names: the value is a decimal number without digits.
        {"-ec", "MQENC_NATIVE", 0, 0, ""},
        {"-re", "0x1111", 1, 0,
         "MQRFH2.Encoding parameter allows 12bit only like 0xfff. - \"0x1111\"(-re)\n"},
        {"-ec", "0x11", 1, 0, "Encoding parameter allows 12bit only like 0xfff. - \"0x11\"(-ec)\n"},
        // A notation of the right length must still be hexadecimal, and every option names a
        // refused value (strtol would stop quietly at the first other character).
        {"-pe", "0x1", 1, 0,
         "MQIMPO.RequestedEncoding parameter allows 12bit only like 0xfff. - \"0x1\"(-pe)\n"},
        {"-pe", "0x1111", 1, 0,
         "MQIMPO.RequestedEncoding parameter allows 12bit only like 0xfff. - \"0x1111\"(-pe)\n"},
        {"-ec", "0xzzz", 1, 0, "Encoding parameter allows 12bit only like 0xfff. - \"0xzzz\"(-ec)\n"},
        {"-ec", "0x2Z2", 1, 0, "Encoding parameter allows 12bit only like 0xfff. - \"0x2Z2\"(-ec)\n"},
        {"-re", "0x22 ", 1, 0,
         "MQRFH2.Encoding parameter allows 12bit only like 0xfff. - \"0x22 \"(-re)\n"},
        {"-ec", "0xAbC", 0, 0xABC, ""},
        // A decimal value beyond 32 bits is refused rather than wrapped.
        {"-ec", "4294967842", 1, 0,
         "Encoding parameter allows 12bit only like 0xfff. - \"4294967842\"(-ec)\n"},
    };
    for (const EncodingCase &c : cases) {
        std::string out, err;
        // No row expects -99, so a success that stores nothing fails the comparison below.
        MQLONG value = -99;
        int rc = captured(&out, &err, [&] { return parseEncoding(c.value, c.option, &value); });
        EXPECT_EQ(rc, c.rc) << c.option << ' ' << c.value;
        if (c.rc == 0) {
            EXPECT_EQ(value, c.result) << c.option << ' ' << c.value;
        }
        // The option selects the field named in the message, so the same fault reads differently
        // for -re, -pe and -ec.
        EXPECT_EQ(err, c.err) << c.option << ' ' << c.value;
        EXPECT_EQ(out, "") << c.option << ' ' << c.value;
    }
}

TEST(ValueGrammar, NumbersInRange)
{
    // Both limits belong to the range: "1" passes with min 1. 4294967298 is 2^32 + 2 and would
    // become 2 if cut to 32 bits; the row of nines exceeds even a 64-bit long.
    const struct {
        const char *text;
        long min, max;
        int rc;
        MQLONG value;  // when rc is 0
    } cases[] = {
        {"2147483647", INT32_MIN, INT32_MAX, 0, 2147483647},
        {"-2147483648", INT32_MIN, INT32_MAX, 0, INT32_MIN},
        {"2147483648", INT32_MIN, INT32_MAX, 1, 0},
        {"4294967298", INT32_MIN, INT32_MAX, 1, 0},
        {"-2147483649", INT32_MIN, INT32_MAX, 1, 0},
        {"99999999999999999999999", INT32_MIN, INT32_MAX, 1, 0},
        {"-1", 1, INT32_MAX, 1, 0},
        {"1", 1, INT32_MAX, 0, 1},
        {"abc", INT32_MIN, INT32_MAX, 0, 0},  // no digits: 0, judged by the caller
    };
    for (const auto &c : cases) {
        MQLONG value = -99;
        EXPECT_EQ(parseNumberInRange(c.text, c.min, c.max, &value), c.rc) << c.text;
        // A refused value must leave the caller's variable as it was, here at -99.
        EXPECT_EQ(value, c.rc == 0 ? c.value : -99) << c.text;
    }
}

TEST(ValueGrammar, Ccsids)
{
    EXPECT_EQ(parseCcsid("MQCCSI_INHERIT"), -2);
    EXPECT_EQ(parseCcsid("MQCCSI_EMBEDDED"), -1);
    EXPECT_EQ(parseCcsid("MQCCSI_APPL"), -3);
    EXPECT_EQ(parseCcsid("1208"), 1208);
    // Text that is neither a known name nor a number ends as 0, and so does a name with the
    // MQCCSI_ prefix that is not in the set.
    EXPECT_EQ(parseCcsid("utf"), 0);
    EXPECT_EQ(parseCcsid("MQCCSI_UTF8"), 0);
}

TEST(ValueGrammar, NameValues)
{
    std::string out, err;
    const ByteConstEntry *fmt = captured(&out, &err, [] { return parseFormatName("MQFMT_STRING"); });
    ASSERT_NE(fmt, nullptr);
    // Comparing all 8 bytes checks the three padding blanks as well as the name.
    EXPECT_EQ(memcmp(fmt->value, "MQSTR   ", 8), 0);
    EXPECT_EQ(out, "");

    // The lookup goes by the constant's name. MQSTR is the value behind MQFMT_STRING, so it is
    // refused, with the message on standard output.
    fmt = captured(&out, &err, [] { return parseFormatName("MQSTR"); });
    EXPECT_EQ(fmt, nullptr);
    EXPECT_EQ(out, "invalid parameter specified. \"MQSTR\"\n");
    EXPECT_EQ(err, "");

    const ConstEntry *op = captured(&out, &err, [] { return parseOperationName("MQOP_REGISTER"); });
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->value, 256);
    // The beginning of a name is not enough; the whole name has to match.
    op = captured(&out, &err, [] { return parseOperationName("MQOP_REG"); });
    EXPECT_EQ(op, nullptr);
    EXPECT_EQ(out, "invalid parameter specified. \"MQOP_REG\"\n");

    const CallbackEntry *cb = captured(&out, &err, [] { return parseCallbackName("EventHandler"); });
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->function, &EventHandler);
    cb = captured(&out, &err, [] { return parseCallbackName("Handler"); });
    EXPECT_EQ(cb, nullptr);
    EXPECT_EQ(out, "invalid parameter specified. \"Handler\"\n");
}

// Builds a run of n hexadecimal digits "0123456789abcdef0123...".
std::string digits(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += "0123456789abcdef"[i % 16];
    return s;
}

TEST(ValueGrammar, HexBytesWithinAField)
{
    MQBYTE field[24];
    memset(field, 0, sizeof field);
    size_t n = 99;
    EXPECT_EQ(parseHexBytes("0aFf", field, sizeof field, &n), HEX_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(field[0], 0x0a);
    EXPECT_EQ(field[1], 0xff);
    for (size_t i = 2; i < sizeof field; ++i)
        EXPECT_EQ(field[i], 0) << i;

    // 48 digits fill the field; 49 are an odd count; 50 are too long and write nothing.
    std::string full = digits(48);
    EXPECT_EQ(parseHexBytes(full.c_str(), field, sizeof field, &n), HEX_OK);
    EXPECT_EQ(n, 24u);
    // Digits 46 and 47 make the last byte; 46 % 16 is 14, so they are e and f.
    EXPECT_EQ(field[23], 0xef);

    // The parser is told of 24 bytes only, so the two behind them reveal a write past the end.
    MQBYTE guarded[26];
    memset(guarded, 0x55, sizeof guarded);
    std::string odd = digits(49);
    // 49 digits are 24 whole bytes and one digit left over, which counts as a bad digit and not as
    // excess length.
    EXPECT_EQ(parseHexBytes(odd.c_str(), guarded, 24, &n), HEX_BAD_DIGIT);
    EXPECT_EQ(guarded[24], 0x55);  // nothing past the field
    EXPECT_EQ(guarded[25], 0x55);

    memset(guarded, 0x55, sizeof guarded);
    std::string longer = digits(50);
    // 50 digits need 25 bytes. The length is refused before the first byte is stored, so the count
    // is 0 and the fill pattern survives.
    EXPECT_EQ(parseHexBytes(longer.c_str(), guarded, 24, &n), HEX_TOO_LONG);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(guarded[0], 0x55);
}

TEST(ValueGrammar, HexBytesFaultsKeepTheBytesBefore)
{
    MQBYTE field[16];
    memset(field, 0x77, sizeof field);
    size_t n = 0;
    // Two pairs are stored before zz stops the reading; 03 is never reached, and the third byte
    // keeps its fill.
    EXPECT_EQ(parseHexBytes("0102zz03", field, sizeof field, &n), HEX_BAD_DIGIT);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(field[0], 0x01);
    EXPECT_EQ(field[1], 0x02);
    EXPECT_EQ(field[2], 0x77);

    memset(field, 0x77, sizeof field);
    // The pair ab is stored, then the single c is the fault.
    EXPECT_EQ(parseHexBytes("abc", field, sizeof field, &n), HEX_BAD_DIGIT);
    EXPECT_EQ(field[0], 0xab);
    EXPECT_EQ(field[1], 0x77);

    // Empty text is valid and yields zero bytes.
    EXPECT_EQ(parseHexBytes("", field, sizeof field, &n), HEX_OK);
    EXPECT_EQ(n, 0u);
    // The count pointer may be null when the caller does not need the count.
    EXPECT_EQ(parseHexBytes("0g", field, sizeof field, nullptr), HEX_BAD_DIGIT);
}

} // namespace
