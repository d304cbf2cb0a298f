// The response display, driven by hand-built response bags: values by PCF type and keyword
// table, bit sets, pair and keyword lists, empty and absent values, duplicated ALTDATE, the
// selection, the suppression of system objects, action messages, and every failure line.
#include <gtest/gtest.h>

#include <cmqcfc.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/admprobe_display/display_support.h"

namespace {

// Each test scripts the replies of the fake MQAI, runs one command through run_command and
// compares the captured text exactly, usually with the result and exit_code beside it. SetUp
// clears the script first, so responses, failures and completion codes set by one test do not
// reach the next. Within a test the scripted responses stay in place, which lets several runs with
// different parameters read the same replies; assigning fake().responses again replaces them.
class Display : public testing::Test {
protected:
    void SetUp() override { fake_reset(); }
};

// Builds a good response for one local queue. The three items put in front become the key part of
// the line: with the name APP.IN they print as QUEUE(APP.IN) QSGDISP(QMGR) TYPE(QLOCAL). The name
// is blank-padded to 48 characters, so these tests also depend on the display trimming it.
FakeResponse queue(const std::string& name, std::vector<FakeItem> more = {})
{
    std::vector<FakeItem> items = {fs(MQCA_Q_NAME, padded(name)), fi(MQIA_QSG_DISP, 0),
                                   fi(MQIA_Q_TYPE, MQQT_LOCAL)};
    // The extra items keep the order given and may repeat a selector, which the tests of
    // duplicates rely on.
    items.insert(items.end(), more.begin(), more.end());
    return fresp(MQCC_OK, 0, items);
}

// The attributes arrive in a different order from the one expected, so the line must follow the
// layout and not the bag. An empty description still prints as DESCR(), while selector 99999,
// which has no row in the layout, is passed over without failing the run.
TEST_F(Display, QueueLineInLayoutOrder)
{
    fake().responses = {queue("APP.IN", {fi(MQIA_CURRENT_Q_DEPTH, 5), fs(MQCA_Q_DESC, ""),
                                         fs(MQCA_ALTERATION_DATE, "2026-12-18"),
                                         fi(MQIA_INHIBIT_PUT, 1), fi(MQIA_MONITORING_Q, 33),
                                         fi(MQIA_DEF_PERSISTENCE, 1), fi(MQIA_MAX_Q_DEPTH, 5000),
                                         fi(99999, 1)})};
    Ran r = run_command(command(CMD_QUE));
    EXPECT_EQ(r.out, "1: QUEUE(APP.IN) QSGDISP(QMGR) TYPE(QLOCAL) ALTDATE(2026-12-18) CURDEPTH(5) "
                     "DEFPSIST(YES) DESCR() MAXDEPTH(5000) MONQ(MID) PUT(DISABLED)\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(exit_code, 0);
}

// The list names keywords between colons and filters the rows after the key rows; it does not
// reorder them. DESCR is listed before CURDEPTH here, yet CURDEPTH is printed first.
TEST_F(Display, SelectionShowsKeyRowsAndSelectedKeywordsInLayoutOrder)
{
    fake().responses = {queue("APP.IN", {fi(MQIA_CURRENT_Q_DEPTH, 5), fs(MQCA_Q_DESC, "In queue"),
                                         fi(MQIA_MAX_Q_DEPTH, 5000)})};
    AppParam rec = command(CMD_QUE);
    std::strcpy(rec.selectList, ":DESCR:CURDEPTH:");
    EXPECT_EQ(run_command(rec).out,
              "1: QUEUE(APP.IN) QSGDISP(QMGR) TYPE(QLOCAL) CURDEPTH(5) DESCR(In queue)\n");
    // ALL has no special meaning at this level: it is compared like a keyword, matches no row and
    // leaves just the key rows.
    std::strcpy(rec.selectList, ":ALL:");
    EXPECT_EQ(run_command(rec).out, "1: QUEUE(APP.IN) QSGDISP(QMGR) TYPE(QLOCAL)\n");
    // Whole keywords only: DESC selects nothing.
    std::strcpy(rec.selectList, ":DESC:");
    EXPECT_EQ(run_command(rec).out, "1: QUEUE(APP.IN) QSGDISP(QMGR) TYPE(QLOCAL)\n");
}

// Without a queue name, the SYSTEM. and MQAI. queues are left out, except the cluster transmission
// queue. Hidden responses use up no number: of five replies the second, fourth and fifth are
// shown, as 1, 2 and 3.
TEST_F(Display, SystemQueuesHiddenUnlessNamed)
{
    fake().responses = {queue("SYSTEM.DEFAULT.LOCAL.QUEUE"), queue("APP.A"), queue("MQAI.REPLY"),
                        queue("SYSTEM.CLUSTER.TRANSMIT.QUEUE"), queue("APP.B")};
    EXPECT_EQ(run_command(command(CMD_QUE)).out,
              "1: QUEUE(APP.A) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "2: QUEUE(SYSTEM.CLUSTER.TRANSMIT.QUEUE) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "3: QUEUE(APP.B) QSGDISP(QMGR) TYPE(QLOCAL)\n");
    AppParam named = command(CMD_QUE);
    // Giving a name at all lifts the suppression, even when it is just the wildcard.
    named.qName = "*";
    EXPECT_EQ(run_command(named).out,
              "1: QUEUE(SYSTEM.DEFAULT.LOCAL.QUEUE) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "2: QUEUE(APP.A) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "3: QUEUE(MQAI.REPLY) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "4: QUEUE(SYSTEM.CLUSTER.TRANSMIT.QUEUE) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "5: QUEUE(APP.B) QSGDISP(QMGR) TYPE(QLOCAL)\n");
    // Cluster queues show them all.
    EXPECT_EQ(run_command(command(CMD_CQUE)).out.substr(0, 39),
              "1: QUEUE(SYSTEM.DEFAULT.LOCAL.QUEUE) QS");
}

// Builds a channel response with its two key items. Channel names are padded to 20 characters, not
// 48, and the type number selects the CHLTYPE keyword, such as 1 for SDR and 7 for SVRCONN.
FakeResponse channel(const std::string& name, MQLONG type)
{
    return fresp(MQCC_OK, 0, {fs(MQCACH_CHANNEL_NAME, padded(name, 20)),
                              fi(MQIACH_CHANNEL_TYPE, type)});
}

// SYSTEM.DEF.CLNTCONN is hidden although it shares its prefix with SYSTEM.DEF.SVRCONN, so the
// exception cannot be made on the prefix. As with queues, the numbers count the lines shown.
TEST_F(Display, SystemChannelsHiddenExceptTheThreeServerConnections)
{
    fake().responses = {channel("SYSTEM.DEF.SENDER", 1), channel("SYSTEM.DEF.SVRCONN", 7),
                        channel("SYSTEM.AUTO.SVRCONN", 7), channel("SYSTEM.ADMIN.SVRCONN", 7),
                        channel("SYSTEM.DEF.CLNTCONN", 6), channel("TO.QM2", 1)};
    EXPECT_EQ(run_command(command(CMD_CHL)).out,
              "1: CHANNEL(SYSTEM.DEF.SVRCONN) CHLTYPE(SVRCONN)\n"
              "2: CHANNEL(SYSTEM.AUTO.SVRCONN) CHLTYPE(SVRCONN)\n"
              "3: CHANNEL(SYSTEM.ADMIN.SVRCONN) CHLTYPE(SVRCONN)\n"
              "4: CHANNEL(TO.QM2) CHLTYPE(SDR)\n");
    AppParam named = command(CMD_CHL);
    named.channelName = "SYSTEM.*";
    // The first 42 characters cover the whole first line up to CHLTYPE(SDR), enough to show that a
    // system channel hidden in the run before is now listed.
    EXPECT_EQ(run_command(named).out.substr(0, 42), "1: CHANNEL(SYSTEM.DEF.SENDER) CHLTYPE(SDR)");
}

// A number is translated by the table of its own parameter: 33 is MEDIUM for MONCHL but MID for
// MONQ. Sharing one table between the two would break one of them. Negative values can have
// keywords too, as -3 does for STATCHL, while CCSID has no table and prints its number.
TEST_F(Display, KeywordTablesAndNumbers)
{
    fake().responses = {fresp(MQCC_OK, 0,
                              {fs(MQCA_Q_MGR_NAME, padded("QM1")), fi(MQIA_PLATFORM, 3),
                               fi(MQIA_MONITORING_CHANNEL, 33), fi(MQIA_MONITORING_Q, 33),
                               fi(MQIA_CODED_CHAR_SET_ID, 1208), fi(MQIA_STATISTICS_CHANNEL, -3)})};
    EXPECT_EQ(run_command(command(CMD_QMGR)).out,
              "1: QMNAME(QM1) CCSID(1208) MONCHL(MEDIUM) MONQ(MID) PLATFORM(AIX) STATCHL(QMGR)\n");
}

// A bit set prints the names of the bits it knows, joined by commas without blanks.
TEST_F(Display, BitSetsKeepOnlyNamedBits)
{
    // The highest bit set here has no name. It is dropped without a message or a failure, unlike
    // an unknown value of a keyword parameter, which ends the display.
    const MQLONG opts = MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE | 0x40000000;
    fake().responses = {
        fresp(MQCC_OK, 0, {fs(MQCA_Q_NAME, padded("APP.Q")), fi(MQIACF_OPEN_OPTIONS, opts)}),
        fresp(MQCC_OK, 0, {fs(MQCA_Q_NAME, padded("APP.Q")), fi(MQIACF_OPEN_OPTIONS, 0)}),
    };
    EXPECT_EQ(run_command(command(CMD_QUEH)).out,
              "1: QUEUE(APP.Q) OPENOPTS(MQOO_BROWSE,MQOO_OUTPUT,MQOO_INQUIRE)\n"
              "2: QUEUE(APP.Q) OPENOPTS()\n");
    // An empty byte string keeps its keyword and prints as URID(), just as a bit set of 0 prints
    // as OPENOPTS().
    fake().responses = {fresp(MQCC_OK, 0,
                              {fb(MQBACF_CONNECTION_ID, std::string(24, '\x01')),
                               fi(MQIACF_CONNECT_OPTIONS, MQCNO_HANDLE_SHARE_BLOCK | MQCNO_RECONNECT),
                               fb(7005, "")})};
    std::string hex;
    // Two hexadecimal digits stand for each of the 24 bytes, so 48 characters are expected.
    for (int i = 0; i < 24; i++)
        hex += "01";
    EXPECT_EQ(run_command(command(CMD_CON)).out,
              "1: CONN(" + hex + ") CONNOPTS(MQCNO_HANDLE_SHARE_BLOCK,MQCNO_RECONNECT) URID()\n");
}

TEST_F(Display, ByteStringsInUpperCaseHex)
{
    // The explicit length is needed because the first byte is zero: built from the literal alone,
    // the string would be empty. The bytes from 0x9F up also catch sign extension, which would
    // turn 9F into FFFFFF9F.
    fake().responses = {fresp(MQCC_OK, 0, {fb(MQBACF_CONNECTION_ID, std::string("\x00\x9f\xa0\xff", 4))})};
    EXPECT_EQ(run_command(command(CMD_CON)).out, "1: CONN(009FA0FF)\n");
}

// Repeated integer items of one selector form a list, and the parameter decides how it is shown:
// as a pair of numbers or as keywords joined by commas.
TEST_F(Display, ListsAsPairsAndKeywords)
{
    // A pair takes the first two values, so 30 is not shown. An age of -1 means no value and
    // prints a single blank between the brackets, not the number.
    fake().responses = {fresp(MQCC_OK, 0,
                              {fs(MQCA_Q_NAME, padded("APP.Q")), fi(MQIACF_Q_TIME_INDICATOR, 10),
                               fi(MQIACF_Q_TIME_INDICATOR, 20), fi(MQIACF_Q_TIME_INDICATOR, 30),
                               fi(MQIACF_OLDEST_MSG_AGE, -1)})};
    EXPECT_EQ(run_command(command(CMD_QUES)).out, "1: QUEUE(APP.Q) MSGAGE( ) QTIME(10, 20)\n");
    // With one value in the bag the missing second half of the pair is shown as 0. Its absence is
    // not an error.
    fake().responses = {fresp(MQCC_OK, 0,
                              {fs(MQCA_Q_NAME, padded("APP.Q")), fi(MQIACF_Q_TIME_INDICATOR, 7),
                               fi(MQIACF_OLDEST_MSG_AGE, 12)})};
    EXPECT_EQ(run_command(command(CMD_QUES)).out, "1: QUEUE(APP.Q) MSGAGE(12) QTIME(7, 0)\n");

    // Nothing from the -1 onwards is printed in the header list: 1, 2, -1, 4 gives RLE,ZLIBFAST
    // and the 4 is left out. A 0 in the message list, by contrast, has a keyword, NONE. The
    // message count lies above the 32-bit range, so it must be read and printed as a 64-bit
    // integer.
    fake().responses = {fresp(MQCC_OK, 0,
                              {fs(MQCACH_CHANNEL_NAME, padded("C1", 20)),
                               fi(MQIACH_HDR_COMPRESSION, 1), fi(MQIACH_HDR_COMPRESSION, 2),
                               fi(MQIACH_HDR_COMPRESSION, -1), fi(MQIACH_HDR_COMPRESSION, 4),
                               fi(MQIACH_MSG_COMPRESSION, 0), fi64(MQIACH_MSGS_SENT, 5000000000LL)})};
    EXPECT_EQ(run_command(command(CMD_CHL)).out,
              "1: CHANNEL(C1) COMPHDR(RLE,ZLIBFAST) COMPMSG(NONE) SENTMSGS(5000000000)\n");

    // For this list neither the 0 nor the 2 behind it adds a keyword, so 2, 4, 0, 2 is shown as
    // two strengths.
    fake().responses = {fresp(MQCC_OK, 0,
                              {fs(MQCA_Q_MGR_NAME, padded("QM1")), fi(MQIA_SUITE_B_STRENGTH, 2),
                               fi(MQIA_SUITE_B_STRENGTH, 4), fi(MQIA_SUITE_B_STRENGTH, 0),
                               fi(MQIA_SUITE_B_STRENGTH, 2)})};
    EXPECT_EQ(run_command(command(CMD_QMGR)).out, "1: QMNAME(QM1) SUITEB(128_BIT,192_BIT)\n");
}

// When the alteration date or time occurs twice, neither value is shown and the row is left out.
// The walk goes on, as CURDEPTH(0) proves, and the run still succeeds. This tolerance does not
// extend to other strings, as the next test shows.
TEST_F(Display, DuplicatedAlterationDateAndTimeAreSkipped)
{
    fake().responses = {queue("APP.Q", {fs(MQCA_ALTERATION_DATE, "2026-01-01"),
                                        fs(MQCA_ALTERATION_DATE, "2026-01-02"),
                                        fs(MQCA_ALTERATION_TIME, "10.00.00"),
                                        fs(MQCA_ALTERATION_TIME, "11.00.00"),
                                        fi(MQIA_CURRENT_Q_DEPTH, 0)})};
    Ran r = run_command(command(CMD_QUE));
    EXPECT_EQ(r.out, "1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL) CURDEPTH(0)\n");
    EXPECT_EQ(r.result, 0);
}

// A second description makes the length inquiry fail with 2305, selector not unique. The rows
// already printed stay, the line is ended and the error follows. APP.R does not appear, so the
// failure stops the remaining responses as well.
TEST_F(Display, DuplicatedOtherStringFails)
{
    fake().responses = {queue("APP.Q", {fs(MQCA_Q_DESC, "a"), fs(MQCA_Q_DESC, "b")}),
                        queue("APP.R")};
    Ran r = run_command(command(CMD_QUE));
    EXPECT_EQ(r.out, "1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL)\n"
                     "MQInquireString(get length of string) : \"2013\" CompCode=[2], "
                     "ReasonCode=[2305]\n\n\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(exit_code, -1);
}

// Type 99 is not in the keyword table of parameter 20. The message lands in the middle of the
// line, after the rows already printed; the depth behind it and the whole second response are not
// shown.
TEST_F(Display, UnknownKeywordValueEndsTheWalk)
{
    fake().responses = {fresp(MQCC_OK, 0, {fs(MQCA_Q_NAME, padded("APP.Q")), fi(MQIA_QSG_DISP, 0),
                                           fi(MQIA_Q_TYPE, 99), fi(MQIA_CURRENT_Q_DEPTH, 1)}),
                        queue("APP.R")};
    Ran r = run_command(command(CMD_QUE));
    EXPECT_EQ(r.out, "1: QUEUE(APP.Q) QSGDISP(QMGR) \n\tUnknown Response Parameter. [99] for "
                     "parameter [20]\n\n");
    EXPECT_EQ(r.result, -1);
}

// Inside a list an unknown value is milder than in a single keyword parameter: the message
// replaces the list and the next row, MAXINST(9), is still printed. The run must nevertheless end
// with -1, so the failure has to be remembered across later rows that succeed.
TEST_F(Display, UnknownValueInKeywordListFailsButTheWalkGoesOn)
{
    fake().responses = {fresp(MQCC_OK, 0,
                              {fs(MQCACH_CHANNEL_NAME, padded("C1", 20)),
                               fi(MQIACH_HDR_COMPRESSION, 3), fi(MQIACH_MAX_INSTANCES, 9)})};
    Ran r = run_command(command(CMD_CHL));
    EXPECT_EQ(r.out, "1: CHANNEL(C1) \n\tUnknown Response Parameter. [3] for parameter [1575]\n "
                     "MAXINST(9)\n");
    // A later row read does not hide the failure.
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(exit_code, -1);
}

// The line number is not printed with an empty first string but with the row after it, and no
// blank separates the two. The expected text pins this exact form, so a change to numbering or
// spacing shows up here.
TEST_F(Display, EmptyStringAsFirstRowIsNotNumbered)
{
    fake().responses = {fresp(MQCC_OK, 0, {fs(MQCA_Q_MGR_NAME, ""), fi(MQIA_CODED_CHAR_SET_ID, 819)})};
    EXPECT_EQ(run_command(command(CMD_QMGR)).out, "QMNAME()1: CCSID(819)\n");
}

// Each case makes one MQAI call fail while a value is being read and expects the message of
// exactly that step. If nothing was printed before the failure, the output starts with an empty
// line; otherwise the newline ends the partial line.
TEST_F(Display, ValueReadFailures)
{
    struct Case {
        const char* name;
        int type;
        FakeResponse response;
        FakeFailure failure;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"integer", CMD_QUE, queue("Q", {fi(MQIA_CURRENT_Q_DEPTH, 4)}),
         {"mqInquireInteger", MQIA_CURRENT_Q_DEPTH, 0, 2, 2320, 0},
         "1: QUEUE(Q) QSGDISP(QMGR) TYPE(QLOCAL)\nMQInquireInteger(get integer parameter) : \"3\" "
         "IntegerValue=0, CompCode=[2], ReasonCode=[2320]\n\n\n"},
        {"string length", CMD_QUE, queue("Q"), {"mqInquireString", MQCA_Q_NAME, 0, 2, 2320, 0},
         "\nMQInquireString(get length of string) : \"2016\" CompCode=[2], ReasonCode=[2320]\n\n\n"},
        {"string read", CMD_QUE, queue("Q"), {"mqInquireString", MQCA_Q_NAME, 0, 2, 2320, 1},
         "\nMQInquireString(get string) : \"2016\" CompCode=[2], ReasonCode=[2320]\n\n\n"},
        {"trim", CMD_QUE, queue("Q"), {"mqTrim", 0, 1, 2, 2320, 0},
         "\nMQTrim : \"2016\" CompCode=[2], ReasonCode=[2320]\n\n\n"},
        {"bytes length", CMD_CON, fresp(0, 0, {fb(MQBACF_CONNECTION_ID, "ab")}),
         {"mqInquireByteString", MQBACF_CONNECTION_ID, 0, 2, 2320, 0},
         "\nMQInquireByteString(get length of string) : \"7006\" CompCode=[2], "
         "ReasonCode=[2320]\n\n\n"},
        {"bytes read", CMD_CON, fresp(0, 0, {fb(MQBACF_CONNECTION_ID, "ab")}),
         {"mqInquireByteString", MQBACF_CONNECTION_ID, 0, 2, 2320, 1},
         "\nMQInquireByteString(get string) : \"7006\" CompCode=[2], ReasonCode=[2320]\n\n\n"},
        {"integer64", CMD_CHL, fresp(0, 0, {fs(MQCACH_CHANNEL_NAME, "C"), fi64(MQIACH_MSGS_SENT, 1)}),
         {"mqInquireInteger64", MQIACH_MSGS_SENT, 0, 2, 2320, 0},
         "1: CHANNEL(C)\nMQInquireInteger64(get integer parameter) : \"1633\" IntegerValue=0, "
         "CompCode=[2], ReasonCode=[2320]\n\n\n"},
        {"list", CMD_QUES, fresp(0, 0, {fs(MQCA_Q_NAME, "Q"), fi(MQIACF_Q_TIME_INDICATOR, 1)}),
         {"mqInquireInteger", MQIACF_Q_TIME_INDICATOR, 0, 2, 2320, 1},
         "1: QUEUE(Q)\nMQInquireInteger(get integer parameter) : \"1226\" ItemIndex = 1, "
         "IntegerValue=0, CompCode=[2], ReasonCode=[2320]\n\n\n"},
    };
    // SetUp runs once for the whole test, so the loop has to reset the fake itself; otherwise the
    // failure of one case would still be active in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_reset();
        // The response is given twice so that a walk that carried on after the failure would print
        // more than the expected text.
        fake().responses = {c.response, c.response};
        // The last number of a failure is how many matching calls succeed first. Strings are read
        // in two calls, length and then text, so 0 hits the length inquiry and 1 the read. For the
        // list, 1 lets item 0 through and fails item 1, which the message reports as ItemIndex =
        // 1; reason 2320 is an error there, whereas a value merely absent counts as 0.
        fake().failures = {c.failure};
        Ran r = run_command(command(c.type));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(exit_code, -1);
    }
}

// A command that changes something gets replies without attributes, so the text is built from the
// parameter record: the queue name from qName and the wording from WORD_DISABLE. Two good
// responses give the same message twice, without line numbers.
TEST_F(Display, ActionCommandsPrintTheirMessagePerGoodResponse)
{
    fake().responses = {fresp(MQCC_OK, 0, {}), fresp(MQCC_OK, 0, {})};
    AppParam rec = command(CMD_PUT);
    rec.qName = "APP.Q";
    rec.wordFlags = WORD_DISABLE;
    Ran r = run_command(rec);
    EXPECT_EQ(r.out, "Put Disabled : APP.Q\nPut Disabled : APP.Q\n");
    EXPECT_EQ(r.result, 0);
}

TEST_F(Display, CommandServerErrorFailsTheRun)
{
    // Reason 3008 says that the command failed in the command server, and the details are in the
    // responses. They are therefore still read, unlike after the execute errors of the next test.
    fake().executeCC = MQCC_FAILED;
    fake().executeRC = MQRCCF_COMMAND_FAILED;
    // The failed reply supplies the 4032 in the message. It does not stop the loop, so the good
    // reply after it reports success, but the result stays -1.
    fake().responses = {fresp(MQCC_FAILED, MQRCCF_CHANNEL_NOT_FOUND, {}), fresp(MQCC_OK, 0, {})};
    AppParam rec = command(CMD_STA);
    rec.channelName = "NO.SUCH";
    Ran r = run_command(rec);
    EXPECT_EQ(r.out, "MQExecute : Command Server Error. mqExecuteCC=[2], mqExecuteRC=[3008], "
                     "mqCommandCC=[2], mqCommandRC=[4032]\n"
                     "Channel Start Success. Channel Name : NO.SUCH\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(exit_code, -1);
}

// For these reasons the responses are not looked at: APP.Q is scripted in every case and printed
// in none. The reason picks the text, with 2059 falling to the general one, and a completion code
// of 1 with 2322 is treated as a failure just like 2.
TEST_F(Display, ExecuteOutcomes)
{
    struct Case {
        MQLONG cc;
        MQLONG rc;
        std::string out;
    };
    const std::vector<Case> cases = {
        {2, 2322, "MQExecute : Command Server is not started.CompCode=[2], ReasonCode=[2322]\n\n"},
        {2, 2033,
         "MQExecute : Message Get Fail(no msg available).CompCode=[2], ReasonCode=[2033]\n\n"},
        {2, 2059, "MQExecute : Execution Fail. CompCode=[2], ReasonCode=[2059]\n\n"},
        {1, 2322, "MQExecute : Command Server is not started.CompCode=[1], ReasonCode=[2322]\n\n"},
    };
    for (const Case& c : cases) {
        fake_reset();
        fake().executeCC = c.cc;
        fake().executeRC = c.rc;
        fake().responses = {queue("APP.Q")};
        Ran r = run_command(command(CMD_QUE));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(exit_code, -1);
    }
}

TEST_F(Display, ResponseBagFailures)
{
    // No response at all is reported but does not count as a failure: the result stays 0.
    Ran none = run_command(command(CMD_QUE));
    EXPECT_EQ(none.out, "MQCountItems : No Response Bags. CompCode=[0], ReasonCode=[0] "
                        "mqExecuteCC=[0], mqExecuteRC=[0]\n\n");
    EXPECT_EQ(none.result, 0);

    // Each case breaks one step around the responses: counting them, getting a bag handle, reading
    // its completion or reason code, or clearing the bags at the end.
    struct Case {
        FakeFailure failure;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"mqCountItems", 0, 1, 2, 2320, 0},
         "MQCountItems : Get Bug count Fail. CompCode=[2], ReasonCode=[2320]\n\n"},
        {{"mqInquireBag", 0, 1, 2, 2306, 0},
         "\nMQInquireBag : Get Response Bag handle fail. CompCode=[2], ReasonCode=[2306] "
         "mqExecuteCC=[0], mqExecuteRC=[0]\n\n"},
        {{"mqInquireInteger", MQIASY_COMP_CODE, 0, 2, 2309, 0},
         "\nMQInquireInteger MQIASY_COMP_CODE : mqCommandCompCode=[0], CompCode=[2], "
         "ReasonCode=[2309]\n\n"},
        {{"mqInquireInteger", MQIASY_REASON, 0, 2, 2309, 0},
         "\nMQInquireInteger MQIASY_REASON : mqCommandReasonCode=[0], CompCode=[2], "
         "ReasonCode=[2309]\n\n"},
        // The first clear succeeds, the other two fail: all three are tried.
        {{"mqClearBag", 0, 1, 2, 2320, 1},
         "MQClearBag : MQ Clear Bag fail. CompCode=[2], ReasonCode=[2320]\n\n"},
    };
    for (const Case& c : cases) {
        fake_reset();
        fake().responses = {fresp(MQCC_OK, 0, {})};
        fake().failures = {c.failure};
        AppParam rec = command(CMD_PNGM);
        // CmdExecute is called directly, without run_command and its check that the bags end up
        // empty, because one case makes the clearing itself fail.
        SessionHandles handles;
        fake_session(handles);
        exit_code = 0;
        testing::internal::CaptureStdout();
        const int result = CmdExecute(handles, &rec);
        const std::string out = testing::internal::GetCapturedStdout();
        // By the time the bags are cleared the ping has been reported, so its message comes first,
        // followed by one error line for each of the two failed clears. A failed clear alone is
        // enough to turn the result into -1.
        if (c.failure.call == "mqClearBag")
            EXPECT_EQ(out, "Ping Queue Manager Success. Queue Manager : QM1\n" + c.out + c.out);
        else
            EXPECT_EQ(out, c.out);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(exit_code, -1);
    }
}

// The stamp stands once at the start of each line, before the number. Its digits change from run
// to run, so they are masked before comparing.
TEST_F(Display, TimeStampsBeforeNumbersAndMessages)
{
    fake().responses = {queue("APP.A"), queue("APP.B")};
    AppParam rec = command(CMD_QUE);
    rec.showTime = 1;
    EXPECT_EQ(mask_stamps(run_command(rec).out),
              "[TS] 1: QUEUE(APP.A) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "[TS] 2: QUEUE(APP.B) QSGDISP(QMGR) TYPE(QLOCAL)\n");
}

// MQSC replies are text and not attributes. Trailing blanks are trimmed but leading ones are kept,
// because they carry the indentation of the reply: the second line has one blank after its number
// and then the three of the text.
TEST_F(Display, EscapeRepliesEachOnTheirOwnLine)
{
    fake().responses = {
        fresp(MQCC_OK, 0, {fs(MQCACF_ESCAPE_TEXT, "AMQ8409I: Display Queue details.   ")}),
        fresp(MQCC_OK, 0, {fs(MQCACF_ESCAPE_TEXT, "   QUEUE(APP.Q)  TYPE(QLOCAL)")}),
    };
    AppParam rec = command(CMD_MQSC);
    rec.mqscText = "DISPLAY QLOCAL(APP.Q)";
    Ran r = run_command(rec, 1);
    EXPECT_EQ(r.out, "1: AMQ8409I: Display Queue details.\n\n2:    QUEUE(APP.Q)  TYPE(QLOCAL)\n\n");
    EXPECT_EQ(r.result, 0);
}

} // namespace
