// The overwrite questions answered on a pseudo-terminal: the question is on the screen before
// anything is got, the run waits for the answer line, and the answer decides.
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/msgprobe_files/files_support.h"

namespace {

// msgprobe with a pseudo-terminal as standard input, output and error, in a directory.
class Terminal {
public:
    // Cleans up when a failed assertion leaves the test before finish. The child is killed first,
    // so waitpid cannot hang on a program still waiting for its answer.
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }

    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &home, const std::string &cwd)
    {
        struct termios tio {};
        // Raw mode clears line editing, echo and signal keys; the flags set below bring back only
        // what the dialogue needs. ICANON hands the program whole lines, and ECHO puts the typed
        // answer into the output that the test compares.
        cfmakeraw(&tio);
        tio.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
        tio.c_iflag |= ICRNL;
        tio.c_oflag |= OPOST;
        pid_ = forkpty(&master_, nullptr, &tio, nullptr);
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            setenv("QMGR_HOME", home.c_str(), 1);
            setenv("LC_ALL", "C", 1);
            unsetenv("MQSERVER");
            // The child leaves through _exit so that it does not run the test process's exit
            // handlers or flush its copied buffers. Status 126 means the directory failed, 127
            // below that the program did not start.
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(program.c_str()));
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return true;
    }

    // Reads until text has been seen or the program's side closes. Returns true when seen.
    bool read_until(const std::string &text)
    {
        // The search covers all output collected so far, so a question split over two reads is
        // still found.
        while (output_.find(text) == std::string::npos)
            if (!read_some())
                return false;
        return true;
    }

    // WNOHANG makes waitpid return 0 at once while the child has not ended, so the check never
    // blocks.
    bool running() { return waitpid(pid_, &status_, WNOHANG) == 0; }

    void send(const std::string &keys) { (void)!write(master_, keys.data(), keys.size()); }

    // Reads everything until the program ends and returns its exit status.
    int finish()
    {
        // Output is drained before the wait, since a child blocked on a full terminal would never
        // exit.
        while (read_some()) {
        }
        int st = 0;
        waitpid(pid_, &st, 0);
        // The pid is given up once reaped, so the destructor cannot signal another process that
        // reuses it.
        pid_ = -1;
        // A death by signal maps above 128, for example SIGKILL (9) to 137.
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

    // The output so far without the terminal's carriage returns.
    std::string output() const
    {
        std::string text;
        for (char c : output_)
            if (c != '\r')
                text += c;
        return text;
    }

private:
    bool read_some()
    {
        struct pollfd pfd = {master_, POLLIN, 0};
        // The 30 seconds limit each wait for output, not the whole run. A timeout ends the reading
        // just as a closed terminal does.
        if (poll(&pfd, 1, 30000) <= 0)
            return false;
        char buf[4096];
        ssize_t got = read(master_, buf, sizeof buf);
        if (got <= 0)
            return false;
        output_.append(buf, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = 0;
    std::string output_;
};

using TerminalQuestions = FilesTest;

TEST_F(TerminalQuestions, AnswerLineDecides)
{
    struct {
        const char *option;
        const char *question;
        std::string answer;  // typed, echoed by the terminal
        std::string after;   // what follows the echoed answer
        // Messages left on Q1 afterwards: 0 when the answer let the get go ahead, 1 when it was
        // refused.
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
        // The target changes between file and directory from case to case, so whatever the last
        // case left must go first.
        ASSERT_EQ(std::system(("rm -rf '" + target + "'").c_str()), 0);
        if (std::string(c.option) == "-g") {
            ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        } else {
            ASSERT_TRUE(write_file(target, "old"));
        }
        put_texts({"hello"});
        Terminal term;
        ASSERT_TRUE(term.start(qm.bin("msgprobe"), {"-qm", "QM1", "-q", "Q1", c.option, "target"},
                               qm.home(), work));
        ASSERT_TRUE(term.read_until(c.question)) << term.output();
        EXPECT_TRUE(term.running());
        EXPECT_EQ(depth("Q1"), 1) << "nothing is got before the answer";
        term.send(c.answer + "\n");
        int status = term.finish();
        // The newline after the answer is the terminal's echo of the one sent.
        EXPECT_EQ(mask_files(term.output()), c.question + c.answer + "\n" + c.after + ELAPSED);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(depth("Q1"), c.depth);
        if (std::string(c.option) == "-o") {
            EXPECT_EQ(read_file(target), c.depth == 0 ? "hello" : "old");
        }
        // A refused case leaves its message on Q1; without emptying it, the next case would find a
        // depth of 2.
        run({"-qm", "QM1", "-q", "Q1", "-r"});
    }
}

} // namespace
