// Command lines GetArgParam refuses or ends early: the exact message, its stream and the
// result code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/params_args/parse_helper.h"

namespace {

// Parses command lines that end early or are refused and compares the result code and both output
// streams exactly. One table lists complete word lists with their expected messages; a second
// lists options with the text used when their value is missing, and its test builds the command
// line and message from that pair. In both cases parsing goes through the shared helper, which
// returns the captured output together with the filled parameter blocks. The last tests look at
// those blocks, to see how a value is consumed and what a failed parse leaves behind.
struct ErrorCase {
    // Kept as separate words and handed over unsplit, so a word may contain blanks and an empty
    // list is a valid case.
    std::vector<std::string> words;
    // The complete expected text, including the line break; an empty string means that nothing may
    // be written to this stream.
    std::string out;
    std::string err;
    int code;
};

// The words of a valid get run followed by more.
std::vector<std::string> qq(std::vector<std::string> more)
{
    // Queue manager and queue alone already make a valid run, so a failure in a row built from
    // this comes from the words added after them.
    std::vector<std::string> words{"-qm", "QM", "-q", "Q"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Builds 0x followed by n digits, repeating the sixteen hexadecimal digits in order. The prefix is
// not part of n: two digits make one byte, so a 24-byte field takes up to 48 digits. With n = 50
// the value is a byte too long, while n = 49 is reported as an odd number of digits.
std::string hex_digits(size_t n)
{
    std::string s = "0x";
    // The index wraps after f, so digit 16 is 0 again and any length consists of valid digits.
    for (size_t i = 0; i < n; i++)
        s += "0123456789abcdef"[i % 16];
    return s;
}

// Returns the table by reference to a static local, built on the first call and kept until the
// program ends. Rows are literal except for long values, which come from repeat and hex_digits so
// that the length under test can be read as a number, such as 49 for a 48-character name.
const std::vector<ErrorCase> &error_cases()
{
    // The texts are compared character for character, so rewording a message in the parser means
    // changing its rows here as well. The "invalid parameter specified" message, used for unknown
    // constant and function names, is expected on the output stream; the other messages go to the
    // error stream. The words are taken from left to right: "-v" before "-foo" ends the walk with
    // a version result, but "-n 0" before "-v" fails first. Only lower-case "all" selects the long
    // version result.
    static const std::vector<ErrorCase> cases = {
        // Early ends of the walk.
        {{}, "", "", PARSE_USAGE},
        {{"-v"}, "", "", PARSE_VERSION},
        {{"-v", "all"}, "", "", PARSE_VERSION_ALL},
        {{"-v", "ALL"}, "", "", PARSE_VERSION},
        {{"-q", "Q", "-v", "-foo"}, "", "", PARSE_VERSION},
        {{"-n", "0", "-v", "all"}, "", "Invalid number was specified(-n)\n", PARSE_FAILED},
        // Mode choice.
        {{"-q", "Q"}, "", "queue manager name(-qm) is required.\n", PARSE_FAILED},
        {{"-qm", "QM"}, "", "faild to select function.\n", PARSE_FAILED},
        {{"-qm", "QM", "-or", "A:B"}, "", "faild to select function.\n", PARSE_FAILED},
        {{"-qm", "QM", "-ss", "-q", "Q"}, "", "faild to select function.\n", PARSE_FAILED},
        // Zero counts.
        {qq({"-n", "0"}), "", "Invalid number was specified(-n)\n", PARSE_FAILED},
        {qq({"-n", "abc"}), "", "Invalid number was specified(-n)\n", PARSE_FAILED},
        {qq({"-as", "0"}), "", "Invalid number was specified(-as)\n", PARSE_FAILED},
        {qq({"-nt", "0"}), "", "Invalid number was specified(-nt)\n", PARSE_FAILED},
        {qq({"-ni", "x"}), "", "Invalid number was specified(-ni)\n", PARSE_FAILED},
        {qq({"-c", "0"}), "", "Invalid number was specified(-c)\n", PARSE_FAILED},
        {qq({"-cr", "0"}), "", "Invalid number was specified(-cr)\n", PARSE_FAILED},
        // Names and refused options.
        {qq({"-s", "MQPUT1"}), "", "Invarid MQI name - MQPUT1\n", PARSE_FAILED},
        {qq({"-s", "mqput"}), "", "Invarid MQI name - mqput\n", PARSE_FAILED},
        {qq({"-gt"}), "", "This parameter is only available on NSK platforms.(-gt)\n", PARSE_FAILED},
        {qq({"-gti"}), "", "This parameter is only available on NSK platforms.(-gti)\n", PARSE_FAILED},
        {qq({"-foo"}), "", "Undefined parameter found. \"-foo\"\n", PARSE_FAILED},
        {qq({"MQGMO_WAITT"}), "invalid parameter specified. \"MQGMO_WAITT\"\n", "", PARSE_FAILED},
        {qq({"MQCNO_CURRENT_VERSION"}), "invalid parameter specified. \"MQCNO_CURRENT_VERSION\"\n", "",
         PARSE_FAILED},
        {qq({"-rf", "MQFMT_NOPE"}), "invalid parameter specified. \"MQFMT_NOPE\"\n", "", PARSE_FAILED},
        {qq({"-op", "MQOP_NOPE"}), "invalid parameter specified. \"MQOP_NOPE\"\n", "", PARSE_FAILED},
        {qq({"-cf", "eventHandler"}), "invalid parameter specified. \"eventHandler\"\n", "", PARSE_FAILED},
        // The walk stops at the first failure.
        {qq({"-n", "0", "-l"}), "", "Invalid number was specified(-n)\n", PARSE_FAILED},
        // Encodings.
        {qq({"-ec", "0x1111"}), "", "Encoding parameter allows 12bit only like 0xfff. - \"0x1111\"(-ec)\n",
         PARSE_FAILED},
        {qq({"-re", "0x1111"}), "",
         "MQRFH2.Encoding parameter allows 12bit only like 0xfff. - \"0x1111\"(-re)\n", PARSE_FAILED},
        {qq({"-pe", "0x11"}), "",
         "MQIMPO.RequestedEncoding parameter allows 12bit only like 0xfff. - \"0x11\"(-pe)\n",
         PARSE_FAILED},
        {qq({"-ec", "0xzzz"}), "", "Encoding parameter allows 12bit only like 0xfff. - \"0xzzz\"(-ec)\n",
         PARSE_FAILED},
        // Numbers beyond their option's range are refused, never wrapped.
        {qq({"-n", "4294967298"}), "", "Invalid number was specified(-n)\n", PARSE_FAILED},
        {qq({"-n", "2147483648"}), "", "Invalid number was specified(-n)\n", PARSE_FAILED},
        {qq({"-n", "-1"}), "", "Invalid number was specified(-n)\n", PARSE_FAILED},
        {qq({"-as", "-5"}), "", "Invalid number was specified(-as)\n", PARSE_FAILED},
        {qq({"-nt", "4294967297"}), "", "Invalid number was specified(-nt)\n", PARSE_FAILED},
        {qq({"-c", "-2147483649"}), "", "Invalid number was specified(-c)\n", PARSE_FAILED},
        {qq({"-l", "4294967296"}), "", "Invalid number was specified(-l)\n", PARSE_FAILED},
        {qq({"-sz", "2147483648"}), "", "Invalid number was specified(-sz)\n", PARSE_FAILED},
        {qq({"-ds", "9999999999"}), "", "Invalid number was specified(-ds)\n", PARSE_FAILED},
        {qq({"-ex", "4294967296"}), "", "Invalid number was specified(-ex)\n", PARSE_FAILED},
        {qq({"-wi", "-2147483649"}), "", "Invalid number was specified(-wi)\n", PARSE_FAILED},
        {qq({"-fg", "2147483648"}), "", "Invalid number was specified(-fg)\n", PARSE_FAILED},
        // Object names are refused when longer than their field, never cut.
        {{"-qm", "QM", "-q", repeat(49)}, "", "ObjectName is too long - MQ_Q_NAME_LENGTH is 48(-q)\n",
         PARSE_FAILED},
        {qq({"-oq", repeat(49)}), "", "ObjectName is too long - MQ_Q_NAME_LENGTH is 48(-oq)\n",
         PARSE_FAILED},
        {qq({"-iq", repeat(49)}), "", "ObjectName is too long - MQ_Q_NAME_LENGTH is 48(-iq)\n",
         PARSE_FAILED},
        {{"-qm", "QM", "-p", repeat(49)}, "",
         "ObjectName is too long - MQ_PROCESS_NAME_LENGTH is 48(-p)\n", PARSE_FAILED},
        {{"-qm", "QM", "-nl", repeat(49)}, "",
         "ObjectName is too long - MQ_NAMELIST_NAME_LENGTH is 48(-nl)\n", PARSE_FAILED},
        // Character fields one over their length.
        {qq({"-x", repeat(265)}), "", "ConnactionName is too long - MQ_CONN_NAME_LENGTH is 264(-x)\n",
         PARSE_FAILED},
        {qq({"-ch", repeat(21)}), "", "ChannelName is too long - MQ_CHANNEL_NAME_LENGTH is 20(-ch)\n",
         PARSE_FAILED},
        {qq({"-la", repeat(49)}), "", "LocalAddress is too long - MQ_LOCAL_ADDRESS_LENGTH is 48(-la)\n",
         PARSE_FAILED},
        {qq({"-cl", repeat(65)}), "", "CertificateLabel is too long - MQ_CERT_LABEL_LENGTH is 64(-cl)\n",
         PARSE_FAILED},
        {qq({"-cs", repeat(33)}), "", "SSLCipherSpec is too long - MQ_SSL_CIPHER_SPEC_LENGTH is 32(-cs)\n",
         PARSE_FAILED},
        {qq({"-er", repeat(1025)}), "", "SSLPeerName is too long - MQ_SSL_PEER_NAME_LENGTH is 1024(-er)\n",
         PARSE_FAILED},
        {qq({"-rq", repeat(49)}), "", "ReplyToQ is too long - MQ_Q_NAME_LENGTH is 48(-rq)\n", PARSE_FAILED},
        {qq({"-rm", repeat(49)}), "", "ReplyToQMgr is too long - MQ_Q_MGR_NAME_LENGTH is 48(-rm)\n",
         PARSE_FAILED},
        {qq({"-ui", repeat(13)}), "", "UserIdentifier is too long - MQ_USER_ID_LENGTH is 12(-ui)\n",
         PARSE_FAILED},
        {qq({"-ap", repeat(33)}), "",
         "ApplIdentityData is too long - MQ_APPL_IDENTITY_DATA_LENGTH is 32(-ap)\n", PARSE_FAILED},
        {qq({"-pn", repeat(29)}), "", "PutApplName is too long - MQ_PUT_APPL_NAME_LENGTH is 28(-pn)\n",
         PARSE_FAILED},
        {qq({"-pd", repeat(9)}), "", "PutDate is too long - MQ_PUT_DATE_LENGTH is 8(-pd)\n", PARSE_FAILED},
        {qq({"-pt", repeat(9)}), "", "PutTime is too long - MQ_PUT_TIME_LENGTH is 8(-pt)\n", PARSE_FAILED},
        {qq({"-ao", repeat(5)}), "", "ApplOriginData is too long - MQ_APPL_ORIGIN_DATA_LENGTH is 4(-ao)\n",
         PARSE_FAILED},
        {qq({"-cu", repeat(13)}), "", "CSPUserId is too long - MQ_USER_ID_LENGTH is 12(-cu)\n", PARSE_FAILED},
        {qq({"-cp", repeat(257)}), "", "CSPPassword is too long - MQ_CSP_PASSWORD_LENGTH is 256(-cp)\n",
         PARSE_FAILED},
        {qq({"-kr", repeat(257)}), "",
         "KeyRepository is too long - MQ_SSL_KEY_REPOSITORY_LENGTH is 256(-kr)\n", PARSE_FAILED},
        // Byte fields: text and hexadecimal notation have different limits, one message.
        {qq({"-mi", repeat(25)}), "", "MsgId is too long - MQ_MSG_ID_LENGTH is 24(-mi)\n", PARSE_FAILED},
        {qq({"-mi", hex_digits(50)}), "", "MsgId is too long - MQ_MSG_ID_LENGTH is 24(-mi)\n", PARSE_FAILED},
        {qq({"-mi", hex_digits(49)}), "",
         "Invalid character(s) or odd legth specified - MsgId with hexadecimal notation(-mi)\n", PARSE_FAILED},
        {qq({"-mi", "0x0g"}), "",
         "Invalid character(s) or odd legth specified - MsgId with hexadecimal notation(-mi)\n", PARSE_FAILED},
        {qq({"-ci", repeat(25)}), "", "CorrelId is too long - MQ_CORREL_ID_LENGTH is 24(-ci)\n", PARSE_FAILED},
        {qq({"-ci", "0x123"}), "",
         "Invalid character(s) or odd legth specified - CorrelId with hexadecimal notation(-ci)\n",
         PARSE_FAILED},
        {qq({"-gi", hex_digits(50)}), "", "GroupId is too long - MQ_GROUP_ID_LENGTH is 24(-gi)\n", PARSE_FAILED},
        {qq({"-gi", "0x-1"}), "",
         "Invalid character(s) or odd legth specified - GroupId with hexadecimal notation(-gi)\n", PARSE_FAILED},
        {qq({"-at", repeat(33)}), "",
         "AccountingToken is too long - MQ_ACCOUNTING_TOKEN_LENGTH is 32(-at)\n", PARSE_FAILED},
        {qq({"-at", hex_digits(66)}), "",
         "AccountingToken is too long - MQ_ACCOUNTING_TOKEN_LENGTH is 32(-at)\n", PARSE_FAILED},
        {qq({"-at", hex_digits(63)}), "",
         "Invalid character(s) or odd legth specified - AccountingToken with hexadecimal notation(-at)\n",
         PARSE_FAILED},
        {qq({"-mt", "0102"}), "", "Missing hexadecimal notation prefix \"0x\" - MsgToken(-mt)\n", PARSE_FAILED},
        {qq({"-mt", repeat(40)}), "", "Missing hexadecimal notation prefix \"0x\" - MsgToken(-mt)\n",
         PARSE_FAILED},
        {qq({"-mt", hex_digits(34)}), "", "MsgToken is too long - MQ_MSG_TOKEN_LENGTH is 16(-mt)\n", PARSE_FAILED},
        {qq({"-mt", hex_digits(31)}), "",
         "Invalid character(s) or odd legth specified - MsgToken with hexadecimal notation(-mt)\n", PARSE_FAILED},
    };
    // The large numbers were picked at the edge of 32 bits. 2147483648 is one above the largest
    // signed value, and 4294967298 would become 2 if cut to 32 bits, which would pass as a valid
    // count; the expected refusal shows that the range is checked before any narrowing. Rows of
    // this kind should keep values whose wrapped result looks acceptable.
    return cases;
}

// Turns a word list into one line for failure messages. A word over 40 characters is cut to its
// first 12 and its full length, so a value of 1025 characters ends in "...(1025)" and the length
// that matters stays visible.
std::string joined(const std::vector<std::string> &words)
{
    std::string s;
    // The separator depends on the text so far being empty, which avoids a leading blank without
    // counting words.
    for (const std::string &w : words)
        s += (s.empty() ? "" : " ") + (w.size() > 40 ? w.substr(0, 12) + "...(" + std::to_string(w.size()) + ")" : w);
    return s;
}

// Covers both refusals and regular early ends such as usage and version, since the same checks fit
// both: a code, two streams and no chosen mode.
TEST(ParseErrors, MessagesStreamsAndResults)
{
    for (const ErrorCase &c : error_cases()) {
        auto run = parse_words(c.words);
        // The trace is set after parsing, so it labels the checks below but not a failure recorded
        // inside the helper.
        SCOPED_TRACE(joined(c.words));
        EXPECT_EQ(run->result.code, c.code);
        EXPECT_EQ(run->out, c.out);
        EXPECT_EQ(run->err, c.err);
        // Neither kind of run may be chosen when parsing ends early, so a caller that ignored the
        // code would find no function to call.
        EXPECT_EQ(run->result.mode, nullptr);
        EXPECT_EQ(run->paired, nullptr);
    }
}

// Every option that takes a value, and the text its missing-value message names.
struct MissingCase {
    // Placed last on the command line, so that no word is left to serve as its value.
    const char *option;
    // Stored separately because it cannot be derived from the option, and it may differ from the
    // field name in the length message: -er has SSLPeerNamePtr here but SSLPeerName when the value
    // is too long.
    const char *text;
};

// A new option with a value needs a row here, with its text spelled exactly as the parser prints
// it. Nothing in the test detects an option that has no row.
const MissingCase MISSING_CASES[] = {
    {"-qm", "queue nanager name"}, {"-q", "queue name"}, {"-m", "input message"},
    {"-mx", "input message(hexadecimal notation)"}, {"-f", "input file name"},
    {"-o", "output file name"}, {"-oq", "output queue name"}, {"-iq", "input queue name"},
    {"-d", "input directory name"}, {"-g", "output directory name"},
    {"-l", "messae length for writing"}, {"-n", "messae count for writing or reading"},
    {"-i", "interval(ms) for writing or reading"}, {"-sz", "max message size for reading"},
    {"-ds", "max message display size"}, {"-s", "MQI name"}, {"-set", "MQSET parameters"},
    {"-inq", "MQINQ parameters"}, {"-smp", "MQSETMP parameters"}, {"-p", "process name"},
    {"-nl", "name list"}, {"-pcf", "pcf format file name"}, {"-as", "segmentation size"},
    {"-dl", "delimiter for logical messages"}, {"-nt", "number of threads"},
    {"-ni", "number of threads that call MQCONN/MQDISC internally"},
    {"-sf", "synchronization start file name"}, {"-c", "connection loop count"},
    {"-wp", "wait time(ms) to next processing"}, {"-cr", "The number of connection retry"},
    {"-ext", "File Extention"},
    {"-x", "ConnectionName"}, {"-ch", "ChannelName"}, {"-la", "LocalAddress"},
    {"-cl", "CertificateLabel"}, {"-cs", "SSLCipherSpec"}, {"-er", "SSLPeerNamePtr"},
    {"-ex", "Expiry"}, {"-ec", "Encoding"}, {"-cc", "CodedCharSetId"}, {"-pr", "Priority"},
    {"-mi", "MsgId"}, {"-ci", "CorrelId"}, {"-rq", "ReplyToQ"}, {"-rm", "ReplyToQMgr"},
    {"-ui", "UserIdentifier"}, {"-at", "AccountingToken"}, {"-ap", "ApplIdentityData"},
    {"-pn", "PutApplName"}, {"-pd", "PutDate"}, {"-pt", "PutTime"}, {"-ao", "ApplOriginData"},
    {"-gi", "GroupId"}, {"-ms", "MsgSeqNumber"}, {"-of", "Offset"}, {"-ol", "OriginalLength"},
    {"-re", "MQRFH2.Encoding"}, {"-rc", "MQRFH2.CodedCharSetId"}, {"-rf", "MQRFH2.Format"},
    {"-fg", "MQRFH2.Flags"}, {"-nc", "MQRFH2.NameValueCCSID"}, {"-nd", "MQRFH2.NameValueData"},
    {"-cu", "CSPUserId"}, {"-cp", "CSPPassword"}, {"-kr", "KeyRepository"},
    {"-ru", "OCSPResponderURL"}, {"-om", "MQOD.ObjectQMgrName"}, {"-au", "MQOD.AlternateUserId"},
    {"-or", "MQOD.ObjectRec"}, {"-dq", "MQOD.DynamicQName"}, {"-mr", "MQPMO.PutMsgRec"},
    {"-wi", "MQGMO.WaitInterval"}, {"-mt", "MsgToken"}, {"-pe", "MQIMPO.RequestedEncoding"},
    {"-pc", "MQIMPO.RequestedCCSID"}, {"-op", "MQCB Operation"}, {"-cf", "MQCBD.CallbackFunction"},
};

TEST(ParseErrors, MissingValueNamesTheOption)
{
    for (const MissingCase &c : MISSING_CASES) {
        SCOPED_TRACE(c.option);
        // For -qm and -q the option appears a second time, so the row also shows that an earlier
        // valid value does not make up for the missing one.
        auto run = parse_words({"-qm", "QM", "-q", "Q", c.option});
        EXPECT_EQ(run->result.code, PARSE_FAILED);
        EXPECT_EQ(run->out, "");
        // The message is assembled from the fixed start, the text and the option in brackets: for
        // -q it reads "Required parameter missing - queue name(-q)" and a line break.
        EXPECT_EQ(run->err, std::string("Required parameter missing - ") + c.text + "(" + c.option + ")\n");
    }
}

// A value is not checked for a leading hyphen. A forgotten value is therefore reported only at the
// end of the line; elsewhere the next option is swallowed as the value.
TEST(ParseErrors, ValueIsTakenWhateverItLooksLike)
{
    // -q consumes "-m" as the queue name, so no message text is set and the run gets.
    auto run = parse_line("-qm QM -q -m");
    // The code has to be right before the block is read, because the checks below describe a
    // successful parse.
    ASSERT_EQ(run->result.code, PARSE_SINGLE);
    EXPECT_STREQ(run->primary.queueName, "-m");
    EXPECT_EQ(run->primary.messageText, nullptr);
}

// The parser writes fields as it goes and does not undo them on failure, so after PARSE_FAILED the
// block is partly filled and must not be taken for a fresh one.
TEST(ParseErrors, FieldsSetBeforeAFailureStaySet)
{
    // The order matters: -rq is valid and comes first, then -ui fails with 13 characters for a
    // field of 12.
    auto run = parse_line("-qm QM -q Q -rq R1 -ui " + repeat(13));
    EXPECT_EQ(run->result.code, PARSE_FAILED);
    // Two characters are copied by count, because a message descriptor field has a fixed width and
    // need not end in a null character.
    EXPECT_EQ(std::string(run->primary.md.ReplyToQ, 2), "R1");
    // The value that is too long leaves its own field untouched; not even the first 12 characters
    // are stored.
    EXPECT_EQ(run->primary.md.UserIdentifier[0], '\0');
}

} // namespace
