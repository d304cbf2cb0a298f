// Shared pieces of admprobe's end-to-end tests: a started queue manager QM1 with its TCP
// listener on a free port and a queue APP.Q, running admprobe, admprobec, msgprobe and MQSC
// against it, and the masks of the variable parts of admprobe's output.
#pragma once

#include <string>
#include <vector>

#include "tests/support/qm_test.h"

// Dates, times, queue manager ids, process and thread ids and connection ids masked.
std::string mask_adm(const std::string& text);

// QM1 (not the default queue manager) with a queue APP.Q. msgprobe (QmTest::msgprobe) runs in
// the C locale.
class AdmRun : public QmTest {
protected:
    void SetUp() override;

    // Runs admprobe (admprobec when client) with args, in the C locale.
    RunResult adm(const std::vector<std::string>& args, bool client = false);
    // The current depth of APP.Q, through qmgrctl.
    int depth() { return mqsc_depth("APP.Q"); }
};
