// Runs the msgprobe program with no arguments, -v, -v all and faulty options and compares its
// standard output, standard error and exit status exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Starts the built program once per argument list and compares what it wrote and its exit status
// with texts held here or read from the source tree. Each test goes through run, which fixes the
// environment, and the long expected texts come through source_file. The runs here all expect
// status 1, even those that just print usage or versions.
const std::string MSGPROBE = MQ_TEST_BIN_DIR "/msgprobe";

// The content of a file of the source tree (path relative to its root).
std::string source_file(const char *path)
{
    // Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string
    // and no error, so the tests check the size of a long text before relying on it.
    std::ifstream in(std::string(MQ_TEST_SOURCE_DIR "/") + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The expected usage text, kept beside this test.
std::string usage_text()
{
    return source_file("tests/e2e/msgprobe_cli/usage.txt");
}

// The expected listing of every constant name, kept beside the constant-table tests.
std::string listing_text()
{
    return source_file("tests/unit/params_tables/verbose_listing.txt");
}

RunResult run(const std::vector<std::string> &args)
{
    RunOptions opts;
    // These variables configure client connections, so values from the developer's shell must not
    // reach the program.
    opts.unset = {"MQSERVER", "MQCCDTURL", "MQCHLLIB", "MQCHLTAB"};
    RunResult result;
    // Zero means that the program could be run; its own exit status is in result.status. EXPECT_EQ
    // is used because ASSERT_EQ cannot return from a function that has a value.
    EXPECT_EQ(run_program(MSGPROBE, args, opts, &result), 0) << result.err;
    return result;
}

const char VERSION_LINES[] = "version 1.4.2.11 2024.04.05\nlibrary version 1.0.0.2 2024.04.05\n";

TEST(MsgprobeCli, NoArgumentsPrintsUsage)
{
    const std::string usage = usage_text();
    ASSERT_GT(usage.size(), 1000u);
    RunResult r = run({});
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

TEST(MsgprobeCli, VersionPrintsUsageAndVersions)
{
    RunResult r = run({"-v"});
    EXPECT_EQ(r.out, usage_text() + VERSION_LINES);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);

    // -v wins wherever it stands: the unknown -foo after it is not reported, although FAULT_CASES
    // shows it rejected without -v.
    RunResult later = run({"-qm", "QM", "-q", "Q", "-v", "-foo"});
    EXPECT_EQ(later.out, r.out);
    EXPECT_EQ(later.status, 1);
}

TEST(MsgprobeCli, VersionAllListsEveryName)
{
    RunResult r = run({"-v", "all"});
    const std::string head = usage_text() + VERSION_LINES + "\nMQMD_VERSION_1\nMQMD_VERSION_2\nMQMD_CURRENT_VERSION\n\nMQRO_EXCEPTION\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    const std::string tail = "MQCA_REPOSITORY_NAMELIST\n\n";
    // Guards the subtraction below, which would wrap round for output shorter than the 26-byte
    // tail and make substr throw.
    ASSERT_GT(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    const std::string listing = listing_text();
    ASSERT_GT(listing.size(), 1000u);
    EXPECT_EQ(r.out, usage_text() + VERSION_LINES + "\n" + listing);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

struct FaultCase {
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

// Most rows carry a valid -qm and -q so that the option after them is what fails. Unknown constant
// names are reported on standard output, the other faults on standard error. The last row is one
// character over the 256 limit.
const FaultCase FAULT_CASES[] = {
    {{"-q", "Q"}, "", "queue manager name(-qm) is required.\n"},
    {{"-qm", "QM"}, "", "faild to select function.\n"},
    {{"-qm", "QM", "-q", "Q", "-n", "0"}, "", "Invalid number was specified(-n)\n"},
    {{"-qm", "QM", "-q", "Q", "-l"}, "", "Required parameter missing - messae length for writing(-l)\n"},
    {{"-qm", "QM", "-q", "Q", "-s", "MQPUT1"}, "", "Invarid MQI name - MQPUT1\n"},
    {{"-qm", "QM", "-q", "Q", "-gt"}, "", "This parameter is only available on NSK platforms.(-gt)\n"},
    {{"-qm", "QM", "-q", "Q", "-foo"}, "", "Undefined parameter found. \"-foo\"\n"},
    {{"-qm", "QM", "-q", "Q", "MQGMO_WAITT"}, "invalid parameter specified. \"MQGMO_WAITT\"\n", ""},
    {{"-qm", "QM", "-q", "Q", "-rf", "MQFMT_NOPE"}, "invalid parameter specified. \"MQFMT_NOPE\"\n", ""},
    {{"-qm", "QM", "-q", "Q", "-mi", "0x0g"}, "",
     "Invalid character(s) or odd legth specified - MsgId with hexadecimal notation(-mi)\n"},
    {{"-qm", "QM", "-q", "Q", "-cp", std::string(257, 'p')}, "",
     "CSPPassword is too long - MQ_CSP_PASSWORD_LENGTH is 256(-cp)\n"},
};

TEST(MsgprobeCli, FaultyOptions)
{
    for (const FaultCase &c : FAULT_CASES) {
        // Labels a failure with the last argument, cut to 20 characters so that the 257-character
        // password does not flood the report. It needs args to be non-empty.
        SCOPED_TRACE(c.args.back().substr(0, 20));
        RunResult r = run(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
