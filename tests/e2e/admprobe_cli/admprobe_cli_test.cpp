// Runs admprobe and admprobec with argument vectors from a table and compares standard output,
// standard error and exit status exactly: usage and version texts of both faces, every message
// of the parser and its checks, and connections that fail before any command is sent.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qm_fixture.h"
#include "tests/support/run_program.h"

namespace {

// Each case is a table row run as a real child process, and its whole output is compared, so a
// change of one character in a message breaks a test. The tests follow the stages of a command
// line: refused by the parser or its checks (status 254), answered with usage or version text
// (status 1), or passed on to a connection that fails (status 255). Most rows are run on both
// programs through run(), with the expected client text derived from the server text where the two
// differ. The test of the invoked name calls run_program directly, because it has to choose the
// name the program sees.
const std::string SERVER = MQ_TEST_BIN_DIR "/admprobe";
// MQ_TEST_BIN_DIR has to expand to a string literal, since it is joined to the program name by
// literal concatenation.
const std::string CLIENT = MQ_TEST_BIN_DIR "/admprobec";

// Reads a file below the source tree byte for byte. A file that cannot be opened gives an empty
// string rather than an error, so a wrong path shows up as a failed comparison in the calling
// test.
std::string source_file(const char* path)
{
    std::ifstream in(std::string(MQ_TEST_SOURCE_DIR "/") + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The full usage is kept in one text file per face, unlike the per-command texts, which
// cmd_usage() converts.
std::string full_usage(bool client)
{
    return source_file(client ? "tests/e2e/admprobe_cli/usage_client.txt"
                              : "tests/e2e/admprobe_cli/usage_server.txt");
}

// The per-command usage of the face: the server text, or its client form.
std::string cmd_usage(bool client, std::string server)
{
    // The parameter is a copy, so the edits leave the caller's table row unchanged. The text must
    // contain "admprobe " and end with two newlines: a missing name would make replace() throw,
    // and the insertion point is counted back from the end.
    if (client) {
        server.replace(server.find("admprobe "), 9, "admprobec ");
        // size() is read after the name has grown by one character. Stepping back 2 puts the
        // options before the closing blank line: "... qmgr -qm Qmgr\n\n" becomes "... qmgr -qm
        // Qmgr [-x Connection] ...\n\n".
        server.insert(server.size() - 2, " [-x Connection] [-ch ConnectChannel] [-la LocalAddress]");
    }
    return server;
}

// Runs one face and returns its output and status. With an empty home, QMGR_HOME is not set here,
// which is enough for command lines that end before connecting.
RunResult run(bool client, const std::vector<std::string>& args, const std::string& home = "")
{
    RunOptions opts;
    // These variables can supply an MQ client with a connection or a configuration file. They are
    // removed so that the settings of the machine running the tests cannot change where a
    // connection goes.
    opts.unset = {"MQSERVER", "MQCCDTURL", "MQCHLLIB", "MQCHLTAB", "MQCLNTCF"};
    if (!home.empty())
        opts.env = {"QMGR_HOME=" + home};
    RunResult result;
    // EXPECT is used because a fatal ASSERT cannot return from a function that has a result. After
    // a failed start the caller still gets the result and goes on comparing it.
    EXPECT_EQ(run_program(client ? CLIENT : SERVER, args, opts, &result), 0) << result.err;
    return result;
}

// Printed directly after the full usage, so a new program version means changing this text too.
const char VERSION_LINES[] = "version 1.4.0.13 2024.04.05\nlibrary version 1.0.0.2 2024.04.05\n";

// A refused command line: nothing on standard output, the message on standard error, 254.
struct ErrorCase {
    std::vector<std::string> args;
    std::string err;
};

// Builds values one character over a limit: 49 against MQ's 48 for queue manager names, 21 against
// 20 for channel names.
std::string long_text(size_t n)
{
    return std::string(n, 'Q');
}

const std::vector<ErrorCase>& error_cases()
{
    // The order of the checks is part of what the rows fix. A last option without a value is
    // reported as missing its value even when unknown ("-zz"), and as unknown once a value follows
    // ("-zz x"). The duplicate-or-length message quotes the option for a duplicate but the value
    // for an excess length. Numeric rows sit just outside the range, such as 15 and 32769 for 16
    // to 32768, or 2147483648, one above the largest 32-bit signed integer.
    static const std::vector<ErrorCase> cases = {
        {{"que", "-qm"}, "The parameter value of \"-qm\" is missing.\n"},
        {{"que", "-qm", "QM", "-zz"}, "The parameter value of \"-zz\" is missing.\n"},
        {{"que", "-zz", "x", "-qm", "QM"}, "unknown parameter.: \"-zz\"\n"},
        {{"que", "-", "x"}, "unknown parameter.: \"-\"\n"},
        {{"que", "-qm", "QM1", "-qm", "QM2"}, "parameter duplicate or length error.: \"-qm\"\n"},
        {{"que", "-qm", long_text(49)},
         "parameter duplicate or length error.: \"" + long_text(49) + "\"\n"},
        {{"chl", "-qm", "QM", "-c", long_text(21)},
         "parameter duplicate or length error.: \"" + long_text(21) + "\"\n"},
        {{"que", "-qm", "QM", "-wi", "12345"}, "parameter duplicate or length error.: \"12345\"\n"},
        // The parse stops at the first failure: the later unknown option is never reached.
        {{"que", "-qm", "QM", "-qm", "QM", "-zz"}, "parameter duplicate or length error.: \"-qm\"\n"},
        {{"ping", "-qm", "QM", "-c", "C", "-l", "15"},
         "The specified Data Length \"15\" is not a valid value (16 to 32768).\n"},
        {{"ping", "-qm", "QM", "-c", "C", "-l", "32769"},
         "The specified Data Length \"32769\" is not a valid value (16 to 32768).\n"},
        {{"ping", "-qm", "QM", "-c", "C", "-l", "abc"},
         "The specified Data Length \"abc\" is not a valid value (16 to 32768).\n"},
        {{"rst", "-qm", "QM", "-c", "C", "-n", "0"},
         "The specified Sequence Number \"0\" is not a valid value (1 to 999999999).\n"},
        {{"rst", "-qm", "QM", "-c", "C", "-n", "-5"},
         "The specified Sequence Number \"-5\" is not a valid value (1 to 999999999).\n"},
        {{"que", "-qm", "QM", "-ch", "CH"}, "Missing client connection parameter(\"-x\").\n"},
        // -ch without -x is checked before -qm.
        {{"que", "-ch", "CH"}, "Missing client connection parameter(\"-x\").\n"},
        {{"que", "-q", "Q"}, "Queue manager name(\"-qm\") is required.\n"},
        {{"-qm", "QM"}, "No command specified.\n"},
        {{"-t", "-qm", "QM", "SUBSTATE"}, "No command specified.\n"},
        {{"que", "-qm", "QM", "-rc", "0"}, "Invalid number was specified(-rc) \"0\"\n"},
        {{"que", "-qm", "QM", "-rc", "abc"}, "Invalid number was specified(-rc) \"abc\"\n"},
        {{"que", "-qm", "QM", "-i", "2147483648"},
         "Invalid number was specified(-i). Max value is 2,147,483,647\n"},
        {{"ping", "-qm", "QM"}, "Channel name(\"-c\") is required.\n"},
        {{"rst", "-qm", "QM"}, "Channel name(\"-c\") is required.\n"},
        {{"sta", "-qm", "QM"}, "Channel name(\"-c\") is required.\n"},
        {{"stp", "-qm", "QM"}, "Channel name(\"-c\") is required.\n"},
        {{"rslv", "-qm", "QM", "commit"}, "Channel name(\"-c\") is required.\n"},
        {{"rslv", "-qm", "QM", "-c", "C"}, "\"commit\" or \"backout\" parameter is required.\n"},
        {{"rslv", "-qm", "QM", "-c", "C", "commit", "backout"},
         "\"commit\" or \"backout\" parameter is required.\n"},
        {{"put", "-qm", "QM", "-q", "Q"}, "\"enable\" or \"disable\" parameter is required.\n"},
        {{"get", "-qm", "QM", "-q", "Q", "enable", "disable"},
         "\"enable\" or \"disable\" parameter is required.\n"},
        {{"put", "enable", "-qm", "QM"}, "Queue name(\"-q\") is required.\n"},
        {{"clr", "-qm", "QM"}, "Queue name(\"-q\") is required.\n"},
        {{"stalsn", "-qm", "QM"}, "Listener name parameter(\"-ln\") is required.\n"},
        {{"stplsn", "-qm", "QM"}, "Listener name parameter(\"-ln\") is required.\n"},
        {{"mqsc", "-qm", "QM"}, "MqscFile(\"-f\") or Mqcmd(\"-s\") is required.\n"},
        {{"mqsc", "-qm", "QM", "-f", "F", "-s", "S"},
         "MqscFile(\"-f\") or Mqcmd(\"-s\") is required.\n"},
        // A later command word is a selection word; the first one is the command.
        {{"clr", "que", "-qm", "QM"}, "Queue name(\"-q\") is required.\n"},
    };
    return cases;
}

TEST(AdmprobeCli, RefusedCommandLinesInBothFaces)
{
    for (bool client : {false, true}) {
        for (const ErrorCase& c : error_cases()) {
            // Joins the arguments for the trace, since the rows have no names and a failure would
            // not otherwise show which command line it came from.
            std::string shown;
            for (const std::string& a : c.args)
                shown += a + " ";
            SCOPED_TRACE((client ? "admprobec " : "admprobe ") + shown);
            RunResult r = run(client, c.args);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.status, 254);
        }
    }
}

// Command lines that end with a usage or the version: standard output and status 1.
struct UsageCase {
    std::vector<std::string> args;
    std::string serverUsage; // a per-command text in its server form; empty: the full usage
};

TEST(AdmprobeCli, UsageTextsInBothFaces)
{
    // A command word alone gets its own usage with status 1, not the complaint about a missing -qm
    // that "que -q Q" gets. put and get share one text.
    const std::vector<UsageCase> cases = {
        {{}, ""},
        {{"chs"}, "USAGE : admprobe chs -qm Qmgr [-c Channel] [-cn Connection] [saved]\n\n"},
        {{"qmgr"}, "USAGE : admprobe qmgr -qm Qmgr\n\n"},
        {{"con"}, "USAGE : admprobe con -qm Qmgr {conn | handle}[-ap ApplTag]\n\n"},
        {{"put"}, "USAGE : admprobe {put | get} {enable | disable} -qm Qmgr -q Queue\n\n"},
        {{"get"}, "USAGE : admprobe {put | get} {enable | disable} -qm Qmgr -q Queue\n\n"},
        {{"ping"}, "USAGE : admprobe ping -qm Qmgr -c Channel [-l DataLen(16-32768)]\n\n"},
        {{"stp"}, "USAGE : admprobe stp -qm Qmgr -c Channel [force | term] [inact] "
                  "[-rm RemoteQmgr] [-cn Connection]\n\n"},
        {{"mqsc"}, "USAGE : admprobe mqsc -qm Qmgr {-f MqscFile | -s 'Mqcmd'}\n\n"},
        // A word that is no command, alone: no command, so the checks run.
    };
    for (bool client : {false, true}) {
        for (const UsageCase& c : cases) {
            SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
            RunResult r = run(client, c.args);
            EXPECT_EQ(r.out, c.serverUsage.empty() ? full_usage(client)
                                                   : cmd_usage(client, c.serverUsage));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 1);
        }
    }
}

TEST(AdmprobeCli, VersionEndsTheParse)
{
    for (bool client : {false, true}) {
        const std::string expected = full_usage(client) + VERSION_LINES;
        // The last two rows hold text that would be refused if parsing went on: "-zz" after -v,
        // and -qm without a value. The first element spells out its type because the type of the
        // list is deduced from it.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-v"}, {"que", "-v"}, {"-qm", "QM", "-v", "-zz"},
              {"-v", "-qm"}}) {
            RunResult r = run(client, args);
            EXPECT_EQ(r.out, expected);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 1);
        }
        // An error before -v wins.
        RunResult r = run(client, {"-zz", "x", "-v"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "unknown parameter.: \"-zz\"\n");
        EXPECT_EQ(r.status, 254);
    }
}

TEST(AdmprobeCli, InvokedNameChoosesTheFace)
{
    RunOptions opts;
    RunResult r;
    const std::string serverChs =
        "USAGE : admprobe chs -qm Qmgr [-c Channel] [-cn Connection] [saved]\n\n";
    // The server binary is used throughout and only the last argument, the invoked name, changes.
    // ASSERT stops the test if a run fails, so the reused r is never compared with an earlier
    // run's output.
    ASSERT_EQ(run_program(SERVER, {"chs"}, opts, &r, "/some/dir/admprobe"), 0);
    EXPECT_EQ(r.out, serverChs);
    ASSERT_EQ(run_program(SERVER, {"chs"}, opts, &r, "C:\\tools\\admprobe"), 0);
    EXPECT_EQ(r.out, serverChs);
    ASSERT_EQ(run_program(SERVER, {"chs"}, opts, &r, "admprobe"), 0);
    EXPECT_EQ(r.out, serverChs);
    // Any other name is the client face.
    for (const char* name : {"admprobec", "/x/admprobe.bin", "ADMPROBE", "admprobe/"}) {
        ASSERT_EQ(run_program(SERVER, {"chs"}, opts, &r, name), 0);
        EXPECT_EQ(r.out, cmd_usage(true, serverChs)) << name;
        EXPECT_EQ(r.status, 1);
    }
}

// Command lines that pass the checks and fail at the connection: status 255.
TEST(AdmprobeCli, FailingConnections)
{
    QmFixture qm; // an empty QMGR_HOME: no queue manager of that name exists
    // The port is picked once and goes into both the arguments and the expected text, so the two
    // agree. With no listener there, the connection ends in 2538 (host not available), while the
    // local rows end in 2058 (queue manager name error).
    const int port = QmFixture::free_port();
    const std::string x = "127.0.0.1(" + std::to_string(port) + ")";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The message echoes the channel and connection in use: both empty for local bindings, and
    // SYSTEM.DEF.SVRCONN when -x comes without -ch. It goes to standard output, unlike the
    // refusals.
    const std::vector<Case> cases = {
        {{"que", "-qm", "NOQM"},
         "MQ connect fail. QMgr=[NOQM] Channel=[] Connection=[] CompCode=[2], "
         "ReasonCode=[2058]\n\n"},
        // -la, -cu alone: MQCONNX, still local bindings.
        {{"que", "-qm", "NOQM", "-la", "127.0.0.1"},
         "MQ connect fail. QMgr=[NOQM] Channel=[] Connection=[] CompCode=[2], "
         "ReasonCode=[2058]\n\n"},
        {{"que", "-qm", "NOQM", "-x", x},
         "MQ connect fail. QMgr=[NOQM] Channel=[SYSTEM.DEF.SVRCONN] Connection=[" + x +
             "] CompCode=[2], ReasonCode=[2538]\n\n"},
        {{"que", "-qm", "NOQM", "-x", x, "-ch", "APP.SVRCONN"},
         "MQ connect fail. QMgr=[NOQM] Channel=[APP.SVRCONN] Connection=[" + x +
             "] CompCode=[2], ReasonCode=[2538]\n\n"},
    };
    for (bool client : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.out);
            RunResult r = run(client, c.args, qm.home());
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 255);
        }
    }
    RunResult t = run(false, {"-t", "qmgr", "-qm", "NOQM"}, qm.home());
    // With -t the message starts with a time stamp that differs on each run, so it is masked
    // before the exact comparison.
    EXPECT_EQ(mask_log_stamps(t.out),
              "[TIMESTAMP] MQ connect fail. QMgr=[NOQM] Channel=[] Connection=[] CompCode=[2], "
              "ReasonCode=[2058]\n\n");
    EXPECT_EQ(t.status, 255);
}

} // namespace
