// The passes of a run: connection failures with -ca and -cr, retries that succeed once the
// queue manager is started, -qm lists, -c with -wp, -sf and the trace of a whole put run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/msgprobe_driver/driver_support.h"

namespace {

// What one failed connection prints to standard error: the line of the MQI call, then the line of
// the driver. Reason 2058 means that the name is not known.
const std::string FAIL_2058 =
    "MQCONN fail : NOQM CompCd=02 ReasonCd=2058\n!!! Queue Manager Connect Fail NOQM !!!\n";
// Reason 2059 means that the queue manager is known but not available, which the tests get by
// stopping QM1.
const std::string FAIL_2059 =
    "MQCONN fail : QM1 CompCd=02 ReasonCd=2059\n!!! Queue Manager Connect Fail QM1 !!!\n";
// The last line of a run that reaches its end, also when passes were skipped. Its absence in a
// test shows that the run was ended early. The number is replaced by mask_run.
const std::string ELAPSED = "Elapsed time = <ELAPSED> sec\n";

// The trace of connecting hconn to qmgr and opening Q1 for output as object hobj.
std::string connect_open_trace(int hconn, const std::string &qmgr, int hobj)
{
    const std::string h = std::to_string(hconn);
    // Describes success only, with both codes fixed at 00. The open option 0x00000010 is
    // MQOO_OUTPUT.
    return "[TIMESTAMP] MQCONN start qmgr:" + qmgr + "\n"
           "[TIMESTAMP] MQCONN stop hcon:" + h + " qmgr:" + qmgr + " CompCd=00 ReasonCd=00\n"
           "[TIMESTAMP] MQOPEN start hcon:" + h + " ObjectName:Q1 ObjectQMgrName: Options:0x00000010\n"
           "[TIMESTAMP] MQOPEN stop hcon:" + h + " hobj:" + std::to_string(hobj) +
           " ObjectName:Q1 ObjectQMgrName: CompCd=00 ReasonCd=00\n";
}

// The trace of closing object hobj and disconnecting hconn.
std::string close_disc_trace(int hconn, int hobj)
{
    const std::string h = std::to_string(hconn);
    // The stop lines show -1 in place of the closed handle, because MQCLOSE and MQDISC overwrite
    // it with the unusable value before the line is printed.
    return "[TIMESTAMP] MQCLOSE start hcon:" + h + " hobj:" + std::to_string(hobj) + " Options:0x00000000\n"
           "[TIMESTAMP] MQCLOSE stop hcon:" + h + " hobj:-1 CompCd=00 ReasonCd=00\n"
           "[TIMESTAMP] MQDISC start hcon:" + h + "\n"
           "[TIMESTAMP] MQDISC stop hcon:-1 CompCd=00 ReasonCd=00\n";
}

// The console lines of one put of text as message number n, traced on hconn/hobj.
std::string put_trace(int hconn, int hobj, int n, const std::string &text)
{
    const std::string hh = "hcon:" + std::to_string(hconn) + " hobj:" + std::to_string(hobj);
    // The first line appears without -tr as well; the two MQPUT lines need it. The length is taken
    // from text, so "hello" gives 5.
    return "[TIMESTAMP] " + std::to_string(n) + ": message length: " +
           std::to_string(text.size()) + " put message: " + text + "\n"
           "[TIMESTAMP] MQPUT start " + hh + " Options:0x00000000\n"
           "[TIMESTAMP] MQPUT stop " + hh + " CompCd=00 ReasonCd=00\n";
}

using DriverRun = DriverTest;

TEST_F(DriverRun, UnknownQueueManagerEndsTheRun)
{
    // Without -ca or -cr the first failed connection ends the run with status 1, before any
    // elapsed time is printed.
    RunResult r = msgprobe({"-qm", "NOQM", "-q", "Q1", "-m", "x"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, FAIL_2058);
    EXPECT_EQ(r.status, 1);
}

TEST_F(DriverRun, ContinueOnFailSkipsThePassWithStatus3)
{
    // The same failure as above with -ca added: the error text stays, but the run goes on to its
    // end and reports the skipped pass as status 3.
    RunResult r = msgprobe({"-qm", "NOQM", "-q", "Q1", "-m", "x", "-ca"});
    EXPECT_EQ(mask_run(r.out), ELAPSED);
    EXPECT_EQ(r.err, FAIL_2058);
    EXPECT_EQ(r.status, 3);
}

TEST_F(DriverRun, RetriesRunOutAndEndTheRun)
{
    // Stopped first so that the connection fails with 2059, a state that a later retry could find
    // changed.
    ASSERT_EQ(qm.stop(), 0);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x", "-cr", "2", "-wp", "10"});
    EXPECT_EQ(r.out, "");
    // -cr counts the retries after the first attempt, so 2 gives three attempts and three reports.
    // The 10 given with -wp keeps the test short.
    EXPECT_EQ(r.err, repeat(FAIL_2059, 3));
    EXPECT_EQ(r.status, 1);
}

TEST_F(DriverRun, RetriesThenContinueOnFail)
{
    ASSERT_EQ(qm.stop(), 0);
    // Both options together: the retries are used up first, with the same three reports, and only
    // then does -ca turn the failure into a skipped pass with status 3.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x", "-cr", "2", "-wp", "10", "-ca"});
    EXPECT_EQ(mask_run(r.out), ELAPSED);
    EXPECT_EQ(r.err, repeat(FAIL_2059, 3));
    EXPECT_EQ(r.status, 3);
}

TEST_F(DriverRun, ConnectionSetupFailureIsNeitherRetriedNorSkipped)
{
    // A responder URL of 257 characters: MQCONNX is never made (no trace), and the result 1
    // ends the run even where -cr or -ca would retry or skip a failed connection.
    const std::string url = "http://" + std::string(250, 'u');
    const std::string err =
        "OCSPResponderURL is too long - MQ_AUTH_INFO_OCSP_URL_LENGTH is 256(-ru)\n"
        "!!! Queue Manager Connect Fail QM1 !!!\n";
    // The plain run, then one with -ca and one with -cr; the three must give identical output and
    // status. A retry would repeat the error text, and a skip would add the elapsed time and
    // status 3.
    const std::vector<std::string> extras[] = {{}, {"-ca"}, {"-cr", "2", "-wp", "10"}};
    for (const std::vector<std::string> &extra : extras) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-m", "x", "-ru", url, "-tr"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = msgprobe(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.status, 1);
    }
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverRun, EmptyQueueManagerListIsRefused)
{
    // A wholly empty list is an error, unlike an empty name inside a list, which stands for the
    // default queue manager.
    RunResult r = msgprobe({"-qm", "", "-q", "Q1", "-m", "x"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Invalid queue manager name: \n");
    EXPECT_EQ(r.status, 1);
    // -ca does not soften this to status 3, because the list is refused before a connection is
    // tried.
    RunResult comma = msgprobe({"-qm", "", "-q", "Q1", "-m", "x", "-ca"});
    EXPECT_EQ(comma.err, "Invalid queue manager name: \n");
    EXPECT_EQ(comma.status, 1);
}

TEST_F(DriverRun, RetriedConnectionSucceedsOnceTheQueueManagerRuns)
{
    ASSERT_EQ(qm.stop(), 0);
    const std::string errFile = qm.home() + "/retry.err";
    // With -cr -1 the number of failures depends on how fast the queue manager starts, so it is
    // counted from the output afterwards and not fixed here.
    pid_t pid = spawn_program(qm.bin("msgprobe"),
                              {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-cr", "-1", "-wp", "20"},
                              qm.run_options(), errFile);
    ASSERT_GT(pid, 0);
    // Start the queue manager once the first failure has been reported.
    for (int i = 0; i < 30000; i++) {
        // Opened anew on each turn to see what the program has written since. If the text never
        // comes, the loop ends after about 30 seconds and the count below fails.
        std::ifstream f(errFile);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (text.find("!!! Queue Manager Connect Fail QM1 !!!") != std::string::npos)
            break;
        usleep(1000);
    }
    // Started only after a reported failure, which guarantees that the successful connection is a
    // retry.
    ASSERT_EQ(qm.start(), 0) << qm.error();
    int status = wait_program(pid, 0);
    std::ifstream f(errFile);
    std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The output file holds standard output and standard error together: k failures, then the
    // put line of the successful pass and the elapsed time.
    std::string masked = mask_run(out);
    size_t failures = 0;
    // Moves on by one character after each match, which is enough to find the next report without
    // counting the same one twice.
    for (size_t at = masked.find(FAIL_2059); at != std::string::npos;
         at = masked.find(FAIL_2059, at + 1))
        failures++;
    ASSERT_GE(failures, 1u);
    // Rebuilding the whole output from the count proves that the failures come first, that nothing
    // stands between them, and that the message was put once.
    EXPECT_EQ(masked, repeat(FAIL_2059, static_cast<int>(failures)) +
                          "[TIMESTAMP] 1: message length: 5 put message: hello\n" + ELAPSED);
    // Earlier failed attempts leave no mark on the exit status once a retry has succeeded.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

TEST_F(DriverRun, TraceOfAPutRun)
{
    // The baseline order of one pass: connect, open, put, close, disconnect. A fresh process gets
    // connection handle 1 and object handle 1, which makes the trace predictable.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-tr"});
    EXPECT_EQ(mask_run(r.out), connect_open_trace(1, "QM1", 1) + put_trace(1, 1, 1, "hello") +
                                   close_disc_trace(1, 1) + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(DriverRun, ListWithTrailingCommaRunsTheFirstOnly)
{
    // The comma at the end does not add an empty name, which would mean a second run on the
    // default queue manager. The trace and the depth of 1 both show a single run.
    RunResult r = msgprobe({"-qm", "QM1,", "-q", "Q1", "-m", "hello", "-tr"});
    EXPECT_EQ(mask_run(r.out), connect_open_trace(1, "QM1", 1) + put_trace(1, 1, 1, "hello") +
                                   close_disc_trace(1, 1) + ELAPSED);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

TEST_F(DriverRun, EmptyNamesAreTheDefaultQueueManager)
{
    // ",QM1,,": the default queue manager (QM1), QM1, the default again. One thread holds the
    // three connections, so they are shared connections; each queue manager's run ends before
    // the next begins, and all are closed and disconnected after the last run.
    RunResult r = msgprobe({"-qm", ",QM1,,", "-q", "Q1", "-m", "hello", "MQCNO_HANDLE_SHARE_BLOCK"});
    // The three commas separate four names, but the empty one after the last comma is dropped,
    // leaving three runs. The message number starts again at 1 in each.
    EXPECT_EQ(mask_run(r.out), repeat("[TIMESTAMP] 1: message length: 5 put message: hello\n", 3) +
                                   ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The default queue manager is QM1 too, so the three messages end up on the same queue.
    EXPECT_EQ(depth("Q1"), 3);
}

TEST_F(DriverRun, ConnectionLoopsWithWait)
{
    // Three passes over the same queue manager, with a pause set by -wp. The test checks that the
    // pause does no harm, not how long it lasts.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-c", "3", "-wp", "50"});
    // The number 1 on each line shows that message counting starts afresh in every pass.
    EXPECT_EQ(mask_run(r.out),
              repeat("[TIMESTAMP] 1: message length: 5 put message: hello\n", 3) + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 3);
}

TEST_F(DriverRun, EmptyQueueGivesStatus2)
{
    // Without -m the program gets instead of puts. An empty queue is no aborted run: the elapsed
    // time is still printed, and status 2 tells the caller that there was nothing to read.
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1"});
    EXPECT_EQ(mask_run(r.out), ELAPSED);
    EXPECT_EQ(r.err, "no message available : Q1 CompCd=02 ReasonCd=2033\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(DriverRun, EmptiedQueueUnderSyncpointIsStillCommitted)
{
    // Status 2 (no further message) counts as success for ending the unit of work, both when
    // the worker ends it and when the driver ends it for -nt threads; either way the run
    // exits with 2.
    struct {
        std::vector<std::string> extra;
        int status;
    } const cases[] = {
        {{}, 2},
        {{"-nt", "1", "MQCNO_HANDLE_SHARE_BLOCK"}, 2},
    };
    for (const auto &c : cases) {
        // One message for -n 2, so the first get succeeds and the second finds the queue empty
        // inside the same unit of work.
        put_direct("Q1", "one");
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-n", "2", "MQGMO_SYNCPOINT"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = msgprobe(args);
        // Runs with -nt add the thread id to the stamp, so the expected prefix depends on the row.
        std::string stamp = c.extra.empty() ? "[TIMESTAMP] " : "[TIMESTAMP tid=<TID>] ";
        EXPECT_EQ(mask_run(r.out), stamp + "1: message length: 3 get message : one\n"
                                           "MQCMIT success : CompCd=00 ReasonCd=00\n" + ELAPSED);
        EXPECT_EQ(r.err, "no message available : Q1 CompCd=02 ReasonCd=2033\n");
        EXPECT_EQ(r.status, c.status);
        // Had the unit of work been backed out, the message would have returned to the queue and
        // the depth would be 1.
        EXPECT_EQ(depth("Q1"), 0);
    }
}

TEST_F(DriverRun, StartFileReleasesSeveralProcessesAtOnce)
{
    const std::string startFile = qm.home() + "/go";
    std::vector<pid_t> pids;
    std::vector<std::string> outs;
    for (int i = 0; i < 3; i++) {
        // One output file per process, so that the progress of each can be watched separately.
        outs.push_back(qm.home() + "/sf" + std::to_string(i) + ".out");
        pids.push_back(spawn_program(qm.bin("msgprobe"),
                                     {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-sf", startFile, "-tr", "-ff"},
                                     qm.run_options(), outs.back()));
        ASSERT_GT(pids.back(), 0);
    }
    // Every process connects and opens, then waits for the file.
    for (const std::string &out : outs) {
        // Polls for the end of the open. "Elapsed" also ends the loop, so a process that finished
        // too early is noticed at once and not after 30 seconds.
        for (int i = 0; i < 30000; i++) {
            std::ifstream f(out);
            std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            if (text.find("MQOPEN stop") != std::string::npos || text.find("Elapsed") != std::string::npos)
                break;
            usleep(1000);
        }
    }
    // Checked before the file is created: the three processes have opened the queue, yet none may
    // have put.
    EXPECT_EQ(depth("Q1"), 0);
    for (pid_t pid : pids)
        EXPECT_EQ(wait_program(pid, 1), -1) << "a process did not wait for the start file";
    { std::ofstream create(startFile); }
    std::string all;
    for (size_t i = 0; i < pids.size(); i++) {
        // Waits for each process before reading its file, so the text shown on a failure is
        // complete.
        int status = wait_program(pids[i], 0);
        std::ifstream f(outs[i]);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 0) << text;
        all += text;
    }
    // One message from each of the three processes, put after the single file appeared.
    EXPECT_EQ(depth("Q1"), 3);
}

TEST_F(DriverRun, StartFileHoldsBackThreadsThatConnectThemselves)
{
    // -ni threads connect by themselves, then wait for the file like the driver's own runs.
    const std::string startFile = qm.home() + "/start-ni";
    const std::string out = qm.home() + "/ni.out";
    pid_t pid = spawn_program(qm.bin("msgprobe"),
                              {"-qm", "QM1", "-q", "Q1", "-m", "hello", "-ni", "2", "-sf", startFile,
                               "-tr", "-ff"},
                              qm.run_options(), out);
    ASSERT_GT(pid, 0);
    // Rereads the file on each call, because the two threads are still adding to it.
    auto text_of = [&out] {
        std::ifstream f(out);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    // Counts occurrences, since both threads write the same kind of line to one file and a simple
    // search could not tell one thread from two.
    auto count = [](const std::string &text, const std::string &what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    };
    for (int i = 0; i < 30000; i++) {
        std::string text = text_of();
        // Both threads must have connected before the checks below mean anything; with one still
        // connecting, a missing open would prove nothing.
        if (count(text, "MQCONN stop") == 2 || text.find("Elapsed") != std::string::npos)
            break;
        usleep(1000);
    }
    EXPECT_EQ(depth("Q1"), 0);
    // -1 means that the process was still running when the wait ran out.
    EXPECT_EQ(wait_program(pid, 1), -1) << "the threads did not wait for the start file";
    // These threads wait between connecting and opening, whereas a run of the driver's own opens
    // the queue first and then waits. That is why the loop above looks for MQCONN and not for
    // MQOPEN.
    EXPECT_EQ(count(text_of(), "MQOPEN start"), 0);
    { std::ofstream create(startFile); }
    EXPECT_EQ(wait_program(pid, 0), 0) << text_of();
    // One message from each thread, which also shows that both were released.
    EXPECT_EQ(depth("Q1"), 2);
}

TEST_F(DriverRun, ContinueOnFailInAListLeavesTheEarlierConnectionUnrun)
{
    // The whole list is connected and opened before anything is put. QM1 succeeds, NOQM then
    // fails, and -ca skips the pass as a whole, including the part for QM1.
    RunResult r = msgprobe({"-qm", "QM1,NOQM", "-q", "Q1", "-m", "hello", "-ca", "-tr"});
    // The trace ends with the failed connect and its handle -1: no put on QM1 follows, and no
    // close or disconnect is traced either.
    EXPECT_EQ(mask_run(r.out), connect_open_trace(1, "QM1", 1) +
                                   "[TIMESTAMP] MQCONN start qmgr:NOQM\n"
                                   "[TIMESTAMP] MQCONN stop hcon:-1 qmgr:NOQM CompCd=02 ReasonCd=2058\n" +
                                   ELAPSED);
    EXPECT_EQ(r.err, FAIL_2058);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(depth("Q1"), 0);
}

TEST_F(DriverRun, DistributionListWithAFailingDestination)
{
    // No -q is given; the destinations come from -or alone, and the two version options enable the
    // records.
    RunResult r = msgprobe({"-qm", "QM1", "-or", "Q1,NOSUCH", "-m", "hello", "MQOD_VERSION_2",
                            "MQPMO_VERSION_2"});
    // The put message line comes between the open's and the put's results. Q1 received its
    // message, so the unknown NOSUCH leaves the exit status at 0 and standard error empty.
    EXPECT_EQ(mask_run(r.out),
              "MQRC_MULTIPLE_REASONS:MQOPEN for Q1() returned CompCode=0, Reason=0\n"
              "MQRC_MULTIPLE_REASONS:MQOPEN for NOSUCH() returned CompCode=2, Reason=2085\n"
              "[TIMESTAMP] 1: message length: 5 put message: hello\n"
              "MQRC_MULTIPLE_REASONS:MQPUT for Q1() returned CompCode=0, Reason=0\n"
              "MQRC_MULTIPLE_REASONS:MQPUT for NOSUCH() returned CompCode=2, Reason=2085\n" +
                  ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 1);
}

TEST_F(DriverRun, BadPutMessageRecordRefusesTheOpen)
{
    // The id given with -mr has 25 letters, A to Y, one more than the 24 bytes of an MQ message
    // id. MQPMRF_MSG_ID is what makes the id part of the put message record.
    RunResult r = msgprobe({"-qm", "QM1", "-or", "Q1", "-m", "hello", "MQOD_VERSION_2",
                            "MQPMO_VERSION_2", "MQPMRF_MSG_ID", "-mr", "ABCDEFGHIJKLMNOPQRSTUVWXY"});
    // Searches for the one line that matters, leaving other error output open. The depth of 0 then
    // shows that no message was put with a shortened id.
    EXPECT_NE(r.err.find("invalid message id length : 25\n"), std::string::npos) << r.err;
    EXPECT_EQ(depth("Q1"), 0);
}

} // namespace
