// Shared pieces of admprobe's end-to-end tests: a started queue manager QM1 with its TCP
// listener on a free port and a queue APP.Q, running admprobe, admprobec, msgprobe and MQSC
// against it, and the masks of the variable parts of admprobe's output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/qm_fixture.h"

// Dates, times, queue manager ids, process and thread ids and connection ids masked.
std::string mask_adm(const std::string& text);

class AdmRun : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs admprobe (admprobec when client) with args.
    RunResult adm(const std::vector<std::string>& args, bool client = false);
    RunResult msgprobe(const std::vector<std::string>& args);
    // Runs MQSC commands on QM1 through qmgrctl; fails the test when one fails.
    void mqsc(const std::string& commands);
    // The output of MQSC commands through qmgrctl.
    std::string mqsc_out(const std::string& commands);
    void passwd(const std::string& user, const std::string& password);
    // The current depth of APP.Q.
    int depth();
    std::string conname() const;

    QmFixture qm;
    int port = 0;
};
