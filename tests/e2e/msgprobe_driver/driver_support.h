// Shared pieces of the driver's end-to-end tests: a started queue manager with the test
// queues, running msgprobe against it in the test's own locale, and repeated expected text.
#pragma once

#include <string>
#include <vector>

#include "tests/support/qm_test.h"

// text repeated count times.
std::string repeat(const std::string &text, int count);

// A queue manager QM1 (the default one) with queues Q1 and Q2, started in a temporary home.
class DriverTest : public QmTest {
protected:
    void SetUp() override;

    // Runs msgprobe with args against the test's home, in the test's own locale.
    RunResult msgprobe(const std::vector<std::string> &args);
};
