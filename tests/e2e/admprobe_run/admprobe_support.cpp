// Shared pieces of admprobe's end-to-end tests.
#include "tests/e2e/admprobe_run/admprobe_support.h"

// Swaps run-dependent values for fixed tags so tests can compare whole outputs, and starts the
// queue manager that either tool runs against.
std::string mask_adm(const std::string& text)
{
    std::string t = mask_log_stamps(text);
    t = mask_regex(t, R"(\d{4}-\d{2}-\d{2})", "<DATE>");
    t = mask_regex(t, R"(\d{2}\.\d{2}\.\d{2})", "<TIME>");
    // Stops at the first closing parenthesis, so attributes after it survive.
    t = mask_regex(t, R"(QMID\([^)]*\))", "QMID(<QMID>)");
    t = mask_regex(t, R"(PID\(\d+\))", "PID(<PID>)");
    t = mask_regex(t, R"(TID\(\d+\))", "TID(<TID>)");
    t = mask_regex(t, R"(CONN\([0-9A-F]{48}\))", "CONN(<CONN>)");
    return t;
}

void AdmRun::SetUp()
{
    start_qm({.mqsc = "DEFINE QLOCAL(APP.Q) DESCR('application queue')\n"});
}

RunResult AdmRun::adm(const std::vector<std::string>& args, bool client)
{
    // Arguments pass unchanged: a client caller supplies -x itself.
    return run_tool(client ? "admprobec" : "admprobe", args);
}
