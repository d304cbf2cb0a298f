// The verbose browse (-brv) of real messages put through the client library: a PCF message of
// every parameter type shown structure by structure, in the native encoding and as its
// big-endian twin with the same numbers; and messages whose MQRFH2 or PCF structures are
// malformed, each ending the walk with the lines the display prints for it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <cmqc.h>
#include <cmqcfc.h>

#include "tests/e2e/msgprobe_client/client_support.h"

namespace {

using ClientDisplay = ClientRun;

// Message bytes built field by field, integers in the byte order of an encoding.
struct Bytes {
    std::string data;
    int bigEndian = 0;

    Bytes &i32(int32_t v)
    {
        uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; k++) {
            int shift = bigEndian ? 24 - 8 * k : 8 * k;
            data += static_cast<char>((u >> shift) & 0xFF);
        }
        return *this;
    }
    Bytes &i64(int64_t v)
    {
        uint64_t u = static_cast<uint64_t>(v);
        for (int k = 0; k < 8; k++) {
            int shift = bigEndian ? 56 - 8 * k : 8 * k;
            data += static_cast<char>((u >> shift) & 0xFF);
        }
        return *this;
    }
    // text, then zero bytes up to width (no padding when width is 0).
    Bytes &text(const std::string &t, size_t width = 0)
    {
        data += t;
        if (width > t.size())
            data += std::string(width - t.size(), '\0');
        return *this;
    }
};

// The MQCFH of a response to Inquire Queue with count parameters.
void cfh(Bytes *b, MQLONG type, MQLONG count)
{
    b->i32(type).i32(MQCFH_STRUC_LENGTH).i32(MQCFH_VERSION_3).i32(MQCMD_INQUIRE_Q).i32(1);
    b->i32(MQCFC_LAST).i32(MQCC_OK).i32(MQRC_NONE).i32(count);
}

// A PCF message with one structure of every parameter type, a group of two at the end.
std::string every_type(int bigEndian)
{
    Bytes b;
    b.bigEndian = bigEndian;
    cfh(&b, MQCFT_RESPONSE, 9);
    b.i32(MQCFT_INTEGER).i32(16).i32(MQIA_CURRENT_Q_DEPTH).i32(0x01020304);
    b.i32(MQCFT_STRING).i32(28).i32(MQCA_Q_NAME).i32(1208).i32(8).text("Q1      ");
    b.i32(MQCFT_INTEGER_LIST).i32(28).i32(MQIACF_Q_ATTRS).i32(3).i32(1).i32(-2).i32(300000);
    b.i32(MQCFT_STRING_LIST).i32(36).i32(MQCACF_Q_NAMES).i32(1208).i32(3).i32(4);
    b.text("AAAA").text("BB  ").text("C   ");
    b.i32(MQCFT_BYTE_STRING).i32(24).i32(MQBACF_CORREL_ID).i32(5).text(std::string("\x01\x02xyz", 5), 8);
    b.i32(MQCFT_INTEGER_FILTER).i32(20).i32(MQIA_CURRENT_Q_DEPTH).i32(MQCFOP_GREATER).i32(-10);
    b.i32(MQCFT_STRING_FILTER).i32(28).i32(MQCA_Q_NAME).i32(MQCFOP_LIKE).i32(1208).i32(3).text("SY*", 4);
    b.i32(MQCFT_BYTE_STRING_FILTER).i32(24).i32(MQBACF_CORREL_ID).i32(MQCFOP_EQUAL).i32(2);
    b.text("\xAB\xCD", 4);
    b.i32(MQCFT_GROUP).i32(16).i32(MQGACF_Q_STATISTICS_DATA).i32(2);
    b.i32(MQCFT_INTEGER64).i32(24).i32(MQIA_CURRENT_Q_DEPTH).i32(0).i64(-9000000000LL);
    b.i32(MQCFT_INTEGER64_LIST).i32(32).i32(MQIACF_Q_ATTRS).i32(2).i64(5000000000LL).i64(-1);
    return b.data;
}

// The lines of every_type, whatever its byte order.
const char EVERY_TYPE_LINES[] =
    "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[3] Command[13] MsgSeqNumber[1] "
    "Control[1] CompCode[0] Reason[0] ParameterCount[9]\n"
    "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[3] Value[16909060]\n"
    "(MQCFT_STRING) Type[4] StrucLength[28] Parameter[2016] CodedCharSetId[1208] "
    "StringLength[8] String[Q1      ]\n"
    "(MQCFT_INTEGER_LIST) Type[5] StrucLength[28] Parameter[1002] Count[3] Values[1,-2,300000]\n"
    "(MQCFT_STRING_LIST) Type[6] StrucLength[36] Parameter[3011] CodedCharSetId[1208] Count[3] "
    "StringLength[4] String1[AAAA] String2[BB  ] String3[C   ]\n"
    "(MQCFT_BYTE_STRING) Type[9] StrucLength[24] Parameter[7011] StringLength[5] String[..xyz]\n"
    "(MQCFT_INTEGER_FILTER) Type[13] StrucLength[20] Parameter[3] Operator[4] FilterValue[-10]\n"
    "(MQCFT_STRING_FILTER) Type[14] StrucLength[28] Parameter[2016] Operator[18] "
    "CodedCharSetId[1208] FilterValueLength[3] FilterValue[SY*]\n"
    "(MQCFT_BYTE_STRING_FILTER) Type[15] StrucLength[24] Parameter[7011] Operator[2] "
    "FilterValueLength[2] FilterValue[..]\n"
    "(MQCFT_GROUP) Type[20] StrucLength[16] Parameter[8011] ParameterCount[2]\n"
    "(MQCFT_INTEGER64) Type[23] StrucLength[24] Parameter[3] Value[-9000000000]\n"
    "(MQCFT_INTEGER64_LIST) Type[25] StrucLength[32] Parameter[1002] Count[2] "
    "Values[5000000000,-1]\n";

// The whole -brv output of one message: number line, descriptor, the walk, a closing blank
// line, the elapsed time.
std::string browse_of(const std::string &format, int encoding, const std::string &walk)
{
    return "message number: 1\n" + md_display(format, encoding, 1208) + walk + "\n" + ELAPSED;
}

// An MQRFH2 fixed part with strucLength, in this machine's byte order, followed by format.
Bytes rfh2(MQLONG strucLength, const char *format = MQFMT_STRING)
{
    Bytes b;
    b.text("RFH ").i32(MQRFH_VERSION_2).i32(strucLength).i32(MQENC_NATIVE).i32(1208);
    b.text(format).i32(0).i32(1208);
    return b;
}

// An MQRFH2 without name/value data, integers in the byte order of b, naming encoding and
// format for what follows it.
void rfh2_to(Bytes *b, MQLONG encoding, const char *format)
{
    b->text("RFH ").i32(MQRFH_VERSION_2).i32(MQRFH_STRUC_LENGTH_FIXED_2).i32(encoding).i32(1208);
    b->text(format).i32(0).i32(1208);
}

// The line printMQRFH2 prints for the fixed part of rfh2().
std::string rfh2_line(MQLONG strucLength, const char *format = MQFMT_STRING)
{
    return "*StrucId[RFH ] Version[2] StrucLength[" + std::to_string(strucLength) +
           "] Encoding[546] CodedCharSetId[1208] Format[" + format +
           "] Flags[0] NameValueCCSID[1208]\n";
}

TEST_F(ClientDisplay, PcfMessageIsShownStructureByStructure)
{
    put_bytes(every_type(0), MQFMT_ADMIN, MQENC_NATIVE, 1208);
    // Browsed over the client channel: nothing of the message is changed on the way.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv", "-x", conname()});
    EXPECT_EQ(mask_browse(r.out), browse_of(MQFMT_ADMIN, MQENC_NATIVE, EVERY_TYPE_LINES));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth(), 1);
}

TEST_F(ClientDisplay, BigEndianTwinShowsTheSameNumbers)
{
    const MQLONG bigEndian[] = {MQENC_INTEGER_NORMAL,
                                MQENC_INTEGER_NORMAL | MQENC_DECIMAL_NORMAL | MQENC_FLOAT_IEEE_NORMAL};
    for (MQLONG encoding : bigEndian) {
        put_bytes(every_type(1), MQFMT_ADMIN, encoding, 1208);
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv"});
        EXPECT_EQ(mask_browse(r.out), browse_of(MQFMT_ADMIN, encoding, EVERY_TYPE_LINES)) << encoding;
        EXPECT_EQ(r.err, "") << encoding;
        EXPECT_EQ(r.status, 0) << encoding;
        RunResult get = msgprobe({"-qm", "QM1", "-q", "Q1"});
        EXPECT_EQ(get.status, 0) << get.err;
    }
    // The same bytes read as the native encoding are other numbers: the encoding matters.
    put_bytes(every_type(1), MQFMT_ADMIN, MQENC_NATIVE, 1208);
    RunResult wrong = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv"});
    EXPECT_EQ(mask_browse(wrong.out),
              browse_of(MQFMT_ADMIN, MQENC_NATIVE, "unsupported pcf type\n"));
    EXPECT_EQ(wrong.status, 0);
}

TEST_F(ClientDisplay, EachHeaderNamesTheEncodingOfTheNext)
{
    const MQLONG BIG = MQENC_INTEGER_NORMAL | MQENC_DECIMAL_NORMAL | MQENC_FLOAT_IEEE_NORMAL;
    const std::string rfh2Line = [](MQLONG encoding) {
        return "*StrucId[RFH ] Version[2] StrucLength[36] Encoding[" + std::to_string(encoding) +
               "] CodedCharSetId[1208] Format[MQADMIN ] Flags[0] NameValueCCSID[1208]\n";
    }(BIG);
    // A native MQRFH2 in front of a big-endian PCF message.
    Bytes native;
    rfh2_to(&native, BIG, MQFMT_ADMIN);
    native.data += every_type(1);
    // A big-endian MQRFH2 in front of a native PCF message.
    Bytes big;
    big.bigEndian = 1;
    rfh2_to(&big, MQENC_NATIVE, MQFMT_ADMIN);
    big.data += every_type(0);
    // A big-endian dead-letter header in front of a big-endian PCF message.
    Bytes dlh;
    dlh.bigEndian = 1;
    dlh.text("DLH ").i32(MQDLH_VERSION_1).i32(MQRC_Q_FULL).text("TARGET.Q", 48).text("QM2", 48);
    dlh.i32(BIG).i32(1208).text(MQFMT_ADMIN).i32(MQAT_UNIX).text("sender", 28);
    dlh.text("260102  ").text("030405  ");  // not the masked form
    dlh.data += every_type(1);
    struct Case {
        const char *what;
        std::string data;
        const char *format;
        MQLONG encoding;
        std::string headerLines;
    } const cases[] = {
        {"native MQRFH2", native.data, MQFMT_RF_HEADER_2, MQENC_NATIVE, rfh2Line},
        {"big-endian MQRFH2", big.data, MQFMT_RF_HEADER_2, BIG,
         "*StrucId[RFH ] Version[2] StrucLength[36] Encoding[546] CodedCharSetId[1208] "
         "Format[MQADMIN ] Flags[0] NameValueCCSID[1208]\n"},
        {"big-endian MQDLH", dlh.data, MQFMT_DEAD_LETTER_HEADER, BIG,
         "*StrucId[DLH ] Version[1] Reason[2053] DestQName[TARGET.Q" + std::string(40, '.') +
             "] DestQMgrName[QM2" + std::string(45, '.') +
             "] Encoding[273] CodedCharSetId[1208] Format[MQADMIN ] PutApplType[6] "
             "PutApplName[sender" + std::string(22, '.') +
             "] PutDate[260102  ] PutTime[030405  ] \n\n"},
    };
    for (const Case &c : cases) {
        put_bytes(c.data, c.format, c.encoding, 1208);
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-dpv"});
        EXPECT_EQ(mask_browse(r.out), browse_of(c.format, c.encoding, c.headerLines + EVERY_TYPE_LINES))
            << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
    EXPECT_EQ(depth(), 0);
}

TEST_F(ClientDisplay, PcfStringsInHexStyle)
{
    Bytes b;
    cfh(&b, MQCFT_EVENT, 2);
    b.i32(MQCFT_STRING).i32(24).i32(MQCA_Q_NAME).i32(1208).i32(2).text("Q1", 4);
    b.i32(MQCFT_BYTE_STRING).i32(16).i32(MQBACF_CORREL_ID).i32(0);
    put_bytes(b.data, MQFMT_EVENT, MQENC_NATIVE, 1208);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv", "-hex"});
    EXPECT_EQ(mask_browse(r.out),
              "message number: 1\n" + md_display(MQFMT_EVENT, MQENC_NATIVE, 1208, 1) +
                  "*MQCFH(MQCFT_EVENT) Type[7] StrucLength[36] Version[3] Command[13] "
                  "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[2]\n"
                  "(MQCFT_STRING) Type[4] StrucLength[24] Parameter[2016] CodedCharSetId[1208] "
                  "StringLength[2] String[0x5131]\n"
                  "(MQCFT_BYTE_STRING) Type[9] StrucLength[16] Parameter[7011] StringLength[0] "
                  "String[]\n\n" + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A message whose structures are malformed and the end of its walk.
struct BadCase {
    const char *what;
    std::string data;
    const char *format;  // the descriptor's Format
    std::string walk;    // what follows the descriptor, before the closing blank line
};

std::vector<BadCase> bad_cases()
{
    std::vector<BadCase> cases;
    // StrucLength beyond the message, with nothing after the fixed part.
    cases.push_back({"StrucLength beyond the data", rfh2(200).data, MQFMT_RF_HEADER_2,
                     rfh2_line(200) + "MQRFH2 StrucLength invalid. 200\n"});
    // StrucLength beyond the message after one good name/value pair.
    cases.push_back({"StrucLength beyond a pair", rfh2(100).i32(8).text("<a>1</a>").data,
                     MQFMT_RF_HEADER_2,
                     rfh2_line(100) + "NameValueLength[8] NameValueData[<a>1</a>]\n"
                                      "MQRFH2 StrucLength invalid. 100\n"});
    cases.push_back({"StrucLength 0", rfh2(0).text("body").data, MQFMT_RF_HEADER_2,
                     rfh2_line(0) + "MQRFH2 StrucLength invalid. 0\n"});
    cases.push_back({"negative StrucLength", rfh2(-36).text("body").data, MQFMT_RF_HEADER_2,
                     rfh2_line(-36) + "MQRFH2 StrucLength invalid. -36\n"});
    // Bad name/value lengths: zero, negative, above 1024, beyond the data.
    cases.push_back({"name/value length 0", rfh2(44).i32(0).text("abcd").data, MQFMT_RF_HEADER_2,
                     rfh2_line(44) + "NameValueLength[0] NameValueLenghth invalid.\n"});
    cases.push_back({"negative name/value length", rfh2(44).i32(-4).text("abcd").data,
                     MQFMT_RF_HEADER_2, rfh2_line(44) + "NameValueLength[-4] NameValueLenghth invalid.\n"});
    cases.push_back({"name/value length 1025",
                     rfh2(40 + 1028).i32(1025).text(std::string(1028, 'v')).data, MQFMT_RF_HEADER_2,
                     rfh2_line(1068) + "NameValueLength[1025] NameValueLenghth invalid.\n"});
    // The header's own StrucLength runs past the data too: that is what is reported.
    cases.push_back({"name/value length beyond the data", rfh2(60).i32(20).text("<a>1</a>").data,
                     MQFMT_RF_HEADER_2, rfh2_line(60) + "MQRFH2 StrucLength invalid. 60\n"});
    cases.push_back({"name/value length beyond the header", rfh2(48).i32(20).text(std::string(20, 'x')).data,
                     MQFMT_RF_HEADER_2, rfh2_line(48) + "NameValueLength[20] NameValueLenghth invalid.\n"});
    // A good pair, then a bad one: the first is shown.
    cases.push_back({"second pair bad", rfh2(56).i32(8).text("<a>1</a>").i32(4096).text("abcd").data,
                     MQFMT_RF_HEADER_2,
                     rfh2_line(56) + "NameValueLength[8] NameValueData[<a>1</a>]\n"
                                     "NameValueLength[4096] NameValueLenghth invalid.\n"});
    // Unsupported PCF types: as the header, amid the parameters, behind an MQRFH2.
    {
        Bytes b;
        cfh(&b, 11, 0);
        cases.push_back({"header of type 11", b.data, MQFMT_ADMIN, "unsupported pcf type\n"});
    }
    const std::string cfhLine = "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[3] "
                                "Command[13] MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] "
                                "ParameterCount[3]\n";
    const std::string cfinLine = "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[3] Value[5]\n";
    {
        Bytes b;
        cfh(&b, MQCFT_RESPONSE, 3);
        b.i32(MQCFT_INTEGER).i32(16).i32(MQIA_CURRENT_Q_DEPTH).i32(5);
        b.i32(11).i32(16).i32(1).i32(2);
        b.i32(MQCFT_INTEGER).i32(16).i32(MQIA_CURRENT_Q_DEPTH).i32(6);
        cases.push_back({"parameter of type 11", b.data, MQFMT_ADMIN,
                         cfhLine + cfinLine + "unsupported pcf type\n"});
        Bytes r = rfh2(36, MQFMT_PCF);
        r.data += b.data;
        cases.push_back({"behind an MQRFH2", r.data, MQFMT_RF_HEADER_2,
                         rfh2_line(36, MQFMT_PCF) + cfhLine + cfinLine + "unsupported pcf type\n"});
    }
    // A string length outside 0..1024: the line is printed without the string, and the walk
    // ends there.
    {
        Bytes b;
        cfh(&b, MQCFT_RESPONSE, 3);
        b.i32(MQCFT_INTEGER).i32(16).i32(MQIA_CURRENT_Q_DEPTH).i32(5);
        b.i32(MQCFT_STRING).i32(24).i32(MQCA_Q_NAME).i32(1208).i32(2000).text("Q1", 4);
        b.i32(MQCFT_INTEGER).i32(16).i32(MQIA_CURRENT_Q_DEPTH).i32(6);
        cases.push_back({"string length 2000", b.data, MQFMT_ADMIN,
                         cfhLine + cfinLine +
                             "(MQCFT_STRING) Type[4] StrucLength[24] Parameter[2016] "
                             "CodedCharSetId[1208] StringLength[2000] String[]\n"});
    }
    // More parameters counted than the message holds, an empty message and one shorter than
    // its header: what is left is dumped.
    {
        Bytes b;
        cfh(&b, MQCFT_RESPONSE, 3);
        b.i32(MQCFT_INTEGER).i32(16).i32(MQIA_CURRENT_Q_DEPTH).i32(5);
        cases.push_back({"count beyond the parameters", b.data, MQFMT_ADMIN,
                         cfhLine + cfinLine + "data length: 0\n"});
        cases.push_back({"empty", "", MQFMT_ADMIN, "data length: 0\n"});
        cases.push_back({"shorter than the header", b.data.substr(0, 10), MQFMT_ADMIN,
                         "data length: 10\n"
                         "00000000:  0200 0000 2400 0000 0300                '....$.....      '\n"});
    }
    return cases;
}

TEST_F(ClientDisplay, MalformedHeadersEndTheWalkWithTheirLines)
{
    for (const BadCase &c : bad_cases()) {
        put_bytes(c.data, c.format, MQENC_NATIVE, 1208);
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv"});
        EXPECT_EQ(mask_browse(r.out), browse_of(c.format, MQENC_NATIVE, c.walk)) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
        // The message is still there to be got whole.
        RunResult get = msgprobe({"-qm", "QM1", "-q", "Q1", "-raw"});
        EXPECT_EQ(get.out, c.data) << c.what;
        EXPECT_EQ(get.status, 0) << c.what;
    }
    EXPECT_EQ(depth(), 0);
}

TEST_F(ClientDisplay, TruncatedPcfMessageEndsWithTheDumpOfWhatWasHeld)
{
    put_bytes(every_type(0), MQFMT_ADMIN, MQENC_NATIVE, 1208);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv", "-sz", "100",
                            "MQGMO_ACCEPT_TRUNCATED_MSG"});
    // 100 bytes hold the header, the integer and the string; the integer list does not fit.
    EXPECT_EQ(mask_browse(r.out),
              browse_of(MQFMT_ADMIN, MQENC_NATIVE,
                        "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[3] Command[13] "
                        "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[9]\n"
                        "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[3] Value[16909060]\n"
                        "(MQCFT_STRING) Type[4] StrucLength[28] Parameter[2016] "
                        "CodedCharSetId[1208] StringLength[8] String[Q1      ]\n"
                        "data length: 20\n"
                        "00000000:  0500 0000 1C00 0000 EA03 0000 0300 0000 '................'\n"
                        "00000010:  0100 0000                               '....            '\n"));
    EXPECT_EQ(r.err, "MQGET with warning : Q1 CompCd=01 ReasonCd=2079 len=312\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth(), 1);
}

} // namespace
