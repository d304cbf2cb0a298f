// What the message-channel end-to-end tests share: a queue manager of a test with its
// listener's port, and the MQSC, msgprobe and channel-status helpers they drive it with.
#pragma once
#include "tests/support/qm_fixture.h"
#include "tests/support/run_program.h"
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

struct Qm {
    QmFixture f;
    std::string name;
    int port = 0;
};

// Creates and starts a queue manager of that name listening on a free port.
inline void create_and_start(Qm* qm, const std::string& name)
{
    qm->name = name;
    qm->port = QmFixture::free_port();
    ASSERT_EQ(qm->f.create(name, 0, qm->port), 0) << qm->f.error();
    ASSERT_EQ(qm->f.start(), 0) << qm->f.error();
}

// Runs an MQSC script against qm; returns its output.
inline std::string mqsc(Qm& qm, const std::string& script)
{
    RunOptions o = qm.f.run_options();
    o.input = script;
    RunResult r;
    run_program(qm.f.bin("qmgrctl"), {"mqsc", qm.name}, o, &r);
    return r.out;
}

// Runs msgprobe against qm with args after -qm.
inline RunResult probe(Qm& qm, const std::vector<std::string>& args)
{
    RunResult r;
    std::vector<std::string> all = {"-qm", qm.name};
    all.insert(all.end(), args.begin(), args.end());
    run_program(qm.f.bin("msgprobe"), all, qm.f.run_options(), &r);
    return r;
}

// Waits (polling) until cond holds; false after 15 seconds.
inline bool eventually(const std::function<bool()>& cond)
{
    for (int i = 0; i < 300; i++) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The value of one attribute in a DISPLAY reply ("" when absent).
inline std::string attr(const std::string& text, const std::string& keyword)
{
    std::smatch m;
    if (std::regex_search(text, m, std::regex("\\b" + keyword + "\\(([^)]*)\\)")))
        return m[1];
    return "";
}

inline std::string chstatus(Qm& qm, const std::string& channel)
{
    return mqsc(qm, "DISPLAY CHSTATUS(" + channel + ") ALL\n");
}

// Whether a channel has no current status (it is not running and not stopped).
inline bool no_status(Qm& qm, const std::string& channel)
{
    return chstatus(qm, channel).find("No channel status matches " + channel + ".") != std::string::npos;
}

// The current depth of a local queue (-1 when it cannot be read).
inline int depth(Qm& qm, const std::string& q)
{
    std::string v = attr(mqsc(qm, "DISPLAY QLOCAL(" + q + ") CURDEPTH\n"), "CURDEPTH");
    return v.empty() ? -1 : std::stoi(v);
}
