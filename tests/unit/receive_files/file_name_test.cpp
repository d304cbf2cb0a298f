// File names from a message's put time (nine hours on, whatever the time zone), the exclusive
// creation of a free path with _N suffixes, and the answer to a y/n question.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"
#include "msgprobe/receive/save_file.h"

namespace {

std::string name_of(const char *date, const char *time)
{
    // Both descriptor fields are 8 characters without a terminator, so each argument must supply
    // at least 8 characters.
    MQMD md = {MQMD_DEFAULT};
    std::memcpy(md.PutDate, date, 8);
    std::memcpy(md.PutTime, time, 8);
    char name[MKFILENAME_SIZE];
    // Filling the buffer first means mkFileName has to write its own terminator; without one, '#'
    // characters would turn up in the result.
    std::memset(name, '#', sizeof name);
    mkFileName(&md, name);
    return name;
}

// Sets TZ for the duration of a scope and restores it afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone)
    {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        // had_ keeps an unset TZ apart from an empty one, so the destructor can restore either.
        if (had_)
            old_ = old;
        setenv("TZ", zone, 1);
        // The C library takes up the new TZ with this call; the destructor repeats it after
        // restoring the old value.
        tzset();
    }
    ~ZoneScope()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(MkFileName, NineHoursOnWhateverTheZone)
{
    // In the first row 03:04:05 plus nine hours is 12:04:05, and the hundredths 67 are carried
    // over unchanged. In the second, 23:30 plus nine hours passes midnight and gives 08:30 on the
    // first day of the next year.
    struct {
        const char *date;
        const char *time;
        const char *name;
    } const cases[] = {
        {"20240405", "03040567", "20240405_120405_67"},
        {"20241231", "23300000", "20250101_083000_00"},  // midnight and the year end
        {"20241231", "14595999", "20241231_235959_99"},
        {"20241231", "15000000", "20250101_000000_00"},
        {"20240228", "20000000", "20240229_050000_00"},  // leap day
        {"20230228", "20000000", "20230301_050000_00"},
        {"20001231", "18000000", "20010101_030000_00"},
        {"20240309", "17300000", "20240310_023000_00"},  // 02:30 does not exist in New York
        {"20241102", "16300000", "20241103_013000_00"},  // 01:30 exists twice there
    };
    // In these strings a positive offset lies west of UTC, so JST-9 is nine hours ahead. The list
    // mixes fixed offsets with daylight saving rules of both hemispheres, and the expected name is
    // the same for all of them.
    const char *zones[] = {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "America/New_York",
                           "NZST-12NZDT,M9.5.0,M4.1.0/3", "<-03>3"};
    for (const char *zone : zones) {
        ZoneScope scope(zone);
        for (const auto &c : cases)
            EXPECT_EQ(name_of(c.date, c.time), c.name) << zone << " " << c.date << " " << c.time;
    }
}

TEST(MkFileName, CharactersThatAreNoDigitsCountAsZero)
{
    ZoneScope scope("UTC0");
    // Blanks and a '/' in the hundredths must not leave the directory or break the name.
    EXPECT_EQ(name_of("2024 405", "030405/."), "20240405_120405_00");
    // Blanks count digit by digit: " 5" gives 05 seconds and " 7" gives 07 hundredths.
    EXPECT_EQ(name_of("20240405", "0304 5 7"), "20240405_120405_07");
    // With no digits at all the date itself is not checked, only that the name holds no directory
    // separator and still ends in two zero hundredths.
    std::string blank = name_of("        ", "        ");
    EXPECT_EQ(blank.find('/'), std::string::npos) << blank;
    EXPECT_EQ(blank.substr(blank.size() - 3), "_00") << blank;
}

class FreeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // final path is known only after the call.
        std::string tmpl = std::filesystem::temp_directory_path() / "freefileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void touch(const std::string &name, const char *content = "old")
    {
        FILE *f = std::fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(content, f);
        std::fclose(f);
    }
    // A missing file gives a marker text instead of a failure, so a test can expect absence as it
    // expects any other content.
    std::string content(const std::string &name)
    {
        FILE *f = std::fopen((dir + "/" + name).c_str(), "r");
        if (f == nullptr)
            return "<missing>";
        char buf[64] = {};
        size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        return std::string(buf, n);
    }
    std::string dir;
};

TEST_F(FreeFile, TakesTheFirstFreeSuffix)
{
    // The fourth row shows that the first gap is taken, not the highest number plus one. The sixth
    // shows that N does not block N.txt, and the last that the suffix goes before the extension.
    struct {
        std::vector<std::string> existing;
        const char *ext;
        std::string chosen;
    } const cases[] = {
        {{}, nullptr, "N"},
        {{"N"}, nullptr, "N_1"},
        {{"N", "N_1", "N_2"}, nullptr, "N_3"},
        {{"N", "N_2"}, nullptr, "N_1"},
        {{}, "txt", "N.txt"},
        {{"N"}, "txt", "N.txt"},
        {{"N.txt", "N_1.txt"}, "txt", "N_2.txt"},
    };
    for (const auto &c : cases) {
        // Gives each case an empty directory. The order keeps the calls paired: the framework's
        // SetUp is undone here first, and its own TearDown removes the last directory.
        TearDown();
        SetUp();
        for (const std::string &name : c.existing)
            touch(name);
        std::string path;
        FILE *file = nullptr;
        ASSERT_EQ(create_free_file(dir.c_str(), "N", c.ext, &path, &file), 0);
        ASSERT_NE(file, nullptr);
        std::fputs("new", file);
        std::fclose(file);
        EXPECT_EQ(path, dir + "/" + c.chosen);
        EXPECT_EQ(content(c.chosen), "new");
        for (const std::string &name : c.existing)
            EXPECT_EQ(content(name), "old") << name;
    }
}

TEST_F(FreeFile, DanglingLinkIsNotFollowed)
{
    // The link points to a file that does not exist. Opening through it would create that file;
    // exclusive creation counts the link itself as a taken name and moves on to N_1.
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/N").c_str()), 0);
    std::string path;
    FILE *file = nullptr;
    ASSERT_EQ(create_free_file(dir.c_str(), "N", nullptr, &path, &file), 0);
    std::fclose(file);
    EXPECT_EQ(path, dir + "/N_1");
    EXPECT_EQ(content("target"), "<missing>");
}

TEST_F(FreeFile, MissingDirectoryFails)
{
    std::string path;
    FILE *file = nullptr;
    EXPECT_EQ(create_free_file((dir + "/none").c_str(), "N", "x", &path, &file), 1);
    // errno is checked straight after the call, before other calls can change it. The path stays
    // at the plain name: a missing directory is not taken for an occupied name, so no suffix is
    // tried.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(path, dir + "/none/N.x");
}

// Runs ask_yes_no with input on standard input (a pipe) and returns its answer and the input
// left unread after it.
void ask_with_input(const std::string &input, int *answer, std::string *rest)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Everything is written before anyone reads, so the input must fit in the pipe's buffer; the
    // longest here is 302 bytes.
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the write end closed, the reader meets end of file after the last byte. The empty input
    // and the loop below depend on it.
    close(fds[1]);
    int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    ArgParam block = ARGPARAM_TEMPLATE;
    *answer = ask_yes_no(&block, "question? ");
    rest->clear();
    char c;
    // Reads the descriptor directly, so any input ask_yes_no had taken ahead into a buffer would
    // be missing from the rest and fail the test.
    while (read(STDIN_FILENO, &c, 1) == 1)
        rest->push_back(c);
    dup2(saved, STDIN_FILENO);
    close(saved);
}

TEST(AskYesNo, OneCharacterDecidesAndTheLineIsDiscarded)
{
    const std::string longLine(300, 'y');
    // Only the very first character counts, so " y" means no, as do an empty line and end of
    // input. The long line loses x and 256 of its 300 letters, leaving 44 and the newline.
    struct {
        std::string input;
        int answer;
        std::string rest;
    } const cases[] = {
        {"y\nnext", 1, "next"},
        {"Y\n", 1, ""},
        {"yes\nnext", 1, "next"},
        {"n\nnext", 0, "next"},
        {"no way\n", 0, ""},
        {"\nnext", 0, "next"},
        {" y\n", 0, ""},
        {"", 0, ""},
        {"y", 1, ""},
        // The first character and at most 256 more are read.
        {"x" + longLine + "\n", 0, longLine.substr(256) + "\n"},
    };
    for (const auto &c : cases) {
        // Neither answer is -1, so a helper that stops early at a failed assertion cannot pass for
        // a yes or a no.
        int answer = -1;
        std::string rest;
        ask_with_input(c.input, &answer, &rest);
        EXPECT_EQ(answer, c.answer) << c.input;
        EXPECT_EQ(rest, c.rest) << c.input;
    }
}

} // namespace
