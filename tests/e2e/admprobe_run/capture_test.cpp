// The requests admprobe puts on the command queue, as the queue manager receives them: with the
// command server stopped, msgprobe waits on the command queue in its place and shows the PCF
// message of each command line; the reply never comes, so admprobe ends with 2033 after the
// wait interval it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/admprobe_run/admprobe_support.h"

namespace {

using AdmCapture = AdmRun;

// The PCF lines of msgprobe's verbose display: from the MQCFH line to the end of the message.
std::string pcf_lines(const std::string& shown)
{
    const size_t start = shown.find("*MQCFH");
    const size_t end = shown.find("\nElapsed time");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return shown;
    return shown.substr(start, end - start);
}

TEST_F(AdmCapture, ParametersInTheirOrder)
{
    RunOptions opts = qm.run_options();
    RunResult ctl;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"cmdserver", "stop", "QM1"}, opts, &ctl), 0);
    ASSERT_EQ(ctl.status, 0) << ctl.out << ctl.err;

    struct Case {
        std::vector<std::string> args;
        std::string pcf;
    };
    const std::string head = "*MQCFH(MQCFT_COMMAND) Type[1] StrucLength[36] Version[1] Command[";
    const std::vector<Case> cases = {
        {{"que", "-q", "APP.*"},
         head + "13] MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[2]\n"
                "(MQCFT_STRING) Type[4] StrucLength[28] Parameter[2016] CodedCharSetId[0] "
                "StringLength[5] String[APP.*]\n"
                "(MQCFT_INTEGER_LIST) Type[5] StrucLength[20] Parameter[1002] Count[1] "
                "Values[1009]\n"},
        {{"put", "disable", "-q", "APP.Q"},
         head + "8] MsgSeqNumber[1] Control[1] CompCode[0] Reason[0] ParameterCount[3]\n"
                "(MQCFT_STRING) Type[4] StrucLength[28] Parameter[2016] CodedCharSetId[0] "
                "StringLength[5] String[APP.Q]\n"
                "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[20] Value[1]\n"
                "(MQCFT_INTEGER) Type[3] StrucLength[16] Parameter[10] Value[1]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string shown = qm.home() + "/captured.txt";
        std::remove(shown.c_str());
        const pid_t taker = spawn_program(
            qm.bin("msgprobe"),
            {"-qm", "QM1", "-q", "SYSTEM.ADMIN.COMMAND.QUEUE", "MQGMO_WAIT", "-wi", "60000", "-dpv"},
            opts, shown);
        ASSERT_GT(taker, 0);
        // Until msgprobe has the command queue open for input.
        int open = 0;
        for (int i = 0; i < 2000 && !open; i++)
            open = mqsc_out("DISPLAY QSTATUS(SYSTEM.ADMIN.COMMAND.QUEUE) IPPROCS\n")
                       .find("IPPROCS(1)") != std::string::npos;
        ASSERT_TRUE(open);
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"-qm", "QM1", "-wi", "1"});
        RunResult r = adm(args);
        EXPECT_EQ(r.out,
                  "MQExecute : Message Get Fail(no msg available).CompCode=[2], ReasonCode=[2033]\n\n");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(wait_program(taker, 0), 0);
        std::ifstream in(shown);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(pcf_lines(text), c.pcf) << text;
    }
}

} // namespace
