// Putting files: the content of one file with -l cuts and zero fill, a header, groups and
// segments; every file of a directory, with subdirectories and other entries passed over;
// refused files and directories; units of work backed out when a put of the walk fails.
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/msgprobe_files/files_support.h"

namespace {

using PutFiles = FilesTest;

// The line expected for each put from a file. n counts the puts of that file, so in a directory
// walk it starts again at 1 with every file.
std::string put_from(int n, const std::string &path)
{
    return stamped(n, "put from: " + path);
}

// The line drain_hex gives for a message with these bytes: got(1, "ab") ends in "message length: 2
// get message : 0x6162". Hex makes fill bytes of zero visible. An empty message shows nothing
// after the colon, not even "0x", hence the special case.
std::string got(int n, const std::string &bytes)
{
    return stamped(n, "message length: " + std::to_string(bytes.size()) +
                          " get message : " + (bytes.empty() ? "" : hex(bytes)));
}

// Makes output comparable when threads print in no fixed order. A line counts when its newline is
// found, so text after the last newline is left out.
std::vector<std::string> sorted_lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Hides the source line number in messages such as "PutFromFile,<LINE>,2:". The error number stays
// visible because a colon, not a comma, follows it.
std::string mask_lines(const std::string &text)
{
    return mask_regex(text, R"(,\d+,)", ",<LINE>,");
}

// Ten bytes with -l 4 are cut to "0123"; with -l 16 they are followed by six zero bytes. -dl
// splits "a,b,c" into three messages without the commas, and -as 4 splits ten bytes into 4, 4 and
// 2. A negative length is refused before any "put from" line appears.
TEST_F(PutFiles, PutsTheFileAsTheOptionsSay)
{
    const std::string ten = "0123456789";
    struct {
        const char *name;
        std::string content;
        std::vector<std::string> args;  // after -qm QM1 -q Q1 -f F
        std::string out;
        std::string err;
        int status;
        std::string got;  // the messages on Q1 afterwards
    } const cases[] = {
        {"empty file", "", {}, put_from(1, "F") + ELAPSED, "", 0, got(1, "")},
        {"whole file", ten, {}, put_from(1, "F") + ELAPSED, "", 0, got(1, ten)},
        {"-l shorter", ten, {"-l", "4"}, put_from(1, "F") + ELAPSED, "", 0, got(1, "0123")},
        {"-l longer", ten, {"-l", "16"}, put_from(1, "F") + ELAPSED, "", 0,
         got(1, ten + std::string(6, '\0'))},
        {"-l 0", ten, {"-l", "0"}, put_from(1, "F") + ELAPSED, "", 0, got(1, "")},
        {"-n 2", "ab", {"-n", "2"}, put_from(1, "F") + put_from(2, "F") + ELAPSED, "", 0,
         got(1, "ab") + got(2, "ab")},
        {"negative -l", ten, {"-l", "-2"}, ELAPSED, "Invalid number was specified(-l)\n", 1, ""},
        {"groups at a delimiter", "a,b,c", {"-dl", ","},
         put_from(1, "F") + stamped(1, "logical message: 1 length: 1 put message: a") +
             stamped(1, "logical message: 2 length: 1 put message: b") +
             stamped(1, "logical message: 3 length: 1 put message: c") + ELAPSED,
         "", 0, got(1, "a") + got(2, "b") + got(3, "c")},
        {"segments", ten, {"-as", "4"},
         put_from(1, "F") + stamped(1, "logical message: 1 length: 10 put message: " + ten) +
             stamped(1, "segment: 1 length: 4 put message: 0123") +
             stamped(1, "segment: 2 length: 4 put message: 4567") +
             stamped(1, "segment: 3 length: 2 put message: 89") + ELAPSED,
         "", 0, got(1, "0123") + got(2, "4567") + got(3, "89")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is replaced for each row, so no content from a longer earlier row may
        // remain.
        ASSERT_TRUE(write_file(at("F"), c.content));
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-f", "F"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(args);
        EXPECT_EQ(mask_files(r.out), c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        // drain_hex takes the messages off the queue as it reads them, so this check also empties
        // Q1 for the next row.
        EXPECT_EQ(drain_hex("Q1"), c.got);
    }
}

TEST_F(PutFiles, HeaderGoesInFrontOfTheFileContent)
{
    // -nd a: 36 bytes of fixed part, then NameValueLength 4 and "a   ".
    ASSERT_TRUE(write_file(at("F"), "0123456789"));
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-f", "F", "-nd", "a"});
    EXPECT_EQ(mask_files(r.out), put_from(1, "F") + ELAPSED);
    EXPECT_EQ(r.status, 0);
    // Browsing leaves the message in place for the -rh run below. The full length is 36 + 4 + 4
    // bytes of header and 10 of file content, 54 in all.
    r = run({"-qm", "QM1", "-q", "Q1", "-br", "MQMD_VERSION_2"});
    EXPECT_NE(r.out.find("data length: 54\n"), std::string::npos) << r.out;
    // With the header taken off, the ten bytes of the file must come back unchanged.
    r = run({"-qm", "QM1", "-q", "Q1", "-rh"});
    EXPECT_EQ(mask_files(r.out), stamped(1, "message length: 10 get message : 0123456789") + ELAPSED);
}

// The error numbers 2 and 21 stay in the expected text, so a missing file and a directory given to
// -f are told apart.
TEST_F(PutFiles, FilesThatCannotBeReadPutNothing)
{
    ASSERT_EQ(mkdir(at("adir").c_str(), 0700), 0);
    struct {
        const char *option;
        const char *path;
        std::string err;
    } const cases[] = {
        {"-f", "nofile",
         "fopen(_s)(): No such file or directory\n"
         "PutFromFile,<LINE>,2: fopen(_s)() failed. file name=nofile\n"},
        {"-f", "adir",
         "fopen(_s)(): Is a directory\n"
         "PutFromFile,<LINE>,21: fopen(_s)() failed. file name=adir\n"},
        {"-d", "nodir",
         "opendir(): No such file or directory\n"
         "PutFromDir,<LINE>,2: opendir() failed. cannot open directory=nodir\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Syncpoint is asked for, yet neither an MQCMIT nor an MQBACK line is expected: nothing
        // was put, so there is no unit of work to end.
        RunResult r = run({"-qm", "QM1", "-q", "Q1", c.option, c.path, "MQPMO_SYNCPOINT"});
        EXPECT_EQ(mask_files(r.out), ELAPSED);
        EXPECT_EQ(mask_lines(r.err), c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(depth("Q1"), 0);
    }
}

// Files are put in the order the directory stream lists them, which is not fixed. The expected
// output is therefore built from stream_order and not from a sorted list.
TEST_F(PutFiles, DirectoryPutsEachRegularFile)
{
    const std::string dir = at("d");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(dir + "/one", "first"));
    ASSERT_TRUE(write_file(dir + "/two", "second"));
    ASSERT_TRUE(write_file(dir + "/sub/inner", "not put"));
    const std::vector<std::string> order = stream_order(dir);
    ASSERT_EQ(order.size(), 3u);
    // A count of 1 is run without -n, which checks the default as well.
    for (int count : {1, 2}) {
        SCOPED_TRACE(count);
        std::string out, messages;
        // Numbers the messages on the queue across all files, while i below numbers the puts of
        // one file and starts again for the next.
        int n = 0;
        for (const std::string &name : order) {
            // The subdirectory is reported by its bare name and not entered: "sub/inner" must not
            // show up in the output or on the queue.
            if (name == "sub") {
                out += "sub is directory.\n";
                continue;
            }
            for (int i = 1; i <= count; i++) {
                out += put_from(i, "d/" + name);
                messages += got(++n, name == "one" ? "first" : "second");
            }
        }
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1", "-d", "d"};
        if (count > 1)
            args.insert(args.end(), {"-n", std::to_string(count)});
        RunResult r = run(args);
        EXPECT_EQ(mask_files(r.out), out + ELAPSED);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(drain_hex("Q1"), messages);
    }
}

// No put takes place, so even with syncpoint no commit or backout line may appear before the
// elapsed time, and the run counts as a success.
TEST_F(PutFiles, EmptyDirectoryPutsNothingAndEndsNoUnitOfWork)
{
    ASSERT_EQ(mkdir(at("empty").c_str(), 0700), 0);
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-d", "empty", "MQPMO_SYNCPOINT"});
    EXPECT_EQ(mask_files(r.out), ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The queue takes messages of up to 100 bytes. Two files of 5 bytes go in, the 200-byte one is
// refused with 2030 (MQRC_MSG_TOO_BIG_FOR_Q), and the backout must remove the first two as well,
// leaving a depth of 0.
TEST_F(PutFiles, FailingThirdPutBacksOutTheWalk)
{
    mqsc("DEFINE QLOCAL(QS) MAXMSGL(100)\n");
    const std::string dir = at("d");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(write_file(dir + "/" + name, "small"));
    // The order is read first so that the file put last can be made the big one. Rewriting an
    // existing file keeps its directory entry, so the order still holds for the run.
    const std::vector<std::string> order = stream_order(dir);
    ASSERT_EQ(order.size(), 3u);
    ASSERT_TRUE(write_file(dir + "/" + order[2], std::string(200, 'x')));
    RunResult r = run({"-qm", "QM1", "-q", "QS", "-d", "d", "MQPMO_SYNCPOINT"});
    // The "put from" line comes before the put itself, so the failing third file has one too.
    EXPECT_EQ(mask_files(r.out), put_from(1, "d/" + order[0]) + put_from(1, "d/" + order[1]) +
                                     put_from(1, "d/" + order[2]) +
                                     "MQBACK success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(r.err, "MQPUT fail : QS CompCd=02 ReasonCd=2030\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(depth("QS"), 0);
}

// MAXDEPTH(1) leaves room for one message, and an uncommitted one counts, so the second put fails
// with 2053 (MQRC_Q_FULL). A normal MQDISC commits what is still open, so without the backout the
// depth would be 1.
TEST_F(PutFiles, FailureWithinTheFirstFileIsBackedOutToo)
{
    // The first file's second put finds the queue full: the first put is backed out, not left
    // for the disconnect to commit.
    mqsc("DEFINE QLOCAL(QD) MAXDEPTH(1)\n");
    ASSERT_EQ(mkdir(at("d").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(at("d/only"), "abc"));
    RunResult r = run({"-qm", "QM1", "-q", "QD", "-d", "d", "-n", "2", "MQPMO_SYNCPOINT"});
    EXPECT_EQ(mask_files(r.out), put_from(1, "d/only") + put_from(2, "d/only") +
                                     "MQBACK success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(r.err, "MQPUT fail : QD CompCd=02 ReasonCd=2053\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(depth("QD"), 0);
}

// A pipe is passed over and the run still succeeds, while a link that leads nowhere makes stat()
// fail, since stat() follows links, and ends the run with 1.
TEST_F(PutFiles, EntriesThatAreNoFiles)
{
    struct {
        const char *name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        int (*make)(const char *path);
        std::string out;
        std::string err;
        int status;
    } const cases[] = {
        {"pipe", [](const char *p) { return mkfifo(p, 0600); },
         "entry is not a regular file.\n" + ELAPSED, "", 0},
        {"dangling link", [](const char *p) { return symlink("nowhere", p); }, ELAPSED,
         "stat(): No such file or directory\n"
         "PutFromDir,<LINE>,2: stat() failed. file name=d/entry\n",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = at("d");
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(c.make((dir + "/entry").c_str()), 0);
        RunResult r = run({"-qm", "QM1", "-q", "Q1", "-d", "d"});
        EXPECT_EQ(mask_files(r.out), c.out);
        EXPECT_EQ(mask_lines(r.err), c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(depth("Q1"), 0);
        // Both the entry and the directory must go, or the checked mkdir of the next row would
        // fail. unlink removes the link itself, not what it points to.
        unlink((dir + "/entry").c_str());
        rmdir(dir.c_str());
    }
}

// The path shown is 807 characters long: 805 for "." and the four levels, and 2 for "/f". The
// output must hold all of it, and the message shows that the file was also opened by it.
TEST_F(PutFiles, LongPathsAreShownWhole)
{
    // Four levels of 200-character names: a path far longer than any fixed buffer of the
    // directory walk would hold.
    std::string rel = ".";
    for (char c : {'p', 'q', 'r', 's'}) {
        rel += "/" + std::string(200, c);
        ASSERT_EQ(mkdir(at(rel).c_str(), 0700), 0);
    }
    ASSERT_TRUE(write_file(at(rel + "/f"), "deep"));
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-d", rel});
    EXPECT_EQ(mask_files(r.out), put_from(1, rel + "/f") + ELAPSED);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(drain_hex("Q1"), got(1, "deep"));
}

// With -n 2 the same properties must be on both messages, not just on the first one put.
TEST_F(PutFiles, PropertiesTravelWithEveryPut)
{
    ASSERT_TRUE(write_file(at("F"), "body"));
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-f", "F", "-n", "2", "-smp",
                       "MQTYPE_STRING:color:red,MQTYPE_INT32:size:7"});
    EXPECT_EQ(mask_files(r.out), put_from(1, "F") + put_from(2, "F") + ELAPSED);
    EXPECT_EQ(r.status, 0);
    r = run({"-qm", "QM1", "-q", "Q1", "-dpv", "-r", "MQGMO_PROPERTIES_IN_HANDLE"});
    const std::string listing = "****Message properties****\n\n  color : 'red' \n  size : 7\n\n";
    size_t first = r.out.find(listing);
    // The listing is looked for twice, the second time from just behind the first match, so one
    // message with properties is not enough. The search skips the other lines that -dpv prints.
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(listing, first + 1), std::string::npos) << r.out;

    // A bad property entry puts nothing.
    r = run({"-qm", "QM1", "-q", "Q1", "-f", "F", "-smp", "MQTYPE_INT32:size"});
    EXPECT_EQ(mask_files(r.out), ELAPSED);
    EXPECT_EQ(r.err, "invalid MQSETMP parameter type=64 string=MQTYPE_INT32\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(depth("Q1"), 0);
}

// The files are not shared out between the threads: two threads with two files each give four
// messages. They work on one connection, so there is one unit of work and a single MQCMIT line for
// the whole run.
TEST_F(PutFiles, ThreadsEachPutTheWholeDirectory)
{
    ASSERT_EQ(mkdir(at("d").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(at("d/a"), "a"));
    ASSERT_TRUE(write_file(at("d/b"), "b"));
    RunResult r = run({"-qm", "QM1", "-q", "Q1", "-d", "d", "-nt", "2", "MQPMO_SYNCPOINT",
                       "MQCNO_HANDLE_SHARE_BLOCK"});
    // The threads' lines may come in any order and carry a thread number, so the " tid=" part is
    // removed and both sides are sorted before they are compared.
    EXPECT_EQ(sorted_lines_of(mask_regex(mask_files(r.out), " tid=\\d+", "")),
              sorted_lines_of(put_from(1, "d/a") + put_from(1, "d/a") + put_from(1, "d/b") +
                              put_from(1, "d/b") + "MQCMIT success : CompCd=00 ReasonCd=00\n" +
                              ELAPSED));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(depth("Q1"), 4);
}

// One put reaches both queues, so each run prints a single "put from" line however many queues the
// list names. Distribution lists need version 2 of both MQOD and MQPMO, hence the two extra
// options.
TEST_F(PutFiles, FileAndDirectoryToADistributionList)
{
    ASSERT_TRUE(write_file(at("F"), "both"));
    ASSERT_EQ(mkdir(at("d").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(at("d/x"), "x"));
    struct {
        const char *option;
        const char *path;
        std::string out;
    } const cases[] = {
        {"-f", "F", put_from(1, "F") + ELAPSED},
        {"-d", "d", put_from(1, "d/x") + ELAPSED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        RunResult r = run({"-qm", "QM1", "-or", "Q1,Q2", c.option, c.path, "MQOD_VERSION_2",
                           "MQPMO_VERSION_2"});
        EXPECT_EQ(mask_files(r.out), c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // The queues are drained after both rows, so each must hold the -f message first and the -d
    // message second.
    EXPECT_EQ(drain_hex("Q1"), got(1, "both") + got(2, "x"));
    EXPECT_EQ(drain_hex("Q2"), got(1, "both") + got(2, "x"));
}

} // namespace
