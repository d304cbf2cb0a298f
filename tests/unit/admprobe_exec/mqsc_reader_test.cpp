// The MQSC file reader: comments, blank lines, continuation lines, the trim rules and long
// lines, as a table of file contents against the commands read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "admprobe/exec/cmd_execute.h"

namespace {

// Reads every command of content. *status gets the reader's last return.
std::vector<std::string> read_all(const std::string& content, int* status = nullptr)
{
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    std::rewind(file);
    AppParam rec{};
    app_param_init(&rec);
    std::vector<std::string> commands;
    std::string command;
    int got;
    while ((got = mqsc_next_command(file, &rec, &command)) == 1)
        commands.push_back(command);
    std::fclose(file);
    if (status != nullptr)
        *status = got;
    return commands;
}

TEST(MqscReader, TrimAndContinuationRules)
{
    struct Case {
        std::string content;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"DISPLAY QLOCAL(APP.* ) +\nCURDEPTH\n", {"DISPLAY QLOCAL(APP.* ) CURDEPTH"}},
        {"DEFINE QLOCAL(A) -\n", {"DEFINE QLOCAL(A) -"}},
        {"DISPLAY QMGR;  \n", {"DISPLAY QMGR"}},
        {"DISPLAY QMGR \t ; ;\t\n", {"DISPLAY QMGR"}},
        {";\n", {""}},
        {"DISPLAY QMGR\nDEFINE QLOCAL(X) +\n", {"DISPLAY QMGR"}},
        {"* comment\nDISPLAY QMGR\n", {"DISPLAY QMGR"}},
        {" * not a comment\n", {"* not a comment"}},
        {"\t  DISPLAY QMGR\n", {"DISPLAY QMGR"}},
        {"\n   \n\t\nDISPLAY QMGR", {"DISPLAY QMGR"}},
        {"A +\n\n* comment inside\n  B ;+\nC\n", {"A B C"}},
        {"A+;\nB\n", {"A B"}},
        {"A\r\n", {"A\r"}},
        {"", {}},
        {"A\nB\nC\n", {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        int status = 9;
        EXPECT_EQ(read_all(c.content, &status), c.commands);
        EXPECT_EQ(status, 0);
    }
}

TEST(MqscReader, LongLineIsOneCommand)
{
    // Longer than any fixed line buffer: still one command.
    const std::string text = "DEFINE QLOCAL(LONG) DESCR('" + std::string(5000, 'd') + "')";
    EXPECT_EQ(read_all(text + "\nDISPLAY QMGR\n"),
              (std::vector<std::string>{text, "DISPLAY QMGR"}));
}

TEST(MqscReader, CommandOverTheLimitStopsReading)
{
    const std::string part(20000, 'x');
    testing::internal::CaptureStdout();
    int status = 0;
    std::vector<std::string> got = read_all("A\n" + part + " +\n" + part + "\nB\n", &status);
    // The first command is read; the reader stops at the second.
    EXPECT_EQ(got, std::vector<std::string>{"A"});
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MQSC File Read Error : Command longer than 32762 characters.\n\n");
    // Exactly at the limit is accepted.
    EXPECT_EQ(read_all(std::string(MQSC_COMMAND_MAX, 'y') + "\n").size(), 1u);
}

} // namespace
