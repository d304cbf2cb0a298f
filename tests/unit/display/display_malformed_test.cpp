// Malformed and truncated messages: each bad header or PCF structure ends the walk with its
// own line or with the dump of what remains, and no walk reads past the received bytes (every
// prefix and many corruptions of a long chain are walked from exactly-sized buffers; run
// under the sanitizer build to catch any stray read).
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmqcfc.h>

#include "tests/unit/display/display_test_support.h"

namespace {

// The dump the walk ends with when it stops at these bytes.
std::string dump_of(const std::vector<MQBYTE>& rest)
{
    // The expected dump comes from the real dump routine, so the cases below check where a dump
    // begins and ends, not its layout. The size is passed for both lengths because the bytes given
    // are the whole of the data.
    int n = static_cast<int>(rest.size());
    return stdout_of([&] { printDumpFormat(rest.data(), n, n); });
}

std::vector<MQBYTE> tail(const Bytes& msg, int from)
{
    // The cases count offsets by hand: 36 skips an MQCFH, 104 skips the part of an MQXQH before
    // its MQMD. from must not exceed the size of msg.
    return std::vector<MQBYTE>(msg.vec().begin() + from, msg.vec().end());
}

// Walks msg from an exactly-sized copy, so that any read past the data is a heap overflow.
void walk_quiet(const MQBYTE* bytes, int size, const char* format)
{
    ArgParam b = display_block();
    set_format(&b, format);
    // A zero-length array is valid and has no readable byte, so an empty message is checked as
    // strictly as a longer one.
    std::unique_ptr<MQBYTE[]> data(new MQBYTE[size > 0 ? size : 0]);
    // An empty message may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0)
        std::memcpy(data.get(), bytes, static_cast<size_t>(size));
    startPrintRecursive(data.get(), size, size, 2, DISPLAY_TEXT, &b);
}

// The whole of standard output is returned, so a case also fails on text printed after the
// expected end.
std::string walk(const Bytes& msg, const char* format)
{
    return stdout_of([&] { walk_quiet(msg.data(), msg.size(), format); });
}

// Writes 36 bytes whatever strucLength claims: the id, four integers, the 8-byte format and two
// more integers. A consistent header with one name/value pair of n bytes therefore needs
// strucLength 40 + n.
Bytes rfh2_fixed(MQLONG strucLength, const char* format = MQFMT_STRING)
{
    Bytes h;
    h.chars("RFH ", 4).i32(2).i32(strucLength).i32(MQENC_NATIVE).i32(MQCCSI_INHERIT);
    return h.chars(format, 8).i32(0).i32(1208);
}

// Fits rfh2_fixed only with its default format. Encoding[546] is MQENC_NATIVE on a little-endian
// machine, so the expected text depends on running on one.
std::string rfh2_line(MQLONG strucLength)
{
    return "*StrucId[RFH ] Version[2] StrucLength[" + std::to_string(strucLength) +
           "] Encoding[546] CodedCharSetId[-2] Format[MQSTR   ] Flags[0] "
           "NameValueCCSID[1208]\n";
}

// Nine integers make up the 36 bytes stated in StrucLength. The count is written as given and is
// not tied to the structures appended later, so a case can count too many or go below zero.
Bytes& cfh(Bytes& m, MQLONG count, MQLONG type = MQCFT_RESPONSE)
{
    return m.i32(type).i32(36).i32(1).i32(MQCMD_INQUIRE_Q).i32(1).i32(1).i32(0).i32(0).i32(count);
}

// Fits only the default type of cfh, since the type's name and number are fixed in the text.
std::string cfh_line(MQLONG count)
{
    return "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[1] Command[13] "
           "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[" +
           std::to_string(count) + "]\n";
}

// Writes 16 bytes whatever strucLength says; passing another value makes the length field disagree
// with the bytes that follow.
Bytes& cfin(Bytes& m, MQLONG strucLength = 16)
{
    return m.i32(MQCFT_INTEGER).i32(strucLength).i32(20).i32(5);
}

const std::string CFIN_LINE = "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[20] Value[5]\n";

// A message, the format it is walked as and the complete output it must give; name only labels a
// failure.
struct MalformedCase {
    const char* name;
    const char* format;
    Bytes msg;
    std::string expected;
};

// Builds the table in order: MQRFH2 lengths, headers cut short, then PCF structures. An expected
// text is what the walk prints before the fault, followed by how it ends, such as an error line or
// a dump starting at the structure that does not fit.
std::vector<MalformedCase> malformed_cases()
{
    std::vector<MalformedCase> cases;
    auto add = [&](const char* name, const char* format, const Bytes& msg,
                   const std::string& expected) {
        // The case keeps its own copy of the message, so the Bytes local to a block below may go
        // out of scope.
        cases.push_back({name, format, msg, expected});
    };

    // Only the 36 fixed bytes are present. They are printed before the length is refused, so the
    // header line comes ahead of the error.
    add("rfh2 longer than the data", MQFMT_RF_HEADER_2, rfh2_fixed(200),
        rfh2_line(200) + "MQRFH2 StrucLength invalid. 200\n");
    // A length of zero or less would not move the walk past this header.
    add("rfh2 length zero", MQFMT_RF_HEADER_2, rfh2_fixed(0),
        rfh2_line(0) + "MQRFH2 StrucLength invalid. 0\n");
    add("rfh2 negative length", MQFMT_RF_HEADER_2, rfh2_fixed(-8),
        rfh2_line(-8) + "MQRFH2 StrucLength invalid. -8\n");
    {
        // 36 fixed bytes, 4 for the length and 4 of text make 44, so StrucLength is right and only
        // the name/value length is at fault.
        Bytes m = rfh2_fixed(44);
        m.i32(0).text("abcd");
        add("name/value length zero", MQFMT_RF_HEADER_2, m,
            rfh2_line(44) + "NameValueLength[0] NameValueLenghth invalid.\n");
    }
    {
        Bytes m = rfh2_fixed(44);
        m.i32(2000).text("abcd");
        add("name/value length above 1024", MQFMT_RF_HEADER_2, m,
            rfh2_line(44) + "NameValueLength[2000] NameValueLenghth invalid.\n");
    }
    {
        Bytes m = rfh2_fixed(44);
        m.i32(-4).text("abcd");
        add("negative name/value length", MQFMT_RF_HEADER_2, m,
            rfh2_line(44) + "NameValueLength[-4] NameValueLenghth invalid.\n");
    }
    {
        // StrucLength 56 agrees with a pair of 16 bytes (36 + 4 + 16), but only 48 bytes are
        // present. The message therefore blames StrucLength and not the pair.
        Bytes m = rfh2_fixed(56);
        m.i32(16).text("<usr>123");
        add("name/value data past the data", MQFMT_RF_HEADER_2, m,
            rfh2_line(56) + "MQRFH2 StrucLength invalid. 56\n");
    }
    {
        // The reverse of the case before: the 8 bytes are present, but StrucLength 44 leaves only
        // 4 for them, so the pair's length is blamed.
        Bytes m = rfh2_fixed(44);
        m.i32(8).text("abcdefgh");
        add("name/value data past the header, within the data", MQFMT_RF_HEADER_2, m,
            rfh2_line(44) + "NameValueLength[8] NameValueLenghth invalid.\n");
    }
    {
        // The data is long enough here; 20 is refused because it is less than the 36 bytes already
        // shown.
        Bytes m = rfh2_fixed(20);
        m.text("and more bytes");
        add("rfh2 shorter than its own fixed fields", MQFMT_RF_HEADER_2, m,
            rfh2_line(20) + "MQRFH2 StrucLength invalid. 20\n");
    }
    {
        // The pair ends at byte 48, inside both the header and the data, so it is printed first.
        // The header still claims 12 bytes that did not arrive.
        Bytes m = rfh2_fixed(60);
        m.i32(8).text("<a></a> ");
        add("pairs fit, the header does not", MQFMT_RF_HEADER_2, m,
            rfh2_line(60) + "NameValueLength[8] NameValueData[<a></a> ]\n"
                            "MQRFH2 StrucLength invalid. 60\n");
    }
    {
        // With 16 of the 36 fixed bytes there is no complete header to print, so the bytes are
        // dumped instead.
        Bytes shortOne;
        shortOne.chars("RFH ", 4).i32(2).i32(36).i32(546);
        add("rfh2 shorter than its fixed part", MQFMT_RF_HEADER_2, shortOne,
            dump_of(shortOne.vec()));
    }
    {
        // 44 of the 72 bytes of an MQMDE.
        Bytes m;
        m.chars("MDE ", 4).i32(2).i32(72).i32(546).i32(0).chars("MQSTR", 8).i32(0).zeros(12);
        add("truncated mqmde", MQFMT_MD_EXTENSION, m, dump_of(m.vec()));
    }
    {
        // 100 of the 172 bytes of an MQDLH, ending inside the queue manager name.
        Bytes m;
        m.chars("DLH ", 4).i32(1).i32(2053).chars("Q", 48).chars("QM", 40);
        add("truncated mqdlh", MQFMT_DEAD_LETTER_HEADER, m, dump_of(m.vec()));
    }
    {
        Bytes m;
        m.chars("XQH ", 4).i32(1).chars("Q", 48);
        add("truncated mqxqh", MQFMT_XMIT_Q_HEADER, m, dump_of(m.vec()));
    }
    {
        // The first 104 bytes are complete and get their line, and the dump starts at the embedded
        // MQMD, which has only 108 bytes. The names are padded with nulls, which must not show.
        Bytes m;
        m.chars("XQH ", 4).i32(1).chars("RQ", 48, '\0').chars("RQM", 48, '\0');
        m.chars("MD  ", 4).i32(1).zeros(100);
        add("mqxqh with a truncated mqmd", MQFMT_XMIT_Q_HEADER, m,
            "*StrucId[XQH ] Version[1] RemoteQName[RQ] RemoteQMgrName[RQM]\n\n" +
                dump_of(tail(m, 104)));
    }
    {
        // 330 bytes would be enough for a version 1 MQMD (324) but not for version 2 (364), so the
        // length needed has to follow the version.
        Bytes m;
        m.chars("MD  ", 4).i32(2).zeros(322);
        add("mqmd version 2 cut short", "\0\0\0\0\0\0\0\0", m, dump_of(m.vec()));
    }
    {
        // Five bytes: the id is there, but the version needs four bytes and has one.
        Bytes m;
        m.chars("MD  ", 4).text("\x01");
        add("mqmd cut inside its version", "\0\0\0\0\0\0\0\0", m, dump_of(m.vec()));
    }
    add("empty pcf message", MQFMT_ADMIN, Bytes(), "data length: 0\n");
    {
        Bytes m;
        m.i32(MQCFT_RESPONSE).i32(36).i32(1);
        add("pcf header cut short", MQFMT_ADMIN, m, dump_of(m.vec()));
    }
    {
        // Fewer bytes than the four of Type, so even the type cannot be read.
        Bytes m;
        m.text("\x02\x00");
        add("pcf type cut short", MQFMT_ADMIN, m, dump_of(m.vec()));
    }
    {
        // The unknown structure has a valid length and a good MQCFIN after it, yet the walk ends
        // there and does not skip ahead.
        Bytes m;
        cfh(m, 2);
        m.i32(11).i32(16).i32(1).i32(1);
        cfin(m);
        add("unsupported type", MQFMT_ADMIN, m, cfh_line(2) + "unsupported pcf type\n");
    }
    {
        // The type is checked before the header line is printed, so no field of the MQCFH appears.
        Bytes m;
        cfh(m, 0, MQCFT_STATUS);
        add("status is not a header type", MQFMT_ADMIN, m, "unsupported pcf type\n");
    }
    // Text lengths outside 0 to 1024, with 1025 as the nearest value above. The structure's line
    // is printed with empty text and the walk ends without a dump. StrucLength stays 20 even for
    // types whose fixed part is 24, so the text length has to be judged first.
    const struct {
        const char* name;
        MQLONG type;
        std::vector<MQLONG> fields;  // after Type and StrucLength
        std::string line;
    } badLengths[] = {
        {"string length above 1024", MQCFT_STRING, {2016, 1208, 2000},
         "(MQCFT_STRING) Type[4] StrucLength[20] Parameter[2016] CodedCharSetId[1208] "
         "StringLength[2000] String[]\n"},
        {"negative string length", MQCFT_STRING, {2016, 1208, -1},
         "(MQCFT_STRING) Type[4] StrucLength[20] Parameter[2016] CodedCharSetId[1208] "
         "StringLength[-1] String[]\n"},
        {"string list length above 1024", MQCFT_STRING_LIST, {3010, 0, 2, 1025},
         "(MQCFT_STRING_LIST) Type[6] StrucLength[20] Parameter[3010] CodedCharSetId[0] "
         "Count[2] StringLength[1025] Strings[]\n"},
        {"byte string length above 1024", MQCFT_BYTE_STRING, {7006, 1025},
         "(MQCFT_BYTE_STRING) Type[9] StrucLength[20] Parameter[7006] StringLength[1025] "
         "String[]\n"},
        {"string filter length above 1024", MQCFT_STRING_FILTER, {2016, 2, 0, 5000},
         "(MQCFT_STRING_FILTER) Type[14] StrucLength[20] Parameter[2016] Operator[2] "
         "CodedCharSetId[0] FilterValueLength[5000] FilterValue[]\n"},
        {"negative byte filter length", MQCFT_BYTE_STRING_FILTER, {7006, 2, -7},
         "(MQCFT_BYTE_STRING_FILTER) Type[15] StrucLength[20] Parameter[7006] Operator[2] "
         "FilterValueLength[-7] FilterValue[]\n"},
    };
    for (const auto& bad : badLengths) {
        Bytes m;
        cfh(m, 2);
        m.i32(bad.type).i32(20);
        for (MQLONG f : bad.fields)
            m.i32(f);
        // Zeros fill the structure up to 24 bytes, the longest fixed part among these types, so
        // that none of them counts as cut short.
        while (m.size() < 36 + 24)
            m.i32(0);
        // A good structure follows the bad one; its line must not appear.
        cfin(m);
        add(bad.name, MQFMT_ADMIN, m, cfh_line(2) + bad.line);
    }
    {
        // StrucLength 120 matches 20 + 100, but the structure has only 36 bytes in the data.
        Bytes m;
        cfh(m, 1);
        m.i32(MQCFT_STRING).i32(120).i32(2016).i32(1208).i32(100).text("only a few bytes");
        add("string past the data", MQFMT_ADMIN, m, cfh_line(1) + dump_of(tail(m, 36)));
    }
    {
        // A zero length would leave the walk on the same structure for ever. The dump covers both
        // structures, 32 bytes.
        Bytes m;
        cfh(m, 2);
        cfin(m, 0);
        cfin(m);
        add("structure length zero", MQFMT_ADMIN, m, cfh_line(2) + dump_of(tail(m, 36)));
    }
    {
        // The 16 bytes of an MQCFIN are present; the stated 8 alone is the reason to stop.
        Bytes m;
        cfh(m, 1);
        cfin(m, 8);
        add("structure length below its fixed part", MQFMT_ADMIN, m,
            cfh_line(1) + dump_of(tail(m, 36)));
    }
    {
        // The string is present, but 20 + 8 needs a StrucLength of 28.
        Bytes m;
        cfh(m, 1);
        m.i32(MQCFT_STRING).i32(20).i32(2016).i32(1208).i32(8).text("12345678");
        add("structure length not covering its string", MQFMT_ADMIN, m,
            cfh_line(1) + dump_of(tail(m, 36)));
    }
    {
        Bytes m;
        cfh(m, 1);
        cfin(m, 1000);
        add("structure length past the data", MQFMT_ADMIN, m, cfh_line(1) + dump_of(tail(m, 36)));
    }
    {
        // A million values would need 4000016 bytes; the structure has one value.
        Bytes m;
        cfh(m, 1);
        m.i32(MQCFT_INTEGER_LIST).i32(16).i32(1).i32(1000000).i32(1);
        add("integer list count past the data", MQFMT_ADMIN, m,
            cfh_line(1) + dump_of(tail(m, 36)));
    }
    {
        // 1024 is the longest string length accepted, so only the count can stop this one. Count
        // times length is 2199023254528, which does not fit in 32 bits.
        Bytes m;
        cfh(m, 1);
        m.i32(MQCFT_STRING_LIST).i32(24).i32(1).i32(0).i32(0x7FFFFFFF).i32(1024);
        add("string list count past the data", MQFMT_ADMIN, m,
            cfh_line(1) + dump_of(tail(m, 36)));
    }
    {
        // 20 of 24 bytes: half of the 64-bit value is missing.
        Bytes m;
        cfh(m, 1);
        m.i32(MQCFT_INTEGER64).i32(24).i32(1).i32(0).i32(7);
        add("integer64 cut short", MQFMT_ADMIN, m, cfh_line(1) + dump_of(tail(m, 36)));
    }
    {
        // The parameter that is present is shown, and the walk then ends on the same line as an
        // empty message.
        Bytes m;
        cfh(m, 3);
        cfin(m);
        add("fewer parameters than counted", MQFMT_ADMIN, m,
            cfh_line(3) + CFIN_LINE + "data length: 0\n");
    }
    {
        Bytes m;
        cfh(m, 0x7FFFFFFF);
        cfin(m);
        add("largest parameter count", MQFMT_ADMIN, m,
            cfh_line(0x7FFFFFFF) + CFIN_LINE + "data length: 0\n");
    }
    {
        // The group's count added to the header's count of 1 would exceed a signed 32-bit integer.
        // The walk must end when the data does.
        Bytes m;
        cfh(m, 1);
        m.i32(MQCFT_GROUP).i32(16).i32(8000).i32(0x7FFFFFFF);
        cfin(m);
        add("group counting more than it holds", MQFMT_ADMIN, m,
            cfh_line(1) +
                "(MQCFT_GROUP) Type[20] StrucLength[16] Parameter[8000] ParameterCount[2147483647]\n" +
                CFIN_LINE + "data length: 0\n");
    }
    {
        // The MQCFIN after the header is neither shown nor dumped.
        Bytes m;
        cfh(m, -5);
        cfin(m);
        add("negative parameter count shows the header only", MQFMT_ADMIN, m, cfh_line(-5));
    }
    return cases;
}

TEST(MalformedMessages, EachEndsTheWalkCleanly)
{
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const MalformedCase& c : malformed_cases())
        EXPECT_EQ(walk(c.msg, c.format), c.expected) << c.name;
}

// Standard output sent to /dev/null for the duration of a scope.
class StdoutToNull {
public:
    StdoutToNull()
    {
        // Text buffered before the scope has to reach the real output before the descriptor is
        // replaced.
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        // If /dev/null cannot be opened, output simply stays where it was.
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~StdoutToNull()
    {
        // What was printed inside the scope must be flushed while descriptor 1 still leads to
        // /dev/null, or it would appear on the restored output.
        fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    StdoutToNull(const StdoutToNull&) = delete;
    StdoutToNull& operator=(const StdoutToNull&) = delete;

private:
    // Duplicate of the original standard output, owned by this object; -1 if dup failed.
    int saved_;
};

// One message with every header and every PCF type: MQXQH, MQMD (to an MQRFH2), MQRFH2 (to an
// MQMDE), MQMDE (to an MQDLH), MQDLH (to PCF) and a PCF message with a group.
Bytes long_chain()
{
    // Each header's Format names the next one, and the MQMD's default format has to be replaced
    // for the walk to go on to the MQRFH2.
    MQMD md = {MQMD_DEFAULT};
    std::memcpy(md.Format, MQFMT_RF_HEADER_2, 8);
    Bytes m;
    m.chars("XQH ", 4).i32(1).chars("RQ", 48).chars("RQM", 48).raw(&md, MQMD_LENGTH_1);
    // StrucLength 52 is the 36 fixed bytes, the length field and 12 bytes of text, whose final
    // blank pads it to a multiple of four.
    m.chars("RFH ", 4).i32(2).i32(36 + 4 + 12).i32(546).i32(1208).chars("MQHMDE", 8).i32(0)
        .i32(1208).i32(12).text("<mcd></mcd> ");
    m.chars("MDE ", 4).i32(2).i32(72).i32(546).i32(1208).chars("MQDEAD", 8).i32(0).zeros(24)
        .i32(1).i32(0).i32(0).i32(-1);
    m.chars("DLH ", 4).i32(1).i32(2053).chars("Q", 48).chars("QM", 48).i32(546).i32(1208)
        .chars("MQADMIN", 8).i32(6).chars("app", 28).chars("20250301", 8).chars("13020712", 8);
    // Ten counts the group and the nine structures after its member. The member itself is counted
    // only by the group.
    cfh(m, 10);
    m.i32(MQCFT_GROUP).i32(16).i32(8000).i32(1);
    cfin(m);
    m.i32(MQCFT_STRING).i32(24).i32(2016).i32(1208).i32(4).text("Q.1 ");
    m.i32(MQCFT_INTEGER_LIST).i32(24).i32(1).i32(2).i32(7).i32(8);
    m.i32(MQCFT_STRING_LIST).i32(32).i32(1).i32(0).i32(2).i32(4).text("abcdefgh");
    m.i32(MQCFT_BYTE_STRING).i32(20).i32(7006).i32(4).text("\x01\x02\x03\x04");
    m.i32(MQCFT_INTEGER_FILTER).i32(20).i32(1).i32(2).i32(3);
    m.i32(MQCFT_STRING_FILTER).i32(28).i32(1).i32(2).i32(0).i32(3).text("ab*").zeros(1);
    m.i32(MQCFT_BYTE_STRING_FILTER).i32(24).i32(1).i32(2).i32(2).text("zz").zeros(2);
    m.i32(MQCFT_INTEGER64).i32(24).i32(1).i32(0).i64(-1);
    m.i32(MQCFT_INTEGER64_LIST).i32(32).i32(1).i32(2).i64(1).i64(2);
    // Bytes beyond the counted parameters, which the walk must leave unprinted.
    m.text("trailing");
    return m;
}

TEST(MalformedMessages, LongChainIsWalkedToItsLastParameter)
{
    std::string out = walk(long_chain(), MQFMT_XMIT_Q_HEADER);
    const char* marks[] = {"*StrucId[XQH ]", "*StrucId[MD  ]", "*StrucId[RFH ]",
                           "NameValueData[<mcd></mcd> ]", "*StrucId[MDE ]", "*StrucId[DLH ]",
                           "*MQCFH(MQCFT_RESPONSE)", "(MQCFT_GROUP)", "(MQCFT_STRING_LIST)",
                           "(MQCFT_INTEGER64_LIST) Type[25] StrucLength[32] Parameter[1] "
                           "Count[2] Values[1,2]\n"};
    // Each search starts where the last mark was found, so the marks must appear in this order.
    size_t at = 0;
    for (const char* mark : marks) {
        size_t found = out.find(mark, at);
        ASSERT_NE(found, std::string::npos) << mark << "\n" << out;
        at = found;
    }
    // at still points to the last mark, marks[9]; a mark added to the list changes that index.
    // Nothing may follow it, not even the trailing bytes.
    EXPECT_EQ(out.substr(at + std::strlen(marks[9])), "") << "nothing after the count";
}

TEST(MalformedMessages, EveryPrefixOfALongChainStopsCleanly)
{
    Bytes full = long_chain();
    StdoutToNull quiet;
    // From no bytes up to the complete message. There is no assertion; a stray read has to be
    // caught by the sanitizer.
    for (int n = 0; n <= full.size(); n++)
        walk_quiet(full.data(), n, MQFMT_XMIT_Q_HEADER);
}

TEST(MalformedMessages, CorruptedBytesOfALongChainStopCleanly)
{
    Bytes full = long_chain();
    // In the high byte of a length or count, 0x7F gives a huge positive number and 0x80 or 0xFF a
    // negative one.
    const MQBYTE values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    StdoutToNull quiet;
    for (int i = 0; i < full.size(); i++) {
        for (MQBYTE v : values) {
            // A fresh copy, so that only one byte differs from the good message at a time.
            std::vector<MQBYTE> bytes = full.vec();
            bytes[static_cast<size_t>(i)] = v;
            walk_quiet(bytes.data(), full.size(), MQFMT_XMIT_Q_HEADER);
        }
    }
}

// A small deterministic generator of test bytes.
struct ByteSource {
    unsigned state;
    MQBYTE next()
    {
        // Unsigned arithmetic wraps, so the sequence is the same on each run. Bits 16 to 23 are
        // used because the low bits of such a generator repeat quickly. From state 7 the first
        // byte is 108, which picks alphabet[0], 'a'.
        state = state * 1103515245u + 12345u;
        return static_cast<MQBYTE>(state >> 16);
    }
};

TEST(MalformedMessages, MultibyteTextAtEveryEdgeStaysInItsBuffers)
{
    LocaleScope locale("C.UTF-8");
    // Without a UTF-8 locale the bytes would not be decoded as multibyte characters and the test
    // would show nothing.
    ASSERT_TRUE(locale.ok());
    // Mostly lead and continuation bytes, so that characters start near every end.
    const MQBYTE alphabet[] = {'a', 0x00, 0x0A, 0x80, 0xA9, 0xBF, 0xC3, 0xE2, 0xF0, 0xF8, 0xFC, 0xFF};
    ByteSource gen{7};
    StdoutToNull quiet;
    for (int round = 0; round < 3000; round++) {
        // 41 and 5 have no common factor, so 205 rounds go through each pairing of a length from 0
        // to 40 with 0 to 4 further bytes.
        int len = round % 41;
        int extra = round % 5;
        std::unique_ptr<MQBYTE[]> data(new MQBYTE[static_cast<size_t>(len + extra)]);
        for (int k = 0; k < len + extra; k++)
            data[static_cast<size_t>(k)] = alphabet[gen.next() % sizeof alphabet];
        // Room for "0x", two digits per byte and the closing null.
        std::unique_ptr<char[]> text(new char[2 * static_cast<size_t>(len) + 3]);
        cnvrtmsg(data.get(), text.get(), len, DISPLAY_TEXT, len + extra);
        // A character starting on the last byte to be shown may take up to three more from the
        // extra bytes. With len 1, a four-byte character gives 4, which is 1 + 3.
        ASSERT_LE(std::strlen(text.get()), static_cast<size_t>(len) + 3);
        dumpmsg(data.get(), len + extra);
        printEachMode(data.get(), len, DISPLAY_TEXT);
    }
}

} // namespace
