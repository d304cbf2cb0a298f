// The manual pages against the programs they describe: every option and command a program's
// own usage text lists has an entry in its page (and the page lists no option the program
// does not know), the pages render without groff warnings, and every example marked in a
// page runs as written against a temporary queue manager.
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef MQ_TEST_SOURCE_DIR
#define MQ_TEST_SOURCE_DIR ""
#endif
#ifndef MQ_GROFF
#define MQ_GROFF "groff"
#endif

namespace {

std::string man_path(const std::string& page) { return std::string(MQ_TEST_SOURCE_DIR) + "/man/" + page; }

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Removes font escapes and turns roff's \- into a hyphen.
std::string plain_roff(const std::string& s)
{
    std::string t = std::regex_replace(s, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(t, std::regex(R"(\\-)"), "-");
}

// The headings of a page's tagged paragraphs: the first word of the line after each .TP,
// without fonts, for example "-qm", "create" or "--port".
std::set<std::string> tp_headings(const std::string& page)
{
    std::set<std::string> out;
    std::vector<std::string> lines = lines_of(page);
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        if (lines[i] != ".TP")
            continue;
        std::string h = lines[i + 1];
        std::smatch m;
        if (!std::regex_match(h, m, std::regex(R"(^\.(?:B|BI|BR|I|IR|IB)\s+(.*)$)")))
            continue;
        std::string arg = m[1];
        std::string first;
        if (!arg.empty() && arg[0] == '"') {
            size_t end = arg.find('"', 1);
            first = arg.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        } else {
            first = arg.substr(0, arg.find(' '));
        }
        first = plain_roff(first);
        first = first.substr(0, first.find(' '));
        out.insert(first);
    }
    return out;
}

// Every match of group 1 of pattern in text.
std::set<std::string> matches(const std::string& text, const std::string& pattern)
{
    std::set<std::string> out;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

std::string usage_of(const std::string& program, const std::vector<std::string>& args, int fromStderr)
{
    RunResult r;
    RunOptions o;
    EXPECT_EQ(run_program(std::string(MQ_TEST_BIN_DIR) + "/" + program, args, o, &r), 0) << r.err;
    return fromStderr ? r.err : r.out;
}

std::string join(const std::set<std::string>& s)
{
    std::string out;
    for (const std::string& e : s)
        out += e + " ";
    return out;
}

// Every item of want that has no heading in the page.
std::set<std::string> missing(const std::set<std::string>& want, const std::set<std::string>& have)
{
    std::set<std::string> out;
    for (const std::string& w : want)
        if (!have.count(w))
            out.insert(w);
    return out;
}

// The options of msgprobe's usage text: "-qm  : ...", also in the two-column lines.
std::set<std::string> msgprobe_usage_options()
{
    std::string usage = usage_of("msgprobe", {}, 0);
    std::set<std::string> opts = matches(usage, R"((?:^|\s)(-[a-z]+)\s+:)");
    opts.insert("-v");  // the version option is not in the usage text itself
    return opts;
}

TEST(ManPages, MsgprobePageHasAnEntryForEveryOptionOfTheUsage)
{
    std::set<std::string> opts = msgprobe_usage_options();
    ASSERT_GT(opts.size(), 90u) << "usage text not parsed: " << join(opts);
    std::set<std::string> headings = tp_headings(read_text(man_path("msgprobe.1")));
    EXPECT_EQ(join(missing(opts, headings)), "");
    // And the page documents no option the program does not accept.
    std::set<std::string> pageOpts;
    for (const std::string& h : headings)
        if (h.size() > 1 && h[0] == '-')
            pageOpts.insert(h);
    EXPECT_EQ(join(missing(pageOpts, opts)), "");
}

TEST(ManPages, QmgrctlPageHasAnEntryForEveryCommandAndOption)
{
    std::string usage = usage_of("qmgrctl", {"help"}, 0);
    std::string commands = usage.substr(0, usage.find("\nQueue managers live"));
    std::set<std::string> want = matches(commands, R"(\n  ([a-z]+)[ \n])");
    std::set<std::string> opts = matches(commands, R"([\s\[](--?[a-z][a-z-]*))");
    ASSERT_GE(want.size(), 9u) << join(want);
    ASSERT_GE(opts.size(), 7u) << join(opts);
    want.insert(opts.begin(), opts.end());
    EXPECT_EQ(join(missing(want, tp_headings(read_text(man_path("qmgrctl.1"))))), "");
}

TEST(ManPages, QmgrdPageHasAnEntryForEveryOption)
{
    std::string usage = usage_of("qmgrd", {"--help"}, 0);
    std::set<std::string> opts = matches(usage, R"([\s\[|](--?[a-z][a-z-]*))");
    ASSERT_GE(opts.size(), 9u) << join(opts);
    EXPECT_EQ(join(missing(opts, tp_headings(read_text(man_path("qmgrd.8"))))), "");
    // The no-argument usage goes to stderr with status 1 and lists the same options.
    RunResult r;
    ASSERT_EQ(run_program(std::string(MQ_TEST_BIN_DIR) + "/qmgrd", {}, RunOptions(), &r), 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, usage);
    EXPECT_EQ(r.out, "");
}

#ifdef MQ_HAVE_ADMPROBE
TEST(ManPages, AdmprobePageHasAnEntryForEveryCommandAndOption)
{
    // The client face lists every option the server face does, and the client ones.
    for (const char* face : {"admprobe", "admprobec"}) {
        std::string usage = usage_of(face, {}, 0);
        std::set<std::string> want = matches(usage, R"((?:^|\n)(-[a-z]+)\s+:)");
        std::set<std::string> commands = matches(usage, R"(\n  admprobec? ([a-z]+) )");
        if (usage.find("{put | get}") != std::string::npos) {
            commands.insert("put");
            commands.insert("get");
        }
        ASSERT_GE(commands.size(), 23u) << face << ": " << join(commands);
        want.insert(commands.begin(), commands.end());
        want.insert("-v");
        EXPECT_EQ(join(missing(want, tp_headings(read_text(man_path("admprobe.1"))))), "") << face;
    }
    // The per-command texts name the object options.
    std::set<std::string> objectOpts;
    for (const char* cmd : {"que", "cque", "chs", "lsnr", "cqmgr", "con", "ping", "rst", "stp", "mqsc"}) {
        std::set<std::string> o = matches(usage_of("admprobe", {cmd}, 0), R"([\s\[{|](-[a-z]+) )");
        objectOpts.insert(o.begin(), o.end());
    }
    ASSERT_GE(objectOpts.size(), 10u) << join(objectOpts);
    std::set<std::string> headings = tp_headings(read_text(man_path("admprobe.1")));
    EXPECT_EQ(join(missing(objectOpts, headings)), "");
    // And the page documents no option that no usage text of the program names.
    std::set<std::string> known = objectOpts;
    known.insert("-v");
    for (const char* face : {"admprobe", "admprobec"}) {
        std::set<std::string> o = matches(usage_of(face, {}, 0), R"((?:^|\n)(-[a-z]+)\s+:)");
        known.insert(o.begin(), o.end());
    }
    std::set<std::string> pageOpts;
    for (const std::string& h : headings)
        if (h.size() > 1 && h[0] == '-')
            pageOpts.insert(h);
    EXPECT_EQ(join(missing(pageOpts, known)), "");
}
#endif

TEST(ManPages, EveryPageRendersWithoutWarnings)
{
    std::vector<std::string> pages = {"msgprobe.1", "qmgrctl.1", "qmgrd.8", "qmgr-standin.7", "admprobe.1"};
    for (const std::string& page : pages) {
        RunResult r;
        ASSERT_EQ(run_program(MQ_GROFF, {"-man", "-Tutf8", "-ww", "-z", man_path(page)}, RunOptions(), &r), 0)
            << r.err;
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.err, "") << page;
    }
    EXPECT_EQ(read_text(man_path("admprobec.1")), ".so man1/admprobe.1\n");
}

// qmgrctl and qmgrd print the project's version with --version (status 0, nothing on
// stderr), and every page's header carries that same version.
TEST(ManPages, VersionOfTheProgramsAndThePagesAgree)
{
    std::string version;
    for (const char* program : {"qmgrctl", "qmgrd"}) {
        RunResult r;
        ASSERT_EQ(run_program(std::string(MQ_TEST_BIN_DIR) + "/" + program, {"--version"}, RunOptions(), &r), 0);
        EXPECT_EQ(r.status, 0) << program;
        EXPECT_EQ(r.err, "") << program;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.out, m, std::regex(std::string(program) + R"( \(msgprobe\) ([0-9]+\.[0-9]+\.[0-9]+)\n)")))
            << r.out;
        if (version.empty())
            version = m[1];
        EXPECT_EQ(m[1].str(), version) << program;
    }
    for (const char* page : {"msgprobe.1", "qmgrctl.1", "qmgrd.8", "qmgr-standin.7", "admprobe.1"}) {
        std::set<std::string> th = matches(read_text(man_path(page)), R"re(\n\.TH [^\n]* "msgprobe ([^"]*)")re");
        EXPECT_EQ(join(th), version + " ") << page;
    }
}

// One marked example: the shell text and the exit status it is to end with.
struct Example {
    std::string text;
    int status = 0;
    int line = 0;
};

// Turns the roff of an example back into the shell text a reader types. Returns 0, or 1
// when the line holds an escape the pages are not to use in examples.
int unroff_example_line(const std::string& in, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '\\') {
            out->push_back(in[i]);
            continue;
        }
        if (in.compare(i, 2, "\\-") == 0) {
            out->push_back('-');
            i += 1;
        } else if (in.compare(i, 2, "\\e") == 0) {
            out->push_back('\\');
            i += 1;
        } else if (in.compare(i, 4, "\\(aq") == 0) {
            out->push_back('\'');
            i += 3;
        } else if (in.compare(i, 4, "\\(dq") == 0) {
            out->push_back('"');
            i += 3;
        } else {
            return 1;
        }
    }
    return 0;
}

// The examples of a page: the .EX blocks directly after a line `.\" EXAMPLE` (optionally
// `.\" EXAMPLE status=N`).
std::vector<Example> examples_of(const std::string& page)
{
    std::vector<Example> out;
    std::vector<std::string> lines = lines_of(page);
    std::regex marker(R"(^\.\\" EXAMPLE(?: status=(\d+))?$)");
    for (size_t i = 0; i < lines.size(); i++) {
        std::smatch m;
        if (!std::regex_match(lines[i], m, marker))
            continue;
        Example ex;
        ex.status = m[1].matched ? std::atoi(m[1].str().c_str()) : 0;
        ex.line = static_cast<int>(i + 1);
        EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1] == ".EX") << "line " << ex.line << ": no .EX after the marker";
        size_t j = i + 2;
        for (; j < lines.size() && lines[j] != ".EE"; j++) {
            std::string shell;
            EXPECT_EQ(unroff_example_line(lines[j], &shell), 0) << "line " << j + 1 << ": " << lines[j];
            ex.text += shell + "\n";
        }
        EXPECT_LT(j, lines.size()) << "line " << ex.line << ": example without .EE";
        out.push_back(ex);
        i = j;
    }
    return out;
}

// Stops every queue manager of the home that still runs (the examples start them with
// qmgrctl, not through the fixture).
void stop_all(const QmFixture& qm)
{
    RunResult r;
    run_program(qm.bin("qmgrctl"), {"status"}, qm.run_options(), &r);
    for (const std::string& line : lines_of(r.out)) {
        std::string name = line.substr(0, line.find(' '));
        if (line.find(" running ") != std::string::npos) {
            RunResult s;
            run_program(qm.bin("qmgrctl"), {"stop", name, "--immediate"}, qm.run_options(), &s);
        }
    }
}

// Runs the examples of one page in page order, in one temporary QMGR_HOME and working
// directory. The examples are written with the IBM MQ default port 1414; the run uses a
// free port in its place, the only change made to them.
void run_examples(const std::string& pageName, size_t atLeast)
{
    std::vector<Example> examples = examples_of(read_text(man_path(pageName)));
    ASSERT_GE(examples.size(), atLeast) << pageName;
    QmFixture qm;
    ASSERT_FALSE(qm.home().empty()) << qm.error();
    std::string work = qm.home() + "/examples";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    RunOptions o = qm.run_options();
    const char* path = getenv("PATH");
    o.env.push_back(std::string("PATH=") + MQ_TEST_BIN_DIR + ":" + (path ? path : "/usr/bin:/bin"));
    o.cwd = work;
    std::string port = std::to_string(QmFixture::free_port());
    for (const Example& ex : examples) {
        std::string text = std::regex_replace(ex.text, std::regex("1414"), port);
        RunResult r;
        ASSERT_EQ(run_program("/bin/bash", {"-e", "-o", "pipefail", "-c", text}, o, &r), 0) << r.err;
        EXPECT_EQ(r.status, ex.status) << pageName << " line " << ex.line << ":\n"
                                       << ex.text << "stdout:\n" << r.out << "stderr:\n" << r.err;
        if (ex.status == 0) {
            EXPECT_EQ(r.err, "") << pageName << " line " << ex.line << ":\n" << ex.text;
        }
        if (r.status != ex.status)
            break;
    }
    stop_all(qm);
}

TEST(ManPageExamples, Msgprobe) { run_examples("msgprobe.1", 6); }
TEST(ManPageExamples, Qmgrctl) { run_examples("qmgrctl.1", 4); }
TEST(ManPageExamples, Qmgrd) { run_examples("qmgrd.8", 1); }
TEST(ManPageExamples, StandIn) { run_examples("qmgr-standin.7", 1); }
#ifdef MQ_HAVE_ADMPROBE
TEST(ManPageExamples, Admprobe) { run_examples("admprobe.1", 5); }
#endif

TEST(ManPageExamples, MarkersAreFoundAndUnescaped)
{
    std::string page = ".PP\n.\\\" EXAMPLE status=2\n.EX\nmsgprobe \\-qm QM1 \\(aqa\\(dq\\e\n.EE\n"
                       ".EX\nnot marked\n.EE\n.\\\" EXAMPLE\n.EX\none\ntwo\n.EE\n";
    std::vector<Example> ex = examples_of(page);
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(ex[0].text, "msgprobe -qm QM1 'a\"\\\n");
    EXPECT_EQ(ex[0].status, 2);
    EXPECT_EQ(ex[1].text, "one\ntwo\n");
    EXPECT_EQ(ex[1].status, 0);
    std::string out;
    EXPECT_EQ(unroff_example_line("a \\fBbold\\fP", &out), 1);
}

}  // namespace
