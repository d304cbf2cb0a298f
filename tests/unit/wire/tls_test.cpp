// TLS pieces without a queue manager: CipherSpec names, SSLPEER patterns, key repositories and
// their stash files, and handshakes between two ends of a socket pair.
#include "qmgr/wire/conname.h"
#include "qmgr/wire/tls.h"
#include "tests/support/tls_pki.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Each row pairs a CipherSpec with a negotiated protocol and suite. Both must fit:
// TLS_AES_256_GCM_SHA384 names a TLS 1.3 suite, so the TLS 1.2 suite AES256-GCM-SHA384 is refused
// despite the similar name.
TEST(TlsCipherSpec, NamesAndWhatTheyAccept)
{
    struct Case {
        const char* cipherSpec;
        int protocol;
        const char* cipher;
        // Compared with the exact return value, so an accepting result has to be 1, not merely
        // non-zero.
        int accepts;
    } const cases[] = {
        {"TLS_RSA_WITH_AES_128_CBC_SHA256", TLS1_2_VERSION, "AES128-SHA256", 1},
        {"TLS_RSA_WITH_AES_128_CBC_SHA256", TLS1_2_VERSION, "AES256-SHA256", 0},
        {"TLS_RSA_WITH_AES_256_GCM_SHA384", TLS1_2_VERSION, "AES256-GCM-SHA384", 1},
        {"ECDHE_RSA_AES_128_GCM_SHA256", TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", 1},
        {"ECDHE_RSA_AES_256_GCM_SHA384", TLS1_3_VERSION, "TLS_AES_256_GCM_SHA384", 0},
        {"TLS_AES_128_GCM_SHA256", TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", 1},
        {"TLS_AES_128_GCM_SHA256", TLS1_3_VERSION, "TLS_AES_256_GCM_SHA384", 0},
        {"TLS_AES_256_GCM_SHA384", TLS1_2_VERSION, "AES256-GCM-SHA384", 0},
        {"ANY_TLS12", TLS1_2_VERSION, "AES128-SHA256", 1},
        {"ANY_TLS12", TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", 0},
        {"ANY_TLS12_OR_HIGHER", TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", 1},
        {"ANY_TLS12_OR_HIGHER", TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", 1},
        {"ANY_TLS13", TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", 0},
        {"ANY_TLS13", TLS1_3_VERSION, "TLS_CHACHA20_POLY1305_SHA256", 1},
        {"ANY_TLS13_OR_HIGHER", TLS1_3_VERSION, "TLS_AES_256_GCM_SHA384", 1},
        {"ANY", TLS1_2_VERSION, "AES128-GCM-SHA256", 1},
    };
    for (const Case& c : cases) {
        const WireCipherSpec* s = wire_tls_cipher_find(c.cipherSpec);
        ASSERT_NE(s, nullptr) << c.cipherSpec;
        EXPECT_EQ(wire_tls_cipher_accepts(s, c.protocol, c.cipher), c.accepts) << c.cipherSpec << " " << c.cipher;
    }
    // Lookup is case-sensitive: the lower-case spelling of TLS_AES_128_GCM_SHA256, which the table
    // above finds, gives null here. An unknown name has no fallback to one of the ANY specs.
    for (const char* unknown : {"", "tls_aes_128_gcm_sha256", "TLS_RSA_WITH_RC4_128_SHA", "NULL_SHA", "ANY_TLS14"})
        EXPECT_EQ(wire_tls_cipher_find(unknown), nullptr) << unknown;
}

// Channel names as the server name a TLS client sends, and back (IBM's mapping).
TEST(TlsServerName, ChannelNamesBothWays)
{
    // Upper-case letters are sent in lower case and digits as they are; other bytes become two hex
    // digits and a dash. In TO.QMGR1 the dot is 0x2e, giving to2e-qmgr1, while a lower-case t is
    // 0x74 and becomes 74-, so the two cases stay distinct.
    struct Case {
        const char* channel;
        const char* serverName;
    } const cases[] = {
        {"TO.QMGR1", "to2e-qmgr1.chl.mq.ibm.com"},
        {"to.qmgr1", "74-6f-2e-71-6d-67-72-1.chl.mq.ibm.com"},
        {"A%B-C/D_E", "a25-b2d-c2f-d5f-e.chl.mq.ibm.com"},
        {"QA.QB", "qa2e-qb.chl.mq.ibm.com"},
        {"AB\xbc", "abbc-.chl.mq.ibm.com"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wire_tls_channel_sni(c.channel), c.serverName) << c.channel;
        std::string back;
        // Decoding the name just checked must restore the channel byte for byte, including the
        // non-ASCII 0xbc, which travels as bc-.
        EXPECT_EQ(wire_tls_sni_channel(c.serverName, &back), 0) << c.serverName;
        EXPECT_EQ(back, c.channel) << c.serverName;
    }
    // Names that are no channel's.
    for (const char* name : {"qm1.example.com", ".chl.mq.ibm.com", "a.b.chl.mq.ibm.com", "Q_M.chl.mq.ibm.com",
                             "abcdefghijklmnopqrstu.chl.mq.ibm.com"}) {
        std::string back;
        // In order: a foreign suffix, nothing before the suffix, a raw dot, a raw underscore that
        // should have been hex, and 21 letters where a channel name holds 20. The result is 1, not
        // 0, so a caller can tell these from a decoded channel.
        EXPECT_EQ(wire_tls_sni_channel(name, &back), 1) << name;
    }
}

TEST(TlsPeerName, PatternsAgainstNames)
{
    const std::string dn = "CN=QM1,OU=MQ,OU=Finance,O=Stand-in,L=Leeds,C=GB";
    struct Case {
        const char* pattern;
        // 0 is a match, 1 a well-formed pattern that does not match, 2 a pattern that cannot be
        // parsed. Keeping 1 and 2 apart lets a caller tell a refused peer from a bad setting.
        int result;
    } const cases[] = {
        {"CN=QM1", 0},
        {"cn = qm1 , o = STAND-IN", 0},
        {"CN=QM*", 0},
        {"CN=*1", 0},
        {"CN=*M*", 0},
        {"CN=*", 0},
        {"CN=QM2", 1},
        {"CN=QM", 1},
        {"OU=MQ,OU=Finance", 0},
        {"OU=Finance", 1},            // the first OU of the name is MQ
        {"OU=MQ,OU=Finance,OU=X", 1}, // the name has two OUs only
        {"CN=QM1;C=GB", 0},
        {"SP=Yorkshire", 1},          // an attribute the name does not have
        {"L=\"Leeds\"", 0},
        {"CN=Q*1", 2},                // '*' only at the ends
        {"XX=QM1", 2},
        {"CN", 2},
        {"CN=", 2},
        {"CN=QM1,", 2},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire_tls_dn_match(c.pattern, dn), c.result) << c.pattern;
    // Escaped separators in a name are part of its value.
    EXPECT_EQ(wire_tls_dn_match("O=Smith\\, Jones*", "CN=A,O=Smith\\, Jones Ltd"), 0);
}

TEST(TlsClientIni, TheSslStanza)
{
    WireClientIni ini;
    // Covers the parsing rules in one text: keys match in any case and with spaces around the
    // equals sign, a value may contain a space, and a semicolon starts a comment, so pw;comment
    // yields pw. The SSLKeyRepository under TCP must not replace the one under SSL.
    wire_parse_client_ini("CHANNELS:\n  DefRecon=YES\nSSL:\n  SSLKeyRepository=/keys/Client Key\n"
                          "  certificatelabel = Alice.Label\n  SSLKeyRepositoryPassword=pw;comment\n"
                          "  OCSPCheckExtensions=no\n  OCSPAuthentication=Warn\nTCP:\n  SSLKeyRepository=/other\n",
                          &ini);
    EXPECT_EQ(ini.ssl.keyRepository, "/keys/Client Key");
    EXPECT_EQ(ini.ssl.certificateLabel, "Alice.Label");
    EXPECT_EQ(ini.ssl.keyRepositoryPassword, "pw");
    EXPECT_EQ(ini.ssl.ocspCheckExtensions, 0);
    EXPECT_EQ(ini.ssl.ocspAuthentication, 1);
    EXPECT_EQ(ini.defRecon, 1);  // MQRCN_YES: the other stanza is still read
    // Values that are not IBM's keep the defaults.
    wire_parse_client_ini("SSL:\nOCSPCheckExtensions=MAYBE\nOCSPAuthentication=NEVER\n", &ini);
    // The same object is parsed into again. It held 0 and 1 from the first text, so getting -1
    // shows both that the bad values are ignored and that a parse starts from the defaults rather
    // than from earlier results.
    EXPECT_EQ(ini.ssl.ocspCheckExtensions, -1);
    EXPECT_EQ(ini.ssl.ocspAuthentication, -1);
    EXPECT_EQ(ini.ssl.keyRepository, "");
}

// Gives each test a fresh directory and two unrelated authorities, so one test can use
// certificates that chain to a trusted root and others that do not.
class TlsRepo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // string, and dir is copied from it only after the call.
        std::string tmpl = (std::filesystem::temp_directory_path() / "tls_unit_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        ca = pki_new("Unit CA");
        other = pki_new("Other CA");
        ASSERT_NE(ca, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(pki_issue(ca, "qm", "C=GB,O=Stand-in,OU=QMGR,CN=QM1"), 0);
        ASSERT_EQ(pki_issue(ca, "alice", "O=Stand-in,CN=alice"), 0);
        ASSERT_EQ(pki_issue(ca, "bob", "O=Stand-in,CN=bob"), 0);
        // Issued by the other authority, so a repository trusting only Unit CA cannot verify it.
        ASSERT_EQ(pki_issue(other, "mallory", "O=Stand-in,CN=mallory"), 0);
    }
    void TearDown() override
    {
        pki_free(ca);
        pki_free(other);
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // Loads a repository by its name inside the test directory. An empty pass leaves the password
    // to the stash file.
    int load(const std::string& name, const std::string& pass, WireTlsRepo** repo)
    {
        std::string err;
        int rc = wire_tls_repo_load(dir + "/" + name, pass, repo, &err);
        // Checked on successful and failed loads alike, so any test using this helper also guards
        // against the password leaking into an error text.
        EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;  // never the password
        return rc;
    }
    std::string dir;
    TestPki* ca = nullptr;
    TestPki* other = nullptr;
};

// The steps depend on their order: the key file stays the same while its stash is first good, then
// readable by the group, then deleted, then rewritten with a wrong password.
TEST_F(TlsRepo, StemsFilesStashesAndPasswords)
{
    ASSERT_EQ(pki_write_p12(ca, dir + "/key", "s3cret", {{"qm", "ibmwebspheremqqm1"}}, {ca}, 1), 0);
    WireTlsRepo* repo = nullptr;
    ASSERT_EQ(load("key", "", &repo), WIRE_TLS_REPO_OK);  // the stem, the stash
    EXPECT_EQ(wire_tls_repo_has_label(repo, "ibmwebspheremqqm1"), 1);
    // Labels are compared with case, unlike attribute values in a peer name pattern.
    EXPECT_EQ(wire_tls_repo_has_label(repo, "ibmwebspheremqQM1"), 0);
    // The next load overwrites repo, so the current one is released first.
    wire_tls_repo_free(repo);
    ASSERT_EQ(load("key.p12", "s3cret", &repo), WIRE_TLS_REPO_OK);
    wire_tls_repo_free(repo);
    EXPECT_EQ(load("key.p12", "wrong", &repo), WIRE_TLS_REPO_BAD);
    EXPECT_EQ(load("nokey", "", &repo), WIRE_TLS_REPO_MISSING);
    std::ofstream(dir + "/cms.kdb") << "not readable here";
    // The file exists, yet a .kdb is reported as missing rather than bad, unlike the junk .p12
    // further down.
    EXPECT_EQ(load("cms.kdb", "x", &repo), WIRE_TLS_REPO_MISSING);
    // A stash others may read is not used, nor one that is missing.
    chmod((dir + "/key.sth").c_str(), 0640);
    EXPECT_EQ(load("key", "", &repo), WIRE_TLS_REPO_STASH);
    unlink((dir + "/key.sth").c_str());
    EXPECT_EQ(load("key", "", &repo), WIRE_TLS_REPO_STASH);
    // A stash with the wrong password.
    std::ofstream(dir + "/key.sth") << "wrong\n";
    // A newly created file takes its mode from the umask and may be readable by others. Without
    // 0600 the load could stop at the permission check and return STASH, and the wrong password
    // would not be tried.
    chmod((dir + "/key.sth").c_str(), 0600);
    EXPECT_EQ(load("key", "", &repo), WIRE_TLS_REPO_BAD);
    // Garbage in a PKCS#12 file.
    std::ofstream(dir + "/junk.p12") << "junk";
    EXPECT_EQ(load("junk.p12", "x", &repo), WIRE_TLS_REPO_BAD);
    // The last successful load left a pointer that has since been freed, so null here proves that
    // a failing load clears the output instead of leaving it dangling.
    EXPECT_EQ(repo, nullptr);
}

TEST_F(TlsRepo, SeveralLabelsInPkcs12AndPem)
{
    ASSERT_EQ(pki_write_p12(ca, dir + "/multi", "s3cret", {{"alice", "alice.label"}, {"bob", "bob.label"}}, {ca}, 0),
              0);
    ASSERT_EQ(pki_write_pem(ca, dir + "/multi.pem", {{"alice", "alice.pem"}, {"bob", "bob.pem"}}, {ca}), 0);
    for (const char* name : {"multi.p12", "multi.pem"}) {
        WireTlsRepo* repo = nullptr;
        ASSERT_EQ(load(name, "s3cret", &repo), WIRE_TLS_REPO_OK) << name;
        // Skips the six characters of "multi." to leave p12 or pem, which selects the labels
        // written to that file.
        std::string ext = std::string(name).substr(6);
        EXPECT_EQ(wire_tls_repo_has_label(repo, ext == "p12" ? "alice.label" : "alice.pem"), 1) << name;
        EXPECT_EQ(wire_tls_repo_has_label(repo, ext == "p12" ? "bob.label" : "bob.pem"), 1) << name;
        EXPECT_EQ(wire_tls_repo_has_label(repo, "carol"), 0) << name;
        WireTlsConfig cfg;
        cfg.cipher = wire_tls_cipher_find("ANY_TLS12_OR_HIGHER");
        cfg.label = "carol";
        // Turns an absent label into an error when the context is made. The client in handshake()
        // leaves this unset and so may connect without a certificate.
        cfg.requireLabel = 1;
        WireTlsCtx* ctx = nullptr;
        std::string err;
        EXPECT_EQ(wire_tls_ctx_new(repo, cfg, &ctx, &err), WIRE_TLS_REPO_NO_LABEL) << name;
        wire_tls_repo_free(repo);
    }
}

// Runs a handshake between a server and a client context over a socket pair. Returns the
// client's result; *serverResult and the peers' views are filled.
struct Pair {
    int client = 0, server = 0;
    // Filled in only when both ends completed the handshake; otherwise they keep their defaults.
    WireTlsPeer clientSees, serverSees;
};

Pair handshake(WireTlsRepo* serverRepo, const std::string& serverLabel, WireTlsRepo* clientRepo,
               const std::string& clientLabel, const char* cipher)
{
    Pair p;
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // No cipher is set on the server's side, so the client's CipherSpec is what decides the
    // protocol and suite in these tests.
    WireTlsConfig sc;
    sc.server = 1;
    sc.label = serverLabel;
    sc.requireLabel = 1;
    WireTlsConfig cc;
    cc.cipher = wire_tls_cipher_find(cipher);
    cc.label = clientLabel;
    WireTlsCtx *sctx = nullptr, *cctx = nullptr;
    std::string err;
    EXPECT_EQ(wire_tls_ctx_new(serverRepo, sc, &sctx, &err), 0) << err;
    EXPECT_EQ(wire_tls_ctx_new(clientRepo, cc, &cctx, &err), 0) << err;
    WireTls *st = nullptr, *ct = nullptr;
    // Both ends must run at once, since each waits for the other's messages. The thread has its
    // own error string because err is in use by the client meanwhile.
    std::thread server([&] {
        std::string e;
        p.server = wire_tls_handshake(sctx, sv[0], 5, &st, &e);
        if (p.server != WIRE_TLS_OK)
            shutdown(sv[0], SHUT_RDWR);
    });
    p.client = wire_tls_handshake(cctx, sv[1], 5, &ct, &err);
    // A failed end shuts its socket down so that the other sees end of stream instead of waiting
    // on. The descriptor itself stays open until both ends are finished with it.
    if (p.client != WIRE_TLS_OK)
        shutdown(sv[1], SHUT_RDWR);
    // The server's result and st are written by the thread, so they may be read only after this
    // join.
    server.join();
    if (ct != nullptr && st != nullptr) {
        // One frame each way through the stream seam.
        const uint8_t hello[] = {'h', 'i'};
        EXPECT_EQ(wire_tls_stream(ct)->write_all(wire_tls_stream(ct), std::span<const uint8_t>(hello, 2)), WIRE_OK);
        char buf[2] = {0, 0};
        EXPECT_EQ(wire_tls_stream(st)->read(wire_tls_stream(st), buf, 2), 2);
        EXPECT_EQ(std::string(buf, 2), "hi");
        // The peer details are taken while the connections still exist; they are freed just below,
        // before the contexts and sockets they were built on.
        wire_tls_peer(ct, &p.clientSees);
        wire_tls_peer(st, &p.serverSees);
    }
    wire_tls_free(st);
    wire_tls_free(ct);
    wire_tls_ctx_free(sctx);
    wire_tls_ctx_free(cctx);
    close(sv[0]);
    close(sv[1]);
    return p;
}

TEST_F(TlsRepo, HandshakesAndWhatEachEndSees)
{
    ASSERT_EQ(pki_write_p12(ca, dir + "/qm", "s3cret", {{"qm", "ibmwebspheremqqm1"}}, {ca}, 1), 0);
    ASSERT_EQ(pki_write_p12(ca, dir + "/cl", "s3cret", {{"alice", "a"}, {"bob", "b"}}, {ca}, 1), 0);
    ASSERT_EQ(pki_write_p12(other, dir + "/stranger", "s3cret", {{"mallory", "m"}}, {other}, 1), 0);
    WireTlsRepo *qm = nullptr, *cl = nullptr, *stranger = nullptr;
    ASSERT_EQ(load("qm", "", &qm), 0);
    ASSERT_EQ(load("cl", "", &cl), 0);
    ASSERT_EQ(load("stranger", "", &stranger), 0);

    Pair p = handshake(qm, "ibmwebspheremqqm1", cl, "b", "TLS_RSA_WITH_AES_128_GCM_SHA256");
    EXPECT_EQ(p.client, WIRE_TLS_OK);
    // The certificate was issued with C first and CN last; the reported name runs the other way,
    // the order that the SSLPEER patterns are matched in.
    EXPECT_EQ(p.clientSees.subjectDn, "CN=QM1,OU=QMGR,O=Stand-in,C=GB");
    EXPECT_EQ(p.serverSees.hasCert, 1);
    EXPECT_EQ(p.serverSees.subjectDn, "CN=bob,O=Stand-in");  // the label chosen among two
    EXPECT_EQ(p.serverSees.protocol, TLS1_2_VERSION);
    EXPECT_EQ(p.serverSees.cipher, "AES128-GCM-SHA256");

    p = handshake(qm, "ibmwebspheremqqm1", cl, "", "TLS_AES_256_GCM_SHA384");
    EXPECT_EQ(p.client, WIRE_TLS_OK);
    EXPECT_EQ(p.serverSees.hasCert, 0);  // no label: no certificate
    EXPECT_EQ(p.serverSees.protocol, TLS1_3_VERSION);
    EXPECT_EQ(p.serverSees.cipher, "TLS_AES_256_GCM_SHA384");

    // A client that does not trust the queue manager's authority refuses its certificate.
    p = handshake(qm, "ibmwebspheremqqm1", stranger, "m", "ANY_TLS12");
    EXPECT_EQ(p.client, WIRE_TLS_FAILED);
    // Only failure is required, not a particular code: the server cannot complete without the
    // client's last message, but how it learns of the refusal may vary.
    EXPECT_NE(p.server, WIRE_TLS_OK);
    wire_tls_repo_free(qm);
    wire_tls_repo_free(cl);
    wire_tls_repo_free(stranger);
}

}  // namespace
