// The PCF definition file reader: the worked example byte for byte, every header key and its
// bad values, every parameter kind as built and echoed, the value grammar (hexadecimal
// numbers and data, quoting, separators), and the errors that fail a file, as tables of exact
// console output.
#include <string>
#include <vector>

#include "tests/unit/pcf/pcf_test_support.h"

namespace {

// The descriptor fields and the MQCFH of a record on one line.
std::string summary(const PcfDef &d)
{
    // The text is compared as a whole, so a key that changes a field other than its own makes a
    // row fail too.
    char text[512];
    std::snprintf(text, sizeof text,
                  "md v%d fmt[%s] type %d rq[%s] rqm[%s] cfh type %d ver %d cmd %d seq %d "
                  "ctrl %d cc %d reason %d count %d",
                  d.mdVersion, d.mdFormat, d.mdMsgType, d.mdReplyToQ, d.mdReplyToQMgr,
                  d.cfh.Type, d.cfh.Version, d.cfh.Command, d.cfh.MsgSeqNumber, d.cfh.Control,
                  d.cfh.CompCode, d.cfh.Reason, d.cfh.ParameterCount);
    return text;
}

// Serves as the base for the expected texts below: version 2, a blank format, message type 8,
// empty reply names, and a header of type 1, version 1, sequence number 1 and control 1, with the
// rest 0.
const std::string DEFAULTS = summary(PCF_DEF_DEFAULT);

TEST_F(PcfFileTest, WorkedExampleGivesItsEightyByteMessage)
{
    // Header keys and parameter lines are mixed in one file: the first five lines set fields, the
    // last two each append a structure to the message.
    PcfRead r = read_text("MD_FORMAT=ADMIN\n"
                          "MD_MSGTYPE=REQUEST\n"
                          "MD_REPLYTOQ=APP.REPLY\n"
                          "MQCFH_TYPE=COMMAND\n"
                          "MQCFH_COMMAND=13\n"
                          "MQCFST=2016,0,1,'*'\n"
                          "MQCFIL=1002,1,1009\n");
    EXPECT_EQ(r.rc, 0);
    // Only the command and the parameters are echoed, in file order; the descriptor keys and
    // MQCFH_TYPE print nothing.
    EXPECT_EQ(r.out, "Command : 13\n"
                     "Id : 2016, MQCFT_STRING : 0 1 *\n"
                     "Id : 1002, MQCFT_INTEGER_LIST : 1 [1009]\n");
    EXPECT_EQ(r.err, "");
    // ADMIN is stored as the full 8-character format with its padding blank. The count of 2 comes
    // from the two parameter lines, as no MQCFH_PARAMCOUNT is given.
    EXPECT_EQ(summary(r.def), "md v2 fmt[MQADMIN ] type 1 rq[APP.REPLY] rqm[] cfh type 1 ver 1 "
                              "cmd 13 seq 1 ctrl 1 cc 0 reason 0 count 2");
    // MQCFH (36), MQCFST of "*" padded to 24, MQCFIL of one value (20).
    EXPECT_EQ(hex_groups(r.message.data(), r.message.size()),
              "01000000 24000000 01000000 0D000000 01000000 01000000 00000000 00000000 02000000 "
              "04000000 18000000 E0070000 00000000 01000000 2A000000 "
              "05000000 14000000 EA030000 01000000 F1030000");
    EXPECT_EQ(r.md.Version, MQMD_VERSION_2);
    EXPECT_EQ(std::string(r.md.Format, 8), "MQADMIN ");
    EXPECT_EQ(r.md.MsgType, MQMT_REQUEST);
    // Names in the message descriptor are filled up with zero bytes, 9 + 39 = 48 here, while the
    // format above is filled up with blanks.
    EXPECT_EQ(std::string(r.md.ReplyToQ, 48), "APP.REPLY" + std::string(39, '\0'));
    EXPECT_EQ(std::string(r.md.ReplyToQMgr, 48), std::string(48, '\0'));
}

// One row: the file text, the expected summary line, and the exact text on each output stream.
struct HeaderCase {
    const char *text;
    std::string summary;
    std::string out;
    std::string err;
};

TEST_F(PcfFileTest, HeaderKeysSetTheirFieldsAndReportBadValuesWithoutFailing)
{
    // Builds the expected summary by replacing the first match in the defaults. If the piece is
    // not there, the result is a text no summary can equal, so a mistyped row fails instead of
    // quietly comparing against the unchanged defaults.
    auto with = [](const std::string &from, const std::string &to) {
        std::string s = DEFAULTS;
        size_t at = s.find(from);
        return at == std::string::npos ? "<" + from + " not in defaults>"
                                       : s.replace(at, from.size(), to);
    };
    // A refused value leaves the default in place. Most refusals print a message, but MD_VERSION=0
    // and MD_MSGTYPE=DATAGRAM2 print nothing. MQCFH_VERSION takes names only, so 3 is refused
    // although MQCFH_CURRENT_VERSION gives 3. MQCFH_COMMAND takes some names or a number: 7x is
    // read as 7, while INQUIRE has no digits and 99999999999 does not fit 32 bits. A comma is
    // ordinary text in a header value, so "A Q,with=signs" is cut only at the second "=".
    const HeaderCase cases[] = {
        {"MD_VERSION=1\n", with("md v2", "md v1"), "", ""},
        {"MD_VERSION=1x\n", with("md v2", "md v1"), "", ""},
        {"MD_VERSION=2\n", DEFAULTS, "", ""},
        {"MD_VERSION=0\n", DEFAULTS, "", ""},
        {"MD_VERSION=\n", DEFAULTS, "", "Parameter missing : MD_VERSION\n"},
        {"MD_MSGTYPE=REPLY\n", with("type 8", "type 2"), "", ""},
        {"MD_MSGTYPE=REPORT\n", with("type 8", "type 4"), "", ""},
        {"MD_MSGTYPE=REQUEST\nMD_MSGTYPE=DATAGRAM\n", DEFAULTS, "", ""},
        {"MD_MSGTYPE=DATAGRAM2\n", DEFAULTS, "", ""},
        {"MD_FORMAT=EVENT\n", with("fmt[        ]", "fmt[MQEVENT ]"), "", ""},
        {"MD_FORMAT=PCF\n", with("fmt[        ]", "fmt[MQPCF   ]"), "", ""},
        {"MD_FORMAT=admin\n", DEFAULTS, "", "Invalid parameter: MD_FORMAT=admin\n"},
        {"MD_REPLYTOQ=A Q,with=signs\n", with("rq[]", "rq[A Q,with]"), "", ""},
        {"MD_REPLYTOQMGR=QM2\n", with("rqm[]", "rqm[QM2]"), "", ""},
        {"MQCFH_TYPE=RESPONSE\n", with("cfh type 1", "cfh type 2"), "", ""},
        {"MQCFH_TYPE=APP_ACTIVITY\n", with("cfh type 1", "cfh type 26"), "", ""},
        {"MQCFH_TYPE=NONE\n", with("cfh type 1", "cfh type 0"), "", ""},
        {"MQCFH_TYPE=command\n", DEFAULTS, "", "Invalid parameter : MQCFH_TYPE=command\n"},
        {"MQCFH_VERSION=MQCFH_VERSION_2\n", with("ver 1", "ver 2"), "", ""},
        {"MQCFH_VERSION=MQCFH_CURRENT_VERSION\n", with("ver 1", "ver 3"), "", ""},
        {"MQCFH_VERSION=3\n", DEFAULTS, "", "Invalid parameter : MQCFH_VERSION=3\n"},
        {"MQCFH_COMMAND=MGR\n", with("cmd 0", "cmd 44"), "Command : 44\n", ""},
        {"MQCFH_COMMAND=PERFM\n", with("cmd 0", "cmd 45"), "Command : 45\n", ""},
        {"MQCFH_COMMAND=CHANNEL\n", with("cmd 0", "cmd 46"), "Command : 46\n", ""},
        {"MQCFH_COMMAND=7x\n", with("cmd 0", "cmd 7"), "Command : 7\n", ""},
        {"MQCFH_COMMAND=INQUIRE\n", DEFAULTS, "", "Invalid parameter : MQCFH_COMMAND=INQUIRE\n"},
        {"MQCFH_COMMAND=99999999999\n", DEFAULTS, "",
         "Invalid parameter : MQCFH_COMMAND=99999999999\n"},
        {"MQCFH_MSGSEQNUM=5\n", with("seq 1", "seq 5"), "", ""},
        {"MQCFH_CTRL=MQCFC_NOT_LAST\n", with("ctrl 1", "ctrl 0"), "", ""},
        {"MQCFH_CTRL=LAST\n", DEFAULTS, "", "Invalid parameter : MQCFH_CTRL=LAST\n"},
        {"MQCFH_COMPCODE=FAILED\n", with("cc 0", "cc 2"), "", ""},
        {"MQCFH_COMPCODE=ERROR\n", DEFAULTS, "", "Invalid parameter : MQCFH_COMPCODE=ERROR\n"},
        {"MQCFH_REASON=3008\n", with("reason 0", "reason 3008"), "", ""},
        {"MQCFH_PARAMCOUNT=7\n", with("count 0", "count 7"), "", ""},
        {"MQCFH_PARAMCOUNT=\n", DEFAULTS, "", "Parameter missing : MQCFH_PARAMCOUNT\n"},
        // The value ends at a newline or another "="; runs of "=" count as one.
        {"MQCFH_REASON==12=13\n", with("reason 0", "reason 12"), "", ""},
        // A blank before "=" makes another key, ignored like a comment; so are unknown keys,
        // lines without "=" and empty lines.
        {"MQCFH_REASON =12\n# MQCFH_REASON=13\nMQCFH_REASON\n\n", DEFAULTS, "", ""},
        // Leading "=" characters are skipped before the key.
        {"==MQCFH_REASON=14\n", with("reason 0", "reason 14"), "", ""},
        // The last line of a key wins, and the last line needs no newline.
        {"MQCFH_MSGSEQNUM=2\nMQCFH_MSGSEQNUM=3", with("seq 1", "seq 3"), "", ""},
        // A CRLF line ends like a LF line.
        {"MD_FORMAT=ADMIN\r\n", with("fmt[        ]", "fmt[MQADMIN ]"), "", ""},
    };
    for (const HeaderCase &c : cases) {
        PcfRead r = read_text(c.text);
        // Header faults do not fail the file, so the result is 0 even in the rows that expect an
        // error message.
        EXPECT_EQ(r.rc, 0) << c.text;
        EXPECT_EQ(summary(r.def), c.summary) << c.text;
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        // Header keys change fields only; they must not append a structure.
        EXPECT_TRUE(r.params.empty()) << c.text;
    }
}

TEST_F(PcfFileTest, ReplyToNamesHoldFortyEightCharacters)
{
    // 48 is the width of a queue or queue manager name in the descriptor. The definition also has
    // room for the terminating zero, since the full name is read back as a C string.
    const std::string name48(48, 'Q');
    PcfRead r = read_text("MD_REPLYTOQ=" + name48 + "\nMD_REPLYTOQMGR=" + name48 + "X\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(std::string(r.def.mdReplyToQ), name48);
    // A name of 49 characters is refused as a whole and not cut to 48, which could name another
    // queue manager.
    EXPECT_EQ(std::string(r.def.mdReplyToQMgr), "");
    EXPECT_EQ(r.err, "Invalid parameter : MD_REPLYTOQMGR=" + name48 + "X\n");
}

// One row: a single parameter line, the bytes it must produce and the echo it must print.
struct ParamCase {
    const char *text;
    std::string structure;  // hex_groups of the one structure built
    std::string echo;       // standard output
};

TEST_F(PcfFileTest, EveryParameterKindIsBuiltAsItTravelsAndEchoed)
{
    // Numbers may be decimal, hexadecimal with 0x, or quoted. A hexadecimal value may use all 32
    // bits, so 0xFFFFFFFF is stored as -1. Strings may be quoted, bare or hexadecimal, and the
    // declared length decides what is kept: ABCDEF with length 2 becomes AB, and 'AB' with length
    // 5 gets three zero bytes. In 0x41zz with length 1 the zz lies behind the cut and does no
    // harm.
    const ParamCase cases[] = {
        {"MQCFIN=20,5", "03000000 10000000 14000000 05000000", "Id : 20, MQCFT_INTEGER : 5\n"},
        {"MQCFIN=1,-7", "03000000 10000000 01000000 F9FFFFFF", "Id : 1, MQCFT_INTEGER : -7\n"},
        {"MQCFIN=1,0x10", "03000000 10000000 01000000 10000000", "Id : 1, MQCFT_INTEGER : 16\n"},
        // Only a lower-case 0x is hexadecimal; the decimal reading stops at the X.
        {"MQCFIN=1,0X10", "03000000 10000000 01000000 00000000", "Id : 1, MQCFT_INTEGER : 0\n"},
        {"MQCFIN=1,0xFFFFFFFF", "03000000 10000000 01000000 FFFFFFFF",
         "Id : 1, MQCFT_INTEGER : -1\n"},
        {"MQCFIN64=3,-2", "17000000 18000000 03000000 00000000 FEFFFFFF FFFFFFFF",
         "Id : 3, MQCFT_INTEGER64 : -2\n"},
        {"MQCFIN64=3,0x100000000", "17000000 18000000 03000000 00000000 00000000 01000000",
         "Id : 3, MQCFT_INTEGER64 : 4294967296\n"},
        {"MQCFIL=1002,3,1,0x20,'-3'",
         "05000000 1C000000 EA030000 03000000 01000000 20000000 FDFFFFFF",
         "Id : 1002, MQCFT_INTEGER_LIST : 3 [1],[32],[-3]\n"},
        {"MQCFIL=1002,0", "05000000 10000000 EA030000 00000000",
         "Id : 1002, MQCFT_INTEGER_LIST : 0 \n"},
        {"MQCFIL64=9,2,5,0x7FFFFFFFFFFFFFFF",
         "19000000 20000000 09000000 02000000 05000000 00000000 FFFFFFFF FFFFFF7F",
         "Id : 9, MQCFT_INTEGER64_LIST : 2 [5],[9223372036854775807]\n"},
        {"MQCFST=3014,819,5,'AB'", "04000000 1C000000 C60B0000 33030000 05000000 41420000 00000000",
         "Id : 3014, MQCFT_STRING : 819 5 AB...\n"},
        {"MQCFST=2016,0,2,0x4142", "04000000 18000000 E0070000 00000000 02000000 41420000",
         "Id : 2016, MQCFT_STRING : 0 2 AB\n"},
        {"MQCFST=1,0,4,'a b'", "04000000 18000000 01000000 00000000 04000000 61206200",
         "Id : 1, MQCFT_STRING : 0 4 a b.\n"},
        // Text and hexadecimal data are both cut at the declared length.
        {"MQCFST=1,0,2,ABCDEF", "04000000 18000000 01000000 00000000 02000000 41420000",
         "Id : 1, MQCFT_STRING : 0 2 AB\n"},
        {"MQCFST=1,0,1,0x41zz", "04000000 18000000 01000000 00000000 01000000 41000000",
         "Id : 1, MQCFT_STRING : 0 1 A\n"},
        {"MQCFST=1,0,0,'x'", "04000000 14000000 01000000 00000000 00000000",
         "Id : 1, MQCFT_STRING : 0 0 \n"},
        {"MQCFSL=3011,0,3,4,'Q1','QUEUE2',Q3",
         "06000000 24000000 C30B0000 00000000 03000000 04000000 51310000 51554555 51330000",
         "Id : 3011, MQCFT_STRING_LIST : 0 3 4 [Q1..],[QUEU],[Q3..]\n"},
        {"MQCFSL=3011,1208,2,3,'ab',0x636465",
         "06000000 20000000 C30B0000 B8040000 02000000 03000000 61620063 64650000",
         "Id : 3011, MQCFT_STRING_LIST : 1208 2 3 [ab.],[cde]\n"},
        {"MQCFBS=7006,0", "09000000 10000000 5E1B0000 00000000",
         "Id : 7006, MQCFT_BYTE_STRING : 0, \n"},
        {"MQCFBS=7006,3,0x010203", "09000000 14000000 5E1B0000 03000000 01020300",
         "Id : 7006, MQCFT_BYTE_STRING : 3, \x01\x02\x03\n"},
        {"MQCFBS=7006,5,xyz", "09000000 18000000 5E1B0000 05000000 78797A00 00000000",
         "Id : 7006, MQCFT_BYTE_STRING : 5, xyz\n"},
        {"MQCFSF=2016,3,819,2,'Q*'",
         "0E000000 1C000000 E0070000 03000000 33030000 02000000 512A0000",
         "Id : 2016, MQCFT_STRING_FILTER : 3 819 2 Q*\n"},
        {"MQCFIF=3,'4',0x1F", "0D000000 14000000 03000000 04000000 1F000000",
         "Id : 3, MQCFT_INTEGER_FILTER : 4 31\n"},
        {"MQCFBF=7,1,2,0x0A0B", "0F000000 18000000 07000000 01000000 02000000 0A0B0000",
         "Id : 7, MQCFT_BYTE_STRING_FILTER : 1 2 \n\x0B\n"},
        {"MQCFGR=8001,0x2", "14000000 10000000 411F0000 02000000", "Id : 8001, MQCFT_GROUP : 2\n"},
        // Runs of separators count as one.
        {"MQCFIN=,,1,,=2", "03000000 10000000 01000000 02000000", "Id : 1, MQCFT_INTEGER : 2\n"},
    };
    for (const ParamCase &c : cases) {
        PcfRead r = read_text(std::string(c.text) + "\n");
        EXPECT_EQ(r.rc, 0) << c.text;
        EXPECT_EQ(r.err, "") << c.text;
        // Zero bytes inside a string's declared length are echoed as dots, so 'AB' with length 5
        // shows as AB... on the console. Byte strings are echoed as they are: xyz with length 5
        // shows no dots, and the byte 0x0A in the MQCFBF row breaks the echo line in two.
        EXPECT_EQ(r.out, c.echo) << c.text;
        // Stops the test here when nothing was built, because the next line indexes the first
        // structure.
        ASSERT_EQ(r.params.size(), 1u) << c.text;
        // The second word is the structure's length, rounded up to a multiple of four: MQCFST with
        // length 5 has 20 fixed bytes and 5 of text, 25, rounded to 28 or 0x1C. List strings are
        // packed without gaps and only the end is padded: two strings of 3 give 24 + 6 = 30,
        // rounded to 32 or 0x20. MQCFIN64 carries a zero word before its value, which puts the
        // value at offset 16.
        EXPECT_EQ(r.params[0], c.structure) << c.text;
        EXPECT_EQ(r.def.cfh.ParameterCount, 1) << c.text;
    }
}

TEST_F(PcfFileTest, StringEchoesAreHexadecimalUnderRawAndHex)
{
    // Under -raw the echo lines, like every informational line, go to standard error.
    const std::string echo = "Id : 1, MQCFT_STRING : 0 3 0x414200\n"
                             "Id : 2, MQCFT_STRING_LIST : 0 2 1 [0x78],[0x79]\n"
                             "Id : 3, MQCFT_STRING_FILTER : 1 0 1 0x7A\n";
    // Style 1 stands for -raw and style 2 for -hex. Both give the same hexadecimal echo and differ
    // only in the stream it goes to.
    for (int style : {1, 2}) {
        // The first string is declared longer than its text, so the echo 0x414200 shows the zero
        // fill as a byte of its own. Only string data changes form; identifiers, lengths and
        // counts stay decimal.
        PcfRead r = read_text("MQCFST=1,0,3,'AB'\nMQCFSL=2,0,2,1,x,y\nMQCFSF=3,1,0,1,z\n", style);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.out, style == 1 ? "" : echo) << style;
        EXPECT_EQ(r.err, style == 1 ? echo : "") << style;
    }
}

TEST_F(PcfFileTest, ParameterCountIsCountedUnlessGiven)
{
    // The group announces two members, and the two lines behind it are those members.
    const std::string group = "MQCFGR=8001,2\nMQCFIN=1,1\nMQCFIN=2,2\n";
    PcfRead counted = read_text(group);
    EXPECT_EQ(counted.def.cfh.ParameterCount, 3);  // the group and its members alike
    PcfRead given = read_text("MQCFH_PARAMCOUNT=1\n" + group);
    // A given count is kept as written, even though three structures follow.
    EXPECT_EQ(given.def.cfh.ParameterCount, 1);
    // The count does not limit what is sent: the header and all three structures of 16 bytes are
    // in the message, 84 bytes in total.
    EXPECT_EQ(given.message.size(), 36u + 16 + 16 + 16);
    // A line whose Parameter is missing is not counted; its failure still stops the file.
    PcfRead failed = read_text("MQCFIN=1,1\nMQCFIN=\nMQCFIN=3,3\n");
    EXPECT_EQ(failed.rc, 1);
    EXPECT_EQ(failed.def.cfh.ParameterCount, 1);
}

// One row: a label for failure messages, the file text and the exact output on each stream.
struct ErrorCase {
    const char *name;
    std::string text;  // the file; "MQCFIN=99,99" behind it shows whether reading went on
    std::string out;
    std::string err;
};

// Belongs in the expected output of only those rows where the reader carries on after the fault.
const char GO_ON_ECHO[] = "Id : 99, MQCFT_INTEGER : 99\n";
// The C library's text for ERANGE, whose number on Linux is the 34 in the messages below.
const char RANGE[] = "Numerical result out of range";
const std::string STRTOL_FAILED = "read_pcf_file,<LINE>,34: strtol() or strtoul() failed.\n";
// The library's reason comes first and the reader's own line second. The definition must stay
// below STRTOL_FAILED, because constants of one source file are initialised in the order they are
// written.
const std::string STRTOL_RANGE = std::string("strtol(): ") + RANGE + "\n" + STRTOL_FAILED;

TEST_F(PcfFileTest, ParameterErrorsFailTheFileWithTheirMessage)
{
    // The size limit counts the whole message: 36 for the header, 20 fixed bytes and 104857600 of
    // text make 104857656. In the next row each half fits, but 36 + 2 * (16 + 52428800) =
    // 104857668 does not, so the first is echoed and the second refused. A Count of 2000000000
    // with one value is reported as a wrong count and not as a long message, so the values are
    // counted first. Quotes do not protect a comma: 'A,B' is split and B is left over.
    const ErrorCase cases[] = {
        {"MQCFIN without values", "MQCFIN=\n", "", "Parameter missing : MQCFIN : Parameter\n"},
        {"MQCFIN without value", "MQCFIN=1\n", "", "Parameter missing : MQCFIN : Value\n"},
        {"MQCFIN64 without value", "MQCFIN64=1,\n", "", "Parameter missing : MQCFIN64 : Value\n"},
        {"MQCFIL without count", "MQCFIL=1\n", "", "Parameter missing : MQCFIL : Count\n"},
        {"MQCFIL without values", "MQCFIL=1,2\n", "", "Parameter missing : MQCFIL : Values\n"},
        {"MQCFIL64 without values", "MQCFIL64=1,1\n", "",
         "Parameter missing : MQCFIL64 : Values\n"},
        {"MQCFST without CCSID", "MQCFST=3014\n", "",
         "Parameter missing : MQCFST : CodedCharSetId\n"},
        {"MQCFST without length", "MQCFST=3014,0\n", "",
         "Parameter missing : MQCFST : StringLength\n"},
        {"MQCFST without string", "MQCFST=3014,0,0\n", "", "Parameter missing : MQCFST : String\n"},
        {"MQCFSL without count", "MQCFSL=1,0\n", "", "Parameter missing : MQCFSL : Count\n"},
        {"MQCFSL without length", "MQCFSL=1,0,1\n", "",
         "Parameter missing : MQCFSL : StringLength\n"},
        {"MQCFSL without strings", "MQCFSL=1,0,1,4\n", "", "Parameter missing : MQCFSL : String\n"},
        {"MQCFBS without length", "MQCFBS=7006\n", "",
         "Parameter missing : MQCFBS : StringLength\n"},
        {"MQCFBS without data", "MQCFBS=7006,2\n", "", "Parameter missing : MQCFBS : String\n"},
        {"MQCFSF without operator", "MQCFSF=1\n", "", "Parameter missing : MQCFSF : Operator\n"},
        {"MQCFSF without CCSID", "MQCFSF=1,1\n", "",
         "Parameter missing : MQCFSF : CodedCharSetId\n"},
        {"MQCFSF without length", "MQCFSF=1,1,0\n", "",
         "Parameter missing : MQCFSF : FilterValueLength\n"},
        {"MQCFSF without value", "MQCFSF=1,1,0,2\n", "",
         "Parameter missing : MQCFSF : FilterValue\n"},
        {"MQCFBF without value", "MQCFBF=1,1,2\n", "",
         "Parameter missing : MQCFBF : FilterValue\n"},
        {"MQCFIF without operator", "MQCFIF=1\n", "", "Parameter missing : MQCFIF : Operator\n"},
        {"MQCFIF without value (on stdout)", "MQCFIF=1,2\n",
         "Parameter missing : MQCFIF : FilterValue\n", ""},
        {"MQCFGR without count", "MQCFGR=1\n", "", "Parameter missing : MQCFGR : ParameterCount\n"},
        // Lists carry exactly Count values.
        {"MQCFIL with fewer values", "MQCFIL=1002,2,1009\n", "",
         "Value count differs from Count : MQCFIL on line 1 : Count=2, values=1\n"},
        {"MQCFIL with more values", "MQCFIL=1002,1,1009,1010\n", "",
         "Value count differs from Count : MQCFIL on line 1 : Count=1, values=2\n"},
        {"MQCFIL with values but Count 0", "MQCFIL=1002,0,1\n", "",
         "Value count differs from Count : MQCFIL on line 1 : Count=0, values=1\n"},
        {"MQCFIL64 with fewer values", "MQCFIL64=1,3,1,2\n", "",
         "Value count differs from Count : MQCFIL64 on line 1 : Count=3, values=2\n"},
        {"MQCFSL with more strings", "MQCFSL=3011,0,1,4,'A','B'\n", "",
         "Value count differs from Count : MQCFSL on line 1 : Count=1, values=2\n"},
        {"the line named counts comments and empty lines", "MQCFIN=1,1\n# comment\n\nMQCFIL=1,2,3\n",
         "Id : 1, MQCFT_INTEGER : 1\n",
         "Value count differs from Count : MQCFIL on line 4 : Count=2, values=1\n"},
        {"a huge Count with one value", "MQCFIL=1002,2000000000,1\n", "",
         "Value count differs from Count : MQCFIL on line 1 : Count=2000000000, values=1\n"},
        // Lengths, counts and numbers that fit no field.
        {"negative string length", "MQCFST=1,0,-1,'x'\n", "",
         "Invalid value : MQCFST on line 1 : StringLength=-1\n"},
        {"negative count", "MQCFSL=1,0,-1,4\n", "", "Invalid value : MQCFSL on line 1 : Count=-1\n"},
        {"length beyond 32 bits", "MQCFBS=1,4294967296,x\n", "",
         "Invalid value : MQCFBS on line 1 : StringLength=4294967296\n"},
        {"decimal value beyond 32 bits", "MQCFIN=1,2147483648\n", "",
         "Invalid value : MQCFIN on line 1 : Value=2147483648\n"},
        {"parameter beyond 32 bits", "MQCFIN=-2147483649,1\n", "",
         "Invalid value : MQCFIN on line 1 : Parameter=-2147483649\n"},
        {"decimal value beyond 64 bits", "MQCFIN64=1,9223372036854775808\n", "",
         "Invalid value : MQCFIN64 on line 1 : Value=9223372036854775808\n"},
        {"a message beyond 100 MB", "MQCFST=1,0,104857600,'x'\n", "",
         "PCF message too long : MQCFST on line 1 makes it 104857656 bytes, at most 104857600\n"},
        {"two structures beyond 100 MB",
         "MQCFBS=1,52428800,x\nMQCFBS=2,52428800,y\n",
         "Id : 1, MQCFT_BYTE_STRING : 52428800, x\n",
         "PCF message too long : MQCFBS on line 2 makes it 104857668 bytes, at most 104857600\n"},
        // Values after the last one a key takes: a comma inside a quoted string.
        {"a comma inside a string", "MQCFST=3014,0,3,'A,B'\n", "",
         "Too many values : MQCFST on line 1 : B\n"},
        {"a third MQCFIN value", "MQCFIN=1,2,3\n", "", "Too many values : MQCFIN on line 1 : 3\n"},
        // Hexadecimal data and numbers.
        {"odd hexadecimal string", "MQCFST=1,0,4,0x414\n", "",
         "message id include invalid character or odd length : 0x414\n"},
        {"bad hexadecimal byte string", "MQCFBS=1,2,0x4G\n", "",
         "message id include invalid character or odd length : 0x4G\n"},
        {"bad hexadecimal filter value", "MQCFBF=1,1,1,0xZZ\n", "",
         "message id include invalid character or odd length : 0xZZ\n"},
        {"bad hexadecimal in an empty string", "MQCFST=1,0,0,0xZZ\n", "",
         "message id include invalid character or odd length : 0xZZ\n"},
        {"hexadecimal MQCFIN beyond 32 bits", "MQCFIN=1,0x100000000\n", "",
         STRTOL_RANGE},
        {"hexadecimal MQCFIF beyond 32 bits", "MQCFIF=1,1,0x1FFFFFFFF\n", "",
         STRTOL_RANGE},
        {"hexadecimal MQCFGR beyond 32 bits", "MQCFGR=1,0x100000000\n", "",
         STRTOL_RANGE},
        {"hexadecimal MQCFIN64 beyond 64 bits", "MQCFIN64=1,0x8000000000000000\n", "",
         std::string("strtol(): ") + RANGE + "\nread_pcf_file,<LINE>,34: strtol() failed.\n"},
        // Inside a list the list ends at the bad value and reading goes on.
        {"hexadecimal list value beyond 32 bits", "MQCFIL=1,3,5,0x100000000,6\n",
         std::string("Id : 1, MQCFT_INTEGER_LIST : 1 [5]\n") + GO_ON_ECHO,
         std::string("strtoul(): ") + RANGE + "\n" + STRTOL_FAILED},
        {"hexadecimal 64-bit list value beyond 64 bits",
         "MQCFIL64=1,2,0x8000000000000000,1\n",
         std::string("Id : 1, MQCFT_INTEGER64_LIST : 0 \n") + GO_ON_ECHO,
         std::string("strtoll(): ") + RANGE +
             "\nread_pcf_file,<LINE>,34: strtol(), strtoll() or _strtoi64() failed.\n"},
        {"bad hexadecimal string in a list", "MQCFSL=1,0,3,2,ab,0xZZ,cd\n",
         std::string("Id : 1, MQCFT_STRING_LIST : 0 1 2 [ab]\n") + GO_ON_ECHO,
         "message id include invalid character or odd length : 0xZZ\n"},
    };
    // A hexadecimal 64-bit value must fit the signed range, so 0x8000000000000000 fails, while
    // 32-bit values may use the top bit. A bad value inside a list shortens the list to the values
    // before it: 5,0x100000000,6 is built and echoed with the single value 5, and no wrong count
    // is reported.
    for (const ErrorCase &c : cases) {
        // Every error but those inside a list stops the reading before the last line.
        PcfRead r = read_text(c.text + "MQCFIN=99,99\n");
        // The result is 1 in the list rows too, although later lines are still read, so a caller
        // cannot take a complete echo for success.
        EXPECT_EQ(r.rc, 1) << c.name;
        // Comparing the whole output also proves where reading stopped: an echo for parameter 99
        // in a row that does not list it fails here.
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST_F(PcfFileTest, ErrorOnTheLastLineKeepsTheEarlierEchoes)
{
    // The string is missing from the last line, so the fault is found after two good lines have
    // been handled.
    PcfRead r = read_text("MQCFH_COMMAND=13\nMQCFIN=1,2\nMQCFST=2016,0,4\n");
    EXPECT_EQ(r.rc, 1);
    // Each line is echoed as it is handled, and a later fault does not take the echo back.
    EXPECT_EQ(r.out, "Command : 13\nId : 1, MQCFT_INTEGER : 2\n");
    EXPECT_EQ(r.err, "Parameter missing : MQCFST : String\n");
}

TEST_F(PcfFileTest, LinesLongerThanTheLineBufferAreRefused)
{
    // A line of PCF_LINE_MAX characters is read whole (with LF or CRLF); one more fails the
    // file before the rest of the line could be mistaken for lines of its own.
    const std::string fits = "MQCFST=1,0,4," + std::string(PCF_LINE_MAX - 13, 'x');
    // Checks the arithmetic of the line above: the text before the fill has 13 characters, so 1011
    // fill characters make 1024.
    ASSERT_EQ(fits.size(), static_cast<size_t>(PCF_LINE_MAX));
    // The line ending is not part of the limit, and the last line may lack one. The declared
    // length of 4 keeps the echo short however long the line is.
    for (const char *end : {"\n", "\r\n", ""}) {
        PcfRead r = read_text(fits + end);
        EXPECT_EQ(r.rc, 0) << end;
        EXPECT_EQ(r.out, "Id : 1, MQCFT_STRING : 0 4 xxxx\n") << end;
    }
    // One fill character more gives 1025. The texts behind it look like parameter lines, so any
    // reading past the refused line would show in the output.
    const std::string longer = "MQCFST=1,0,4," + std::string(PCF_LINE_MAX - 12, 'x') + "\nMQCFIN=1,";
    // The file is written separately because its path is part of the expected message.
    std::string path = write_file("MQCFIN=5,5\n" + longer + "MQCFIN=2,2\n");
    PcfRead r = read_path(path);
    EXPECT_EQ(r.rc, 1);
    // Lines are handled one at a time, so the good first line is echoed before the second is found
    // too long.
    EXPECT_EQ(r.out, "Id : 5, MQCFT_INTEGER : 5\n");
    EXPECT_EQ(r.err, "Line too long : line 2 of " + path + " has more than 1024 characters\n");
}

TEST_F(PcfFileTest, ZeroByteInALineIsRefused)
{
    // The escape \0 ends before C, which is no octal digit, so the array holds a real zero byte in
    // the middle of the quoted string.
    const char text[] = "MQCFST=1,0,4,'AB\0CD'\nMQCFIN=2,2\n";
    // The size is passed explicitly because a string built from the pointer alone would end at the
    // zero byte. The subtraction drops the terminator that the literal adds.
    std::string path = write_file(std::string(text, sizeof text - 1));
    PcfRead r = read_path(path);
    EXPECT_EQ(r.rc, 1);
    // The line is refused before any part of it is echoed, and the valid second line is not read.
    // Otherwise the text after the zero byte would be lost without notice.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Invalid line : line 1 of " + path + " holds a zero byte\n");
}

TEST_F(PcfFileTest, FilesThatCannotBeReadAreReported)
{
    const std::string missing = dir_ + "/none.pcf";
    PcfRead r = read_path(missing);
    EXPECT_EQ(r.rc, 1);
    // The number 2 is ENOENT, matching the text on the line before it.
    EXPECT_EQ(r.err, "fopen(_s)(): No such file or directory\n"
                     "read_pcf_file,<LINE>,2: fopen(_s)() failed. file name=" + missing + "\n");
    // A directory opens but cannot be read.
    r = read_path(dir_);
    // On Linux fopen() accepts a directory for reading and the first fgetc() fails with EISDIR,
    // 21. As fgetc() returns EOF for an error and for the end of a file alike, the reader has to
    // tell them apart, or a directory would pass as an empty file.
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "fgetc(): Is a directory\n"
                     "read_pcf_file,<LINE>,21: fgetc() failed. file name=" + dir_ + "\n");
}

TEST_F(PcfFileTest, EmptyFileAndHeaderOnlyFileGiveTheBareHeader)
{
    // An empty file is valid: the defaults alone make a complete header, so neither text may fail.
    for (const char *text : {"", "MQCFH_TYPE=RESPONSE\nMQCFH_REASON=2\n"}) {
        PcfRead r = read_text(text);
        EXPECT_EQ(r.rc, 0);
        // The bare header is nine fields of four bytes. The size must be right before the copy
        // below reads that many bytes from the buffer.
        ASSERT_EQ(r.message.size(), 36u) << text;
        MQCFH cfh;
        // Copying into a structure of its own avoids reading the byte buffer through an MQCFH
        // pointer, which could be misaligned.
        std::memcpy(&cfh, r.message.data(), sizeof cfh);
        EXPECT_EQ(cfh.ParameterCount, 0);
        // The header states its own length only, so this stays 36 whatever follows it.
        EXPECT_EQ(cfh.StrucLength, 36);
    }
}

} // namespace
