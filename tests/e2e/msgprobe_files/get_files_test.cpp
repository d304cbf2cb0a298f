// Getting messages to disk: the -o file with its overwrite question, truncation at -sz and
// header removal; the -g directory with file names from the put time (nine hours on, across
// midnight and the year end whatever the time zone), the _N suffixes that keep every file, the
// question before an existing directory, counts, and threads sharing one directory.
#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/e2e/msgprobe_files/files_support.h"

namespace {

using GetFiles = FilesTest;

// Both questions end without a newline. Standard input is not echoed, so in the expected output
// the next line, such as saved() or "end program.", follows directly on the same line as the
// question.
const char FILE_QUESTION[] = "file already exist. overwrite? y/n : ";
const char DIR_QUESTION[] = "directory already exist. overwrite? y/n : ";
// Reason 2033 is MQRC_NO_MSG_AVAILABLE. The line goes to standard error, and the tests pair it
// with exit status 2: a run with -r gets until the queue is empty, so it ends this way even when
// every message was saved.
const char NO_MSG[] = "no message available : Q1 CompCd=02 ReasonCd=2033\n";

// The line expected for a message saved with -o. The length is that of the message, not of the
// file: when "hello" is cut at -sz 4 the line still says 5 while the file holds four bytes. After
// -rh it is the length without the header.
std::string saved(int n, int length, const std::string &path)
{
    return stamped(n, "message length: " + std::to_string(length) + " output filename : " + path);
}

// The line expected for a message saved with -g. n counts the messages of the run from 1, and path
// starts with the directory just as it was given on the command line.
std::string wrote(int n, const std::string &path)
{
    return stamped(n, "write file : " + path);
}

// Each row puts one message "hello" and gets it to "out". Output, file content and queue depth are
// checked together because a declined question must leave both the old file and the message alone,
// while an accepted one must change both.
TEST_F(GetFiles, OutputFileAndItsOverwriteQuestion)
{
    struct {
        const char *name;
        const char *existing;           // content of "out" before the run, or null
        std::vector<std::string> args;  // after -qm QM1 -q Q1 -o out
        std::string input;              // standard input
        std::string out;
        std::string err;
        int status;
        std::string file;  // content of "out" afterwards
        int depth;         // of Q1 afterwards
    } const cases[] = {
        {"new file", nullptr, {}, "", saved(1, 5, "out") + ELAPSED, "", 0, "hello", 0},
        {"-nm replaces without a question", "old", {"-nm"}, "", saved(1, 5, "out") + ELAPSED, "",
         0, "hello", 0},
        {"y replaces", "old", {}, "y\n", FILE_QUESTION + saved(1, 5, "out") + ELAPSED, "", 0,
         "hello", 0},
        {"Y replaces", "old", {}, "Y\n", FILE_QUESTION + saved(1, 5, "out") + ELAPSED, "", 0,
         "hello", 0},
        {"yes replaces", "old", {}, "yes please\n", FILE_QUESTION + saved(1, 5, "out") + ELAPSED,
         "", 0, "hello", 0},
        {"n keeps the file and the message", "old", {}, "n\n",
         FILE_QUESTION + std::string("end program.\n") + ELAPSED, "", 0, "old", 1},
        {"an empty line declines", "old", {}, "\n",
         FILE_QUESTION + std::string("end program.\n") + ELAPSED, "", 0, "old", 1},
        {"no answer at all declines", "old", {}, "",
         FILE_QUESTION + std::string("end program.\n") + ELAPSED, "", 0, "old", 1},
        {"declined under syncpoint still ends the unit of work", "old", {"MQGMO_SYNCPOINT"}, "n\n",
         FILE_QUESTION + std::string("end program.\nMQCMIT success : CompCd=00 ReasonCd=00\n") +
             ELAPSED,
         "", 0, "old", 1},
        {"cut at -sz when truncation is accepted", nullptr,
         {"-sz", "4", "MQGMO_ACCEPT_TRUNCATED_MSG"}, "", saved(1, 5, "out") + ELAPSED,
         "MQGET with warning : Q1 CompCd=01 ReasonCd=2079 len=5\n", 0, "hell", 0},
        {"refused truncation gets nothing", nullptr, {"-sz", "4"}, "", ELAPSED,
         "MQGET with warning : Q1 CompCd=01 ReasonCd=2080 len=5\n", 3, "<missing>", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the row before left behind, so that a row with a null existing really
        // starts without the file. The result is not checked, since there may be nothing to
        // remove, as on the first row.
        unlink(at("out").c_str());
        if (c.existing != nullptr) {
            ASSERT_TRUE(write_file(at("out"), c.existing));
        }
        // The message is put anew for each row, so the depth afterwards is 0 when it was got and 1
        // when it was left.
        put_texts({"hello"});
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(args, c.input);
        EXPECT_EQ(mask_files(r.out), c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_file(at("out")), c.file);
        EXPECT_EQ(depth("Q1"), c.depth);
        // Rows that decline or refuse truncation leave their message on the queue. It is drained
        // here, or the next row would get the old message and find a depth one too high.
        run({"-qm", "QM1", "-q", "Q1", "-r"});
    }
}

// The get succeeds and its line is printed before the file is opened, so the failure comes when
// the message has already left the queue. Without syncpoint it is gone (depth 0); with
// MQGMO_SYNCPOINT the backout brings it back (depth 1).
TEST_F(GetFiles, OutputFileThatCannotBeWritten)
{
    // Under syncpoint the message that could not be saved goes back to the queue.
    struct {
        std::vector<std::string> extra;
        // The line expected between the saved line and the elapsed time, empty when there is no
        // unit of work to back out.
        std::string backout;
        int depth;
    } const cases[] = {
        {{}, "", 0},
        {{"MQGMO_SYNCPOINT"}, "MQBACK success : CompCd=00 ReasonCd=00\n", 1},
    };
    for (const auto &c : cases) {
        put_texts({"hello"});
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-o", "nodir/out"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = run(args);
        EXPECT_EQ(mask_files(r.out), saved(1, 5, "nodir/out") + c.backout + ELAPSED);
        // The pattern needs a comma on both sides of the digits, so it hides the source line
        // number, which moves with every edit of the program, but keeps the error number 2 in
        // front of the colon.
        EXPECT_EQ(mask_regex(r.err, R"(,\d+,)", ",<LINE>,"),
                  "fopen(_s)(): No such file or directory\n"
                  "GetToFile,<LINE>,2: fopen(_s)() failed. file name=nodir/out\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(depth("Q1"), c.depth);
        run({"-qm", "QM1", "-q", "Q1", "-r"});
    }
}

// Both options use the same name "target", and -o runs first. Had it left a file of that name, the
// -g run could not make its directory and would not print "mkdir success.".
TEST_F(GetFiles, EmptyQueueWritesNoFile)
{
    for (const char *option : {"-o", "-g"}) {
        SCOPED_TRACE(option);
        RunResult r = run({"-qm", "QM1", "-q", "Q1", option, "target", "-nm"});
        // The directory is made even though no message is there to put in it, so only -g has this
        // line before the elapsed time.
        std::string made = std::string(option) == "-g" ? "mkdir success.\n" : "";
        EXPECT_EQ(mask_files(r.out), made + ELAPSED);
        EXPECT_EQ(r.err, NO_MSG);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(read_file(at("target/x")), "<missing>");
    }
    // The directory left by the -g round must exist without a single entry.
    EXPECT_EQ(list_dir(at("target")), std::vector<std::string>{});
}

// The message is put with a header in front of "body", and -rh must take it off before the file is
// written. Both the reported length, 4, and the file content leave the header out.
TEST_F(GetFiles, HeaderRemovedBeforeSaving)
{
    for (const char *option : {"-o", "-g"}) {
        SCOPED_TRACE(option);
        RunResult p = run({"-qm", "QM1", "-q", "Q1", "-m", "body", "-nd", "a,bcdefgh"});
        ASSERT_EQ(p.status, 0) << p.err;
        RunResult r = run({"-qm", "QM1", "-q", "Q1", option, "saved", "-rh", "-nm"});
        EXPECT_EQ(r.status, 0) << r.err;
        if (std::string(option) == "-o") {
            EXPECT_EQ(mask_files(r.out), saved(1, 4, "saved") + ELAPSED);
            EXPECT_EQ(read_file(at("saved")), "body");
            // Makes room for the -g round, which makes a directory of the same name.
            unlink(at("saved").c_str());
        } else {
            // This message has its real put time, so the file name cannot be known beforehand. The
            // directory is listed instead and must hold exactly one file.
            std::vector<std::string> names = list_dir(at("saved"));
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(read_file(at("saved/" + names[0])), "body");
        }
    }
}

// The name is the put date and time plus nine hours, with the hundredths after the second
// underscore: 03:04:05.67 becomes 120405_67. The rows also cross the year end, reach 29 February
// in 2024 but 1 March in 2023, stop at the last hundredth before midnight, and land on 02:30 of 10
// March 2024, an hour that US Eastern clocks skip.
TEST_F(GetFiles, NamesFromThePutTimeNineHoursOn)
{
    // The same names whatever the time zone says: a fixed offset, plain calendar arithmetic
    // (no hour skipped or repeated at a daylight-saving change).
    struct {
        const char *date;
        const char *time;
        const char *name;
    } const times[] = {
        {"20240405", "03040567", "20240405_120405_67"},
        {"20241231", "23300000", "20250101_083000_00"},
        {"20240228", "20000000", "20240229_050000_00"},
        {"20230228", "20000000", "20230301_050000_00"},
        {"20240405", "14595999", "20240405_235959_99"},
        {"20240309", "17300000", "20240310_023000_00"},
    };
    // POSIX zone strings, which need no zone database. The third starts daylight saving on the
    // second Sunday of March, which is 10 March 2024. The last has it over the turn of the year,
    // as in the southern hemisphere. A conversion that went through local time would give other
    // names in some of these zones.
    const char *zones[] = {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3"};
    int run_no = 0;
    for (const char *zone : zones) {
        SCOPED_TRACE(zone);
        for (const auto &t : times)
            put_at("Q1", t.date, t.date, t.time);
        // A new directory for each zone keeps the names free of _N suffixes and the run free of
        // the overwrite question.
        const std::string dir = "z" + std::to_string(run_no++);
        // With -r and no count the run goes on until the queue is empty, which leaves it ready for
        // the next zone and accounts for the 2033 line and status 2 below.
        RunResult r = run({"-qm", "QM1", "-q", "Q1", "-g", dir, "-r"}, "", {"TZ=" + std::string(zone)});
        std::string out = "mkdir success.\n";
        std::vector<std::string> names;
        int n = 0;
        for (const auto &t : times) {
            out += wrote(++n, dir + "/" + t.name);
            names.push_back(t.name);
        }
        // mask_putget is used here rather than mask_files, which would turn the very names under
        // test into "<NAME>".
        EXPECT_EQ(mask_putget(r.out), out + ELAPSED);
        EXPECT_EQ(r.err, NO_MSG);
        EXPECT_EQ(r.status, 2);
        // The names were collected in put order, where the 2025 name comes second, while list_dir
        // returns them sorted.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(list_dir(at(dir)), names);
        // The text of each message is its original put date, so this file shows that the name was
        // moved to the new year and the content was not.
        EXPECT_EQ(read_file(at(dir + "/20250101_083000_00")), "20241231");
    }
}

// The plain name is already taken, so "one" must go to _1 and "two" to _2. With -ext the suffix
// stands before the extension: 20240405_120405_67_1.txt.
TEST_F(GetFiles, SamePutTimeGetsSuffixesNeverAnOverwrite)
{
    struct {
        std::vector<std::string> ext;
        std::vector<std::string> names;  // in the order written
    } const cases[] = {
        {{}, {"20240405_120405_67", "20240405_120405_67_1", "20240405_120405_67_2"}},
        {{"-ext", "txt"},
         {"20240405_120405_67.txt", "20240405_120405_67_1.txt", "20240405_120405_67_2.txt"}},
    };
    int run_no = 0;
    for (const auto &c : cases) {
        const std::string dir = "s" + std::to_string(run_no++);
        ASSERT_EQ(mkdir(at(dir).c_str(), 0700), 0);
        // A file of the first name is there already and stays as it is.
        ASSERT_TRUE(write_file(at(dir + "/" + c.names[0]), "existing"));
        for (const char *text : {"one", "two"})
            put_at("Q1", text, "20240405", "03040567");
        // -nm keeps the existing directory from raising its question, and -n 2 stops after the two
        // messages, so the run ends with 0 and not with the 2 of an empty queue.
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-g", dir, "-n", "2", "-nm"};
        args.insert(args.end(), c.ext.begin(), c.ext.end());
        RunResult r = run(args);
        EXPECT_EQ(mask_putget(r.out), wrote(1, dir + "/" + c.names[1]) +
                                          wrote(2, dir + "/" + c.names[2]) + ELAPSED);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(at(dir + "/" + c.names[0])), "existing");
        EXPECT_EQ(read_file(at(dir + "/" + c.names[1])), "one");
        EXPECT_EQ(read_file(at(dir + "/" + c.names[2])), "two");
    }
}

// Saying yes to "overwrite?" does not clear the directory: the file "keep" must survive in every
// row, and the new file is written beside it. Declining leaves the message on the queue and still
// ends with status 0.
TEST_F(GetFiles, ExistingDirectoryQuestion)
{
    struct {
        const char *name;
        std::vector<std::string> args;  // after -qm QM1 -q Q1 -g d
        std::string input;
        std::string question;
        int written;  // files written beside the one already there
        int depth;
    } const cases[] = {
        {"y writes beside the existing file", {}, "y\n", DIR_QUESTION, 1, 0},
        {"n gets nothing", {}, "n\n", DIR_QUESTION + std::string("end program.\n"), 0, 1},
        {"-nm asks nothing", {"-nm"}, "", "", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = at("d");
        // Not checked, because from the second row on the directory is already there.
        mkdir(dir.c_str(), 0700);
        ASSERT_TRUE(write_file(dir + "/keep", "kept"));
        put_at("Q1", "new", "20240405", "03040567");
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-g", "d"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(args, c.input);
        // The fixed put time gives a known name, 03:04:05.67 plus nine hours.
        std::string line = c.written ? wrote(1, "d/20240405_120405_67") : "";
        EXPECT_EQ(mask_putget(r.out), c.question + line + ELAPSED);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(list_dir(dir).size(), static_cast<size_t>(1 + c.written));
        EXPECT_EQ(read_file(dir + "/keep"), "kept");
        EXPECT_EQ(depth("Q1"), c.depth);
        run({"-qm", "QM1", "-q", "Q1", "-r"});
        // Without this the next row that writes would find the name taken and get a _1 suffix.
        unlink((dir + "/20240405_120405_67").c_str());
    }
}

// Five messages are put for each row. -n 3 leaves two, -r takes all five and then reports the
// empty queue with status 2, and with neither option a single message is got.
TEST_F(GetFiles, CountsOfFiles)
{
    struct {
        std::vector<std::string> args;
        int files;
        std::string err;
        int status;
        int depth;
    } const cases[] = {
        {{"-n", "3"}, 3, "", 0, 2},
        {{"-r"}, 5, NO_MSG, 2, 0},
        {{}, 1, "", 0, 4},
    };
    int run_no = 0;
    for (const auto &c : cases) {
        put_texts({"m1", "m2", "m3", "m4", "m5"});
        const std::string dir = "c" + std::to_string(run_no++);
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-g", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(args);
        std::string out = "mkdir success.\n";
        for (int i = 1; i <= c.files; i++)
            out += wrote(i, dir + "/<NAME>");
        // Messages put in quick succession may share a hundredth of a second and get _1, _2 and so
        // on. After mask_files has replaced the time part, this drops the suffix too, so the
        // result does not depend on how fast the puts ran.
        EXPECT_EQ(mask_regex(mask_files(r.out), "<NAME>_\\d+", "<NAME>"), out + ELAPSED);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(list_dir(at(dir)).size(), static_cast<size_t>(c.files));
        EXPECT_EQ(depth("Q1"), c.depth);
        run({"-qm", "QM1", "-q", "Q1", "-r"});
    }
}

// "plain" is taken by a regular file, and the parent of "nodir/sub" does not exist. The directory
// is dealt with before any get, so the one message put here serves both rows and is still there
// after each.
TEST_F(GetFiles, DirectoryThatCannotBeMade)
{
    ASSERT_TRUE(write_file(at("plain"), "x"));
    put_texts({"hello"});
    struct {
        const char *path;
        std::string reason;
    } const cases[] = {
        {"plain", "Not a directory"},
        {"nodir/sub", "No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        RunResult r = run({"-qm", "QM1", "-q", "Q1", "-g", c.path});
        EXPECT_EQ(mask_files(r.out), ELAPSED);
        // The two rows fail with different error numbers, so the number is masked along with the
        // source line, and the reason text tells the rows apart.
        EXPECT_EQ(mask_regex(r.err, R"(,\d+,\d+:)", ",<LINE>,<ERR>:"),
                  "cannot create directory.\nmkdir() or _mkdir(): " + c.reason +
                      "\nGetToDir,<LINE>,<ERR>: mkdir() or _mkdir() failed.\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(depth("Q1"), 1);
    }
}

// All six messages ask for the same name at about the same time. Checking that a name is free and
// taking it must therefore be one step across the threads, or one message would replace another.
TEST_F(GetFiles, ThreadsNeverShareAName)
{
    // Six messages of the same hundredth got by three threads into one directory: six files,
    // each message in one of them.
    std::set<std::string> texts;
    for (int i = 1; i <= 6; i++) {
        texts.insert("m" + std::to_string(i));
        put_at("Q1", "m" + std::to_string(i), "20240405", "03040567");
    }
    // MQCNO_HANDLE_SHARE_BLOCK lets the threads use one connection, with a call waiting while
    // another thread's call is in progress.
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-g", "t", "-r", "-nm", "-nt", "3",
                       "MQCNO_HANDLE_SHARE_BLOCK"});
    // Each thread gets until the queue is empty: the run ends with 2, as on one thread.
    EXPECT_EQ(r.status, 2) << r.err;
    std::vector<std::string> names = list_dir(at("t"));
    EXPECT_EQ(names, (std::vector<std::string>{"20240405_120405_67", "20240405_120405_67_1",
                                              "20240405_120405_67_2", "20240405_120405_67_3",
                                              "20240405_120405_67_4", "20240405_120405_67_5"}));
    // Which thread gets which message is open, so contents are compared as a set. Six names with
    // six different texts mean that no message was lost or written twice.
    std::set<std::string> contents;
    for (const std::string &name : names)
        contents.insert(read_file(at("t/" + name)));
    EXPECT_EQ(contents, texts);
    EXPECT_EQ(depth("Q1"), 0);
}

// The path of the new file comes to 832 characters: 805 for "." and the four levels, 4 for "/out"
// and 23 for the slash, the name and ".txt".
TEST_F(GetFiles, LongDirectoryPath)
{
    // Four levels of 200-character names: far beyond any fixed path buffer of the worker.
    std::string rel = ".";
    for (char c : {'p', 'q', 'r', 's'}) {
        // Each level is made in turn, since mkdir makes just the last part of a path. The last
        // level, "out", is left for msgprobe to make.
        rel += "/" + std::string(200, c);
        ASSERT_EQ(mkdir(at(rel).c_str(), 0700), 0);
    }
    put_at("Q1", "deep", "20240405", "03040567");
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-g", rel + "/out", "-ext", "txt"});
    const std::string path = rel + "/out/20240405_120405_67.txt";
    EXPECT_EQ(mask_putget(r.out), "mkdir success.\n" + wrote(1, path) + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(at(path)), "deep");
}

// Browsing must save the files just as a real get does but leave both messages, so the second run
// starts again at "one" and the depth is still 2 at the end.
TEST_F(GetFiles, BrowseSavesAndLeavesTheMessages)
{
    put_at("Q1", "one", "20240405", "03040567");
    // One hundredth later than the first message, so the two names differ without a suffix.
    put_at("Q1", "two", "20240405", "03040568");
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-g", "b", "-br", "-r"});
    EXPECT_EQ(mask_putget(r.out), "mkdir success.\n" + wrote(1, "b/20240405_120405_67") +
                                      wrote(2, "b/20240405_120405_68") + ELAPSED);
    EXPECT_EQ(r.err, NO_MSG);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(at("b/20240405_120405_68")), "two");
    r = run({"-qm", "QM1", "-q", "Q1", "-o", "f", "-brv"});
    EXPECT_EQ(mask_putget(r.out), saved(1, 3, "f") + ELAPSED);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(at("f")), "one");
    EXPECT_EQ(depth("Q1"), 2);
}

// With -raw the lines that otherwise go to standard output, "mkdir success." and the elapsed time
// included, go to standard error. Each run gets one message, so the first saves "one" in the
// directory and the second saves "two" in the file.
TEST_F(GetFiles, RawOutputKeepsStandardOutputFree)
{
    put_at("Q1", "one", "20240405", "03040567");
    put_at("Q1", "two", "20240405", "03040567");
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-g", "r", "-raw"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(mask_putget(r.err), "mkdir success.\n" + wrote(1, "r/20240405_120405_67") + ELAPSED);
    EXPECT_EQ(r.status, 0);
    r = run({"-qm", "QM1", "-q", "Q1", "-o", "f", "-raw"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(mask_putget(r.err), saved(1, 3, "f") + ELAPSED);
    EXPECT_EQ(read_file(at("f")), "two");
}

} // namespace
