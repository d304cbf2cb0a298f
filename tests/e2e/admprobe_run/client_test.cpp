// admprobec over a client channel of a real queue manager: the default channel, a named one,
// the local address, client authentication, and the status of its own channel instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/admprobe_run/admprobe_support.h"

namespace {

using AdmClient = AdmRun;

const char PING[] = "Ping Queue Manager Success. Queue Manager : QM1\n";

// The user and password that administration over a client channel needs.
const std::vector<std::string> CREDENTIALS = {"-cu", "admin", "-cp", "adm1n"};

TEST_F(AdmClient, UnauthenticatedClientMayNotAdminister)
{
    // Client authentication is off, so the connection is made, but the command queue refuses
    // an unauthenticated client.
    RunResult r = adm({"pngm", "-qm", "QM1", "-x", conname()}, true);
    EXPECT_EQ(r.out, "MQExecute : Execution Fail. CompCode=[2], ReasonCode=[2035]\n\n");
    EXPECT_EQ(r.status, 255);
}

TEST_F(AdmClient, ClientChannelOptions)
{
    passwd("admin", "adm1n");
    mqsc("DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN)\n");
    const std::vector<std::vector<std::string>> lines = {
        {"-x", conname()},
        {"-x", conname(), "-ch", "APP.SVRCONN"},
        {"-x", conname(), "-la", "127.0.0.1"},
    };
    for (std::vector<std::string> args : lines) {
        args.insert(args.begin(), {"pngm", "-qm", "QM1"});
        args.insert(args.end(), CREDENTIALS.begin(), CREDENTIALS.end());
        RunResult r = adm(args, true);
        EXPECT_EQ(r.out, PING) << args.back();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // Both faces accept every option.
    EXPECT_EQ(adm({"pngm", "-qm", "QM1", "-x", conname(), "-cu", "admin", "-cp", "adm1n"}).out,
              PING);
    RunResult unknown = adm({"pngm", "-qm", "QM1", "-x", conname(), "-ch", "NO.SUCH"}, true);
    EXPECT_EQ(unknown.out.substr(0, 68),
              "MQ connect fail. QMgr=[QM1] Channel=[NO.SUCH] Connection=[" + conname().substr(0, 10));
    EXPECT_EQ(unknown.status, 255);
}

TEST_F(AdmClient, ChannelStatusOfItsOwnInstance)
{
    passwd("admin", "adm1n");
    RunResult r =
        adm({"chs", "-qm", "QM1", "-x", conname(), "-cu", "admin", "-cp", "adm1n", "MCASTAT"}, true);
    EXPECT_EQ(r.out, "1: CHANNEL(SYSTEM.DEF.SVRCONN) CHLTYPE(SVRCONN) CONNAME(127.0.0.1) "
                     "CHLINSTYPE(CURRENT) MCASTAT(RUNNING) RQMNAME() STATUS(RUNNING) STOPREQ(NO) "
                     "SUBSTATE(RECEIVE) XMITQ() RAPPLTAG()\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(AdmClient, ClientAuthentication)
{
    passwd("alice", "s3cret");
    const std::string refused = "MQ connect fail. QMgr=[QM1] Channel=[SYSTEM.DEF.SVRCONN] "
                                "Connection=[" + conname() + "] CompCode=[2], ReasonCode=[2035]\n\n";
    struct Case {
        std::vector<std::string> credentials;
        std::string out;
        int status;
    };
    const std::vector<Case> cases = {
        {{"-cu", "alice", "-cp", "s3cret"}, PING, 0},
        {{"-cu", "alice", "-cp", "wrong"}, refused, 255},
        {{"-cu", "alice"}, refused, 255},
        {{}, refused, 255},
        // A password alone is not sent.
        {{"-cp", "s3cret"}, refused, 255},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"pngm", "-qm", "QM1", "-x", conname()};
        args.insert(args.end(), c.credentials.begin(), c.credentials.end());
        RunResult r = adm(args, true);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
    }
    // Local bindings need no password.
    EXPECT_EQ(adm({"pngm", "-qm", "QM1"}).out, PING);
}

} // namespace
