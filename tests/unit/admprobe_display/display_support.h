// Running one admprobe command against the scripted MQAI and capturing what it printed.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "admprobe/exec/cmd_execute.h"
#include "tests/unit/admprobe_display/fake_mqai.h"

// A parameter record for command type, as GetArgParam would leave it with -qm QM1.
inline AppParam command(int type)
{
    AppParam rec{};
    app_param_init(&rec);
    rec.cmdType = type;
    rec.qmName = "QM1";
    return rec;
}

struct Ran {
    int result;
    std::string out;
    std::string err;
};

// Runs CmdExecute (ExecMQSC with mqsc) on a fresh session; exit_code starts at 0.
inline Ran run_command(AppParam rec, int mqsc = 0)
{
    SessionHandles handles;
    fake_session(handles);
    exit_code = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Ran r{};
    r.result = mqsc ? ExecMQSC(handles, &rec) : CmdExecute(handles, &rec);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    // Whatever happened, the three bags are empty afterwards.
    for (int i = SH_COMMAND_BAG; i <= SH_OPTIONS_BAG; i++)
        EXPECT_EQ(fake_bag_size(handles[i]), 0u) << "bag " << i;
    return r;
}

// A name padded with blanks to an MQ field's length, as responses carry it.
inline std::string padded(const std::string& name, size_t length = 48)
{
    std::string s = name;
    s.resize(length, ' ');
    return s;
}

// Log time stamps "[yy/mm/dd hh:mm:ss.nnnnnnnnn] " become "[TS] ".
inline std::string mask_stamps(const std::string& text)
{
    static const std::regex stamp(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d{9}\] )");
    return std::regex_replace(text, stamp, "[TS] ");
}
