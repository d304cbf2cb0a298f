// The overwrite questions answered on a pseudo-terminal: the question is on the screen before
// anything is got, the run waits for the answer line, and the answer decides.
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/e2e/msgprobe_files/files_support.h"
#include "tests/support/pty_run.h"

namespace {

using TerminalQuestions = FilesTest;

TEST_F(TerminalQuestions, AnswerLineDecides)
{
    struct {
        const char *option;
        const char *question;
        std::string answer;  // typed, echoed by the terminal
        std::string after;   // what follows the echoed answer
        int depth;
    } const cases[] = {
        {"-o", "file already exist. overwrite? y/n : ", "y",
         "[TIMESTAMP] 1: message length: 5 output filename : target\n", 0},
        {"-o", "file already exist. overwrite? y/n : ", "no", "end program.\n", 1},
        {"-g", "directory already exist. overwrite? y/n : ", "Y",
         "[TIMESTAMP] 1: write file : target/<NAME>\n", 0},
        {"-g", "directory already exist. overwrite? y/n : ", "n", "end program.\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.answer);
        std::string target = at("target");
        ASSERT_EQ(std::system(("rm -rf '" + target + "'").c_str()), 0);
        if (std::string(c.option) == "-g") {
            ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        } else {
            ASSERT_TRUE(write_file(target, "old"));
        }
        put_texts({"hello"});
        PtyRun term;
        ASSERT_TRUE(term.start(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", c.option, "target"},
                               qm.home(), {.locale = "C", .cwd = work}));
        ASSERT_TRUE(term.read_until(c.question)) << term.output();
        EXPECT_TRUE(term.running());
        EXPECT_EQ(depth("Q1"), 1) << "nothing is got before the answer";
        term.send(c.answer + "\n");
        int status = term.finish();
        EXPECT_EQ(mask_files(term.output()), c.question + c.answer + "\n" + c.after + ELAPSED);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(depth("Q1"), c.depth);
        if (std::string(c.option) == "-o") {
            EXPECT_EQ(read_file(target), c.depth == 0 ? "hello" : "old");
        }
        run({"-qm", "QM1", "-q", "Q1", "-r"});
    }
}

} // namespace
