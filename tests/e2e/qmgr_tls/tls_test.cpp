// TLS on client channels, end to end: msgprobe (and the MQI directly) against a real qmgrd
// whose key repository and the client's are made by tests/support/tls_pki at run time.
#include "tests/support/qm_fixture.h"
#include "tests/support/tls_pki.h"

#include <gtest/gtest.h>

#include <cmqc.h>
#include <cmqxc.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the lower-cased name of the effective user, or its decimal uid when the password database
// has no entry. SetUp appends it to "ibmwebspheremq" to name the client's default certificate: a
// user Build gets the label ibmwebspheremqbuild, which a client that asks for no label presents.
std::string user_name()
{
    struct passwd* pw = getpwuid(geteuid());
    std::string n = pw != nullptr ? pw->pw_name : std::to_string(geteuid());
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : n)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return n;
}

// What a successful put of "hello" (5 bytes) prints once the time stamp and the elapsed time are
// masked. Tests compare the whole output with it, so one extra line fails them.
const std::string PUT_OK = "[TIMESTAMP] 1: message length: 5 put message: hello\nElapsed time = <ELAPSED> sec\n";

// The standard error text of a msgprobe run whose connect failed with the given reason. The
// completion code is fixed at 02 (MQCC_FAILED). Such a run prints nothing on standard output, so
// tests check both streams.
std::string failure(int reason)
{
    return "MQCONNX fail : QM1 CompCd=02 ReasonCd=" + std::to_string(reason) + "\n!!! Queue Manager Connect Fail QM1 !!!\n";
}

// Certificates are made once for all tests (RSA keys take a moment).
struct Pkis {
    // Signs the certificates of both ends and is the authority the queue manager's repository
    // holds.
    TestPki* ca = nullptr;
    // An authority the queue manager does not hold. It makes the two trust failures: a client that
    // trusts only this one, and a client whose certificate this one signed.
    TestPki* other = nullptr;
};

// Returns the authorities shared by the tests of this process, made on the first call.
// Certificates that tests issue later (qm.new, qm.aia) stay in them for the tests that follow, so
// a new one needs a name of its own.
Pkis& pkis()
{
    static Pkis p = [] {
        Pkis x;
        x.ca = pki_new("Test CA");
        x.other = pki_new("Other CA");
        pki_issue(x.ca, "qm", "C=GB,O=Stand-in,OU=QMGR,CN=QM1");
        pki_issue(x.ca, "alice", "O=Stand-in,CN=alice");
        pki_issue(x.ca, "bob", "O=Stand-in,CN=bob");
        pki_issue(x.other, "mallory", "O=Stand-in,CN=mallory");
        return x;
    }();
    return p;
}

// Gives each test its own queue manager, port and client directory. Only the authorities from
// pkis() are shared, so a test may overwrite repositories or alter channels without touching the
// next one.
class Tls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(pkis().ca, nullptr);
        // The port has to be chosen first: create() takes it and conname() later tells the clients
        // the same one.
        port = QmFixture::free_port();
        ASSERT_EQ(qm.create("QM1", 0, port), 0) << qm.error();
        dir = qm.home() + "/client";
        // mkdir makes a single level, so this must come before any repository is written under
        // dir.
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        // Written before the start so that the queue manager has its repository from the first
        // handshake. The label ibmwebspheremqqm1 is the default for QM1; qm-other holds bob's
        // certificate, so a test can tell by the subject whether TLS.OWNLABEL presented its own
        // label.
        if (withQmRepository) {
            ASSERT_EQ(mkdir((qm.home() + "/QM1/ssl").c_str(), 0700), 0);
            ASSERT_EQ(pki_write_p12(pkis().ca, qm.home() + "/QM1/ssl/key", "qm-Pass1",
                                    {{"qm", "ibmwebspheremqqm1"}, {"bob", "qm-other"}}, {pkis().ca}, 1),
                      0);
        }
        // The client's repository: two labelled certificates, the default label, the authority.
        ASSERT_EQ(pki_write_p12(pkis().ca, dir + "/key", "cl-Pass1",
                                {{"alice", "alice"}, {"bob", "bob"}, {"alice", "ibmwebspheremq" + user_name()}},
                                {pkis().ca}, 1),
                  0);
        // One with the authority only (no certificate to present), one that trusts another
        // authority, and one whose certificate another authority signed.
        ASSERT_EQ(pki_write_p12(pkis().ca, dir + "/anon", "cl-Pass1", {}, {pkis().ca}, 1), 0);
        // PEM files with a certificate but no labels at all.
        ASSERT_EQ(pki_write_pem(pkis().ca, dir + "/unlabelled.pem", {{"alice", ""}}, {pkis().ca}), 0);
        // Holds alice's good certificate but trusts only the other authority, so it is the client
        // that refuses the queue manager.
        ASSERT_EQ(pki_write_p12(pkis().ca, dir + "/distrust", "cl-Pass1", {{"alice", "alice"}}, {pkis().other}, 1), 0);
        // The reverse: it trusts the right authority, so the client accepts the queue manager, but
        // mallory's certificate comes from the other authority and the queue manager refuses it.
        ASSERT_EQ(pki_write_p12(pkis().other, dir + "/stranger", "cl-Pass1", {{"mallory", "mallory"}},
                                {pkis().ca}, 1),
                  0);
        // The commands below need a running queue manager, so the start comes before mqsc().
        ASSERT_EQ(qm.start(), 0) << qm.error();
        // TLS.REQ and TLS.OPT differ only in SSLCAUTH, so a difference in outcome between them
        // comes from the missing client certificate. TLS.RSA, TLS.ECDHE and TLS.T13 each name one
        // CipherSpec, while the ANY channels take a family.
        mqsc("DEFINE QLOCAL(Q1)\n"
             "DEFINE CHANNEL(TLS.REQ) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS12_OR_HIGHER) SSLCAUTH(REQUIRED)\n"
             "DEFINE CHANNEL(TLS.OPT) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS12_OR_HIGHER) SSLCAUTH(OPTIONAL)\n"
             "DEFINE CHANNEL(TLS.RSA) CHLTYPE(SVRCONN) SSLCIPH(TLS_RSA_WITH_AES_128_CBC_SHA256) SSLCAUTH(OPTIONAL)\n"
             "DEFINE CHANNEL(TLS.ECDHE) CHLTYPE(SVRCONN) SSLCIPH(ECDHE_RSA_AES_256_GCM_SHA384) SSLCAUTH(OPTIONAL)\n"
             "DEFINE CHANNEL(TLS.T13) CHLTYPE(SVRCONN) SSLCIPH(TLS_AES_128_GCM_SHA256) SSLCAUTH(OPTIONAL)\n"
             "DEFINE CHANNEL(TLS.ANY13) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS13) SSLCAUTH(OPTIONAL)\n"
             "DEFINE CHANNEL(TLS.ANY12) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS12) SSLCAUTH(OPTIONAL)\n"
             "DEFINE CHANNEL(TLS.PEER) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS12_OR_HIGHER) SSLPEER('CN=ali*,O=Stand-in')\n"
             "DEFINE CHANNEL(TLS.BADCIPH) CHLTYPE(SVRCONN) SSLCIPH(NOT_A_CIPHERSPEC) SSLCAUTH(OPTIONAL)\n"
             "DEFINE CHANNEL(TLS.OWNLABEL) CHLTYPE(SVRCONN) SSLCIPH(ANY_TLS12_OR_HIGHER) SSLCAUTH(OPTIONAL) "
             "CERTLABL('qm-other')\n");
    }

    // Feeds MQSC commands to qmgrctl on standard input and fails the test if the program cannot be
    // run or ends with a status other than 0. The assertions return only from this method: a fatal
    // failure here does not by itself stop the caller.
    void mqsc(const std::string& commands)
    {
        RunOptions opts = qm.run_options();
        opts.input = commands;
        RunResult r;
        // The return value tells whether the program could be run at all; its own exit status is
        // in r.status and is checked apart.
        ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, opts, &r), 0) << r.err;
        ASSERT_EQ(r.status, 0) << r.out;
    }

    std::string conname() const { return "127.0.0.1(" + std::to_string(port) + ")"; }

    // Whether the queue manager's log has the text: a session may still be writing its line
    // when the client has already ended, so this waits for it (for 10 s at most).
    int log_has(const std::string& text)
    {
        // 500 rounds of 20 ms make up the limit. The log is read anew in each round and searched
        // from its start, so lines of earlier connections count too. A text meant to prove one
        // particular refusal should therefore name its channel or cause.
        for (int i = 0; i < 500; i++) {
            if (qm.log().find(text) != std::string::npos)
                return 1;
            usleep(20000);
        }
        return 0;
    }

    // msgprobe -qm QM1 -q Q1 -m hello -x ... -ch channel, the extra arguments, and the
    // versions that carry the TLS fields.
    RunResult put(const std::string& channel, const std::vector<std::string>& extra,
                  const std::vector<std::string>& env = {})
    {
        // The extra arguments go between the fixed ones and the version words, so a case can add
        // options but need not repeat the connection.
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-x", conname(), "-ch", channel};
        args.insert(args.end(), extra.begin(), extra.end());
        // MQCNO version 4 carries the pointer to the SSL configuration, and MQCD version 11 the
        // certificate label. With lower versions these fields would not be part of the structures.
        args.push_back("MQCNO_VERSION_4");
        args.push_back("MQCD_VERSION_11");
        RunOptions opts = qm.run_options();
        opts.env.insert(opts.env.end(), env.begin(), env.end());
        // Keeps TLS settings of the developer's own environment out of the run. A variable passed
        // in env must still reach the program although it is listed here: the MQSSLKEYR and
        // MQCERTLABL cases depend on that.
        opts.unset = {"MQSSLKEYR", "MQCERTLABL", "MQKEYRPWD", "MQCLNTCF"};
        RunResult r;
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_EQ(run_program(qm.bin("msgprobe"), args, opts, &r), 0) << r.err;
        // Replaces the parts that change from run to run, so that the output can be compared with
        // PUT_OK as a whole.
        r.out = mask_elapsed(mask_log_stamps(r.out));
        return r;
    }

    // The number of messages on Q1, or -1 if the answer holds none. It asks through qmgrctl and
    // not over a client channel, so it works whatever state the TLS channels are in.
    int depth()
    {
        RunOptions opts = qm.run_options();
        opts.input = "DISPLAY QLOCAL(Q1) CURDEPTH\n";
        RunResult r;
        run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, opts, &r);
        size_t at = r.out.find("CURDEPTH(");
        // 9 is the length of "CURDEPTH(", and atoi stops at the closing parenthesis: "CURDEPTH(6)"
        // gives 6. The command itself has no parenthesis after CURDEPTH, so an echo of it in the
        // output is not mistaken for the answer.
        return at == std::string::npos ? -1 : atoi(r.out.c_str() + at + 9);
    }

    // Read by SetUp, so a derived fixture must set it before it calls Tls::SetUp.
    int withQmRepository = 1;
    QmFixture qm;
    int port = 0;
    std::string dir;
};

// Each pair makes a full connection in a msgprobe process of its own. The check of the queue depth
// at the end proves that the nine puts arrived on Q1, and not only that the client reported
// success.
TEST_F(Tls, HandshakesOfEveryCipherSpecFamily)
{
    struct Case {
        const char* channel;
        const char* cipherSpec;
    } const cases[] = {
        {"TLS.RSA", "TLS_RSA_WITH_AES_128_CBC_SHA256"},   // TLS 1.2, RSA key exchange
        {"TLS.ECDHE", "ECDHE_RSA_AES_256_GCM_SHA384"},    // TLS 1.2, ephemeral keys
        {"TLS.T13", "TLS_AES_128_GCM_SHA256"},            // TLS 1.3
        {"TLS.ANY13", "TLS_AES_256_GCM_SHA384"},          // a family on the queue manager's end
        {"TLS.ANY13", "ANY_TLS13_OR_HIGHER"},             // ... and on both ends
        {"TLS.ANY12", "ECDHE_RSA_AES_128_GCM_SHA256"},
        {"TLS.OPT", "ANY_TLS12"},
        {"TLS.REQ", "ANY_TLS12_OR_HIGHER"},               // the default label's certificate
        {"TLS.OPT", "ANY"},
    };
    for (const Case& c : cases) {
        // No label is asked for, so the client falls back on the default label for this user. On
        // TLS.REQ the case passes only if that certificate is really sent.
        RunResult r = put(c.channel, {"-cs", c.cipherSpec, "-kr", dir + "/key"});
        EXPECT_EQ(r.out, PUT_OK) << c.channel << " " << c.cipherSpec;
        EXPECT_EQ(r.err, "") << c.channel << " " << c.cipherSpec;
        EXPECT_EQ(r.status, 0) << c.channel << " " << c.cipherSpec;
    }
    // The quotient is the number of table rows, 9 here, so a new row needs no change in this line.
    EXPECT_EQ(depth(), static_cast<int>(sizeof cases / sizeof cases[0]));
}

// Runs one connection per row and checks the client's reason code and, where the queue manager is
// the one to refuse, its log line. The log matters because many different refusals reach the
// client as the same MQRC_SSL_INITIALIZATION_ERROR.
TEST_F(Tls, CertificatesLabelsAndPeerNames)
{
    const std::string key = dir + "/key";
    struct Case {
        // Names the case in a failure message; nothing is passed to the program from it.
        const char* what;
        std::string channel;
        std::vector<std::string> extra;
        int reason;            // 0: the put succeeds
        const char* logged;    // what the queue manager's log says (nullptr: nothing asked)
    } const cases[] = {
        {"optional, none sent", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/anon"}, 0, nullptr},
        {"required, none sent", "TLS.REQ", {"-cs", "ANY_TLS12", "-kr", dir + "/anon"}, MQRC_SSL_INITIALIZATION_ERROR,
         "channel 'TLS.REQ': the partner sent no certificate and the channel requires one (SSLCAUTH(REQUIRED))"},
        {"label chosen among several, matching SSLPEER", "TLS.PEER", {"-cs", "ANY_TLS13", "-kr", key, "-cl", "alice"},
         0, nullptr},
        {"another label, not matching SSLPEER", "TLS.PEER", {"-cs", "ANY_TLS13", "-kr", key, "-cl", "bob"},
         MQRC_SSL_INITIALIZATION_ERROR,
         "channel 'TLS.PEER': the certificate of 'CN=bob,O=Stand-in' does not match SSLPEER(CN=ali*,O=Stand-in)"},
        {"label not in the repository", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", key, "-cl", "carol"},
         MQRC_SSL_INITIALIZATION_ERROR, nullptr},
        {"a label asked of a repository without labels", "TLS.OPT",
         {"-cs", "ANY_TLS12", "-kr", dir + "/unlabelled.pem", "-cl", "alice"}, MQRC_CERT_LABEL_NOT_ALLOWED, nullptr},
        {"no label asked of it: none presented", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/unlabelled.pem"}, 0,
         nullptr},
        {"the queue manager's name as asked", "TLS.OPT",
         {"-cs", "ANY_TLS12", "-kr", key, "-er", "CN=QM1,OU=QMGR,O=Stand-in,C=GB"}, 0, nullptr},
        {"the queue manager's name by pattern", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", key, "-er", "cn=qm*"}, 0,
         nullptr},
        {"another queue manager's name", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", key, "-er", "CN=QM2"},
         MQRC_SSL_PEER_NAME_MISMATCH, nullptr},
        {"a channel's own CERTLABL: its certificate is presented", "TLS.OWNLABEL",
         {"-cs", "ANY_TLS13", "-kr", key, "-er", "CN=bob,O=Stand-in"}, 0, nullptr},
        {"... and not the queue manager's", "TLS.OWNLABEL", {"-cs", "ANY_TLS12", "-kr", key, "-er", "CN=QM1"},
         MQRC_SSL_PEER_NAME_MISMATCH, nullptr},
        {"a malformed peer name", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", key, "-er", "CN=Q*M"},
         MQRC_SSL_PEER_NAME_ERROR, nullptr},
        {"CipherSpecs that differ", "TLS.RSA", {"-cs", "TLS_AES_128_GCM_SHA256", "-kr", key},
         MQRC_SSL_INITIALIZATION_ERROR,
         "channel 'TLS.RSA': the negotiated cipher TLS_AES_128_GCM_SHA256 does not match "
         "SSLCIPH(TLS_RSA_WITH_AES_128_CBC_SHA256)"},
        {"a family that the channel's CipherSpec is not of", "TLS.ANY12", {"-cs", "ANY_TLS13", "-kr", key},
         MQRC_SSL_INITIALIZATION_ERROR, "does not match SSLCIPH(ANY_TLS12)"},
        {"a CipherSpec the client does not know", "TLS.OPT", {"-cs", "TLS_RSA_WITH_RC4_128_SHA", "-kr", key},
         MQRC_SSL_INITIALIZATION_ERROR, nullptr},
        {"a CipherSpec the queue manager does not know", "TLS.BADCIPH", {"-cs", "ANY_TLS12", "-kr", key},
         MQRC_SSL_INITIALIZATION_ERROR, "SSLCIPH(NOT_A_CIPHERSPEC) is not a CipherSpec this queue manager knows"},
        {"no such repository", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/nothing"}, MQRC_KEY_REPOSITORY_ERROR,
         nullptr},
        {"the client does not trust the queue manager", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/distrust"},
         MQRC_SSL_INITIALIZATION_ERROR, "TLS handshake from 127.0.0.1 failed"},
        {"the queue manager does not trust the client (TLS 1.2)", "TLS.OPT",
         {"-cs", "ANY_TLS12", "-kr", dir + "/stranger", "-cl", "mallory"}, MQRC_SSL_INITIALIZATION_ERROR,
         "TLS handshake from 127.0.0.1 failed: certificate not accepted"},
        {"the queue manager does not trust the client (TLS 1.3)", "TLS.OPT",
         {"-cs", "ANY_TLS13", "-kr", dir + "/stranger", "-cl", "mallory"}, MQRC_SSL_INITIALIZATION_ERROR,
         "TLS handshake from 127.0.0.1 failed: certificate not accepted"},
        {"a TLS client on a plain channel", "SYSTEM.DEF.SVRCONN", {"-cs", "ANY_TLS12", "-kr", key},
         MQRC_SSL_INITIALIZATION_ERROR, "channel 'SYSTEM.DEF.SVRCONN' has no SSLCIPH but the client started TLS"},
        {"a plain client on a TLS channel", "TLS.OPT", {"-kr", key}, MQRC_Q_MGR_NOT_AVAILABLE,
         "channel 'TLS.OPT' requires TLS (SSLCIPH(ANY_TLS12_OR_HIGHER)) and the client did not start it"},
    };
    // Counts the rows that should succeed, 6 in this table. The depth must equal it at the end,
    // which also proves that no refused connection left a message behind.
    int puts = 0;
    for (const Case& c : cases) {
        RunResult r = put(c.channel, c.extra);
        // Output, error text and status have to agree: a success prints PUT_OK and ends with 0, a
        // refusal prints only the failure text and ends with 1.
        EXPECT_EQ(r.out, c.reason == 0 ? PUT_OK : "") << c.what;
        EXPECT_EQ(r.err, c.reason == 0 ? "" : failure(c.reason)) << c.what;
        EXPECT_EQ(r.status, c.reason == 0 ? 0 : 1) << c.what;
        // Asked only where the row gives a text. Refusals the client makes before or without the
        // queue manager, such as a repository that is not there, have none.
        if (c.logged != nullptr) {
            EXPECT_TRUE(log_has(c.logged)) << c.what;
        }
        puts += c.reason == 0;
    }
    EXPECT_EQ(depth(), puts);
    // Nothing secret reaches the log.
    EXPECT_EQ(qm.log().find("Pass1"), std::string::npos);
}

// Shows where the repository, its password and the label come from when the application leaves
// them out, and which source wins when two are given. TLS.PEER admits only names that match
// CN=ali*, so on that channel the outcome tells which label was used.
TEST_F(Tls, RepositoryFromTheEnvironmentAndTheClientConfigurationFile)
{
    // The label is bob on purpose: the file alone fails on TLS.PEER, and the same file with -cl
    // alice passes, which proves that the application's label comes first.
    const std::string ini = dir + "/mqclient.ini";
    std::ofstream(ini) << "CHANNELS:\n  DefRecon=NO\nSSL:\n  SSLKeyRepository=" << dir << "/key\n"
                       << "  CertificateLabel=bob\n";
    // The password is there although pki_write_pem is given none: a PEM repository has to open all
    // the same.
    std::ofstream(dir + "/pem.ini") << "SSL:\n  SSLKeyRepository=" << dir << "/key.pem\n"
                                    << "  SSLKeyRepositoryPassword=unused\n";
    // The label pem.alice is found in no other repository of this test, so the case that asks for
    // it can pass only if the PEM file was the one read.
    ASSERT_EQ(pki_write_pem(pkis().ca, dir + "/key.pem", {{"alice", "pem.alice"}}, {pkis().ca}), 0);
    // A stash that others may read is refused.
    ASSERT_EQ(pki_write_p12(pkis().ca, dir + "/open", "cl-Pass1", {{"alice", "alice"}}, {pkis().ca}, 1), 0);
    // Only the stash changes; the .p12 beside it stays good. The same store therefore fails by its
    // stem (the stash is refused) and opens as open.p12 with the password in MQKEYRPWD.
    ASSERT_EQ(chmod((dir + "/open.sth").c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::string channel;
        std::vector<std::string> extra;
        // Variables for this run only, as NAME=value; put() adds them to the environment of the
        // program.
        std::vector<std::string> env;
        int reason;
    } const cases[] = {
        {"MQSSLKEYR", "TLS.REQ", {"-cs", "ANY_TLS12"}, {"MQSSLKEYR=" + dir + "/key"}, 0},
        {"the SSL stanza, its label", "TLS.OPT", {"-cs", "ANY_TLS12"}, {"MQCLNTCF=" + ini}, 0},
        {"the SSL stanza's label against SSLPEER", "TLS.PEER", {"-cs", "ANY_TLS12"}, {"MQCLNTCF=" + ini},
         MQRC_SSL_INITIALIZATION_ERROR},
        {"the application's label before the file's", "TLS.PEER", {"-cs", "ANY_TLS12", "-cl", "alice"},
         {"MQCLNTCF=" + ini}, 0},
        {"MQCERTLABL", "TLS.PEER", {"-cs", "ANY_TLS12", "-kr", dir + "/key"}, {"MQCERTLABL=alice"}, 0},
        {"the application's repository before MQSSLKEYR", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/key"},
         {"MQSSLKEYR=" + dir + "/nothing"}, 0},
        {"a PEM repository with its label", "TLS.PEER", {"-cs", "ANY_TLS13", "-cl", "pem.alice"},
         {"MQCLNTCF=" + dir + "/pem.ini"}, 0},
        {"a stash open to others", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/open"}, {},
         MQRC_KEY_REPOSITORY_ERROR},
        {"the password in MQKEYRPWD instead", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/open.p12"},
         {"MQKEYRPWD=cl-Pass1"}, 0},
        {"a wrong password", "TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/open.p12"}, {"MQKEYRPWD=wrong"},
         MQRC_KEY_REPOSITORY_ERROR},
    };
    for (const Case& c : cases) {
        RunResult r = put(c.channel, c.extra, c.env);
        EXPECT_EQ(r.out, c.reason == 0 ? PUT_OK : "") << c.what;
        EXPECT_EQ(r.err, c.reason == 0 ? "" : failure(c.reason)) << c.what;
        EXPECT_EQ(r.status, c.reason == 0 ? 0 : 1) << c.what;
    }
}

// Covers authentication records given by the application when no responder can be reached. With no
// setting in a configuration file the connection is refused; OPTIONAL and WARN let it through. The
// last two rows are records that are refused whatever the responder would say.
TEST_F(Tls, RevocationRecords)
{
    // A port where nothing answers stands for an OCSP responder that cannot be reached.
    const std::string dead = "http://127.0.0.1:" + std::to_string(QmFixture::free_port()) + "/";
    const std::string key = dir + "/key";
    // These files hold nothing but the OCSP setting. The repository still comes from -kr, so the
    // setting is the only thing that differs from the refused case.
    std::ofstream(dir + "/optional.ini") << "SSL:\n  OCSPAuthentication=OPTIONAL\n";
    std::ofstream(dir + "/warn.ini") << "SSL:\n  OCSPAuthentication=WARN\n";
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::vector<std::string> env;
        int reason;
    } const cases[] = {
        {"unreachable responder, authentication required",
         {"-ru", dead, "MQAIT_OCSP", "MQAIR_VERSION_2"}, {}, MQRC_SSL_INITIALIZATION_ERROR},
        {"unreachable responders, authentication optional",
         {"-ru", dead + "," + dead, "MQAIT_OCSP", "MQAIR_VERSION_2"}, {"MQCLNTCF=" + dir + "/optional.ini"}, 0},
        {"unreachable responder, a warning only", {"-ru", dead, "MQAIT_OCSP", "MQAIR_VERSION_2"},
         {"MQCLNTCF=" + dir + "/warn.ini"}, 0},
        {"an OCSP record of version 1 has no URL", {"-ru", dead, "MQAIT_OCSP"}, {}, MQRC_AIR_ERROR},
        {"CRLs from LDAP servers cannot be had", {"-ru", dead, "MQAIR_VERSION_2"}, {}, MQRC_SSL_CERT_STORE_ERROR},
    };
    for (const Case& c : cases) {
        // The TLS options common to the rows; each row adds only its record and version words.
        std::vector<std::string> extra = {"-cs", "ANY_TLS12", "-kr", key};
        extra.insert(extra.end(), c.extra.begin(), c.extra.end());
        RunResult r = put("TLS.OPT", extra, c.env);
        EXPECT_EQ(r.out, c.reason == 0 ? PUT_OK : "") << c.what;
        EXPECT_EQ(r.err, c.reason == 0 ? "" : failure(c.reason)) << c.what;
        EXPECT_EQ(r.status, c.reason == 0 ? 0 : 1) << c.what;
    }
}

// Writes raw bytes to the listener in place of a real handshake, waits for the stream to end, and
// then makes a proper TLS connection to show that the queue manager still serves others.
TEST_F(Tls, GarbageOnTheListenerEndsOnlyThatStream)
{
    struct Garbage {
        const char* what;
        // Built with explicit lengths because the bytes include zeros, at which a plain C string
        // would end. In the first row "\x05hello" works because h is not a hexadecimal digit; a
        // word that starts with a to f would become part of the escape.
        std::string bytes;
    } const cases[] = {
        {"a handshake record of nonsense", std::string("\x16\x03\x01\x00\x05hello", 10)},
        {"a handshake record cut short", std::string("\x16\x03\x01\x40\x00", 5)},
        {"random bytes after the record type", std::string("\x16") + std::string(300, '\xA5')},
    };
    for (const Garbage& g : cases) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<struct sockaddr*>(&a), sizeof a), 0) << g.what;
        // The payloads are 10, 5 and 301 bytes, small enough to expect a single write to take them
        // whole.
        ASSERT_EQ(write(fd, g.bytes.data(), g.bytes.size()), static_cast<ssize_t>(g.bytes.size()));
        // The size picks out the record cut short, the only payload of 5 bytes. Closing the
        // sending half tells the listener that no more is coming, while the answer can still be
        // read. A new payload of 5 bytes would get the same treatment.
        if (g.bytes.size() == 5)
            shutdown(fd, SHUT_WR);  // the rest never comes
        // The queue manager answers with an alert at most, and ends the stream.
        char buf[256];
        ssize_t n;
        // The read blocks, so the test gets past this loop only when the queue manager ends the
        // stream. An orderly end (0) and a reset (-1) both finish it. The first byte of each piece
        // read is checked, so no plain answer passes unseen at its start.
        while ((n = read(fd, buf, sizeof buf)) > 0)
            EXPECT_EQ(buf[0], '\x15') << g.what;  // a TLS alert record
        close(fd);
    }
    EXPECT_TRUE(log_has("TLS handshake from 127.0.0.1 failed"));
    RunResult r = put("TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/key"});
    EXPECT_EQ(r.out, PUT_OK);
    EXPECT_EQ(r.status, 0);
}

// Uses the MQI directly, since one connection has to outlive two restarts of the queue manager.
// The first restart is followed by a non-persistent put, which succeeds, and the second by a
// persistent put, which is reported as interrupted.
TEST_F(Tls, ReconnectionRunsTheHandshakeAgain)
{
    // The test process is itself the client here, not a child started with run_options(), so this
    // comes before the first MQI call.
    qm.export_home();
    MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
    // The version must be raised from the default, or the certificate label set below would not
    // count as part of the structure.
    cd.Version = MQCD_VERSION_11;
    strncpy(cd.ChannelName, "TLS.REQ", sizeof cd.ChannelName);
    std::string cn = conname();
    memcpy(cd.ConnectionName, cn.data(), cn.size());
    memcpy(cd.SSLCipherSpec, "ANY_TLS13", 9);
    memcpy(cd.CertificateLabel, "alice", 5);
    MQSCO sco = {MQSCO_DEFAULT};
    sco.Version = MQSCO_VERSION_5;
    std::string stem = dir + "/key";
    memcpy(sco.KeyRepository, stem.data(), stem.size());
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Version = MQCNO_VERSION_4;
    // Without this option the broken connection would be reported to the caller, and the puts
    // after the restarts could not go on with the same handles.
    cno.Options = MQCNO_RECONNECT;
    // cno holds only pointers to cd and sco, so both are kept in scope to the end of the test.
    cno.ClientConnPtr = &cd;
    cno.SSLConfigPtr = &sco;
    MQHCONN hc = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQCONNX(name, &cno, &hc, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQOD od = {MQOD_DEFAULT};
    strncpy(od.ObjectName, "Q1", sizeof od.ObjectName);
    MQHOBJ ho = MQHO_UNUSABLE_HOBJ;
    MQOPEN(hc, &od, MQOO_OUTPUT, &ho, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    char data[] = "x";
    MQPUT(hc, ho, &md, &pmo, 1, data, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // The channel's status shows what the handshake settled.
    RunResult chs;
    // Has to run while the connection is open, because channel status describes active channels.
    ASSERT_EQ(run_program(qm.bin("admprobe"), {"chs", "-qm", "QM1", "-c", "TLS.REQ"}, qm.run_options(), &chs), 0);
    // SSLCERTI is the issuer of the client's certificate and SSLPEER its subject. The cipher is
    // matched by its prefix only, as ANY_TLS13 leaves the choice among the TLS 1.3 suites to the
    // handshake.
    EXPECT_NE(chs.out.find("SECPROT(TLSV13)"), std::string::npos) << chs.out;
    EXPECT_NE(chs.out.find("SSLCERTI(CN=Test CA,O=Stand-in)"), std::string::npos) << chs.out;
    EXPECT_NE(chs.out.find("SSLPEER(CN=alice,O=Stand-in)"), std::string::npos) << chs.out;
    EXPECT_NE(chs.out.find("SSLCIPH(TLS_AES_"), std::string::npos) << chs.out;
    // The queue manager ends and comes back: the client reconnects over a new TLS stream
    // (the channel admits nothing else) and the put after it succeeds.
    ASSERT_GE(qm.stop_reconnect(), 0);
    ASSERT_EQ(qm.start(), 0) << qm.error();
    // A fresh descriptor for each put: MQPUT writes the generated message identifier and other
    // output back into the one it is given, and reusing it would repeat that identifier.
    MQMD md2 = {MQMD_DEFAULT};
    MQPUT(hc, ho, &md2, &pmo, 1, data, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    // The put that found the connection broken was sent again after the reconnection (the
    // non-persistent message of before the restart is gone).
    EXPECT_EQ(depth(), 1);
    // A persistent put cannot be sent again blindly: its outcome is unknown to the caller.
    ASSERT_GE(qm.stop_reconnect(), 0);
    ASSERT_EQ(qm.start(), 0) << qm.error();
    MQMD md3 = {MQMD_DEFAULT};
    // The only difference from the put after the first restart, and so the cause of the different
    // result.
    md3.Persistence = MQPER_PERSISTENT;
    MQPUT(hc, ho, &md3, &pmo, 1, data, &cc, &rc);
    EXPECT_EQ(rc, MQRC_CALL_INTERRUPTED);
    // The message left from the first restart was non-persistent and did not survive the second,
    // and the interrupted put left nothing: 0, where a silent resend would give 1.
    EXPECT_EQ(depth(), 0);
    // Succeeds although the last put failed, so the handle is still a good connection after the
    // interruption.
    MQDISC(&hc, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    // Both queue managers' lives saw a TLS connection on the channel.
    std::string log = qm.log();
    // Looks for the line twice, the second time from one character after the first hit, so that a
    // single line cannot be counted for both.
    size_t first = log.find("on channel 'TLS.REQ'");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("on channel 'TLS.REQ'", first + 1), std::string::npos);
}

// The same fixture with no key repository on the queue manager's side. The client's repositories
// and the channels are still made, so only the queue manager can be the cause of a refusal.
class TlsWithoutRepository : public Tls {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which reads it when it decides whether to write the
        // repository.
        withQmRepository = 0;
        Tls::SetUp();
    }
};

// A missing repository does not keep the queue manager from starting: the refusal comes at the
// handshake, and a channel without SSLCIPH goes on working.
TEST_F(TlsWithoutRepository, HandshakeRefusedAndLogged)
{
    RunResult r = put("TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/key"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure(MQRC_SSL_INITIALIZATION_ERROR));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(log_has("TLS handshake from 127.0.0.1 refused: key repository "));
    // A plain channel is not affected.
    r = put("SYSTEM.DEF.SVRCONN", {});
    EXPECT_EQ(r.out, PUT_OK);
}

}  // namespace

namespace {

// Replaces the repository under a running queue manager and uses the peer name the client asks for
// to see which certificate is presented: the old one before the refresh, the new one after it.
TEST_F(Tls, RefreshSecurityReadsTheRepositoryAgain)
{
    // Demands the new subject, so the same arguments fail while the old certificate is in use and
    // pass once the new one is.
    const std::vector<std::string> toNew = {"-cs", "ANY_TLS12", "-kr", dir + "/key", "-er", "CN=QM1.NEW"};
    // A put with no peer name first, so that the old certificate has been used before the files
    // change.
    RunResult r = put("TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/key"});
    EXPECT_EQ(r.out, PUT_OK);
    // A new certificate in the repository is presented only after REFRESH SECURITY TYPE(SSL).
    ASSERT_EQ(pki_issue(pkis().ca, "qm.new", "O=Stand-in,CN=QM1.NEW"), 0);
    // The label stays the same while the certificate and the password both change, so the refresh
    // has to read the stash again as well as the store.
    ASSERT_EQ(pki_write_p12(pkis().ca, qm.home() + "/QM1/ssl/key", "qm-Pass2", {{"qm.new", "ibmwebspheremqqm1"}},
                            {pkis().ca}, 1),
              0);
    // The mismatch shows that the handshake itself succeeded, but with the old certificate CN=QM1.
    r = put("TLS.OPT", toNew);
    EXPECT_EQ(r.err, failure(MQRC_SSL_PEER_NAME_MISMATCH));
    RunOptions opts = qm.run_options();
    // Run directly and not through mqsc(), because the full report is compared. The third command
    // is wrong on purpose, which gives the count of 2 succeeded and 1 failed.
    opts.input = "REFRESH SECURITY TYPE(SSL)\nREFRESH SECURITY(*) TYPE(CONNAUTH)\nREFRESH SECURITY TYPE(TLS)\n";
    run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, opts, &r);
    EXPECT_EQ(r.out, "     1 : REFRESH SECURITY TYPE(SSL)\n"
                     "QMS1014I: Security of type SSL refreshed.\n"
                     "     2 : REFRESH SECURITY(*) TYPE(CONNAUTH)\n"
                     "QMS1014I: Security of type CONNAUTH refreshed.\n"
                     "     3 : REFRESH SECURITY TYPE(TLS)\n"
                     "QMS9004E: Value 'TLS' is not valid for TYPE.\n"
                     "QMS0001I: 3 commands read, 2 succeeded, 1 failed.\n");
    r = put("TLS.OPT", toNew);
    EXPECT_EQ(r.out, PUT_OK);
    EXPECT_EQ(r.err, "");
    // A queue manager certificate label that is not in the repository refuses every handshake.
    mqsc("ALTER QMGR CERTLABL('no.such.label')\n");
    r = put("TLS.OPT", toNew);
    EXPECT_EQ(r.err, failure(MQRC_SSL_INITIALIZATION_ERROR));
    EXPECT_TRUE(log_has("no personal certificate with label 'no.such.label'"));
}

}  // namespace

namespace {

// Starts QM1 on a free port; opts runs the setup script with this build's programs on PATH.
void start_for_setup_script(QmFixture* qm, int* port, RunOptions* opts)
{
    *port = QmFixture::free_port();
    // A failed assertion leaves only this function, so the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(qm->create("QM1", 0, *port), 0) << qm->error();
    ASSERT_EQ(qm->start(), 0) << qm->error();
    *opts = qm->run_options();
    // getenv gives null when PATH is not set, and building a string from null is undefined; hence
    // the fallback to the usual system directories.
    const char* path = getenv("PATH");
    opts->env.push_back(std::string("PATH=") + MQ_TEST_BIN_DIR + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
}

// Runs the script as an administrator would and then connects with what it made, once with TLS and
// once without. Each case has a new queue manager, so nothing the script defined for RSA keys is
// left when it runs with --ec.
TEST(TlsSetupScript, MakesBothRepositoriesAndAChannelThatWorks)
{
    struct Case {
        const char* option;       // "" : RSA keys
        const char* cipherSpec;   // what the client asks for
    } const cases[] = {
        {"", "ANY_TLS12_OR_HIGHER"},
        {"", "ECDHE_RSA_AES_128_GCM_SHA256"},
        {"--ec", "ECDHE_ECDSA_AES_128_GCM_SHA256"},
        {"--ec", "ANY_TLS13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.cipherSpec);
        QmFixture qm;
        int port = 0;
        RunOptions opts;
        ASSERT_NO_FATAL_FAILURE(start_for_setup_script(&qm, &port, &opts));
        const std::string dir = qm.home() + "/tls";
        std::vector<std::string> args = {"QM1", dir};
        // The option goes in front of the positional arguments: {"--ec", "QM1", dir}. An empty
        // option is left out altogether, since an empty argument would still count as one.
        if (*c.option != '\0')
            args.insert(args.begin(), c.option);
        RunResult r;
        ASSERT_EQ(run_program(std::string(MQ_TEST_SOURCE_DIR) + "/scripts/tls-setup.sh", args, opts, &r), 0);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("channel TLS.SVRCONN defined on QM1"), std::string::npos) << r.out;
        // The two stashes and the authority's private key must be for their owner only. This is
        // more than tidiness: a client refuses a stash that others may read.
        for (const std::string& f : {qm.home() + "/QM1/ssl/key.sth", dir + "/client/key.sth", dir + "/ca/ca.key"}) {
            struct stat st;
            ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
            // The mask drops the file type bits, which st_mode holds along with the permissions.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
        }
        opts.unset = {"MQSSLKEYR", "MQCERTLABL", "MQKEYRPWD", "MQCLNTCF"};
        const std::string cn = "127.0.0.1(" + std::to_string(port) + ")";
        // MQCD version 7 is enough here because no label is asked for: the client has to find its
        // certificate in the new repository by the default label.
        ASSERT_EQ(run_program(qm.bin("msgprobe"),
                              {"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-m", "hello", "-x", cn, "-ch",
                               "TLS.SVRCONN", "-cs", c.cipherSpec, "-kr", dir + "/client/key", "MQCNO_VERSION_4",
                               "MQCD_VERSION_7"},
                              opts, &r),
                  0);
        // put() is not used in this test, so the masking it would do is done here.
        EXPECT_EQ(mask_elapsed(mask_log_stamps(r.out)), PUT_OK);
        EXPECT_EQ(r.err, "");
        // Without TLS the channel is closed to the client.
        ASSERT_EQ(run_program(qm.bin("msgprobe"),
                              {"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-m", "hello", "-x", cn, "-ch",
                               "TLS.SVRCONN"},
                              opts, &r),
                  0);
        // The same reason a plain client gets on TLS.OPT: the connection is turned away for not
        // starting TLS.
        EXPECT_EQ(r.err, failure(MQRC_Q_MGR_NOT_AVAILABLE));
    }
    // An ECDSA CipherSpec cannot be had from RSA certificates: the handshake fails.
    QmFixture qm;
    int port = 0;
    RunOptions opts;
    ASSERT_NO_FATAL_FAILURE(start_for_setup_script(&qm, &port, &opts));
    const std::string dir = qm.home() + "/tls";
    RunResult r;
    // Without --ec the script makes RSA keys, which is what the last check needs.
    ASSERT_EQ(run_program(std::string(MQ_TEST_SOURCE_DIR) + "/scripts/tls-setup.sh", {"QM1", dir}, opts, &r), 0);
    opts.unset = {"MQSSLKEYR", "MQCERTLABL", "MQKEYRPWD", "MQCLNTCF"};
    ASSERT_EQ(run_program(qm.bin("msgprobe"),
                          {"-qm", "QM1", "-q", "SYSTEM.DEFAULT.LOCAL.QUEUE", "-m", "hello", "-x",
                           "127.0.0.1(" + std::to_string(port) + ")", "-ch", "TLS.SVRCONN", "-cs",
                           "ECDHE_ECDSA_AES_128_GCM_SHA256", "-kr", dir + "/client/key", "MQCNO_VERSION_4",
                           "MQCD_VERSION_7"},
                          opts, &r),
              0);
    // The suite has the server prove itself with an ECDSA signature, which an RSA key cannot make,
    // so the two ends find no cipher to agree on.
    EXPECT_EQ(r.err, failure(MQRC_SSL_INITIALIZATION_ERROR));
}

}  // namespace

namespace {

// Waits until a responder's log says it accepts connections (10 s at most). (A connection
// made only to find out would be one it has to serve.) Returns 1 or 0.
int wait_responder(const std::string& logPath)
{
    // The same 500 rounds of 20 ms as log_has(). The file is opened anew in each round; while it
    // does not exist yet the text is just empty and the wait goes on.
    for (int i = 0; i < 500; i++) {
        std::ifstream in(logPath);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("waiting for OCSP client connections") != std::string::npos)
            return 1;
        usleep(20000);
    }
    return 0;
}

// The client asks real responders about the queue manager's certificate. The order matters:
// authority files and index files first, then the responders that read them, then the wait, and
// only then the connections.
TEST_F(Tls, OcspRespondersDecide)
{
    // Two responders of the authority (openssl ocsp): one knows the queue manager's
    // certificate as valid, the other as revoked.
    const std::string caCert = dir + "/ca.crt", caKey = dir + "/ca.key";
    // The responders sign their answers with the authority's own key, so they need it as a file
    // beside the certificate.
    ASSERT_EQ(pki_write_ca(pkis().ca, caCert, caKey), 0);
    const std::string serial = pki_serial(pkis().ca, "qm"), subject = pki_subject(pkis().ca, "qm");
    ASSERT_FALSE(serial.empty());
    // One line of openssl's certificate index, with tabs between the fields: state, expiry,
    // revocation time, serial, file name, subject. V is valid, and its revocation time stays
    // empty, but the tab must remain or the later fields would shift. R in the other file means
    // revoked.
    std::ofstream(dir + "/good.txt") << "V\t301231235959Z\t\t" << serial << "\tunknown\t" << subject << "\n";
    std::ofstream(dir + "/revoked.txt") << "R\t301231235959Z\t240101000000Z\t" << serial << "\tunknown\t" << subject
                                        << "\n";
    int goodPort = QmFixture::free_port(), revokedPort = QmFixture::free_port();
    RunOptions opts = qm.run_options();
    pid_t good = spawn_program("/usr/bin/openssl",
                               {"ocsp", "-index", dir + "/good.txt", "-port", std::to_string(goodPort), "-rsigner",
                                caCert, "-rkey", caKey, "-CA", caCert, "-nmin", "5"},
                               opts, dir + "/good.log");
    pid_t revoked = spawn_program("/usr/bin/openssl",
                                  {"ocsp", "-index", dir + "/revoked.txt", "-port", std::to_string(revokedPort),
                                   "-rsigner", caCert, "-rkey", caKey, "-CA", caCert, "-nmin", "5"},
                                  opts, dir + "/revoked.log");
    ASSERT_GT(good, 0);
    ASSERT_GT(revoked, 0);
    // A client that came too early would find the port closed and take the responder for one that
    // cannot be reached, which would spoil the result of every row.
    ASSERT_TRUE(wait_responder(dir + "/good.log"));
    ASSERT_TRUE(wait_responder(dir + "/revoked.log"));
    const std::string goodUrl = "http://127.0.0.1:" + std::to_string(goodPort) + "/";
    const std::string revokedUrl = "http://127.0.0.1:" + std::to_string(revokedPort) + "/";
    const std::string dead = "http://127.0.0.1:" + std::to_string(QmFixture::free_port()) + "/";
    struct Case {
        const char* what;
        // One URL or several with commas between them, tried in the order given until one answers.
        // In "dead,revoked,good" the second answers, so the good one cannot rescue the connection.
        std::string urls;
        int reason;
    } const cases[] = {
        {"valid", goodUrl, 0},
        {"revoked", revokedUrl, MQRC_SSL_CERTIFICATE_REVOKED},
        {"the first responder that answers decides", dead + "," + goodUrl, 0},
        {"... also when it says revoked", dead + "," + revokedUrl + "," + goodUrl, MQRC_SSL_CERTIFICATE_REVOKED},
    };
    for (const Case& c : cases) {
        RunResult r = put("TLS.OPT", {"-cs", "ANY_TLS12", "-kr", dir + "/key", "-ru", c.urls, "MQAIT_OCSP",
                                      "MQAIR_VERSION_2"});
        EXPECT_EQ(r.out, c.reason == 0 ? PUT_OK : "") << c.what;
        EXPECT_EQ(r.err, c.reason == 0 ? "" : failure(c.reason)) << c.what;
    }
    // The responders do not end by themselves. They are told to stop first and then waited for, so
    // that no child process is left over.
    kill(good, SIGTERM);
    kill(revoked, SIGTERM);
    wait_program(good, 0);
    wait_program(revoked, 0);
}

// Here the application gives no authentication record: the responder's address is in the
// certificate. The same connection is made twice, with the check and with it switched off, so the
// second result shows that revocation was the only obstacle.
TEST_F(Tls, TheCertificatesOwnResponderUnlessOcspCheckExtensionsIsNo)
{
    // A queue manager certificate that names its responder, which knows it as revoked.
    const std::string caCert = dir + "/ca.crt", caKey = dir + "/ca.key";
    ASSERT_EQ(pki_write_ca(pkis().ca, caCert, caKey), 0);
    // The port has to be known before the certificate is issued, because the URL becomes part of
    // what is signed.
    int ocspPort = QmFixture::free_port();
    ASSERT_EQ(pki_issue(pkis().ca, "qm.aia", "O=Stand-in,CN=QM1", "http://127.0.0.1:" + std::to_string(ocspPort) + "/"),
              0);
    std::ofstream(dir + "/index.txt") << "R\t301231235959Z\t240101000000Z\t" << pki_serial(pkis().ca, "qm.aia")
                                      << "\tunknown\t" << pki_subject(pkis().ca, "qm.aia") << "\n";
    pid_t responder = spawn_program("/usr/bin/openssl",
                                    {"ocsp", "-index", dir + "/index.txt", "-port", std::to_string(ocspPort), "-rsigner",
                                     caCert, "-rkey", caKey, "-CA", caCert, "-nmin", "5"},
                                    qm.run_options(), dir + "/responder.log");
    ASSERT_GT(responder, 0);
    ASSERT_TRUE(wait_responder(dir + "/responder.log"));
    // Put in place under the default label, so that the channels without a CERTLABL of their own
    // present it.
    ASSERT_EQ(pki_write_p12(pkis().ca, qm.home() + "/QM1/ssl/key", "qm-Pass1", {{"qm.aia", "ibmwebspheremqqm1"}},
                            {pkis().ca}, 1),
              0);
    // The queue manager is already running and goes on with the certificate it has until it is
    // told to read the repository again.
    mqsc("REFRESH SECURITY TYPE(SSL)\n");
    std::ofstream(dir + "/noext.ini") << "SSL:\n  OCSPCheckExtensions=NO\n";
    const std::vector<std::string> tls = {"-cs", "ANY_TLS12", "-kr", dir + "/key"};
    // No -ru here, so the refusal can come only from the responder named in the certificate.
    RunResult r = put("TLS.OPT", tls);
    EXPECT_EQ(r.err, failure(MQRC_SSL_CERTIFICATE_REVOKED));
    r = put("TLS.OPT", tls, {"MQCLNTCF=" + dir + "/noext.ini"});
    EXPECT_EQ(r.out, PUT_OK);
    EXPECT_EQ(r.err, "");
    kill(responder, SIGTERM);
    wait_program(responder, 0);
}

}  // namespace

namespace {

// The same TLS choices made through another client program. Its label option is -lb and not -cl,
// and it logs on with a user and password, so the password has to be set before the first
// connection.
TEST_F(Tls, AdmprobecTlsOptions)
{
    RunOptions opts = qm.run_options();
    // Read by the passwd command because of --stdin. It must be cleared again before opts is used
    // for the pings.
    opts.input = "adm1n\n";
    RunResult r;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"passwd", "QM1", "admin", "--stdin"}, opts, &r), 0);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string key = dir + "/key";
    struct Case {
        const char* what;
        std::string channel;
        std::vector<std::string> tls;
        // In the first row the peer name CN=QM1,C=GB leaves out O and OU and still matches: only
        // the attributes that are named are compared.
        int reason;  // 0: the ping succeeds
    } const cases[] = {
        {"all of them", "TLS.PEER", {"-cs", "TLS_AES_256_GCM_SHA384", "-kr", key, "-lb", "alice", "-er", "CN=QM1,C=GB"},
         0},
        {"TLS 1.2 with the default label", "TLS.REQ", {"-cs", "ECDHE_RSA_AES_128_GCM_SHA256", "-kr", key}, 0},
        {"a label SSLPEER refuses", "TLS.PEER", {"-cs", "ANY_TLS13", "-kr", key, "-lb", "bob"},
         MQRC_SSL_INITIALIZATION_ERROR},
        {"another queue manager's name", "TLS.REQ", {"-cs", "ANY_TLS13", "-kr", key, "-er", "CN=QM2"},
         MQRC_SSL_PEER_NAME_MISMATCH},
        {"no such repository", "TLS.REQ", {"-cs", "ANY_TLS13", "-kr", dir + "/nothing"}, MQRC_KEY_REPOSITORY_ERROR},
        {"no CipherSpec", "TLS.REQ", {"-kr", key}, MQRC_Q_MGR_NOT_AVAILABLE},
    };
    opts.input.clear();
    opts.unset = {"MQSSLKEYR", "MQCERTLABL", "MQKEYRPWD", "MQCLNTCF"};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"pngm", "-qm", "QM1", "-x", conname(), "-ch", c.channel,
                                         "-cu", "admin", "-cp", "adm1n"};
        args.insert(args.end(), c.tls.begin(), c.tls.end());
        ASSERT_EQ(run_program(qm.bin("admprobec"), args, opts, &r), 0);
        // Unlike msgprobe, this program reports a failed connect on standard output, so the error
        // stream must be empty in both outcomes.
        const std::string fail = "MQ connect fail. QMgr=[QM1] Channel=[" + c.channel + "] Connection=[" + conname() +
                                 "] CompCode=[2], ReasonCode=[" + std::to_string(c.reason) + "]\n\n";
        EXPECT_EQ(r.out, c.reason == 0 ? "Ping Queue Manager Success. Queue Manager : QM1\n" : fail) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        // A failure ends with 255 here, where msgprobe ends with 1.
        EXPECT_EQ(r.status, c.reason == 0 ? 0 : 255) << c.what;
    }
}

}  // namespace
