// Tests of password storage and verification and of the client-authentication switch.
#include "qmgr/engine/auth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// Runs password storage and the authentication switch against a real database file. Before a test,
// the fixture makes a temporary directory, creates a database in it and stores the defaults of
// queue manager QMA; afterwards it closes the store and deletes the directory. The password calls
// take the file path while the switch takes the open store handle, so both work on the same file.
struct AuthDb : ::testing::Test {
    std::string dir, path;
    QmObjectStore* store = nullptr;
    void SetUp() override
    {
        char tmpl[] = "/tmp/authtestXXXXXX";
        // mkdtemp writes the final name over the six X characters, so the template has to be a
        // writable array.
        dir = mkdtemp(tmpl);
        path = dir + "/qmgr.db";
        std::string err;
        ASSERT_EQ(qmobj_open(path, 1, &store, &err), 0) << err;
        QmCreateOptions o;
        o.qmName = "QMA";
        ASSERT_EQ(qmobj_create_defaults(store, o, &err), 0) << err;
    }
    void TearDown() override
    {
        qmobj_close(store);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
};

TEST_F(AuthDb, SetVerifyReplace)
{
    std::string err;
    int n = -1;
    ASSERT_EQ(auth_user_count(path, &n, &err), 0) << err;
    EXPECT_EQ(n, 0);
    ASSERT_EQ(auth_set_password(path, "alice", "s3cret pass", &err), 0) << err;
    ASSERT_EQ(auth_set_password(path, "bob", "other", &err), 0) << err;
    struct Case {
        const char* user;
        const char* password;
        int expected;
    } cases[] = {
        {"alice", "s3cret pass", 0}, {"alice", "s3cret pas", 1}, {"alice", "", 1},
        {"alice", "other", 1},       {"bob", "other", 0},        {"carol", "other", 1},
        {"", "x", 1},                {"ALICE", "s3cret pass", 1},
    };
    // Result 0 is a match and 1 a refusal, whether the password is wrong or the user unknown;
    // ALICE is refused, so user names are case-sensitive.
    for (const Case& c : cases) EXPECT_EQ(auth_verify(path, c.user, c.password, &err), c.expected) << c.user;
    ASSERT_EQ(auth_set_password(path, "alice", "new", &err), 0);
    EXPECT_EQ(auth_verify(path, "alice", "s3cret pass", &err), 1);
    EXPECT_EQ(auth_verify(path, "alice", "new", &err), 0);
    ASSERT_EQ(auth_user_count(path, &n, &err), 0);
    EXPECT_EQ(n, 2);
}

TEST_F(AuthDb, RejectsBadInputAndMissingDatabase)
{
    std::string err;
    EXPECT_EQ(auth_set_password(path, "has blank", "x", &err), 1);
    EXPECT_EQ(auth_set_password(path, std::string(65, 'u'), "x", &err), 1);
    EXPECT_EQ(auth_set_password(path, "u", "", &err), 1);
    EXPECT_EQ(auth_set_password(path, "u", std::string(257, 'p'), &err), 1);
    // Result 2 sets a missing database apart from a refused password, which gives 1.
    EXPECT_EQ(auth_verify(dir + "/missing.db", "u", "x", &err), 2);
}

TEST_F(AuthDb, SwitchFollowsConnauth)
{
    EXPECT_EQ(auth_required(store, "QMA"), 0);
    QmObject qm;
    ASSERT_EQ(qmobj_find(store, MQOT_Q_MGR, "QMA", &qm), 0);
    qm.strs[MQCA_CONN_AUTH] = AUTH_CONNAUTH_OBJECT;
    std::string err;
    ASSERT_EQ(qmobj_put(store, qm, &err), 0);
    // Storing the changed queue manager record is enough to turn the switch on; the store is not
    // reopened.
    EXPECT_EQ(auth_required(store, "QMA"), 1);
    EXPECT_EQ(auth_required(store, "OTHER"), 0);
}

}  // namespace
