// The descriptor printers and the header-chain walk on crafted messages: MQMD versions 1 and 2,
// MQXQH with its MQMD, MQDLH in both integer encodings, MQMDE, MQRFH2 with name/value data,
// the PCF hand-over and the dump at the end of the chain.
#include <string>

#include <gtest/gtest.h>

#include <cmqcfc.h>

#include "tests/unit/display/display_test_support.h"

namespace {

// MQMD_DEFAULT is a list of initial values that fits only a declaration, so the tests copy this
// object and change the fields they need.
const MQMD MD_DEFAULT_VALUE = {MQMD_DEFAULT};

// Two digits a byte after "0x": a 24-byte identifier gives 48 zeros.
std::string hex_zeros(int bytes)
{
    return "0x" + std::string(2 * static_cast<size_t>(bytes), '0');
}

// The version-1 line of a default descriptor with the given Format, Report and BackoutCount.
std::string md_v1_line(const std::string& format, const std::string& report = "0",
                       const std::string& backout = "0")
{
    // Version[1] is fixed here, so tests for a version-2 descriptor replace that text. The other
    // fixed values are those of the default descriptor.
    return "*StrucId[MD  ] Version[1] Report[" + report +
           "] MsgType[8] Expiry[-1] Feedback[0] Encoding[546] CodedCharSetId[0] Format[" +
           format + "] Priority[-1] Persistence[2] MsgId[" + hex_zeros(24) + "] CorrelId[" +
           hex_zeros(24) + "] BackoutCount[" + backout +
           "] ReplyToQ[] ReplyToQMgr[] UserIdentifier[] AccountingToken[" + hex_zeros(32) +
           "] ApplIdentityData[] PutApplType[0] PutApplName[] PutDate[] PutTime[] "
           "ApplOriginData[]\n\n";
}

// Fills out fixed-width names that are printed with their trailing blanks: "APP.IN" in a field of
// 48 needs 42.
std::string blanks(size_t n)
{
    return std::string(n, ' ');
}

// The dump of the five bytes "hello" behind its "data length: %d" text (C locale).
const std::string HELLO_DUMP =
    "data length: 5\n00000000:  6865 6C6C 6F" + std::string(27, ' ') + " 'hello" +
    std::string(11, ' ') + "'\n";

// The format must have at least eight characters, as the copy always takes the whole field; the
// MQFMT constants are padded to that width.
MQMD md_with_format(const char* format)
{
    MQMD md = MD_DEFAULT_VALUE;
    std::memcpy(md.Format, format, sizeof md.Format);
    return md;
}

// Walks bytes from a block whose dispFormat and dispEncoding are set as the get worker sets
// them from the received descriptor.
std::string walk(const Bytes& bytes, const char* format, MQLONG encoding = MQENC_NATIVE,
                 int style = DISPLAY_TEXT, ArgParam* out = nullptr)
{
    ArgParam b = display_block();
    set_format(&b, format);
    b.dispEncoding = encoding;
    std::string text = stdout_of([&] {
        startPrintRecursive(bytes.data(), bytes.size(), bytes.size(), 2, style, &b);
    });
    // Hands back the block as the walk left it, so a test can see which format and encoding the
    // last header passed on.
    if (out != nullptr)
        *out = b;
    return text;
}

TEST(Descriptor, Version1PrintsEveryFieldInOrder)
{
    ArgParam b = display_block();
    // Set to a non-native value first, so the check at the end shows that printing the descriptor
    // itself puts the native encoding in force.
    b.dispEncoding = MQENC_INTEGER_NORMAL;
    MQMD md = md_with_format(MQFMT_STRING);
    md.BackoutCount = 3;
    std::memcpy(md.ReplyToQ, "REPLY.Q", 7);
    std::memcpy(md.PutApplName, "msgprobe", 8);
    // Eight characters fill the date field with no terminator, as they do the time field below, so
    // the printer has to stop at the field's width. Shorter names such as ReplyToQ end at the
    // zeros of the default.
    std::memcpy(md.PutDate, "20250301", 8);
    std::memcpy(md.PutTime, "13020712", 8);
    std::memcpy(md.ApplOriginData, "ABCD", 4);
    // Marks the first and the last of the 24 bytes, so a shifted or shortened identifier would
    // show: AB, 44 zero digits, then 01.
    md.MsgId[0] = 0xAB;
    md.MsgId[23] = 0x01;
    std::string out = stdout_of([&] { printMessageDescriptor(&md, &b); });
    EXPECT_EQ(out,
              "*StrucId[MD  ] Version[1] Report[0] MsgType[8] Expiry[-1] Feedback[0] "
              "Encoding[546] CodedCharSetId[0] Format[MQSTR   ] Priority[-1] Persistence[2] "
              "MsgId[0xAB" + std::string(44, '0') + "01] CorrelId[" + hex_zeros(24) +
                  "] BackoutCount[3] ReplyToQ[REPLY.Q] ReplyToQMgr[] UserIdentifier[] "
                  "AccountingToken[" + hex_zeros(32) +
                  "] ApplIdentityData[] PutApplType[0] PutApplName[msgprobe] PutDate[20250301] "
                  "PutTime[13020712] ApplOriginData[ABCD]\n\n");
    EXPECT_EQ(b.dispEncoding, DISPLAY_NATIVE_ENCODING);
}

TEST(Descriptor, Version2AddsItsFieldsAndHexModeShowsFlagsInHex)
{
    MQMD md = md_with_format(MQFMT_STRING);
    md.Version = MQMD_VERSION_2;
    // 104 in hex is 260 in decimal, so the two ways of printing cannot be mixed up.
    md.Report = 0x00000104;
    // The two flags are 16 and 8, which print as 24 or as 0x00000018.
    md.MsgFlags = MQMF_LAST_MSG_IN_GROUP | MQMF_MSG_IN_GROUP;
    md.MsgSeqNumber = 4;
    md.Offset = 100;
    md.OriginalLength = 2000;
    md.GroupId[1] = 0xFF;
    const std::string v2 = "GroupId[0x00FF" + std::string(44, '0') +
                           "] MsgSeqNumber[4] Offset[100] MsgFlags[";
    // Only the hex style changes Report and MsgFlags; the other numbers stay decimal in every
    // style, and raw prints the same as text.
    const struct {
        int style;
        std::string report;
        std::string flags;
    } cases[] = {
        {DISPLAY_TEXT, "260", "24"},
        {DISPLAY_RAW, "260", "24"},
        {DISPLAY_HEX, "0x00000104", "0x00000018"},
    };
    for (const auto& c : cases) {
        ArgParam b = display_block();
        b.dispStyle = c.style;
        std::string expected = md_v1_line("MQSTR   ", c.report);
        // The shared line says version 1; the text replaced is ten characters long.
        expected.replace(expected.find("Version[1]"), 10, "Version[2]");
        expected += v2 + c.flags + "] OriginalLength[2000]\n\n";
        EXPECT_EQ(stdout_of([&] { printMessageDescriptorV2(&md, &b); }), expected)
            << "style " << c.style;
    }
}

TEST(HeaderChain, StringMessageIsDumped)
{
    EXPECT_EQ(walk(Bytes().text("hello"), MQFMT_STRING), HELLO_DUMP);
}

// Level 1 goes straight to the dump, without looking for headers. The message is said to be 900
// bytes long but only 5 are at hand, so 900 is printed and 5 are dumped.
TEST(HeaderChain, DumpLevelPrintsTheTotalLength)
{
    ArgParam b = display_block();
    Bytes msg = Bytes().text("hello");
    std::string out = stdout_of([&] { startPrintRecursive(msg.data(), 900, 5, 1, DISPLAY_HEX, &b); });
    // Reuses the known dump from behind its own length text, since only the number differs.
    EXPECT_EQ(out, "data length: 900" + HELLO_DUMP.substr(std::string("data length: 5").size()));
    // The style given to the call is stored in the block.
    EXPECT_EQ(b.dispStyle, DISPLAY_HEX);
}

// An MQXQH with a version-1 MQMD inside, then the message body.
Bytes xmit_message(const char* innerFormat)
{
    MQMD md = md_with_format(innerFormat);
    Bytes msg;
    // The names are padded with zeros, not blanks, and therefore print without trailing blanks,
    // unlike those of dead_letter.
    msg.chars("XQH ", 4).i32(1).chars("REMOTE.Q", 48, '\0').chars("QM2", 48, '\0');
    // Only the version-1 length is copied, since the structure in memory also has the version-2
    // fields and the message body must follow directly after the shorter form.
    msg.raw(&md, MQMD_LENGTH_1);
    return msg;
}

TEST(HeaderChain, TransmissionHeaderThenItsDescriptorThenTheData)
{
    Bytes msg = xmit_message(MQFMT_STRING);
    msg.text("hello");
    ArgParam after{};
    std::string out = walk(msg, MQFMT_XMIT_Q_HEADER, MQENC_NATIVE, DISPLAY_TEXT, &after);
    EXPECT_EQ(out, "*StrucId[XQH ] Version[1] RemoteQName[REMOTE.Q] RemoteQMgrName[QM2]\n\n" +
                       md_v1_line("MQSTR   ") + HELLO_DUMP);
    // The format left in force is that of the inner descriptor, which describes the body, and no
    // longer that of the transmission header. It is compared over eight characters, the width of
    // the field.
    EXPECT_EQ(std::string(after.dispFormat, 8), "MQSTR   ");
    EXPECT_EQ(after.dispEncoding, MQENC_NATIVE);
}

TEST(HeaderChain, DescriptorVersion2InTheChainIsSteppedOverWhole)
{
    MQMD md = md_with_format(MQFMT_STRING);
    md.Version = MQMD_VERSION_2;
    Bytes msg;
    // All of the version-2 descriptor goes in. A walk that stepped over only the version-1 length
    // would show the 40 bytes of the added fields in front of "hello".
    msg.raw(&md, MQMD_LENGTH_2).text("hello");
    // Eight zero bytes name no format, so the format cannot be what leads the walk to the
    // descriptor.
    std::string zero(8, '\0');
    std::string out = walk(msg, zero.c_str());
    std::string expected = md_v1_line("MQSTR   ");
    expected.replace(expected.find("Version[1]"), 10, "Version[2]");
    expected += "GroupId[" + hex_zeros(24) +
                "] MsgSeqNumber[1] Offset[0] MsgFlags[0] OriginalLength[-1]\n\n" + HELLO_DUMP;
    EXPECT_EQ(out, expected);
}

// A dead-letter header in the given integer encoding, describing data of format MQSTR.
Bytes dead_letter(bool big, MQLONG dataEncoding)
{
    // The flag sets the byte order in which i32 writes the header's own numbers.
    Bytes h(big);
    h.chars("DLH ", 4).i32(1).i32(2053).chars("APP.IN", 48).chars("QM1", 48);
    // dataEncoding tells how the data behind the header is encoded and is written as a plain
    // value; it has no effect on the header's own byte order.
    h.i32(dataEncoding).i32(1208).chars("MQSTR", 8).i32(6).chars("amqsput", 28);
    h.chars("20250301", 8).chars("13020712", 8);
    return h;
}

TEST(HeaderChain, DeadLetterHeaderInBothEncodingsShowsTheSameNumbers)
{
    const std::string line =
        "*StrucId[DLH ] Version[1] Reason[2053] DestQName[APP.IN" + blanks(42) +
        "] DestQMgrName[QM1" + blanks(45) + "] Encoding[273] CodedCharSetId[1208] "
        "Format[MQSTR   ] PutApplType[6] PutApplName[amqsput" + blanks(21) +
        "] PutDate[20250301] PutTime[13020712] \n\n";
    // encoding is what the walk is told about the header and must agree with big; otherwise
    // Version and Reason would be read with their bytes reversed.
    const struct {
        const char* name;
        bool big;
        MQLONG encoding;
    } cases[] = {
        {"little-endian", false, MQENC_NATIVE},
        {"big-endian", true, 273},
    };
    for (const auto& c : cases) {
        // Both headers state 273 for the data behind them, so the same line is expected whatever
        // the order of their own bytes.
        Bytes msg = dead_letter(c.big, 273);
        msg.text("hello");
        ArgParam after{};
        EXPECT_EQ(walk(msg, MQFMT_DEAD_LETTER_HEADER, c.encoding, DISPLAY_TEXT, &after),
                  line + HELLO_DUMP)
            << c.name;
        // The little-endian walk starts with the native encoding, so ending at 273 shows that the
        // value was taken from the header.
        EXPECT_EQ(after.dispEncoding, 273) << c.name;
    }
}

TEST(HeaderChain, DeadLetterCharacterFieldsFollowTheDisplayStyle)
{
    Bytes msg = dead_letter(false, MQENC_NATIVE);
    std::string out = walk(msg, MQFMT_DEAD_LETTER_HEADER, MQENC_NATIVE, DISPLAY_HEX);
    // In hex style the character fields turn into hex, 41 50 50 2E 49 4E being "APP.IN" and 20 its
    // first padding blank, while Version and Reason stay decimal.
    EXPECT_EQ(out.find("*StrucId[0x444C4820] Version[1] Reason[2053] DestQName[0x4150502E494E20"),
              0u)
        << out;
    EXPECT_NE(out.find("] Format[0x4D515354522020" "20] "), std::string::npos) << out;
}

TEST(HeaderChain, DescriptorExtensionThenTheData)
{
    Bytes msg;
    // These fields and the ones on the next line add up to the 72 bytes given as StrucLength, so
    // "hello" starts right behind the extension.
    msg.chars("MDE ", 4).i32(2).i32(72).i32(MQENC_NATIVE).i32(1208).chars("MQSTR", 8).i32(0);
    msg.zeros(24).i32(3).i32(0).i32(MQMF_SEGMENT).i32(500);
    msg.text("hello");
    const std::string line =
        "*StrucId[MDE ] Version[2] StrucLength[72] Encoding[546] CodedCharSetId[1208] "
        "Format[MQSTR   ] Flags[0] GroupId[" + hex_zeros(24) +
        "] MsgSeqNumber[3] Offset[0] MsgFlags[";
    EXPECT_EQ(walk(msg, MQFMT_MD_EXTENSION), line + "2] OriginalLength[500]\n\n" + HELLO_DUMP);
    // Of this header only MsgFlags changes in hex style: StrucId and Format stay readable, unlike
    // those of a dead-letter header.
    EXPECT_EQ(walk(msg, MQFMT_MD_EXTENSION, MQENC_NATIVE, DISPLAY_HEX),
              line + "0x00000002] OriginalLength[500]\n\n" + HELLO_DUMP);
}

// An MQRFH2 with the given name/value folders (each padded to a multiple of 4).
Bytes rfh2(const std::vector<std::string>& folders, const char* format, bool big = false,
           MQLONG strucLength = -1)
{
    // The pairs are built first, because StrucLength comes before them in the header and must
    // count them.
    Bytes pairs(big);
    for (const std::string& f : folders) {
        Bytes data;
        data.text(f).align4();
        // The length written includes the padding: "<mcd></mcd>" has 11 characters and is stored
        // as 12.
        pairs.i32(data.size()).append(data);
    }
    Bytes h(big);
    // A negative strucLength asks for the right value, 36 fixed bytes plus the pairs. For the two
    // folders of the next test that is 36 + (4 + 12) + (4 + 20) = 76. Any other value is written
    // as given.
    h.chars("RFH ", 4).i32(2).i32(strucLength >= 0 ? strucLength : 36 + pairs.size());
    h.i32(MQENC_NATIVE).i32(MQCCSI_INHERIT).chars(format, 8).i32(0).i32(1208);
    return h.append(pairs);
}

TEST(HeaderChain, Rfh2WithNameValueDataInBothEncodings)
{
    const std::string expected =
        "*StrucId[RFH ] Version[2] StrucLength[76] Encoding[546] CodedCharSetId[-2] "
        "Format[MQSTR   ] Flags[0] NameValueCCSID[1208]\n"
        "NameValueLength[12] NameValueData[<mcd></mcd> ]\n"
        "NameValueLength[20] NameValueData[<usr><a>1</a></usr> ]\n" + HELLO_DUMP;
    // The byte order changes how the numbers are stored, including each NameValueLength, but must
    // not change the printed lines.
    for (bool big : {false, true}) {
        Bytes msg = rfh2({"<mcd></mcd>", "<usr><a>1</a></usr>"}, MQFMT_STRING, big);
        msg.text("hello");
        ArgParam after{};
        EXPECT_EQ(walk(msg, MQFMT_RF_HEADER_2, big ? 273 : MQENC_NATIVE, DISPLAY_TEXT, &after),
                  expected)
            << (big ? "big-endian" : "little-endian");
        // The header names the native encoding for its data, so this is in force after the walk
        // even when the header itself was read as big-endian.
        EXPECT_EQ(after.dispEncoding, MQENC_NATIVE);
    }
}

TEST(HeaderChain, Rfh2NameValueDataInHexStyle)
{
    // "<a>" is padded to four bytes, so StrucLength is 36 + 4 + 4 = 44 and the data prints as
    // 3C613E20. Nothing follows the header, and the walk still ends with a dump line for length 0.
    Bytes msg = rfh2({"<a>"}, MQFMT_NONE);
    std::string out = walk(msg, MQFMT_RF_HEADER_2, MQENC_NATIVE, DISPLAY_HEX);
    EXPECT_EQ(out, "*StrucId[0x52464820] Version[2] StrucLength[44] Encoding[546] "
                   "CodedCharSetId[-2] Format[0x2020202020202020] Flags[0] NameValueCCSID[1208]\n"
                   "NameValueLength[4] NameValueData[0x3C613E20]\n"
                   "data length: 0\n");
}

TEST(HeaderChain, Rfh2ThenPcf)
{
    Bytes msg = rfh2({}, MQFMT_ADMIN);
    // Nine numbers of four bytes make the 36 bytes of the command header. Its parameter count is 0
    // and the message ends here, so no dump line follows in the expected output.
    msg.i32(MQCFT_COMMAND).i32(36).i32(1).i32(MQCMD_PING_Q_MGR).i32(1).i32(1).i32(0).i32(0).i32(0);
    EXPECT_EQ(walk(msg, MQFMT_RF_HEADER_2),
              "*StrucId[RFH ] Version[2] StrucLength[36] Encoding[546] CodedCharSetId[-2] "
              "Format[MQADMIN ] Flags[0] NameValueCCSID[1208]\n"
              "*MQCFH(MQCFT_COMMAND) Type[1] StrucLength[36] Version[1] Command[40] "
              "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[0]\n");
}

// An MQEPH with the given StrucLength, Format MQSTR, then an MQCFH counting one integer
// parameter.
Bytes eph(MQLONG strucLength)
{
    Bytes msg;
    // These fields take 32 bytes and the command header below takes 36, so 68 are written here.
    // The caller's 16-byte integer parameter brings the structure to 84, the StrucLength that
    // fits.
    msg.chars("EPH ", 4).i32(1).i32(strucLength).i32(MQENC_NATIVE).i32(1208).chars(MQFMT_STRING, 8).i32(0);
    // The last number is the parameter count. It promises one parameter, which the caller has to
    // append.
    msg.i32(MQCFT_COMMAND).i32(36).i32(1).i32(MQCMD_PING_Q_MGR).i32(1).i32(1).i32(0).i32(0).i32(1);
    return msg;
}

TEST(HeaderChain, EmbeddedPcfShowsItsHeaderThenItsPcfThenTheData)
{
    const std::string ephLine = "*StrucId[EPH ] Version[1] StrucLength[84] Encoding[546] "
                                "CodedCharSetId[1208] Format[MQSTR   ] Flags[0]\n";
    const std::string cfhLine = "*MQCFH(MQCFT_COMMAND) Type[1] StrucLength[36] Version[1] Command[40] "
                                "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[1]\n";
    const std::string cfinLine = "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[20] Value[5]\n";
    Bytes msg = eph(84);
    // One integer parameter: type, its length of 16, identifier 20 and value 5. "hello" lies
    // beyond the 84 bytes and is therefore dumped as data, not read as a further parameter.
    msg.i32(MQCFT_INTEGER).i32(16).i32(20).i32(5).text("hello");
    EXPECT_EQ(walk(msg, MQFMT_EMBEDDED_PCF), ephLine + cfhLine + cfinLine + HELLO_DUMP);

    // A StrucLength that does not fit ends the walk with its own line.
    Bytes tooLong = eph(200);
    // The message is now 84 bytes long while its header claims 200. The header line is still
    // printed, but neither the command nor a dump comes after it.
    tooLong.i32(MQCFT_INTEGER).i32(16).i32(20).i32(5);
    EXPECT_EQ(walk(tooLong, MQFMT_EMBEDDED_PCF),
              "*StrucId[EPH ] Version[1] StrucLength[200] Encoding[546] CodedCharSetId[1208] "
              "Format[MQSTR   ] Flags[0]\nMQEPH StrucLength invalid. 200\n");
}

TEST(HeaderChain, MdeThenRfh2ThenData)
{
    Bytes msg;
    msg.chars("MDE ", 4).i32(2).i32(72).i32(MQENC_NATIVE).i32(1208).chars("MQHRF2", 8).i32(0);
    msg.zeros(24).i32(1).i32(0).i32(0).i32(-1);
    // Each header names the next in its Format: the extension says MQHRF2 and the MQRFH2 says
    // MQSTR, so the walk must pass through both before it dumps "hello".
    msg.append(rfh2({"<mcd/>"}, MQFMT_STRING)).text("hello");
    std::string out = walk(msg, MQFMT_MD_EXTENSION);
    EXPECT_NE(out.find("Format[MQHRF2  ] Flags[0]"), std::string::npos) << out;
    // "<mcd/>" is padded from 6 to 8 bytes, which makes the length 36 + 4 + 8 = 48. The two
    // newlines in front are the end of the extension's line and the empty line after it.
    EXPECT_NE(out.find("\n\n*StrucId[RFH ] Version[2] StrucLength[48] "), std::string::npos)
        << out;
    // The two blanks after the folder are its padding and are printed as part of the data.
    EXPECT_NE(out.find("NameValueLength[8] NameValueData[<mcd/>  ]\n" + HELLO_DUMP),
              std::string::npos)
        << out;
}

TEST(PrintMQLong2Hex, SwapsByTheEncodingInForce)
{
    ArgParam b = display_block();
    EXPECT_EQ(stdout_of([&] { printMQLong2Hex(0x0A0B0C0D, &b); }), "0A0B0C0D");
    // With an encoding other than the native one the four bytes are printed in reverse, 0A0B0C0D
    // as 0D0C0B0A. The encoding is read from the block at each call, so changing it between calls
    // is enough.
    b.dispEncoding = 273;
    EXPECT_EQ(stdout_of([&] { printMQLong2Hex(0x0A0B0C0D, &b); }), "0D0C0B0A");
}

} // namespace
