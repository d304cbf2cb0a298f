// The command server of a real qmgrd: hand-built PCF requests put to SYSTEM.ADMIN.COMMAND.QUEUE
// with the MQI, and the responses checked as IBM's documentation describes them (response
// framing, parameters and their PCF types, reason codes), in both byte orders; malformed
// requests; replies that cannot be delivered; the command server's life; many requesters.
#include "qmgr/wire/ctl_request.h"
#include "tests/e2e/qmgr_cmdserver/pcf_exchange.h"
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Fails the test when the exchange breaks down or a command is refused. The fatal checks leave
// only this helper, so the calling test goes on after a failure.
void mqsc(const std::string& script)
{
    std::string reply, err;
    int failed = 0;
    ASSERT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
    ASSERT_EQ(failed, 0) << reply;
}

// Leaves the count of failed commands unchecked and returns the text, for tests that look for an
// attribute in it.
std::string mqsc_reply(const std::string& script)
{
    std::string reply, err;
    int failed = 0;
    EXPECT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
    return reply;
}

// cc starts as MQCC_FAILED so that the destructor does not disconnect a Conn that never connected.
// A test that calls MQDISC itself must set cc back to MQCC_FAILED for the same reason.
struct Conn {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc = MQCC_FAILED, rc = 0;
    void connect()
    {
        char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
        MQCNO cno = {MQCNO_DEFAULT};
        // A shared handle is not tied to the thread that made it and lets a thread hold several
        // connections.
        cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
        MQCONNX(name, &cno, &h, &cc, &rc);
    }
    ~Conn()
    {
        if (cc != MQCC_FAILED) MQDISC(&h, &cc, &rc);
    }
};

// A failed open is recorded here and yields the unusable handle. The caller has to close the
// queue, because an open handle changes what later commands answer, for example when the queue is
// cleared or deleted.
MQHOBJ open_q(MQHCONN h, const char* q, MQLONG options)
{
    MQOD od = {MQOD_DEFAULT};
    fill(od.ObjectName, sizeof od.ObjectName, q);
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQLONG cc, rc;
    MQOPEN(h, &od, options, &o, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << q;
    return o;
}

// MQPUT1 opens, puts and closes in one call, so no handle stays behind. Tests that count open
// handles, or clear and delete queues, rely on that. The result is the reason code, which some
// tests expect to be a failure.
MQLONG put_text(MQHCONN h, const char* q, const std::string& text)
{
    MQOD od = {MQOD_DEFAULT};
    fill(od.ObjectName, sizeof od.ObjectName, q);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    MQPUT1(h, &od, &md, &pmo, static_cast<MQLONG>(text.size()), const_cast<char*>(text.data()), &cc, &rc);
    return rc;
}

// Inquires the depth through the MQI and not through PCF, so it can check what the command server
// did. The handle is closed again before the return; -1 is left when the inquiry gives no value.
MQLONG depth(MQHCONN h, const char* q)
{
    MQHOBJ o = open_q(h, q, MQOO_INQUIRE);
    MQLONG sel = MQIA_CURRENT_Q_DEPTH, d = -1, cc, rc;
    MQINQ(h, o, 1, &sel, 1, &d, 0, nullptr, &cc, &rc);
    MQCLOSE(h, &o, MQCO_NONE, &cc, &rc);
    return d;
}

class CmdServer : public ::testing::Test {
protected:
    QmFixture qm;
    void SetUp() override
    {
        ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
        qm.export_home();
        // The -t option sets the quiesce time-out, so that a controlled stop does not wait long
        // for connections that are still open.
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        // Tests count on APP.* matching exactly these two local queues and one alias, and on
        // REPLY.Q being there for the responses.
        mqsc("DEFINE QLOCAL(REPLY.Q)\nDEFINE QLOCAL(APP.IN)\nDEFINE QLOCAL(APP.OUT)\n"
             "DEFINE QALIAS(APP.ALIAS) TARGET(APP.IN)\n");
        c.connect();
        ASSERT_EQ(c.rc, MQRC_NONE);
    }
    // One request, its responses; fails the test when the exchange did not complete.
    std::vector<PcfResponse> ask(const PcfRequest& req, const MQMD* md = nullptr)
    {
        // A failed exchange is recorded but does not stop the test, and the vector may then be
        // empty. Callers that read a response therefore assert the size first.
        std::vector<PcfResponse> out;
        EXPECT_EQ(pcf_exchange(c.h, req.build(), "REPLY.Q", &out, md), MQRC_NONE);
        return out;
    }
    // The one response of a command that failed.
    void expect_error(const PcfRequest& req, MQLONG reason, MQLONG parameterId, const char* what)
    {
        // An error has to come as a single response that is also the last one. A parameterId of 0
        // stands for a response that names no parameter.
        std::vector<PcfResponse> r = ask(req);
        ASSERT_EQ(r.size(), 1u) << what;
        EXPECT_EQ(r[0].hdr.Type, MQCFT_RESPONSE) << what;
        EXPECT_EQ(r[0].hdr.CompCode, MQCC_FAILED) << what;
        EXPECT_EQ(r[0].hdr.Reason, reason) << what;
        EXPECT_EQ(r[0].hdr.Control, MQCFC_LAST) << what;
        EXPECT_EQ(r[0].integer(MQIACF_PARAMETER_ID, 0), parameterId) << what;
    }
    // Declared after qm and so destroyed before it: the test disconnects while the queue manager
    // fixture still exists.
    Conn c;
};

// Returns the request by value, so parameters can be chained onto it. Their order matters, because
// some commands require the name to come first.
PcfRequest cmd(MQLONG command)
{
    PcfRequest r;
    r.command = command;
    return r;
}

TEST_F(CmdServer, PingIsAnsweredWithOneResponseCorrelatedToTheRequest)
{
    for (int big = 0; big < 2; big++) {
        PcfRequest req = cmd(MQCMD_PING_Q_MGR);
        req.bigEndian = big;
        MQMD md = {MQMD_DEFAULT};
        // The descriptor has to declare the byte order the request was built in, since the server
        // reads the integers by it. The response comes in native order in both rounds.
        md.Encoding = big ? MQENC_INTEGER_NORMAL : MQENC_NATIVE;
        // Persistence and priority are set to values a default descriptor does not have, so the
        // checks below can tell a response that takes them from the request from one that uses
        // defaults.
        md.Persistence = MQPER_PERSISTENT;
        md.Priority = 7;
        std::vector<PcfResponse> r = ask(req, &md);
        ASSERT_EQ(r.size(), 1u);
        const PcfResponse& p = r[0];
        EXPECT_FALSE(p.malformed);
        EXPECT_EQ(p.hdr.Type, MQCFT_RESPONSE);
        EXPECT_EQ(p.hdr.StrucLength, MQCFH_STRUC_LENGTH);
        EXPECT_EQ(p.hdr.Command, MQCMD_PING_Q_MGR);
        EXPECT_EQ(p.hdr.MsgSeqNumber, 1);
        EXPECT_EQ(p.hdr.Control, MQCFC_LAST);
        EXPECT_EQ(p.hdr.CompCode, MQCC_OK);
        EXPECT_EQ(p.hdr.Reason, MQRC_NONE);
        EXPECT_EQ(p.hdr.ParameterCount, 0);
        EXPECT_EQ(p.md.MsgType, MQMT_REPLY);
        EXPECT_EQ(memcmp(p.md.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH), 0);
        EXPECT_EQ(p.md.Encoding, MQENC_NATIVE);
        EXPECT_EQ(p.md.Persistence, MQPER_PERSISTENT);
        EXPECT_EQ(p.md.Priority, 7);
    }
}

TEST_F(CmdServer, PassCorrelIdAndPassMsgIdAreHonoured)
{
    MQMD md = {MQMD_DEFAULT};
    // Normally a response carries the request's MsgId as its CorrelId. These report options ask
    // for the request's own two ids to be passed on instead.
    md.Report = MQRO_PASS_CORREL_ID | MQRO_PASS_MSG_ID;
    // The text has exactly 24 characters, the full length of a CorrelId, so the comparison below
    // covers the whole field.
    memcpy(md.CorrelId, "CORRELATION-OF-REQUEST!!", 24);
    std::vector<PcfResponse> out;
    ASSERT_EQ(pcf_exchange(c.h, cmd(MQCMD_PING_Q_MGR).build(), "REPLY.Q", &out, &md), MQRC_NONE);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(memcmp(out[0].md.CorrelId, "CORRELATION-OF-REQUEST!!", 24), 0);
    // An empty reply queue shows that the exchange took the one response and that no second one
    // was sent under another id.
    EXPECT_EQ(depth(c.h, "REPLY.Q"), 0);
}

TEST_F(CmdServer, InquireQueueReportsEveryMatchingQueueWithLiveDepth)
{
    ASSERT_EQ(put_text(c.h, "APP.IN", "one"), MQRC_NONE);
    ASSERT_EQ(put_text(c.h, "APP.IN", "two"), MQRC_NONE);
    std::vector<PcfResponse> r = ask(cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "APP.*"));
    ASSERT_EQ(r.size(), 3u);
    const char* names[] = {"APP.ALIAS", "APP.IN", "APP.OUT"};
    for (size_t i = 0; i < r.size(); i++) {
        // The three responses form one answer: they are numbered 1, 2, 3 and only the third is
        // marked last, which is how a requester knows when to stop reading.
        EXPECT_EQ(r[i].hdr.MsgSeqNumber, static_cast<MQLONG>(i + 1));
        EXPECT_EQ(r[i].hdr.Control, i + 1 == r.size() ? MQCFC_LAST : MQCFC_NOT_LAST);
        EXPECT_EQ(r[i].string(MQCA_Q_NAME), names[i]);
    }
    EXPECT_EQ(r[0].integer(MQIA_Q_TYPE), MQQT_ALIAS);
    EXPECT_EQ(r[0].string(MQCA_BASE_Q_NAME), "APP.IN");
    EXPECT_EQ(r[0].find(MQIA_CURRENT_Q_DEPTH), nullptr) << "an alias has no depth";
    EXPECT_EQ(r[1].integer(MQIA_Q_TYPE), MQQT_LOCAL);
    EXPECT_EQ(r[1].integer(MQIA_CURRENT_Q_DEPTH), 2);
    EXPECT_EQ(r[1].integer(MQIA_MAX_Q_DEPTH), 5000);
    EXPECT_EQ(r[1].integer(MQIA_INHIBIT_PUT), MQQA_PUT_ALLOWED);
    EXPECT_EQ(r[1].string(MQCA_Q_DESC), "");
    EXPECT_EQ(r[2].integer(MQIA_CURRENT_Q_DEPTH), 0);
}

TEST_F(CmdServer, ExtendedResponsesEndWithASummary)
{
    PcfRequest req = cmd(MQCMD_INQUIRE_Q);
    // This type asks for extended responses: each queue comes as an item and a summary message
    // closes the answer, so the three APP queues make four messages.
    req.type = MQCFT_COMMAND_XR;
    req.string(MQCA_Q_NAME, "APP.*");
    std::vector<PcfResponse> r = ask(req);
    ASSERT_EQ(r.size(), 4u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(r[i].hdr.Type, MQCFT_XR_ITEM);
        EXPECT_EQ(r[i].hdr.Control, MQCFC_NOT_LAST);
    }
    EXPECT_EQ(r[3].hdr.Type, MQCFT_XR_SUMMARY);
    EXPECT_EQ(r[3].hdr.Control, MQCFC_LAST);
    EXPECT_EQ(r[3].hdr.MsgSeqNumber, 4);
    EXPECT_EQ(r[3].hdr.CompCode, MQCC_OK);
    PcfRequest bad = cmd(MQCMD_INQUIRE_Q);
    bad.type = MQCFT_COMMAND_XR;
    bad.string(MQCA_Q_NAME, "NONE.*");
    r = ask(bad);
    // The error takes a message of its own and the summary repeats its reason, hence two responses
    // where an ordinary request gets one.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].hdr.Type, MQCFT_XR_MSG);
    EXPECT_EQ(r[0].hdr.Reason, MQRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(r[1].hdr.Type, MQCFT_XR_SUMMARY);
    EXPECT_EQ(r[1].hdr.CompCode, MQCC_FAILED);
    EXPECT_EQ(r[1].hdr.Reason, MQRC_UNKNOWN_OBJECT_NAME);
}

TEST_F(CmdServer, InquireQueueSelectionTypeFilterAndIntegerFilter)
{
    // Gives APP.OUT a depth of 1 while APP.IN stays at 0, so the filter "depth greater than 0" has
    // one match. The alias has no depth and cannot match either.
    ASSERT_EQ(put_text(c.h, "APP.OUT", "x"), MQRC_NONE);
    struct Case {
        PcfRequest req;
        std::vector<std::string> names;
        size_t items;  // parameters of each response, 0: not checked
    };
    Case cases[] = {
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "APP.*").integer(MQIA_Q_TYPE, MQQT_ALIAS), {"APP.ALIAS"}, 0},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "APP.IN").list(MQIACF_Q_ATTRS, {MQIA_CURRENT_Q_DEPTH}), {"APP.IN"}, 3},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "APP.*").int_filter(MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 0),
         {"APP.OUT"}, 0},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "APP.*").str_filter(MQCA_BASE_Q_NAME, MQCFOP_EQUAL, "APP.IN"),
         {"APP.ALIAS"}, 0},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "*").list(MQIACF_Q_ATTRS, {MQIACF_ALL}).integer(MQIA_Q_TYPE, MQQT_MODEL),
         {"SYSTEM.DEFAULT.MODEL.QUEUE", "SYSTEM.MQSC.REPLY.QUEUE"}, 0},
    };
    for (Case& k : cases) {
        std::vector<PcfResponse> r = ask(k.req);
        std::vector<std::string> got;
        for (const PcfResponse& p : r) {
            EXPECT_EQ(p.hdr.CompCode, MQCC_OK);
            got.push_back(p.string(MQCA_Q_NAME));
            if (k.items) {
                // The case that checks this selects the depth alone and expects 3 parameters: the
                // name, the type and the depth.
                EXPECT_EQ(p.items.size(), k.items);
            }
        }
        EXPECT_EQ(got, k.names) << k.names[0];
    }
    std::vector<PcfResponse> r = ask(cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "APP.IN").list(MQIACF_Q_ATTRS, {MQIA_CURRENT_Q_DEPTH}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIA_Q_TYPE), MQQT_LOCAL) << "the identity comes whatever was selected";
}

TEST_F(CmdServer, RequestErrorsGetIbmsReasons)
{
    struct Case {
        PcfRequest req;
        MQLONG reason;
        MQLONG parameter;
        const char* what;
    };
    // Errors about one parameter carry its id, those about the object or the whole command carry
    // 0. Queue type 99, for example, gives MQRCCF_Q_TYPE_ERROR with MQIA_Q_TYPE, while a missing
    // name gives MQRCCF_PARM_COUNT_TOO_SMALL with 0. A filter that leaves nothing is an error too,
    // not an empty answer.
    Case cases[] = {
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "NO.SUCH.Q"), MQRC_UNKNOWN_OBJECT_NAME, 0, "unknown queue"},
        {cmd(MQCMD_INQUIRE_Q), MQRCCF_PARM_COUNT_TOO_SMALL, 0, "name missing"},
        {cmd(MQCMD_INQUIRE_Q).integer(MQIA_Q_TYPE, MQQT_LOCAL).string(MQCA_Q_NAME, "APP.IN"),
         MQRCCF_PARM_SEQUENCE_ERROR, MQCA_Q_NAME, "required parameter not first"},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "*").integer(MQIA_MAX_Q_DEPTH, 5), MQRCCF_CFIN_PARM_ID_ERROR,
         MQIA_MAX_Q_DEPTH, "parameter the command does not take"},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "*").integer(MQIA_Q_TYPE, 1).integer(MQIA_Q_TYPE, 1),
         MQRCCF_CFIN_DUPLICATE_PARM, MQIA_Q_TYPE, "duplicate"},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "*").integer(MQIA_Q_TYPE, 99), MQRCCF_Q_TYPE_ERROR, MQIA_Q_TYPE,
         "bad queue type"},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "*").int_filter(MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 0)
             .int_filter(MQIA_MAX_Q_DEPTH, MQCFOP_GREATER, 0),
         MQRCCF_TOO_MANY_FILTERS, MQIA_MAX_Q_DEPTH, "two filters"},
        {cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "*").int_filter(MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 999),
         MQRCCF_NONE_FOUND, 0, "filter leaves nothing"},
        {cmd(MQCMD_INQUIRE_CHANNEL).string(MQCACH_CHANNEL_NAME, "NO.SUCH"), MQRCCF_CHANNEL_NOT_FOUND, 0, "channel"},
        {cmd(MQCMD_INQUIRE_CHANNEL_STATUS).string(MQCACH_CHANNEL_NAME, "*"), MQRCCF_CHL_STATUS_NOT_FOUND, 0,
         "no channel instance"},
        {cmd(MQCMD_START_CHANNEL).string(MQCACH_CHANNEL_NAME, "NO.SUCH"), MQRCCF_CHANNEL_NOT_FOUND, 0,
         "start unknown channel"},
        {cmd(MQCMD_STOP_CHANNEL).string(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN"), MQRCCF_CHANNEL_NOT_ACTIVE, 0,
         "stop a channel without instances"},
        {cmd(MQCMD_STOP_CHANNEL).string(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN").integer(MQIACF_MODE, 7),
         MQRCCF_MODE_VALUE_ERROR, MQIACF_MODE, "bad stop mode"},
        {cmd(MQCMD_CLEAR_Q).string(MQCA_Q_NAME, "APP.ALIAS"), MQRCCF_Q_WRONG_TYPE, 0, "clear an alias"},
        {cmd(MQCMD_CHANGE_Q).string(MQCA_Q_NAME, "APP.IN").integer(MQIA_Q_TYPE, MQQT_ALIAS), MQRCCF_OBJECT_WRONG_TYPE,
         0, "change with the wrong type"},
        {cmd(MQCMD_CHANGE_Q).string(MQCA_Q_NAME, "APP.IN").integer(MQIA_Q_TYPE, MQQT_LOCAL).integer(MQIA_INHIBIT_PUT, 5),
         MQRCCF_PARM_VALUE_ERROR, MQIA_INHIBIT_PUT, "bad inhibit value"},
        {cmd(MQCMD_ESCAPE).integer(MQIACF_ESCAPE_TYPE, 2).string(MQCACF_ESCAPE_TEXT, "PING QMGR"),
         MQRCCF_ESCAPE_TYPE_ERROR, MQIACF_ESCAPE_TYPE, "escape type"},
        {cmd(MQCMD_PING_Q_MGR).integer(MQIA_Q_TYPE, 1), MQRCCF_PARM_COUNT_TOO_BIG, 0, "ping with a parameter"},
        {cmd(4242), MQRCCF_CFH_COMMAND_ERROR, 0, "unknown command"},
    };
    for (const Case& k : cases) expect_error(k.req, k.reason, k.parameter, k.what);
}

TEST_F(CmdServer, MalformedRequestsInBothByteOrdersGetOneErrorResponse)
{
    for (int big = 0; big < 2; big++) {
        MQMD md = {MQMD_DEFAULT};
        md.Encoding = big ? MQENC_INTEGER_NORMAL : MQENC_NATIVE;
        struct Case {
            std::vector<uint8_t> msg;
            MQLONG reason;
            const char* what;
        };
        PcfRequest ok = cmd(MQCMD_INQUIRE_Q);
        ok.bigEndian = big;
        ok.string(MQCA_Q_NAME, "APP.IN");
        std::vector<uint8_t> badType = ok.build();
        // The type is the first 32-bit field, bytes 0 to 3. Its low-order byte is byte 3 in
        // big-endian order and byte 0 in the native order, taken here to be little-endian, so the
        // field becomes 99 both ways.
        badType[big ? 3 : 0] = 99;
        std::vector<uint8_t> badLength = ok.build();
        // The structure length is the second field, bytes 4 to 7, so its low-order byte is 7 or 4.
        // The header's 36 becomes 40.
        badLength[big ? 7 : 4] = 40;
        std::vector<uint8_t> shortHeader = ok.build();
        // An MQCFH has 36 bytes, so 20 cut it off in the middle.
        shortHeader.resize(20);
        // The argument of build() replaces the parameter count in the header. The message holds
        // one structure, so 3 promises too many and 0 leaves bytes that no count covers.
        std::vector<uint8_t> lyingCount = ok.build(3);
        std::vector<uint8_t> tooFewCount = ok.build(0);
        PcfRequest unknownStruct = cmd(MQCMD_INQUIRE_Q);
        unknownStruct.bigEndian = big;
        // Structures that the named methods would not make are written word by word: type, length,
        // id and value. count has to be set by hand, as these words are not counted as a
        // parameter.
        unknownStruct.i32(77).i32(16).i32(MQCA_Q_NAME).i32(0);
        unknownStruct.count = 1;
        PcfRequest badStringLen = cmd(MQCMD_INQUIRE_Q);
        badStringLen.bigEndian = big;
        // A string structure has 20 fixed bytes before its text. With length 24 there is room for
        // 4 characters, but the string length says 500, which must be refused before the text is
        // read.
        badStringLen.i32(MQCFT_STRING).i32(24).i32(MQCA_Q_NAME).i32(0).i32(500).i32(0x41414141);
        badStringLen.count = 1;
        PcfRequest badIntLen = cmd(MQCMD_INQUIRE_Q);
        badIntLen.bigEndian = big;
        // An integer structure is 16 bytes long. This one says 20 and really has 20, so the
        // message as a whole adds up and only the fixed length of the type is violated.
        badIntLen.i32(MQCFT_INTEGER).i32(20).i32(MQIA_Q_TYPE).i32(1).i32(0);
        badIntLen.count = 1;
        Case cases[] = {
            {badType, MQRCCF_CFH_TYPE_ERROR, "header type"},
            {badLength, MQRCCF_CFH_LENGTH_ERROR, "header length"},
            {shortHeader, MQRCCF_CFH_LENGTH_ERROR, "message shorter than a header"},
            {lyingCount, MQRCCF_CFH_PARM_COUNT_ERROR, "count larger than the structures"},
            {tooFewCount, MQRCCF_CFH_PARM_COUNT_ERROR, "bytes beyond the counted structures"},
            {unknownStruct.build(), MQRCCF_STRUCTURE_TYPE_ERROR, "structure type"},
            {badStringLen.build(), MQRCCF_CFST_STRING_LENGTH_ERR, "string longer than its structure"},
            {badIntLen.build(), MQRCCF_CFIN_LENGTH_ERROR, "integer structure length"},
        };
        for (const Case& k : cases) {
            std::vector<PcfResponse> r;
            ASSERT_EQ(pcf_exchange(c.h, k.msg, "REPLY.Q", &r, &md), MQRC_NONE) << k.what;
            // Whatever is wrong with the request, the requester gets one final response and is not
            // left waiting.
            ASSERT_EQ(r.size(), 1u) << k.what;
            EXPECT_EQ(r[0].hdr.CompCode, MQCC_FAILED) << k.what;
            EXPECT_EQ(r[0].hdr.Reason, k.reason) << k.what << " big=" << big;
            EXPECT_EQ(r[0].hdr.Control, MQCFC_LAST) << k.what;
        }
        // The server goes on: a good request in the same byte order is answered.
        std::vector<PcfResponse> r;
        ASSERT_EQ(pcf_exchange(c.h, ok.build(), "REPLY.Q", &r, &md), MQRC_NONE);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);
        EXPECT_EQ(r[0].string(MQCA_Q_NAME), "APP.IN");
    }
    std::vector<PcfResponse> r;
    // The ping itself is well formed; only the descriptor's format is not the one for commands,
    // which is checked apart from the content.
    ASSERT_EQ(pcf_exchange(c.h, cmd(MQCMD_PING_Q_MGR).build(), "REPLY.Q", &r, nullptr, 10000, MQFMT_STRING), MQRC_NONE);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.Reason, MQRCCF_MD_FORMAT_ERROR);
}

TEST_F(CmdServer, ChangeAndClearQueueChangeTheRealQueue)
{
    ASSERT_EQ(put_text(c.h, "APP.IN", "a"), MQRC_NONE);
    std::vector<PcfResponse> r =
        ask(cmd(MQCMD_CHANGE_Q).string(MQCA_Q_NAME, "APP.IN").integer(MQIA_Q_TYPE, MQQT_LOCAL).integer(MQIA_INHIBIT_PUT, MQQA_PUT_INHIBITED));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);
    EXPECT_EQ(r[0].hdr.ParameterCount, 0);
    // Shows that the PCF change acts on the live queue and not just on its stored definition. The
    // refused message is not added, and the clear below works although puts are inhibited.
    EXPECT_EQ(put_text(c.h, "APP.IN", "b"), MQRC_PUT_INHIBITED);
    r = ask(cmd(MQCMD_CLEAR_Q).string(MQCA_Q_NAME, "APP.IN"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);
    EXPECT_EQ(depth(c.h, "APP.IN"), 0);
    MQHOBJ o = open_q(c.h, "APP.IN", MQOO_INPUT_SHARED);
    // The queue is empty by now, so it is the open handle alone that makes the clear fail.
    expect_error(cmd(MQCMD_CLEAR_Q).string(MQCA_Q_NAME, "APP.IN"), MQRC_OBJECT_IN_USE, 0, "clear an open queue");
    MQLONG cc, rc;
    MQCLOSE(c.h, &o, MQCO_NONE, &cc, &rc);
}

// RESET_Q_STATS answers each matching local queue's statistics since the last reset and
// starts them again: the second reset sees only what happened after the first.
TEST_F(CmdServer, ResetQueueStatisticsCountsSinceTheLastReset)
{
    ask(cmd(MQCMD_RESET_Q_STATS).string(MQCA_Q_NAME, "APP.*"));  // from a known start
    ASSERT_EQ(put_text(c.h, "APP.IN", "a"), MQRC_NONE);
    ASSERT_EQ(put_text(c.h, "APP.IN", "b"), MQRC_NONE);
    ASSERT_EQ(put_text(c.h, "APP.IN", "c"), MQRC_NONE);
    // Clears the other queue in between; the figures checked below for APP.IN must not be touched
    // by it.
    std::vector<PcfResponse> r = ask(cmd(MQCMD_CLEAR_Q).string(MQCA_Q_NAME, "APP.OUT"));
    r = ask(cmd(MQCMD_RESET_Q_STATS).string(MQCA_Q_NAME, "APP.IN"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);
    EXPECT_EQ(r[0].hdr.Command, MQCMD_RESET_Q_STATS);
    EXPECT_EQ(r[0].string(MQCA_Q_NAME), "APP.IN");
    // Three puts and no get since the first reset: 3 enqueued, 0 dequeued, and a highest depth of
    // 3.
    EXPECT_EQ(r[0].integer(MQIA_MSG_ENQ_COUNT), 3);
    EXPECT_EQ(r[0].integer(MQIA_MSG_DEQ_COUNT), 0);
    EXPECT_EQ(r[0].integer(MQIA_HIGH_Q_DEPTH), 3);
    // The time is in whole seconds, so 0 is a normal value for a reset made moments ago.
    EXPECT_GE(r[0].integer(MQIA_TIME_SINCE_RESET), 0);
    r = ask(cmd(MQCMD_RESET_Q_STATS).string(MQCA_Q_NAME, "APP.IN"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIA_MSG_ENQ_COUNT), 0);
    EXPECT_EQ(r[0].integer(MQIA_HIGH_Q_DEPTH), 3) << "the depth now is the high mark of the new period";
    // A generic name answers every local queue it matches (the alias is not one).
    r = ask(cmd(MQCMD_RESET_Q_STATS).string(MQCA_Q_NAME, "APP.*"));
    // APP.IN and APP.OUT answer; a generic name passes over the alias without an error, while
    // naming the alias exactly is refused below.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].hdr.Control, MQCFC_NOT_LAST);
    EXPECT_EQ(r[1].hdr.Control, MQCFC_LAST);
    expect_error(cmd(MQCMD_RESET_Q_STATS).string(MQCA_Q_NAME, "APP.ALIAS"), MQRCCF_Q_WRONG_TYPE, 0, "reset an alias");
    expect_error(cmd(MQCMD_RESET_Q_STATS).string(MQCA_Q_NAME, "NO.SUCH.Q"), MQRC_UNKNOWN_OBJECT_NAME, 0,
                 "reset an unknown queue");
    ASSERT_EQ(ask(cmd(MQCMD_CLEAR_Q).string(MQCA_Q_NAME, "APP.IN")).size(), 1u);
}

TEST_F(CmdServer, DefinitionsAreCreatedCopiedChangedAndDeleted)
{
    // The steps build on each other and must keep their order: the second, third and copy steps
    // need the NEW.Q made by the first. A reason of 0 is success. BAD.Q is refused twice and does
    // not come to exist.
    struct Step {
        PcfRequest req;
        MQLONG reason;
        MQLONG parameter;
        const char* what;
    };
    Step steps[] = {
        {cmd(MQCMD_CREATE_Q).string(MQCA_Q_NAME, "NEW.Q").integer(MQIA_Q_TYPE, MQQT_LOCAL).integer(MQIA_MAX_Q_DEPTH, 7)
             .string(MQCA_Q_DESC, "made by PCF"),
         0, 0, "create"},
        {cmd(MQCMD_CREATE_Q).string(MQCA_Q_NAME, "NEW.Q").integer(MQIA_Q_TYPE, MQQT_LOCAL), MQRCCF_OBJECT_ALREADY_EXISTS,
         0, "create again"},
        {cmd(MQCMD_CREATE_Q).string(MQCA_Q_NAME, "NEW.Q").integer(MQIA_Q_TYPE, MQQT_ALIAS).integer(MQIACF_REPLACE, MQRP_YES),
         MQRCCF_OBJECT_WRONG_TYPE, 0, "replace with another type"},
        {cmd(MQCMD_CREATE_Q).string(MQCA_Q_NAME, "BAD.Q").integer(MQIA_Q_TYPE, MQQT_LOCAL).integer(MQIA_MAX_Q_DEPTH, -1),
         MQRCCF_PARM_VALUE_ERROR, MQIA_MAX_Q_DEPTH, "attribute out of range"},
        {cmd(MQCMD_CREATE_Q).string(MQCA_Q_NAME, "BAD.Q").integer(MQIA_Q_TYPE, MQQT_ALIAS).integer(MQIA_MAX_Q_DEPTH, 5),
         MQRCCF_CFIN_PARM_ID_ERROR, MQIA_MAX_Q_DEPTH, "attribute of another queue type"},
        {cmd(MQCMD_COPY_Q).string(MQCACF_FROM_Q_NAME, "NEW.Q").string(MQCACF_TO_Q_NAME, "COPY.Q").integer(MQIA_Q_TYPE, MQQT_LOCAL),
         0, 0, "copy"},
        {cmd(MQCMD_COPY_Q).string(MQCACF_FROM_Q_NAME, "NONE.Q").string(MQCACF_TO_Q_NAME, "COPY2.Q").integer(MQIA_Q_TYPE, MQQT_LOCAL),
         MQRC_UNKNOWN_OBJECT_NAME, 0, "copy from nothing"},
        {cmd(MQCMD_CHANGE_Q_MGR).string(MQCA_Q_MGR_DESC, "changed by PCF"), 0, 0, "change the queue manager"},
        {cmd(MQCMD_DELETE_Q).string(MQCA_Q_NAME, "NONE.Q"), MQRC_UNKNOWN_OBJECT_NAME, 0, "delete nothing"},
    };
    for (Step& k : steps) {
        std::vector<PcfResponse> r = ask(k.req);
        ASSERT_EQ(r.size(), 1u) << k.what;
        EXPECT_EQ(r[0].hdr.Reason, k.reason) << k.what;
        EXPECT_EQ(r[0].integer(MQIACF_PARAMETER_ID, 0), k.parameter) << k.what;
    }
    std::vector<PcfResponse> r = ask(cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "COPY.Q"));
    ASSERT_EQ(r.size(), 1u);
    // The copy request set neither attribute, so 7 and the description can only have come from
    // NEW.Q.
    EXPECT_EQ(r[0].integer(MQIA_MAX_Q_DEPTH), 7);
    EXPECT_EQ(r[0].string(MQCA_Q_DESC), "made by PCF");
    r = ask(cmd(MQCMD_INQUIRE_Q_MGR).list(MQIACF_Q_MGR_ATTRS, {MQCA_Q_MGR_DESC}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].string(MQCA_Q_MGR_DESC), "changed by PCF");
    // One attribute was selected, and the queue manager's name comes with it, which makes 2.
    EXPECT_EQ(r[0].items.size(), 2u);

    ASSERT_EQ(put_text(c.h, "COPY.Q", "keep me"), MQRC_NONE);
    // Without the purge option a queue that holds a message is not deleted.
    expect_error(cmd(MQCMD_DELETE_Q).string(MQCA_Q_NAME, "COPY.Q"), MQRC_Q_NOT_EMPTY, 0, "delete a queue with messages");
    MQHOBJ o = open_q(c.h, "COPY.Q", MQOO_BROWSE);
    // Purging lifts the check for messages but not the one for open handles, so even this browse
    // handle keeps the queue. After the close the same request succeeds.
    expect_error(cmd(MQCMD_DELETE_Q).string(MQCA_Q_NAME, "COPY.Q").integer(MQIACF_PURGE, MQPO_YES), MQRCCF_OBJECT_OPEN,
                 0, "delete an open queue");
    MQLONG cc, rc;
    MQCLOSE(c.h, &o, MQCO_NONE, &cc, &rc);
    r = ask(cmd(MQCMD_DELETE_Q).string(MQCA_Q_NAME, "COPY.Q").integer(MQIACF_PURGE, MQPO_YES));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);
    expect_error(cmd(MQCMD_INQUIRE_Q).string(MQCA_Q_NAME, "COPY.Q"), MQRC_UNKNOWN_OBJECT_NAME, 0, "deleted");
    EXPECT_NE(mqsc_reply("DISPLAY QLOCAL(NEW.Q) MAXDEPTH").find("MAXDEPTH(7)"), std::string::npos)
        << "MQSC sees what PCF defined";
}

TEST_F(CmdServer, StatusOfQueuesHandlesAndConnections)
{
    ASSERT_EQ(put_text(c.h, "APP.IN", "a"), MQRC_NONE);
    // Exclusive input and browse in one open make the handle status below distinctive: exclusive
    // input, browse yes, output no.
    MQHOBJ o = open_q(c.h, "APP.IN", MQOO_INPUT_EXCLUSIVE | MQOO_BROWSE);
    std::vector<PcfResponse> r = ask(cmd(MQCMD_INQUIRE_Q_STATUS).string(MQCA_Q_NAME, "APP.IN"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIACF_Q_STATUS_TYPE), MQIACF_Q_STATUS);
    EXPECT_EQ(r[0].integer(MQIA_CURRENT_Q_DEPTH), 1);
    EXPECT_EQ(r[0].integer(MQIA_OPEN_INPUT_COUNT), 1);
    // -1 stands for a value that is not available: queue monitoring is off at first, so neither
    // the message age nor the two time indicators are collected.
    EXPECT_EQ(r[0].integer(MQIACF_OLDEST_MSG_AGE), -1);
    ASSERT_NE(r[0].find(MQIACF_Q_TIME_INDICATOR), nullptr);
    EXPECT_EQ(r[0].find(MQIACF_Q_TIME_INDICATOR)->list, (std::vector<MQLONG>{-1, -1}));
    // With monitoring on, the oldest message has an age (seconds since it was put).
    mqsc("ALTER QLOCAL(APP.IN) MONQ(MEDIUM)");
    r = ask(cmd(MQCMD_INQUIRE_Q_STATUS).string(MQCA_Q_NAME, "APP.IN"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIA_MONITORING_Q), MQMON_MEDIUM);
    EXPECT_GE(r[0].integer(MQIACF_OLDEST_MSG_AGE), 0);
    // The upper bound lies far beyond the length of a test run and catches an age in a wrong unit
    // or one counted from a wrong starting time.
    EXPECT_LT(r[0].integer(MQIACF_OLDEST_MSG_AGE), 3600);

    r = ask(cmd(MQCMD_INQUIRE_Q_STATUS).string(MQCA_Q_NAME, "APP.IN").integer(MQIACF_Q_STATUS_TYPE, MQIACF_Q_HANDLE));
    // Handle status gives one response for each open handle. There is one because put_text() and
    // the depth inquiry leave none open.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIACF_Q_STATUS_TYPE), MQIACF_Q_HANDLE);
    EXPECT_EQ(r[0].integer(MQIACF_OPEN_INPUT_TYPE), MQQSO_EXCLUSIVE);
    EXPECT_EQ(r[0].integer(MQIACF_OPEN_BROWSE), MQQSO_YES);
    EXPECT_EQ(r[0].integer(MQIACF_OPEN_OUTPUT), MQQSO_NO);
    EXPECT_EQ(r[0].integer(MQIACF_OPEN_OPTIONS), MQOO_INPUT_EXCLUSIVE | MQOO_BROWSE);
    std::string tag = r[0].string(MQCACF_APPL_TAG);
    // "<absent>" is what string() gives for a parameter the response does not have, so this
    // asserts that the tag was sent. It is used as the filter value below.
    EXPECT_NE(tag, "<absent>");

    // The connection that holds the handle, found by its application tag.
    r = ask(cmd(MQCMD_INQUIRE_CONNECTION)
                .bytes(MQBACF_GENERIC_CONNECTION_ID, {})
                .integer(MQIACF_CONN_INFO_TYPE, MQIACF_CONN_INFO_ALL)
                .str_filter(MQCACF_APPL_TAG, MQCFOP_EQUAL, tag));
    // The empty generic id matches every connection, which leaves the tag filter to narrow the
    // answer. At least two responses are needed: the connection first, then the handles it holds.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].integer(MQIACF_CONN_INFO_TYPE), MQIACF_CONN_INFO_CONN);
    ASSERT_NE(r[0].find(MQBACF_CONNECTION_ID), nullptr);
    EXPECT_EQ(r[0].find(MQBACF_CONNECTION_ID)->bytes.size(), 24u);
    // The connection may hold other handles too, so the one on APP.IN is searched for and no
    // position is assumed.
    int sawHandle = 0;
    for (const PcfResponse& p : r)
        if (p.integer(MQIACF_CONN_INFO_TYPE) == MQIACF_CONN_INFO_HANDLE && p.string(MQCACF_OBJECT_NAME) == "APP.IN") {
            sawHandle = 1;
            EXPECT_EQ(p.integer(MQIACF_OBJECT_TYPE), MQOT_Q);
        }
    EXPECT_TRUE(sawHandle);
    r = ask(cmd(MQCMD_INQUIRE_CONNECTION).str_filter(MQCACF_APPL_TAG, MQCFOP_EQUAL, "NOBODY"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.Reason, MQRCCF_NONE_FOUND);
    MQLONG cc, rc;
    MQCLOSE(c.h, &o, MQCO_NONE, &cc, &rc);
}

TEST_F(CmdServer, QueueManagerChannelsAndListeners)
{
    std::vector<PcfResponse> r = ask(cmd(MQCMD_INQUIRE_Q_MGR));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].string(MQCA_Q_MGR_NAME), "QM1");
    // string() returns the name without its padding, so the length of the field as sent is checked
    // through rawLength.
    EXPECT_EQ(r[0].find(MQCA_Q_MGR_NAME)->rawLength, MQ_Q_MGR_NAME_LENGTH) << "names come blank-padded";
    EXPECT_EQ(r[0].find(MQCA_Q_MGR_DESC)->rawLength, MQ_Q_MGR_DESC_LENGTH);
    EXPECT_EQ(r[0].integer(MQIA_PLATFORM), MQPL_UNIX);
    EXPECT_EQ(r[0].string(MQCA_COMMAND_INPUT_Q_NAME), "SYSTEM.ADMIN.COMMAND.QUEUE");
    EXPECT_EQ(r[0].integer(MQIA_CMD_SERVER_CONTROL), MQSVC_CONTROL_Q_MGR);

    r = ask(cmd(MQCMD_INQUIRE_Q_MGR_STATUS));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIACF_Q_MGR_STATUS), MQQMSTA_RUNNING);
    EXPECT_EQ(r[0].integer(MQIACF_CMD_SERVER_STATUS), MQSVC_STATUS_RUNNING);
    EXPECT_GE(r[0].integer(MQIACF_CONNECTION_COUNT), 2) << "this test and the command server";

    r = ask(cmd(MQCMD_INQUIRE_CHANNEL).string(MQCACH_CHANNEL_NAME, "SYSTEM.DEF.SVRCONN"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].integer(MQIACH_CHANNEL_TYPE), MQCHT_SVRCONN);
    EXPECT_EQ(r[0].find(MQCACH_CHANNEL_NAME)->rawLength, MQ_CHANNEL_NAME_LENGTH);
    const PcfItem* comp = r[0].find(MQIACH_HDR_COMPRESSION);
    ASSERT_NE(comp, nullptr);
    // Compression is sent as a list of integers and not as a single integer, so the type of the
    // structure is checked as well as its presence.
    EXPECT_EQ(comp->type, MQCFT_INTEGER_LIST);

    r = ask(cmd(MQCMD_INQUIRE_LISTENER_STATUS).string(MQCACH_LISTENER_NAME, "*"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].string(MQCACH_LISTENER_NAME), "SYSTEM.DEFAULT.LISTENER.TCP");
    EXPECT_EQ(r[0].integer(MQIACH_LISTENER_STATUS), MQSVC_STATUS_RUNNING);
    // SetUp() asks for no particular port, so the test can only require a real one.
    EXPECT_GT(r[0].integer(MQIACH_PORT), 0);

    r = ask(cmd(MQCMD_STOP_CHANNEL_LISTENER).string(MQCACH_LISTENER_NAME, "SYSTEM.DEFAULT.LISTENER.TCP"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);
    // With the listener stopped a generic status inquiry finds nothing and answers with an error,
    // not with an empty list. The requests of this test are still answered, so its own connection
    // goes on.
    expect_error(cmd(MQCMD_INQUIRE_LISTENER_STATUS).string(MQCACH_LISTENER_NAME, "*"), MQRCCF_LSTR_STATUS_NOT_FOUND, 0,
                 "listener stopped");
    r = ask(cmd(MQCMD_START_CHANNEL_LISTENER).string(MQCACH_LISTENER_NAME, "SYSTEM.DEFAULT.LISTENER.TCP"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);

    r = ask(cmd(MQCMD_INQUIRE_Q_NAMES).string(MQCA_Q_NAME, "APP.*"));
    ASSERT_EQ(r.size(), 1u);
    ASSERT_NE(r[0].find(MQCACF_Q_NAMES), nullptr);
    // Names and types are two parallel lists in a single response: the first type belongs to the
    // first name, so APP.ALIAS is the alias and the other two are local.
    EXPECT_EQ(r[0].find(MQCACF_Q_NAMES)->strs, (std::vector<std::string>{"APP.ALIAS", "APP.IN", "APP.OUT"}));
    EXPECT_EQ(r[0].find(MQIACF_Q_TYPES)->list, (std::vector<MQLONG>{MQQT_ALIAS, MQQT_LOCAL, MQQT_LOCAL}));
}

TEST_F(CmdServer, EscapeRunsMqscAndAnswersOneResponsePerReplyMessage)
{
    std::vector<PcfResponse> r =
        ask(cmd(MQCMD_ESCAPE).integer(MQIACF_ESCAPE_TYPE, MQET_MQSC).string(MQCACF_ESCAPE_TEXT, "DEFINE QLOCAL(ESC.Q)"));
    ASSERT_EQ(r.size(), 1u);
    // The header names the command the MQSC text stood for, here a create, and not MQCMD_ESCAPE.
    // Later DISPLAY QLOCAL comes back as an inquire in the same way.
    EXPECT_EQ(r[0].hdr.Command, MQCMD_CREATE_Q);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_OK);
    EXPECT_EQ(r[0].integer(MQIACF_ESCAPE_TYPE), MQET_MQSC);
    EXPECT_EQ(r[0].string(MQCACF_ESCAPE_TEXT), "QMS1001I: Queue ESC.Q defined.");
    // "QMS1001I: Queue ESC.Q defined." has 30 characters, so nothing was added after the text.
    EXPECT_EQ(r[0].find(MQCACF_ESCAPE_TEXT)->rawLength, 30) << "free text is not padded";

    r = ask(cmd(MQCMD_ESCAPE).integer(MQIACF_ESCAPE_TYPE, MQET_MQSC).string(MQCACF_ESCAPE_TEXT, "DISPLAY QLOCAL(ESC.Q) MAXDEPTH"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.Command, MQCMD_INQUIRE_Q);
    // A reply of several lines comes in one parameter with its line breaks kept, and without one
    // at the end.
    EXPECT_EQ(r[0].string(MQCACF_ESCAPE_TEXT), "QMS2001I: Queue details.\n"
                                               "   QUEUE(ESC.Q)                            TYPE(QLOCAL)\n"
                                               "   MAXDEPTH(5000)");

    r = ask(cmd(MQCMD_ESCAPE).integer(MQIACF_ESCAPE_TYPE, MQET_MQSC).string(MQCACF_ESCAPE_TEXT, "DISPLAY QLOCAL(NOPE)"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].hdr.CompCode, MQCC_FAILED);
    EXPECT_EQ(r[0].hdr.Reason, MQRCCF_COMMAND_FAILED);
    // rfind with position 0 can match only at the very start, so 0 means that the text begins with
    // "QMS9". The PCF reason is the general MQRCCF_COMMAND_FAILED, and the detail is in this text.
    EXPECT_EQ(r[0].string(MQCACF_ESCAPE_TEXT).rfind("QMS9", 0), 0u);
}

TEST_F(CmdServer, ResponseThatCannotBeDeliveredWithoutADeadLetterQueueIsDiscarded)
{
    // The request is put by hand, because ask() would name REPLY.Q and wait for a response there,
    // while this one has to name a queue that does not exist.
    MQMD md = {MQMD_DEFAULT};
    MQOD od = {MQOD_DEFAULT};
    fill(od.ObjectName, sizeof od.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
    md.MsgType = MQMT_REQUEST;
    memcpy(md.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH);
    fill(md.ReplyToQ, sizeof md.ReplyToQ, "NO.SUCH.REPLY.Q");
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    std::vector<uint8_t> ping = cmd(MQCMD_PING_Q_MGR).build();
    MQLONG cc, rc;
    MQPUT1(c.h, &od, &md, &pmo, static_cast<MQLONG>(ping.size()), ping.data(), &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Requests are served in order: once the next one is answered, the first was handled.
    ASSERT_EQ(ask(cmd(MQCMD_PING_Q_MGR)).size(), 1u);
    // The dead-letter queue exists, but the queue manager's DEADQ attribute does not name it in
    // this test, so nothing may arrive there. Reason 2085 in the log is MQRC_UNKNOWN_OBJECT_NAME
    // for the reply queue.
    EXPECT_EQ(depth(c.h, "SYSTEM.DEAD.LETTER.QUEUE"), 0);
    EXPECT_NE(qm.log().find("response for NO.SUCH.REPLY.Q discarded (reason 2085)"), std::string::npos) << qm.log();
}

TEST_F(CmdServer, ResponseThatCannotBeDeliveredGoesToTheDeadLetterQueue)
{
    // This setting is what separates the test from the one before: the same undeliverable response
    // now has a place to go.
    mqsc("ALTER QMGR DEADQ(SYSTEM.DEAD.LETTER.QUEUE)");
    std::vector<PcfResponse> none;
    // Nothing is answered on the named queue: it does not exist.
    MQMD md = {MQMD_DEFAULT};
    MQOD od = {MQOD_DEFAULT};
    fill(od.ObjectName, sizeof od.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
    md.MsgType = MQMT_REQUEST;
    memcpy(md.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH);
    fill(md.ReplyToQ, sizeof md.ReplyToQ, "NO.SUCH.REPLY.Q");
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    std::vector<uint8_t> ping = cmd(MQCMD_PING_Q_MGR).build();
    MQLONG cc, rc;
    MQPUT1(c.h, &od, &md, &pmo, static_cast<MQLONG>(ping.size()), ping.data(), &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQHOBJ dlq = open_q(c.h, "SYSTEM.DEAD.LETTER.QUEUE", MQOO_INPUT_SHARED);
    MQMD dmd = {MQMD_DEFAULT};
    // MQPUT1 stored the generated MsgId in md, and the server's response carries it as CorrelId,
    // also when it is dead-lettered. Matching on it picks this response and no other message.
    memcpy(dmd.CorrelId, md.MsgId, sizeof dmd.CorrelId);
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
    // The server handles the request after the put has returned, so the get has to wait; 10 s is
    // the limit.
    gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
    gmo.WaitInterval = 10000;
    std::vector<uint8_t> buf(4096);
    MQLONG len = 0;
    MQGET(c.h, dlq, &dmd, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(memcmp(dmd.Format, MQFMT_DEAD_LETTER_HEADER, MQ_FORMAT_LENGTH), 0);
    // Both headers are copied out of the buffer below, so the message has to be long enough for
    // the two of them.
    ASSERT_GE(static_cast<size_t>(len), sizeof(MQDLH) + sizeof(MQCFH));
    MQDLH dlh;
    memcpy(&dlh, buf.data(), sizeof dlh);
    EXPECT_EQ(dlh.Reason, MQRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(std::string(dlh.DestQName, 15), "NO.SUCH.REPLY.Q");
    // The descriptor's format now announces the dead-letter header. The format of the original
    // message has moved into that header, and its PCF header follows directly behind.
    EXPECT_EQ(memcmp(dlh.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH), 0);
    MQCFH h;
    memcpy(&h, buf.data() + sizeof dlh, sizeof h);
    EXPECT_EQ(h.Command, MQCMD_PING_Q_MGR);
    MQCLOSE(c.h, &dlq, MQCO_NONE, &cc, &rc);
    // And the server still answers.
    ASSERT_EQ(ask(cmd(MQCMD_PING_Q_MGR)).size(), 1u);
}

TEST_F(CmdServer, StoppedCommandServerLeavesRequestsOnTheQueueUntilStarted)
{
    RunResult r;
    run_program(qm.bin("qmgrctl"), {"cmdserver", "stop", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.out, "Command server of QM1 stopped.\n");
    EXPECT_EQ(r.status, 0);
    run_program(qm.bin("qmgrctl"), {"cmdserver", "stop", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.err, "qmgrctl: the command server of QM1 is not running\n");
    // Stopping a stopped server and starting a running one are both errors with exit status 5, and
    // the message goes to the error output.
    EXPECT_EQ(r.status, 5);
    run_program(qm.bin("qmgrctl"), {"cmdserver", "status", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.out, "Command server of QM1: stopped\n");
    // MQSC still works here because it is sent through wire_ctl_mqsc and not through the command
    // queue.
    EXPECT_NE(mqsc_reply("DISPLAY QMSTATUS CMDSERV").find("CMDSERV(STOPPED)"), std::string::npos);

    // With nothing reading the command queue a request stays there.
    std::vector<uint8_t> ping = cmd(MQCMD_PING_Q_MGR).build();
    MQMD md = {MQMD_DEFAULT};
    md.MsgType = MQMT_REQUEST;
    memcpy(md.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH);
    fill(md.ReplyToQ, sizeof md.ReplyToQ, "REPLY.Q");
    MQOD od = {MQOD_DEFAULT};
    fill(od.ObjectName, sizeof od.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    MQPUT1(c.h, &od, &md, &pmo, static_cast<MQLONG>(ping.size()), ping.data(), &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Without a reader the request stays on the queue; a depth of 1 also shows that the earlier
    // tools left nothing there.
    EXPECT_EQ(depth(c.h, "SYSTEM.ADMIN.COMMAND.QUEUE"), 1);

    run_program(qm.bin("qmgrctl"), {"cmdserver", "start", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.out, "Command server of QM1 started.\n");
    EXPECT_EQ(r.status, 0);
    run_program(qm.bin("qmgrctl"), {"cmdserver", "start", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.err, "qmgrctl: the command server of QM1 is already running\n");
    EXPECT_EQ(r.status, 5);
    // The waiting request is served once the server runs again.
    MQHOBJ o = open_q(c.h, "REPLY.Q", MQOO_INPUT_SHARED);
    MQMD rmd = {MQMD_DEFAULT};
    // The response is found by the MsgId that the put stored in md, so it is tied to the request
    // made while the server was stopped.
    memcpy(rmd.CorrelId, md.MsgId, sizeof rmd.CorrelId);
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
    gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
    gmo.WaitInterval = 10000;
    char buf[256];
    MQLONG len = 0;
    MQGET(c.h, o, &rmd, &gmo, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    // A response to ping has no parameters, so it is a bare header, and the small buffer is
    // enough.
    EXPECT_EQ(len, static_cast<MQLONG>(sizeof(MQCFH)));
    MQCLOSE(c.h, &o, MQCO_NONE, &cc, &rc);
    run_program(qm.bin("qmgrctl"), {"cmdserver", "status", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.out, "Command server of QM1: running\n");
    EXPECT_NE(mqsc_reply("DISPLAY QMSTATUS CMDSERV").find("CMDSERV(RUNNING)"), std::string::npos);
}

TEST_F(CmdServer, GetInhibitedCommandQueueEndsTheServerUntilItIsStartedAgain)
{
    mqsc("ALTER QLOCAL(SYSTEM.ADMIN.COMMAND.QUEUE) GET(DISABLED)");
    // The server's waiting get ends; the status says so once it has.
    RunResult r;
    // Running qmgrctl takes the place of a pause between polls. The output of the last run stays
    // in r for the assertion after the loop.
    for (int i = 0; i < 500; i++) {
        run_program(qm.bin("qmgrctl"), {"cmdserver", "status", "QM1"}, qm.run_options(), &r);
        if (r.out == "Command server of QM1: stopped\n") break;
    }
    ASSERT_EQ(r.out, "Command server of QM1: stopped\n");
    // 2016 is MQRC_GET_INHIBITED, which ends a get that is already waiting.
    EXPECT_NE(qm.log().find("command server: get from SYSTEM.ADMIN.COMMAND.QUEUE ended (reason 2016)"),
              std::string::npos)
        << qm.log();
    // The queue has to allow gets again before the start, or the new server's first get would end
    // the same way. The explicit start is part of the test: the server does not come back on its
    // own.
    mqsc("ALTER QLOCAL(SYSTEM.ADMIN.COMMAND.QUEUE) GET(ENABLED)");
    run_program(qm.bin("qmgrctl"), {"cmdserver", "start", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.out, "Command server of QM1 started.\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(ask(cmd(MQCMD_PING_Q_MGR)).size(), 1u);
}

// A queue manager that has answered its first request already runs its command server: the
// status asked right after each start (never polled) is running.
TEST_F(CmdServer, CommandServerRunsAsSoonAsTheQueueManagerAnswers)
{
    MQDISC(&c.h, &c.cc, &c.rc);
    c.cc = MQCC_FAILED;  // disconnected: the restarts below need no connection to end
    // A server that came up slightly late might go unnoticed once, so the restart is repeated and
    // the status is asked a single time in each round.
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(qm.stop(), 0);
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        RunResult r;
        run_program(qm.bin("qmgrctl"), {"cmdserver", "status", "QM1"}, qm.run_options(), &r);
        EXPECT_EQ(r.out, "Command server of QM1: running\n");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(CmdServer, ManualCommandServerDoesNotStartWithTheQueueManager)
{
    // The attribute is set before the restart and has to survive it, since it is read when the
    // queue manager starts.
    mqsc("ALTER QMGR SCMDSERV(MANUAL)");
    MQDISC(&c.h, &c.cc, &c.rc);
    c.cc = MQCC_FAILED;  // disconnected: the restart below needs no connection to end
    ASSERT_EQ(qm.stop(), 0);
    ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
    RunResult r;
    run_program(qm.bin("qmgrctl"), {"cmdserver", "status", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.out, "Command server of QM1: stopped\n");
    run_program(qm.bin("qmgrctl"), {"cmdserver", "start", "QM1"}, qm.run_options(), &r);
    EXPECT_EQ(r.status, 0);
    // c was disconnected before the stop, so the check needs a connection to the restarted queue
    // manager. REPLY.Q is still there because its definition outlives a restart.
    Conn again;
    again.connect();
    std::vector<PcfResponse> out;
    EXPECT_EQ(pcf_exchange(again.h, cmd(MQCMD_PING_Q_MGR).build(), "REPLY.Q", &out), MQRC_NONE);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(CmdServer, ManyRequestersAtOnceEachGetTheirOwnAnswers)
{
    constexpr int kThreads = 6, kEach = 50;
    // Each thread writes only its own element and the vector does not grow, so no lock is needed;
    // the counts are read after the joins.
    std::vector<int> answered(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &answered] {
            Conn mine;
            mine.connect();
            // A thread that meets a failure just returns. Its count then stays below kEach and is
            // reported with the thread's number after the joins.
            if (mine.cc == MQCC_FAILED) return;
            for (int i = 0; i < kEach; i++) {
                // Even rounds inquire a queue and odd rounds ping, which makes 25 of each for
                // every thread.
                PcfRequest req = cmd(i % 2 ? MQCMD_PING_Q_MGR : MQCMD_INQUIRE_Q);
                if (i % 2 == 0) req.string(MQCA_Q_NAME, "APP.IN");
                std::vector<PcfResponse> out;
                if (pcf_exchange(mine.h, req.build(), "REPLY.Q", &out) != MQRC_NONE || out.size() != 1) return;
                if (out[0].hdr.CompCode != MQCC_OK) return;
                // All threads share REPLY.Q and find their responses by correlation. A ping
                // response carries no queue name, so a thread that was handed another one's answer
                // would be noticed here.
                if (i % 2 == 0 && out[0].string(MQCA_Q_NAME) != "APP.IN") return;
                answered[static_cast<size_t>(t)]++;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; t++) EXPECT_EQ(answered[static_cast<size_t>(t)], kEach) << "thread " << t;
    // Nothing may be left over: a message here would be a response nobody took, and one on the
    // command queue a request nobody served.
    EXPECT_EQ(depth(c.h, "REPLY.Q"), 0);
    EXPECT_EQ(depth(c.h, "SYSTEM.ADMIN.COMMAND.QUEUE"), 0);
}

}  // namespace

namespace {

TEST(CmdServerCtl, CommandLineErrorsAndAQueueManagerThatIsNotRunning)
{
    // The queue manager is created but not started, so this test does not use the CmdServer
    // fixture, whose SetUp() starts it.
    QmFixture qm;
    ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
    struct Case {
        std::vector<std::string> args;
        const char* err;
        int status;
    };
    // The exit status tells the kinds of error apart: 2 for a wrong command line, 3 for a queue
    // manager that does not exist, 4 for one that is not running. "status" with an extra argument
    // gets 2 although QM1 is stopped, so the arguments are checked first.
    const Case cases[] = {
        {{"cmdserver"}, "qmgrctl: cmdserver takes start, stop or status and a queue manager name (qmgrctl help shows the usage)\n", 2},
        {{"cmdserver", "status"}, "qmgrctl: cmdserver takes start, stop or status and a queue manager name (qmgrctl help shows the usage)\n", 2},
        {{"cmdserver", "restart", "QM1"}, "qmgrctl: unknown cmdserver action 'restart' (qmgrctl help shows the usage)\n", 2},
        {{"cmdserver", "status", "NOQM"}, "qmgrctl: queue manager NOQM does not exist\n", 3},
        {{"cmdserver", "start", "QM1"}, "qmgrctl: queue manager QM1 is not running\n", 4},
        {{"cmdserver", "status", "QM1", "extra"}, "qmgrctl: cmdserver takes start, stop or status and a queue manager name (qmgrctl help shows the usage)\n", 2},
    };
    for (const Case& k : cases) {
        RunResult r;
        run_program(qm.bin("qmgrctl"), k.args, qm.run_options(), &r);
        EXPECT_EQ(r.err, k.err) << k.args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, k.status) << k.err;
    }
}

}  // namespace
