// Cutting put messages: the -dl delimiter read from text or hexadecimal, the logical messages
// of a group found at it, and the segments of the -as size.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msgprobe/params/arg_param.h"
#include "msgprobe/send/segmentation.h"

namespace {

struct DelimiterCase {
    const char *text;
    std::string bytes;    // expected delimiter bytes when accepted
    const char *message;  // expected standard error when refused, else null
};

TEST(ParseDelimiter, AcceptsTextAndHexAndRefusesBadLengthsAndDigits)
{
    // In the hexadecimal form the reported length is the number of digits halved and rounded down,
    // and it is judged before the digits are. So "0x0" fails with length 0, "0x0D0" passes as 1
    // and then fails for its odd digit, and 33 digits pass as 16 and fail the same way. The limit
    // is 1 to 16 bytes in both forms; without the 0x prefix, hex digits are plain text.
    const DelimiterCase cases[] = {
        {",", ",", nullptr},
        {"::", "::", nullptr},
        {"0x0D0A", "\r\n", nullptr},
        {"0x2c", ",", nullptr},
        {"0123456789abcdef", "0123456789abcdef", nullptr},
        {"0x000102030405060708090A0B0C0D0E0F", std::string("\0\1\2\3\4\5\6\7\x8\x9\xA\xB\xC\xD\xE\xF", 16),
         nullptr},
        {"0123456789abcdefg", "", "Delimiter lenght error: length = 17\n"},
        {"0x000102030405060708090A0B0C0D0E0F10", "", "Delimiter lenght error: length = 17\n"},
        {"", "", "Delimiter lenght error: length = 0\n"},
        {"0x", "", "Delimiter lenght error: length = 0\n"},
        {"0x0", "", "Delimiter lenght error: length = 0\n"},
        {"0x0D0", "",
         "Delimiter string includes invalid character or odd length: length = 1\n"},
        {"0xZZ", "",
         "Delimiter string includes invalid character or odd length: length = 1\n"},
        {"0x000102030405060708090A0B0C0D0E0F1", "",
         "Delimiter string includes invalid character or odd length: length = 16\n"},
    };
    ArgParam block = ARGPARAM_TEMPLATE;
    for (const DelimiterCase &c : cases) {
        // Left unset on purpose of the check below: its contents are read only after
        // parse_delimiter has returned 0.
        Delimiter d;
        testing::internal::CaptureStderr();
        int rc = parse_delimiter(&block, c.text, &d);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.message == nullptr) {
            EXPECT_EQ(rc, 0) << c.text;
            EXPECT_EQ(err, "") << c.text;
            // Built from pointer and length, because a delimiter may contain zero bytes, as the
            // one starting with 00 does; reading it as a C string would stop there.
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.bytes), d.length), c.bytes)
                << c.text;
        } else {
            EXPECT_EQ(rc, 1) << c.text;
            EXPECT_EQ(err, c.message) << c.text;
        }
    }
}

// The pieces of data cut at delimiter, as "text/flags" strings.
std::vector<std::string> group_pieces(const std::string &data, const char *delimiterText,
                                      int searchFrom = 0)
{
    ArgParam block = ARGPARAM_TEMPLATE;
    Delimiter d;
    EXPECT_EQ(parse_delimiter(&block, delimiterText, &d), 0);
    std::vector<std::string> out;
    // The last member is the offset where the search for delimiters begins; bytes before it still
    // belong to the first piece. The scan carries the position from call to call, so one object
    // must serve the whole loop.
    GroupScan scan{0, 0, 0, searchFrom};
    MsgPiece piece;
    const MQBYTE *bytes = reinterpret_cast<const MQBYTE *>(data.data());
    while (next_group_piece(bytes, static_cast<int>(data.size()), &d, &scan, &piece)) {
        // A piece is an offset and a length into the caller's data. The delimiter itself lies in
        // none of them.
        out.push_back(data.substr(static_cast<size_t>(piece.offset),
                                  static_cast<size_t>(piece.length)) +
                      "/" + std::to_string(piece.flags));
        if (out.size() > 100)
            break;  // a scan that never ends fails below instead of hanging
    }
    return out;
}

struct GroupCase {
    std::string data;
    const char *delimiter;
    std::vector<std::string> pieces;  // text/MsgFlags (8 in group, 16 last)
};

TEST(NextGroupPiece, CutsAtEveryDelimiterAndFlagsTheLast)
{
    // A delimiter at the very end closes the last piece and does not open an empty one, so "a,b,"
    // gives two pieces. A leading or doubled delimiter does give an empty piece. Empty data still
    // yields one piece, flagged as last, so there is a message to put.
    const GroupCase cases[] = {
        {"a,b,c", ",", {"a/8", "b/8", "c/16"}},
        {"a,b,", ",", {"a/8", "b/16"}},
        {"a::b::c", "::", {"a/8", "b/8", "c/16"}},
        {"a:b::c:", "::", {"a:b/8", "c:/16"}},
        {"line1\r\nline2\r\n", "0x0D0A", {"line1/8", "line2/16"}},
        {"no delimiter here", ",", {"no delimiter here/16"}},
        {",a", ",", {"/8", "a/16"}},
        {"a,,b", ",", {"a/8", "/8", "b/16"}},
        {",", ",", {"/16"}},
        {"", ",", {"/16"}},
        {"ab", "abc", {"ab/16"}},
        {"abc", "abc", {"/16"}},
    };
    for (const GroupCase &c : cases)
        EXPECT_EQ(group_pieces(c.data, c.delimiter), c.pieces) << c.data;
}

TEST(NextGroupPiece, LeadingHeaderIsNotSearched)
{
    // In "H,D,a,b" the commas at offsets 1 and 3 lie before 4, so the first cut is at offset 5 and
    // the first piece is "H,D,a". A start at or beyond the end of the data means no search, and
    // the whole data is one piece.
    struct Case {
        std::string data;
        int searchFrom;
        std::vector<std::string> pieces;
    } cases[] = {
        {"H,D,a,b", 4, {"H,D,a/8", "b/16"}},
        {"H,D,", 4, {"H,D,/16"}},
        {"H,D", 3, {"H,D/16"}},
        {"H,D", 99, {"H,D/16"}},
        {"a,b", 0, {"a/8", "b/16"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(group_pieces(c.data, ",", c.searchFrom), c.pieces) << c.data;
}

TEST(LeadingRfh2Length, OnlyAHeaderOfTheBlocksOwnThatFits)
{
    ArgParam block = ARGPARAM_TEMPLATE;
    block.dispEncoding = MQENC_NATIVE;
    std::string h(44, 'x');
    std::memcpy(&h[0], "RFH ", 4);
    MQLONG len = 40;
    // Offset 8 holds the header's length field, written here in host order to match the native
    // encoding set in the block.
    std::memcpy(&h[8], &len, 4);
    const MQBYTE *bytes = reinterpret_cast<const MQBYTE *>(h.data());
    EXPECT_EQ(leading_rfh2_length(&block, bytes, 44), 0);  // the block builds none
    block.useRfh2 = 1;
    // The length comes from the header itself, 40 of the 44 bytes; the remaining 4 are message
    // data.
    EXPECT_EQ(leading_rfh2_length(&block, bytes, 44), 40);
    EXPECT_EQ(leading_rfh2_length(&block, bytes, 39), 0);  // does not fit
    len = 12;
    std::memcpy(&h[8], &len, 4);
    EXPECT_EQ(leading_rfh2_length(&block, bytes, 44), 0);  // shorter than the fixed part
    h[0] = 'X';
    EXPECT_EQ(leading_rfh2_length(&block, bytes, 44), 0);
}

// The segments of a logical message of length bytes, as "offset+length/flags" strings.
std::vector<std::string> segments(int length, int size)
{
    std::vector<std::string> out;
    // The caller keeps the offset, and next_segment moves it on. It has to start at 0 for each
    // logical message.
    int offset = 0;
    MsgPiece piece;
    while (next_segment(length, size, &offset, &piece)) {
        out.push_back(std::to_string(piece.offset) + "+" + std::to_string(piece.length) + "/" +
                      std::to_string(piece.flags));
        // Ends a run that would not stop, so it fails in the comparison.
        if (out.size() > 100)
            break;
    }
    return out;
}

struct SegmentCase {
    int length;
    int size;
    std::vector<std::string> segments;  // offset+length/MsgFlags (2 segment, 4 last segment)
};

TEST(NextSegment, CutsIntoSizedSegmentsWithTheLastFlagged)
{
    // For 10 by 4 the segments start at 0, 4 and 8, and the last holds the remaining 2 bytes. An
    // exact multiple such as 8 by 4 has no empty segment at the end: the second is flagged last. A
    // length of 0 gives one empty last segment, and a size of 0 or less gives the whole message as
    // one.
    const SegmentCase cases[] = {
        {10, 4, {"0+4/2", "4+4/2", "8+2/4"}},
        {8, 4, {"0+4/2", "4+4/4"}},
        {3, 4, {"0+3/4"}},
        {1, 1, {"0+1/4"}},
        {3, 1, {"0+1/2", "1+1/2", "2+1/4"}},
        {0, 4, {"0+0/4"}},
        {5, 0, {"0+5/4"}},
        {5, -7, {"0+5/4"}},
    };
    for (const SegmentCase &c : cases)
        EXPECT_EQ(segments(c.length, c.size), c.segments) << c.length << " by " << c.size;
}

TEST(SegmentationApplies, OnlyForAPositiveSizeBelowTheLength)
{
    // A size equal to the length does not apply, since one segment would hold the whole message:
    // 10 of 10 gives 0, but 1 of 2 gives 1.
    struct Case {
        MQLONG size;
        int length;
        int applies;
    } cases[] = {
        {-1, 10, 0}, {4, 10, 1}, {10, 10, 0}, {11, 10, 0}, {1, 2, 1}, {-5, 10, 0},
    };
    ArgParam block = ARGPARAM_TEMPLATE;
    for (const Case &c : cases) {
        block.segmentSize = c.size;
        EXPECT_EQ(segmentation_applies(&block, c.length), c.applies) << c.size << "/" << c.length;
    }
}

} // namespace
