// The MQAI of the client library against qmgrd's own command server, over local and client
// bindings: what a program written to IBM's published MQAI sees (queue depths, channel types,
// MQSC through escape, a failed command, the command server stopped).
#include "qmgr/wire/ctl_request.h"
#include "tests/support/qm_fixture.h"

#include <cmqbc.h>
#include <cmqxc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The user the client connections authenticate as (client authentication is on).
const char* const ADMIN_USER = "mqadmin";
const char* const ADMIN_PASSWORD = "Adm1n-Passw0rd";

// Sets the administrator's password on the running queue manager of a fixture.
void set_admin_password(QmFixture* f, const std::string& qmName)
{
    // The password goes in through standard input, ended by a newline, and not as an argument. The
    // queue manager must be running already.
    RunOptions o = f->run_options();
    o.input = std::string(ADMIN_PASSWORD) + "\n";
    RunResult r;
    ASSERT_EQ(run_program(f->bin("qmgrctl"), {"passwd", qmName, ADMIN_USER, "--stdin"}, o, &r), 0);
    ASSERT_EQ(r.status, 0) << r.err;
}

// Set once in SetUpTestSuite, before any client connects; Conn builds its connection name from it.
int g_port = 0;

// Owns one connection and ends it in the destructor. cc starts as MQCC_FAILED, so an object that
// never connected, or failed to, does not disconnect. Do not copy one: both copies would
// disconnect the same handle.
struct Conn {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc = MQCC_FAILED, rc = 0;
    void connect(int client)
    {
        char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
        MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
        MQCNO cno = {MQCNO_DEFAULT};
        MQCSP csp = {MQCSP_DEFAULT};
        cno.Options = MQCNO_HANDLE_SHARE_BLOCK;  // several connections of one thread
        // The form is host(port): port 1414 would give "localhost(1414)".
        std::string conname = "localhost(" + std::to_string(g_port) + ")";
        if (client) {
            // 18 is the length of the name without its terminator; the rest of the field keeps
            // what the default put there.
            memcpy(cd.ChannelName, "SYSTEM.DEF.SVRCONN", 18);
            memcpy(cd.ConnectionName, conname.data(), conname.size());
            // Administration over a client channel needs an authenticated user.
            cno.Version = MQCNO_VERSION_5;
            // The structures are linked by pointer, so cd and csp are declared outside this block:
            // they must still exist when MQCONNX runs. Without this block the connection options
            // name no channel and the connection is local.
            cno.ClientConnPtr = &cd;
            csp.AuthenticationType = MQCSP_AUTH_USER_ID_AND_PWD;
            csp.CSPUserIdPtr = const_cast<char*>(ADMIN_USER);
            csp.CSPUserIdLength = static_cast<MQLONG>(strlen(ADMIN_USER));
            csp.CSPPasswordPtr = const_cast<char*>(ADMIN_PASSWORD);
            csp.CSPPasswordLength = static_cast<MQLONG>(strlen(ADMIN_PASSWORD));
            cno.SecurityParmsPtr = &csp;
        }
        MQCONNX(name, &cno, &h, &cc, &rc);
    }
    ~Conn()
    {
        if (cc != MQCC_FAILED) MQDISC(&h, &cc, &rc);
    }
};

// The three bags of one mqExecute call: admin holds the command's parameters, resp receives the
// replies, opts controls the call. Tests take a new set for a different command, so that no
// parameters are left over from the one before.
struct Bags {
    MQHBAG admin = MQHB_UNUSABLE_HBAG, resp = MQHB_UNUSABLE_HBAG, opts = MQHB_UNUSABLE_HBAG;
    Bags()
    {
        MQLONG cc, rc;
        mqCreateBag(MQCBO_ADMIN_BAG, &admin, &cc, &rc);
        mqCreateBag(MQCBO_ADMIN_BAG, &resp, &cc, &rc);
        mqCreateBag(MQCBO_ADMIN_BAG, &opts, &cc, &rc);
        // In milliseconds: a command may take ten seconds to answer.
        mqAddInteger(opts, MQIACF_WAIT_INTERVAL, 10000, &cc, &rc);
    }
    ~Bags()
    {
        MQLONG cc, rc;
        mqDeleteBag(&admin, &cc, &rc);
        mqDeleteBag(&resp, &cc, &rc);
        mqDeleteBag(&opts, &cc, &rc);
    }
};

// The nested response bag i, or MQHB_UNUSABLE_HBAG.
MQHBAG response(MQHBAG resp, MQLONG i)
{
    // The nested bag belongs to resp and goes away with it, so callers do not delete it.
    MQHBAG b = MQHB_UNUSABLE_HBAG;
    MQLONG cc, rc;
    mqInquireBag(resp, MQHA_BAG_HANDLE, i, &b, &cc, &rc);
    return b;
}

// A failed inquiry returns a number that shows its reason: 2050 becomes -3050. That matches no
// expected value, and the test output tells why the item could not be read.
MQLONG bag_int(MQHBAG b, MQLONG sel)
{
    MQLONG v = -1, cc, rc;
    mqInquireInteger(b, sel, MQIND_NONE, &v, &cc, &rc);
    return rc == MQRC_NONE ? v : -1000 - rc;
}

// Failure comes back as the reason in angle brackets, such as "<2050>". A value too long for the
// buffer also ends there, so len is used only when the whole string fitted. Trailing blanks are
// padding and are removed.
std::string bag_str(MQHBAG b, MQLONG sel)
{
    char buf[4096];
    MQLONG len = 0, ccsid = 0, cc, rc;
    mqInquireString(b, sel, MQIND_NONE, sizeof buf, buf, &len, &ccsid, &cc, &rc);
    if (rc != MQRC_NONE) return "<" + std::to_string(rc) + ">";
    std::string s(buf, static_cast<size_t>(len));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Each reply sits in resp as one nested bag, so counting bag handles counts the replies.
MQLONG count(MQHBAG resp)
{
    MQLONG n = -1, cc, rc;
    mqCountItems(resp, MQHA_BAG_HANDLE, &n, &cc, &rc);
    return n;
}

// One queue manager serves all tests of the suite, for both bindings; only the connection is made
// anew for each test. Tests therefore see what earlier ones left behind and must put back what
// they switch off. The parameter is 0 for a local and 1 for a client connection.
class MqaiCmdServer : public ::testing::TestWithParam<int> {
protected:
    static QmFixture* qm;
    static void SetUpTestSuite()
    {
        // MQSERVER defines a client channel through the environment; a value left in the caller's
        // shell could steer the connections elsewhere.
        unsetenv("MQSERVER");
        qm = new QmFixture();
        // The port is chosen first because create takes it as an argument.
        g_port = QmFixture::free_port();
        ASSERT_EQ(qm->create("QM1", 0, g_port), 0) << qm->error();
        ASSERT_EQ(qm->start(), 0) << qm->error();
        qm->export_home();
        std::string reply, err;
        int failed = 0;
        ASSERT_EQ(wire_ctl_mqsc("QM1", "DEFINE QLOCAL(MQAI.Q)\n", &reply, &failed, &err), 0) << err;
        set_admin_password(qm, "QM1");
    }
    static void TearDownTestSuite()
    {
        delete qm;
        qm = nullptr;
    }
    void SetUp() override
    {
        c.connect(GetParam());
        ASSERT_EQ(c.rc, MQRC_NONE);
    }
    Conn c;
};
QmFixture* MqaiCmdServer::qm = nullptr;

TEST_P(MqaiCmdServer, InquireQueueDepthAndChannelTypes)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, "MQAI.Q", 6);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    MQLONG cc, rc;
    MQPUT1(c.h, &od, &md, &pmo, 2, const_cast<char*>("hi"), &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);

    Bags b;
    mqAddString(b.admin, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("MQAI.Q"), &cc, &rc);
    // Limits the reply to the attribute that is asked for.
    mqAddInquiry(b.admin, MQIA_CURRENT_Q_DEPTH, &cc, &rc);
    mqExecute(c.h, MQCMD_INQUIRE_Q, b.opts, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(count(b.resp), 1);
    MQHBAG one = response(b.resp, 0);
    EXPECT_EQ(bag_int(one, MQIASY_COMP_CODE), MQCC_OK);
    EXPECT_EQ(bag_str(one, MQCA_Q_NAME), "MQAI.Q");
    // At least 1, not exactly 1: both bindings put a message on the same queue and nothing takes
    // it off, so the second run finds 2.
    EXPECT_GE(bag_int(one, MQIA_CURRENT_Q_DEPTH), 1);

    Bags ch;
    mqAddString(ch.admin, MQCACH_CHANNEL_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("SYSTEM.*"), &cc, &rc);
    // Here the type selects channels, while the inquiry after it asks for the type to be returned.
    mqAddInteger(ch.admin, MQIACH_CHANNEL_TYPE, MQCHT_SVRCONN, &cc, &rc);
    mqAddInquiry(ch.admin, MQIACH_CHANNEL_TYPE, &cc, &rc);
    mqExecute(c.h, MQCMD_INQUIRE_CHANNEL, ch.opts, ch.admin, ch.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(count(ch.resp), 3) << "SYSTEM.ADMIN.SVRCONN, SYSTEM.AUTO.SVRCONN, SYSTEM.DEF.SVRCONN";
    for (MQLONG i = 0; i < 3; i++) EXPECT_EQ(bag_int(response(ch.resp, i), MQIACH_CHANNEL_TYPE), MQCHT_SVRCONN);
}

TEST_P(MqaiCmdServer, EscapeAndAFailedCommand)
{
    Bags b;
    MQLONG cc, rc;
    mqAddInteger(b.admin, MQIACF_ESCAPE_TYPE, MQET_MQSC, &cc, &rc);
    mqAddString(b.admin, MQCACF_ESCAPE_TEXT, MQBL_NULL_TERMINATED, const_cast<char*>("PING QMGR"), &cc, &rc);
    mqExecute(c.h, MQCMD_ESCAPE, b.opts, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(count(b.resp), 1);
    EXPECT_EQ(bag_str(response(b.resp, 0), MQCACF_ESCAPE_TEXT), "QMS1006I: Queue manager QM1 answered the ping.");

    // For a command that fails, mqExecute itself gives only the general MQRCCF_COMMAND_FAILED. The
    // actual reason is in the nested response bag.
    Bags f;
    mqAddString(f.admin, MQCACH_CHANNEL_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("NO.SUCH.CHANNEL"), &cc, &rc);
    mqExecute(c.h, MQCMD_START_CHANNEL, f.opts, f.admin, f.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    EXPECT_EQ(cc, MQCC_FAILED);
    EXPECT_EQ(rc, MQRCCF_COMMAND_FAILED);
    ASSERT_EQ(count(f.resp), 1);
    EXPECT_EQ(bag_int(response(f.resp, 0), MQIASY_COMP_CODE), MQCC_FAILED);
    EXPECT_EQ(bag_int(response(f.resp, 0), MQIASY_REASON), MQRCCF_CHANNEL_NOT_FOUND);
}

TEST_P(MqaiCmdServer, StoppedCommandServerIsNotAvailable)
{
    int status = 0, reason = 0;
    std::string err;
    // The second argument is the action: 2 stops the command server, and 1, further down, starts
    // it.
    ASSERT_EQ(wire_ctl_cmdserver("QM1", 2, &reason, &status, &err), 0) << err;
    Bags b;
    MQLONG cc, rc;
    mqExecute(c.h, MQCMD_PING_Q_MGR, b.opts, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    // Not fatal, so that a wrong reason here does not skip the restart below, which the other
    // tests depend on.
    EXPECT_EQ(rc, MQRC_CMD_SERVER_NOT_AVAILABLE);
    ASSERT_EQ(wire_ctl_cmdserver("QM1", 1, &reason, &status, &err), 0) << err;
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(status, MQSVC_STATUS_RUNNING);
    mqExecute(c.h, MQCMD_PING_Q_MGR, b.opts, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
}

TEST_P(MqaiCmdServer, ChannelInstancesOfClients)
{
    Conn other;
    other.connect(1);
    ASSERT_EQ(other.rc, MQRC_NONE);
    Bags b;
    MQLONG cc, rc;
    mqAddString(b.admin, MQCACH_CHANNEL_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("SYSTEM.DEF.SVRCONN"), &cc, &rc);
    mqExecute(c.h, MQCMD_INQUIRE_CHANNEL_STATUS, b.opts, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // other is always a client. With the local binding it is the only instance; with the client
    // binding the fixture's own connection is the second.
    ASSERT_EQ(count(b.resp), GetParam() ? 2 : 1) << "one instance per client connection";
    for (MQLONG i = 0; i < count(b.resp); i++) {
        MQHBAG one = response(b.resp, i);
        EXPECT_EQ(bag_int(one, MQIACH_CHANNEL_STATUS), MQCHS_RUNNING);
        EXPECT_EQ(bag_int(one, MQIACH_CHANNEL_INSTANCE_TYPE), MQOT_CURRENT_CHANNEL);
        EXPECT_EQ(bag_str(one, MQCACH_CONNECTION_NAME), "127.0.0.1");
    }
    Bags none;
    mqAddString(none.admin, MQCACH_CHANNEL_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("SYSTEM.DEF.SVRCONN"), &cc, &rc);
    // The channel does have running instances, but none from this address, so the filter leaves
    // nothing and the command fails with a "not found" reason instead of an empty success.
    mqAddString(none.admin, MQCACH_CONNECTION_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("10.9.9.9"), &cc, &rc);
    mqExecute(c.h, MQCMD_INQUIRE_CHANNEL_STATUS, none.opts, none.admin, none.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    EXPECT_EQ(rc, MQRCCF_COMMAND_FAILED);
    EXPECT_EQ(bag_int(response(none.resp, 0), MQIASY_REASON), MQRCCF_CHL_STATUS_NOT_FOUND);
    if (GetParam()) return;  // stopping the channel would end this client's own connection
    // STOP CHANNEL with STATUS(INACTIVE): the instance ends, and the channel takes new clients.
    Bags stop;
    mqAddString(stop.admin, MQCACH_CHANNEL_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("SYSTEM.DEF.SVRCONN"), &cc, &rc);
    mqAddInteger(stop.admin, MQIACH_CHANNEL_STATUS, MQCHS_INACTIVE, &cc, &rc);
    mqExecute(c.h, MQCMD_STOP_CHANNEL, stop.opts, stop.admin, stop.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, "MQAI.Q", 6);
    // other still holds a handle from before the stop; its next call is what shows that the
    // connection is gone.
    MQOPEN(other.h, &od, MQOO_OUTPUT, &o, &cc, &rc);
    EXPECT_EQ(rc, MQRC_CONNECTION_BROKEN);
    Conn again;
    // A new object is needed, as the handle in other is broken for good.
    again.connect(1);
    EXPECT_EQ(again.rc, MQRC_NONE);
}

INSTANTIATE_TEST_SUITE_P(Bindings, MqaiCmdServer, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Client" : "Local"; });

// The command server runs whatever its queue holds: over a client channel only a user who
// authenticated may put to it, directly or through an alias, and the MQAI then fails with the
// reason; inquiring the queue stays open to everyone.
TEST(MqaiAdminAccess, UnauthenticatedClientsMayNotAdminister)
{
    // Has its own queue manager, apart from the one the suite above shares. Its home is not
    // exported, so qmgrctl gets it through the run options and the client finds it by port.
    QmFixture other;
    int port = QmFixture::free_port();
    ASSERT_EQ(other.create("QMX", 0, port), 0) << other.error();
    ASSERT_EQ(other.start(), 0) << other.error();
    RunOptions o = other.run_options();
    o.input = "DEFINE QALIAS(ADMIN.ALIAS) TARGET(SYSTEM.ADMIN.COMMAND.QUEUE)\n";
    RunResult r;
    ASSERT_EQ(run_program(other.bin("qmgrctl"), {"mqsc", "QMX"}, o, &r), 0);
    ASSERT_EQ(r.status, 0) << r.out;
    char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', 'X'};
    MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
    std::string conname = "localhost(" + std::to_string(port) + ")";
    memcpy(cd.ChannelName, "SYSTEM.DEF.SVRCONN", 18);
    memcpy(cd.ConnectionName, conname.data(), conname.size());
    MQCNO cno = {MQCNO_DEFAULT};
    // Version 2 is enough for ClientConnPtr. No user or password is passed, yet the connection
    // must succeed, so that the refusals below come from opening the queue and not from
    // connecting.
    cno.Version = MQCNO_VERSION_2;
    cno.ClientConnPtr = &cd;
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    MQCONNX(name, &cno, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // INQUIRE alone is allowed, so the row that adds SET shows that SET is what gets refused. The
    // alias row shows that the check looks at the queue the alias leads to.
    struct Case {
        const char* queue;
        MQLONG options;
        MQLONG reason;
    } cases[] = {
        {"SYSTEM.ADMIN.COMMAND.QUEUE", MQOO_OUTPUT, MQRC_NOT_AUTHORIZED},
        {"SYSTEM.ADMIN.COMMAND.QUEUE", MQOO_INPUT_SHARED, MQRC_NOT_AUTHORIZED},
        {"SYSTEM.ADMIN.COMMAND.QUEUE", MQOO_INQUIRE | MQOO_SET, MQRC_NOT_AUTHORIZED},
        {"ADMIN.ALIAS", MQOO_OUTPUT, MQRC_NOT_AUTHORIZED},
        {"SYSTEM.ADMIN.COMMAND.QUEUE", MQOO_INQUIRE, MQRC_NONE},
    };
    for (const Case& k : cases) {
        MQOD od = {MQOD_DEFAULT};
        memcpy(od.ObjectName, k.queue, strlen(k.queue));
        MQHOBJ ho = MQHO_UNUSABLE_HOBJ;
        MQOPEN(h, &od, k.options, &ho, &cc, &rc);
        EXPECT_EQ(rc, k.reason) << k.queue << " options " << k.options;
        // The reason is compared before this line, as MQCLOSE overwrites rc.
        if (rc == MQRC_NONE) MQCLOSE(h, &ho, MQCO_NONE, &cc, &rc);
    }
    Bags b;
    // With MQHO_NONE the MQAI opens the command queue itself. The reason is therefore the refused
    // access and not MQRCCF_COMMAND_FAILED, which would mean that the command server had answered.
    mqExecute(h, MQCMD_INQUIRE_Q_MGR, b.opts, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    EXPECT_EQ(cc, MQCC_FAILED);
    EXPECT_EQ(rc, MQRC_NOT_AUTHORIZED);
    MQDISC(&h, &cc, &rc);
}

}  // namespace
