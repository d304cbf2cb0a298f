// Who may bind a message channel and as whom its receiving agent puts: channel authentication
// records on the receiving queue manager (BLOCKADDR, QMGRMAP, BLOCKUSER, IBM's SYSTEM.* rule,
// CHLAUTH disabled), PUTAUT(CTX), and the partner's name in the saved status after a restart.
#include "tests/e2e/qmgr_channels/channel_qm.h"
#include "tests/support/qm_fixture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string status(Qm& qm, const std::string& chl)
{
    return attr(chstatus(qm, chl), "STATUS");
}

// A pair QA -> QB over channel chl (sender on QA, receiver on QB with rcvrExtra), QB's APP.Q
// reached through QA's TO.B and its command queue through TO.CMDQ.
class ChannelAuth : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_and_start(&qa, "QA");
        create_and_start(&qb, "QB");
        mqsc(qb, "DEFINE QLOCAL(APP.Q)\nALTER QMGR DEADQ(SYSTEM.DEAD.LETTER.QUEUE)\n");
        mqsc(qa, "DEFINE QLOCAL(QB) USAGE(XMITQ)\n"
                 "DEFINE QREMOTE(TO.B) RNAME(APP.Q) RQMNAME(QB) XMITQ(QB)\n"
                 "DEFINE QREMOTE(TO.CMDQ) RNAME(SYSTEM.ADMIN.COMMAND.QUEUE) RQMNAME(QB) XMITQ(QB)\n");
        RunResult r;
        run_program(qb.f.bin("qmgrctl"), {"cmdserver", "stop", "QB"}, qb.f.run_options(), &r);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void TearDown() override
    {
        if (HasFailure())
            fprintf(stderr, "--- QA log ---\n%s--- QB log ---\n%s", qa.f.log().c_str(), qb.f.log().c_str());
    }
    void link(const std::string& chl, const std::string& rcvrExtra)
    {
        mqsc(qa, "DEFINE CHANNEL(" + chl + ") CHLTYPE(SDR) CONNAME('127.0.0.1(" + std::to_string(qb.port) +
                     ")') XMITQ(QB) SHORTRTY(100) SHORTTMR(1)\n");
        mqsc(qb, "DEFINE CHANNEL(" + chl + ") CHLTYPE(RCVR) MRRTY(0) " + rcvrExtra + "\n");
    }
    Qm qa, qb;
};

// Each case: the records QB has, the channel, and what becomes of one message for APP.Q and
// one for the command queue. A refused bind leaves the sender RETRYING with both logs saying why.
TEST_F(ChannelAuth, RecordsOnTheReceivingQueueManagerDecideTheBind)
{
    struct Case {
        const char* what;
        const char* records;      // MQSC on QB
        const char* channel;
        int delivered;            // 1: the messages arrive; 0: the bind is refused
        int onCommandQ, onDlq;    // when delivered: where the command-queue message went
        const char* mcaUser;      // when delivered: MCAUSER of the receiver's status
        const char* receiverLog;  // when refused: QB's log line
        const char* senderLog;    // when refused: QA's log line
    } cases[] = {
        {"BLOCKADDR of the sender's address",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('*') TYPE(BLOCKADDR) ADDRLIST('127.0.0.*')\n", "QA.QB", 0, 0, 0, "",
         "connection from 127.0.0.1 refused: address blocked by BLOCKADDR record of profile '*' ADDRLIST entry "
         "'127.0.0.*'",
         "channel QA.QB: the partner did not answer the bind"},
        {"QMGRMAP NOACCESS for QA",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('QA.*') TYPE(QMGRMAP) QMNAME('QA') USERSRC(NOACCESS)\n", "QA.QB",
         0, 0, 0, "",
         "channel QA.QB: bind from 127.0.0.1 (queue manager QA) refused: channel blocked by QMGRMAP record of profile "
         "'QA.*' QMNAME('QA'), which has USERSRC(NOACCESS)",
         "channel QA.QB refused by the remote queue manager: the channel there is blocked by a channel "
         "authentication record (reason 2577)"},
        {"QMGRMAP NOACCESS for another queue manager",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('*') TYPE(QMGRMAP) QMNAME('QX*') USERSRC(NOACCESS)\n", "QA.QB", 1,
         1, 0, " ", "", ""},
        {"QMGRMAP MAP sets the MCAUSER",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('*') TYPE(QMGRMAP) QMNAME('Q*') USERSRC(MAP) MCAUSER('app1')\n",
         "QA.QB", 1, 0, 1, "app1", "", ""},
        {"QMGRMAP before ADDRESSMAP in one profile",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('*') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(NOACCESS)\n"
         "SET CHLAUTH('*') TYPE(QMGRMAP) QMNAME('QA') USERSRC(CHANNEL)\n",
         "QA.QB", 1, 1, 0, " ", "", ""},
        {"IBM's SYSTEM.* rule",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('SYSTEM.*') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(NOACCESS)\n",
         "SYSTEM.QA.QB", 0, 0, 0, "",
         "channel SYSTEM.QA.QB: bind from 127.0.0.1 (queue manager QA) refused: channel blocked by ADDRESSMAP record "
         "of profile 'SYSTEM.*' ADDRESS('*'), which has USERSRC(NOACCESS)",
         "channel SYSTEM.QA.QB refused by the remote queue manager: the channel there is blocked by a channel "
         "authentication record (reason 2577)"},
        {"BLOCKUSER *MQADMIN: a blank MCAUSER is the queue manager's own user",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('*MQADMIN')\n", "QA.QB", 0, 0, 0, "",
         "' is blocked by BLOCKUSER record of profile '*' USERLIST entry '*MQADMIN'",
         "channel QA.QB refused by the remote queue manager: the channel there is blocked by a channel "
         "authentication record (reason 2577)"},
        {"BLOCKUSER *MQADMIN lets a mapped ordinary user through",
         "ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('*MQADMIN')\n"
         "SET CHLAUTH('QA.*') TYPE(QMGRMAP) QMNAME('QA') USERSRC(MAP) MCAUSER('app1')\n",
         "QA.QB", 1, 0, 1, "app1", "", ""},
        {"CHLAUTH(DISABLED): no record applies",
         "SET CHLAUTH('SYSTEM.*') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(NOACCESS)\n"
         "SET CHLAUTH('*') TYPE(BLOCKADDR) ADDRLIST('127.0.0.*')\nALTER QMGR CHLAUTH(DISABLED)\n",
         "SYSTEM.QA.QB", 1, 1, 0, " ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mqsc(qb, std::string("ALTER QMGR CHLAUTH(DISABLED)\n") + c.records);
        link(c.channel, "");
        probe(qa, {"-q", "TO.B", "-m", "app", "MQPER_PERSISTENT"});
        probe(qa, {"-q", "TO.CMDQ", "-m", "cmd", "MQPER_PERSISTENT"});
        mqsc(qa, std::string("START CHANNEL(") + c.channel + ")\n");
        if (c.delivered) {
            ASSERT_TRUE(eventually([&] { return depth(qa, "QB") == 0; }));
            ASSERT_TRUE(eventually([&] {
                return depth(qb, "APP.Q") == 1 && depth(qb, "SYSTEM.ADMIN.COMMAND.QUEUE") == c.onCommandQ &&
                       depth(qb, "SYSTEM.DEAD.LETTER.QUEUE") == c.onDlq;
            }));
            EXPECT_EQ(attr(mqsc(qb, std::string("DISPLAY CHSTATUS(") + c.channel + ") MCAUSER\n"), "MCAUSER"),
                      c.mcaUser);
        } else {
            ASSERT_TRUE(eventually([&] { return status(qa, c.channel) == "RETRYING"; }));
            ASSERT_TRUE(eventually([&] { return qb.f.log().find(c.receiverLog) != std::string::npos; }));
            EXPECT_NE(qa.f.log().find(c.senderLog), std::string::npos);
            EXPECT_EQ(depth(qa, "QB"), 2);
            EXPECT_TRUE(no_status(qb, c.channel));
        }
        mqsc(qa, std::string("STOP CHANNEL(") + c.channel + ")\n");
        ASSERT_TRUE(eventually([&] { return status(qa, c.channel) == "STOPPED"; }));
        ASSERT_TRUE(eventually([&] { return no_status(qb, c.channel); }));
        // Clean slate for the next case: no records, nothing left on either side.
        mqsc(qb, "ALTER QMGR CHLAUTH(DISABLED)\n");
        for (const char* prof : {"*", "QA.*", "SYSTEM.*"})
            for (const char* type : {"BLOCKADDR", "BLOCKUSER", "QMGRMAP", "ADDRESSMAP"})
                mqsc(qb, std::string("SET CHLAUTH('") + prof + "') TYPE(" + type + ") ACTION(REMOVEALL)\n");
        mqsc(qa, std::string("DELETE CHANNEL(") + c.channel + ")\nCLEAR QLOCAL(QB)\n");
        mqsc(qb, std::string("DELETE CHANNEL(") + c.channel +
                     ")\nCLEAR QLOCAL(APP.Q)\nCLEAR QLOCAL(SYSTEM.ADMIN.COMMAND.QUEUE)\n"
                     "CLEAR QLOCAL(SYSTEM.DEAD.LETTER.QUEUE)\n");
        ASSERT_EQ(mqsc(qb, "DISPLAY CHLAUTH(*)\n").find("TYPE("), std::string::npos);
    }
}

// A requester is an inbound partner too: a server (or a sender called back) that a requester
// asks is guarded by its queue manager's records, and a sender binding to a requester by the
// requester's. The refused end retries; the guarding side names the record.
TEST_F(ChannelAuth, RequesterPairsAreGuardedOnTheirReceivingSide)
{
    std::string aAddr = "127.0.0.1(" + std::to_string(qa.port) + ")", bAddr = "127.0.0.1(" + std::to_string(qb.port) + ")";
    struct Case {
        const char* name;
        std::string onA, onB;  // the channel definitions
        Qm* guard;             // whose records refuse
        const char* partner;   // the refused partner's queue manager
        Qm* starter;           // where START CHANNEL is given (the refused end)
        const char* starterLog;
        const char* endState;  // of the refused end: a sender retries, a requester has no retry
    } cases[] = {
        {"R.RQSTR.SVR", "CHLTYPE(SVR) XMITQ(QB)", "CHLTYPE(RQSTR) CONNAME('" + aAddr + "')",
         &qa, "QB", &qb,
         "channel R.RQSTR.SVR: request refused by the remote queue manager: the channel there is blocked by a "
         "channel authentication record (reason 2577)",
         "STOPPED"},
        {"R.SDR.RQSTR", "CHLTYPE(SDR) CONNAME('" + bAddr + "') XMITQ(QB) SHORTRTY(100) SHORTTMR(1)",
         "CHLTYPE(RQSTR) CONNAME('" + aAddr + "')", &qb, "QA", &qa,
         "channel R.SDR.RQSTR refused by the remote queue manager: the channel there is blocked by a channel "
         "authentication record (reason 2577)", "RETRYING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mqsc(*c.guard, std::string("ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('R.*') TYPE(QMGRMAP) QMNAME('") +
                           c.partner + "') USERSRC(NOACCESS)\n");
        mqsc(qa, std::string("DEFINE CHANNEL(") + c.name + ") " + c.onA + "\n");
        mqsc(qb, std::string("DEFINE CHANNEL(") + c.name + ") " + c.onB + "\n");
        probe(qa, {"-q", "TO.B", "-m", "app", "MQPER_PERSISTENT"});
        mqsc(*c.starter, std::string("START CHANNEL(") + c.name + ")\n");
        ASSERT_TRUE(eventually([&] { return c.starter->f.log().find(c.starterLog) != std::string::npos; }));
        ASSERT_TRUE(eventually([&] { return status(*c.starter, c.name) == c.endState; }));
        std::string guardLog = std::string("channel ") + c.name + ": bind from 127.0.0.1 (queue manager " + c.partner +
                               ") refused: channel blocked by QMGRMAP record of profile 'R.*' QMNAME('" + c.partner +
                               "'), which has USERSRC(NOACCESS)";
        EXPECT_NE(c.guard->f.log().find(guardLog), std::string::npos);
        EXPECT_EQ(depth(qa, "QB"), 1);
        EXPECT_EQ(depth(qb, "APP.Q"), 0);
        // Without the record the channel gets through (a sender by its retry, a requester started again).
        mqsc(*c.guard, "ALTER QMGR CHLAUTH(DISABLED)\n");
        if (std::string(c.endState) != "RETRYING")
            mqsc(*c.starter, std::string("START CHANNEL(") + c.name + ")\n");
        ASSERT_TRUE(eventually([&] { return depth(qb, "APP.Q") == 1 && depth(qa, "QB") == 0; }));
        mqsc(qb, "CLEAR QLOCAL(APP.Q)\n");
        mqsc(*c.starter, std::string("STOP CHANNEL(") + c.name + ")\n");
        ASSERT_TRUE(eventually([&] { return status(*c.starter, c.name) == "STOPPED"; }));
        // The partner's agent ends too (a server holds the transmission queue until then).
        ASSERT_TRUE(eventually([&] { return status(qa, c.name) != "RUNNING" && status(qb, c.name) != "RUNNING"; }));
    }
}

// PUTAUT(CTX): each message is put with the authority of the user its context names, and only
// where the agent's own user has it too; DEF: with the agent's (its MCAUSER, or the queue
// manager's). What the command queue takes shows whose authority a put had.
TEST_F(ChannelAuth, PutAutCtxPutsWithTheMessagesUser)
{
    struct Case {
        const char* rcvrAttrs;
        const char* contextUser;  // UserIdentifier set on the put ("" keeps the putter's own)
        int onCommandQ, onDlq;
    } cases[] = {
        {"PUTAUT(DEF) MCAUSER(' ')", "app2", 1, 0},
        {"PUTAUT(CTX) MCAUSER(' ')", "app2", 0, 1},
        {"PUTAUT(CTX) MCAUSER(' ')", "", 1, 0},
        {"PUTAUT(CTX) MCAUSER('app1')", "", 0, 1},
    };
    link("QA.QB", "");
    int dlq = 0, cmdq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rcvrAttrs) + " user '" + c.contextUser + "'");
        mqsc(qb, std::string("ALTER CHANNEL(QA.QB) CHLTYPE(RCVR) ") + c.rcvrAttrs + "\n");
        std::vector<std::string> args = {"-q", "TO.CMDQ", "-m", "cmd", "MQPER_PERSISTENT"};
        if (*c.contextUser != '\0')
            args.insert(args.end(), {"-ui", c.contextUser, "MQOO_SET_IDENTITY_CONTEXT", "MQPMO_SET_IDENTITY_CONTEXT"});
        RunResult put = probe(qa, args);
        ASSERT_EQ(put.status, 0) << put.out << put.err;
        mqsc(qa, "START CHANNEL(QA.QB)\n");
        cmdq += c.onCommandQ;
        dlq += c.onDlq;
        ASSERT_TRUE(eventually([&] { return depth(qa, "QB") == 0; }));
        ASSERT_TRUE(eventually([&] {
            return depth(qb, "SYSTEM.ADMIN.COMMAND.QUEUE") == cmdq && depth(qb, "SYSTEM.DEAD.LETTER.QUEUE") == dlq;
        }));
        mqsc(qa, "STOP CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return status(qa, "QA.QB") == "STOPPED"; }));
        ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    }
}

// The saved status of both ends comes back from their records after a restart with the
// partner's name (RQMNAME) the last bind had.
TEST_F(ChannelAuth, SavedStatusKeepsTheRemoteQueueManagerNameOverARestart)
{
    link("QA.QB", "");
    probe(qa, {"-q", "TO.B", "-m", "one", "MQPER_PERSISTENT"});
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return depth(qb, "APP.Q") == 1 && depth(qa, "QB") == 0; }));
    mqsc(qa, "STOP CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return status(qa, "QA.QB") == "STOPPED"; }));
    ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    struct Case {
        Qm* qm;
        const char* partner;
    } cases[] = {{&qa, "QB"}, {&qb, "QA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qm->name);
        ASSERT_EQ(c.qm->f.stop(), 0) << c.qm->f.error();
        ASSERT_EQ(c.qm->f.start(), 0) << c.qm->f.error();
        std::string saved = mqsc(*c.qm, "DISPLAY CHSTATUS(QA.QB) SAVED RQMNAME\n");
        EXPECT_EQ(attr(saved, "RQMNAME"), c.partner) << saved;
        EXPECT_EQ(attr(mqsc(*c.qm, "DISPLAY CHSTATUS(QA.QB) SAVED LSTSEQNO\n"), "LSTSEQNO"), "1");
    }
}

}  // namespace
