// The run driver against the scripted MQAI: repeats and their waits, bag creation failures,
// connection failures and the exit status, and the MQSC runner over a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "admprobe/front/run_driver.h"
#include "tests/unit/admprobe_display/display_support.h"

namespace {

// What one whole run of the program left behind: the value returned by admprobe_main and both
// output streams. The tests below start at the command line and follow the run through connecting,
// creating the bags, repeating the command and cleaning up, checking the calls the fake recorded
// as well as the text.
struct MainRun {
    int status;
    std::string out;
    std::string err;
};

// The program name goes in before any pointer is taken, since inserting moves the strings. argv
// points into words, which must stay unchanged until admprobe_main returns. The closing null is
// not counted: three words give an argc of 4.
MainRun run_main(std::vector<std::string> words)
{
    words.insert(words.begin(), "admprobe");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    MainRun r{};
    r.status = admprobe_main(static_cast<int>(words.size()), argv.data());
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

class Driver : public testing::Test {
protected:
    void SetUp() override { fake_reset(); }
};

// Adds 1 for each recorded call whose name matches in full.
int count_calls(const std::string& name)
{
    int n = 0;
    for (const std::string& c : fake().calls)
        n += c == name;
    return n;
}

// One set of three bags serves all the runs and is cleared after each: 3 creates, 3 deletes and 3
// times 3 clears. Without the clearing, the option items would pile up from run to run instead of
// staying at one.
TEST_F(Driver, RepeatsRunTheCommandAgainWithEmptyBags)
{
    fake().responses = {fresp(MQCC_OK, 0, {})};
    MainRun r = run_main({"pngm", "-qm", "QM1", "-rc", "3"});
    EXPECT_EQ(r.out, "Ping Queue Manager Success. Queue Manager : QM1\n"
                     "Ping Queue Manager Success. Queue Manager : QM1\n"
                     "Ping Queue Manager Success. Queue Manager : QM1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fake().commands.size(), 3u);
    // Every run sent only its own parameters: the bags were emptied in between.
    for (const auto& options : fake().optionItems)
        EXPECT_EQ(options.size(), 1u);
    EXPECT_EQ(count_calls("mqCreateBag"), 3);
    EXPECT_EQ(count_calls("mqDeleteBag"), 3);
    EXPECT_EQ(count_calls("mqClearBag"), 9);
}

// The wait lies between runs, so three runs have two waits. An interval of -1 makes select reject
// its timeout at once, which is reported on stderr but leaves the status at 0.
TEST_F(Driver, FailingWaitsAreReportedAndTheRunsGoOn)
{
    fake().responses = {fresp(MQCC_OK, 0, {})};
    MainRun r = run_main({"pngm", "-qm", "QM1", "-rc", "3", "-i", "-1"});
    EXPECT_EQ(fake().commands.size(), 3u);
    EXPECT_EQ(r.err, "select: Invalid argument\nselect: Invalid argument\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Driver, AFailingRunInARepeatMakesTheStatusFailed)
{
    fake().responses = {fresp(MQCC_OK, 0, {})};
    // The wait-interval adds of the second and third runs fail; the third run still happens.
    fake().failures = {{"mqAddInteger", MQIACF_WAIT_INTERVAL, 0, 2, 2320, 1}};
    MainRun r = run_main({"pngm", "-qm", "QM1", "-rc", "3"});
    EXPECT_EQ(r.out, "Ping Queue Manager Success. Queue Manager : QM1\n"
                     "MQAddInteger MQIACF_WAIT_INTERVAL : \"10000\" CompCode=[2], "
                     "ReasonCode=[2320]\n\n"
                     "MQAddInteger MQIACF_WAIT_INTERVAL : \"10000\" CompCode=[2], "
                     "ReasonCode=[2320]\n\n");
    // A run whose options could not be filled sends nothing, so just the first command reached the
    // fake.
    EXPECT_EQ(fake().commands.size(), 1u);
    EXPECT_EQ(r.status, -1);
}

// The first bag is created and the second fails. The single message shows that the third is not
// tried, and the one delete matches the one bag that exists.
TEST_F(Driver, BagCreationFailureSkipsTheRunsAndReleasesWhatWasMade)
{
    fake().failures = {{"mqCreateBag", 0, 1, 2, 2321, 1}};
    MainRun r = run_main({"qmgr", "-qm", "QM1"});
    EXPECT_EQ(r.out, "MQ Create Bag fail. CompCode=[2], ReasonCode=[2321]\n\n");
    EXPECT_TRUE(fake().commands.empty());
    EXPECT_EQ(count_calls("mqDeleteBag"), 1);
    EXPECT_EQ(count_calls("mqExecute"), 0);
    EXPECT_EQ(r.status, -1);
}

// Deleting goes on after a failure, so three bags give three messages. The status becomes -1
// although the ping itself succeeded.
TEST_F(Driver, DeleteFailuresAreEachReported)
{
    fake().responses = {fresp(MQCC_OK, 0, {})};
    fake().failures = {{"mqDeleteBag", 0, 1, 2, 2320, 0}};
    MainRun r = run_main({"pngm", "-qm", "QM1"});
    const std::string line = "MQ Delete Bag fail. CompCode=[2], ReasonCode=[2320]\n\n";
    EXPECT_EQ(r.out, "Ping Queue Manager Success. Queue Manager : QM1\n" + line + line + line);
    EXPECT_EQ(r.status, -1);
}

// Connecting comes before the bags, so there is nothing to release. The message names
// SYSTEM.DEF.SVRCONN because -x gave a connection without a channel.
TEST_F(Driver, ConnectionFailureEndsAtOnce)
{
    fake().connectCC = MQCC_FAILED;
    fake().connectRC = MQRC_Q_MGR_NOT_AVAILABLE;
    MainRun r = run_main({"-t", "qmgr", "-qm", "QM1", "-x", "h(1)"});
    EXPECT_EQ(mask_stamps(r.out), "[TS] MQ connect fail. QMgr=[QM1] Channel=[SYSTEM.DEF.SVRCONN] "
                                  "Connection=[h(1)] CompCode=[2], ReasonCode=[2059]\n\n");
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(count_calls("mqCreateBag"), 0);
}

TEST_F(Driver, MqscFileCommandsAreNumberedAndEachSent)
{
    std::string pattern = testing::TempDir() + "admprobe_mqsc_XXXXXX";
    // mkstemp writes the generated name into this buffer, so path and pattern both hold the real
    // file name afterwards.
    char* path = pattern.data();
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The text covers the reading rules: the comment and the empty line are skipped, + joins the
    // next line without its indentation, the semicolon is removed, and a command without one ends
    // with its line. Two commands result, and the reply number starts at 1 again for each.
    const std::string content = "* set-up\nDEFINE QLOCAL(A) +\n  DESCR('x');\n\nDISPLAY QMGR\n";
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    fake().responses = {fresp(MQCC_OK, 0, {fs(MQCACF_ESCAPE_TEXT, "AMQ8006I: done.")})};
    MainRun r = run_main({"mqsc", "-qm", "QM1", "-f", path});
    unlink(path);
    EXPECT_EQ(r.out, "\nMQSC Command [1] : DEFINE QLOCAL(A) DESCR('x')\n\n1: AMQ8006I: done.\n\n"
                     "\nMQSC Command [2] : DISPLAY QMGR\n\n1: AMQ8006I: done.\n\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(fake().commandItems.size(), 2u);
    EXPECT_EQ(fake().commandItems[1][1].text, "DISPLAY QMGR");
}

TEST_F(Driver, MissingMqscFile)
{
    MainRun r = run_main({"mqsc", "-qm", "QM1", "-f", "/nonexistent/cmds.mqsc"});
    EXPECT_EQ(r.out, "MQSC File(/nonexistent/cmds.mqsc) Not Found.\n\n");
    // The text between the function name and the error number is not compared, so the line is
    // checked in two pieces. The 2 is errno for a file that does not exist.
    EXPECT_EQ(r.err.substr(0, 10), "exec_mqsc,");
    EXPECT_NE(r.err.find(",2: fopen() failed. file name=/nonexistent/cmds.mqsc\n"),
              std::string::npos);
    EXPECT_EQ(r.status, -1);
}

} // namespace
