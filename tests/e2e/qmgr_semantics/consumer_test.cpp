// Message consumers end to end: MQCB registrations on two queues of one connection driven by
// MQCTL START on the library's own thread, suspended and resumed for the whole connection and
// for one consumer, deregistered, and stopped.
#include "semantics_support.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

class Consumer : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(CA)\nDEFINE QLOCAL(CB)\n");
    }
};

std::mutex got_lock;
std::condition_variable got_cv;
std::string got_text;   // every delivered message, "queue:text," each

void consume(MQHCONN, PMQVOID, PMQVOID, PMQVOID buffer, PMQCBC ctx)
{
    if (ctx->CallType != MQCBCT_MSG_REMOVED)
        return;
    std::lock_guard<std::mutex> lock(got_lock);
    got_text += static_cast<const char*>(ctx->CallbackArea);
    got_text += ":";
    got_text.append(static_cast<char*>(buffer), static_cast<size_t>(ctx->DataLength));
    got_text += ",";
    got_cv.notify_all();
}

// Waits until the delivered text is expected (bounded safety net; fails otherwise).
void wait_for(const std::string& expected)
{
    std::unique_lock<std::mutex> lock(got_lock);
    EXPECT_TRUE(got_cv.wait_for(lock, std::chrono::seconds(30), [&] { return got_text == expected; }))
        << "delivered: " << got_text << " expected: " << expected;
}

// Registers consume() for queues ca ("A") and cb ("B") of connection h, with an unlimited wait.
void register_both(MQHCONN h, MQHOBJ ca, MQHOBJ cb)
{
    static char areaA[] = "A", areaB[] = "B";
    for (auto [o, area] : {std::pair<MQHOBJ, char*>{ca, areaA}, {cb, areaB}}) {
        MQCBD cbd = {MQCBD_DEFAULT};
        cbd.CallbackFunction = reinterpret_cast<MQPTR>(consume);
        cbd.CallbackArea = area;
        MQMD md = {MQMD_DEFAULT};
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_WAIT;
        gmo.WaitInterval = MQWI_UNLIMITED;
        MQLONG cc, rc;
        MQCB(h, MQOP_REGISTER, &cbd, o, &md, &gmo, &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE);
    }
}

// Runs fn with the connection suspended (MQCTL SUSPEND before, RESUME after), as a thread
// other than the consumers' must to change them while the connection runs.
template <typename Fn>
void suspended_do(MQHCONN h, Fn fn)
{
    MQLONG cc, rc;
    MQCTLO ctlo = {MQCTLO_DEFAULT};
    MQCTL(h, MQOP_SUSPEND, &ctlo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    fn();
    MQCTL(h, MQOP_RESUME, &ctlo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
}

TEST_F(Consumer, StartSuspendOneResumeDeregisterStop)
{
    got_text.clear();
    SemConn c(0);       // the consuming connection (not shared)
    SemConn p;          // puts and looks from another connection
    MQHOBJ ca = sem_open_q(c.h, "CA", MQOO_INPUT_SHARED);
    MQHOBJ cb = sem_open_q(c.h, "CB", MQOO_INPUT_SHARED);
    MQHOBJ pa = sem_open_q(p.h, "CA", MQOO_OUTPUT | MQOO_BROWSE);
    MQHOBJ pb = sem_open_q(p.h, "CB", MQOO_OUTPUT | MQOO_BROWSE);
    register_both(c.h, ca, cb);
    MQLONG cc, rc;
    MQCTLO ctlo = {MQCTLO_DEFAULT};
    MQCTL(c.h, MQOP_START, &ctlo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQCTL(c.h, MQOP_START, &ctlo, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HCONN_ASYNC_ACTIVE) << "started already";
    ASSERT_EQ(sem_put_text(p.h, pa, "1"), MQRC_NONE);
    wait_for("A:1,");
    ASSERT_EQ(sem_put_text(p.h, pb, "2"), MQRC_NONE);
    wait_for("A:1,B:2,");

    // The started connection belongs to its consumers: another thread must suspend it first.
    MQCB(c.h, MQOP_SUSPEND, nullptr, cb, nullptr, nullptr, &cc, &rc);
    ASSERT_EQ(rc, MQRC_HCONN_ASYNC_ACTIVE);
    MQINQ(c.h, ca, 0, nullptr, 0, nullptr, 0, nullptr, &cc, &rc);
    ASSERT_EQ(rc, MQRC_HCONN_ASYNC_ACTIVE);
    // One consumer suspended: the other goes on; the suspended one's message waits.
    suspended_do(c.h, [&] { MQCB(c.h, MQOP_SUSPEND, nullptr, cb, nullptr, nullptr, &cc, &rc); });
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(sem_put_text(p.h, pb, "3"), MQRC_NONE);
    ASSERT_EQ(sem_put_text(p.h, pa, "4"), MQRC_NONE);
    wait_for("A:1,B:2,A:4,");
    std::string t;
    EXPECT_EQ(sem_get_text(p.h, pb, &t, MQGMO_BROWSE_FIRST), MQRC_NONE) << "not consumed while suspended";
    EXPECT_EQ(t, "3");
    suspended_do(c.h, [&] { MQCB(c.h, MQOP_RESUME, nullptr, cb, nullptr, nullptr, &cc, &rc); });
    ASSERT_EQ(rc, MQRC_NONE);
    wait_for("A:1,B:2,A:4,B:3,");

    // A deregistered consumer receives nothing more; a second deregistration is an error.
    suspended_do(c.h, [&] { MQCB(c.h, MQOP_DEREGISTER, nullptr, ca, nullptr, nullptr, &cc, &rc); });
    ASSERT_EQ(rc, MQRC_NONE);
    suspended_do(c.h, [&] { MQCB(c.h, MQOP_DEREGISTER, nullptr, ca, nullptr, nullptr, &cc, &rc); });
    EXPECT_EQ(rc, MQRC_CALLBACK_NOT_REGISTERED);
    ASSERT_EQ(sem_put_text(p.h, pa, "5"), MQRC_NONE);
    ASSERT_EQ(sem_put_text(p.h, pb, "6"), MQRC_NONE);
    wait_for("A:1,B:2,A:4,B:3,B:6,");
    EXPECT_EQ(sem_get_text(p.h, pa, &t, MQGMO_BROWSE_FIRST), MQRC_NONE);
    EXPECT_EQ(t, "5");

    // Stopped: nothing more is delivered, and the connection makes ordinary calls again.
    MQCTL(c.h, MQOP_STOP, &ctlo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(sem_put_text(p.h, pb, "7"), MQRC_NONE);
    EXPECT_EQ(sem_get_text(c.h, cb, &t), MQRC_NONE);
    EXPECT_EQ(t, "7");
    {
        std::lock_guard<std::mutex> lock(got_lock);
        EXPECT_EQ(got_text, "A:1,B:2,A:4,B:3,B:6,");
    }
    // Operations that are not ones.
    MQCTL(c.h, 12345, &ctlo, &cc, &rc);
    EXPECT_EQ(rc, MQRC_OPERATION_ERROR);
    MQCB(c.h, MQOP_REGISTER | MQOP_DEREGISTER, nullptr, cb, nullptr, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_OPERATION_ERROR);
}

TEST_F(Consumer, SuspendAndResumeTheWholeConnection)
{
    got_text.clear();
    SemConn c(0);
    SemConn p;
    MQHOBJ ca = sem_open_q(c.h, "CA", MQOO_INPUT_SHARED);
    MQHOBJ cb = sem_open_q(c.h, "CB", MQOO_INPUT_SHARED);
    MQHOBJ pa = sem_open_q(p.h, "CA", MQOO_OUTPUT | MQOO_BROWSE);
    register_both(c.h, ca, cb);
    MQLONG cc, rc;
    MQCTLO ctlo = {MQCTLO_DEFAULT};
    MQCTL(c.h, MQOP_START, &ctlo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(sem_put_text(p.h, pa, "1"), MQRC_NONE);
    wait_for("A:1,");
    // Suspended, the connection delivers nothing: the message stays until the resume.
    MQCTL(c.h, MQOP_SUSPEND, &ctlo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_EQ(sem_put_text(p.h, pa, "2"), MQRC_NONE);
    std::string t;
    EXPECT_EQ(sem_get_text(p.h, pa, &t, MQGMO_BROWSE_FIRST), MQRC_NONE) << "not consumed while suspended";
    EXPECT_EQ(t, "2");
    MQCTL(c.h, MQOP_RESUME, &ctlo, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    wait_for("A:1,A:2,");
    MQCTL(c.h, MQOP_STOP, &ctlo, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
}

}  // namespace
