// Checked table formats: which texts a FormatText accepts for which argument types (decided
// at compile time), and that printing through one gives exactly the bytes the same literal
// format gives.
#include "common/checked_format.h"

#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "common/console.h"
#include "tests/unit/common/capture.h"

namespace {

using checked_format::fits;

// Texts that take exactly the arguments named.
static_assert(fits<>("no conversion at all\n"));
static_assert(fits<>("100%% done, %%d is no conversion"));
static_assert(fits<>(nullptr));
static_assert(fits<int>("invalid message id length : %d\n"));
static_assert(fits<int, int>("MQCMIT fail : CompCd=%02d ReasonCd=%02d\n"));
static_assert(fits<const char*>("Invalid parameter : MQCFH_REASON=%s\n"));
static_assert(fits<char*>("%-10s|"));
static_assert(fits<int, const char*>("%d: %s"));
static_assert(fits<int, int, const char*>("%-*.*s"));
static_assert(fits<int, const char*>("%.*s"));
static_assert(fits<unsigned, unsigned, int, unsigned>("%08X %x %o %u"));
static_assert(fits<long, unsigned long, long long>("%ld %lu %lld"));
static_assert(fits<std::size_t, std::int64_t>("%zu %ld"));
static_assert(fits<short, char>("%hd %c"));
static_assert(fits<double, float>("%.3f %g"));
static_assert(fits<long double>("%Lf"));
static_assert(fits<const void*>("%p"));
static_assert(fits<int>("%+ #0'5d"));

// Texts that do not: too few, too many or the wrong kinds of argument, or a conversion the
// checker refuses.
static_assert(!fits<int>("a %s"));
static_assert(!fits<const char*>("%d"));
static_assert(!fits<int>("none"));
static_assert(!fits<>("%d"));
static_assert(!fits<int, int>("%d"));
static_assert(!fits<const char*, int>("%d %s"));
static_assert(!fits<const char*, int>("%.*s"));
static_assert(!fits<long>("%d"));
static_assert(!fits<int>("%ld"));
static_assert(!fits<long long>("%ld"));
static_assert(!fits<double>("%d"));
static_assert(!fits<int>("%f"));
static_assert(!fits<int*>("%s"));
static_assert(!fits<const char*>("%p"));
static_assert(!fits<int>("%n"));
static_assert(!fits<int>("%1$d"));
static_assert(!fits<const char*>("%ls"));
static_assert(!fits<int>("%lc"));
static_assert(!fits<int>("ends in %"));
static_assert(!fits<int>("%hq"));

// A table of the shape the programs keep: one checked text per row, a null row at the end.
struct Row {
    int id;
    FormatText<int, const char*> line;
};

const Row ROWS[] = {
    {1, "row %d: %s\n"},
    {2, "%5d|%-6s|\n"},
    {0, nullptr},
};

TEST(CheckedFormat, PrintsWhatTheLiteralFormatPrints)
{
    char expected[64];
    char got[64];
    snprintf(expected, sizeof expected, "row %d: %s\n", 7, "seven");
    EXPECT_EQ(snprintf_checked(got, sizeof got, ROWS[0].line, 7, "seven"),
              static_cast<int>(std::string(expected).size()));
    EXPECT_STREQ(got, expected);

    snprintf(expected, sizeof expected, "%5d|%-6s|\n", -42, "ab");
    snprintf_checked(got, sizeof got, ROWS[1].line, -42, "ab");
    EXPECT_STREQ(got, expected);

    // Cut at the buffer's end as snprintf cuts, with the full length returned.
    char small[6];
    EXPECT_EQ(snprintf_checked(small, sizeof small, ROWS[0].line, 1, "long text"), 17);
    EXPECT_STREQ(small, "row 1");

    std::string text = capture_stream([](FILE* f) { fprintf_checked(f, ROWS[1].line, 3, "x"); });
    EXPECT_EQ(text, "    3|x     |\n");
}

TEST(CheckedFormat, NullTextPrintsNothing)
{
    char got[8] = "keep";
    EXPECT_FALSE(ROWS[2].line);
    EXPECT_TRUE(ROWS[0].line);
    EXPECT_EQ(snprintf_checked(got, sizeof got, ROWS[2].line, 1, "x"), -1);
    EXPECT_STREQ(got, "keep");
    std::string text = capture_stream([](FILE* f) { fprintf_checked(f, ROWS[2].line, 1, "x"); });
    EXPECT_EQ(text, "");
}

// The console helpers take a checked text where they take a format, and print the same.
struct Block {
    int outputStyle;
};

TEST(CheckedFormat, ConsoleHelpersPrintTheSameAsWithALiteral)
{
    const Block block{0};
    const FormatText<int, const char*> line = "row %d: %s\n";
    Captured literal = capture_std([&] {
        printf_t(&block, "row %d: %s\n", 1, "out");
        printf_te(&block, "row %d: %s\n", 2, "err");
        printf_td(&block, "src", 10, 2, "row %d: %s\n", 3, "diag");
        return printf_d("src", 11, 0, "row %d: %s\n", 4, "plain");
    });
    Captured checked = capture_std([&] {
        printf_t(&block, line, 1, "out");
        printf_te(&block, line, 2, "err");
        printf_td(&block, "src", 10, 2, line, 3, "diag");
        return printf_d("src", 11, 0, line, 4, "plain");
    });
    EXPECT_EQ(checked.rc, literal.rc);
    EXPECT_EQ(checked.out, "row 1: out\n");
    EXPECT_EQ(checked.out, literal.out);
    EXPECT_EQ(checked.err, "row 2: err\nsrc,10,2: row 3: diag\nsrc,11,0: row 4: plain\n");
    EXPECT_EQ(checked.err, literal.err);
}

} // namespace
