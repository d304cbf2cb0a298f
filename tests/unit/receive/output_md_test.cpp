// The output descriptor of the queue-to-queue transfer: the fields given for the output side
// are laid over the descriptor the put would use, and a reply or report is correlated with
// the message received.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <cmqc.h>

#include "msgprobe/receive/queue2queue.h"

namespace {

std::string id(const MQBYTE *bytes)
{
    return std::string(reinterpret_cast<const char *>(bytes), MQ_MSG_ID_LENGTH);
}

std::string id_of(const char *text)
{
    std::string s(text);
    s.resize(MQ_MSG_ID_LENGTH, '\0');
    return s;
}

// The three blocks of one composition: the received message, the output block as the cycle
// has it (the received descriptor under -im), and the output block as the command line left it.
struct Blocks {
    ArgParam input = ARGPARAM_TEMPLATE;
    ArgParam output = ARGPARAM_TEMPLATE;
    ArgParam saved = ARGPARAM_TEMPLATE;
};

void set_id(MQBYTE *field, const char *text)
{
    std::memset(field, 0, MQ_MSG_ID_LENGTH);
    std::memcpy(field, text, std::strlen(text));
}

TEST(OutputMd, FieldsGivenForTheOutputSideWin)
{
    Blocks b;
    b.output.md.Priority = 4;  // inherited
    b.output.md.Persistence = 1;
    std::memcpy(b.output.md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    b.saved.md.Priority = 7;
    b.saved.md.Persistence = 0;
    std::memcpy(b.saved.md.ReplyToQ, "GIVEN", 5);
    b.saved.mdFieldsSet = MD_FIELD_BIT(MD_FIELD_PRIORITY) | MD_FIELD_BIT(MD_FIELD_REPLY_TO_Q);
    EXPECT_EQ(setOutputMD(&b.input, &b.output, &b.saved), 0);
    EXPECT_EQ(b.output.md.Priority, 7);
    EXPECT_EQ(b.output.md.Persistence, 1);  // not given: stays
    EXPECT_EQ(std::string(b.output.md.Format, 8), std::string(MQFMT_STRING, 8));
    EXPECT_EQ(std::string(b.output.md.ReplyToQ, 5), "GIVEN");
}

TEST(OutputMd, ReplyAndReportCorrelation)
{
    struct {
        MQLONG msgType;
        MQLONG savedReport;   // Report given for the output side
        MQLONG outputReport;  // Report of the output descriptor before the copy (inherited)
        MQULONG given;        // mdFieldsSet beyond MsgType and Report
        const char *msgId;    // expected
        const char *correlId;
    } const cases[] = {
        {MQMT_DATAGRAM, 0, 0, 0, "OUTMSG", "OUTCORREL"},
        {MQMT_REPLY, 0, 0, 0, "", "INMSG"},
        {MQMT_REPORT, 0, 0, 0, "", "INMSG"},
        {MQMT_REPLY, MQRO_PASS_MSG_ID, 0, 0, "OUTMSG", "INMSG"},
        {MQMT_REPLY, MQRO_PASS_CORREL_ID, 0, 0, "", "OUTCORREL"},
        // An inherited Report passes the CorrelId only when no Report is given.
        {MQMT_REPLY, 0, MQRO_PASS_CORREL_ID, 0, "", "OUTCORREL"},
        {MQMT_REPLY, 0, MQRO_PASS_CORREL_ID, MD_FIELD_BIT(MD_FIELD_REPORT), "", "INMSG"},
        {MQMT_REPLY, 0, 0, MD_FIELD_BIT(MD_FIELD_MSG_ID) | MD_FIELD_BIT(MD_FIELD_CORREL_ID),
         "SAVEDMSG", "SAVEDCORREL"},
    };
    for (const auto &c : cases) {
        Blocks b;
        set_id(b.input.md.MsgId, "INMSG");
        set_id(b.output.md.MsgId, "OUTMSG");
        set_id(b.output.md.CorrelId, "OUTCORREL");
        b.output.md.Report = c.outputReport;
        set_id(b.saved.md.MsgId, "SAVEDMSG");
        set_id(b.saved.md.CorrelId, "SAVEDCORREL");
        b.saved.md.MsgType = c.msgType;
        b.saved.md.Report = c.savedReport;
        b.saved.mdFieldsSet = MD_FIELD_BIT(MD_FIELD_MSG_TYPE) | c.given |
                              (c.savedReport != 0 ? MD_FIELD_BIT(MD_FIELD_REPORT) : 0);
        setOutputMD(&b.input, &b.output, &b.saved);
        EXPECT_EQ(b.output.md.MsgType, c.msgType);
        EXPECT_EQ(id(b.output.md.MsgId), id_of(c.msgId)) << c.msgType << " " << c.savedReport;
        EXPECT_EQ(id(b.output.md.CorrelId), id_of(c.correlId)) << c.msgType << " " << c.savedReport;
    }
}

} // namespace
