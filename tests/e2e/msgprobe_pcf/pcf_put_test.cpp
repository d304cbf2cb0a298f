// msgprobe -pcf against a real queue manager: the worked example's 80 bytes and descriptor as
// they arrive on an ordinary queue, the verbose browse that shows them as PCF, definition files
// that fail (nothing put, no MQPUT in the trace), a failing put under syncpoint backing out the
// earlier ones, the descriptor fields the file always decides, threads that each read the file
// with their echo lines kept together, and inquiries to the command server whose replies the
// verbose browse shows as PCF.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <cmqc.h>

#include "tests/support/qm_test.h"

namespace {

const char WORKED_EXAMPLE[] = "MD_FORMAT=ADMIN\n"
                              "MD_MSGTYPE=REQUEST\n"
                              "MD_REPLYTOQ=APP.REPLY\n"
                              "MQCFH_TYPE=COMMAND\n"
                              "MQCFH_COMMAND=13\n"
                              "MQCFST=2016,0,1,'*'\n"
                              "MQCFIL=1002,1,1009\n";

const char WORKED_ECHO[] = "Command : 13\n"
                           "Id : 2016, MQCFT_STRING : 0 1 *\n"
                           "Id : 1002, MQCFT_INTEGER_LIST : 1 [1009]\n";

// The worked example's message, byte by byte: the MQCFH (inquire queue, two parameters), the
// MQCFST of "*" padded to 24 bytes and the MQCFIL of MQIACF_ALL.
std::vector<MQBYTE> worked_message()
{
    std::vector<MQBYTE> bytes;
    auto words = [&bytes](std::initializer_list<MQLONG> values) {
        for (MQLONG v : values) {
            MQBYTE b[4];
            std::memcpy(b, &v, 4);  // integers travel in this machine's order
            bytes.insert(bytes.end(), b, b + 4);
        }
    };
    words({1, 36, 1, 13, 1, 1, 0, 0, 2});  // MQCFH
    words({4, 24, 2016, 0, 1});            // MQCFST, then its data padded to 4 bytes
    bytes.insert(bytes.end(), {'*', 0, 0, 0});
    words({5, 20, 1002, 1, 1009});         // MQCFIL
    return bytes;
}

// Time stamps, generated ids, put dates and times, the user and the elapsed seconds masked.
std::string mask(const std::string &text)
{
    std::string t = mask_hex_ids(mask_elapsed(mask_log_stamps(text)));
    t = mask_regex(t, R"(PutDate\[\d{8}\] PutTime\[\d{8}\])", "PutDate[<DATE>] PutTime[<TIME>]");
    t = mask_regex(t, R"(UserIdentifier\[[^\]]{12}\])", "UserIdentifier[<USER>]");
    t = mask_regex(t, R"(tid=\d+)", "tid=<TID>");
    return mask_regex(t, R"(([a-z_]+),\d+,(\d+): )", "$1,<LINE>,$2: ");
}

// One message as got from a queue.
struct GotMessage {
    MQMD md;
    std::vector<MQBYTE> data;
};

// Gets every message of queue on QM1 (a thread of its own, so that its connection is not the
// test thread's). Stores them in order; *ok is 0 when a call failed otherwise than by 2033.
void get_all_body(QmFixture *qm, std::string queue, std::vector<GotMessage> *got, int *ok)
{
    *ok = 0;
    MQHCONN hconn = qm_connect(qm);
    if (hconn == MQHC_UNUSABLE_HCONN)
        return;
    MQLONG cc = 0, rc = 0;
    MQOD od = {MQOD_DEFAULT};
    std::memcpy(od.ObjectName, queue.c_str(),
                queue.size() < MQ_Q_NAME_LENGTH ? queue.size() : MQ_Q_NAME_LENGTH);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQOPEN(hconn, &od, MQOO_INPUT_AS_Q_DEF, &hobj, &cc, &rc);
    if (cc != MQCC_FAILED) {
        for (;;) {
            GotMessage m{{MQMD_DEFAULT}, std::vector<MQBYTE>(4096)};
            m.md.Version = MQMD_VERSION_2;
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Options = MQGMO_NO_WAIT;
            MQLONG length = 0;
            MQGET(hconn, hobj, &m.md, &gmo, static_cast<MQLONG>(m.data.size()), m.data.data(),
                  &length, &cc, &rc);
            if (rc == MQRC_NO_MSG_AVAILABLE) {
                *ok = 1;
                break;
            }
            if (cc != MQCC_OK)
                break;
            m.data.resize(static_cast<size_t>(length));
            got->push_back(m);
        }
        MQCLOSE(hconn, &hobj, MQCO_NONE, &cc, &rc);
    }
    MQDISC(&hconn, &cc, &rc);
}

// msgprobe (QmTest::msgprobe) runs in the C locale.
class PcfPut : public QmTest {
protected:
    void SetUp() override
    {
        start_qm({.makeDefault = 1,
                  .mqsc = "DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(QSMALL) MAXDEPTH(2)\n"
                          "DEFINE QLOCAL(REPLY.A)\nDEFINE QLOCAL(REPLY.B)\n"});
    }

    // Writes a definition file into the queue manager's home. Returns its path.
    std::string write_def(const std::string &name, const std::string &text)
    {
        std::string path = qm.home() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Every message of queue, got and so removed.
    std::vector<GotMessage> get_all(const std::string &queue)
    {
        std::vector<GotMessage> got;
        int ok = 0;
        std::thread worker(get_all_body, &qm, queue, &got, &ok);
        worker.join();
        EXPECT_EQ(ok, 1) << "getting from " << queue << " failed";
        return got;
    }
};

std::string put_line(int n, const std::string &path)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": put from " + path + "\n";
}

TEST_F(PcfPut, WorkedExampleArrivesAsItsEightyBytes)
{
    std::string path = write_def("inquire.pcf", WORKED_EXAMPLE);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-pcf", path, "-n", "3"});
    EXPECT_EQ(mask(r.out), WORKED_ECHO + put_line(1, path) + put_line(2, path) + put_line(3, path) +
                               ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    std::vector<GotMessage> got = get_all("Q1");
    ASSERT_EQ(got.size(), 3u);
    for (const GotMessage &m : got) {
        EXPECT_EQ(m.data, worked_message());
        EXPECT_EQ(std::string(m.md.Format, 8), "MQADMIN ");
        EXPECT_EQ(m.md.MsgType, MQMT_REQUEST);
        EXPECT_EQ(std::string(m.md.ReplyToQ, 9), "APP.REPLY");
        EXPECT_EQ(m.md.Encoding, MQENC_NATIVE);
    }
}

TEST_F(PcfPut, VerboseBrowseShowsThePutMessageAsPcf)
{
    std::string path = write_def("inquire.pcf", WORKED_EXAMPLE);
    ASSERT_EQ(msgprobe({"-qm", "QM1", "-q", "Q1", "-pcf", path}).status, 0);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv"});
    EXPECT_EQ(mask(r.out),
              "message number: 1\n"
              "*StrucId[MD  ] Version[2] Report[0] MsgType[1] Expiry[-1] Feedback[0] "
              "Encoding[546] CodedCharSetId[1208] Format[MQADMIN ] Priority[0] Persistence[0] "
              "MsgId[0x<ID48>] CorrelId[0x<ID48>] BackoutCount[0] ReplyToQ[APP.REPLY" +
                  std::string(39, ' ') + "] ReplyToQMgr[QM1" + std::string(45, ' ') +
                  "] UserIdentifier[<USER>] AccountingToken[0x<ID48>0000000000000000] "
                  "ApplIdentityData[" + std::string(32, ' ') +
                  "] PutApplType[6] PutApplName[msgprobe" + std::string(20, ' ') +
                  "] PutDate[<DATE>] PutTime[<TIME>] ApplOriginData[    ]\n\n"
                  "GroupId[0x<ID48>] MsgSeqNumber[1] Offset[0] MsgFlags[0] OriginalLength[-1]\n\n"
                  "*MQCFH(MQCFT_COMMAND) Type[1] StrucLength[36] Version[1] Command[13] "
                  "MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[2]\n"
                  "(MQCFT_STRING) Type[4] StrucLength[24] Parameter[2016] CodedCharSetId[0] "
                  "StringLength[1] String[*]\n"
                  "(MQCFT_INTEGER_LIST) Type[5] StrucLength[20] Parameter[1002] Count[1] "
                  "Values[1009]\n"
                  "\n" +
                  ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

struct FailCase {
    const char *name;
    std::string text;  // the definition file (null-free)
    std::string err;   // standard error; "<FILE>" stands for the file's path
    std::string out;   // standard output before the trace of the close (echo lines)
};

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(PcfPut, DefinitionThatFailsPutsNothing)
{
    const FailCase cases[] = {
        {"list with fewer values than its Count", "MQCFIN=1,1\nMQCFIL=1002,2,1009\n",
         "Value count differs from Count : MQCFIL on line 2 : Count=2, values=1\n",
         "Id : 1, MQCFT_INTEGER : 1\n"},
        {"string list with more strings than its Count", "MQCFSL=3011,0,1,4,'A','B'\n",
         "Value count differs from Count : MQCFSL on line 1 : Count=1, values=2\n", ""},
        {"line longer than the line buffer",
         "MQCFIN=1,1\nMQCFST=3014,0,4,'" + std::string(1100, 'x') + "'\n",
         "Line too long : line 2 of <FILE> has more than 1024 characters\n",
         "Id : 1, MQCFT_INTEGER : 1\n"},
        {"error on the last line", "MQCFIN=1,1\nMQCFST=3014,0,0\n",
         "Parameter missing : MQCFST : String\n", "Id : 1, MQCFT_INTEGER : 1\n"},
    };
    for (const FailCase &c : cases) {
        std::string path = write_def("bad.pcf", c.text);
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-pcf", path, "-tr"});
        std::string out = mask(r.out);
        // The driver connects and opens before the worker reads the file; no put follows.
        EXPECT_EQ(out.find("MQPUT"), std::string::npos) << c.name << "\n" << out;
        EXPECT_NE(out.find("MQOPEN stop hcon:1 hobj:1 ObjectName:Q1 ObjectQMgrName: "
                           "CompCd=00 ReasonCd=00\n" + c.out + "[TIMESTAMP] MQCLOSE start"),
                  std::string::npos)
            << c.name << "\n" << out;
        EXPECT_EQ(r.err, replace_all(c.err, "<FILE>", path)) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
    }
    EXPECT_TRUE(get_all("Q1").empty());
}

TEST_F(PcfPut, MissingFileIsReportedAndNothingPut)
{
    const std::string path = qm.home() + "/none.pcf";
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-pcf", path});
    EXPECT_EQ(mask(r.out), ELAPSED);
    EXPECT_EQ(mask(r.err), "fopen(_s)(): No such file or directory\n"
                           "read_pcf_file,<LINE>,2: fopen(_s)() failed. file name=" + path + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(get_all("Q1").empty());
}

TEST_F(PcfPut, FailingPutUnderSyncpointBacksOutTheEarlierOnes)
{
    // QSMALL holds two messages: the third put fails and the unit of work is backed out.
    std::string path = write_def("inquire.pcf", WORKED_EXAMPLE);
    RunResult r =
        msgprobe({"-qm", "QM1", "-q", "QSMALL", "-pcf", path, "-n", "3", "MQPMO_SYNCPOINT"});
    EXPECT_EQ(mask(r.out), WORKED_ECHO + put_line(1, path) + put_line(2, path) + put_line(3, path) +
                               "MQBACK success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(r.err, "MQPUT fail : QSMALL CompCd=02 ReasonCd=2053\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(get_all("QSMALL").empty());

    // Two fit and are committed.
    r = msgprobe({"-qm", "QM1", "-q", "QSMALL", "-pcf", path, "-n", "2", "MQPMO_SYNCPOINT"});
    EXPECT_EQ(mask(r.out), WORKED_ECHO + put_line(1, path) + put_line(2, path) +
                               "MQCMIT success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get_all("QSMALL").size(), 2u);
}

TEST_F(PcfPut, FileDecidesTheDescriptorFieldsItOwns)
{
    // No MD_ keys: version 2, blank format, datagram and no reply-to names, whatever the
    // command line asked for; the other descriptor fields stay the command line's.
    std::string path = write_def("plain.pcf", "MQCFH_TYPE=USER\n");
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-pcf", path, "-rq", "CMD.Q", "-rm", "CMD.QM",
                            "MQMT_REQUEST", "MQMD_VERSION_1", "MQFMT_STRING", "MQPER_PERSISTENT"});
    EXPECT_EQ(mask(r.out), put_line(1, path) + ELAPSED);
    EXPECT_EQ(r.err, "");
    std::vector<GotMessage> got = get_all("Q1");
    ASSERT_EQ(got.size(), 1u);
    const MQMD &md = got[0].md;
    EXPECT_EQ(std::string(md.Format, 8), "        ");
    EXPECT_EQ(md.MsgType, MQMT_DATAGRAM);
    EXPECT_EQ(std::string(md.ReplyToQ, 48), std::string(48, ' '));
    EXPECT_EQ(md.Persistence, MQPER_PERSISTENT);
    // A header-only file: 36 bytes, ParameterCount 0.
    ASSERT_EQ(got[0].data.size(), 36u);
    MQLONG header[9];
    std::memcpy(header, got[0].data.data(), sizeof header);
    EXPECT_EQ(header[0], 8);  // MQCFT_USER
    EXPECT_EQ(header[8], 0);
}

TEST_F(PcfPut, EachThreadReadsTheFileWithItsEchoLinesTogether)
{
    std::string path = write_def("inquire.pcf", WORKED_EXAMPLE);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-pcf", path, "-n", "2", "-nt", "3",
                            "MQCNO_HANDLE_SHARE_BLOCK"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string out = mask(r.out);
    // Three runs of the three echo lines, none broken by another thread's line.
    int runs = 0;
    for (size_t at = out.find("Command : 13\n"); at != std::string::npos;
         at = out.find("Command : 13\n", at + 1)) {
        EXPECT_EQ(out.compare(at, std::strlen(WORKED_ECHO), WORKED_ECHO), 0) << out;
        runs++;
    }
    EXPECT_EQ(runs, 3) << out;
    size_t putLines = 0;
    for (size_t at = out.find(": put from "); at != std::string::npos;
         at = out.find(": put from ", at + 1))
        putLines++;
    EXPECT_EQ(putLines, 6u) << out;
    EXPECT_EQ(get_all("Q1").size(), 6u);
}

struct InquiryCase {
    const char *name;
    std::string file;  // the request; its MD_REPLYTOQ names the queue browsed
    std::string replyQ;
    std::string echo;
    std::string pcf;   // the reply's PCF lines as the verbose browse shows them
};

TEST_F(PcfPut, CommandServerRepliesToAnInquiryAndTheReplyShowsAsPcf)
{
    const InquiryCase cases[] = {
        {"queue manager name",
         "MD_FORMAT=ADMIN\nMD_MSGTYPE=REQUEST\nMD_REPLYTOQ=REPLY.A\nMQCFH_COMMAND=2\n"
         "MQCFIL=1001,1,2015\n",
         "REPLY.A", "Command : 2\nId : 1001, MQCFT_INTEGER_LIST : 1 [2015]\n",
         "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[1] Command[2] MsgSeqNumber[1] "
         "Control[1] CompCode[0] Reason[0] ParameterCount[1]\n"
         "(MQCFT_STRING) Type[4] StrucLength[68] Parameter[2015] CodedCharSetId[1208] "
         "StringLength[48] String[QM1" + std::string(45, ' ') + "]\n"},
        {"queue that does not exist",
         "MD_FORMAT=ADMIN\nMD_MSGTYPE=REQUEST\nMD_REPLYTOQ=REPLY.B\nMQCFH_COMMAND=13\n"
         "MQCFST=2016,0,9,NO.SUCH.Q\nMQCFIL=1002,1,1009\n",
         "REPLY.B",
         "Command : 13\nId : 2016, MQCFT_STRING : 0 9 NO.SUCH.Q\n"
         "Id : 1002, MQCFT_INTEGER_LIST : 1 [1009]\n",
         "*MQCFH(MQCFT_RESPONSE) Type[2] StrucLength[36] Version[1] Command[13] MsgSeqNumber[1] "
         "Control[1] CompCode[2] Reason[2085] ParameterCount[0]\n"},
    };
    for (const InquiryCase &c : cases) {
        std::string path = write_def("request.pcf", c.file);
        RunResult put = msgprobe({"-qm", "QM1", "-q", "SYSTEM.ADMIN.COMMAND.QUEUE", "-pcf", path});
        EXPECT_EQ(mask(put.out), c.echo + put_line(1, path) + ELAPSED) << c.name;
        EXPECT_EQ(put.err, "") << c.name;
        EXPECT_EQ(put.status, 0) << c.name;
        // The browse waits for the reply rather than for a time.
        RunResult r = msgprobe({"-qm", "QM1", "-q", c.replyQ, "-brv", "-n", "1", "MQGMO_WAIT",
                                "-wi", "30000"});
        EXPECT_EQ(mask(r.out),
                  "message number: 1\n"
                  "*StrucId[MD  ] Version[2] Report[0] MsgType[2] Expiry[-1] Feedback[0] "
                  "Encoding[546] CodedCharSetId[1208] Format[MQADMIN ] Priority[0] "
                  "Persistence[0] MsgId[0x<ID48>] CorrelId[0x<ID48>] BackoutCount[0] ReplyToQ[" +
                      std::string(48, ' ') + "] ReplyToQMgr[QM1" + std::string(45, ' ') +
                      "] UserIdentifier[<USER>] AccountingToken[0x<ID48>0000000000000000] "
                      "ApplIdentityData[" + std::string(32, ' ') +
                      "] PutApplType[7] PutApplName[qmgrd command server        ] "
                      "PutDate[<DATE>] PutTime[<TIME>] ApplOriginData[    ]\n\n"
                      "GroupId[0x<ID48>] MsgSeqNumber[1] Offset[0] MsgFlags[0] "
                      "OriginalLength[-1]\n\n" +
                      c.pcf + "\n" + ELAPSED)
            << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

} // namespace
