// msgprobe connecting as an MQ client over the queue manager's TCP listener: the client
// channel definition from -x and -ch, MQSERVER, the failures of a wrong channel, a channel of
// another type and an address where nothing listens, client authentication with -cu and -cp,
// the local address of -la, the TLS and OCSP settings that a plain channel does not use, and
// the trace of the connect call with its options.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <cmqc.h>

#include "tests/e2e/msgprobe_client/client_support.h"

namespace {

using ClientConnect = ClientRun;

// The lines of n messages "hello" put (or got) without trace, then the elapsed time.
std::string lines(int n, const char *verb = "put message:")
{
    std::string s;
    for (int i = 1; i <= n; i++)
        s += "[TIMESTAMP] " + std::to_string(i) + ": message length: 5 " + verb + " hello\n";
    return s + ELAPSED;
}

// The trace of a connect that failed with reason.
std::string failed_trace(const char *call, int reason)
{
    std::string start = std::string(call) == "MQCONNX"
                            ? "[TIMESTAMP] MQCONNX start qmgr:QM1 Options:0x00000000\n"
                            : "[TIMESTAMP] MQCONN start qmgr:QM1\n";
    return start + "[TIMESTAMP] " + call + " stop hcon:-1 qmgr:QM1 CompCd=02 ReasonCd=" +
           std::to_string(reason) + "\n";
}

// The trace of one message "hello" put after a connect by call with connect options.
std::string put_trace(const char *call, MQLONG options)
{
    char start[96];
    if (std::string(call) == "MQCONNX")
        snprintf(start, sizeof start, "[TIMESTAMP] MQCONNX start qmgr:QM1 Options:0x%08x\n",
                 static_cast<unsigned>(options));
    else
        snprintf(start, sizeof start, "[TIMESTAMP] MQCONN start qmgr:QM1\n");
    return std::string(start) + "[TIMESTAMP] " + call +
           " stop hcon:1 qmgr:QM1 CompCd=00 ReasonCd=00\n"
           "[TIMESTAMP] MQOPEN start hcon:1 ObjectName:Q1 ObjectQMgrName: Options:0x00000010\n"
           "[TIMESTAMP] MQOPEN stop hcon:1 hobj:1 ObjectName:Q1 ObjectQMgrName: CompCd=00 ReasonCd=00\n"
           "[TIMESTAMP] 1: message length: 5 put message: hello\n"
           "[TIMESTAMP] MQPUT start hcon:1 hobj:1 Options:0x00000000\n"
           "[TIMESTAMP] MQPUT stop hcon:1 hobj:1 CompCd=00 ReasonCd=00\n"
           "[TIMESTAMP] MQCLOSE start hcon:1 hobj:1 Options:0x00000000\n"
           "[TIMESTAMP] MQCLOSE stop hcon:1 hobj:-1 CompCd=00 ReasonCd=00\n"
           "[TIMESTAMP] MQDISC start hcon:1\n"
           "[TIMESTAMP] MQDISC stop hcon:-1 CompCd=00 ReasonCd=00\n" + ELAPSED;
}

// The number of client channel instances qmgrd's log tells of so far.
int client_connections(const QmFixture &qm)
{
    const std::string log = qm.log();
    int n = 0;
    for (size_t at = log.find(" on channel '"); at != std::string::npos;
         at = log.find(" on channel '", at + 1))
        n++;
    return n;
}

TEST_F(ClientConnect, PutAndGetOverTheListener)
{
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-n", "2", "-x", conname(),
                              "-ch", "SYSTEM.DEF.SVRCONN"});
    EXPECT_EQ(mask_run(put.out), lines(2));
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.status, 0);
    EXPECT_EQ(depth(), 2);

    // Without -ch the connection name alone goes to the default server-connection channel.
    RunResult get = msgprobe({"-qm", "QM1", "-q", "Q1", "-n", "2", "-x", conname()});
    EXPECT_EQ(mask_run(get.out), lines(2, "get message :"));
    EXPECT_EQ(get.err, "");
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(client_connections(qm), 2);
    EXPECT_NE(qm.log().find("client 127.0.0.1 port "), std::string::npos) << qm.log();
}

TEST_F(ClientConnect, MqserverMakesThePlainConnectAClient)
{
    const std::string server = "MQSERVER=SYSTEM.DEF.SVRCONN/TCP/" + conname();
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-tr"}, {server});
    EXPECT_EQ(mask_run(put.out), put_trace("MQCONN", 0));
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.status, 0);

    RunResult get = msgprobe({"-qm", "QM1", "-q", "Q1"}, {server});
    EXPECT_EQ(mask_run(get.out), lines(1, "get message :"));
    EXPECT_EQ(get.err, "");
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(client_connections(qm), 2);

    // -ch alone names a channel but gives no connection name: the channel definition is not
    // handed to MQCONNX, so MQSERVER still decides where the connection goes.
    RunResult ch = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-ch", "NO.SUCH.CHANNEL"},
                            {server});
    EXPECT_EQ(mask_run(ch.out), lines(1));
    EXPECT_EQ(ch.err, "");
    EXPECT_EQ(ch.status, 0);
    EXPECT_EQ(client_connections(qm), 3);
}

TEST_F(ClientConnect, TraceShowsTheConnectOptions)
{
    struct Case {
        std::vector<std::string> options;
        MQLONG value;
    } const cases[] = {
        {{}, MQCNO_NONE},
        {{"MQCNO_HANDLE_SHARE_BLOCK"}, MQCNO_HANDLE_SHARE_BLOCK},
        {{"MQCNO_HANDLE_SHARE_NO_BLOCK", "MQCNO_RECONNECT_DISABLED"},
         MQCNO_HANDLE_SHARE_NO_BLOCK | MQCNO_RECONNECT_DISABLED},
        {{"MQCNO_CLIENT_BINDING", "MQCNO_VERSION_5"}, MQCNO_CLIENT_BINDING},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(),
                                         "-tr"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = msgprobe(args);
        EXPECT_EQ(mask_run(r.out), put_trace("MQCONNX", c.value)) << c.value;
        EXPECT_EQ(r.err, "") << c.value;
        EXPECT_EQ(r.status, 0) << c.value;
    }
    EXPECT_EQ(depth(), 4);
}

// A connection that fails: the arguments ("@" is the listener's connection name, "#" one
// where nothing listens), the environment, the call and its reason.
struct FailCase {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char *call;
    int reason;
};

TEST_F(ClientConnect, FailedConnectsEndTheRunWithTheReason)
{
    const std::string dead = "127.0.0.1(" + std::to_string(QmFixture::free_port()) + ")";
    const FailCase cases[] = {
        {"unknown channel", {"-x", "@", "-ch", "NO.SUCH.CHANNEL"}, {}, "MQCONNX",
         MQRC_UNKNOWN_CHANNEL_NAME},
        {"sender channel", {"-x", "@", "-ch", "SYSTEM.DEF.SENDER"}, {}, "MQCONNX",
         MQRC_CHANNEL_CONFIG_ERROR},
        {"nothing listening", {"-x", "#"}, {}, "MQCONNX", MQRC_HOST_NOT_AVAILABLE},
        {"nothing listening, second of a list", {"-x", "#,#"}, {}, "MQCONNX",
         MQRC_HOST_NOT_AVAILABLE},
        {"nothing listening, MQSERVER", {}, {"MQSERVER=SYSTEM.DEF.SVRCONN/TCP/#"}, "MQCONN",
         MQRC_HOST_NOT_AVAILABLE},
        {"-x wins over MQSERVER", {"-x", "#"}, {"MQSERVER=SYSTEM.DEF.SVRCONN/TCP/@"}, "MQCONNX",
         MQRC_HOST_NOT_AVAILABLE},
    };
    auto fill = [&](std::string s) {
        for (size_t at; (at = s.find('@')) != std::string::npos;)
            s.replace(at, 1, conname());
        for (size_t at; (at = s.find('#')) != std::string::npos;)
            s.replace(at, 1, dead);
        return s;
    };
    for (const FailCase &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-tr"};
        for (const std::string &a : c.args)
            args.push_back(fill(a));
        std::vector<std::string> env;
        for (const std::string &e : c.env)
            env.push_back(fill(e));
        RunResult r = msgprobe(args, env);
        EXPECT_EQ(mask_run(r.out), failed_trace(c.call, c.reason)) << c.what;
        EXPECT_EQ(r.err, connect_failure(c.call, c.reason)) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
    }
    EXPECT_EQ(depth(), 0);
}

TEST_F(ClientConnect, ClientAuthenticationNeedsTheRightPassword)
{
    // Before any password is set the queue manager does not ask for one.
    RunResult open = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname()});
    EXPECT_EQ(mask_run(open.out), lines(1));
    EXPECT_EQ(open.status, 0) << open.err;

    passwd("alice", "Right-Pw1");
    const std::vector<std::string> base = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x",
                                           conname(), "-tr"};
    struct Case {
        const char *what;
        std::vector<std::string> extra;
        int reason;  // 0: connects
    } const cases[] = {
        {"right password",
         {"-cu", "alice", "-cp", "Right-Pw1", "MQCSP_AUTH_USER_ID_AND_PWD", "MQCNO_VERSION_5"},
         0},
        {"right password, options before the fields",
         {"MQCNO_VERSION_5", "MQCSP_AUTH_USER_ID_AND_PWD", "-cp", "Right-Pw1", "-cu", "alice"},
         0},
        {"wrong password",
         {"-cu", "alice", "-cp", "Wrong-Pw2", "MQCSP_AUTH_USER_ID_AND_PWD", "MQCNO_VERSION_5"},
         MQRC_NOT_AUTHORIZED},
        {"unknown user",
         {"-cu", "mallory", "-cp", "Right-Pw1", "MQCSP_AUTH_USER_ID_AND_PWD", "MQCNO_VERSION_5"},
         MQRC_NOT_AUTHORIZED},
        {"missing password", {"-cu", "alice", "MQCSP_AUTH_USER_ID_AND_PWD", "MQCNO_VERSION_5"},
         MQRC_NOT_AUTHORIZED},
        {"no user id and password", {}, MQRC_NOT_AUTHORIZED},
        // MQCSP_AUTH_NONE: the user id and password are not used.
        {"no authentication type", {"-cu", "alice", "-cp", "Right-Pw1", "MQCNO_VERSION_5"},
         MQRC_NOT_AUTHORIZED},
        // A version-2 MQCNO has no security parameters: -x raises it to 2 only.
        {"connect options of version 2",
         {"-cu", "alice", "-cp", "Right-Pw1", "MQCSP_AUTH_USER_ID_AND_PWD"}, MQRC_NOT_AUTHORIZED},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = msgprobe(args);
        if (c.reason == 0) {
            EXPECT_EQ(mask_run(r.out), put_trace("MQCONNX", MQCNO_NONE)) << c.what;
            EXPECT_EQ(r.err, "") << c.what;
            EXPECT_EQ(r.status, 0) << c.what;
        } else {
            EXPECT_EQ(mask_run(r.out), failed_trace("MQCONNX", c.reason)) << c.what;
            EXPECT_EQ(r.err, connect_failure("MQCONNX", c.reason)) << c.what;
            EXPECT_EQ(r.status, 1) << c.what;
        }
        // The password is never shown, whatever happens.
        EXPECT_EQ((r.out + r.err).find("-Pw"), std::string::npos) << c.what << r.out << r.err;
    }
    EXPECT_EQ(depth(), 3);
    EXPECT_EQ(qm.log().find("-Pw"), std::string::npos);
    EXPECT_NE(qm.log().find("authentication failed for user 'alice' from 127.0.0.1"),
              std::string::npos) << qm.log();

    // A -cp without its value is refused by the parser before anything connects.
    RunResult missing = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "-cu",
                                  "alice", "-cp"});
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Required parameter missing - CSPPassword(-cp)\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(depth(), 3);
}

TEST_F(ClientConnect, FieldsFilledToTheirLastCharacterConnect)
{
    // A channel name of 20 characters, a user id of 12, a password of 256 and a connection
    // name list of 264: each fills its field or is given by length, with no terminator.
    const std::string channel = "APP.SVRCONN.TWENTY.X";
    ASSERT_EQ(channel.size(), 20u);
    mqsc("DEFINE CHANNEL(" + channel + ") CHLTYPE(SVRCONN)\n");
    const std::string user = "twelve.chars";
    ASSERT_EQ(user.size(), 12u);
    std::string password;
    for (int i = 0; i < 256; i++)
        password += static_cast<char>('a' + i % 26);
    passwd(user, password);
    // Dead entries in front of the listener, their ports padded with leading zeros (at most
    // ten digits each) to 264 characters in all.
    const std::string deadPort = std::to_string(QmFixture::free_port());
    const size_t entry = std::string("127.0.0.1(),").size() + deadPort.size();
    const size_t room = 264 - conname().size();
    std::vector<std::string> zeros(room / entry);
    for (size_t extra = room % entry, i = 0; extra > 0; extra--, i = (i + 1) % zeros.size())
        zeros[i] += "0";
    std::string list;
    for (const std::string &z : zeros)
        list += "127.0.0.1(" + z + deadPort + "),";
    list += conname();
    ASSERT_EQ(list.size(), 264u);

    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", list, "-ch", channel,
                            "-cu", user, "-cp", password, "MQCSP_AUTH_USER_ID_AND_PWD",
                            "MQCNO_VERSION_5"});
    EXPECT_EQ(mask_run(r.out), lines(1));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(qm.log().find("on channel '" + channel + "'"), std::string::npos) << qm.log();

    // One character more is refused before anything connects.
    RunResult longer = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", list + "0"});
    EXPECT_EQ(longer.out, "");
    EXPECT_EQ(longer.err, "ConnactionName is too long - MQ_CONN_NAME_LENGTH is 264(-x)\n");
    EXPECT_EQ(longer.status, 1);
    RunResult wrong = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "-ch",
                                channel, "-cu", user, "-cp", password.substr(0, 255),
                                "MQCSP_AUTH_USER_ID_AND_PWD", "MQCNO_VERSION_5"});
    EXPECT_EQ(wrong.err, connect_failure("MQCONNX", MQRC_NOT_AUTHORIZED));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(depth(), 1);
}

TEST_F(ClientConnect, LocalAddressIsWhereTheConnectionComesFrom)
{
    const int localPort = QmFixture::free_port();
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "-la",
                            "127.0.0.1(" + std::to_string(localPort) + ")"});
    EXPECT_EQ(mask_run(r.out), lines(1));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(qm.log().find("client 127.0.0.1 port " + std::to_string(localPort) + " on channel"),
              std::string::npos) << qm.log();

    // An address this machine does not have: nothing is reached from it. The address is read
    // from a channel definition of version 7 or later only: -la raises the version to 7 unless
    // a version was given, and a version given after -la still wins.
    struct Case {
        std::vector<std::string> extra;
        int reason;
    } const cases[] = {
        {{"-la", "192.0.2.1"}, MQRC_HOST_NOT_AVAILABLE},
        {{"MQCD_VERSION_9", "-la", "192.0.2.1"}, MQRC_HOST_NOT_AVAILABLE},
        {{"MQCD_VERSION_6", "-la", "192.0.2.1"}, 0},
        {{"-la", "192.0.2.1", "MQCD_VERSION_6"}, 0},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult bad = msgprobe(args);
        const std::string what = c.extra[0] + " " + c.extra.back();
        if (c.reason == 0) {
            EXPECT_EQ(mask_run(bad.out), lines(1)) << what;
            EXPECT_EQ(bad.err, "") << what;
            EXPECT_EQ(bad.status, 0) << what;
        } else {
            EXPECT_EQ(bad.out, "") << what;
            EXPECT_EQ(bad.err, connect_failure("MQCONNX", c.reason)) << what;
            EXPECT_EQ(bad.status, 1) << what;
        }
    }
    EXPECT_EQ(depth(), 3);
}

TEST_F(ClientConnect, TlsAndOcspSettingsOfAPlainChannelAreNotUsed)
{
    // SYSTEM.DEF.SVRCONN has no CipherSpec. The TLS fields of the channel definition exist
    // from its version 7 on (the default is 6), and the TLS configuration with its OCSP
    // records is read from connect options of version 4 or later, and then only for a channel
    // with a CipherSpec: every one of these runs connects and puts as without the settings.
    const std::vector<std::vector<std::string>> cases = {
        {"-ru", "http://ocsp.example:8080/"},
        {"-ru", "http://one.example/,http://two.example/,,http://four.example/"},
        {"-ru", "http://one.example/,http://two.example/", "MQAIT_OCSP", "MQCNO_VERSION_4"},
        {"-ru", "http://one.example/," + std::string(256, 'u'), "MQCNO_VERSION_5",
         "MQAIR_VERSION_2"},
        {"-kr", "/nonexistent/key", "-cl", "ibmwebspheremqalice", "MQCNO_VERSION_4"},
        {"-cs", "TLS_RSA_WITH_AES_128_CBC_SHA256", "-er", "CN=QM1,O=Example"},
    };
    for (const std::vector<std::string> &extra : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname()};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = msgprobe(args);
        EXPECT_EQ(mask_run(r.out), lines(1)) << extra[0] << " " << extra[1];
        EXPECT_EQ(r.err, "") << extra[0] << " " << extra[1];
        EXPECT_EQ(r.status, 0) << extra[0] << " " << extra[1];
    }
    EXPECT_EQ(depth(), static_cast<int>(cases.size()));
    EXPECT_EQ(client_connections(qm), static_cast<int>(cases.size()));
}

TEST_F(ClientConnect, BadResponderListsEndTheRunBeforeTheConnect)
{
    const std::string tooLong = "OCSPResponderURL is too long - MQ_AUTH_INFO_OCSP_URL_LENGTH is 256(-ru)\n";
    struct Case {
        std::string list;
        std::string err;
    } const cases[] = {
        {"", "invalid OCSPResponderURL \n"},
        {std::string(257, 'u'), tooLong},
        {"http://one.example/," + std::string(257, 'u'), tooLong},
        {"http://one.example/,http://two.example/," + std::string(300, 'u') + ",http://four/", tooLong},
    };
    for (const Case &c : cases) {
        // With trace on: no connect is even started.
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "-ru",
                                c.list, "-tr"});
        EXPECT_EQ(r.out, "") << c.list.size();
        EXPECT_EQ(r.err, c.err + "!!! Queue Manager Connect Fail QM1 !!!\n") << c.list.size();
        EXPECT_EQ(r.status, 1) << c.list.size();
    }
    EXPECT_EQ(client_connections(qm), 0);
    EXPECT_EQ(depth(), 0);
}

TEST_F(ClientConnect, RetriesAreForFailedConnectsOnly)
{
    // A connect that IBM MQ refused is retried (-cr) or skipped (-ca); a responder list that
    // cannot be built is no connect at all and ends the run at once.
    const std::string dead = "127.0.0.1(" + std::to_string(QmFixture::free_port()) + ")";
    const std::string refused = connect_failure("MQCONNX", MQRC_HOST_NOT_AVAILABLE);
    const std::string badList = "invalid OCSPResponderURL \n!!! Queue Manager Connect Fail QM1 !!!\n";
    struct Case {
        std::vector<std::string> extra;
        std::string out;
        std::string err;
        int status;
    } const cases[] = {
        {{"-cr", "2", "-wp", "10"}, "", refused + refused + refused, 1},
        {{"-cr", "2", "-wp", "10", "-ru", ""}, "", badList, 1},
        {{"-ca"}, ELAPSED, refused, 3},
        {{"-ca", "-ru", ""}, "", badList, 1},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", dead};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = msgprobe(args);
        EXPECT_EQ(mask_run(r.out), c.out) << c.extra[0] << c.extra.size();
        EXPECT_EQ(r.err, c.err) << c.extra[0] << c.extra.size();
        EXPECT_EQ(r.status, c.status) << c.extra[0] << c.extra.size();
    }
}

TEST_F(ClientConnect, EachThreadConnectsWithTheClientOptions)
{
    passwd("alice", "Right-Pw1");
    const std::string put = "[TIMESTAMP tid=<TID>] 1: message length: 5 put message: hello";
    const std::string dead = "127.0.0.1(" + std::to_string(QmFixture::free_port()) + ")";
    struct Case {
        const char *what;
        std::vector<std::string> extra;
        std::vector<std::string> env;
        std::vector<std::string> out;  // sorted lines
        std::vector<std::string> err;  // sorted lines
    } const cases[] = {
        {"password and responder records in every thread",
         {"-x", conname(), "-ru", "http://one.example/,http://two.example/", "MQCNO_VERSION_5",
          "-cu", "alice", "-cp", "Right-Pw1", "MQCSP_AUTH_USER_ID_AND_PWD"},
         {},
         {"Elapsed time = <ELAPSED> sec", put, put, put},
         {}},
        {"wrong channel in every thread",
         {"-x", conname(), "-ch", "NO.SUCH.CHANNEL", "MQCNO_VERSION_5", "-cu", "alice", "-cp",
          "Right-Pw1", "MQCSP_AUTH_USER_ID_AND_PWD"},
         {},
         {"Elapsed time = <ELAPSED> sec"},
         {"MQCONNX fail : QM1 CompCd=02 ReasonCd=2540", "MQCONNX fail : QM1 CompCd=02 ReasonCd=2540",
          "MQCONNX fail : QM1 CompCd=02 ReasonCd=2540", "Queue Manager Connect Fail.",
          "Queue Manager Connect Fail.", "Queue Manager Connect Fail."}},
        // Without a connection name or connect options a thread makes a plain MQCONN, which
        // goes where MQSERVER says.
        {"channel alone",
         {"-ch", "SYSTEM.DEF.SVRCONN"},
         {"MQSERVER=SYSTEM.DEF.SVRCONN/TCP/" + dead},
         {"Elapsed time = <ELAPSED> sec"},
         {"MQCONN fail : QM1 CompCd=02 ReasonCd=2538", "MQCONN fail : QM1 CompCd=02 ReasonCd=2538",
          "MQCONN fail : QM1 CompCd=02 ReasonCd=2538", "Queue Manager Connect Fail.",
          "Queue Manager Connect Fail.", "Queue Manager Connect Fail."}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-ni", "3"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = msgprobe(args, c.env);
        EXPECT_EQ(sorted_lines(mask_run(r.out)), c.out) << c.what;
        EXPECT_EQ(sorted_lines(r.err), c.err) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;  // a threaded run reports success
    }
    EXPECT_EQ(depth(), 3);
}

TEST_F(ClientConnect, CipherSpecOfAChannelDefinitionOfVersion7WithoutAKeyRepositoryFails)
{
    // The client asks for TLS but names no key repository (no MQSCO, MQSSLKEYR or client
    // configuration file): the secure channel cannot be set up (MQRC_KEY_REPOSITORY_ERROR),
    // and nothing travels in plain text instead.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "-cs",
                            "TLS_RSA_WITH_AES_128_CBC_SHA256", "MQCD_VERSION_7"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "MQCONNX fail : QM1 CompCd=02 ReasonCd=2381\n"
                     "!!! Queue Manager Connect Fail QM1 !!!\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(depth(), 0);
}

} // namespace
