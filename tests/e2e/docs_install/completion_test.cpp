// The bash completion scripts, sourced into a real bash and asked to complete command lines
// against the real programs and a running stand-in queue manager (QM1 runs and has APP.Q;
// QM2 exists and is stopped).
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef MQ_TEST_SOURCE_DIR
#define MQ_TEST_SOURCE_DIR ""
#endif

namespace {

struct CompletionCase {
    const char* script;  // file under completion/
    const char* function;
    const char* line;    // the words typed so far; the last one is being completed ("" allowed)
    const char* want;    // the candidates, one per line
};

const CompletionCase CASES[] = {
    // msgprobe: options from its usage text, constants from msgprobe -v all.
    {"msgprobe", "_msgprobe", "msgprobe -b", "-b\n-br\n-brv\n"},
    {"msgprobe", "_msgprobe", "msgprobe -qm QM1 -q APP.Q -dp", "-dp\n-dpv\n"},
    {"msgprobe", "_msgprobe", "msgprobe -qm QM1 MQGMO_SYNCP", "MQGMO_SYNCPOINT\nMQGMO_SYNCPOINT_IF_PERSISTENT\n"},
    {"msgprobe", "_msgprobe", "msgprobe -qm QM1 -q APP.Q MQPER_PERSISTENT MQPMO_NO_S", "MQPMO_NO_SYNCPOINT\n"},
    // Queue-manager names, also after a comma of a list.
    {"msgprobe", "_msgprobe", "msgprobe -qm Q", "QM1\nQM2\n"},
    {"msgprobe", "_msgprobe", "msgprobe -qm QM1,QM", "QM1,QM1\nQM1,QM2\n"},
    // Queues of the running queue manager that -qm names; none of a stopped one.
    {"msgprobe", "_msgprobe", "msgprobe -qm QM1 -q AP", "APP.Q\n"},
    {"msgprobe", "_msgprobe", "msgprobe -qm QM1 -m x -oq SYSTEM.DEAD", "SYSTEM.DEAD.LETTER.QUEUE\n"},
    {"msgprobe", "_msgprobe", "msgprobe -qm QM2 -q AP", ""},
    {"msgprobe", "_msgprobe", "msgprobe -q AP", ""},
    // Option values: MQI names, formats, and nothing where any text goes.
    {"msgprobe", "_msgprobe", "msgprobe -s MQC", "MQCONNX\nMQCONN\nMQCLOSE\nMQCMIT\nMQCRTMH\nMQCB\n"},
    {"msgprobe", "_msgprobe", "msgprobe -rf MQFMT_ST", "MQFMT_STRING\n"},
    {"msgprobe", "_msgprobe", "msgprobe -m -", ""},
    {"msgprobe", "_msgprobe", "msgprobe -inq MQIA_CURRENT_Q_DEPTH,MQIA_MAX_Q_D", "MQIA_CURRENT_Q_DEPTH,MQIA_MAX_Q_DEPTH\n"},
    {"msgprobe", "_msgprobe", "msgprobe -v a", "all\n"},
    // qmgrctl: commands, queue-manager names, each command's options.
    {"qmgrctl", "_qmgrctl", "qmgrctl st", "start\nstop\nstatus\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl --v", "--version\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl start Q", "QM1\nQM2\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl create QM3 ", "--port\n--dlq\n--default\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl create QM3 --port ", ""},
    {"qmgrctl", "_qmgrctl", "qmgrctl create QM3 --d", "--dlq\n--default\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl stop QM1 --", "--immediate\n--timeout\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl passwd QM1 app --", "--stdin\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl c", "create\ncmdserver\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl cmdserver st", "start\nstop\nstatus\n"},
    {"qmgrctl", "_qmgrctl", "qmgrctl cmdserver stop QM", "QM1\nQM2\n"},
    // admprobe: sub-commands, command words, display keywords, options of each face, objects.
    {"admprobe", "_admprobe", "admprobe c", "cque\nchl\nchs\ncqmgr\ncon\nclr\n"},
    {"admprobe", "_admprobe", "admprobe put -qm QM1 -q APP.Q ", "enable\ndisable\nall\n"},
    {"admprobe", "_admprobe", "admprobe chs -qm QM1 SUBS", "SUBSTATE\n"},
    {"admprobe", "_admprobe", "admprobe que -qm QM1 CURD", "CURDEPTH\n"},
    {"admprobe", "_admprobe", "admprobe ques -qm QM1 -q APP.Q IPP", "IPPROCS\n"},
    {"admprobe", "_admprobe", "admprobe que -qm QM1 -q AP", "APP.Q\n"},
    {"admprobe", "_admprobe", "admprobe lsnr -qm QM1 -ln SYSTEM.DEF", "SYSTEM.DEFAULT.LISTENER.TCP\n"},
    {"admprobe", "_admprobe", "admprobe que -qm Q", "QM1\nQM2\n"},
    {"admprobe", "_admprobe", "admprobe que -l", "-ln\n-l\n"},
    {"admprobe", "_admprobe", "admprobec que -l", "-ln\n-l\n-la\n-lb\n"},
    {"admprobe", "_admprobe", "admprobe -qm QM1 -s CURD", ""},
    {nullptr, nullptr, nullptr, nullptr},
};

// Splits a command line at blanks; a trailing blank starts an empty word.
std::vector<std::string> words_of(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ' ')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// A bash word in single quotes.
std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qm_.create("QM2"), 0) << qm_.error();
        ASSERT_EQ(qm_.create("QM1"), 0) << qm_.error();
        ASSERT_EQ(qm_.start("QM1"), 0) << qm_.error();
        RunOptions o = qm_.run_options();
        o.input = "DEFINE QLOCAL(APP.Q)\n";
        RunResult r;
        ASSERT_EQ(run_program(qm_.bin("qmgrctl"), {"mqsc", "QM1"}, o, &r), 0);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    // Sources the script in a fresh bash, sets COMP_WORDS and COMP_CWORD from the line,
    // calls the function and returns the candidates, one per line.
    RunResult complete(const CompletionCase& c)
    {
        std::vector<std::string> words = words_of(c.line);
        std::string script = "set -u\nsource " + quoted(std::string(MQ_TEST_SOURCE_DIR) + "/completion/" + c.script) +
                             "\nCOMP_WORDS=(";
        for (const std::string& w : words)
            script += quoted(w) + " ";
        script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\nCOMPREPLY=()\n" + c.function +
                  "\n[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"\n";
        RunOptions o = qm_.run_options();
        const char* path = getenv("PATH");
        o.env.push_back(std::string("PATH=") + MQ_TEST_BIN_DIR + ":" + (path ? path : "/usr/bin:/bin"));
        RunResult r;
        EXPECT_EQ(run_program("/bin/bash", {"--norc", "--noprofile", "-c", script}, o, &r), 0) << r.err;
        return r;
    }

    QmFixture qm_;
};

TEST_F(Completion, CompletesOptionsConstantsCommandsAndObjectNames)
{
    for (const CompletionCase* c = CASES; c->script; c++) {
        RunResult r = complete(*c);
        EXPECT_EQ(r.out, c->want) << c->line;
        EXPECT_EQ(r.err, "") << c->line;
        EXPECT_EQ(r.status, 0) << c->line;
    }
}

// Each script registers its function for its commands, as bash-completion loads it.
TEST_F(Completion, ScriptsRegisterTheirCommands)
{
    struct Row {
        const char* script;
        const char* want;
    };
    const Row rows[] = {
        {"msgprobe", "complete -F _msgprobe msgprobe\n"},
        {"qmgrctl", "complete -F _qmgrctl qmgrctl\n"},
        {"admprobe", "complete -F _admprobe admprobe\ncomplete -F _admprobe admprobec\n"},
        {nullptr, nullptr},
    };
    for (const Row* row = rows; row->script; row++) {
        std::string script = "source " + quoted(std::string(MQ_TEST_SOURCE_DIR) + "/completion/" + row->script) +
                             "\ncomplete -p | sort\n";
        RunResult r;
        ASSERT_EQ(run_program("/bin/bash", {"--norc", "--noprofile", "-c", script}, RunOptions(), &r), 0);
        EXPECT_EQ(r.out, row->want) << row->script;
        EXPECT_EQ(r.err, "") << row->script;
    }
}

}  // namespace
