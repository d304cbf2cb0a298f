// The second forms of the file and directory workers, as the relaying workers call them, run
// in this process against the real queue manager: a directory put one file per call through a
// DirWalk record, messages saved one per call into a directory with the caller's numbers, and
// the caller's buffer and data length of a file save.
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"
#include "msgprobe/receive/save_file.h"
#include "msgprobe/send/put_file.h"
#include "tests/e2e/msgprobe_files/files_support.h"

namespace {

class WorkerForms : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        if (HasFatalFailure())
            return;
        qm.export_home();
        char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
        MQLONG cc = 0, rc = 0;
        MQCONN(name, &hconn, &cc, &rc);
        ASSERT_EQ(cc, MQCC_OK) << rc;
    }
    void TearDown() override
    {
        MQLONG cc = 0, rc = 0;
        if (hconn != MQHC_UNUSABLE_HCONN)
            MQDISC(&hconn, &cc, &rc);
    }

    // A block for queue Q1 on QM1, as the parser leaves it for a put or get mode.
    ArgParam block_for_q1()
    {
        ArgParam b = ARGPARAM_TEMPLATE;
        b.qmgrName = "QM1";
        b.queueName = "Q1";
        b.interactive = 0;
        return b;
    }

    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
};

TEST_F(WorkerForms, DirectoryWalkPutsOneFilePerCall)
{
    const std::string dir = at("d");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(write_file(dir + "/" + name, name));
    ArgParam block = block_for_q1();
    block.inputDir = dir.c_str();
    DirWalk walk{};
    ASSERT_EQ(dirwalk_open(&block, &walk), 0);
    block.workState = &walk;
    std::vector<int> counts;
    for (int k = 1; k <= 5; k++) {
        ASSERT_EQ(PutFromDir2(&block, hconn, 0, k), 0);
        counts.push_back(walk.count);
        EXPECT_EQ(walk.openedHere, 1);
        EXPECT_EQ(block.putHobj, 0) << "the handle opened for one call is closed by it";
        if (walk.count == 0)
            break;
    }
    dirwalk_close(&walk);
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(block.inputFile, nullptr) << "-f must not be left pointing at a walk's path";
    EXPECT_EQ(depth("Q1"), 3);
}

TEST_F(WorkerForms, DirectoryWalkWithACountPutsEverythingInOneCall)
{
    const std::string dir = at("d");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    for (const char *name : {"a", "b"})
        ASSERT_TRUE(write_file(dir + "/" + name, name));
    ArgParam block = block_for_q1();
    block.inputDir = dir.c_str();
    block.msgCount = 2;
    DirWalk walk{};
    ASSERT_EQ(dirwalk_open(&block, &walk), 0);
    block.workState = &walk;
    ASSERT_EQ(PutFromDir2(&block, hconn, 0, 1), 0);
    EXPECT_EQ(walk.count, 2);
    ASSERT_EQ(PutFromDir2(&block, hconn, 0, 2), 0);
    EXPECT_EQ(walk.count, 0);
    dirwalk_close(&walk);
    EXPECT_EQ(depth("Q1"), 4);
}

TEST_F(WorkerForms, DirectorySavedOnePerCallWithTheCallersNumbers)
{
    for (const char *text : {"one", "three"})
        put_at("Q1", text, "20240405", "03040567");
    ArgParam block = block_for_q1();
    const std::string dir = at("g");
    block.outputDir = dir.c_str();
    block.interactive = 1;  // a relaying run asks nothing, even for an existing directory
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::vector<MQBYTE> buffer(static_cast<size_t>(block.maxMsgSize) + 1);
    const ArgParam saved = block;
    std::vector<int> lengths;
    for (int k = 1; k <= 3; k++) {
        block = saved;
        int length = 99;
        int rc = GetToDir2(&block, hconn, 0, k, buffer.data(), &length);
        lengths.push_back(length);
        if (k < 3) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer.data()),
                                  static_cast<size_t>(length)),
                      k == 1 ? "one" : "three");
        } else {
            EXPECT_EQ(rc, 2);
        }
    }
    EXPECT_EQ(lengths, (std::vector<int>{3, 5, -1}));
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"20240405_120405_67", "20240405_120405_67_1"}));
    // The block keeps the descriptor of the message got, for the relaying worker to use.
    block = saved;
    put_at("Q1", "x", "20240406", "01020304");
    int length = 0;
    ASSERT_EQ(GetToDir2(&block, hconn, 0, 2, buffer.data(), &length), 0);
    EXPECT_EQ(std::string(block.md.PutDate, 8), "20240406");
}

TEST_F(WorkerForms, FileSaveFillsTheCallersBufferAndLength)
{
    put_texts({"hello"});
    ArgParam block = block_for_q1();
    const std::string path = at("out");
    block.outputFile = path.c_str();
    std::vector<MQBYTE> buffer(static_cast<size_t>(block.maxMsgSize) + 1);
    int length = 0;
    ASSERT_EQ(GetToFile2(&block, hconn, 0, 4, buffer.data(), &length), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(buffer.data(), "hello", 5), 0);
    EXPECT_EQ(read_file(path), "hello");
    ASSERT_EQ(GetToFile2(&block, hconn, 0, 5, buffer.data(), &length), 2);
    EXPECT_EQ(length, -1);
}

TEST_F(WorkerForms, OnlyTheFirstSaveOfARunAsks)
{
    // Standard input holds a "no" for a question that must not be asked: a later save of a
    // relaying run (msgNo 2) replaces the file, and the answer stays unread.
    put_texts({"first", "second"});
    ArgParam block = block_for_q1();
    const std::string path = at("out");
    block.outputFile = path.c_str();
    block.interactive = 1;
    ASSERT_TRUE(write_file(path, "old"));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "n\n", 2), 2);
    close(fds[1]);
    int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    int length = 0;
    int first = GetToFile2(&block, hconn, 0, 1, nullptr, &length);
    int firstLength = length;
    int second = GetToFile2(&block, hconn, 0, 2, nullptr, &length);
    char rest[4] = {};
    ssize_t left = read(STDIN_FILENO, rest, sizeof rest);
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(firstLength, -1) << "the first save asked, was told no and got nothing";
    EXPECT_EQ(second, 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(left, 0) << "the answer was read once, by the first save only";
    EXPECT_EQ(read_file(path), "first");
    EXPECT_EQ(depth("Q1"), 1);
}

} // namespace
