// Shared pieces of the driver's end-to-end tests: a started queue manager with the test
// queues, running msgprobe against it, masking the variable parts of its output, and direct
// MQI helpers to put, count and drain messages from the test process itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/qm_fixture.h"

// Log time stamps, thread ids and the elapsed seconds masked.
std::string mask_run(const std::string &text);

// The lines of text, sorted (for output of threads, whose order varies).
std::vector<std::string> sorted_lines(const std::string &text);

// text repeated count times.
std::string repeat(const std::string &text, int count);

// A queue manager QM1 (the default one) with queues Q1 and Q2, started in a temporary home.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs msgprobe with args against the test's home.
    RunResult msgprobe(const std::vector<std::string> &args);
    // Runs MQSC commands on QM1; fails the test when one fails.
    void mqsc(const std::string &commands);
    // Puts text to queue on QM1 from this process (MQMD and MQPMO defaults, format).
    void put_direct(const std::string &queue, const std::string &data,
                    const char *format = "MQSTR   ");
    // The current depth of queue on QM1.
    int depth(const std::string &queue);

    QmFixture qm;
    int port = 0;
};
