// Shared pieces of the driver's end-to-end tests.
#include "tests/e2e/msgprobe_driver/driver_support.h"

std::string repeat(const std::string &text, int count)
{
    std::string out;
    // A count of zero or below never enters the loop and gives an empty string; "ab" with 2 gives
    // "abab".
    for (int i = 0; i < count; i++)
        out += text;
    return out;
}

void DriverTest::SetUp()
{
    start_qm({.makeDefault = 1, .mqsc = "DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(Q2)\n"});
}

RunResult DriverTest::msgprobe(const std::vector<std::string> &args)
{
    return run_tool("msgprobe", args, {.locale = ""});
}
