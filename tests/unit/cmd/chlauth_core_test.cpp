// Tests of channel authentication records below the consoles: IBM's generic addresses and
// names, the PCF form of Set Channel Authentication Record (what each type takes and the
// reasons of what it refuses) and Inquire Channel Authentication Records, against a
// temporary object store.
#include "qmgr/engine/chlauth.h"
#include "qmgr/engine/cmd.h"
#include "qmgr/wire/pcf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The matching functions are tested first on plain strings, without a store. The remaining tests
// use a fixture that creates a queue manager's object store in a temporary directory and sends
// commands through qc_execute, as PCF parameters in and a reason and objects out. Set commands
// change the store and later inquiries read it, so the order of commands within a test matters,
// while separate tests share nothing.
struct AddressCase {
    const char* pattern;
    const char* address;
    int matches;
};

const AddressCase ADDRESS_CASES[] = {
    {"*", "192.168.1.7", 1},
    {"192.168.1.7", "192.168.1.7", 1},
    {"192.168.1.7", "192.168.1.70", 0},
    {"192.168.*", "192.168.200.1", 1},
    {"192.168.*", "192.169.0.1", 0},
    {"192.168.1-5.*", "192.168.5.9", 1},
    {"192.168.1-5.*", "192.168.6.9", 0},
    {"10.0.0.1-9", "10.0.0.10", 0},
    {"10.0.0.1-9", "10.0.0.9", 1},
    {"10.*", "", 0},
    {"10.*", "10.1", 0},
    {"10.*", "10.1.1.999", 0},
};

TEST(ChlauthMatch, GenericAddresses)
{
    for (const AddressCase& c : ADDRESS_CASES)
        EXPECT_EQ(qca_address_match(c.pattern, c.address), c.matches) << c.pattern << " / " << c.address;
}

TEST(ChlauthMatch, AddressesSetAccepts)
{
    // A pattern may have fewer than four parts only if it ends in an asterisk, and a range may
    // stand in any part shown here, first or last.
    for (const char* ok : {"*", "1.2.3.4", "1.2.*", "1-9.*", "0.0.0.0-255"})
        EXPECT_EQ(qca_address_valid(ok), 1) << ok;
    // Refused are a wrong number of parts, a part above 255, a range that runs downwards, letters
    // and an empty part. The last pattern fails with five parts, although it ends in an asterisk.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "9-1.*", "a.b.c.d", "1..2.3", "1.2.3.*.*"})
        EXPECT_EQ(qca_address_valid(bad), 0) << bad;
}

TEST(ChlauthMatch, GenericNamesWithAsterisksAnywhere)
{
    EXPECT_TRUE(qca_generic_match("*", "ANY.CHANNEL"));
    EXPECT_TRUE(qca_generic_match("APP.*", "APP.SVRCONN"));
    EXPECT_TRUE(qca_generic_match("*.SVRCONN", "APP.SVRCONN"));
    // The asterisks take up "P", ".SVRCO" and the like between the fixed letters, which must
    // appear in order.
    EXPECT_TRUE(qca_generic_match("A*P*N", "APP.SVRCONN"));
    EXPECT_FALSE(qca_generic_match("APP.*", "SYSTEM.DEF.SVRCONN"));
    // Without an asterisk the whole name has to be equal; a common beginning is not enough.
    EXPECT_FALSE(qca_generic_match("APP", "APP.SVRCONN"));
    // Many wildcards against a long name ends quickly (no backtracking blow-up).
    EXPECT_FALSE(qca_generic_match("*a*a*a*a*a*a*a*a*a*b", std::string(4000, 'a')));
}

// Gives each test a fresh store for QM1 with the default objects. The fixture owns the store and
// the directory, and env only borrows the store pointer.
class ChlauthCore : public ::testing::Test {
protected:
    std::string dir;
    QmObjectStore* store = nullptr;
    QcEnv env;
    void SetUp() override
    {
        std::string tmpl = ::testing::TempDir() + "chlauth_core_XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer,
        // and tmpl holds the real directory name only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::string err;
        ASSERT_EQ(qmobj_open(dir + "/qmgr.db", 1, &store, &err), 0) << err;
        QmCreateOptions opts;
        opts.qmName = "QM1";
        ASSERT_EQ(qmobj_create_defaults(store, opts, &err), 0) << err;
        env.store = store;
        env.qmName = "QM1";
    }
    void TearDown() override
    {
        // The store is closed before its directory is removed, so no database file is deleted
        // while still open.
        qmobj_close(store);
        // With an error code, remove_all reports a failed cleanup there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs one command against the fixture's store and returns its reason; the objects of an
    // inquiry arrive in res.
    MQLONG run(MQLONG command, std::vector<PcfParam> params, QcResult* res)
    {
        QcCommand c;
        c.command = command;
        c.params = std::move(params);
        return qc_execute(&env, c, res);
    }
};

// Builds a string list parameter, the form used here for lists of users and addresses.
PcfParam slist(MQLONG id, std::vector<std::string> v)
{
    PcfParam p;
    p.type = MQCFT_STRING_LIST;
    p.id = id;
    p.strs = std::move(v);
    return p;
}

// One Set command and the reason it must give; MQRC_NONE marks a command that is accepted.
struct SetCase {
    const char* what;
    std::vector<PcfParam> params;  // after the profile
    const char* profile;
    MQLONG reason;
};

// All cases share one store and run in order. The only accepted one stands last, so "REMOVE of
// nothing" really finds no record, and the count at the end can tell whether a refused command
// stored something.
TEST_F(ChlauthCore, SetChecksWhatEachTypeTakes)
{
    const SetCase cases[] = {
        {"BLOCKADDR needs profile *", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKADDR),
                                       slist(MQCACH_CONNECTION_NAME_LIST, {"1.2.3.4"})}, "APP.*",
         MQRCCF_CHLAUTH_NAME_ERROR},
        {"unknown type", {pcf_int(MQIACF_CHLAUTH_TYPE, 99)}, "*", MQRCCF_CHLAUTH_TYPE_ERROR},
        {"unknown action", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKUSER), pcf_int(MQIACF_ACTION, 42)}, "*",
         MQRCCF_CHLAUTH_ACTION_ERROR},
        {"BLOCKUSER without USERLIST", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKUSER)}, "*", MQRCCF_PARM_MISSING},
        {"ADDRESS on BLOCKUSER", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKUSER),
                                  slist(MQCACH_MCA_USER_ID_LIST, {"eve"}), pcf_str(MQCACH_CONNECTION_NAME, "*")},
         "*", MQRCCF_WRONG_CHLAUTH_TYPE},
        {"bad address", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_ADDRESSMAP), pcf_str(MQCACH_CONNECTION_NAME, "1.2"),
                         pcf_int(MQIACH_USER_SOURCE, MQUSRC_CHANNEL)}, "APP.*", MQRCCF_ADDRESS_ERROR},
        {"MAP without MCAUSER", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_ADDRESSMAP),
                                 pcf_str(MQCACH_CONNECTION_NAME, "*")}, "APP.*", MQRCCF_PARM_MISSING},
        {"MCAUSER with NOACCESS", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_ADDRESSMAP),
                                   pcf_str(MQCACH_CONNECTION_NAME, "*"), pcf_int(MQIACH_USER_SOURCE, MQUSRC_NOACCESS),
                                   pcf_str(MQCACH_MCA_USER_ID, "x")}, "APP.*", MQRCCF_WRONG_CHLAUTH_USERSRC},
        {"generic CLNTUSER", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_USERMAP), pcf_str(MQCACH_CLIENT_USER_ID, "b*"),
                              pcf_int(MQIACH_USER_SOURCE, MQUSRC_CHANNEL)}, "APP.*", MQRCCF_CHLAUTH_CLNTUSER_ERROR},
        {"CHCKCLNT on QMGRMAP", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_QMGRMAP), pcf_str(MQCA_REMOTE_Q_MGR_NAME, "QM2"),
                                 pcf_int(MQIACH_USER_SOURCE, MQUSRC_CHANNEL),
                                 pcf_int(MQIA_CHECK_CLIENT_BINDING, MQCHK_REQUIRED)}, "APP.*",
         MQRCCF_WRONG_CHLAUTH_TYPE},
        {"bad profile", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKUSER), slist(MQCACH_MCA_USER_ID_LIST, {"eve"})},
         "APP SVR", MQRCCF_CHLAUTH_NAME_ERROR},
        {"REMOVE of nothing", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKUSER), pcf_int(MQIACF_ACTION, MQACT_REMOVE),
                               slist(MQCACH_MCA_USER_ID_LIST, {"eve"})}, "*", MQRCCF_CHLAUTH_NOT_FOUND},
        {"REMOVEALL with a list", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKUSER),
                                   pcf_int(MQIACF_ACTION, MQACT_REMOVEALL), slist(MQCACH_MCA_USER_ID_LIST, {"eve"})},
         "*", MQRCCF_WRONG_CHLAUTH_ACTION},
        {"SSLPEERMAP kept", {pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_SSLPEERMAP), pcf_str(MQCACH_SSL_PEER_NAME, "CN=app"),
                             pcf_int(MQIACH_USER_SOURCE, MQUSRC_MAP), pcf_str(MQCACH_MCA_USER_ID, "app")}, "APP.*",
         MQRC_NONE},
    };
    for (const SetCase& c : cases) {
        // The profile goes first and the case's own parameters follow, so the table need not
        // repeat the channel name.
        std::vector<PcfParam> ps = {pcf_str(MQCACH_CHANNEL_NAME, c.profile)};
        ps.insert(ps.end(), c.params.begin(), c.params.end());
        QcResult res;
        EXPECT_EQ(run(MQCMD_SET_CHLAUTH_REC, ps, &res), c.reason) << c.what;
    }
    std::vector<QcaRecord> all;
    qca_list(store, &all);
    // A count of one also shows that the default objects include no channel authentication
    // records.
    ASSERT_EQ(all.size(), 1u);  // refused commands left nothing behind
    EXPECT_EQ(all[0].sslPeer, "CN=app");
}

TEST_F(ChlauthCore, InquireAnswersInPcf)
{
    QcResult res;
    ASSERT_EQ(run(MQCMD_SET_CHLAUTH_REC,
                  {pcf_str(MQCACH_CHANNEL_NAME, "*"), pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_BLOCKUSER),
                   slist(MQCACH_MCA_USER_ID_LIST, {"eve", "*MQADMIN"}), pcf_str(MQCA_CHLAUTH_DESC, "no admins")},
                  &res),
              MQRC_NONE);
    // No user source is given here, yet the inquiry below reports MQUSRC_MAP: that is the default,
    // and it is why the user id is supplied.
    ASSERT_EQ(run(MQCMD_SET_CHLAUTH_REC,
                  {pcf_str(MQCACH_CHANNEL_NAME, "APP.*"), pcf_int(MQIACF_CHLAUTH_TYPE, MQCAUT_ADDRESSMAP),
                   pcf_str(MQCACH_CONNECTION_NAME, "10.*"), pcf_str(MQCACH_MCA_USER_ID, "app")},
                  &res),
              MQRC_NONE);
    QcResult inq;
    ASSERT_EQ(run(MQCMD_INQUIRE_CHLAUTH_RECS,
                  {pcf_str(MQCACH_CHANNEL_NAME, "APP.SVRCONN"), pcf_int(MQIACH_MATCH, MQMATCH_ALL)}, &inq),
              MQRC_NONE);
    // APP.SVRCONN fits both "*" and "APP.*", so both records come back. The checks below rely on
    // their order: the block for "*" first, then the address map.
    ASSERT_EQ(inq.objects.size(), 2u);
    // Returns a pointer into the object's own parameters, valid as long as the result lives, or
    // null if the id is absent.
    auto find = [](const QcObject& o, MQLONG id) -> const PcfParam* {
        for (const PcfParam& p : o.params)
            if (p.id == id) return &p;
        return nullptr;
    };
    const PcfParam* list = find(inq.objects[0], MQCACH_MCA_USER_ID_LIST);
    ASSERT_NE(list, nullptr);
    // The list must come back in the order it was set, with *MQADMIN kept as written.
    EXPECT_EQ(list->strs, (std::vector<std::string>{"eve", "*MQADMIN"}));
    EXPECT_EQ(find(inq.objects[1], MQIACH_USER_SOURCE)->value, MQUSRC_MAP);
    EXPECT_EQ(find(inq.objects[1], MQCACH_MCA_USER_ID)->str, "app");
    QcResult runcheck;
    ASSERT_EQ(run(MQCMD_INQUIRE_CHLAUTH_RECS,
                  {pcf_str(MQCACH_CHANNEL_NAME, "APP.SVRCONN"), pcf_int(MQIACH_MATCH, MQMATCH_RUNCHECK),
                   pcf_str(MQCACH_CONNECTION_NAME, "10.0.0.1"), pcf_str(MQCACH_CLIENT_USER_ID, "bob")},
                  &runcheck),
              MQRC_NONE);
    ASSERT_EQ(runcheck.objects.size(), 1u);
    EXPECT_EQ(find(runcheck.objects[0], MQIACF_CHLAUTH_TYPE)->value, MQCAUT_ADDRESSMAP);
    // The user the mapping gives is then checked against BLOCKUSER: eve from 10.* maps to app,
    // but eve from elsewhere meets the block.
    QcResult blocked;
    ASSERT_EQ(run(MQCMD_INQUIRE_CHLAUTH_RECS,
                  {pcf_str(MQCACH_CHANNEL_NAME, "APP.SVRCONN"), pcf_int(MQIACH_MATCH, MQMATCH_RUNCHECK),
                   pcf_str(MQCACH_CONNECTION_NAME, "192.0.2.1"), pcf_str(MQCACH_CLIENT_USER_ID, "eve")},
                  &blocked),
              MQRC_NONE);
    ASSERT_EQ(blocked.objects.size(), 1u);
    EXPECT_EQ(find(blocked.objects[0], MQIACF_CHLAUTH_TYPE)->value, MQCAUT_BLOCKUSER);
    QcResult none;
    // An exact match looks for a record whose profile is OTHER.* itself. The record for "*" does
    // not count, so the inquiry gives a not-found reason instead of an empty success.
    EXPECT_EQ(run(MQCMD_INQUIRE_CHLAUTH_RECS, {pcf_str(MQCACH_CHANNEL_NAME, "OTHER.*"),
                                               pcf_int(MQIACH_MATCH, MQMATCH_EXACT)}, &none),
              MQRCCF_CHLAUTH_NOT_FOUND);
}

}  // namespace
