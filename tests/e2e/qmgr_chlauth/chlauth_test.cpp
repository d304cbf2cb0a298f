// Channel authentication records against a running queue manager: SET and DISPLAY CHLAUTH as
// the console words them, each rule type and the precedence between records as a client
// meets them (refusal, or the user id DISPLAY CONN shows), BLOCKADDR at the listener, and the
// rules qmgrctl create --ibm-default-chlauth makes.
#include "qmgr/wire/frame.h"
#include "qmgr/wire/requests.h"
#include "qmgr/wire/tcp.h"
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#include <cmqc.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A client connection made with the wire requests directly, so that the test chooses the
// user id the client asserts.
struct RawConn {
    // A value of -1 means no socket, and the destructor then closes nothing. The struct owns the
    // descriptor, so it is handed on by pointer: a copy would close the same descriptor a second
    // time.
    int fd = -1;
    // No completion code is -1 (MQCC_OK is 0, MQCC_FAILED is 2), so a cc still at -1 after
    // raw_connect tells that no reply was read.
    int32_t cc = -1, rc = -1;
    // Closing ends the client connection, so the object has to stay in scope for as long as a test
    // wants DISPLAY CONN to show it.
    ~RawConn() { if (fd >= 0) close(fd); }
};

// Sends one WIRE_CONN request and stores the reply's completion and reason codes in c. It returns
// void because the ASSERT macros need that. A failed ASSERT leaves only this function, so the
// calling test goes on with cc and rc at -1.
void raw_connect(int port, const std::string& channel, const std::string& user, RawConn* c)
{
    WireHostPort to;
    to.host = "127.0.0.1";
    to.port = port;
    std::string err;
    int refused = 0;
    c->fd = wire_connect_tcp(to, WireLocalAddress(), &err, &refused);
    ASSERT_GE(c->fd, 0) << err;
    WireWriter w;
    wire_begin(&w, WIRE_CONN, 1);
    wire_put_string(&w, "QM1");
    wire_put_i32(&w, 0);
    // This is the application tag by which conn_user finds the connection, as
    // APPLTAG(chlauth_test). The two strings must be changed together.
    wire_put_string(&w, "chlauth_test");
    wire_put_i32(&w, static_cast<int32_t>(getpid()));
    wire_put_i32(&w, 1);
    wire_put_string(&w, channel);
    wire_put_i32(&w, -1);
    wire_put_string(&w, "");
    wire_put_string(&w, "");
    // The asserted user id goes out exactly as the case gives it, with no lookup here, so a test
    // can claim to be mqm, root or a name that has no account.
    wire_put_string(&w, user);
    wire_put_i32(&w, 0);
    ASSERT_EQ(wire_write_all(c->fd, wire_finish(&w)), WIRE_OK);
    WireInput in;
    in.fd = c->fd;
    WireHeader h;
    std::span<const uint8_t> payload;
    if (wire_read_frame(&in, &h, &payload) != WIRE_OK) return;  // closed unanswered: cc stays -1
    WireReader r;
    wire_reader_init(&r, payload);
    // The reply begins with the completion code followed by the reason code. The tests need
    // nothing after these two, so the rest of the payload is left unread.
    wire_get_i32(&r, &c->cc);
    wire_get_i32(&r, &c->rc);
}

// GoogleTest builds a new fixture object for each test, so records, channels and log of one test
// do not reach the next. A test calls start before anything else, since mqsc, conn_user and
// raw_connect all need the running QM1 and its port.
class Chlauth : public ::testing::Test {
protected:
    QmFixture qm;
    // Zero until start has chosen a port.
    int port = 0;
    // Creates QM1 on a free port and starts it. Without arguments the creation goes through
    // QmFixture; with arguments qmgrctl create is run directly, so that extra options can follow
    // the port. A failed ASSERT in here returns to the test body, which then carries on.
    void start(const std::vector<std::string>& createArgs = {})
    {
        // The port is picked before creation because both ways of creating take it as an argument,
        // and the test needs the same number to connect to.
        port = QmFixture::free_port();
        if (createArgs.empty()) {
            ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
        } else {
            std::vector<std::string> args = {"create", "QM1", "--port", std::to_string(port)};
            args.insert(args.end(), createArgs.begin(), createArgs.end());
            RunResult r;
            // Two results are checked: what run_program returns for the run itself, and below it
            // the exit status of qmgrctl, whose output is printed on failure.
            ASSERT_EQ(run_program(qm.bin("qmgrctl"), args, qm.run_options(), &r), 0);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
        }
        ASSERT_EQ(qm.start("QM1", {}), 0) << qm.error();
    }
    // The replies of an MQSC script, without the console's echo of each command.
    std::string mqsc(const std::string& script)
    {
        // A copy of the options, so that the script is the input of this one run.
        RunOptions o = qm.run_options();
        o.input = script;
        RunResult r;
        // EXPECT is used since ASSERT cannot stand in a function that returns a value. The exit
        // status is not looked at: scripts with failing commands are wanted here, and callers
        // judge the replies instead.
        EXPECT_EQ(run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, o, &r), 0);
        std::string kept;
        size_t at = 0;
        while (at < r.out.size()) {
            size_t end = r.out.find('\n', at);
            // Moves end past the newline, or to the end of the output when the last line has none.
            // Kept lines thus retain their newline, and the loop always advances.
            end = end == std::string::npos ? r.out.size() : end + 1;
            std::string line = r.out.substr(at, end - at);
            size_t colon = line.find(" : ");
            // An echo is a line with only digits and blanks before its first " : ". For "1 :
            // DISPLAY QMGR" colon is 1 and the first other character is the ':' at 2, which is
            // colon + 1. A reply line has a letter earlier, as in "QMS1031I", and is kept. A line
            // that starts with " : " is kept as well.
            bool echo = colon != std::string::npos && colon > 0 &&
                        line.find_first_not_of(" 0123456789") == colon + 1;
            if (!echo) kept += line;
            at = end;
        }
        return kept;
    }
    // The USERID DISPLAY CONN shows for the test's client connection.
    std::string conn_user()
    {
        std::string out = mqsc("DISPLAY CONN(*) ALL\n");
        // The first connection with the tag is taken, so a test should have just one raw
        // connection open when it asks.
        size_t tag = out.find("APPLTAG(chlauth_test)");
        // The failure texts are in parentheses and carry the whole output, so a comparison with a
        // user id fails and shows what the console really said.
        if (tag == std::string::npos) return "(none: " + out + ")";
        // Goes back from the tag to the heading of its own block. A search for USERID( from the
        // start of the output could pick up the user of another connection listed earlier.
        size_t block = out.rfind("QMS2001I", tag);
        size_t at = out.find("USERID(", block == std::string::npos ? 0 : block);
        if (at == std::string::npos) return "(no USERID: " + out + ")";
        size_t end = out.find(')', at);
        // Skips the 7 characters of "USERID(". For "USERID(bob)" at position 0 the bracket closes
        // at 10, so 10 - 0 - 7 = 3 characters are taken from position 7.
        return out.substr(at + 7, end - at - 7);
    }
};

TEST_F(Chlauth, SetAndDisplayAsTheConsoleWordsThem)
{
    start();
    std::string out = mqsc("SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ADDRESS('10.1.2-5.*') USERSRC(MAP) MCAUSER('app1')\n"
                           "SET CHLAUTH('APP.SVRCONN') TYPE(USERMAP) CLNTUSER('fred') USERSRC(NOACCESS)\n"
                           "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('eve','*MQADMIN')\n"
                           "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('mallory') ACTION(ADD)\n"
                           "SET CHLAUTH('APP.SVRCONN') TYPE(QMGRMAP) QMNAME('QM2') USERSRC(CHANNEL)\n"
                           "DISPLAY CHLAUTH(*)\n"
                           "DISPLAY CHLAUTH(APP.SVRCONN) MATCH(RUNCHECK) ADDRESS('10.1.3.4') CLNTUSER('bob')\n"
                           "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('eve') ACTION(REMOVE)\n"
                           "DISPLAY CHLAUTH('*') TYPE(BLOCKUSER) MATCH(EXACT)\n"
                           "SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ADDRESS('10.1.2-5.*') USERSRC(CHANNEL)\n"
                           "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('1.2.3') USERSRC(CHANNEL)\n"
                           "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(MAP)\n"
                           "SET CHLAUTH('APP.*') TYPE(BLOCKADDR) ADDRLIST('1.2.3.4')\n"
                           "SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ACTION(REMOVEALL)\n"
                           "DISPLAY CHLAUTH(NOTHING.*)\n"
                           "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('x') ADDRESS('*')\n"
                           "SET CHLAUTH('*') TYPE(ALL) USERLIST('x')\n"
                           "SET CHLAUTH('*') USERLIST('x')\n");
    // The listing runs from the generic profile to the specific one, not in the order of the SET
    // commands: QMGRMAP comes before the USERMAP that was set earlier. A second ADDRESSMAP with
    // the same profile and address is refused even though its USERSRC differs. In the tally, nine
    // commands succeed before that one and REMOVEALL is the tenth; the other eight fail.
    EXPECT_EQ(out,
              "QMS1031I: Channel authentication record set.\n"
              "QMS1031I: Channel authentication record set.\n"
              "QMS1031I: Channel authentication record set.\n"
              "QMS1031I: Channel authentication record set.\n"
              "QMS1031I: Channel authentication record set.\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(*)                              TYPE(BLOCKUSER)\n"
              "   USERLIST(eve,*MQADMIN,mallory)\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(APP.*)                          TYPE(ADDRESSMAP)\n"
              "   ADDRESS(10.1.2-5.*)                     USERSRC(MAP)\n"
              "   MCAUSER(app1)                           CHCKCLNT(ASQMGR)\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(APP.SVRCONN)                    TYPE(QMGRMAP)\n"
              "   QMNAME(QM2)                             USERSRC(CHANNEL)\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(APP.SVRCONN)                    TYPE(USERMAP)\n"
              "   CLNTUSER(fred)                          USERSRC(NOACCESS)\n"
              "   CHCKCLNT(ASQMGR)\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(APP.*)                          TYPE(ADDRESSMAP)\n"
              "   ADDRESS(10.1.2-5.*)                     USERSRC(MAP)\n"
              "   MCAUSER(app1)                           CHCKCLNT(ASQMGR)\n"
              "QMS1031I: Channel authentication record set.\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(*)                              TYPE(BLOCKUSER)\n"
              "   USERLIST(*MQADMIN,mallory)\n"
              "QMS9007E: Channel authentication record APP.* already exists.\n"
              "QMS9031E: The value of ADDRESS is not valid.\n"
              "QMS9016E: Keyword MCAUSER is required.\n"
              "QMS9011E: Name 'APP.*' is not valid.\n"
              "QMS1031I: Channel authentication record set.\n"
              "QMS9006E: No channel authentication record matches NOTHING.*.\n"
              "QMS9003E: Keyword ADDRESS is not valid here.\n"
              "QMS9004E: Value 'ALL' is not valid for TYPE.\n"
              "QMS9016E: Keyword TYPE is required.\n"
              "QMS0001I: 18 commands read, 10 succeeded, 8 failed.\n");
    // The records are kept in the store: they are there after a restart.
    ASSERT_EQ(qm.stop(), 0) << qm.error();
    ASSERT_EQ(qm.start("QM1", {}), 0) << qm.error();
    // The USERMAP record outlived the REMOVEALL above, which named another profile and another
    // type.
    EXPECT_EQ(mqsc("DISPLAY CHLAUTH(APP.SVRCONN) TYPE(USERMAP)\n"),
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(APP.SVRCONN)                    TYPE(USERMAP)\n"
              "   CLNTUSER(fred)                          USERSRC(NOACCESS)\n"
              "   CHCKCLNT(ASQMGR)\n"
              "QMS0001I: 1 commands read, 1 succeeded, 0 failed.\n");
}

// One connection attempt against a set of records: who asserts what on which channel, and
// what comes of it.
struct RuleCase {
    // Printed by SCOPED_TRACE, so a failure names its case.
    const char* what;
    // An empty string sets no records.
    const char* records;   // MQSC, applied with CHLAUTH(ENABLED)
    // The test defines only APP.SVRCONN, so a case on another channel needs a definition there.
    const char* channel;
    const char* user;      // asserted by the client
    // Any value other than MQRC_NONE also means that the completion code must be MQCC_FAILED.
    int32_t reason;        // MQRC_NONE: connected
    // Must not be null when reason is MQRC_NONE, since it is compared with a std::string. Refused
    // cases leave it null, as they have no connection to display.
    const char* runsAs;    // the user id DISPLAY CONN shows when connected
    // Null is allowed only for cases that connect. The refusal branch searches the log for this
    // text without a null check.
    const char* logged;    // a part of the log line of a refusal or a warning (null: none looked for)
};

const RuleCase RULE_CASES[] = {
    {"no records: the asserted id", "", "APP.SVRCONN", "bob", MQRC_NONE, "bob", nullptr},
    {"ADDRESSMAP maps", "SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ADDRESS('127.0.0.*') MCAUSER('appuser')\n",
     "APP.SVRCONN", "bob", MQRC_NONE, "appuser", nullptr},
    {"ADDRESSMAP of another address leaves it",
     "SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ADDRESS('10.0-255.*') MCAUSER('appuser')\n", "APP.SVRCONN", "bob",
     MQRC_NONE, "bob", nullptr},
    {"ADDRESSMAP NOACCESS refuses", "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(NOACCESS)\n",
     "APP.SVRCONN", "bob", MQRC_NOT_AUTHORIZED, nullptr,
     "ADDRESSMAP record of profile 'APP.SVRCONN' ADDRESS('*') has USERSRC(NOACCESS)"},
    {"USERMAP maps the asserted id", "SET CHLAUTH('APP.SVRCONN') TYPE(USERMAP) CLNTUSER('bob') MCAUSER('robert')\n",
     "APP.SVRCONN", "bob", MQRC_NONE, "robert", nullptr},
    {"USERMAP before ADDRESSMAP of the same profile",
     "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(NOACCESS)\n"
     "SET CHLAUTH('APP.SVRCONN') TYPE(USERMAP) CLNTUSER('bob') USERSRC(CHANNEL)\n",
     "APP.SVRCONN", "bob", MQRC_NONE, "bob", nullptr},
    {"the more specific profile wins",
     "SET CHLAUTH('APP.*') TYPE(USERMAP) CLNTUSER('bob') MCAUSER('generic')\n"
     "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('*') MCAUSER('specific')\n",
     "APP.SVRCONN", "bob", MQRC_NONE, "specific", nullptr},
    {"the more specific address wins",
     "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('*') MCAUSER('anyone')\n"
     "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('127.0.0.1') MCAUSER('local')\n"
     "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('127.*') MCAUSER('loopback')\n",
     "APP.SVRCONN", "bob", MQRC_NONE, "local", nullptr},
    {"BLOCKUSER refuses", "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('eve')\n", "APP.SVRCONN", "eve",
     MQRC_NOT_AUTHORIZED, nullptr, "user 'eve' is blocked by BLOCKUSER record of profile '*' USERLIST entry 'eve'"},
    {"BLOCKUSER checks the mapped id",
     "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('nobody')\n"
     "SET CHLAUTH('APP.SVRCONN') TYPE(USERMAP) CLNTUSER('bob') MCAUSER('nobody')\n",
     "APP.SVRCONN", "bob", MQRC_NOT_AUTHORIZED, nullptr, "user 'nobody' is blocked"},
    {"a more specific BLOCKUSER profile replaces the generic one",
     "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('eve')\n"
     "SET CHLAUTH('APP.SVRCONN') TYPE(BLOCKUSER) USERLIST('nobody')\n",
     "APP.SVRCONN", "eve", MQRC_NONE, "eve", nullptr},
    {"an asserted mqm is blocked by *MQADMIN", "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('*MQADMIN')\n",
     "APP.SVRCONN", "mqm", MQRC_NOT_AUTHORIZED, nullptr, "user 'mqm' is blocked by BLOCKUSER record of profile '*'"},
    {"an asserted root is blocked by *MQADMIN", "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('*MQADMIN')\n",
     "APP.SVRCONN", "root", MQRC_NOT_AUTHORIZED, nullptr, "user 'root' is blocked"},
    {"*MQADMIN leaves other users", "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('*MQADMIN')\n", "APP.SVRCONN",
     "zz_nobody_x", MQRC_NONE, "zz_nobody_x", nullptr},
    {"CHCKCLNT(REQUIRED) needs a password",
     "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(CHANNEL) CHCKCLNT(REQUIRED)\n",
     "APP.SVRCONN", "bob", MQRC_NOT_AUTHORIZED, nullptr, "no user id and password"},
    {"BLOCKUSER WARN(YES) only logs", "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('eve') WARN(YES)\n",
     "APP.SVRCONN", "eve", MQRC_NONE, "eve",
     "user 'eve' would be blocked by BLOCKUSER record of profile '*' USERLIST entry 'eve' (WARN(YES))"},
    {"NOACCESS WARN(YES) only logs",
     "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ADDRESS('*') USERSRC(NOACCESS) WARN(YES)\n", "APP.SVRCONN",
     "bob", MQRC_NONE, "bob",
     "for user 'bob' would be refused by ADDRESSMAP record of profile 'APP.SVRCONN' ADDRESS('*') (WARN(YES))"},
    {"QMGRMAP does not apply to clients", "SET CHLAUTH('APP.SVRCONN') TYPE(QMGRMAP) QMNAME('*') USERSRC(NOACCESS)\n",
     "APP.SVRCONN", "bob", MQRC_NONE, "bob", nullptr},
};

// All cases share one queue manager, which saves a create and start per case but makes the reset
// at the top of the loop necessary.
TEST_F(Chlauth, RulesAsAClientMeetsThem)
{
    start();
    for (const RuleCase& c : RULE_CASES) {
        SCOPED_TRACE(c.what);
        // REPLACE lets the definition be repeated for every case. The old records go before new
        // ones are set, as a leftover would change the outcome or make a SET fail with "already
        // exists". The replies are ignored.
        mqsc("DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN) REPLACE\nALTER QMGR CHLAUTH(ENABLED)\n"
             "SET CHLAUTH('*') TYPE(BLOCKUSER) ACTION(REMOVEALL)\n"
             "SET CHLAUTH('APP.*') TYPE(ADDRESSMAP) ACTION(REMOVEALL)\n"
             "SET CHLAUTH('APP.*') TYPE(USERMAP) ACTION(REMOVEALL)\n"
             "SET CHLAUTH('APP.SVRCONN') TYPE(ADDRESSMAP) ACTION(REMOVEALL)\n"
             "SET CHLAUTH('APP.SVRCONN') TYPE(USERMAP) ACTION(REMOVEALL)\n"
             "SET CHLAUTH('APP.SVRCONN') TYPE(QMGRMAP) ACTION(REMOVEALL)\n"
             "SET CHLAUTH('APP.SVRCONN') TYPE(BLOCKUSER) ACTION(REMOVEALL)\n");
        std::string set = mqsc(c.records);
        // Error replies carry codes that end in E, such as "QMS9007E:", while successes and the
        // closing tally end in I. A record that was not accepted would otherwise let a case pass
        // for the wrong reason.
        EXPECT_EQ(set.find("E:"), std::string::npos) << set;
        // Declared inside the loop, so the connection is open while conn_user asks about it and
        // closed before the next case, whose lookup would otherwise find the old one.
        RawConn conn;
        raw_connect(port, c.channel, c.user, &conn);
        if (c.reason == MQRC_NONE) {
            EXPECT_EQ(conn.cc, MQCC_OK);
            EXPECT_EQ(conn.rc, MQRC_NONE);
            EXPECT_EQ(conn_user(), c.runsAs);
            // Connected cases with a log text are the WARN(YES) ones: the client gets in under its
            // own id and only the log tells that the record matched.
            if (c.logged != nullptr) {
                EXPECT_NE(qm.log().find(c.logged), std::string::npos) << qm.log();
            }
        } else {
            EXPECT_EQ(conn.cc, MQCC_FAILED);
            EXPECT_EQ(conn.rc, c.reason);
            EXPECT_NE(qm.log().find(c.logged), std::string::npos) << qm.log();
        }
    }
}

// CHLAUTH is never enabled here, so the *MQADMIN record is stored without effect. The channel's
// MCAUSER does not depend on that switch and replaces the asserted mqm.
TEST_F(Chlauth, DisabledRecordsDoNotApplyButTheChannelMcauserDoes)
{
    start();
    mqsc("DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN) MCAUSER('chanuser')\n"
         "SET CHLAUTH('*') TYPE(BLOCKUSER) USERLIST('*MQADMIN')\n");
    RawConn conn;
    raw_connect(port, "APP.SVRCONN", "mqm", &conn);
    EXPECT_EQ(conn.rc, MQRC_NONE);
    EXPECT_EQ(conn_user(), "chanuser");
}

TEST_F(Chlauth, BlockedAddressIsClosedAtTheListener)
{
    start();
    mqsc("ALTER QMGR CHLAUTH(ENABLED)\nSET CHLAUTH('*') TYPE(BLOCKADDR) ADDRLIST('10.*','127.0.0.1-9')\n");
    RawConn conn;
    // raw_connect still expects the TCP connect and the write to work. The refusal shows only when
    // it reads the reply and finds none.
    raw_connect(port, "SYSTEM.DEF.SVRCONN", "bob", &conn);
    EXPECT_EQ(conn.cc, -1);  // no answer at all
    EXPECT_NE(qm.log().find("connection from 127.0.0.1 refused: address blocked by BLOCKADDR record of profile "
                            "'*' ADDRLIST entry '127.0.0.1-9'"),
              std::string::npos)
        << qm.log();
    // Takes one entry out of the list; '10.*' stays and does not concern this client.
    mqsc("SET CHLAUTH('*') TYPE(BLOCKADDR) ADDRLIST('127.0.0.1-9') ACTION(REMOVE)\n");
    RawConn again;
    raw_connect(port, "SYSTEM.DEF.SVRCONN", "bob", &again);
    EXPECT_EQ(again.rc, MQRC_NONE);
    // With WARN(YES) the record only logs what it would have refused.
    mqsc("SET CHLAUTH('*') TYPE(BLOCKADDR) ADDRLIST('127.*') WARN(YES)\n");
    // The BLOCKADDR record still held '10.*' when the last SET ran without an ACTION. The log text
    // below shows that the new entry took effect all the same, unlike a repeated ADDRESSMAP, which
    // is refused.
    RawConn warned;
    raw_connect(port, "SYSTEM.DEF.SVRCONN", "bob", &warned);
    EXPECT_EQ(warned.rc, MQRC_NONE);
    EXPECT_NE(qm.log().find("connection from 127.0.0.1 would be refused: address matches BLOCKADDR record of "
                            "profile '*' ADDRLIST entry '127.*' (WARN(YES))"),
              std::string::npos)
        << qm.log();
}

// A new queue manager lets clients in on SYSTEM.DEF.SVRCONN; with IBM's default rules they
// are refused there, admitted on an application channel, and an asserted mqm is blocked.
TEST_F(Chlauth, CreateWithIbmDefaultRules)
{
    // The option both adds the records and turns CHLAUTH on; the test checks the two separately.
    start({"--ibm-default-chlauth"});
    EXPECT_EQ(mqsc("DISPLAY QMGR CHLAUTH\n").find("CHLAUTH(ENABLED)") != std::string::npos, true);
    std::string all = mqsc("DISPLAY CHLAUTH(*) ALL\n");
    // Time stamps are masked: ALTDATE(yyyy-mm-dd) and ALTTIME(hh.mm.ss).
    all = std::regex_replace(all, std::regex("ALTDATE\\([0-9-]{10}\\)"), "ALTDATE(D)");
    all = std::regex_replace(all, std::regex("ALTTIME\\([0-9.]{8}\\)"), "ALTTIME(T)");
    // The three records work together: SYSTEM.* shuts out clients from any address, the longer
    // profile SYSTEM.ADMIN.SVRCONN opens that one channel again, and the BLOCKUSER list applies on
    // every channel.
    EXPECT_EQ(all,
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(*)                              TYPE(BLOCKUSER)\n"
              "   USERLIST(*MQADMIN)                      DESCR(Default rule to disallow privileged users)\n"
              "   WARN(NO)                                ALTDATE(D)\n"
              "   ALTTIME(T)\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(SYSTEM.*)                       TYPE(ADDRESSMAP)\n"
              "   ADDRESS(*)                              USERSRC(NOACCESS)\n"
              "   CHCKCLNT(ASQMGR)                        DESCR(Default rule to disable all SYSTEM channels)\n"
              "   WARN(NO)                                ALTDATE(D)\n"
              "   ALTTIME(T)\n"
              "QMS2001I: Channel authentication record details.\n"
              "   CHLAUTH(SYSTEM.ADMIN.SVRCONN)           TYPE(ADDRESSMAP)\n"
              "   ADDRESS(*)                              USERSRC(CHANNEL)\n"
              "   CHCKCLNT(ASQMGR)                        DESCR(Default rule to allow MQ Explorer access)\n"
              "   WARN(NO)                                ALTDATE(D)\n"
              "   ALTTIME(T)\n"
              "QMS0001I: 1 commands read, 1 succeeded, 0 failed.\n");
    mqsc("DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN)\n");
    // The four connections stay open until the test ends. That does no harm, as conn_user is not
    // called here.
    RawConn sys, app, admin, mqm;
    raw_connect(port, "SYSTEM.DEF.SVRCONN", "bob", &sys);
    EXPECT_EQ(sys.rc, MQRC_NOT_AUTHORIZED);
    EXPECT_NE(qm.log().find("ADDRESSMAP record of profile 'SYSTEM.*' ADDRESS('*') has USERSRC(NOACCESS)"),
              std::string::npos);
    // No address record covers APP.SVRCONN, so only the BLOCKUSER list is left to decide: bob
    // passes and mqm does not.
    raw_connect(port, "APP.SVRCONN", "bob", &app);
    EXPECT_EQ(app.rc, MQRC_NONE);
    raw_connect(port, "APP.SVRCONN", "mqm", &mqm);
    EXPECT_EQ(mqm.rc, MQRC_NOT_AUTHORIZED);
    mqsc("DEFINE CHANNEL(SYSTEM.ADMIN.SVRCONN) CHLTYPE(SVRCONN)\n");
    // Both SYSTEM.* and the full channel name match. The full name is more specific, so its
    // USERSRC(CHANNEL) decides over NOACCESS.
    raw_connect(port, "SYSTEM.ADMIN.SVRCONN", "bob", &admin);
    EXPECT_EQ(admin.rc, MQRC_NONE);
}

// msgprobe as a client without -ch uses SYSTEM.DEF.SVRCONN. Under IBM's default rules it is
// refused there; without the SYSTEM.* rule it is still refused, since it asserts the user id the
// queue manager runs as (*MQADMIN); without both it connects; from a blocked address its
// stream is closed unanswered (IBM's client then reports 2059 as well).
TEST_F(Chlauth, MsgprobeOnTheDefaultChannel)
{
    start({"--ibm-default-chlauth"});
    std::vector<std::string> args = {"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-br", "-x",
                                     "localhost(" + std::to_string(port) + ")"};
    // Each run uses the same arguments and a fresh result, so a different outcome can come only
    // from the records changed in between.
    auto run = [&]() {
        RunResult r;
        run_program(qm.bin("msgprobe"), args, qm.run_options(), &r);
        return r;
    };
    // 2035 is MQRC_NOT_AUTHORIZED. The client sees the same text whichever record refuses it, so
    // the log is searched to tell the two refusals apart.
    const std::string refused = "MQCONNX fail : QM1 CompCd=02 ReasonCd=2035\n!!! Queue Manager Connect Fail QM1 !!!\n";
    RunResult sys = run();
    EXPECT_EQ(sys.err, refused);
    EXPECT_NE(qm.log().find("ADDRESSMAP record of profile 'SYSTEM.*' ADDRESS('*') has USERSRC(NOACCESS)"),
              std::string::npos);
    // With this record gone the channel has no address rule, and the connection gets as far as the
    // BLOCKUSER check.
    mqsc("SET CHLAUTH('SYSTEM.*') TYPE(ADDRESSMAP) ADDRESS('*') ACTION(REMOVE)\n");
    RunResult admin = run();
    EXPECT_EQ(admin.err, refused);
    // The searched text leaves out the user id, which depends on the account that runs the test.
    EXPECT_NE(qm.log().find("is blocked by BLOCKUSER record of profile '*' USERLIST entry '*MQADMIN'"),
              std::string::npos)
        << qm.log();
    mqsc("SET CHLAUTH('*') TYPE(BLOCKUSER) ACTION(REMOVEALL)\n");
    RunResult open = run();
    // Connected: the browse of the empty queue answers no message available.
    EXPECT_NE(open.err.find("no message available : SYSTEM.DEFAULT.LOCAL.QUEUE CompCd=02 ReasonCd=2033"),
              std::string::npos)
        << open.out << open.err;
    EXPECT_EQ(open.err.find("MQCONNX fail"), std::string::npos) << open.err;
    // For this entry to match, the listener has to see the connection to localhost as coming from
    // a 127 address.
    mqsc("SET CHLAUTH('*') TYPE(BLOCKADDR) ADDRLIST('127.*')\n");
    RunResult blocked = run();
    // 2059 is MQRC_Q_MGR_NOT_AVAILABLE. A stream closed without an answer gives the client no
    // reason code from the queue manager, so the result differs from the 2035 of a refusal.
    EXPECT_EQ(blocked.err, "MQCONNX fail : QM1 CompCd=02 ReasonCd=2059\n!!! Queue Manager Connect Fail QM1 !!!\n");
}

// Under IBM's default rules the owner's own client is an administrator on an application
// channel too, until it authenticates as another user: BLOCKUSER checks the user it runs as.
TEST_F(Chlauth, AuthenticatedUserIsWhatBlockUserChecks)
{
    start({"--ibm-default-chlauth"});
    mqsc("DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN)\n");
    RunOptions o = qm.run_options();
    // The passwd command reads the password from standard input because of --stdin. It must be the
    // same one that msgprobe is given further down.
    o.input = "Right-Pw-1\n";
    RunResult pw;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"passwd", "QM1", "alice", "--stdin"}, o, &pw), 0);
    ASSERT_EQ(pw.status, 0) << pw.err;
    std::vector<std::string> args = {"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-br", "-x",
                                     "localhost(" + std::to_string(port) + ")", "-ch", "APP.SVRCONN"};
    // This run names no user, so msgprobe asserts the account it runs under, which is also the one
    // the queue manager runs as and so falls under *MQADMIN.
    RunResult owner;
    run_program(qm.bin("msgprobe"), args, qm.run_options(), &owner);
    EXPECT_NE(owner.err.find("ReasonCd=2035"), std::string::npos) << owner.err;
    // Adds the user and password to the same command. An MQCNO can point to an MQCSP only from
    // version 5 on, so the version goes along with the authentication type.
    args.insert(args.end(), {"-cu", "alice", "-cp", "Right-Pw-1", "MQCNO_VERSION_5", "MQCSP_AUTH_USER_ID_AND_PWD"});
    RunResult alice;
    run_program(qm.bin("msgprobe"), args, qm.run_options(), &alice);
    // Only the connect is judged. Whether alice may then open and browse the queue is another
    // matter, which this test leaves alone.
    EXPECT_EQ(alice.err.find("MQCONNX fail"), std::string::npos) << alice.err;
    EXPECT_NE(qm.log().find("on channel 'APP.SVRCONN', pid"), std::string::npos);
    EXPECT_NE(qm.log().find("user 'alice'"), std::string::npos) << qm.log();
}

// The counterpart of the tests with IBM's default rules: without the option CHLAUTH is off, and
// even an asserted mqm gets in on SYSTEM.DEF.SVRCONN.
TEST_F(Chlauth, PlainCreateKeepsTheDefaultChannelOpen)
{
    start();
    EXPECT_NE(mqsc("DISPLAY QMGR CHLAUTH\n").find("CHLAUTH(DISABLED)"), std::string::npos);
    RawConn c;
    raw_connect(port, "SYSTEM.DEF.SVRCONN", "mqm", &c);
    EXPECT_EQ(c.rc, MQRC_NONE);
}

}  // namespace
