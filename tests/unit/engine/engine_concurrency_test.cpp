// Many connections putting and getting at once lose and duplicate nothing.
#include "engine_fixture.h"

#include <mutex>
#include <set>
#include <thread>

// Runs 64 threads, each with its own connection, that put to and get from one shared queue, then
// checks that the ids put and the ids got form the same set. Each thread gathers ids in its own
// vectors and merges them under a mutex after disconnecting; a failed set insert exposes a repeat.
// The main thread joins them all, drains what is left and compares.
TEST_F(EngineTest, SixtyFourConnectionsNeitherLoseNorDuplicate)
{
    Define("MANY", MQQT_LOCAL, {{MQIA_MAX_Q_DEPTH, 1000000}});
    const int threads = 64, perThread = 300;
    std::mutex mu;
    std::set<std::string> put, got;
    std::vector<std::thread> ts;
    std::atomic<int> putsDone{0};
    for (int t = 0; t < threads; t++) {
        ts.emplace_back([&, t] {
            QeConn* c = Connect("worker");
            MQHOBJ out = Open("MANY", MQOO_OUTPUT, nullptr, c);
            MQHOBJ in = Open("MANY", MQOO_INPUT_SHARED, nullptr, c);
            std::vector<std::string> mine, taken;
            for (int i = 0; i < perThread; i++) {
                MQMD md = {MQMD_DEFAULT};
                // Half the threads put under syncpoint and commit every 10 messages.
                MQLONG opt = (t % 2) ? MQPMO_SYNCPOINT : MQPMO_NO_SYNCPOINT;
                if (Put(out, std::to_string(t) + ":" + std::to_string(i), &md, opt, c) != MQRC_NONE)
                    ADD_FAILURE() << "put failed";
                mine.emplace_back((char*)md.MsgId, 24);
                MQLONG cc, rc;
                // 300 is a multiple of 10, so the commit at i = 299 leaves no put pending when
                // putsDone goes up.
                if ((t % 2) && i % 10 == 9) qe_cmit(c, &cc, &rc);
                MQMD gmd = {MQMD_DEFAULT};
                if (Get(in, nullptr, &gmd, 0, 100, c) == MQRC_NONE)
                    taken.emplace_back((char*)gmd.MsgId, 24);
            }
            putsDone++;
            for (;;) {
                MQMD gmd = {MQMD_DEFAULT};
                MQLONG r = Get(in, nullptr, &gmd, 0, 100, c);
                if (r == MQRC_NONE) {
                    taken.emplace_back((char*)gmd.MsgId, 24);
                    continue;
                }
                // Checked only after a failed get: while some thread is still putting, an empty
                // queue may fill again.
                if (putsDone == threads) break;
                std::this_thread::yield();
            }
            qe_disconnect(c, 1);
            std::lock_guard<std::mutex> lock(mu);
            for (auto& id : mine) EXPECT_TRUE(put.insert(id).second) << "duplicate MsgId";
            for (auto& id : taken) EXPECT_TRUE(got.insert(id).second) << "message got twice";
        });
    }
    for (auto& th : ts) th.join();
    EXPECT_EQ(put.size(), (size_t)threads * perThread);
    // Whatever no thread got (a last batch that finished after every getter stopped) remains.
    std::string text;
    MQHOBJ in = Open("MANY", MQOO_INPUT_SHARED);
    MQMD md = {MQMD_DEFAULT};
    while (Get(in, nullptr, &md) == MQRC_NONE) {
        EXPECT_TRUE(got.insert(std::string((char*)md.MsgId, 24)).second);
        // Get wrote the message's id into md; left there, it would make the next get look for that
        // same id.
        md = MQMD{MQMD_DEFAULT};
    }
    EXPECT_EQ(got, put);
    EXPECT_EQ(Depth("MANY"), 0);
}
