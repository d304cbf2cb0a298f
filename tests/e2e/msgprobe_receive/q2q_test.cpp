// The queue-to-queue transfer end to end: relaying with units of work, browsing, the output
// descriptor (-im, fields given for the output side, MQMT_REPLY correlation), the reply-to
// forms "*" and "**", the -l length with zero filler, failed puts, the secondary side's -d as
// the put source, and saving to -g on the way.
#include "tests/e2e/msgprobe_receive/receive_support.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

const std::string COMMIT = "MQCMIT success : CompCd=00 ReasonCd=00\n";
const std::string BACK = "MQBACK success : CompCd=00 ReasonCd=00\n";
const std::string EMPTY_A = "no message available : A CompCd=02 ReasonCd=2033\n";

std::string get_line(int n, const std::string &text)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": message length: " +
           std::to_string(text.size()) + " get message : " + text + "\n";
}

std::string put_line(int n, const std::string &text, int length = -1)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": message length: " +
           std::to_string(length < 0 ? static_cast<int>(text.size()) : length) +
           " put message : " + text + "\n";
}

std::vector<std::string> args(std::initializer_list<std::string> tail)
{
    std::vector<std::string> all = {"-qm", "QM1"};
    all.insert(all.end(), tail);
    return all;
}

using Q2QTest = ReceiveTest;

TEST_F(Q2QTest, MovesEveryMessageInItsOwnUnitOfWorkAndEndsWith2)
{
    for (const char *text : {"one", "two", "three"})
        put("A", text);
    RunResult r = msgprobe(args({"-q", "A", "-oq", "B", "-r", "MQGMO_SYNCPOINT"}));
    EXPECT_EQ(mask_putget(r.out), get_line(1, "one") + put_line(1, "one") + COMMIT +
                                      get_line(2, "two") + put_line(2, "two") + COMMIT +
                                      get_line(3, "three") + put_line(3, "three") + COMMIT +
                                      ELAPSED);
    EXPECT_EQ(r.err, EMPTY_A);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(depth("A"), 0);
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(Q2QTest, CountLimitsTheTransfer)
{
    for (const char *text : {"one", "two", "three"})
        put("A", text);
    RunResult r = msgprobe(args({"-q", "A", "-oq", "B", "-n", "2"}));
    EXPECT_EQ(mask_putget(r.out),
              get_line(1, "one") + put_line(1, "one") + get_line(2, "two") + put_line(2, "two") +
                  ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("A"), 1);
    EXPECT_EQ(depth("B"), 2);
}

TEST_F(Q2QTest, BrowseCopiesWithoutRemoving)
{
    put_texts({"one", "two"});
    RunResult r = msgprobe(args({"-q", "Q1", "-oq", "B", "-br", "-r"}));
    std::string shown;
    for (int i = 1; i <= 2; i++) {
        std::string text = i == 1 ? "one" : "two";
        shown += "message number: " + std::to_string(i) + "\n" + md_display("        ") +
                 "data length: 3\n" + dump_line(text) + "\n" + put_line(i, text);
    }
    EXPECT_EQ(mask_putget(r.out), shown + ELAPSED);
    EXPECT_EQ(r.err, "no message available : Q1 CompCd=02 ReasonCd=2033\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(depth("Q1"), 2);
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"one", "two"}));
}

TEST_F(Q2QTest, OutputDescriptorFromTheSecondaryBlockOrInherited)
{
    // Without -im the relayed message gets the secondary block's descriptor (a new MsgId, the
    // template's Format and priority); with -im it keeps the received one; fields given for the
    // output side win either way.
    struct {
        std::vector<std::string> secondary;
        int sameMsgId;
        const char *format;
        int priority;
    } const cases[] = {
        {{}, 0, MQFMT_NONE, 0},
        {{"-im"}, 1, MQFMT_STRING, 4},
        {{"-im", "-pr", "7"}, 1, MQFMT_STRING, 7},
        {{"-im", "-mi", "FIXEDID"}, 0, MQFMT_STRING, 4},
    };
    for (const auto &c : cases) {
        std::string msgId;
        {
            // A priority the template does not have, to tell the descriptors apart.
            RunResult p = msgprobe(args({"-q", "A", "-m", "data", "-pr", "4", "MQFMT_STRING"}));
            ASSERT_EQ(p.status, 0) << p.err;
            msgId = id_bytes(get("A", 1).md.MsgId);
        }
        std::vector<std::string> a = args({"-q", "A", "-oq", "B", "-ss"});
        a.insert(a.end(), c.secondary.begin(), c.secondary.end());
        RunResult r = msgprobe(a);
        EXPECT_EQ(r.status, 0) << r.err;
        GotMessage got = get("B");
        ASSERT_TRUE(got.found);
        EXPECT_EQ(got.data, "data");
        EXPECT_EQ(id_bytes(got.md.MsgId) == msgId, c.sameMsgId != 0) << c.secondary.size();
        EXPECT_EQ(std::string(got.md.Format, 8), std::string(c.format, 8)) << c.secondary.size();
        EXPECT_EQ(got.md.Priority, c.priority) << c.secondary.size();
        if (c.secondary.size() == 3 && c.secondary[1] == "-mi") {
            EXPECT_EQ(id_bytes(got.md.MsgId), std::string("FIXEDID") + std::string(17, '\0'));
        }
    }
}

TEST_F(Q2QTest, ReplyTypeCorrelatesWithTheRequest)
{
    // MQMT_REPLY for the output side: CorrelId the request's MsgId and a new MsgId, unless the
    // Report options pass them on.
    struct {
        std::vector<std::string> secondary;
        MQLONG requestReport;
        int msgIdIsRequests;
        int correlIdIsRequests;  // else the request's own CorrelId
    } const cases[] = {
        {{"MQMT_REPLY"}, MQRO_NONE, 0, 1},
        {{"MQMT_REPLY", "-im"}, MQRO_NONE, 0, 1},
        {{"MQMT_REPLY", "-im", "MQRO_PASS_MSG_ID"}, MQRO_NONE, 1, 1},
        {{"MQMT_REPLY", "-im"}, MQRO_PASS_CORREL_ID, 0, 0},
    };
    for (const auto &c : cases) {
        PutFields fields;
        fields.msgType = MQMT_REQUEST;
        fields.report = c.requestReport;
        fields.replyToQ = "R1";
        fields.correlId = "REQUEST-CORREL";
        std::string requestId = put("A", "req", fields);
        std::vector<std::string> a = args({"-q", "A", "-oq", "B", "-ss"});
        a.insert(a.end(), c.secondary.begin(), c.secondary.end());
        RunResult r = msgprobe(a);
        EXPECT_EQ(mask_putget(r.out), get_line(1, "req") + put_line(1, "req") + ELAPSED);
        EXPECT_EQ(r.status, 0) << r.err;
        GotMessage reply = get("B");
        ASSERT_TRUE(reply.found);
        EXPECT_EQ(reply.md.MsgType, MQMT_REPLY);
        std::string msgId = id_bytes(reply.md.MsgId);
        EXPECT_EQ(msgId == requestId, c.msgIdIsRequests != 0);
        EXPECT_NE(msgId, std::string(24, '\0'));
        EXPECT_EQ(id_bytes(reply.md.CorrelId),
                  c.correlIdIsRequests ? requestId
                                       : std::string("REQUEST-CORREL") + std::string(10, '\0'));
    }
}

TEST_F(Q2QTest, ReplyToQueueForms)
{
    // "*" puts to the message's ReplyToQ on this queue manager, "**" to the ReplyToQ at the
    // ReplyToQMgr. A reply-to queue that cannot be opened ends the call with 1, and under
    // syncpoint the message goes back to its queue.
    struct {
        const char *target;
        const char *replyToQMgr;
        int status;
        int depthA;
        int depthR1;
        std::string err;
    } const cases[] = {
        {"*", "QM1", 0, 0, 1, ""},
        {"**", "QM1", 0, 0, 1, ""},
        {"*", "NOSUCHQM", 0, 0, 1, ""},
        {"**", "NOSUCHQM", 1, 1, 0, "MQOPEN fail : QM1 R1 CompCd=02 ReasonCd=2087\n"},
    };
    for (const auto &c : cases) {
        PutFields fields;
        fields.replyToQ = "R1";
        fields.replyToQMgr = c.replyToQMgr;
        put("A", "to-r1", fields);
        RunResult r = msgprobe(args({"-q", "A", "-oq", c.target, "MQGMO_SYNCPOINT"}));
        std::string out = get_line(1, "to-r1");
        if (c.status == 0)
            out += put_line(1, "to-r1") + COMMIT;
        else
            out += BACK;
        EXPECT_EQ(mask_putget(r.out), out + ELAPSED) << c.target << " " << c.replyToQMgr;
        EXPECT_EQ(r.err, c.err) << c.target << " " << c.replyToQMgr;
        EXPECT_EQ(r.status, c.status) << c.target << " " << c.replyToQMgr;
        EXPECT_EQ(depth("A"), c.depthA);
        EXPECT_EQ(depth("R1"), c.depthR1);
        drain("A");
        drain("R1");
    }
}

TEST_F(Q2QTest, LengthCutsOrFillsWithZeroBytes)
{
    // The filler behind shorter data is zero bytes, not what an earlier, longer message left
    // in the receive buffer.
    put("A", "hello world");
    put("A", "hi");
    RunResult r = msgprobe(args({"-q", "A", "-oq", "B", "-r", "-ss", "-l", "8"}));
    EXPECT_EQ(mask_putget(r.out), get_line(1, "hello world") + put_line(1, "hello wo") +
                                      get_line(2, "hi") + put_line(2, "hi......") + ELAPSED);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"hello wo", std::string("hi\0\0\0\0\0\0", 8)}));

    // A message longer than -sz is relayed cut to -sz when the truncation is accepted, then
    // filled up to -l.
    put("A", "truncated");
    r = msgprobe(args({"-q", "A", "-oq", "B", "-sz", "5", "MQGMO_ACCEPT_TRUNCATED_MSG", "-ss",
                       "-l", "7"}));
    EXPECT_EQ(mask_putget(r.out), "[TIMESTAMP] 1: message length: 9 get message : trunc\n" +
                                      put_line(1, "trunc..") + ELAPSED);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(drain("B"), (std::vector<std::string>{std::string("trunc\0\0", 7)}));
}

TEST_F(Q2QTest, FailedPutsWithAndWithoutSyncpoint)
{
    // Without syncpoint a failed put loses its message and the transfer goes on; the call then
    // reports the failure rather than the empty queue. Under syncpoint the message goes back
    // and the transfer stops, as going on would get the same message again.
    mqsc("ALTER QLOCAL(B) PUT(DISABLED)\n");
    const std::string putFail = "MQPUT fail : B CompCd=02 ReasonCd=2051\n";
    struct {
        std::vector<std::string> extra;
        std::string out;
        std::string err;
        int depthA;
    } const cases[] = {
        {{}, get_line(1, "one") + put_line(1, "one") + get_line(2, "two") + put_line(2, "two"),
         putFail + putFail + EMPTY_A, 0},
        {{"MQGMO_SYNCPOINT"}, get_line(1, "one") + put_line(1, "one") + BACK, putFail, 2},
    };
    for (const auto &c : cases) {
        drain("A");
        put("A", "one");
        put("A", "two");
        std::vector<std::string> a = args({"-q", "A", "-oq", "B", "-r"});
        a.insert(a.end(), c.extra.begin(), c.extra.end());
        RunResult r = msgprobe(a);
        EXPECT_EQ(mask_putget(r.out), c.out + ELAPSED);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(depth("A"), c.depthA);
    }
}

TEST_F(Q2QTest, ForcedBackoutTakesBackBothSidesAndEndsTheTransfer)
{
    // Either side's syncpoint option puts the get and the put into one unit of work, so -b
    // leaves no copy behind; and as the next cycle would get the same message again, -r does
    // not go on.
    const std::vector<std::string> sides[] = {{"MQGMO_SYNCPOINT"}, {"-ss", "MQPMO_SYNCPOINT"}};
    for (const auto &side : sides) {
        put("A", "one");
        put("A", "two");
        std::vector<std::string> a = args({"-q", "A", "-oq", "B", "-r", "-b"});
        a.insert(a.end(), side.begin(), side.end());
        RunResult r = msgprobe(a);
        EXPECT_EQ(mask_putget(r.out), get_line(1, "one") + put_line(1, "one") + BACK + ELAPSED);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(drain("A"), (std::vector<std::string>{"one", "two"})) << side[0];
        EXPECT_EQ(depth("B"), 0) << side[0];
    }
}

TEST_F(Q2QTest, SecondaryTextIsPutForEachMessage)
{
    put("A", "trigger1");
    put("A", "trigger2");
    RunResult r = msgprobe(args({"-q", "A", "-oq", "B", "-r", "-ss", "-m", "payload"}));
    EXPECT_EQ(mask_putget(r.out),
              get_line(1, "trigger1") + "[TIMESTAMP] 1: message length: 7 put message: payload\n" +
                  get_line(2, "trigger2") + "[TIMESTAMP] 2: message length: 7 put message: payload\n" +
                  ELAPSED);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"payload", "payload"}));
}

TEST_F(Q2QTest, SecondaryFileIsPutForEachMessage)
{
    // The file is put once per message received; a file that cannot be opened ends the call
    // with 1, and under syncpoint the message that triggered it goes back.
    std::string file = qm.home() + "/body";
    write_file(file, "file body");
    put("A", "t1");
    put("A", "t2");
    RunResult r = msgprobe(args({"-q", "A", "-oq", "B", "-r", "-ss", "-f", file}));
    EXPECT_EQ(mask_putget(r.out), get_line(1, "t1") + "[TIMESTAMP] 1: put from: " + file + "\n" +
                                      get_line(2, "t2") + "[TIMESTAMP] 2: put from: " + file + "\n" +
                                      ELAPSED);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"file body", "file body"}));

    put("A", "t3");
    std::string missing = qm.home() + "/missing";
    r = msgprobe(args({"-q", "A", "-oq", "B", "-r", "MQGMO_SYNCPOINT", "-ss", "-f", missing}));
    EXPECT_EQ(mask_putget(r.out), get_line(1, "t3") + BACK + ELAPSED);
    EXPECT_EQ(mask_regex(r.err, ",\\d+,", ",<LINE>,"),
              "fopen(_s)(): No such file or directory\nQueue2Queue,<LINE>,2: fopen(_s)() failed. "
              "file name=" + missing + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(drain("A"), (std::vector<std::string>{"t3"}));
}

TEST_F(Q2QTest, SecondaryDirectoryRunsOutOfFiles)
{
    // Two files, five messages: two files are put, the third message finds the directory
    // exhausted and, as nothing was put for it, goes back to its queue; the transfer stops.
    std::string dir = make_dir("in");
    write_file(dir + "/f1", "file");
    write_file(dir + "/f2", "file");
    for (int i = 1; i <= 5; i++)
        put("A", "m" + std::to_string(i));
    RunResult r = msgprobe(args({"-q", "A", "-oq", "B", "-r", "MQGMO_SYNCPOINT", "-ss", "-d", dir}));
    std::string out = mask_regex(mask_putget(r.out), "put from: " + dir + "/f[12]", "put from: <F>");
    EXPECT_EQ(out, get_line(1, "m1") + "[TIMESTAMP] 1: put from: <F>\n" + COMMIT +
                       get_line(2, "m2") + "[TIMESTAMP] 2: put from: <F>\n" + COMMIT +
                       get_line(3, "m3") + BACK + "No more input files in directory \"" + dir +
                       "\".\n" + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(drain("A"), (std::vector<std::string>{"m3", "m4", "m5"}));
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"file", "file"}));
}

TEST_F(Q2QTest, SavesToADirectoryOnTheWay)
{
    put("A", "one");
    put("A", "two");
    std::string dir = qm.home() + "/saved";
    RunResult r = msgprobe(args({"-q", "A", "-oq", "B", "-r", "-g", dir, "-nm"}));
    std::string out = mask_regex(mask_putget(r.out), "write file : " + dir + "/\\d{8}_\\d{6}_\\d{2}(_\\d+)?",
                                 "write file : <F>");
    EXPECT_EQ(out, "mkdir success.\n[TIMESTAMP] 1: write file : <F>\n" + put_line(1, "one") +
                       "[TIMESTAMP] 2: write file : <F>\n" + put_line(2, "two") + ELAPSED);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"one", "two"}));
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(files.size(), 2u);

    // -o: the message goes into the file and on to the output queue.
    put("A", "three");
    std::string file = qm.home() + "/saved.bin";
    r = msgprobe(args({"-q", "A", "-oq", "B", "-o", file, "-nm"}));
    EXPECT_EQ(mask_putget(r.out), "[TIMESTAMP] 1: message length: 5 output filename : " + file +
                                      "\n" + put_line(1, "three") + ELAPSED);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(drain("B"), (std::vector<std::string>{"three"}));
    std::ifstream saved(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()),
              "three");
}

} // namespace
