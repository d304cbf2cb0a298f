// Request plans: the PCF command, layout and success message each command type sends, with the
// success messages formatted from the command line's values.
#include <gtest/gtest.h>

#include <cmqcfc.h>

#include <string>
#include <vector>

#include "admprobe/exec/cmd_execute.h"

namespace {

// Calls cmd_plan directly, with no MQ calls involved, and checks the plan and the success text it
// fills in. The table test gives each command type a fresh record and expects either a layout with
// an empty message or a message with no layout. Two further tests look at the stop message, the
// one that joins three values, with ordinary and with long values.
struct PlanCase {
    int type;
    int words;
    MQLONG command;
    bool hasLayout;
    std::string success;
};

TEST(AdmprobePlan, CommandsAndSuccessMessages)
{
    // Put and get share MQCMD_CHANGE_Q, so the message is what tells them apart here, and the word
    // flags choose between Enabled and Disabled.
    const std::vector<PlanCase> cases = {
        {CMD_QMGR, 0, MQCMD_INQUIRE_Q_MGR, true, ""},
        {CMD_QMS, 0, MQCMD_INQUIRE_Q_MGR_STATUS, true, ""},
        {CMD_QUE, 0, MQCMD_INQUIRE_Q, true, ""},
        {CMD_CQUE, 0, MQCMD_INQUIRE_Q, true, ""},
        {CMD_QUES, 0, MQCMD_INQUIRE_Q_STATUS, true, ""},
        {CMD_QUEH, 0, MQCMD_INQUIRE_Q_STATUS, true, ""},
        {CMD_CHL, 0, MQCMD_INQUIRE_CHANNEL, true, ""},
        {CMD_CHS, 0, MQCMD_INQUIRE_CHANNEL_STATUS, true, ""},
        {CMD_LSNR, 0, MQCMD_INQUIRE_LISTENER, true, ""},
        {CMD_LSST, 0, MQCMD_INQUIRE_LISTENER_STATUS, true, ""},
        {CMD_CQMGR, 0, MQCMD_INQUIRE_CLUSTER_Q_MGR, true, ""},
        {CMD_CON, 0, MQCMD_INQUIRE_CONNECTION, true, ""},
        {CMD_MQSC, 0, MQCMD_ESCAPE, true, ""},
        {CMD_PNGM, 0, MQCMD_PING_Q_MGR, false, "Ping Queue Manager Success. Queue Manager : QM1\n"},
        {CMD_PING, 0, MQCMD_PING_CHANNEL, false, "Ping Channel Success. Channel Name : CH1\n"},
        {CMD_PUT, WORD_ENABLE, MQCMD_CHANGE_Q, false, "Put Enabled : Q1\n"},
        {CMD_PUT, WORD_DISABLE, MQCMD_CHANGE_Q, false, "Put Disabled : Q1\n"},
        {CMD_GET, WORD_ENABLE, MQCMD_CHANGE_Q, false, "Get Enabled : Q1\n"},
        {CMD_GET, WORD_DISABLE, MQCMD_CHANGE_Q, false, "Get Disabled : Q1\n"},
        {CMD_CLR, 0, MQCMD_CLEAR_Q, false, "Clear Queue Success. Queue Name : Q1\n"},
        {CMD_RST, 0, MQCMD_RESET_CHANNEL, false, "Channel Reset Success. Channel Name : CH1\n"},
        {CMD_RSLV, WORD_COMMIT, MQCMD_RESOLVE_CHANNEL, false,
         "Channel Resolve Success. Channel Name : CH1\n"},
        {CMD_STA, 0, MQCMD_START_CHANNEL, false, "Channel Start Success. Channel Name : CH1\n"},
        {CMD_STP, 0, MQCMD_STOP_CHANNEL, false,
         "Channel Stop Success. Channel Name : CH1 Connection Name :  Queue Manager : \n"},
        {CMD_STALSN, 0, MQCMD_START_CHANNEL_LISTENER, false,
         "Listener Start Success. Listener Name : L1\n"},
        {CMD_STPLSN, 0, MQCMD_STOP_CHANNEL_LISTENER, false,
         "Listener Stop Success. Listener Name : L1\n"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.type);
        // A new record per row, so that no flag or name carries over from the row before.
        AppParam rec{};
        app_param_init(&rec);
        rec.cmdType = c.type;
        rec.wordFlags = c.words;
        // All four names are set whatever the type, so a message that picks the wrong one shows
        // up: clearing must name Q1, resetting CH1. The connection name and remote queue manager
        // stay unset, and the stop row expects them printed as nothing.
        rec.qmName = "QM1";
        rec.qName = "Q1";
        rec.channelName = "CH1";
        rec.listenerName = "L1";
        CmdPlan plan{};
        std::string success;
        ASSERT_EQ(cmd_plan(&rec, &plan, &success), 0);
        EXPECT_EQ(plan.command, c.command);
        // Checks only whether there is a layout, not which one it is.
        EXPECT_EQ(plan.layout != nullptr, c.hasLayout);
        EXPECT_EQ(success, c.success);
    }
    // A record with no command type chosen must be refused.
    AppParam none{};
    app_param_init(&none);
    CmdPlan plan{};
    // Filled beforehand to prove that cmd_plan empties the message even when it returns -1.
    std::string success = "x";
    EXPECT_EQ(cmd_plan(&none, &plan, &success), -1);
    EXPECT_EQ(success, "");
}

TEST(AdmprobePlan, StopMessageNamesConnectionAndRemoteQueueManager)
{
    AppParam rec{};
    app_param_init(&rec);
    rec.cmdType = CMD_STP;
    rec.channelName = "TO.QM2";
    rec.connName = "host(1414)";
    rec.remoteQmgr = "QM2";
    CmdPlan plan{};
    std::string success;
    ASSERT_EQ(cmd_plan(&rec, &plan, &success), 0);
    EXPECT_EQ(success, "Channel Stop Success. Channel Name : TO.QM2 Connection Name : "
                          "host(1414) Queue Manager : QM2\n");
}

} // namespace

namespace {

// The values add up to 20 + 264 + 48 = 332 characters and the fixed text to 74, so the message is
// 406 characters long and would expose a shorter fixed buffer.
TEST(AdmprobePlan, LongestValuesAreNeverCut)
{
    // Named strings, because the record is given their c_str() pointers and these must stay valid
    // until cmd_plan has run.
    const std::string channel(20, 'C');
    const std::string conn(264, 'n');
    const std::string qm(48, 'Q');
    AppParam rec{};
    app_param_init(&rec);
    rec.cmdType = CMD_STP;
    rec.channelName = channel.c_str();
    rec.connName = conn.c_str();
    rec.remoteQmgr = qm.c_str();
    CmdPlan plan{};
    std::string success;
    ASSERT_EQ(cmd_plan(&rec, &plan, &success), 0);
    EXPECT_EQ(success, "Channel Stop Success. Channel Name : " + channel + " Connection Name : " +
                           conn + " Queue Manager : " + qm + "\n");
}

} // namespace
