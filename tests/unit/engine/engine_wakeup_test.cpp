// Matching gets through the id indexes and the wake-ups of waiting gets: the message a match
// finds is the one a walk of the queue would find, a put wakes the first waiter that can take
// it, and a message is never left behind while a waiter could take it.
#include "engine_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

class Wakeup : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        Define("WQ", MQQT_LOCAL, {{MQIA_MAX_Q_DEPTH, 100000}});
    }

    // Waits until n gets wait on WQ (each waiting get is on the queue's list before it sleeps).
    void AwaitWaiting(int n)
    {
        while (qe_queue_waiting(mgr, "WQ") != n) std::this_thread::yield();
    }

    static void SetId(MQBYTE* field, const std::string& text)
    {
        memset(field, 0, 24);
        memcpy(field, text.data(), text.size() < 24 ? text.size() : 24);
    }
};

// Messages share CorrelIds and GroupIds and differ in priority; every match option finds what
// a walk of the queue in delivery order finds, before and after gets, backouts, uncommitted
// puts and puts after the first matching get change the queue.
TEST_F(Wakeup, MatchingGetsFindWhatAWalkOfTheQueueFinds)
{
    MQHOBJ out = Open("WQ", MQOO_OUTPUT);
    MQHOBJ in = Open("WQ", MQOO_INPUT_SHARED | MQOO_BROWSE);
    struct Row {
        const char* text;
        const char* correl;
        const char* group;
        MQLONG prio;
    } rows[] = {
        {"a", "C1", "", 1}, {"b", "C2", "G1", 5}, {"c", "C1", "G1", 5},
        {"d", "C1", "", 9}, {"e", "", "G2", 0},   {"f", "C2", "", 1},
    };
    for (const Row& r : rows) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        SetId(md.CorrelId, r.correl);
        SetId(md.GroupId, r.group);
        SetId(md.MsgId, std::string("M") + r.text);
        md.Priority = r.prio;
        ASSERT_EQ(Put(out, r.text, &md), MQRC_NONE);
    }
    // An uncommitted put is in the indexes but seen by nobody.
    QeConn* other = Connect("other");
    MQHOBJ out2 = Open("WQ", MQOO_OUTPUT, nullptr, other);
    MQMD pend = {MQMD_DEFAULT};
    SetId(pend.CorrelId, "C1");
    pend.Priority = 9;
    ASSERT_EQ(Put(out2, "pending", &pend, MQPMO_SYNCPOINT, other), MQRC_NONE);

    struct Step {
        const char* what;
        MQLONG options;   // MQGMO options (browse or get)
        MQLONG match;     // MQMO options
        const char* id;   // the id matched
        const char* want; // text got, or null for no message
    } steps[] = {
        {"correl C1: the highest priority first", MQGMO_BROWSE_FIRST, MQMO_MATCH_CORREL_ID, "C1", "d"},
        {"then the next one of C1", MQGMO_BROWSE_NEXT, MQMO_MATCH_CORREL_ID, "C1", "c"},
        {"then the last one of C1", MQGMO_BROWSE_NEXT, MQMO_MATCH_CORREL_ID, "C1", "a"},
        {"nothing after it", MQGMO_BROWSE_NEXT, MQMO_MATCH_CORREL_ID, "C1", nullptr},
        {"group G1 in order", MQGMO_BROWSE_FIRST, MQMO_MATCH_GROUP_ID, "G1", "b"},
        {"msgid of a low-priority message", 0, MQMO_MATCH_MSG_ID, "Mf", "f"},
        {"it is gone from the index", 0, MQMO_MATCH_MSG_ID, "Mf", nullptr},
        {"correl C2 now only b", 0, MQMO_MATCH_CORREL_ID, "C2", "b"},
        {"correl C2 is empty", 0, MQMO_MATCH_CORREL_ID, "C2", nullptr},
        {"an id nobody carries", 0, MQMO_MATCH_CORREL_ID, "C9", nullptr},
        {"group G1 has only c left", 0, MQMO_MATCH_GROUP_ID, "G1", "c"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        MQBYTE* field = st.match == MQMO_MATCH_MSG_ID ? md.MsgId : st.match == MQMO_MATCH_CORREL_ID ? md.CorrelId : md.GroupId;
        SetId(field, st.id);
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.MatchOptions = st.match;
        std::string got;
        MQLONG rc = Get(in, &got, &md, st.options, 100, nullptr, &gmo);
        if (st.want) {
            EXPECT_EQ(rc, MQRC_NONE);
            EXPECT_EQ(got, st.want);
        } else {
            EXPECT_EQ(rc, MQRC_NO_MSG_AVAILABLE);
        }
    }
    // A got message backed out is found by its id again; the committed pending put too.
    MQMD md = {MQMD_DEFAULT};
    SetId(md.MsgId, "Md");
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.MatchOptions = MQMO_MATCH_MSG_ID;
    std::string got;
    ASSERT_EQ(Get(in, &got, &md, MQGMO_SYNCPOINT, 100, nullptr, &gmo), MQRC_NONE);
    MQLONG cc, rc;
    qe_back(conn, &cc, &rc);
    qe_cmit(other, &cc, &rc);
    // A message put once the indexes are built is found through them too.
    MQMD late = {MQMD_DEFAULT};
    SetId(late.CorrelId, "C1");
    late.Priority = 9;
    ASSERT_EQ(Put(out, "late", &late), MQRC_NONE);
    md = MQMD{MQMD_DEFAULT};
    SetId(md.CorrelId, "C1");
    gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
    std::vector<std::string> order;
    while (Get(in, &got, &md, 0, 100, nullptr, &gmo) == MQRC_NONE) {
        order.push_back(got);
        SetId(md.MsgId, "");
        SetId(md.CorrelId, "C1");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"d", "pending", "late", "a"}));
    qe_disconnect(other, 1);
}

// Getters that wait for any message are served in the order they began to wait.
TEST_F(Wakeup, WaitersAreServedInArrivalOrder)
{
    const int n = 4;
    std::vector<std::string> got(n);
    std::vector<std::thread> ts;
    std::vector<QeConn*> conns;
    for (int i = 0; i < n; i++) {
        conns.push_back(Connect("getter"));
        MQHOBJ h = Open("WQ", MQOO_INPUT_SHARED, nullptr, conns.back());
        ts.emplace_back([&, i, h] {
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.WaitInterval = MQWI_UNLIMITED;
            EXPECT_EQ(Get(h, &got[(size_t)i], nullptr, MQGMO_WAIT, 100, conns[(size_t)i], &gmo), MQRC_NONE);
        });
        AwaitWaiting(i + 1);
    }
    MQHOBJ out = Open("WQ", MQOO_OUTPUT);
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(Put(out, "m" + std::to_string(i)), MQRC_NONE);
        ts[(size_t)i].join();  // the first still waiting takes it: the others keep waiting
        EXPECT_EQ(got[(size_t)i], "m" + std::to_string(i));
        EXPECT_EQ(qe_queue_waiting(mgr, "WQ"), n - 1 - i);
    }
    for (QeConn* c : conns) qe_disconnect(c, 1);
}

// Each of many requesters waits for its own reply by CorrelId; replies put in the reverse
// order reach each its own requester, whoever waited first.
TEST_F(Wakeup, RepliesReachTheirOwnRequesters)
{
    const int n = 12;
    std::vector<std::string> got(n);
    std::vector<std::thread> ts;
    std::vector<QeConn*> conns;
    for (int i = 0; i < n; i++) {
        conns.push_back(Connect("requester"));
        MQHOBJ h = Open("WQ", MQOO_INPUT_SHARED, nullptr, conns.back());
        ts.emplace_back([&, i, h] {
            MQMD md = {MQMD_DEFAULT};
            SetId(md.CorrelId, "R" + std::to_string(i));
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Version = MQGMO_VERSION_2;
            gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
            gmo.WaitInterval = MQWI_UNLIMITED;
            EXPECT_EQ(Get(h, &got[(size_t)i], &md, MQGMO_WAIT, 100, conns[(size_t)i], &gmo), MQRC_NONE);
        });
    }
    AwaitWaiting(n);
    MQHOBJ out = Open("WQ", MQOO_OUTPUT);
    for (int i = n - 1; i >= 0; i--) {
        MQMD md = {MQMD_DEFAULT};
        SetId(md.CorrelId, "R" + std::to_string(i));
        ASSERT_EQ(Put(out, "reply" + std::to_string(i), &md), MQRC_NONE);
    }
    for (auto& t : ts) t.join();
    for (int i = 0; i < n; i++) EXPECT_EQ(got[(size_t)i], "reply" + std::to_string(i));
    EXPECT_EQ(Depth("WQ"), 0);
    for (QeConn* c : conns) qe_disconnect(c, 1);
}

// The first waiter (any message) is woken for a low-priority message X, but a high-priority
// one arrives in the same commit and it takes that instead: X is offered to the next waiter
// that fits (one waiting for X's CorrelId), never left behind on the queue while it waits.
TEST_F(Wakeup, AMessageTheWokenGetterLeftIsOfferedToTheNext)
{
    QeConn* any = Connect("any");
    QeConn* wantsX = Connect("wantsX");
    MQHOBJ hAny = Open("WQ", MQOO_INPUT_SHARED, nullptr, any);
    MQHOBJ hX = Open("WQ", MQOO_INPUT_SHARED, nullptr, wantsX);
    std::string gotAny, gotX;
    std::thread tAny([&] {
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.WaitInterval = MQWI_UNLIMITED;
        EXPECT_EQ(Get(hAny, &gotAny, nullptr, MQGMO_WAIT, 100, any, &gmo), MQRC_NONE);
    });
    AwaitWaiting(1);
    MQLONG rcX = MQRC_NONE;
    std::thread tX([&] {
        MQMD md = {MQMD_DEFAULT};
        SetId(md.CorrelId, "X");
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
        gmo.WaitInterval = MQWI_UNLIMITED;
        rcX = Get(hX, &gotX, &md, MQGMO_WAIT, 100, wantsX, &gmo);
    });
    AwaitWaiting(2);
    MQHOBJ out = Open("WQ", MQOO_OUTPUT);
    MQMD x = {MQMD_DEFAULT};
    SetId(x.CorrelId, "X");
    x.Priority = 0;
    ASSERT_EQ(Put(out, "x", &x, MQPMO_SYNCPOINT), MQRC_NONE);
    MQMD z = {MQMD_DEFAULT};
    SetId(z.CorrelId, "Z");
    z.Priority = 9;
    ASSERT_EQ(Put(out, "z", &z, MQPMO_SYNCPOINT), MQRC_NONE);
    MQLONG cc, rc;
    qe_cmit(conn, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    tAny.join();
    if (gotAny == "z") {
        // X is still there: the X waiter must have been woken for it by now.
        EXPECT_EQ(qe_queue_waiting(mgr, "WQ"), 0) << "x left on the queue while its waiter waits";
    }
    if (qe_queue_waiting(mgr, "WQ") != 0) {
        MQMD more = {MQMD_DEFAULT};
        SetId(more.CorrelId, "X");
        Put(out, "x2", &more);  // releases the waiter
    }
    tX.join();
    EXPECT_EQ(rcX, MQRC_NONE);
    if (gotAny == "z") {
        EXPECT_EQ(gotX, "x");
    }
    qe_disconnect(any, 1);
    qe_disconnect(wantsX, 1);
}

// The first waiter's wait runs out just as a message arrives (the put lands at many points
// around its deadline): whether it still takes the message or ends with MQRC_NO_MSG_AVAILABLE,
// the message is never left on the queue while the second waiter waits for any message.
TEST_F(Wakeup, AWaitEndingAsAMessageArrivesLeavesItToTheNextWaiter)
{
    QeConn* first = Connect("first");
    QeConn* second = Connect("second");
    MQHOBJ h1 = Open("WQ", MQOO_INPUT_SHARED, nullptr, first);
    MQHOBJ h2 = Open("WQ", MQOO_INPUT_SHARED, nullptr, second);
    MQHOBJ out = Open("WQ", MQOO_OUTPUT);
    int tookIt = 0, leftIt = 0, late = 0;
    for (int i = 0; i < 120; i++) {
        SCOPED_TRACE(i);
        std::string got1, got2;
        MQLONG rc1 = MQRC_UNEXPECTED_ERROR, rc2 = MQRC_UNEXPECTED_ERROR;
        std::atomic<bool> firstEnded{false};
        std::thread t1([&] {
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.WaitInterval = 40;
            rc1 = Get(h1, &got1, nullptr, MQGMO_WAIT, 100, first, &gmo);
            firstEnded = true;
        });
        AwaitWaiting(1);
        std::thread t2([&] {
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.WaitInterval = 60000;
            rc2 = Get(h2, &got2, nullptr, MQGMO_WAIT, 100, second, &gmo);
        });
        // A loaded machine may start the second waiter only after the first one's 40 ms have
        // passed: then the two never wait together, and waiting for both would never end. Such
        // a round tests nothing; it is ended with a message for the second waiter and run again
        // (a bounded number of times).
        while (qe_queue_waiting(mgr, "WQ") != 2 && !firstEnded.load()) std::this_thread::yield();
        if (firstEnded.load() && qe_queue_waiting(mgr, "WQ") != 2) {
            t1.join();
            EXPECT_EQ(rc1, MQRC_NO_MSG_AVAILABLE);
            AwaitWaiting(1);
            EXPECT_EQ(Put(out, "release"), MQRC_NONE);
            t2.join();
            EXPECT_EQ(rc2, MQRC_NONE);
            EXPECT_EQ(got2, "release");
            ASSERT_EQ(Depth("WQ"), 0);
            ASSERT_LT(++late, 1000) << "the second waiter never began before the first one's wait ended";
            i--;
            continue;
        }
        // Odd rounds put in 100 us steps across the first waiter's 40 ms deadline, even rounds in
        // 2 ms steps from well before it to well after (a deadline this long is not passed
        // before the put only because a loaded machine was slow to start the second waiter).
        std::this_thread::sleep_for(std::chrono::microseconds(i % 2 ? 36000 + (i % 80) * 100 : (i % 40) * 2000));
        EXPECT_EQ(Put(out, "m"), MQRC_NONE);
        t1.join();
        if (rc1 == MQRC_NONE) {
            EXPECT_EQ(got1, "m");
            tookIt++;
            EXPECT_EQ(Put(out, "release"), MQRC_NONE);
            t2.join();
            EXPECT_EQ(got2, "release");
        } else {
            EXPECT_EQ(rc1, MQRC_NO_MSG_AVAILABLE);
            leftIt++;
            // The second waiter is woken for the message, not after its own minute.
            auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (Depth("WQ") != 0 && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            EXPECT_EQ(Depth("WQ"), 0) << "the message waits on the queue while a getter waits for it";
            if (Depth("WQ") != 0) Put(out, "release");  // lets the second waiter end
            t2.join();
            EXPECT_EQ(got2, "m");
        }
        EXPECT_EQ(rc2, MQRC_NONE);
        ASSERT_EQ(Depth("WQ"), 0);  // the next round needs an empty queue
    }
    // Both outcomes occurred, so the put did land on both sides of the deadline.
    EXPECT_GT(tookIt, 0);
    EXPECT_GT(leftIt, 0);
    qe_disconnect(first, 1);
    qe_disconnect(second, 1);
}
