// The PCF display: every structure type, walked structure by structure behind its MQCFH, in
// little-endian and big-endian twins that must show the same numbers; groups, display styles,
// and the structures that end the display.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmqcfc.h>

#include "tests/unit/display/display_test_support.h"

namespace {

// The sum is 1 + 16 + 256. Its little-endian counterpart is 546.
const MQLONG BIG_ENDIAN_ENCODING = 273;  // MQENC_INTEGER_NORMAL with normal decimals and floats

// Appends the 36-byte header in the byte order msg was created with. The count is the caller's
// promise: nothing ties it to the structures appended afterwards, and the group tests depend on
// that.
Bytes& cfh(Bytes& m, MQLONG type, MQLONG count, MQLONG command = MQCMD_INQUIRE_Q)
{
    return m.i32(type).i32(MQCFH_STRUC_LENGTH).i32(1).i32(command).i32(1).i32(MQCFC_LAST)
        .i32(MQCC_OK).i32(MQRC_NONE).i32(count);
}

// A complete 16-byte structure, returned by reference like the other builders so that calls can be
// chained.
Bytes& cfin(Bytes& m, MQLONG parameter, MQLONG value)
{
    return m.i32(MQCFT_INTEGER).i32(MQCFIN_STRUC_LENGTH).i32(parameter).i32(value);
}

// StrucLength includes the padding and StringLength does not: "Q.ONE" has 5 bytes, is padded to 8
// and gives StrucLength 28 with StringLength 5. An empty string adds nothing and leaves 20.
Bytes& cfst(Bytes& m, MQLONG parameter, const std::string& s)
{
    Bytes data;
    data.text(s).align4();
    m.i32(MQCFT_STRING).i32(MQCFST_STRUC_LENGTH_FIXED + data.size()).i32(parameter).i32(1208)
        .i32(static_cast<MQLONG>(s.size()));
    return m.append(data);
}

// Walks a PCF message (format MQADMIN) in the given encoding and style.
std::string show(const Bytes& msg, bool big, int style = DISPLAY_TEXT)
{
    ArgParam b = display_block();
    set_format(&b, MQFMT_ADMIN);
    // The encoding must match the order in which msg was built, since it is what tells the display
    // how to read the integers. A mismatch would turn type 2 into 33554432.
    b.dispEncoding = big ? BIG_ENDIAN_ENCODING : MQENC_NATIVE;
    return stdout_of([&] {
        startPrintRecursive(msg.data(), msg.size(), msg.size(), 2, style, &b);
    });
}

// Goes with cfh for a response with one parameter and the default command, 13.
const std::string RESPONSE_1 =
    "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[1] Command[13] MsgSeqNumber[1] "
    "Control[1] CompCode[0] Reason[0] ParameterCount[1]\n";

// build appends one structure to a message that already has its MQCFH. It is a function and not
// ready-made bytes so that the same case can be written in either byte order.
struct ParamCase {
    const char* name;
    std::function<void(Bytes&)> build;
    std::string line;
};

TEST(PcfDisplay, EveryParameterTypeInBothEncodings)
{
    // The values are picked to expose mistakes in reading. 72623859790382856 is
    // 0x0102030405060708, whose eight bytes all differ, so a wrong order or swapped halves would
    // change the number. Lengths that are not a multiple of four show that padding is left out,
    // and counts and lengths of zero give empty brackets.
    const ParamCase cases[] = {
        {"integer", [](Bytes& m) { cfin(m, 20, 5); },
         "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[20] Value[5]\n"},
        {"negative integer", [](Bytes& m) { cfin(m, 1, -123456); },
         "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[1] Value[-123456]\n"},
        {"string", [](Bytes& m) { cfst(m, 2016, "Q.ONE"); },
         "(MQCFT_STRING) Type[4] StrucLength[28] Parameter[2016] CodedCharSetId[1208] "
         "StringLength[5] String[Q.ONE]\n"},
        {"empty string", [](Bytes& m) { cfst(m, 2016, ""); },
         "(MQCFT_STRING) Type[4] StrucLength[20] Parameter[2016] CodedCharSetId[1208] "
         "StringLength[0] String[]\n"},
        {"integer list",
         [](Bytes& m) { m.i32(MQCFT_INTEGER_LIST).i32(28).i32(1002).i32(3).i32(1).i32(-2).i32(300); },
         "(MQCFT_INTEGER_LIST) Type[5] StrucLength[28] Parameter[1002] Count[3] "
         "Values[1,-2,300]\n"},
        {"empty integer list",
         [](Bytes& m) { m.i32(MQCFT_INTEGER_LIST).i32(16).i32(1002).i32(0); },
         "(MQCFT_INTEGER_LIST) Type[5] StrucLength[16] Parameter[1002] Count[0] Values[]\n"},
        {"string list",
         [](Bytes& m) {
             // The strings stand side by side without separators and are split by StringLength
             // alone: 24 + 3 * 4 = 36.
             m.i32(MQCFT_STRING_LIST).i32(36).i32(3010).i32(1208).i32(3).i32(4);
             m.text("aaaabbbbcccc");
         },
         "(MQCFT_STRING_LIST) Type[6] StrucLength[36] Parameter[3010] CodedCharSetId[1208] "
         "Count[3] StringLength[4] String1[aaaa] String2[bbbb] String3[cccc]\n"},
        {"string list of empty strings",
         [](Bytes& m) { m.i32(MQCFT_STRING_LIST).i32(24).i32(3010).i32(0).i32(2).i32(0); },
         "(MQCFT_STRING_LIST) Type[6] StrucLength[24] Parameter[3010] CodedCharSetId[0] "
         "Count[2] StringLength[0] Strings[]\n"},
        {"byte string",
         [](Bytes& m) { m.i32(MQCFT_BYTE_STRING).i32(20).i32(7006).i32(3).text("A\x01Z").zeros(1); },
         "(MQCFT_BYTE_STRING) Type[9] StrucLength[20] Parameter[7006] StringLength[3] "
         "String[A.Z]\n"},
        {"integer filter",
         [](Bytes& m) { m.i32(MQCFT_INTEGER_FILTER).i32(20).i32(3).i32(MQCFOP_GREATER).i32(10); },
         "(MQCFT_INTEGER_FILTER) Type[13] StrucLength[20] Parameter[3] Operator[4] "
         "FilterValue[10]\n"},
        {"string filter",
         [](Bytes& m) {
             // 24 fixed bytes and 4 of text make 28, so no padding is needed. MQCFOP_LIKE is shown
             // as its number, 18.
             m.i32(MQCFT_STRING_FILTER).i32(28).i32(2016).i32(MQCFOP_LIKE).i32(1208).i32(4);
             m.text("APP*");
         },
         "(MQCFT_STRING_FILTER) Type[14] StrucLength[28] Parameter[2016] Operator[18] "
         "CodedCharSetId[1208] FilterValueLength[4] FilterValue[APP*]\n"},
        {"empty string filter",
         [](Bytes& m) { m.i32(MQCFT_STRING_FILTER).i32(24).i32(2016).i32(2).i32(0).i32(0); },
         "(MQCFT_STRING_FILTER) Type[14] StrucLength[24] Parameter[2016] Operator[2] "
         "CodedCharSetId[0] FilterValueLength[0] FilterValue[]\n"},
        {"byte string filter",
         [](Bytes& m) {
             // 20 fixed bytes, 2 of value and 2 of padding make 24; FilterValueLength keeps the
             // padding out of the display.
             m.i32(MQCFT_BYTE_STRING_FILTER).i32(24).i32(7006).i32(2).i32(2).text("ok").zeros(2);
         },
         "(MQCFT_BYTE_STRING_FILTER) Type[15] StrucLength[24] Parameter[7006] Operator[2] "
         "FilterValueLength[2] FilterValue[ok]\n"},
        {"integer64",
         [](Bytes& m) { m.i32(MQCFT_INTEGER64).i32(24).i32(745).i32(0).i64(72623859790382856LL); },
         "(MQCFT_INTEGER64) Type[23] StrucLength[24] Parameter[745] Value[72623859790382856]\n"},
        {"integer64 list",
         [](Bytes& m) {
             // 1LL << 40 needs more than 32 bits and -5 needs its sign carried through the upper
             // half, so reading only one half of a value would fail.
             m.i32(MQCFT_INTEGER64_LIST).i32(32).i32(746).i32(2).i64(-5).i64(1LL << 40);
         },
         "(MQCFT_INTEGER64_LIST) Type[25] StrucLength[32] Parameter[746] Count[2] "
         "Values[-5,1099511627776]\n"},
    };
    for (const ParamCase& c : cases) {
        for (bool big : {false, true}) {
            // The flag sets the byte order of the integers that the builders write; text bytes are
            // the same in both.
            Bytes msg(big);
            cfh(msg, MQCFT_RESPONSE, 1, MQCMD_INQUIRE_Q);
            c.build(msg);
            // The expected text does not depend on big: both orders must print the same numbers,
            // after the same header line.
            EXPECT_EQ(show(msg, big), RESPONSE_1 + c.line)
                << c.name << (big ? " big-endian" : " little-endian");
        }
    }
}

TEST(PcfDisplay, ResponseWithTwoParametersPrintsThreeLines)
{
    for (bool big : {false, true}) {
        Bytes msg(big);
        cfh(msg, MQCFT_RESPONSE, 2);
        cfin(msg, 20, 5);
        // The second structure is found by adding the first one's StrucLength, so a wrong step
        // would spoil this line.
        cfst(msg, 2016, "Q.ONE");
        EXPECT_EQ(show(msg, big),
                  "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[1] Command[13] "
                  "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[2]\n"
                  "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[20] Value[5]\n"
                  "(MQCFT_STRING) Type[4] StrucLength[28] Parameter[2016] CodedCharSetId[1208] "
                  "StringLength[5] String[Q.ONE]\n");
    }
}

TEST(PcfDisplay, HeaderTypeNames)
{
    const struct {
        MQLONG type;
        const char* name;
    } cases[] = {
        {0, "MQCFT_NONE"}, {1, "MQCFT_COMMAND"}, {2, "MQCFT_RESPONSE"}, {7, "MQCFT_EVENT"},
        {8, "MQCFT_USER"}, {10, "MQCFT_TRACE_ROUTE"}, {12, "MQCFT_REPORT"},
        {16, "MQCFT_COMMAND_XR"}, {17, "MQCFT_XR_MSG"}, {18, "MQCFT_XR_ITEM"},
        {19, "MQCFT_XR_SUMMARY"}, {21, "MQCFT_STATISTICS"}, {22, "MQCFT_ACCOUNTING"},
        {26, "MQCFT_APP_ACTIVITY"},
    };
    for (const auto& c : cases) {
        Bytes msg;
        // A count of zero leaves the header line as the whole output. The types listed are those
        // accepted at the start of a message, and the number is printed beside the name.
        cfh(msg, c.type, 0, 44);
        EXPECT_EQ(show(msg, false), std::string("*MQCFH(") + c.name + ") Type[" +
                                        std::to_string(c.type) +
                                        "] StrucLength[36] Version[1] Command[44] "
                                        "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] "
                                        "ParameterCount[0]\n");
    }
}

TEST(PcfDisplay, GroupMembersArePrintedAsFurtherLines)
{
    for (bool big : {false, true}) {
        Bytes msg(big);
        // The count of 2 covers the group and the last integer, not the group's own two members,
        // so four structures follow the header.
        cfh(msg, MQCFT_STATISTICS, 2, 164);
        msg.i32(MQCFT_GROUP).i32(MQCFGR_STRUC_LENGTH).i32(7000).i32(2);
        cfin(msg, 1, 11);
        cfin(msg, 2, 22);
        // Shown only if the group's members are added to the number still to be walked. If they
        // used up the header's count, the walk would stop after Value[11].
        cfin(msg, 3, 33);
        EXPECT_EQ(show(msg, big),
                  "*MQCFH(MQCFT_STATISTICS) Type[21] StrucLength[36] Version[1] Command[164] "
                  "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[2]\n"
                  "(MQCFT_GROUP) Type[20] StrucLength[16] Parameter[7000] ParameterCount[2]\n"
                  "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[1] Value[11]\n"
                  "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[2] Value[22]\n"
                  "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[3] Value[33]\n");
    }
}

TEST(PcfDisplay, GroupInsideAResponseOfOneParameter)
{
    Bytes msg;
    // The group is the only parameter the header counts, so both members depend on the group's own
    // count to be displayed.
    cfh(msg, MQCFT_RESPONSE, 1);
    msg.i32(MQCFT_GROUP).i32(16).i32(8000).i32(2);
    cfin(msg, 1, 1);
    cfst(msg, 2, "ab");
    std::string out = show(msg, false);
    EXPECT_EQ(out.find(RESPONSE_1), 0u);
    // Both members are matched in one string, which proves that the second line follows the first
    // directly. "ab" is padded to 4 bytes, hence StrucLength 24.
    EXPECT_NE(out.find("Parameter[1] Value[1]\n(MQCFT_STRING) Type[4] StrucLength[24] "
                       "Parameter[2] CodedCharSetId[1208] StringLength[2] String[ab]\n"),
              std::string::npos)
        << out;
}

TEST(PcfDisplay, StringsFollowTheDisplayStyle)
{
    // The string is Q, a real full stop and the control byte 0x01. Text style shows the control
    // byte as a full stop too, hex style writes two digits per byte after a single 0x, and raw
    // style passes it through unchanged.
    const struct {
        int style;
        std::string shown;
    } cases[] = {
        {DISPLAY_TEXT, "Q.."},
        {DISPLAY_HEX, "0x512E01"},
        {DISPLAY_RAW, "Q.\x01"},
    };
    for (const auto& c : cases) {
        Bytes msg;
        cfh(msg, MQCFT_RESPONSE, 1);
        // Three bytes are padded to four, so StrucLength is 24. The padding byte must not show in
        // any of the three styles.
        cfst(msg, 2016, "Q.\x01");
        EXPECT_EQ(show(msg, false, c.style),
                  RESPONSE_1 + "(MQCFT_STRING) Type[4] StrucLength[24] Parameter[2016] "
                               "CodedCharSetId[1208] StringLength[3] String[" + c.shown + "]\n")
            << "style " << c.style;
    }
}

TEST(PcfDisplay, EventAndPcfFormatsAreShownAsPcf)
{
    for (const char* format : {MQFMT_EVENT, MQFMT_PCF, MQFMT_ADMIN}) {
        Bytes msg;
        cfh(msg, MQCFT_EVENT, 1, MQCMD_Q_MGR_EVENT);
        cfin(msg, MQIACF_REASON_QUALIFIER, 1);
        ArgParam b = display_block();
        set_format(&b, format);
        // Enters through printRecursive, which takes no style argument, so the choice of the PCF
        // display rests on the format in the block.
        std::string out = stdout_of([&] { printRecursive(msg.data(), msg.size(), msg.size(), &b); });
        // Position 0 means that the header line comes first, with no dump or other text ahead of
        // it.
        EXPECT_EQ(out.find("*MQCFH(MQCFT_EVENT) Type[7] "), 0u) << format;
        // The leading line break ties the match to the start of a line, and the parameter number
        // comes from the constant, not from a copied figure.
        EXPECT_NE(out.find("\n(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[" +
                           std::to_string(MQIACF_REASON_QUALIFIER) + "] Value[1]\n"),
                  std::string::npos)
            << format;
    }
}

} // namespace
