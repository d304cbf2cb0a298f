// The connection setup for MQCONNX: the structures linked to the MQCNO by the settings given,
// and the OCSP responder records built from -ru.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msgprobe/mqi/conn_setup.h"
#include "tests/unit/mqi/block_words.h"

namespace {

// The text of a blank- or zero-padded MQ character field.
std::string field(const char *data, size_t size)
{
    // strnlen bounds the scan by the field size, because an MQ field filled to its last byte has
    // no terminating zero.
    std::string text(data, strnlen(data, size));
    // The empty check comes first: back() on an empty string is undefined, and an all-blank field
    // is trimmed down to nothing.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

TEST(ConnSetup, ConnectionNameAloneGetsTheDefaultChannel)
{
    auto run = parse_blocks({"-qm", "QM1", "-q", "Q", "-x", "localhost(1414)"});
    // The block belongs to the heap record run, so p is valid just while run lives.
    ArgParam *p = &run->primary;
    ASSERT_EQ(prepareConnX(p), 0);
    EXPECT_EQ(p->cno.Version, MQCNO_VERSION_2);
    EXPECT_EQ(field(p->cd.ChannelName, sizeof p->cd.ChannelName), "SYSTEM.DEF.SVRCONN");
    EXPECT_EQ(field(p->cd.ConnectionName, sizeof p->cd.ConnectionName), "localhost(1414)");
    EXPECT_EQ(p->cno.ClientConnPtr, &p->cd);
    EXPECT_EQ(p->cno.SSLConfigPtr, &p->sco);
    EXPECT_EQ(p->cno.SecurityParmsPtr, nullptr);
}

// The channel name still reaches the MQCD, but without a connection name the MQCD stays unlinked,
// so filled fields alone do not prove that it is used.
TEST(ConnSetup, ChannelAloneIsNotLinked)
{
    auto run = parse_blocks({"-qm", "QM1", "-q", "Q", "-ch", "APP.SVRCONN"});
    ArgParam *p = &run->primary;
    ASSERT_EQ(prepareConnX(p), 0);
    EXPECT_EQ(field(p->cd.ChannelName, sizeof p->cd.ChannelName), "APP.SVRCONN");
    EXPECT_EQ(p->cno.ClientConnPtr, nullptr);
}

TEST(ConnSetup, UserAndPasswordLinkTheSecurityParameters)
{
    auto run = parse_blocks({"-qm", "QM1", "-q", "Q", "-cu", "app", "-cp", "secret"});
    ArgParam *p = &run->primary;
    ASSERT_EQ(prepareConnX(p), 0);
    EXPECT_EQ(p->csp.AuthenticationType, MQCSP_AUTH_NONE);
    EXPECT_EQ(p->cno.SecurityParmsPtr, &p->csp);
}

TEST(ConnSetup, OneResponderUrlUsesTheBlocksRecord)
{
    ArgParam p = ARGPARAM_TEMPLATE;
    p.ocspUrlSpec = "http://ocsp.example/one";
    // This block does not come from the parser, so the test sets the record count itself.
    p.sco.AuthInfoRecCount = 1;
    ASSERT_EQ(prepareConnX(&p), 0);
    EXPECT_EQ(p.sco.AuthInfoRecCount, 1);
    EXPECT_EQ(p.sco.AuthInfoRecPtr, &p.air);
    EXPECT_EQ(field(p.air.OCSPResponderURL, 256), "http://ocsp.example/one");
}

TEST(ConnSetup, SeveralResponderUrlsMakeOneRecordEach)
{
    ArgParam p = ARGPARAM_TEMPLATE;
    // Two commas make three entries. The empty middle one keeps its place as a record with an
    // empty URL.
    p.ocspUrlSpec = "http://a,,http://c";
    p.sco.AuthInfoRecCount = 1;
    // The type is set once, in the block's own record, and must turn up in all three built
    // records.
    p.air.AuthInfoType = MQAIT_OCSP;
    ASSERT_EQ(setOCSPPesponderURL(&p), 0);
    ASSERT_EQ(p.sco.AuthInfoRecCount, 3);
    ASSERT_NE(p.sco.AuthInfoRecPtr, &p.air);
    const MQAIR *recs = p.sco.AuthInfoRecPtr;
    EXPECT_EQ(field(recs[0].OCSPResponderURL, 256), "http://a");
    EXPECT_EQ(field(recs[1].OCSPResponderURL, 256), "");
    EXPECT_EQ(field(recs[2].OCSPResponderURL, 256), "http://c");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(recs[i].AuthInfoType, MQAIT_OCSP);
    // The array is separate from the block, so it has to be released; recs must not be read after
    // this.
    releaseOCSPRecords(&p);
    EXPECT_EQ(p.sco.AuthInfoRecPtr, &p.air);
}

TEST(ConnSetup, BadResponderListsAreRefused)
{
    const std::string url257 = "http://" + std::string(250, 'u');
    // The first entry is good here, so the refusal comes from the second and must still leave the
    // block on its own record.
    const std::string second257 = "http://ok," + url257;
    const char too_long[] =
        "OCSPResponderURL is too long - MQ_AUTH_INFO_OCSP_URL_LENGTH is 256(-ru)\n";
    struct {
        std::string list;
        std::string err;
    } const cases[] = {
        {"", "invalid OCSPResponderURL \n"},
        {url257, too_long},
        {second257, too_long},
        {std::string(256, 'x'), ""},
    };
    for (const auto &c : cases) {
        ArgParam p = ARGPARAM_TEMPLATE;
        p.ocspUrlSpec = c.list.c_str();
        p.sco.AuthInfoRecCount = 1;
        testing::internal::CaptureStderr();
        int rc = prepareConnX(&p);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.list.size();
        // An empty expected message stands for success: the 256-character URL fills the field
        // exactly and is accepted.
        EXPECT_EQ(rc, c.err.empty() ? 0 : 1);
        // Refused and accepted lists alike end on the block's own record, so the loop has no array
        // to release.
        EXPECT_EQ(p.sco.AuthInfoRecPtr, &p.air);
        EXPECT_EQ(p.sco.AuthInfoRecCount, 1);
    }
}

} // namespace
