// Send and receive end to end against a responder: msgprobe's own queue-to-queue mode with
// -oq "*" and MQMT_REPLY, run in the background, answers each request on its ReplyToQ with
// the request's MsgId as CorrelId.
#include "tests/e2e/msgprobe_receive/receive_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::string> sorted_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string line(int n, const char *what, const std::string &text)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": message length: " +
           std::to_string(text.size()) + " " + what + text + "\n";
}

// A get waits this long at most for a message (a safety net; the tests never wait it out).
const std::string WAIT_MS = "30000";

class SendReceiveTest : public ReceiveTest {
protected:
    // Starts the responder for count requests on REQ.
    void start_responder(int count)
    {
        responderOut = qm.home() + "/responder" + std::to_string(++responders) + ".out";
        responder = spawn_program(qm.bin("msgprobe"),
                                  {"-qm", "QM1", "-q", "REQ", "-oq", "*", "-n",
                                   std::to_string(count), "MQGMO_WAIT", "-wi", WAIT_MS, "-ss",
                                   "MQMT_REPLY"},
                                  qm.run_options(), responderOut);
        ASSERT_GT(responder, 0);
    }
    // Waits for the responder; returns its masked output.
    std::string responder_output()
    {
        EXPECT_EQ(wait_program(responder, 0), 0);
        std::ifstream f(responderOut);
        return mask_putget(std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
    }

    pid_t responder = -1;
    int responders = 0;
    std::string responderOut;
};

TEST_F(SendReceiveTest, ThreeExchangesWithMatchingAndWithoutIt)
{
    // A stray message waits on the reply queue. With -mc each get takes only the reply to the
    // request just sent and the stray stays; without it the first get takes the stray.
    struct {
        int matchCorrelId;
        std::vector<std::string> gotten;
        std::string left;
    } const cases[] = {
        {1, {"hello", "hello", "hello"}, "stray"},
        {0, {"stray", "hello", "hello"}, "hello"},
    };
    for (const auto &c : cases) {
        put("REPLY", "stray");
        start_responder(3);
        std::vector<std::string> args = {"-qm", "QM1", "-q", "REQ", "-iq", "REPLY", "-m", "hello",
                                         "-n", "3", "-ss", "MQGMO_WAIT", "-wi", WAIT_MS};
        if (c.matchCorrelId)
            args.push_back("-mc");
        RunResult r = msgprobe(args);
        std::string out;
        for (int k = 1; k <= 3; k++)
            out += "[TIMESTAMP] " + std::to_string(k) + ": message length: 5 put message: hello\n" +
                   line(k, "get message : ", c.gotten[k - 1]);
        EXPECT_EQ(mask_putget(r.out), out + ELAPSED);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        std::string answered;
        for (int k = 1; k <= 3; k++)
            answered += line(k, "get message : ", "hello") + line(k, "put message : ", "hello");
        EXPECT_EQ(responder_output(), answered + ELAPSED);
        EXPECT_EQ(drain("REPLY"), (std::vector<std::string>{c.left}));
        EXPECT_EQ(depth("REQ"), 0);
    }
}

TEST_F(SendReceiveTest, ThreadsOnOneConnectionEachGetTheirOwnReplies)
{
    // The reply queue is shared; -mc is what pairs each thread's reply with its request.
    start_responder(4);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "REQ", "-iq", "REPLY", "-m", "hello", "-n", "2",
                            "-nt", "2", "MQCNO_HANDLE_SHARE_BLOCK", "-ss", "-mc", "MQGMO_WAIT",
                            "-wi", WAIT_MS});
    std::string out = mask_regex(mask_putget(r.out), "tid=-?\\d+", "tid=<TID>");
    std::string expected;
    for (int t = 0; t < 2; t++)
        for (int k = 1; k <= 2; k++)
            expected += "[TIMESTAMP tid=<TID>] " + std::to_string(k) +
                        ": message length: 5 put message: hello\n[TIMESTAMP tid=<TID>] " +
                        std::to_string(k) + ": message length: 5 get message : hello\n";
    EXPECT_EQ(sorted_lines(out), sorted_lines(expected + ELAPSED));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    responder_output();
    EXPECT_EQ(depth("REPLY"), 0);
    EXPECT_EQ(depth("REQ"), 0);
}

TEST_F(SendReceiveTest, DynamicReplyQueueFromAModel)
{
    // The request names the dynamic queue the open made; the responder's reply arrives there.
    start_responder(1);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "REQ", "-iq", "RMODEL", "-m", "ping", "-ss",
                            "-dq", "DYN.*", "-mc", "MQGMO_WAIT", "-wi", WAIT_MS, "-tr"});
    std::string out = mask_putget(r.out);
    EXPECT_NE(out.find("MQOPEN stop hcon:1 hobj:1 ObjectName:DYN."), std::string::npos) << out;
    EXPECT_NE(out.find("[TIMESTAMP] 1: message length: 4 get message : ping\n"), std::string::npos)
        << out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::string answered = responder_output();
    EXPECT_EQ(answered, line(1, "get message : ", "ping") + line(1, "put message : ", "ping") + ELAPSED);
    EXPECT_EQ(depth("REQ"), 0);
}

TEST_F(SendReceiveTest, OneExchangePerFileOfTheDirectory)
{
    std::string dir = make_dir("requests");
    for (const char *name : {"r1", "r2", "r3"})
        write_file(dir + "/" + name, name);
    start_responder(3);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "REQ", "-iq", "REPLY", "-d", dir, "-n", "1", "-ss",
                            "-mc", "MQGMO_WAIT", "-wi", WAIT_MS});
    std::string out = mask_regex(mask_putget(r.out), "(put from: " + dir + "/|get message : )r[123]",
                                 "$1<R>");
    std::string expected;
    for (int k = 1; k <= 3; k++)
        expected += "[TIMESTAMP] " + std::to_string(k) + ": put from: " + dir + "/<R>\n" +
                    "[TIMESTAMP] " + std::to_string(k) + ": message length: 2 get message : <R>\n";
    EXPECT_EQ(out, expected + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    responder_output();
    EXPECT_EQ(depth("REPLY"), 0);
}

TEST_F(SendReceiveTest, NoResponderEndsWith2AfterTheCommittedRequest)
{
    // The same whether the driver opened the queues or a -ni thread opens and closes them.
    struct {
        std::vector<std::string> extra;
        const char *stamp;
        int status;  // a -ni run reports 0 once its threads are joined
    } const cases[] = {
        {{}, "[TIMESTAMP] ", 2},
        {{"-ni", "1", "-tr"}, "[TIMESTAMP tid=<TID>] ", 0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "REQ", "-iq", "REPLY", "-m", "hello",
                                         "-n", "3", "MQPMO_SYNCPOINT"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        for (const char *a : {"-ss", "MQGMO_WAIT", "-wi", "50"})
            args.push_back(a);
        RunResult r = msgprobe(args);
        std::string out = mask_regex(mask_putget(r.out), "tid=-?\\d+", "tid=<TID>");
        std::string stamp = c.stamp;
        if (c.extra.empty()) {
            EXPECT_EQ(out, stamp + "1: message length: 5 put message: hello\n"
                               "MQCMIT success : CompCd=00 ReasonCd=00\n" + ELAPSED);
        } else {
            // Each queue is opened and closed once, by the thread.
            std::vector<std::string> opens, closes;
            for (size_t at = out.find("MQOPEN stop"); at != std::string::npos; at = out.find("MQOPEN stop", at + 1))
                opens.push_back(out.substr(at, out.find('\n', at) - at));
            size_t closed = 0;
            for (size_t at = out.find("MQCLOSE stop"); at != std::string::npos; at = out.find("MQCLOSE stop", at + 1))
                closed++;
            EXPECT_EQ(opens.size(), 2u) << out;
            EXPECT_EQ(closed, 2u) << out;
            EXPECT_NE(out.find(stamp + "1: message length: 5 put message: hello\n"), std::string::npos) << out;
        }
        EXPECT_EQ(r.err, "no message available : REPLY CompCd=02 ReasonCd=2033\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(drain("REQ"), (std::vector<std::string>{"hello"}));
    }
}

TEST_F(SendReceiveTest, ReplySavedToAFile)
{
    start_responder(1);
    std::string file = qm.home() + "/reply.bin";
    RunResult r = msgprobe({"-qm", "QM1", "-q", "REQ", "-iq", "REPLY", "-m", "hello", "-ss", "-o",
                            file, "-nm", "-mc", "MQGMO_WAIT", "-wi", WAIT_MS});
    EXPECT_EQ(mask_putget(r.out), "[TIMESTAMP] 1: message length: 5 put message: hello\n"
                                  "[TIMESTAMP] 1: message length: 5 output filename : " + file +
                                      "\n" + ELAPSED);
    EXPECT_EQ(r.status, 0) << r.err;
    responder_output();
    std::ifstream f(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()), "hello");
}

} // namespace
