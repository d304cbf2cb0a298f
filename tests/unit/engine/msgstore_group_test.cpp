// The message store under concurrent callers: change sets that share a transaction all land
// exactly once, and a store that fails refuses every caller of the group at hand.
#include "qmgr/engine/msgstore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class MsgStoreGroup : public ::testing::Test {
public:
    std::string dir, db;
    QeMsgStore* ms = nullptr;

    void SetUp() override
    {
        std::string tmpl = ::testing::TempDir() + "qe_store_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        db = dir + "/qmgr.db";
        std::string err;
        ASSERT_EQ(msgstore_open(db, &ms, &err), 0) << err;
    }

    void TearDown() override
    {
        msgstore_close(ms);
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
    }

    // Every stored message: seq -> its queue name and data.
    std::map<uint64_t, std::string> Load()
    {
        std::map<uint64_t, std::string> rows;
        std::string err;
        EXPECT_EQ(msgstore_load(ms, [&](const QeStoredMsg& m) {
            rows[m.seq] = m.qName + "/" + std::string(m.data.begin(), m.data.end());
        }, &err), 0) << err;
        return rows;
    }
};

static QeStoreOp InsertOp(uint64_t seq, const std::string& q, const std::string& data)
{
    QeStoreOp op;
    op.insert = 1;
    op.msg.qName = q;
    op.msg.seq = seq;
    op.msg.md = MQMD{MQMD_DEFAULT};
    op.msg.data = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return op;
}

static QeStoreOp DeleteOp(uint64_t seq)
{
    QeStoreOp op;
    op.msg.seq = seq;
    return op;
}

// Each thread's change sets insert two rows and delete one row of its previous set, as a
// commit that puts two messages and gets one does; singles (a put outside syncpoint) mix in.
TEST_F(MsgStoreGroup, ConcurrentChangeSetsEachLandExactlyOnce)
{
    const int threads = 16, sets = 150;
    std::atomic<int> failures{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; t++) {
        ts.emplace_back([&, t] {
            for (int i = 0; i < sets; i++) {
                uint64_t base = (uint64_t)(t * 100000 + i * 3 + 1);
                std::string a = "a" + std::to_string(base), b = "b" + std::to_string(base);
                std::vector<QeStoreOp> ops;
                ops.push_back(InsertOp(base, "Q" + std::to_string(t), a));
                if (i % 4 != 3) {
                    ops.push_back(InsertOp(base + 1, "Q" + std::to_string(t), b));
                    if (i > 0) ops.push_back(DeleteOp(base - 3));
                }
                if (msgstore_apply(ms, ops) != 0) failures++;
            }
        });
    }
    for (auto& th : ts) th.join();
    EXPECT_EQ(failures.load(), 0);

    std::map<uint64_t, std::string> want;
    for (int t = 0; t < threads; t++) {
        for (int i = 0; i < sets; i++) {
            uint64_t base = (uint64_t)(t * 100000 + i * 3 + 1);
            want[base] = "Q" + std::to_string(t) + "/a" + std::to_string(base);
            if (i % 4 != 3) {
                want[base + 1] = "Q" + std::to_string(t) + "/b" + std::to_string(base);
                if (i > 0) want.erase(base - 3);
            }
        }
    }
    EXPECT_EQ(Load(), want);

    // What was acknowledged is in the file: another connection to it sees the same rows.
    msgstore_close(ms);
    ms = nullptr;
    std::string err;
    ASSERT_EQ(msgstore_open(db, &ms, &err), 0) << err;
    EXPECT_EQ(Load(), want);
}

// Once the file is replaced, every concurrent caller is refused (none is told its changes
// were kept), and the store stays failed.
TEST_F(MsgStoreGroup, ReplacedFileFailsEveryConcurrentCaller)
{
    std::string one = "x";
    QeStoreOp first = InsertOp(1, "Q", one);
    ASSERT_EQ(msgstore_apply(ms, std::span<const QeStoreOp>(&first, 1)), 0);
    std::string other = dir + "/other.db";
    FILE* f = fopen(other.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not a database", f);
    fclose(f);
    ASSERT_EQ(rename(other.c_str(), db.c_str()), 0);

    const int threads = 12;
    std::atomic<int> ok{0}, refused{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; t++) {
        ts.emplace_back([&, t] {
            std::string data = "d" + std::to_string(t);
            std::vector<QeStoreOp> ops = {InsertOp((uint64_t)(10 + 2 * t), "Q", data),
                                          InsertOp((uint64_t)(11 + 2 * t), "Q", data)};
            if (msgstore_apply(ms, ops) == 0)
                ok++;
            else
                refused++;
        });
    }
    for (auto& th : ts) th.join();
    EXPECT_EQ(ok.load(), 0);
    EXPECT_EQ(refused.load(), threads);
    std::string why;
    EXPECT_EQ(msgstore_health(ms, &why), 1);
    EXPECT_EQ(why, "the database file was replaced by another file");
    QeStoreOp later = DeleteOp(1);
    EXPECT_EQ(msgstore_apply(ms, std::span<const QeStoreOp>(&later, 1)), 1);
}
