// Text utilities: trim, the fixed-field copy, the tokeniser that keeps empty fields and the
// hexadecimal conversions, each over a table of cases.
#include "common/text_utils.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Only the space character counts as blank, so "\tab " loses its last space but keeps the tab, and
// "ab\n" stays as it is.
TEST(Trim, RemovesOnlySpacesAtBothEnds)
{
    struct {
        const char* in;
        const char* out;
        // Spaces taken from both ends together: "  ab  " gives 4, and a string of three spaces
        // gives 3 and ends up empty.
        int removed;
    } cases[] = {
        {"  ab  ", "ab", 4}, {"ab", "ab", 0},       {"   ", "", 3},
        {"", "", 0},         {" a b ", "a b", 2},   {"\tab ", "\tab", 1},
        {"ab\n", "ab\n", 0}, {"   lead", "lead", 3}, {"trail  ", "trail", 2},
    };
    for (const auto& c : cases) {
        // trim changes the text in place, so each case needs its own writable copy. The string's
        // size() does not follow the change, which is why the result is read through c_str().
        std::string buf = c.in;
        EXPECT_EQ(trim(buf.data()), c.removed) << '"' << c.in << '"';
        EXPECT_STREQ(buf.c_str(), c.out) << '"' << c.in << '"';
    }
    // Null gives -1, which keeps it apart from 0 for a text with nothing to remove.
    EXPECT_EQ(trim(nullptr), -1);
}

TEST(Strncpy2, PadsWithZerosAndLeavesFullFieldsUnterminated)
{
    struct {
        const char* src;
        size_t n;
        // Held with its zeros written out, because the padding is part of what is compared: "QM1"
        // in a field of 6 must end in three zero bytes.
        const char* field; // the n bytes expected
    } cases[] = {
        {"QM1", 6, "QM1\0\0\0"},
        {"QUEUE", 5, "QUEUE"},
        {"QUEUE.LONG", 5, "QUEUE"},
        {"", 3, "\0\0\0"},
    };
    for (const auto& c : cases) {
        char dest[16];
        // The fill shows up both missing zero padding and a write past the field.
        memset(dest, 'Z', sizeof dest);
        EXPECT_EQ(strncpy2(dest, c.src, c.n), dest);
        // Both sides are built from an explicit length, since a full field such as "QUEUE" in 5
        // bytes has no terminator to stop at.
        EXPECT_EQ(std::string(dest, c.n), std::string(c.field, c.n)) << c.src;
        EXPECT_EQ(dest[c.n], 'Z') << c.src; // nothing written past n bytes
    }
}

TEST(Strtoknn, KeepsEmptyFields)
{
    struct {
        const char* text;
        const char* delimiters;
        // A delimiter ends a token and does not open a new one at the end of the text: "a," gives
        // one token, ",," gives two empty ones and "" gives none.
        std::vector<std::string> tokens;
    } cases[] = {
        {"qm1,,qm2", ",", {"qm1", "", "qm2"}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a"}},
        {"", ",", {}},
        {"a", ",", {"a"}},
        {",,", ",", {"", ""}},
        {"a;b,c", ";,", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        std::string buf = c.text;
        // The cursor carries the position between calls: the first call passes the text, the later
        // ones pass null and go on from the cursor.
        char* cursor = nullptr;
        std::vector<std::string> got;
        for (char* tok = strtoknn_r(buf.data(), c.delimiters, &cursor); tok != nullptr;
             tok = strtoknn_r(nullptr, c.delimiters, &cursor))
            got.push_back(tok);
        EXPECT_EQ(got, c.tokens) << '"' << c.text << '"';
        EXPECT_EQ(strtoknn_r(nullptr, c.delimiters, &cursor), nullptr) << "stays at the end";
    }
}

struct HexCase {
    const char* hex;
    long count;     // for hexdec2binl; -1 = hexdec2bin
    // Holds only bytes whose value is certain. For "0G" it is empty, because the second half of
    // the first byte never arrives.
    Bytes complete; // the bytes expected in full
    // 1 when a character that is not a hex digit is reached or the digits end in the middle of a
    // byte, else 0. "01G2" with count 1 gives 0, as the conversion stops before the G.
    int rc;
};

// A lone last digit fills the high half of its byte: "0A1" gives 0A 10 and return code 1.
const HexCase HEX_CASES[] = {
    {"0A1", -1, {0x0A, 0x10}, 1},
    {"0G", -1, {}, 1},
    {"0g", -1, {}, 1},
    {"12G4", -1, {0x12}, 1},
    {"", -1, {}, 0},
    {"00ff9FaB", -1, {0x00, 0xFF, 0x9F, 0xAB}, 0},
    {"7", -1, {0x70}, 1},
    {"12 34", -1, {0x12}, 1},
    // count stops the conversion
    {"010203", 2, {0x01, 0x02}, 0},
    {"0102", 2, {0x01, 0x02}, 0},
    {"01", 5, {0x01}, 0},
    {"012", 5, {0x01, 0x20}, 1},
    {"0102", 0, {0x01}, 0}, // the first byte is completed before the count is tested
    {"01G2", 1, {0x01}, 0},
    {"0X", 1, {}, 1},
};

TEST(Hex, HexToBinary)
{
    for (const HexCase& c : HEX_CASES) {
        SCOPED_TRACE(testing::Message() << '"' << c.hex << "\" count " << c.count);
        unsigned char out[16];
        memset(out, 0xEE, sizeof out);
        int rc = c.count < 0 ? hexdec2bin(c.hex, out) : hexdec2binl(c.hex, out, c.count);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(Bytes(out, out + c.complete.size()), c.complete);
        // Nothing past the last digit's byte (or past the count) is touched.
        size_t digits = strspn(c.hex, "0123456789abcdefABCDEF");
        // Rounded up, because a lone digit may already have changed its byte: "0G" has one digit,
        // so byte 0 is left out of the check and the check starts at byte 1.
        size_t touched = (digits + 1) / 2;
        // The count limits the bytes written, but a count of 0 still lets one through: "0102" has
        // four digits, so 2 bytes, cut here to 1.
        if (c.count >= 0 && touched > static_cast<size_t>(c.count > 0 ? c.count : 1))
            touched = static_cast<size_t>(c.count > 0 ? c.count : 1);
        for (size_t i = touched; i < sizeof out; i++)
            EXPECT_EQ(out[i], 0xEE) << "byte " << i;
    }
    unsigned char out[2];
    EXPECT_EQ(hexdec2bin(nullptr, out), 1);
}

TEST(Hex, BinaryToHex)
{
    struct {
        Bytes data;
        const char* text;
    } cases[] = {
        {{0x00, 0x9F, 0xA0, 0xFF}, "009FA0FF"},
        {{}, ""},
        {{0x01}, "01"},
        {{0xDE, 0xAD, 0xBE, 0xEF, 0x10}, "DEADBEEF10"},
    };
    for (const auto& c : cases) {
        char out[32];
        memset(out, 'Z', sizeof out);
        EXPECT_EQ(bin2hexdec(c.data.data(), out, static_cast<long>(c.data.size())), out);
        EXPECT_STREQ(out, c.text);
        // The terminator sits at 2n, so 2n + 1 is the first byte that must keep its fill; for no
        // data that is out[1].
        EXPECT_EQ(out[2 * c.data.size() + 1], 'Z'); // exactly 2n + 1 bytes written
    }
}

// Runs every byte value through both conversions, which covers each pair of hex digits.
TEST(Hex, RoundTrip)
{
    Bytes data;
    for (int i = 0; i < 256; i++)
        data.push_back(static_cast<unsigned char>(i));
    // 256 bytes need 512 digits and one place for the terminator, 513 in all.
    std::string text(2 * data.size() + 1, '\0');
    bin2hexdec(data.data(), text.data(), static_cast<long>(data.size()));
    Bytes back(data.size());
    EXPECT_EQ(hexdec2bin(text.c_str(), back.data()), 0);
    EXPECT_EQ(back, data);
}

} // namespace
