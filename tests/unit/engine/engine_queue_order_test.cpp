// The queue's own structure and lazy expiry: expired messages found by gets, browses and the
// periodic scan (each with its expiration report), browse cursors on messages other handles
// take away, and delivery order when MSGDLVSQ changes while messages wait.
#include "engine_fixture.h"
#include "qmgr/engine/engine_internal.h"

#include <sys/time.h>

class QueueOrder : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Define("APP.Q", MQQT_LOCAL, {{MQIA_MAX_Q_DEPTH, 100}});
        Define("REPLY.Q", MQQT_LOCAL);
    }

    // Puts text asking for an expiration report to REPLY.Q; expiry in tenths of a second.
    MQLONG PutExpiring(MQHOBJ h, const std::string& text, MQLONG expiry)
    {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        md.Expiry = expiry;
        md.Report = MQRO_EXPIRATION_WITH_DATA;
        SetField(md.ReplyToQ, sizeof md.ReplyToQ, "REPLY.Q");
        return Put(h, text, &md);
    }

    // The texts of the expiration reports on REPLY.Q, in order (taken off the queue): the
    // report's data ends with the expired message's text (after the headers in front of it).
    std::string Reports()
    {
        MQHOBJ r = Open("REPLY.Q", MQOO_INPUT_SHARED);
        std::string all, got;
        MQMD md = {MQMD_DEFAULT};
        while (Get(r, &got, &md) == MQRC_NONE) {
            EXPECT_EQ(md.Feedback, MQFB_EXPIRATION);
            size_t nul = got.rfind('\0');
            all += (nul == std::string::npos ? got : got.substr(nul + 1)) + ";";
            md = MQMD{MQMD_DEFAULT};
        }
        Close(r);
        return all;
    }

    // The depth the engine counts, without the discarding that an inquiry does.
    MQLONG RawDepth(const std::string& name)
    {
        std::shared_ptr<QeQueue> q = qe_queue_find(mgr, name);
        if (!q) return -1;
        std::lock_guard<std::mutex> lock(q->mu);
        return q->depth;
    }

    void SetExpiryInterval(MQLONG seconds)
    {
        QmObject o;
        ASSERT_EQ(qmobj_find(store, MQOT_Q_MGR, "QM1", &o), 0);
        o.ints[MQIA_EXPIRY_INTERVAL] = seconds;
        std::string err;
        ASSERT_EQ(qmobj_put(store, o, &err), 0) << err;
    }

    static int64_t NowMs()
    {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        return (int64_t)tv.tv_sec * 1000 + tv.tv_usec / 1000;
    }
};

TEST_F(QueueOrder, GetsAndBrowsesDiscardTheExpiredMessagesTheyMeet)
{
    MQHOBJ out = Open("APP.Q", MQOO_OUTPUT);
    ASSERT_EQ(PutExpiring(out, "e1", 1), MQRC_NONE);
    ASSERT_EQ(Put(out, "keep"), MQRC_NONE);
    ASSERT_EQ(PutExpiring(out, "e2", 1), MQRC_NONE);
    ASSERT_EQ(PutExpiring(out, "long", 36000), MQRC_NONE);
    usleep(150 * 1000);
    EXPECT_EQ(RawDepth("APP.Q"), 4) << "an expired message waits to be met";
    // A browse of the first message meets e1 on its way to keep, not e2 behind it.
    MQHOBJ br = Open("APP.Q", MQOO_BROWSE | MQOO_INPUT_SHARED);
    std::string got;
    ASSERT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_FIRST), MQRC_NONE);
    EXPECT_EQ(got, "keep");
    EXPECT_EQ(RawDepth("APP.Q"), 3);
    EXPECT_EQ(Reports(), "e1;");
    // The next browse meets e2.
    ASSERT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_NEXT), MQRC_NONE);
    EXPECT_EQ(got, "long");
    EXPECT_EQ(RawDepth("APP.Q"), 2);
    EXPECT_EQ(Reports(), "e2;");
    EXPECT_EQ(Get(br, &got), MQRC_NONE);
    EXPECT_EQ(got, "keep");
    EXPECT_EQ(Get(br, &got), MQRC_NONE);
    EXPECT_EQ(got, "long");
    EXPECT_EQ(Depth("APP.Q"), 0);
    EXPECT_EQ(Reports(), "");
}

TEST_F(QueueOrder, AGetThatFindsNothingSweepsTheQueue)
{
    MQHOBJ out = Open("APP.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    ASSERT_EQ(PutExpiring(out, "e1", 1), MQRC_NONE);
    ASSERT_EQ(PutExpiring(out, "e2", 1), MQRC_NONE);
    usleep(150 * 1000);
    // A get by an identifier no message has never meets them, but finds nothing.
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    memcpy(md.MsgId, "NOT-THE-MESSAGE-ID......", 24);
    std::string got;
    EXPECT_EQ(Get(out, &got, &md), MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(RawDepth("APP.Q"), 0);
    EXPECT_EQ(Reports(), "e1;e2;");
}

TEST_F(QueueOrder, ThePeriodicScanRunsOnlyWhenTheExpiryIntervalIsSet)
{
    MQHOBJ out = Open("APP.Q", MQOO_OUTPUT);
    ASSERT_EQ(PutExpiring(out, "e1", 1), MQRC_NONE);
    ASSERT_EQ(PutExpiring(out, "long", 36000), MQRC_NONE);
    usleep(150 * 1000);
    EXPECT_EQ(qe_expiry_tick(mgr, NowMs()), 0) << "EXPRYINT is OFF by default";
    EXPECT_EQ(RawDepth("APP.Q"), 2);
    SetExpiryInterval(60);
    EXPECT_EQ(qe_expiry_tick(mgr, NowMs()), 1);
    EXPECT_EQ(RawDepth("APP.Q"), 1);
    EXPECT_EQ(Reports(), "e1;");
    ASSERT_EQ(PutExpiring(out, "e2", 1), MQRC_NONE);
    usleep(150 * 1000);
    EXPECT_EQ(qe_expiry_tick(mgr, NowMs()), 0) << "the interval has not passed";
    EXPECT_EQ(qe_expiry_tick(mgr, NowMs() + 61 * 1000), 1);
    EXPECT_EQ(Reports(), "e2;");
    EXPECT_EQ(Depth("APP.Q"), 1);
}

TEST_F(QueueOrder, PersistentExpiredMessagesLeaveTheStore)
{
    MQHOBJ out = Open("APP.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.Persistence = MQPER_PERSISTENT;
    md.Expiry = 1;
    ASSERT_EQ(Put(out, "p", &md), MQRC_NONE);
    usleep(150 * 1000);
    std::string got;
    EXPECT_EQ(Get(out, &got), MQRC_NO_MSG_AVAILABLE);
    size_t rows = 0;
    std::string err;
    ASSERT_EQ(msgstore_load(mgr->ms, [&](const QeStoredMsg&) { rows++; }, &err), 0) << err;
    EXPECT_EQ(rows, 0u);
}

TEST_F(QueueOrder, AFullQueueOfExpiredMessagesTakesNewOnes)
{
    Define("SMALL.Q", MQQT_LOCAL, {{MQIA_MAX_Q_DEPTH, 2}});
    MQHOBJ out = Open("SMALL.Q", MQOO_OUTPUT);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.Expiry = 1;
    ASSERT_EQ(Put(out, "a", &md), MQRC_NONE);
    md = MQMD{MQMD_DEFAULT};
    md.Expiry = 1;
    ASSERT_EQ(Put(out, "b", &md), MQRC_NONE);
    EXPECT_EQ(Put(out, "c"), MQRC_Q_FULL);
    usleep(150 * 1000);
    EXPECT_EQ(Put(out, "c"), MQRC_NONE);
    EXPECT_EQ(Depth("SMALL.Q"), 1);
}

TEST_F(QueueOrder, BrowseCursorOutlivesTheMessageItWasOn)
{
    MQHOBJ out = Open("APP.Q", MQOO_OUTPUT);
    for (const char* t : {"1", "2", "3", "4"}) ASSERT_EQ(Put(out, t), MQRC_NONE);
    MQHOBJ br = Open("APP.Q", MQOO_BROWSE);
    MQHOBJ in = Open("APP.Q", MQOO_INPUT_SHARED);
    std::string got;
    ASSERT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_FIRST), MQRC_NONE);
    ASSERT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_NEXT), MQRC_NONE);
    EXPECT_EQ(got, "2");
    // Another handle takes 1, 2 and 3: the cursor's message is gone, the browse goes on
    // behind it.
    for (const char* t : {"1", "2", "3"}) {
        ASSERT_EQ(Get(in, &got), MQRC_NONE);
        EXPECT_EQ(got, t);
    }
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_MSG_UNDER_CURSOR), MQRC_NO_MSG_UNDER_CURSOR);
    ASSERT_EQ(Put(out, "5"), MQRC_NONE);
    ASSERT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_NEXT), MQRC_NONE);
    EXPECT_EQ(got, "4");
    ASSERT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_NEXT), MQRC_NONE);
    EXPECT_EQ(got, "5");
    EXPECT_EQ(Get(br, &got, nullptr, MQGMO_BROWSE_NEXT), MQRC_NO_MSG_AVAILABLE);
    // Closing the browser lets go of what it pointed at; the queue goes on as before.
    Close(br);
    ASSERT_EQ(Get(in, &got), MQRC_NONE);
    EXPECT_EQ(got, "4");
    ASSERT_EQ(Get(in, &got), MQRC_NONE);
    EXPECT_EQ(got, "5");
    EXPECT_EQ(Depth("APP.Q"), 0);
}

TEST_F(QueueOrder, PrioritiesInterleaveAndKeepArrivalOrderWithin)
{
    MQHOBJ out = Open("APP.Q", MQOO_OUTPUT);
    const struct { const char* text; MQLONG prio; } puts[] = {
        {"a0", 0}, {"b9", 9}, {"c4", 4}, {"d9", 9}, {"e0", 0}, {"f4", 4}, {"g1", 1}, {nullptr, 0}};
    for (const auto* p = puts; p->text; p++) {
        MQMD md = {MQMD_DEFAULT};
        md.Priority = p->prio;
        ASSERT_EQ(Put(out, p->text, &md), MQRC_NONE);
    }
    MQHOBJ in = Open("APP.Q", MQOO_INPUT_SHARED | MQOO_BROWSE);
    std::string got, browsed, all;
    while (Get(in, &got, nullptr, MQGMO_BROWSE_NEXT) == MQRC_NONE) browsed += got;
    EXPECT_EQ(browsed, "b9d9c4f4g1a0e0");
    // Switching to FIFO keeps the waiting messages where they are; a new one is placed by its
    // arrival among those of the highest priority (ahead of the rest).
    QmObject o;
    ASSERT_EQ(qmobj_find(store, MQOT_Q, "APP.Q", &o), 0);
    o.ints[MQIA_MSG_DELIVERY_SEQUENCE] = MQMDS_FIFO;
    std::string err;
    ASSERT_EQ(qmobj_put(store, o, &err), 0) << err;
    MQMD md = {MQMD_DEFAULT};
    md.Priority = 0;
    ASSERT_EQ(Put(out, "h", &md), MQRC_NONE);
    while (Get(in, &got) == MQRC_NONE) all += got;
    EXPECT_EQ(all, "b9d9hc4f4g1a0e0");
}

// A queue deeper than its body buffer: persistent bodies beyond it stay in the store,
// non-persistent ones go to the queue's spill file, and they come back whole, with their
// properties, for browses, gets, backouts and (persistent ones) after a restart.
class DeepBodies : public EngineTest {
protected:
    static constexpr int COUNT = 700;          // of 8 KB each: beyond the 4 MiB buffer
    void SetUp() override
    {
        EngineTest::SetUp();
        Define("DEEP.Q", MQQT_LOCAL, {{MQIA_MAX_Q_DEPTH, 10000}});
        Define("REPLY.Q", MQQT_LOCAL);
        // Non-persistent bodies spill beyond the same buffer as persistent ones here, so that
        // a few megabytes show it.
        std::shared_ptr<QeQueue> q = qe_queue_get(mgr, "DEEP.Q");
        ASSERT_TRUE(q);
        std::lock_guard<std::mutex> lock(q->mu);
        q->spillBuffer = QE_BODY_BUFFER;
    }

    static std::string Body(int i)
    {
        std::string s = "message " + std::to_string(i) + " ";
        s.resize(8192, (char)('a' + i % 26));
        return s;
    }

    // Puts COUNT messages in one unit of work, every tenth with a property.
    void Fill(MQLONG persistence = MQPER_PERSISTENT)
    {
        MQHOBJ out = Open("DEEP.Q", MQOO_OUTPUT);
        for (int i = 0; i < COUNT; i++) {
            MQMD md = {MQMD_DEFAULT};
            md.Version = MQMD_VERSION_2;
            md.Persistence = persistence;
            WireProps props;
            if (i % 10 == 0) {
                props.resize(1);
                props[0].name = "n";
                std::string v = std::to_string(i);
                props[0].value.assign(v.begin(), v.end());
            }
            ASSERT_EQ(Put(out, Body(i), &md, MQPMO_SYNCPOINT, nullptr, props.empty() ? nullptr : &props), MQRC_NONE);
        }
        MQLONG cc, rc;
        qe_cmit(conn, &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE);
        Close(out);
    }

    // How many messages of DEEP.Q have their body in the store (or spill file) only, and the
    // bytes in memory.
    void Bodies(int* inStore, size_t* inMemory)
    {
        std::shared_ptr<QeQueue> q = qe_queue_find(mgr, "DEEP.Q");
        ASSERT_TRUE(q);
        std::lock_guard<std::mutex> lock(q->mu);
        *inStore = 0;
        for (QeMsg* m = qe_msg_first(q.get()); m; m = qe_msg_next(q.get(), m))
            *inStore += m->bodyInStore + m->bodyInSpill;
        *inMemory = q->bodyBytes;
        EXPECT_EQ(q->spilled, (size_t)(*inStore) * (q->spilled > 0));
    }

    // The spill file's state: bodies in it, its end and the bytes they take.
    void Spill(size_t* spilled, uint64_t* end, uint64_t* live)
    {
        std::shared_ptr<QeQueue> q = qe_queue_find(mgr, "DEEP.Q");
        ASSERT_TRUE(q);
        std::lock_guard<std::mutex> lock(q->mu);
        *spilled = q->spilled;
        *end = q->spillEnd;
        *live = q->spillLive;
    }

    // Gets (or browses) every message and checks each body, property and the order.
    void TakeAll(MQLONG options)
    {
        MQHOBJ in = Open("DEEP.Q", MQOO_INPUT_SHARED | MQOO_BROWSE);
        for (int i = 0; i < COUNT; i++) {
            std::string got;
            WireProps props;
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Version = MQGMO_VERSION_4;
            gmo.Options = options | MQGMO_PROPERTIES_IN_HANDLE;
            ASSERT_EQ(Get(in, &got, nullptr, 0, 65536, nullptr, &gmo, &props), MQRC_NONE) << i;
            ASSERT_EQ(got, Body(i)) << i;
            if (i % 10 == 0) {
                ASSERT_EQ(props.size(), 1u) << i;
                EXPECT_EQ(std::string(props[0].value.begin(), props[0].value.end()), std::to_string(i));
            } else {
                EXPECT_TRUE(props.empty()) << i;
            }
        }
        Close(in);
    }
};

TEST_F(DeepBodies, BodiesBeyondTheBufferStayInTheStore)
{
    Fill();
    int inStore = 0;
    size_t inMemory = 0;
    Bodies(&inStore, &inMemory);
    EXPECT_GE(inStore, COUNT - (int)(QE_BODY_BUFFER / 8192) - 2);
    EXPECT_LE(inMemory, QE_BODY_BUFFER + 8192);
    // Browsing reads them back and lets go of them again.
    TakeAll(MQGMO_BROWSE_NEXT);
    int afterBrowse = 0;
    Bodies(&afterBrowse, &inMemory);
    EXPECT_EQ(afterBrowse, inStore);
    // Got under syncpoint and backed out: all back, whole, in their places.
    TakeAll(MQGMO_SYNCPOINT);
    MQLONG cc, rc;
    qe_back(conn, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    Bodies(&afterBrowse, &inMemory);
    EXPECT_LE(inMemory, QE_BODY_BUFFER + 8192);
    TakeAll(MQGMO_NO_SYNCPOINT);
    EXPECT_EQ(Depth("DEEP.Q"), 0);
    Bodies(&inStore, &inMemory);
    EXPECT_EQ(inMemory, 0u);
}

TEST_F(DeepBodies, ARestartLeavesTheDeepBodiesInTheStore)
{
    Fill();
    Restart();
    int inStore = 0;
    size_t inMemory = 0;
    Bodies(&inStore, &inMemory);
    EXPECT_GE(inStore, COUNT - (int)(QE_BODY_BUFFER / 8192) - 2);
    EXPECT_LE(inMemory, QE_BODY_BUFFER + 8192);
    TakeAll(MQGMO_NO_SYNCPOINT);
    EXPECT_EQ(Depth("DEEP.Q"), 0);
}

TEST_F(DeepBodies, AnExpirationReportCarriesABodyFromTheStore)
{
    Fill();
    MQHOBJ out = Open("DEEP.Q", MQOO_OUTPUT);
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    md.Persistence = MQPER_PERSISTENT;
    md.Expiry = 1;
    md.Report = MQRO_EXPIRATION_WITH_FULL_DATA;
    SetField(md.ReplyToQ, sizeof md.ReplyToQ, "REPLY.Q");
    ASSERT_EQ(Put(out, Body(COUNT), &md), MQRC_NONE);
    int inStore = 0;
    size_t inMemory = 0;
    Bodies(&inStore, &inMemory);
    usleep(150 * 1000);
    EXPECT_EQ(Depth("DEEP.Q"), COUNT);
    MQHOBJ r = Open("REPLY.Q", MQOO_INPUT_SHARED);
    std::string got;
    MQMD rep = {MQMD_DEFAULT};
    ASSERT_EQ(Get(r, &got, &rep), MQRC_NONE);
    EXPECT_EQ(rep.Feedback, MQFB_EXPIRATION);
    ASSERT_GE(got.size(), Body(COUNT).size());
    EXPECT_EQ(got.substr(got.size() - Body(COUNT).size()), Body(COUNT));
}

TEST_F(DeepBodies, NonPersistentBodiesSpillToAFileAndComeBack)
{
    Fill(MQPER_NOT_PERSISTENT);
    int inSpill = 0;
    size_t inMemory = 0, spilled = 0;
    uint64_t end = 0, live = 0;
    Bodies(&inSpill, &inMemory);
    EXPECT_GE(inSpill, COUNT - (int)(QE_BODY_BUFFER / 8192) - 2);
    EXPECT_LE(inMemory, QE_BODY_BUFFER + 8192);
    Spill(&spilled, &end, &live);
    EXPECT_EQ(spilled, (size_t)inSpill);
    EXPECT_EQ(end, live);
    TakeAll(MQGMO_BROWSE_NEXT);
    TakeAll(MQGMO_SYNCPOINT);
    MQLONG cc, rc;
    qe_back(conn, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    TakeAll(MQGMO_NO_SYNCPOINT);
    EXPECT_EQ(Depth("DEEP.Q"), 0);
    Spill(&spilled, &end, &live);
    EXPECT_EQ(spilled, 0u);
    EXPECT_EQ(end, 0u) << "an empty spill file is emptied";
    // Nothing of it has a name in the queue manager's directory, and a restart finds no
    // non-persistent message.
    Fill(MQPER_NOT_PERSISTENT);
    std::string ls = "ls -A '" + dir + "' | grep -v '^qmgr.db' | wc -l > '" + dir + "/../ls.out'";
    ASSERT_EQ(system(ls.c_str()), 0);
    FILE* f = fopen((dir + "/../ls.out").c_str(), "r");
    ASSERT_TRUE(f);
    int files = -1;
    EXPECT_EQ(fscanf(f, "%d", &files), 1);
    fclose(f);
    EXPECT_EQ(files, 0);
    Restart();
    EXPECT_EQ(Depth("DEEP.Q"), 0);
}

TEST_F(DeepBodies, ASpillFileThatKeepsTurningOverIsRewrittenSmall)
{
    Fill(MQPER_NOT_PERSISTENT);
    // Every message got is put back behind the others: the spill file takes new bodies while
    // those read back leave holes in it, well beyond what it may hold of them.
    MQHOBJ q = Open("DEEP.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    int order = 0;
    uint64_t maxEnd = 0;
    for (int i = 0; i < 40000; i++) {
        std::string got;
        ASSERT_EQ(Get(q, &got, nullptr, MQGMO_NO_PROPERTIES), MQRC_NONE);
        ASSERT_EQ(got, Body(order % COUNT)) << i;
        order++;
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        ASSERT_EQ(Put(q, got, &md), MQRC_NONE);
        size_t spilled;
        uint64_t end, live;
        Spill(&spilled, &end, &live);
        if (end > maxEnd) maxEnd = end;
        ASSERT_LE(end - live, live + ((uint64_t)64 << 20) + 8192) << i;
    }
    EXPECT_GT(maxEnd, (uint64_t)64 << 20) << "the file turned over";
    for (int i = 0; i < COUNT; i++, order++) {
        std::string got;
        ASSERT_EQ(Get(q, &got, nullptr, MQGMO_NO_PROPERTIES), MQRC_NONE);
        ASSERT_EQ(got, Body(order % COUNT)) << i;
    }
    EXPECT_EQ(Depth("DEEP.Q"), 0);
}
