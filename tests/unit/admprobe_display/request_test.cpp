// The requests admprobe sends: for each command line, the PCF command and the parameters of the
// command bag in their order, and the wait interval in the options bag, as mqExecute saw them;
// and the failure message of each kind of add.
#include <gtest/gtest.h>

#include <cmqcfc.h>

#include <string>
#include <vector>

#include "tests/unit/admprobe_display/display_support.h"

namespace {

// Runs admprobe commands against the scripted MQAI and compares what reached it with tables of
// expected values. Each table row carries a ready command record; the tests reset the fake, run
// the record through run_command and then read the recordings in fake(). The first test checks the
// command code, the exact parameter list and the wait interval, and the second checks the default
// wait. The last one makes a single add fail per row and checks that the request ends there with
// its message and is never sent.
struct Expect {
    FakeKind kind;
    MQLONG selector;
    MQINT64 value;
    std::string text;
};

// The value is 0 because the fake stores 0 there for plain strings, and the test compares value
// for every kind of item.
Expect S(MQLONG sel, const std::string& text) { return {FK_STRING, sel, 0, text}; }
Expect I(MQLONG sel, MQLONG value) { return {FK_INT, sel, value, ""}; }
// The display requests in the table end with this item; the action requests and the MQSC escape do
// not have it.
Expect Q() { return {FK_INQUIRY, MQIACF_ALL, 0, ""}; }

// The items list is complete as well as ordered: an extra, missing or moved parameter fails the
// row.
struct RequestCase {
    const char* name;
    AppParam rec;
    MQLONG command;
    std::vector<Expect> items;
};

// Builds a row's record from the command type's base record, then lets set adjust it. As set is a
// plain function pointer, the lambdas in the tables cannot capture anything.
AppParam with(int type, void (*set)(AppParam*) = nullptr)
{
    AppParam rec = command(type);
    if (set != nullptr)
        set(&rec);
    return rec;
}

// Several rows pin down which option wins. WORD_CONN with WORD_HANDLE asks for
// MQIACF_CONN_INFO_CONN, and WORD_FORCE with WORD_TERM sends MQMODE_FORCE. For stp, a connection
// name or WORD_INACT brings in the channel status MQCHS_INACTIVE, and a remote queue manager
// follows after the connection name.
std::vector<RequestCase> cases()
{
    // Names left unset in the display rows are expected as "*", so que without a queue name still
    // sends MQCA_Q_NAME. Some rows spell a constant as its number: queue type 7 is MQQT_CLUSTER
    // and 1 is MQQT_LOCAL. Optional numbers such as the ping length are set both as text and as a
    // value, and the value is what appears in the request.
    return {
        {"qmgr", with(CMD_QMGR), MQCMD_INQUIRE_Q_MGR, {Q()}},
        {"qms", with(CMD_QMS), MQCMD_INQUIRE_Q_MGR_STATUS, {Q()}},
        {"que", with(CMD_QUE), MQCMD_INQUIRE_Q, {S(MQCA_Q_NAME, "*"), Q()}},
        {"que -q APP.*", with(CMD_QUE, [](AppParam* r) { r->qName = "APP.*"; }), MQCMD_INQUIRE_Q,
         {S(MQCA_Q_NAME, "APP.*"), Q()}},
        {"cque", with(CMD_CQUE), MQCMD_INQUIRE_Q,
         {S(MQCA_Q_NAME, "*"), I(MQIA_Q_TYPE, MQQT_CLUSTER), S(MQCA_CLUSTER_NAME, "*"), Q()}},
        {"cque -cl", with(CMD_CQUE, [](AppParam* r) { r->clusterName = "CL1"; r->qName = "Q"; }),
         MQCMD_INQUIRE_Q,
         {S(MQCA_Q_NAME, "Q"), I(MQIA_Q_TYPE, 7), S(MQCA_CLUSTER_NAME, "CL1"), Q()}},
        {"ques", with(CMD_QUES), MQCMD_INQUIRE_Q_STATUS, {S(MQCA_Q_NAME, "*"), Q()}},
        {"queh", with(CMD_QUEH), MQCMD_INQUIRE_Q_STATUS,
         {S(MQCA_Q_NAME, "*"), I(MQIACF_Q_STATUS_TYPE, MQIACF_Q_HANDLE), Q()}},
        {"chl", with(CMD_CHL), MQCMD_INQUIRE_CHANNEL, {S(MQCACH_CHANNEL_NAME, "*"), Q()}},
        {"chs", with(CMD_CHS), MQCMD_INQUIRE_CHANNEL_STATUS,
         {S(MQCACH_CHANNEL_NAME, "*"), I(MQIACH_CHANNEL_INSTANCE_TYPE, MQOT_CURRENT_CHANNEL), Q()}},
        {"chs -cn saved",
         with(CMD_CHS, [](AppParam* r) { r->connName = "h(1)"; r->wordFlags = WORD_SAVED; }),
         MQCMD_INQUIRE_CHANNEL_STATUS,
         {S(MQCACH_CHANNEL_NAME, "*"), S(MQCACH_CONNECTION_NAME, "h(1)"),
          I(MQIACH_CHANNEL_INSTANCE_TYPE, MQOT_SAVED_CHANNEL), Q()}},
        {"lsnr", with(CMD_LSNR), MQCMD_INQUIRE_LISTENER, {S(MQCACH_LISTENER_NAME, "*"), Q()}},
        {"lsst -ln", with(CMD_LSST, [](AppParam* r) { r->listenerName = "L1"; }),
         MQCMD_INQUIRE_LISTENER_STATUS, {S(MQCACH_LISTENER_NAME, "L1"), Q()}},
        {"cqmgr", with(CMD_CQMGR), MQCMD_INQUIRE_CLUSTER_Q_MGR,
         {S(MQCA_CLUSTER_Q_MGR_NAME, "*"), S(MQCA_CLUSTER_NAME, "*"), Q()}},
        {"con", with(CMD_CON), MQCMD_INQUIRE_CONNECTION,
         {{FK_BYTES, MQBACF_GENERIC_CONNECTION_ID, 0, ""},
          I(MQIACF_CONN_INFO_TYPE, MQIACF_CONN_INFO_ALL), Q()}},
        {"con conn handle -ap",
         with(CMD_CON,
              [](AppParam* r) { r->wordFlags = WORD_CONN | WORD_HANDLE; r->applTag = "app"; }),
         MQCMD_INQUIRE_CONNECTION,
         {{FK_BYTES, MQBACF_GENERIC_CONNECTION_ID, 0, ""},
          I(MQIACF_CONN_INFO_TYPE, MQIACF_CONN_INFO_CONN),
          {FK_STRING_FILTER, MQCACF_APPL_TAG, MQCFOP_EQUAL, "app"}, Q()}},
        {"con handle", with(CMD_CON, [](AppParam* r) { r->wordFlags = WORD_HANDLE; }),
         MQCMD_INQUIRE_CONNECTION,
         {{FK_BYTES, MQBACF_GENERIC_CONNECTION_ID, 0, ""},
          I(MQIACF_CONN_INFO_TYPE, MQIACF_CONN_INFO_HANDLE), Q()}},
        {"pngm", with(CMD_PNGM), MQCMD_PING_Q_MGR, {}},
        {"ping", with(CMD_PING, [](AppParam* r) { r->channelName = "C"; }), MQCMD_PING_CHANNEL,
         {S(MQCACH_CHANNEL_NAME, "C")}},
        {"ping -l",
         with(CMD_PING, [](AppParam* r) { r->channelName = "C"; r->pingLenText = "64"; r->pingLen = 64; }),
         MQCMD_PING_CHANNEL, {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACH_DATA_COUNT, 64)}},
        {"put enable", with(CMD_PUT, [](AppParam* r) { r->qName = "Q"; r->wordFlags = WORD_ENABLE; }),
         MQCMD_CHANGE_Q, {S(MQCA_Q_NAME, "Q"), I(MQIA_Q_TYPE, MQQT_LOCAL), I(MQIA_INHIBIT_PUT, 0)}},
        {"put disable",
         with(CMD_PUT, [](AppParam* r) { r->qName = "Q"; r->wordFlags = WORD_DISABLE; }),
         MQCMD_CHANGE_Q, {S(MQCA_Q_NAME, "Q"), I(MQIA_Q_TYPE, 1), I(MQIA_INHIBIT_PUT, 1)}},
        {"get disable",
         with(CMD_GET, [](AppParam* r) { r->qName = "Q"; r->wordFlags = WORD_DISABLE; }),
         MQCMD_CHANGE_Q, {S(MQCA_Q_NAME, "Q"), I(MQIA_Q_TYPE, 1), I(MQIA_INHIBIT_GET, 1)}},
        {"get enable", with(CMD_GET, [](AppParam* r) { r->qName = "Q"; r->wordFlags = WORD_ENABLE; }),
         MQCMD_CHANGE_Q, {S(MQCA_Q_NAME, "Q"), I(MQIA_Q_TYPE, 1), I(MQIA_INHIBIT_GET, 0)}},
        {"clr", with(CMD_CLR, [](AppParam* r) { r->qName = "Q"; }), MQCMD_CLEAR_Q,
         {S(MQCA_Q_NAME, "Q")}},
        {"rst", with(CMD_RST, [](AppParam* r) { r->channelName = "C"; }), MQCMD_RESET_CHANNEL,
         {S(MQCACH_CHANNEL_NAME, "C")}},
        {"rst -n",
         with(CMD_RST, [](AppParam* r) { r->channelName = "C"; r->seqNoText = "7"; r->seqNo = 7; }),
         MQCMD_RESET_CHANNEL, {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACH_MSG_SEQUENCE_NUMBER, 7)}},
        {"rslv commit",
         with(CMD_RSLV, [](AppParam* r) { r->channelName = "C"; r->wordFlags = WORD_COMMIT; }),
         MQCMD_RESOLVE_CHANNEL, {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACH_IN_DOUBT, MQIDO_COMMIT)}},
        {"rslv backout",
         with(CMD_RSLV, [](AppParam* r) { r->channelName = "C"; r->wordFlags = WORD_BACKOUT; }),
         MQCMD_RESOLVE_CHANNEL, {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACH_IN_DOUBT, MQIDO_BACKOUT)}},
        {"sta", with(CMD_STA, [](AppParam* r) { r->channelName = "C"; }), MQCMD_START_CHANNEL,
         {S(MQCACH_CHANNEL_NAME, "C")}},
        {"stp", with(CMD_STP, [](AppParam* r) { r->channelName = "C"; }), MQCMD_STOP_CHANNEL,
         {S(MQCACH_CHANNEL_NAME, "C")}},
        {"stp force term",
         with(CMD_STP, [](AppParam* r) { r->channelName = "C"; r->wordFlags = WORD_FORCE | WORD_TERM; }),
         MQCMD_STOP_CHANNEL, {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACF_MODE, MQMODE_FORCE)}},
        {"stp term", with(CMD_STP, [](AppParam* r) { r->channelName = "C"; r->wordFlags = WORD_TERM; }),
         MQCMD_STOP_CHANNEL, {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACF_MODE, MQMODE_TERMINATE)}},
        {"stp -cn", with(CMD_STP, [](AppParam* r) { r->channelName = "C"; r->connName = "h"; }),
         MQCMD_STOP_CHANNEL,
         {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACH_CHANNEL_STATUS, MQCHS_INACTIVE),
          S(MQCACH_CONNECTION_NAME, "h")}},
        {"stp -rm -cn",
         with(CMD_STP, [](AppParam* r) { r->channelName = "C"; r->connName = "h"; r->remoteQmgr = "QM2"; }),
         MQCMD_STOP_CHANNEL,
         {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACH_CHANNEL_STATUS, 0), S(MQCACH_CONNECTION_NAME, "h"),
          S(MQCA_Q_MGR_NAME, "QM2")}},
        {"stp inact", with(CMD_STP, [](AppParam* r) { r->channelName = "C"; r->wordFlags = WORD_INACT; }),
         MQCMD_STOP_CHANNEL, {S(MQCACH_CHANNEL_NAME, "C"), I(MQIACH_CHANNEL_STATUS, 0)}},
        {"stalsn", with(CMD_STALSN, [](AppParam* r) { r->listenerName = "L"; }),
         MQCMD_START_CHANNEL_LISTENER, {S(MQCACH_LISTENER_NAME, "L")}},
        {"stplsn", with(CMD_STPLSN, [](AppParam* r) { r->listenerName = "L"; }),
         MQCMD_STOP_CHANNEL_LISTENER, {S(MQCACH_LISTENER_NAME, "L")}},
        {"mqsc -s", with(CMD_MQSC, [](AppParam* r) { r->mqscText = "DISPLAY QMGR;"; }),
         MQCMD_ESCAPE, {I(MQIACF_ESCAPE_TYPE, MQET_MQSC), S(MQCACF_ESCAPE_TEXT, "DISPLAY QMGR;")}},
    };
}

TEST(AdmprobeRequest, ParametersInOrderAndTheWaitInterval)
{
    for (const RequestCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Without a reset per row the recordings would pile up, and the [0] entries read below
        // would still be those of the first row.
        fake_reset();
        // One successful reply holding just its completion code and reason, so the command has an
        // answer to read.
        fake().responses = {fresp(MQCC_OK, 0, {})};
        // The row is const, so the wait is set on a copy.
        AppParam rec = c.rec;
        // Differs from the default of ten seconds, so the check on the options bag proves that the
        // value set here is the one sent.
        rec.waitSecs = 3;
        // The second argument is true for the MQSC row only.
        run_command(rec, rec.cmdType == CMD_MQSC);
        // An ASSERT, because the lines below index the first recording. It ends the whole test, so
        // the remaining rows are not run after such a failure.
        ASSERT_EQ(fake().commands.size(), 1u);
        EXPECT_EQ(fake().commands[0], c.command);
        const std::vector<FakeItem>& sent = fake().commandItems[0];
        // Has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ(sent.size(), c.items.size());
        for (size_t i = 0; i < sent.size(); i++) {
            // Adds the parameter's position to the row name in a failure message.
            SCOPED_TRACE(i);
            EXPECT_EQ(sent[i].kind, c.items[i].kind);
            EXPECT_EQ(sent[i].selector, c.items[i].selector);
            // Covers integers and also the filter operator, which the fake keeps in value; the con
            // row with an application tag expects MQCFOP_EQUAL here.
            EXPECT_EQ(sent[i].value, c.items[i].value);
            EXPECT_EQ(sent[i].text, c.items[i].text);
        }
        // The wait interval must be the only item in the options bag.
        ASSERT_EQ(fake().optionItems[0].size(), 1u);
        EXPECT_EQ(fake().optionItems[0][0].selector, MQIACF_WAIT_INTERVAL);
        // The option is in milliseconds: 3 seconds times 1000.
        EXPECT_EQ(fake().optionItems[0][0].value, 3000);
    }
}

TEST(AdmprobeRequest, DefaultWaitIsTenSeconds)
{
    fake_reset();
    // Runs the record as command() builds it, with waitSecs untouched. No responses are scripted,
    // so the response bag stays empty; only the request matters here.
    run_command(command(CMD_QMGR));
    ASSERT_EQ(fake().optionItems.size(), 1u);
    // 10 seconds times 1000. The "wait" row of the failure table expects the same number in its
    // message.
    EXPECT_EQ(fake().optionItems[0][0].value, 10000);
}

// Pairs a command with the one add that is to fail and the complete output expected from it.
struct AddFailure {
    const char* name;
    AppParam rec;
    FakeFailure failure;
    std::string out;
};

TEST(AdmprobeRequest, FailingAddsEndTheRequestWithTheirMessage)
{
    // In each failure the values after the selector are anySelector 0, completion code 2, reason
    // 2320 and after 0, so the first add of exactly that selector fails. Adds before it succeed:
    // in the "cluster" row the queue name and the queue type go in first. The codes reappear in
    // the expected text, which shows that they are passed through. Most messages quote the value
    // being added, while those for the connection id, the connection info type and the inquiry
    // have none.
    const std::vector<AddFailure> cases = {
        {"q name", with(CMD_QUE), {"mqAddString", MQCA_Q_NAME, 0, 2, 2320, 0},
         "MQAddString MQCA_Q_NAME : \"*\" CompCode=[2], ReasonCode=[2320]\n\n"},
        {"q type", with(CMD_CQUE), {"mqAddInteger", MQIA_Q_TYPE, 0, 2, 2320, 0},
         "MQAddInteger MQIA_Q_TYPE : \"7\" CompCode=[2], ReasonCode=[2320]\n\n"},
        {"cluster", with(CMD_CQUE), {"mqAddString", MQCA_CLUSTER_NAME, 0, 2, 2320, 0},
         "MQAddString MQCA_CLUSTER_NAME : \"*\" CompCode=[2], ReasonCode=[2320]\n\n"},
        {"conn id", with(CMD_CON), {"mqAddByteString", MQBACF_GENERIC_CONNECTION_ID, 0, 2, 2320, 0},
         "MQAddByteString MQBACF_GENERIC_CONNECTION_ID : CompCode=[2], ReasonCode=[2320]\n\n"},
        {"conn info", with(CMD_CON), {"mqAddInteger", MQIACF_CONN_INFO_TYPE, 0, 2, 2320, 0},
         "MQAddInteger MQIACF_CONN_INFO_TYPE : CompCode=[2], ReasonCode=[2320]\n\n"},
        {"appl tag", with(CMD_CON, [](AppParam* r) { r->applTag = "T"; }),
         {"mqAddStringFilter", MQCACF_APPL_TAG, 0, 2, 2320, 0},
         "MQAddStringFilter MQCACF_APPL_TAG : \"T\" CompCode=[2], ReasonCode=[2320]\n\n"},
        {"listener", with(CMD_LSNR), {"mqAddString", MQCACH_LISTENER_NAME, 0, 2, 2320, 0},
         "MQAddString MQCACH_LISTENER_NAME : \"*\" CompCode=[2], ReasonCode=[2320]\n\n"},
        {"mode", with(CMD_STP, [](AppParam* r) { r->channelName = "C"; r->wordFlags = WORD_FORCE; }),
         {"mqAddInteger", MQIACF_MODE, 0, 2, 2320, 0},
         "MQAddInteger MQIACF_MODE : \"0\" CompCode=[2], ReasonCode=[2320]\n\n"},
        {"inquiry", with(CMD_QMGR), {"mqAddInquiry", MQIACF_ALL, 0, 2, 2320, 0},
         "MQAddInquire : CompCode=[2], ReasonCode=[2320]\n\n"},
        {"wait", with(CMD_QMGR), {"mqAddInteger", MQIACF_WAIT_INTERVAL, 0, 2, 2320, 0},
         "MQAddInteger MQIACF_WAIT_INTERVAL : \"10000\" CompCode=[2], ReasonCode=[2320]\n\n"},
        {"escape", with(CMD_MQSC, [](AppParam* r) { r->mqscText = "DIS QMGR"; }),
         {"mqAddString", MQCACF_ESCAPE_TEXT, 0, 2, 2320, 0},
         "MQAddString MQCACF_ESCAPE_TEXT : \"DIS QMGR\" CompCode=[2], ReasonCode=[2320]\n\n"},
    };
    for (const AddFailure& c : cases) {
        SCOPED_TRACE(c.name);
        fake_reset();
        // Set after the reset, which would otherwise wipe it. Assigning the list leaves exactly
        // one failure per row.
        fake().failures = {c.failure};
        Ran r = run_command(c.rec, c.rec.cmdType == CMD_MQSC);
        // Compares the whole output, so a second message or a missing blank line at the end also
        // fails the row.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.result, -1);
        // The failure has to show in the exit code as well as in the returned result.
        EXPECT_EQ(exit_code, -1);
        EXPECT_TRUE(fake().commands.empty()); // nothing was sent
    }
}

} // namespace
