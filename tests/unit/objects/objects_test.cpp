// Tests of the object store: persistence, lookup, generic listing, defaults, damaged rows.
#include "qmgr/engine/objects.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A fresh database path in a temporary directory, removed at the end of the test.
struct TempDb {
    std::string dir;
    std::string path;
    TempDb()
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/objtestXXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/qmgr.db";
    }
    // Runs when the test body ends, also after a failed ASSERT has returned early, so the
    // directory does not pile up in /tmp.
    ~TempDb()
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
};

QmObjectStore* open_store(const std::string& path, int create)
{
    QmObjectStore* s = nullptr;
    std::string err;
    // ASSERT macros return without a value and cannot be used in a function that returns one, so a
    // failed open is recorded here and the caller still gets the pointer.
    EXPECT_EQ(qmobj_open(path, create, &s, &err), 0) << err;
    return s;
}

QmObject local_queue(const std::string& name)
{
    QmObject q;
    // The defaults leave the name empty, so a queue needs its name set before it can be looked up
    // by it.
    qmobj_defaults(MQOT_Q, MQQT_LOCAL, &q);
    q.name = name;
    return q;
}

TEST(ObjectStore, OpenWithoutCreateFailsOnMissingDatabase)
{
    TempDb db;
    QmObjectStore* s = nullptr;
    std::string err;
    EXPECT_EQ(qmobj_open(db.path, 0, &s, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
}

TEST(ObjectStore, PutSurvivesReopenWithEveryKindOfAttribute)
{
    TempDb db;
    QmObjectStore* s = open_store(db.path, 1);
    QmObject q = local_queue("APP.Q1");
    // A negative number and a text with a line break, brackets and quotes are values that a
    // careless text encoding of the row would alter or cut.
    q.ints[MQIA_MAX_Q_DEPTH] = -7;
    q.strs[MQCA_Q_DESC] = "two\nlines and ) ( 'quotes'";
    std::string err;
    ASSERT_EQ(qmobj_put(s, q, &err), 0) << err;
    QmObject nl;
    qmobj_defaults(MQOT_NAMELIST, 0, &nl);
    nl.name = "NL1";
    // The empty entry in the middle and the blank inside the last one check that entries are
    // neither dropped nor split.
    nl.names = {"A", "", "B C"};
    ASSERT_EQ(qmobj_put(s, nl, &err), 0) << err;
    qmobj_close(s);

    // Reopening without the create flag makes the lookups below depend on what reached the
    // database file, not on what the first handle kept in memory.
    s = open_store(db.path, 0);
    QmObject got;
    ASSERT_EQ(qmobj_find(s, MQOT_Q, "APP.Q1", &got), 0);
    EXPECT_EQ(got.ints[MQIA_MAX_Q_DEPTH], -7);
    EXPECT_EQ(got.strs[MQCA_Q_DESC], q.strs[MQCA_Q_DESC]);
    EXPECT_EQ(got.strs[MQCA_Q_NAME], "APP.Q1");  // the name is also its name attribute
    MQLONG v = 0;
    EXPECT_EQ(qmobj_get_int(s, MQOT_Q, "APP.Q1", MQIA_Q_TYPE, &v), 0);
    EXPECT_EQ(v, MQQT_LOCAL);
    // Result 1 reports an attribute the object does not hold: the queue exists, but an application
    // type is not among its attributes.
    EXPECT_EQ(qmobj_get_int(s, MQOT_Q, "APP.Q1", MQIA_APPL_TYPE, &v), 1);
    ASSERT_EQ(qmobj_find(s, MQOT_NAMELIST, "NL1", &got), 0);
    EXPECT_EQ(got.names, nl.names);
    // Types are separate namespaces, names are exact.
    EXPECT_EQ(qmobj_find(s, MQOT_PROCESS, "APP.Q1", &got), 1);
    EXPECT_EQ(qmobj_find(s, MQOT_Q, "app.q1", &got), 1);
    qmobj_close(s);
}

TEST(ObjectStore, ListMatchesGenericNamesInNameOrder)
{
    TempDb db;
    QmObjectStore* s = open_store(db.path, 1);
    std::string err;
    // The names are put out of order, so the sorted results below cannot come from insertion
    // order.
    for (const char* n : {"B.2", "A.1", "B.1", "B", "C"}) ASSERT_EQ(qmobj_put(s, local_queue(n), &err), 0);
    // A trailing asterisk matches any ending, even an empty one: "B*" finds B, B.1 and B.2, while
    // "B.*" leaves out B because the dot is part of the prefix. Without an asterisk the name has
    // to match exactly.
    struct Case {
        const char* generic;
        const char* expected;
    } cases[] = {
        {"*", "A.1 B B.1 B.2 C "}, {"B*", "B B.1 B.2 "}, {"B.*", "B.1 B.2 "},
        {"B", "B "},               {"D*", ""},         {"A.1", "A.1 "},
    };
    for (const Case& c : cases) {
        std::vector<QmObject> out;
        int n = qmobj_list(s, MQOT_Q, c.generic, &out);
        std::string names;
        // Joining the names with a blank after each lets one string comparison check the names,
        // their order and their number.
        for (const auto& o : out) names += o.name + " ";
        EXPECT_EQ(names, c.expected) << c.generic;
        EXPECT_EQ(n, (int)out.size());
    }
    std::vector<QmObject> none;
    EXPECT_EQ(qmobj_list(s, MQOT_CHANNEL, "*", &none), 0);
    qmobj_close(s);
}

TEST(ObjectStore, DeleteAndGeneration)
{
    TempDb db;
    QmObjectStore* s = open_store(db.path, 1);
    std::string err;
    // The generation number tells a caller whether definitions have changed. Only a difference is
    // tested, not a step of one, so callers should not count on the size of the change.
    uint64_t g0 = qmobj_generation(s);
    ASSERT_EQ(qmobj_put(s, local_queue("Q"), &err), 0);
    uint64_t g1 = qmobj_generation(s);
    EXPECT_NE(g0, g1);
    EXPECT_EQ(qmobj_delete(s, MQOT_Q, "NOPE"), 1);
    // Deleting a name that is not there changes nothing, so the generation has to stay the same.
    EXPECT_EQ(qmobj_generation(s), g1);
    EXPECT_EQ(qmobj_delete(s, MQOT_Q, "Q"), 0);
    EXPECT_NE(qmobj_generation(s), g1);
    qmobj_close(s);
    // A new handle shows that the deletion reached the file and not just the objects in memory.
    s = open_store(db.path, 0);
    QmObject got;
    EXPECT_EQ(qmobj_find(s, MQOT_Q, "Q", &got), 1);
    qmobj_close(s);
}

TEST(ObjectStore, DamagedRowIsReportedNotLoaded)
{
    TempDb db;
    QmObjectStore* s = open_store(db.path, 1);
    // The store is opened only to create the table, then closed, so that the rows can be written
    // with SQLite directly.
    qmobj_close(s);
    // Each text breaks the stored form in another way. The second announces 99 characters but has
    // far fewer, and the last has a complete first line followed by a bare I, so a loader that
    // stops checking after the first line would miss it.
    const char* blobs[] = {"I 1", "S 2016 99 short\n", "X 1 2\n", "N -1 \n", "I 5 7\nI"};
    for (const char* b : blobs) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.path.c_str(), &raw), SQLITE_OK);
        // The DELETE clears the row of the previous pass, so one damaged row is present at a time.
        // The texts contain no single quotes, which would end the SQL literal early.
        std::string sql = std::string("DELETE FROM objects; INSERT INTO objects VALUES(1, 'BAD', CAST('") +
                          b + "' AS BLOB))";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        QmObjectStore* bad = nullptr;
        std::string err;
        // One damaged row makes the whole open fail, and the message names the object so that it
        // can be found.
        EXPECT_EQ(qmobj_open(db.path, 0, &bad, &err), 1) << b;
        EXPECT_EQ(err, "damaged object definition: BAD");
    }
}

TEST(ObjectDefaults, NewQueueManagerHasItsSystemObjects)
{
    TempDb db;
    QmObjectStore* s = open_store(db.path, 1);
    QmCreateOptions opts;
    opts.qmName = "QM1";
    // This port comes back in the listener row of the table below, which shows that the option
    // reaches the object.
    opts.listenerPort = 14555;
    opts.deadLetterQ = "SYSTEM.DEAD.LETTER.QUEUE";
    std::string err;
    ASSERT_EQ(qmobj_create_defaults(s, opts, &err), 0) << err;
    qmobj_close(s);
    s = open_store(db.path, 0);

    // One row checks one integer attribute, so an object with two interesting attributes takes two
    // rows.
    struct Expect {
        MQLONG type;
        const char* name;
        MQLONG selector;
        MQLONG value;
    } rows[] = {
        {MQOT_Q, "SYSTEM.DEFAULT.LOCAL.QUEUE", MQIA_Q_TYPE, MQQT_LOCAL},
        {MQOT_Q, "SYSTEM.DEFAULT.LOCAL.QUEUE", MQIA_MAX_Q_DEPTH, 5000},
        {MQOT_Q, "SYSTEM.DEFAULT.MODEL.QUEUE", MQIA_Q_TYPE, MQQT_MODEL},
        {MQOT_Q, "SYSTEM.DEFAULT.MODEL.QUEUE", MQIA_DEFINITION_TYPE, MQQDT_TEMPORARY_DYNAMIC},
        {MQOT_Q, "SYSTEM.DEFAULT.ALIAS.QUEUE", MQIA_Q_TYPE, MQQT_ALIAS},
        {MQOT_Q, "SYSTEM.DEFAULT.REMOTE.QUEUE", MQIA_Q_TYPE, MQQT_REMOTE},
        {MQOT_Q, "SYSTEM.ADMIN.COMMAND.QUEUE", MQIA_Q_TYPE, MQQT_LOCAL},
        {MQOT_Q, "SYSTEM.DEAD.LETTER.QUEUE", MQIA_Q_TYPE, MQQT_LOCAL},
        {MQOT_CHANNEL, "SYSTEM.DEF.SVRCONN", MQIACH_CHANNEL_TYPE, MQCHT_SVRCONN},
        {MQOT_CHANNEL, "SYSTEM.ADMIN.SVRCONN", MQIACH_CHANNEL_TYPE, MQCHT_SVRCONN},
        {MQOT_CHANNEL, "SYSTEM.AUTO.SVRCONN", MQIACH_CHANNEL_TYPE, MQCHT_SVRCONN},
        {MQOT_CHANNEL, "SYSTEM.DEF.CLNTCONN", MQIACH_CHANNEL_TYPE, MQCHT_CLNTCONN},
        {MQOT_CHANNEL, "SYSTEM.DEF.SENDER", MQIACH_CHANNEL_TYPE, MQCHT_SENDER},
        {MQOT_CHANNEL, "SYSTEM.DEF.RECEIVER", MQIACH_CHANNEL_TYPE, MQCHT_RECEIVER},
        {MQOT_LISTENER, "SYSTEM.DEFAULT.LISTENER.TCP", MQIACH_PORT, 14555},
        {MQOT_LISTENER, "SYSTEM.DEFAULT.LISTENER.TCP", MQIACH_LISTENER_CONTROL, MQSVC_CONTROL_Q_MGR},
        {MQOT_PROCESS, "SYSTEM.DEFAULT.PROCESS", MQIA_APPL_TYPE, MQAT_UNIX},
        {MQOT_NAMELIST, "SYSTEM.DEFAULT.NAMELIST", MQIA_NAME_COUNT, 0},
        {MQOT_Q_MGR, "QM1", MQIA_PLATFORM, MQPL_UNIX},
        {MQOT_Q_MGR, "QM1", MQIA_CODED_CHAR_SET_ID, 1208},
        {MQOT_Q_MGR, "QM1", MQIA_MAX_MSG_LENGTH, 4194304},
        {MQOT_Q_MGR, "QM1", MQIA_COMMAND_LEVEL, 945},
    };
    for (const Expect& e : rows) {
        // No row expects this value, so a lookup that leaves the output untouched also fails the
        // comparison.
        MQLONG v = -12345;
        EXPECT_EQ(qmobj_get_int(s, e.type, e.name, e.selector, &v), 0) << e.name << " " << e.selector;
        EXPECT_EQ(v, e.value) << e.name << " " << e.selector;
    }
    std::string str;
    ASSERT_EQ(qmobj_get_str(s, MQOT_Q_MGR, "QM1", MQCA_DEAD_LETTER_Q_NAME, &str), 0);
    EXPECT_EQ(str, "SYSTEM.DEAD.LETTER.QUEUE");
    ASSERT_EQ(qmobj_get_str(s, MQOT_Q_MGR, "QM1", MQCA_COMMAND_INPUT_Q_NAME, &str), 0);
    EXPECT_EQ(str, "SYSTEM.ADMIN.COMMAND.QUEUE");
    ASSERT_EQ(qmobj_get_str(s, MQOT_Q_MGR, "QM1", MQCA_Q_MGR_IDENTIFIER, &str), 0);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the rest of the identifier is left open.
    EXPECT_EQ(str.rfind("QM1_", 0), 0u);
    ASSERT_EQ(qmobj_get_str(s, MQOT_Q, "SYSTEM.DEFAULT.LOCAL.QUEUE", MQCA_CREATION_DATE, &str), 0);
    EXPECT_EQ(str.size(), 10u);  // YYYY-MM-DD
    qmobj_close(s);
}

TEST(ObjectDefaults, EveryKindHasItsSubtypeAndNoStrayType)
{
    struct Kind {
        MQLONG type, subtype, selector;
    } kinds[] = {
        {MQOT_Q, MQQT_LOCAL, MQIA_Q_TYPE},           {MQOT_Q, MQQT_MODEL, MQIA_Q_TYPE},
        {MQOT_Q, MQQT_ALIAS, MQIA_Q_TYPE},           {MQOT_Q, MQQT_REMOTE, MQIA_Q_TYPE},
        {MQOT_CHANNEL, MQCHT_SVRCONN, MQIACH_CHANNEL_TYPE},
        {MQOT_CHANNEL, MQCHT_CLNTCONN, MQIACH_CHANNEL_TYPE},
        {MQOT_CHANNEL, MQCHT_SENDER, MQIACH_CHANNEL_TYPE},
        {MQOT_CHANNEL, MQCHT_RECEIVER, MQIACH_CHANNEL_TYPE},
    };
    for (const Kind& k : kinds) {
        QmObject o;
        qmobj_defaults(k.type, k.subtype, &o);
        EXPECT_EQ(o.type, k.type);
        // Indexing would insert a zero for a missing selector, and none of these subtypes is zero,
        // so a missing attribute fails here too.
        EXPECT_EQ(o.ints[k.selector], k.subtype);
        EXPECT_TRUE(o.name.empty());
    }
    QmObject alias;
    qmobj_defaults(MQOT_Q, MQQT_ALIAS, &alias);
    // Counting does not insert the key, as indexing would.
    EXPECT_EQ(alias.ints.count(MQIA_MAX_Q_DEPTH), 0u);  // only local and model queues hold messages
    QmObject unknown;
    // An unknown subtype yields no integer attributes at all, rather than those of some other
    // queue kind.
    qmobj_defaults(MQOT_Q, 99, &unknown);
    EXPECT_TRUE(unknown.ints.empty());
}

}  // namespace
