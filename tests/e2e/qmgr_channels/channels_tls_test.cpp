// Message channels over TLS between two real queue managers (each its own qmgrd and key
// repository): a sender/receiver pair delivering over each CipherSpec family (RSA and ECDSA
// certificates, a channel's own certificate label, SSLCAUTH and SSLPEER on both ends), the
// status both ends show, and every refusal with what each log says and the sender retrying.
#include "tests/e2e/qmgr_channels/channel_qm.h"
#include "tests/support/qm_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/tls_pki.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// One authority; QA and QB each have an RSA certificate under the default label and a second
// one (QA: another RSA one, QB: an ECDSA one); a stranger's certificate comes from another.
struct Pkis {
    TestPki* ca = nullptr;
};

Pkis& pkis()
{
    static Pkis p = [] {
        Pkis x;
        x.ca = pki_new("Test CA");
        pki_issue(x.ca, "qa", "O=Stand-in,OU=QMGR,CN=QA");
        pki_issue(x.ca, "qa2", "O=Stand-in,OU=QMGR,CN=QA2");
        pki_issue(x.ca, "qb", "O=Stand-in,OU=QMGR,CN=QB");
        pki_issue(x.ca, "qb-ec", "O=Stand-in,OU=ECDSA,CN=QB", "", 1);
        return x;
    }();
    return p;
}

void create_and_start(Qm* qm, const std::string& name, const std::vector<PkiLabel>& personal)
{
    qm->name = name;
    qm->port = QmFixture::free_port();
    ASSERT_EQ(qm->f.create(name, 0, qm->port), 0) << qm->f.error();
    std::string ssl = qm->f.home() + "/" + name + "/ssl";
    ASSERT_EQ(mkdir(ssl.c_str(), 0700), 0);
    ASSERT_EQ(pki_write_p12(pkis().ca, ssl + "/key", name + "-Secret9", personal, {pkis().ca}, 1), 0);
    ASSERT_EQ(qm->f.start(), 0) << qm->f.error();
}

// Whether a log has the text, waiting for it (for 15 s at most).
bool log_has(Qm& qm, const std::string& text)
{
    return eventually([&] { return qm.f.log().find(text) != std::string::npos; });
}

class ChannelsTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(pkis().ca, nullptr);
        create_and_start(&qa, "QA", {{"qa", "ibmwebspheremqqa"}, {"qa2", "qa-second"}});
        create_and_start(&qb, "QB", {{"qb", "ibmwebspheremqqb"}, {"qb-ec", "qb-ecdsa"}});
        mqsc(qb, "DEFINE QLOCAL(APP.Q)\n"
                 "DEFINE CHANNEL(QA.QB) CHLTYPE(RCVR) SSLCIPH(ANY_TLS12_OR_HIGHER)\n");
        mqsc(qa, "DEFINE QLOCAL(QB) USAGE(XMITQ)\n"
                 "DEFINE QREMOTE(TO.B) RNAME(APP.Q) RQMNAME(QB) XMITQ(QB)\n"
                 "DEFINE CHANNEL(QA.QB) CHLTYPE(SDR) CONNAME('127.0.0.1(" + std::to_string(qb.port) +
                     ")') XMITQ(QB) SHORTRTY(100) SHORTTMR(1) SSLCIPH(ANY_TLS12_OR_HIGHER)\n");
    }
    void TearDown() override
    {
        if (HasFailure())
            fprintf(stderr, "--- QA log ---\n%s--- QB log ---\n%s", qa.f.log().c_str(), qb.f.log().c_str());
    }
    // Stops the sender and waits until neither end runs.
    void stop_pair()
    {
        mqsc(qa, "STOP CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
        ASSERT_TRUE(eventually([&] { return no_status(qb, "QA.QB"); }));
    }
    Qm qa, qb;
};

TEST_F(ChannelsTls, PairsDeliverOverEachCipherSpecFamilyAndShowWhatTheyAgreed)
{
    struct Case {
        const char* what;
        std::string sdr, rcvr;      // ALTER CHANNEL attributes of each end
        std::string qbLabel;        // QB's CERTLABL
        const char* cipherSpec;     // SSLCIPH both ends show
        const char* secprot;
        const char* qaSees;         // the DN each end shows of its partner (SSLPEER)
        const char* qbSees;
    } const cases[] = {
        {"TLS 1.2 with RSA key exchange, peer names checked on both ends",
         "SSLCIPH(TLS_RSA_WITH_AES_128_GCM_SHA256) SSLPEER('CN=QB,OU=QMGR')",
         "SSLCIPH(TLS_RSA_WITH_AES_128_GCM_SHA256) SSLCAUTH(REQUIRED) SSLPEER('CN=QA*,O=Stand-in')", "",
         "TLS_RSA_WITH_AES_128_GCM_SHA256", "TLSV12", "CN=QB,OU=QMGR,O=Stand-in", "CN=QA,OU=QMGR,O=Stand-in"},
        {"a TLS 1.2 CipherSpec against its family", "SSLCIPH(ECDHE_RSA_AES_256_GCM_SHA384) SSLPEER(' ')",
         "SSLCIPH(ANY_TLS12) SSLPEER(' ')", "", "ECDHE_RSA_AES_256_GCM_SHA384", "TLSV12",
         "CN=QB,OU=QMGR,O=Stand-in", "CN=QA,OU=QMGR,O=Stand-in"},
        {"TLS 1.3", "SSLCIPH(TLS_AES_256_GCM_SHA384)", "SSLCIPH(ANY_TLS13_OR_HIGHER)", "", "TLS_AES_256_GCM_SHA384",
         "TLSV13", "CN=QB,OU=QMGR,O=Stand-in", "CN=QA,OU=QMGR,O=Stand-in"},
        {"an ECDSA certificate on the receiving queue manager", "SSLCIPH(ECDHE_ECDSA_AES_128_GCM_SHA256)",
         "SSLCIPH(ECDHE_ECDSA_AES_128_GCM_SHA256)", "qb-ecdsa", "ECDHE_ECDSA_AES_128_GCM_SHA256", "TLSV12",
         "CN=QB,OU=ECDSA,O=Stand-in", "CN=QA,OU=QMGR,O=Stand-in"},
        {"ECDSA with SHA-384 and the sender's own CERTLABL",
         "SSLCIPH(ECDHE_ECDSA_AES_256_GCM_SHA384) CERTLABL('qa-second')", "SSLCIPH(ANY_TLS12_OR_HIGHER)", "qb-ecdsa",
         "ECDHE_ECDSA_AES_256_GCM_SHA384", "TLSV12", "CN=QB,OU=ECDSA,O=Stand-in", "CN=QA2,OU=QMGR,O=Stand-in"},
        {"families on both ends", "SSLCIPH(ANY_TLS12_OR_HIGHER) CERTLABL(' ')", "SSLCIPH(ANY_TLS12_OR_HIGHER)", "",
         nullptr, "TLSV13", "CN=QB,OU=QMGR,O=Stand-in", "CN=QA,OU=QMGR,O=Stand-in"},
        {"the receiving channel's own CERTLABL, asked for by the channel's name",
         "SSLCIPH(ECDHE_ECDSA_AES_256_GCM_SHA384)", "SSLCIPH(ANY_TLS12) CERTLABL('qb-ecdsa')", "",
         "ECDHE_ECDSA_AES_256_GCM_SHA384", "TLSV12", "CN=QB,OU=ECDSA,O=Stand-in", "CN=QA,OU=QMGR,O=Stand-in"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mqsc(qa, "ALTER CHANNEL(QA.QB) CHLTYPE(SDR) " + c.sdr + "\n");
        mqsc(qb, "ALTER CHANNEL(QA.QB) CHLTYPE(RCVR) " + c.rcvr + "\n"
                 "ALTER QMGR CERTLABL('" + (c.qbLabel.empty() ? "ibmwebspheremqqb" : c.qbLabel) + "')\n"
                 "REFRESH SECURITY TYPE(SSL)\n");
        std::string body = "tls-" + std::to_string(++n);
        RunResult put = probe(qa, {"-q", "TO.B", "-m", body, "MQPER_PERSISTENT"});
        ASSERT_EQ(put.status, 0) << put.err;
        mqsc(qa, "START CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return depth(qb, "APP.Q") == 1; }));
        std::string s = chstatus(qa, "QA.QB"), r = chstatus(qb, "QA.QB");
        EXPECT_EQ(attr(s, "STATUS"), "RUNNING");
        if (c.cipherSpec != nullptr) {
            EXPECT_EQ(attr(s, "SSLCIPH"), c.cipherSpec);
            EXPECT_EQ(attr(r, "SSLCIPH"), c.cipherSpec);
        } else {
            EXPECT_EQ(attr(s, "SSLCIPH").rfind("TLS_AES_", 0), 0u) << s;
        }
        EXPECT_EQ(attr(s, "SECPROT"), c.secprot);
        EXPECT_EQ(attr(r, "SECPROT"), c.secprot);
        EXPECT_EQ(attr(s, "SSLPEER"), c.qaSees);
        EXPECT_EQ(attr(r, "SSLPEER"), c.qbSees);
        EXPECT_EQ(attr(s, "SSLCERTI"), "CN=Test CA,O=Stand-in");
        EXPECT_EQ(attr(r, "SSLCERTI"), "CN=Test CA,O=Stand-in");
        EXPECT_EQ(attr(s, "SSLRKEYS"), "0");
        RunResult got = probe(qb, {"-q", "APP.Q", "-r"});
        EXPECT_NE(got.out.find("get message : " + body + "\n"), std::string::npos) << got.out;
        stop_pair();
    }
    // A ping runs over TLS too.
    EXPECT_NE(mqsc(qa, "PING CHANNEL(QA.QB)\n").find("QMS1011I: Channel QA.QB answered the ping."), std::string::npos);
    // A receiver that does not require a certificate takes a sender that has none (its
    // queue manager's label is not in its repository); the receiver shows no peer.
    mqsc(qa, "ALTER CHANNEL(QA.QB) CHLTYPE(SDR) SSLCIPH(ANY_TLS13)\nALTER QMGR CERTLABL('nothing.here')\n");
    mqsc(qb, "ALTER CHANNEL(QA.QB) CHLTYPE(RCVR) SSLCIPH(ANY_TLS13) SSLCAUTH(OPTIONAL) CERTLABL(' ')\n");
    ASSERT_EQ(probe(qa, {"-q", "TO.B", "-m", "anonymous"}).status, 0);
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return depth(qb, "APP.Q") == 1; }));
    std::string r = chstatus(qb, "QA.QB");
    EXPECT_EQ(attr(r, "SECPROT"), "TLSV13");
    EXPECT_EQ(attr(r, "SSLPEER"), " ");  // blank, as MQSC shows an empty value
    EXPECT_TRUE(log_has(qa, "TLS: no personal certificate labelled 'nothing.here' in "));
    // PCF shows the same fields (admprobe's channel status reads them).
    RunResult chs;
    run_program(qa.f.bin("admprobe"), {"chs", "-qm", "QA", "-c", "QA.QB"}, qa.f.run_options(), &chs);
    EXPECT_NE(chs.out.find("SECPROT(TLSV13)"), std::string::npos) << chs.out;
    EXPECT_NE(chs.out.find("SSLPEER(CN=QB,OU=QMGR,O=Stand-in)"), std::string::npos) << chs.out;
    // No password reaches either log.
    EXPECT_EQ(qa.f.log().find("Secret9"), std::string::npos);
    EXPECT_EQ(qb.f.log().find("Secret9"), std::string::npos);
}

TEST_F(ChannelsTls, MismatchesEndTheChannelTheSenderRetriesAndBothLogsSayWhy)
{
    struct Case {
        const char* what;
        std::string sdr, rcvr, qaLabel, qbLabel;
        const char* qaLogs;    // what the sender's log says
        const char* qbLogs;    // what the receiver's log says ("" : nothing asked)
    } const cases[] = {
        {"CipherSpecs that differ", "SSLCIPH(TLS_RSA_WITH_AES_128_GCM_SHA256)",
         "SSLCIPH(ECDHE_RSA_AES_256_GCM_SHA384)", "", "",
         "channel QA.QB refused by the remote queue manager: the TLS settings do not match (SSLCIPH differs, or only "
         "one end uses TLS) (reason 2393)",
         "channel QA.QB: bind from 127.0.0.1 (queue manager QA) refused: the negotiated cipher "
         "TLS_RSA_WITH_AES_128_GCM_SHA256 does not match SSLCIPH(ECDHE_RSA_AES_256_GCM_SHA384)"},
        {"the receiver's certificate does not match the sender's SSLPEER",
         "SSLCIPH(ANY_TLS12_OR_HIGHER) SSLPEER('CN=QC')", "SSLCIPH(ANY_TLS12_OR_HIGHER)", "", "",
         "channel QA.QB: TLS with the partner failed: the certificate of 'CN=QB,OU=QMGR,O=Stand-in' does not match "
         "SSLPEER(CN=QC)",
         ""},
        {"the sender's certificate does not match the receiver's SSLPEER", "SSLCIPH(ANY_TLS12_OR_HIGHER) SSLPEER(' ')",
         "SSLCIPH(ANY_TLS12_OR_HIGHER) SSLPEER('CN=QA,OU=OTHER')", "", "",
         "channel QA.QB refused by the remote queue manager: this queue manager's certificate does not match SSLPEER "
         "there (reason 2398)",
         "refused: the certificate of 'CN=QA,OU=QMGR,O=Stand-in' does not match SSLPEER(CN=QA,OU=OTHER)"},
        {"the receiver requires a certificate the sender lacks", "SSLCIPH(ANY_TLS12_OR_HIGHER)",
         "SSLCIPH(ANY_TLS12_OR_HIGHER) SSLPEER(' ') SSLCAUTH(REQUIRED)", "not.in.repository", "",
         "channel QA.QB refused by the remote queue manager: this end presented no certificate and the channel "
         "there requires one (reason 2371)",
         "refused: the partner sent no certificate and the channel requires one (SSLCAUTH(REQUIRED))"},
        {"a channel label the repository lacks", "SSLCIPH(ANY_TLS12_OR_HIGHER) CERTLABL('no.such.label')",
         "SSLCIPH(ANY_TLS12_OR_HIGHER)", "", "",
         "channel QA.QB: TLS with the partner failed: no personal certificate with label 'no.such.label' in the key "
         "repository",
         ""},
        {"a plain sender against a TLS receiver", "SSLCIPH(' ') CERTLABL(' ')", "SSLCIPH(ANY_TLS12_OR_HIGHER)", "", "",
         "channel QA.QB refused by the remote queue manager: the TLS settings do not match (SSLCIPH differs, or only "
         "one end uses TLS) (reason 2393)",
         "refused: the channel requires TLS (SSLCIPH(ANY_TLS12_OR_HIGHER)) and the partner did not start it"},
        {"a TLS sender against a plain receiver", "SSLCIPH(ANY_TLS13)", "SSLCIPH(' ')", "", "",
         "channel QA.QB refused by the remote queue manager: the TLS settings do not match (SSLCIPH differs, or only "
         "one end uses TLS) (reason 2393)",
         "refused: the partner started TLS and this channel has no SSLCIPH"},
        {"a receiving queue manager without its certificate: the handshake fails", "SSLCIPH(ANY_TLS12_OR_HIGHER)",
         "SSLCIPH(ANY_TLS12_OR_HIGHER)", "", "not.there.either", "channel QA.QB: TLS with the partner failed: ",
         "TLS handshake from 127.0.0.1 refused: key repository "},
    };
    ASSERT_EQ(probe(qa, {"-q", "TO.B", "-m", "kept", "MQPER_PERSISTENT"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mqsc(qa, "ALTER CHANNEL(QA.QB) CHLTYPE(SDR) " + c.sdr + "\nALTER QMGR CERTLABL('" +
                     (c.qaLabel.empty() ? "ibmwebspheremqqa" : c.qaLabel) + "')\n");
        mqsc(qb, "ALTER CHANNEL(QA.QB) CHLTYPE(RCVR) " + c.rcvr + "\nALTER QMGR CERTLABL('" +
                     (c.qbLabel.empty() ? "ibmwebspheremqqb" : c.qbLabel) + "')\n");
        mqsc(qa, "START CHANNEL(QA.QB)\n");
        EXPECT_TRUE(log_has(qa, c.qaLogs));
        if (*c.qbLogs != '\0') {
            EXPECT_TRUE(log_has(qb, c.qbLogs));
        }
        EXPECT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "RETRYING"; }));
        // Nothing went through in clear or otherwise: the message waits on the transmission queue.
        EXPECT_EQ(depth(qb, "APP.Q"), 0);
        EXPECT_EQ(depth(qa, "QB"), 1);
        mqsc(qa, "STOP CHANNEL(QA.QB)\n");
        ASSERT_TRUE(eventually([&] { return attr(chstatus(qa, "QA.QB"), "STATUS") == "STOPPED"; }));
        // Nor does a ping get through.
        EXPECT_EQ(mqsc(qa, "PING CHANNEL(QA.QB)\n").find("QMS1011I"), std::string::npos);
    }
    // Matched again, the channel delivers what waited.
    mqsc(qa, "ALTER CHANNEL(QA.QB) CHLTYPE(SDR) SSLCIPH(ANY_TLS12_OR_HIGHER) SSLPEER(' ') CERTLABL(' ')\n"
             "ALTER QMGR CERTLABL('ibmwebspheremqqa')\n");
    mqsc(qb, "ALTER CHANNEL(QA.QB) CHLTYPE(RCVR) SSLCIPH(ANY_TLS12_OR_HIGHER)\nALTER QMGR CERTLABL('ibmwebspheremqqb')\n");
    mqsc(qa, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return depth(qb, "APP.Q") == 1; }));
    EXPECT_EQ(depth(qa, "QB"), 0);
    EXPECT_EQ(qa.f.log().find("Secret9"), std::string::npos);
    EXPECT_EQ(qb.f.log().find("Secret9"), std::string::npos);
}

// A requester pulls from a server without CONNAME over the requester's own connection: the
// server checks that connection's TLS against its channel as a receiver checks a bind.
TEST_F(ChannelsTls, ARequesterPullsFromAServerOverTlsAndAPlainRequestIsRefused)
{
    mqsc(qa, "DELETE CHANNEL(QA.QB)\n"
             "DEFINE CHANNEL(QA.QB) CHLTYPE(SVR) XMITQ(QB) SSLCIPH(ANY_TLS12_OR_HIGHER)\n");
    mqsc(qb, "DELETE CHANNEL(QA.QB)\n"
             "DEFINE CHANNEL(QA.QB) CHLTYPE(RQSTR) CONNAME('127.0.0.1(" + std::to_string(qa.port) +
                 ")') SSLCIPH(ANY_TLS12_OR_HIGHER)\n");
    ASSERT_EQ(probe(qa, {"-q", "TO.B", "-m", "pulled", "MQPER_PERSISTENT"}).status, 0);
    mqsc(qb, "START CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return depth(qb, "APP.Q") == 1; }));
    std::string r = chstatus(qb, "QA.QB");
    EXPECT_EQ(attr(r, "SECPROT").rfind("TLSV1", 0), 0u) << r;
    EXPECT_EQ(attr(r, "SSLPEER"), "CN=QA,OU=QMGR,O=Stand-in") << r;
    RunResult got = probe(qb, {"-q", "APP.Q", "-r"});
    EXPECT_NE(got.out.find("get message : pulled\n"), std::string::npos) << got.out;
    mqsc(qb, "STOP CHANNEL(QA.QB)\n");
    ASSERT_TRUE(eventually([&] { return attr(chstatus(qb, "QA.QB"), "STATUS") == "STOPPED"; }));
    ASSERT_TRUE(eventually([&] { return no_status(qa, "QA.QB"); }));
    // The same request in clear: refused at the server, nothing moves.
    mqsc(qb, "ALTER CHANNEL(QA.QB) CHLTYPE(RQSTR) SSLCIPH(' ')\n");
    ASSERT_EQ(probe(qa, {"-q", "TO.B", "-m", "kept", "MQPER_PERSISTENT"}).status, 0);
    mqsc(qb, "START CHANNEL(QA.QB)\n");
    EXPECT_TRUE(log_has(qa, "channel QA.QB: request refused: the channel requires TLS"));
    EXPECT_TRUE(log_has(qb, "request refused by the remote queue manager: the TLS settings do not match"));
    EXPECT_EQ(depth(qa, "QB"), 1);
    EXPECT_EQ(depth(qb, "APP.Q"), 0);
}

}  // namespace
