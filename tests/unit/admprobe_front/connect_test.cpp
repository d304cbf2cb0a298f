// The connect options of admprobe's run driver: which options make it use MQCONNX, and the
// versions and pointers of MQCNO and MQCD after the steps run in their order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "admprobe/front/run_driver.h"
#include "tests/unit/admprobe_front/parse_support.h"

namespace {

// Each test runs one or more command lines through the same two steps: parse_words fills the
// global app, then build_connect_options turns it into connect structures. A Built carries the
// return value, both structures and a copy of the channel name. The key, user and peer name data
// stay in app, so checks that read app belong to the latest build and must come before the next
// one.
struct Built {
    int withX;
    MQCNO cno;
    MQCD cd;
    std::string channel;
};

Built build(const std::vector<std::string>& words)
{
    Built b{};
    EXPECT_EQ(parse_words(words), 0);
    b.cno = MQCNO{MQCNO_DEFAULT};
    b.cd = MQCD{MQCD_CLIENT_CONN_DEFAULT};
    // The version starts at 7, so a later 7 shows that the steps left it alone and an 11 shows
    // that they raised it.
    b.cd.Version = MQCD_VERSION_7;
    const char* channel = nullptr;
    b.withX = build_connect_options(&app, &b.cno, &b.cd, &channel);
    // A std::string can't be built from a null pointer, so a channel that was not set becomes an
    // empty string.
    b.channel = channel != nullptr ? channel : "";
    return b;
}

std::string field(const char* f, size_t n)
{
    // A full MQ character field has no terminating null, so the scan must stop at the field's
    // size.
    return std::string(f, strnlen(f, n));
}

TEST(AdmprobeConnect, LocalBindingsWithoutClientOptions)
{
    Built b = build({"que", "-qm", "QM", "-cp", "pw", "-ch", "C", "-x", "h(1)"});
    EXPECT_EQ(b.withX, 1);
    // Without -x and -ch the same words give 0, so a password alone does not call for MQCONNX.
    Built local = build({"que", "-qm", "QM", "-cp", "pw"});
    EXPECT_EQ(local.withX, 0);
    EXPECT_EQ(local.cno.Version, MQCNO_VERSION_1);
}

TEST(AdmprobeConnect, ConnectionNameAloneUsesTheDefaultChannel)
{
    Built b = build({"que", "-qm", "QM", "-x", "host(1414)"});
    EXPECT_EQ(b.withX, 1);
    // No -ch was given, so the default name must appear in all three places: the returned pointer,
    // app and the MQCD.
    EXPECT_EQ(b.channel, "SYSTEM.DEF.SVRCONN");
    EXPECT_STREQ(app.clientChannel, "SYSTEM.DEF.SVRCONN");
    EXPECT_EQ(b.cno.Version, MQCNO_VERSION_2);
    EXPECT_NE(b.cno.ClientConnPtr, nullptr);
    EXPECT_EQ(field(b.cd.ChannelName, sizeof b.cd.ChannelName), "SYSTEM.DEF.SVRCONN");
    EXPECT_EQ(field(b.cd.ConnectionName, sizeof b.cd.ConnectionName), "host(1414)");
    EXPECT_EQ(b.cd.Version, MQCD_VERSION_7);
    EXPECT_EQ(b.cd.ChannelType, MQCHT_CLNTCONN);
    EXPECT_EQ(b.cd.TransportType, MQXPT_TCP);
}

TEST(AdmprobeConnect, VersionsFollowTheStepOrder)
{
    Built all = build({"que", "-qm", "QM", "-x", "h(1)", "-ch", "APP.SVRCONN", "-kr", "/k/key",
                       "-cu", "bob", "-lb", "lbl", "-cs", "TLS_AES_128_GCM_SHA256", "-er",
                       "CN=peer", "-la", "10.0.0.1"});
    EXPECT_EQ(all.cno.Version, MQCNO_VERSION_5);
    EXPECT_NE(all.cno.ClientConnPtr, nullptr);
    EXPECT_EQ(all.cno.SSLConfigPtr, &app.sco);
    EXPECT_EQ(all.cno.SecurityParmsPtr, &app.csp);
    EXPECT_EQ(field(app.sco.KeyRepository, sizeof app.sco.KeyRepository), "/k/key");
    EXPECT_EQ(all.cd.Version, MQCD_VERSION_11);
    EXPECT_EQ(field(all.cd.ChannelName, sizeof all.cd.ChannelName), "APP.SVRCONN");
    EXPECT_EQ(field(all.cd.CertificateLabel, sizeof all.cd.CertificateLabel), "lbl");
    EXPECT_EQ(field(all.cd.SSLCipherSpec, sizeof all.cd.SSLCipherSpec), "TLS_AES_128_GCM_SHA256");
    EXPECT_EQ(field(all.cd.LocalAddress, sizeof all.cd.LocalAddress), "10.0.0.1");
    EXPECT_EQ(all.cd.SSLPeerNamePtr, app.peerName);
    // "CN=peer" has seven characters; the terminating null is not counted.
    EXPECT_EQ(all.cd.SSLPeerNameLength, 7);

    Built keyOnly = build({"que", "-qm", "QM", "-kr", "/k/key"});
    EXPECT_EQ(keyOnly.withX, 1);
    EXPECT_EQ(keyOnly.cno.Version, MQCNO_VERSION_4);
    EXPECT_EQ(keyOnly.cno.ClientConnPtr, nullptr);

    Built userOnly = build({"que", "-qm", "QM", "-cu", "bob"});
    EXPECT_EQ(userOnly.cno.Version, MQCNO_VERSION_5);
    EXPECT_EQ(userOnly.cno.ClientConnPtr, nullptr);
    EXPECT_EQ(userOnly.cno.SecurityParmsPtr, &app.csp);

    // A local address alone turns MQCONNX on, yet the MQCNO stays at version 1 and no channel
    // definition is attached.
    Built laOnly = build({"que", "-qm", "QM", "-la", "10.0.0.1"});
    EXPECT_EQ(laOnly.withX, 1);
    EXPECT_EQ(laOnly.cno.Version, MQCNO_VERSION_1);
    EXPECT_EQ(laOnly.cno.ClientConnPtr, nullptr);
}

TEST(AdmprobeConnect, FullLengthFieldsAreCopiedWithoutOverrun)
{
    const std::string conn(264, 'c');
    Built b = build({"que", "-qm", "QM", "-x", conn, "-ch", std::string(20, 'h')});
    // 264 and 20 characters fill the two fields exactly, so the whole arrays are compared and no
    // null is expected at the end.
    EXPECT_EQ(std::string(b.cd.ConnectionName, sizeof b.cd.ConnectionName), conn);
    EXPECT_EQ(std::string(b.cd.ChannelName, sizeof b.cd.ChannelName), std::string(20, 'h'));
}

} // namespace
