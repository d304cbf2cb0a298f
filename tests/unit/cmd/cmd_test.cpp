// Tests of the command core and the PCF codec: commands executed against a temporary object
// store and a fake set of server services (which must implement every service to compile),
// and PCF messages decoded in both byte orders.
#include "qmgr/engine/cmd.h"
#include "qmgr/engine/cmd_internal.h"
#include "qmgr/wire/pcf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Records what the core asked of the server and answers from fixed rows.
class FakeServices final : public QcServices {
public:
    // One entry per start or stop request, in order of arrival. Row queries, cmdserver_status and
    // security_refresh add nothing, so a test can compare the whole vector and catch an unexpected
    // call as well as a missing one.
    std::vector<std::string> calls;
    // Source of the rows channel_rows hands out; SetUp fills it with two running instances of one
    // channel that differ only in connection name.
    std::vector<QmObject> channels;
    // Returned by all four start and stop methods after the call is recorded. 0 means success; a
    // test sets another value to make the service refuse.
    MQLONG reason = 0;
    MQLONG channel_start(const std::string& name) override
    {
        calls.push_back("start " + name);
        return reason;
    }
    MQLONG channel_stop(const std::string& name, const std::string& connName, const std::string& qmName,
                        int inactive) override
    {
        calls.push_back("stop " + name + " conn=" + connName + " qm=" + qmName + " inactive=" + std::to_string(inactive));
        return reason;
    }
    MQLONG listener_start(const std::string& name) override
    {
        calls.push_back("lstart " + name);
        return reason;
    }
    MQLONG listener_stop(const std::string& name) override
    {
        calls.push_back("lstop " + name);
        return reason;
    }
    MQLONG channel_rows(const std::string& generic, std::vector<QmObject>* rows) override
    {
        // Only a lone "*" or the exact name matches here; a prefix such as "SYS*" finds nothing.
        // Rows are appended, and connection names are not looked at, so any selection by
        // connection name seen in a test is the core's own work.
        for (const QmObject& c : channels)
            if (generic == "*" || generic == c.name) rows->push_back(c);
        return 0;
    }
    MQLONG listener_rows(const std::string&, std::vector<QmObject>*) override { return 0; }
    MQLONG cmdserver_status() override { return MQSVC_STATUS_RUNNING; }
    MQLONG security_refresh(MQLONG) override { return 0; }
};

// Each test gets a new store in its own temporary directory and its own fake, so the objects one
// test changes are not seen by the next.
class Cmd : public ::testing::Test {
protected:
    std::string dir;
    // Owned by the fixture: opened in SetUp and closed in TearDown. env and the MQSC session only
    // borrow the pointer.
    QmObjectStore* store = nullptr;
    FakeServices fake;
    QcEnv env;

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters in place, so it needs this
        // writable buffer, and dir can be copied only after the call.
        std::string tmpl = ::testing::TempDir() + "cmd_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::string err;
        ASSERT_EQ(qmobj_open(dir + "/qmgr.db", 1, &store, &err), 0) << err;
        QmCreateOptions opts;
        opts.qmName = "QM1";
        // Supplies the SYSTEM objects the tests refer to without creating them, such as
        // SYSTEM.DEFAULT.LOCAL.QUEUE and SYSTEM.DEFAULT.PROCESS.
        ASSERT_EQ(qmobj_create_defaults(store, opts, &err), 0) << err;
        QmObject sdr;
        // The defaults are loaded before name and type are set on top of them. The name is kept
        // twice, as the object's own name and as the channel name attribute, and the two must
        // agree.
        qmobj_defaults(MQOT_CHANNEL, MQCHT_SENDER, &sdr);
        sdr.name = "TO.QM2";
        sdr.strs[MQCACH_CHANNEL_NAME] = sdr.name;
        sdr.ints[MQIACH_CHANNEL_TYPE] = MQCHT_SENDER;
        ASSERT_EQ(qmobj_put(store, sdr, &err), 0) << err;
        env.store = store;
        env.qmName = "QM1";
        env.services = &fake;
        QmObject inst;
        // These rows go to the fake and not to the store: they describe running instances, not
        // definitions. push_back copies inst, so changing the connection name afterwards affects
        // only the second row.
        inst.name = "SYSTEM.DEF.SVRCONN";
        inst.ints[MQIACH_CHANNEL_TYPE] = MQCHT_SVRCONN;
        inst.ints[MQIACH_CHANNEL_STATUS] = MQCHS_RUNNING;
        inst.strs[MQCACH_CONNECTION_NAME] = "10.0.0.1";
        fake.channels.push_back(inst);
        inst.strs[MQCACH_CONNECTION_NAME] = "10.0.0.2";
        fake.channels.push_back(inst);
    }
    void TearDown() override
    {
        // The store is closed first because its database file lives in the directory removed next.
        qmobj_close(store);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
};

QcCommand make(MQLONG command, std::vector<PcfParam> params)
{
    QcCommand c;
    c.command = command;
    c.params = std::move(params);
    return c;
}

// Starts from a plain string parameter and retypes it, so id and text are filled in by pcf_str and
// only the type and the operator make it a filter.
PcfParam filter_str(MQLONG id, MQLONG op, const std::string& v)
{
    PcfParam p = pcf_str(id, v);
    p.type = MQCFT_STRING_FILTER;
    p.op = op;
    return p;
}

// Each row runs one command and checks its return code, its single response object, the parameter
// named in the error and the exact service calls. The refused rows expect no call at all: the core
// must reject a bad command before it reaches the services.
TEST_F(Cmd, ChannelCommandsReachTheServicesOrFailAsIbmDoes)
{
    struct Case {
        QcCommand cmd;
        MQLONG reason;
        MQLONG parameter;    // MQIACF_PARAMETER_ID of the error response, 0 none
        const char* call;    // the service call made, "" none
    };
    // TO.QM2 is a sender and SYSTEM.DEF.SVRCONN a server connection, so ping and reset of the
    // latter fail on the channel type. For the sender the check goes on to the values: data count
    // 8, sequence number -1 and in-doubt value 9 are refused, each with its own reason. Leaving
    // the in-doubt value out gives a count error that names no parameter, while a valid resolve
    // succeeds without any service call.
    const Case cases[] = {
        {make(MQCMD_START_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN")}), 0, 0,
         "start SYSTEM.DEF.SVRCONN"},
        {make(MQCMD_START_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "TO.QM2")}), 0, 0, "start TO.QM2"},
        {make(MQCMD_STOP_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN"),
                                   pcf_int(MQIACH_CHANNEL_STATUS, MQCHS_INACTIVE),
                                   pcf_str(MQCACH_CONNECTION_NAME, "10.0.0.2")}),
         0, 0, "stop SYSTEM.DEF.SVRCONN conn=10.0.0.2 qm= inactive=1"},
        {make(MQCMD_STOP_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN"),
                                   pcf_int(MQIACH_CHANNEL_STATUS, MQCHS_RUNNING)}),
         MQRCCF_PARM_VALUE_ERROR, MQIACH_CHANNEL_STATUS, ""},
        {make(MQCMD_PING_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "TO.QM2"), pcf_int(MQIACH_DATA_COUNT, 8)}),
         MQRCCF_PING_DATA_COUNT_ERROR, MQIACH_DATA_COUNT, ""},
        {make(MQCMD_PING_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN")}), MQRCCF_CHANNEL_TYPE_ERROR,
         MQIACH_CHANNEL_TYPE, ""},
        {make(MQCMD_RESET_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN")}), MQRCCF_CHANNEL_TYPE_ERROR,
         MQIACH_CHANNEL_TYPE, ""},
        {make(MQCMD_RESET_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "TO.QM2"), pcf_int(MQIACH_MSG_SEQUENCE_NUMBER, -1)}),
         MQRCCF_MSG_SEQ_NUMBER_ERROR, MQIACH_MSG_SEQUENCE_NUMBER, ""},
        {make(MQCMD_RESOLVE_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "TO.QM2"), pcf_int(MQIACH_IN_DOUBT, 9)}),
         MQRCCF_INDOUBT_VALUE_ERROR, MQIACH_IN_DOUBT, ""},
        {make(MQCMD_RESOLVE_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "TO.QM2"), pcf_int(MQIACH_IN_DOUBT, MQIDO_COMMIT)}),
         0, 0, ""},
        {make(MQCMD_RESOLVE_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "TO.QM2")}), MQRCCF_PARM_COUNT_TOO_SMALL, 0, ""},
        {make(MQCMD_START_CHANNEL_LISTENER, {pcf_str(MQCACH_LISTENER_NAME, "SYSTEM.DEFAULT.LISTENER.TCP")}), 0, 0,
         "lstart SYSTEM.DEFAULT.LISTENER.TCP"},
        {make(MQCMD_STOP_CHANNEL_LISTENER, {pcf_str(MQCACH_LISTENER_NAME, "NO.SUCH")}), MQRC_UNKNOWN_OBJECT_NAME, 0, ""},
    };
    for (const Case& k : cases) {
        // The fake is shared by all rows, so the calls of the row before must go or the comparison
        // below would see them too.
        fake.calls.clear();
        QcResult res;
        EXPECT_EQ(qc_execute(&env, k.cmd, &res), k.reason) << k.cmd.command << " " << k.call;
        // A failed command also yields exactly one object, which carries the reason. The check is
        // an ASSERT because the lines below index objects[0].
        ASSERT_EQ(res.objects.size(), 1u);
        EXPECT_EQ(res.objects[0].cc, k.reason ? MQCC_FAILED : MQCC_OK);
        EXPECT_EQ(res.objects[0].reason, k.reason);
        // pcf_find gives null when the response names no parameter; that is read as 0 to match the
        // rows that expect none.
        const PcfParam* p = pcf_find(res.objects[0].params, MQIACF_PARAMETER_ID);
        EXPECT_EQ(p ? p->value : 0, k.parameter) << k.cmd.command;
        // An empty call text stands for an empty vector, not for a vector holding one empty
        // string.
        EXPECT_EQ(fake.calls, *k.call ? std::vector<std::string>{k.call} : std::vector<std::string>{});
    }
    // Set only after the loop, because the successful rows above need the fake to answer 0.
    fake.reason = MQRCCF_CHANNEL_NOT_ACTIVE;
    QcResult res;
    EXPECT_EQ(qc_execute(&env, make(MQCMD_STOP_CHANNEL, {pcf_str(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN")}), &res),
              MQRCCF_CHANNEL_NOT_ACTIVE)
        << "the service's reason is the command's";
}

// Both rows in the fake share one channel name, so only the connection name can tell them apart.
// The test also separates two empty outcomes: asking for saved instances gives a "status not
// found" reason, while a filter that rejects every row gives "none found".
TEST_F(Cmd, ChannelStatusFiltersByConnectionNameAndSavedInstancesAreNone)
{
    QcResult res;
    ASSERT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_CHANNEL_STATUS, {pcf_str(MQCACH_CHANNEL_NAME, "*")}), &res), 0);
    EXPECT_EQ(res.objects.size(), 2u);
    ASSERT_EQ(qc_execute(&env,
                         make(MQCMD_INQUIRE_CHANNEL_STATUS,
                              {pcf_str(MQCACH_CHANNEL_NAME, "*"), pcf_str(MQCACH_CONNECTION_NAME, "10.0.0.2")}),
                         &res),
              0);
    // res still held two objects from the call before, so a count of one shows that qc_execute
    // starts the result afresh as well as selecting by connection name.
    ASSERT_EQ(res.objects.size(), 1u);
    const PcfParam* cn = pcf_find(res.objects[0].params, MQCACH_CONNECTION_NAME);
    ASSERT_NE(cn, nullptr);
    EXPECT_EQ(cn->str, "10.0.0.2");
    // The request named no instance type, so the answer must itself say that these are current
    // instances.
    const PcfParam* it = pcf_find(res.objects[0].params, MQIACH_CHANNEL_INSTANCE_TYPE);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->value, MQOT_CURRENT_CHANNEL);
    EXPECT_EQ(qc_execute(&env,
                         make(MQCMD_INQUIRE_CHANNEL_STATUS, {pcf_str(MQCACH_CHANNEL_NAME, "*"),
                                                             pcf_int(MQIACH_CHANNEL_INSTANCE_TYPE, MQOT_SAVED_CHANNEL)}),
                         &res),
              MQRCCF_CHL_STATUS_NOT_FOUND);
    EXPECT_EQ(qc_execute(&env,
                         make(MQCMD_INQUIRE_CHANNEL_STATUS,
                              {pcf_str(MQCACH_CHANNEL_NAME, "*"),
                               filter_str(MQCACH_CONNECTION_NAME, MQCFOP_LIKE, "10.0.0.9*")}),
                         &res),
              MQRCCF_NONE_FOUND);
}

TEST_F(Cmd, QueueChangesAreCheckedAgainstTheAttributeRules)
{
    struct Case {
        PcfParam p;
        MQLONG reason;
    };
    // The rows run in order against one stored queue, so accepted values stay and refused ones
    // must not replace them: depth 100 is set before -5 is refused, and persistence is set before
    // 7 is refused. The description of 65 characters is one longer than the 64 the field holds.
    const Case cases[] = {
        {pcf_int(MQIA_MAX_Q_DEPTH, 100), 0},
        {pcf_int(MQIA_MAX_Q_DEPTH, -5), MQRCCF_PARM_VALUE_ERROR},
        {pcf_str(MQCA_Q_DESC, std::string(65, 'x')), MQRCCF_CFST_STRING_LENGTH_ERR},
        {pcf_str(MQCA_Q_DESC, "fine"), 0},
        {pcf_int(MQIA_DEF_PERSISTENCE, MQPER_PERSISTENT), 0},
        {pcf_int(MQIA_DEF_PERSISTENCE, 7), MQRCCF_PARM_VALUE_ERROR},
    };
    for (const Case& k : cases) {
        QcResult res;
        // The name and type pick the queue; the parameter under test comes last.
        QcCommand c = make(MQCMD_CHANGE_Q, {pcf_str(MQCA_Q_NAME, "SYSTEM.DEFAULT.LOCAL.QUEUE"),
                                            pcf_int(MQIA_Q_TYPE, MQQT_LOCAL), k.p});
        EXPECT_EQ(qc_execute(&env, c, &res), k.reason) << k.p.id;
    }
    QmObject q;
    // Read straight from the store and not through an inquiry, so the check covers what was really
    // written.
    ASSERT_EQ(qmobj_find(store, MQOT_Q, "SYSTEM.DEFAULT.LOCAL.QUEUE", &q), 0);
    EXPECT_EQ(q.ints[MQIA_MAX_Q_DEPTH], 100);
    EXPECT_EQ(q.strs[MQCA_Q_DESC], "fine");
    EXPECT_EQ(q.ints[MQIA_DEF_PERSISTENCE], MQPER_PERSISTENT);
    // A failed change changes nothing.
    QcResult res;
    // Depth 7 is valid by itself and comes before the bad inhibit value 9. Finding 100 afterwards
    // shows that one bad parameter stops the whole command, including the good parameters ahead of
    // it.
    qc_execute(&env,
               make(MQCMD_CHANGE_Q, {pcf_str(MQCA_Q_NAME, "SYSTEM.DEFAULT.LOCAL.QUEUE"), pcf_int(MQIA_Q_TYPE, MQQT_LOCAL),
                                     pcf_int(MQIA_MAX_Q_DEPTH, 7), pcf_int(MQIA_INHIBIT_GET, 9)}),
               &res);
    ASSERT_EQ(qmobj_find(store, MQOT_Q, "SYSTEM.DEFAULT.LOCAL.QUEUE", &q), 0);
    EXPECT_EQ(q.ints[MQIA_MAX_Q_DEPTH], 100);
}

TEST_F(Cmd, InquiriesWithoutARunningQueueManager)
{
    QcResult res;
    EXPECT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_Q, {pcf_str(MQCA_Q_NAME, "*"), pcf_int(MQIA_Q_TYPE, MQQT_CLUSTER)}),
                         &res),
              MQRC_UNKNOWN_OBJECT_NAME)
        << "no clusters: no cluster queues";
    // The fixture has a store and services but no queue manager running, so there is no status to
    // report even though the objects can be read.
    EXPECT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_Q_MGR_STATUS, {}), &res), MQRCCF_Q_MGR_STATUS_NOT_FOUND);
    ASSERT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_Q, {pcf_str(MQCA_Q_NAME, "SYSTEM.DEFAULT.LOCAL.QUEUE")}), &res), 0);
    ASSERT_EQ(res.objects.size(), 1u);
    // The depth has to be present and zero, not left out, when nothing is running.
    const PcfParam* d = pcf_find(res.objects[0].params, MQIA_CURRENT_Q_DEPTH);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->value, 0);
    // 49 characters is one more than a queue name's 48. The length is reported, and not an unknown
    // name, so it must be checked before the lookup result decides the reason.
    EXPECT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_Q, {pcf_str(MQCA_Q_NAME, std::string(49, 'A'))}), &res),
              MQRCCF_CFST_STRING_LENGTH_ERR);
    EXPECT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_CLUSTER_Q_MGR, {pcf_str(MQCA_CLUSTER_Q_MGR_NAME, "*")}), &res),
              MQRC_UNKNOWN_OBJECT_NAME);
}

TEST_F(Cmd, NamelistsAndProcesses)
{
    QcResult res;
    // A generic name with a prefix; among the default objects exactly one namelist matches it.
    ASSERT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_NAMELIST, {pcf_str(MQCA_NAMELIST_NAME, "SYSTEM.*")}), &res), 0);
    ASSERT_EQ(res.objects.size(), 1u);
    const PcfParam* names = pcf_find(res.objects[0].params, MQCA_NAMES);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->type, MQCFT_STRING_LIST);
    // The names come back as one string list inside a single object. The default process is the
    // only entry because the fixture adds no other.
    ASSERT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_PROCESS_NAMES, {pcf_str(MQCA_PROCESS_NAME, "*")}), &res), 0);
    ASSERT_EQ(res.objects.size(), 1u);
    const PcfParam* list = pcf_find(res.objects[0].params, MQCACF_PROCESS_NAMES);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->strs, (std::vector<std::string>{"SYSTEM.DEFAULT.PROCESS"}));
    EXPECT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_PROCESS, {pcf_str(MQCA_PROCESS_NAME, "NONE")}), &res),
              MQRC_UNKNOWN_OBJECT_NAME);
    // A namelist defined through the core carries its names.
    PcfParam n;
    // Built by hand because the pcf_str helper makes a single string, while this attribute needs
    // the list type and the strs member.
    n.type = MQCFT_STRING_LIST;
    n.id = MQCA_NAMES;
    n.strs = {"A.Q", "B.Q"};
    ASSERT_EQ(qc_execute(&env, make(MQCMD_CREATE_NAMELIST, {pcf_str(MQCA_NAMELIST_NAME, "MY.NL"), n}), &res), 0);
    ASSERT_EQ(qc_execute(&env, make(MQCMD_INQUIRE_NAMELIST, {pcf_str(MQCA_NAMELIST_NAME, "MY.NL")}), &res), 0);
    // The earlier pointer referred to an object inside res, which later commands have filled
    // again, so it has to be looked up anew.
    names = pcf_find(res.objects[0].params, MQCA_NAMES);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->strs, (std::vector<std::string>{"A.Q", "B.Q"}));
    // The create command sent no count, so the 2 must come from the two names in the list.
    const PcfParam* count = pcf_find(res.objects[0].params, MQIA_NAME_COUNT);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->value, 2);
}

// Runs text commands against the same fake to show that they lead to the same service calls as the
// PCF commands, and that the reply text stays exactly as given here. The session has its own
// store, name and services members, so they are set separately from env.
TEST_F(Cmd, MqscThroughTheServicesKeepsItsReplies)
{
    MqscSession s;
    s.store = store;
    s.qmName = "QM1";
    s.services = &fake;
    std::string out;
    // STATUS(INACTIVE) turns into inactive=1. No connection or queue manager name is given, so
    // both reach the service empty.
    EXPECT_EQ(mqsc_run_command(&s, "STOP CHANNEL(SYSTEM.DEF.SVRCONN) STATUS(INACTIVE)", &out), 0) << out;
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"stop SYSTEM.DEF.SVRCONN conn= qm= inactive=1"}));
    EXPECT_EQ(out, "QMS1009I: Channel SYSTEM.DEF.SVRCONN stop requested.\n");
    // A sender is started by the services, which run the message channels.
    out.clear();
    // The reply and the recorded calls are both cleared, so the exact comparisons below see this
    // command alone.
    fake.calls.clear();
    EXPECT_EQ(mqsc_run_command(&s, "START CHANNEL(TO.QM2)", &out), 0) << out;
    EXPECT_EQ(out, "QMS1010I: Channel TO.QM2 start requested.\n");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"start TO.QM2"}));
    out.clear();
    EXPECT_EQ(mqsc_run_command(&s, "DISPLAY CHSTATUS(*)", &out), 0) << out;
    // Looks only for the second instance's address, so the rest of the display layout is free to
    // change.
    EXPECT_NE(out.find("CONNAME(10.0.0.2)"), std::string::npos) << out;
}

TEST(CmdFilter, OperatorsOnIntegersStringsAndLists)
{
    // One response that every filter below is tried against: depth 5, a description with trailing
    // blanks, a blank attribute and an integer list.
    const std::vector<PcfParam> resp = {pcf_int(MQIA_CURRENT_Q_DEPTH, 5), pcf_str(MQCA_Q_DESC, "ABC   "),
                                        pcf_str(MQCA_BACKOUT_REQ_Q_NAME, ""),
                                        pcf_ilist(MQIACH_HDR_COMPRESSION, {0, 8})};
    auto ifl = [](MQLONG id, MQLONG op, int64_t v) {
        PcfParam p = pcf_int(id, v);
        p.type = MQCFT_INTEGER_FILTER;
        p.op = op;
        return p;
    };
    auto sfl = [](MQLONG id, MQLONG op, const std::string& v) {
        PcfParam p = pcf_str(id, v);
        p.type = MQCFT_STRING_FILTER;
        p.op = op;
        return p;
    };
    struct Case {
        PcfParam f;
        int pass;
    };
    // At depth 5 the limits matter: "greater" passes for 4 but not for 5, while "not less" and
    // "not greater" pass for 5 because they include equality. Trailing blanks do not count, so
    // "ABC   " equals "ABC" but not "AB". On the list {0, 8}, "contains 8" passes and "excludes 8"
    // fails. Strings are ordered as text, so "ABC" is greater than "ABB".
    const Case cases[] = {
        {ifl(MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 4), 1},   {ifl(MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 5), 0},
        {ifl(MQIA_CURRENT_Q_DEPTH, MQCFOP_NOT_LESS, 5), 1},  {ifl(MQIA_CURRENT_Q_DEPTH, MQCFOP_LESS, 5), 0},
        {ifl(MQIA_CURRENT_Q_DEPTH, MQCFOP_NOT_EQUAL, 5), 0}, {ifl(MQIA_CURRENT_Q_DEPTH, MQCFOP_NOT_GREATER, 5), 1},
        {ifl(MQIA_MAX_Q_DEPTH, MQCFOP_NOT_EQUAL, 5), 0},     // an attribute the response lacks never passes
        {ifl(MQIACH_HDR_COMPRESSION, MQCFOP_CONTAINS, 8), 1}, {ifl(MQIACH_HDR_COMPRESSION, MQCFOP_EXCLUDES, 8), 0},
        {sfl(MQCA_Q_DESC, MQCFOP_EQUAL, "ABC"), 1},          {sfl(MQCA_Q_DESC, MQCFOP_EQUAL, "AB"), 0},
        {sfl(MQCA_Q_DESC, MQCFOP_EQUAL, ""), 0},             {sfl(MQCA_BACKOUT_REQ_Q_NAME, MQCFOP_EQUAL, ""), 1},
        {sfl(MQCA_Q_DESC, MQCFOP_LIKE, "AB*"), 1},           {sfl(MQCA_Q_DESC, MQCFOP_NOT_LIKE, "AB*"), 0},
        {sfl(MQCA_Q_DESC, MQCFOP_LIKE, "X*"), 0},            {sfl(MQCA_Q_DESC, MQCFOP_GREATER, "ABB"), 1},
    };
    for (const Case& k : cases) EXPECT_EQ(qc_filter_pass(&k.f, resp), k.pass) << k.f.id << " op " << k.f.op;
    // A null filter means no filter, so the response passes.
    EXPECT_EQ(qc_filter_pass(nullptr, resp), 1);
}

// Each id has its own fixed length: 48 for the queue name, 20 for the channel name and 64 for the
// description. The escape text has none and must come back unchanged.
TEST(CmdFields, ResponsesArePaddedToIbmsFieldLengths)
{
    std::vector<PcfParam> p = {pcf_str(MQCA_Q_NAME, "Q1"), pcf_str(MQCACH_CHANNEL_NAME, "C"),
                               pcf_str(MQCA_Q_DESC, "d"), pcf_str(MQCACF_ESCAPE_TEXT, "text")};
    qc_pad_strings(&p);
    EXPECT_EQ(p[0].str.size(), 48u);
    EXPECT_EQ(p[1].str.size(), 20u);
    EXPECT_EQ(p[2].str.size(), 64u);
    EXPECT_EQ(p[3].str, "text");
    // "Q1" grows by 46 characters, and the third one shows that the fill is blanks and not zero
    // bytes.
    EXPECT_EQ(p[0].str.substr(0, 3), "Q1 ");
}

// A PCF request laid out by hand in one byte order.
std::vector<uint8_t> words(std::initializer_list<MQLONG> ws, int big)
{
    std::vector<uint8_t> out;
    for (MQLONG w : ws) {
        // Going through the unsigned type keeps the shifts well defined for negative words such as
        // the -1 counts.
        uint32_t u = static_cast<uint32_t>(w);
        // Shifting values instead of copying memory makes the result independent of the host: 1
        // becomes 0, 0, 0, 1 when big is set and 1, 0, 0, 0 otherwise.
        for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(big ? u >> (8 * (3 - k)) : u >> (8 * k)));
    }
    return out;
}

TEST(PcfCodec, DecodesBothByteOrdersAndNamesTheFault)
{
    // The first nine words of every row are the header: type, length, version, command, sequence
    // number, control, completion code, reason and parameter count. Parameter structures start at
    // the tenth.
    const MQLONG H = MQCFT_COMMAND, L = MQCFH_STRUC_LENGTH;
    struct Case {
        // Each list is initialised directly inside the array, so its elements live as long as
        // cases. Copying a Case would copy only the reference to them.
        std::initializer_list<MQLONG> ws;
        MQLONG reason;
        // Zero for faults in the header, where no parameter has been reached yet; otherwise the id
        // of the parameter at fault.
        MQLONG parameter;
        const char* what;
    };
    // Lengths are in bytes and cover the whole structure. An integer takes four words, 16. A
    // string takes five words plus its padded text, so two characters give 20 + 4 = 24. The faulty
    // rows break this sum: a list of 2 integers needs 16 + 8 = 24 but claims 20, and a byte string
    // of 4 needs 20 but claims 16. The string list claims two strings of 1000000 bytes in a
    // structure of 28.
    const Case cases[] = {
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_INTEGER, 16, MQIA_Q_TYPE, 3}, 0, 0, "good integer"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_STRING, 24, MQCA_Q_NAME, 0, 2, 0x41424344}, 0, 0,
         "good string"},
        {{H, L, 4, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 0}, MQRCCF_CFH_VERSION_ERROR, 0, "version"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 0, 1, 0, 0, 0}, MQRCCF_CFH_MSG_SEQ_NUMBER_ERR, 0, "sequence number"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 5, 0, 0, 0}, MQRCCF_CFH_CONTROL_ERROR, 0, "control"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, -1}, MQRCCF_CFH_PARM_COUNT_ERROR, 0, "negative count"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_INTEGER, 4000, MQIA_Q_TYPE, 3}, MQRCCF_CFIN_LENGTH_ERROR,
         MQIA_Q_TYPE, "length beyond the data"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_INTEGER_LIST, 20, MQIACF_Q_ATTRS, 2, 1}, MQRCCF_CFIL_LENGTH_ERROR,
         MQIACF_Q_ATTRS, "list count against length"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_INTEGER_LIST, 16, MQIACF_Q_ATTRS, -1}, MQRCCF_CFIL_COUNT_ERROR,
         MQIACF_Q_ATTRS, "negative list count"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_STRING, 22, MQCA_Q_NAME, 0, 2, 0}, MQRCCF_CFST_LENGTH_ERROR,
         MQCA_Q_NAME, "string length not a multiple of four"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_STRING_LIST, 28, MQCA_NAMES, 0, 2, 1000000, 0},
         MQRCCF_CFSL_STRING_LENGTH_ERR, MQCA_NAMES, "string list whose strings overflow"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_INTEGER_FILTER, 20, MQIA_Q_TYPE, 99, 1},
         MQRCCF_CFIF_OPERATOR_ERROR, MQIA_Q_TYPE, "filter operator"},
        {{H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_BYTE_STRING, 16, MQBACF_CONNECTION_ID, 4},
         MQRCCF_CFBS_STRING_LENGTH_ERR, MQBACF_CONNECTION_ID, "byte string longer than its structure"},
    };
    // The message and the encoding passed to the decoder change together, so both passes must give
    // the same reason for every row.
    for (int big = 0; big < 2; big++) {
        for (const Case& k : cases) {
            std::vector<uint8_t> msg = words(k.ws, big);
            PcfMessage m;
            PcfError err;
            EXPECT_EQ(pcf_decode(msg, big ? MQENC_INTEGER_NORMAL : MQENC_INTEGER_REVERSED, &m, &err), k.reason ? 1 : 0)
                << k.what;
            EXPECT_EQ(err.reason, k.reason) << k.what << " big=" << big;
            EXPECT_EQ(err.parameter, k.parameter) << k.what;
            // The message is inspected only for the good rows; after a fault just err is checked.
            if (!k.reason) {
                ASSERT_EQ(m.params.size(), 1u);
                EXPECT_EQ(m.hdr.Command, MQCMD_INQUIRE_Q);
            }
        }
    }
    // The string of the good case reads the same in both orders.
    for (int big = 0; big < 2; big++) {
        std::vector<uint8_t> msg =
            words({H, L, 1, MQCMD_INQUIRE_Q, 1, 1, 0, 0, 1, MQCFT_STRING, 24, MQCA_Q_NAME, 0, 2, 0}, big);
        // The text is patched in as bytes because words() would swap it along with the integers,
        // whereas text has no byte order. The message is 15 words, 60 bytes, so the text starts at
        // 56, four from the end. Its length is 2, so the last two bytes are padding.
        msg[msg.size() - 4] = 'Q';
        msg[msg.size() - 3] = '1';
        PcfMessage m;
        PcfError err;
        ASSERT_EQ(pcf_decode(msg, big ? MQENC_INTEGER_NORMAL : MQENC_NATIVE, &m, &err), 0);
        EXPECT_EQ(m.params[0].str, "Q1");
    }
}

TEST(PcfCodec, EncodedMessagesDecodeToTheSameParameters)
{
    PcfMessage m;
    m.hdr = MQCFH{MQCFH_DEFAULT};
    m.hdr.Command = MQCMD_CHANGE_Q;
    // The values are picked to be awkward: five characters and three bytes both need padding to a
    // multiple of four, and 1 << 40 does not fit in 32 bits.
    m.params = {pcf_str(MQCA_Q_NAME, "ABCDE"), pcf_int(MQIA_Q_TYPE, 1), pcf_ilist(MQIACF_Q_ATTRS, {1, 2, 3}),
                pcf_int64(MQIACH_MSGS, int64_t(1) << 40), pcf_bytes(MQBACF_CONNECTION_ID, std::vector<uint8_t>{1, 2, 3})};
    std::vector<uint8_t> bytes;
    pcf_encode(m, &bytes);
    EXPECT_EQ(bytes.size() % 4, 0u);
    PcfMessage back;
    PcfError err;
    ASSERT_EQ(pcf_decode(bytes, MQENC_NATIVE, &back, &err), 0) << err.reason;
    // The test never sets a parameter count in the header, so getting five back shows that
    // pcf_encode writes it from params.
    ASSERT_EQ(back.params.size(), 5u);
    // The padding must not come back: the true length travels with the string, so five characters
    // return as five.
    EXPECT_EQ(back.params[0].str, "ABCDE");
    EXPECT_EQ(back.params[2].list, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(back.params[3].value, int64_t(1) << 40);
    EXPECT_EQ(back.params[4].bytes, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
