// MQCTL's states and what each allows (stopped, started, suspended), START_WAIT's returns, and
// what a consumer is called with: MQRC_NO_MSG_AVAILABLE when a finite wait passes, and the
// call type of a browsing and of a destructive consumer.
#include "semantics_support.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs an asynchronous consumer on queue CS and checks what MQCTL allows and what the consumer is
// called with. The consumer, record, logs message calls into a list it shares with the tests under
// a mutex, and can stop its own connection once a set number is logged. A test registers it and
// starts the connection, putting from a second connection where messages are needed. The list and
// the stop count are global, so a test that relies on them has to reset them.
class ConsumerState : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(CS)\n");
    }
};

// What one consumer was called with.
struct Call {
    MQLONG callType, reason;
    std::string text;
};

// Guards calls, which the consumer may append to while a test polls it from another thread.
std::mutex calls_lock;
std::vector<Call> calls;
// record reads this outside calls_lock, so it is atomic rather than guarded.
std::atomic<int> stop_after{0};   // >0: the consumer stops the connection after that many calls

// Calls that are not about a message or the lack of one return at once, so they cannot disturb the
// counts. The text is copied into the log, so a test can compare it after the callback has
// returned.
void record(MQHCONN h, PMQVOID, PMQVOID, PMQVOID buffer, PMQCBC ctx)
{
    if (ctx->CallType != MQCBCT_MSG_REMOVED && ctx->CallType != MQCBCT_MSG_NOT_REMOVED)
        return;
    size_t n;
    {
        std::lock_guard<std::mutex> lock(calls_lock);
        calls.push_back({ctx->CallType, ctx->Reason,
                         std::string(static_cast<char*>(buffer), static_cast<size_t>(ctx->DataLength))});
        // The count is taken under the lock but used after its release, so MQCTL is not called
        // with calls_lock held.
        n = calls.size();
    }
    // With stop_after at 2, the first call sees n = 1 and goes on; the second sees n = 2 and stops
    // the connection.
    if (stop_after.load() > 0 && static_cast<int>(n) >= stop_after.load()) {
        MQLONG cc, rc;
        MQCTLO ctlo = {MQCTLO_DEFAULT};
        MQCTL(h, MQOP_STOP, &ctlo, &cc, &rc);
    }
}

size_t call_count()
{
    std::lock_guard<std::mutex> lock(calls_lock);
    return calls.size();
}

// Polls every 20 ms for up to 1500 rounds, about 30 seconds, and ends early once n calls are
// logged. The final read still counts a call that arrived during the last sleep.
bool wait_calls(size_t n)
{
    for (int i = 0; i < 1500 && call_count() < n; i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return call_count() >= n;
}

// Whether the consumer was called with a message holding text, waiting up to 30 s for it. The
// lock is held only to look, never while sleeping: the consumer's thread needs it to record a
// call, and a poller that kept it would starve the consumer (std::mutex is not fair).
bool wait_text(const std::string& text)
{
    for (int i = 0; i < 1500; i++) {
        {
            std::lock_guard<std::mutex> lock(calls_lock);
            for (const Call& x : calls)
                if (x.text == text) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The wait is in milliseconds or MQWI_UNLIMITED. Only the reason code is returned, so callers
// compare it with MQRC_NONE.
MQLONG register_consumer(MQHCONN h, MQHOBJ o, MQLONG options, MQLONG wait)
{
    MQCBD cbd = {MQCBD_DEFAULT};
    cbd.CallbackFunction = reinterpret_cast<MQPTR>(record);
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = options;
    gmo.WaitInterval = wait;
    MQLONG cc, rc;
    MQCB(h, MQOP_REGISTER, &cbd, o, &md, &gmo, &cc, &rc);
    return rc;
}

MQLONG ctl(MQHCONN h, MQLONG op, MQLONG* cc = nullptr)
{
    MQLONG c, rc;
    MQCTLO ctlo = {MQCTLO_DEFAULT};
    MQCTL(h, op, &ctlo, &c, &rc);
    if (cc != nullptr) *cc = c;
    return rc;
}

TEST_F(ConsumerState, OperationsAllowedInEachState)
{
    SemConn c(0);
    // MQOO_INQUIRE is there for the MQINQ steps, which would otherwise fail because of the open
    // options and not the connection's state.
    MQHOBJ o = sem_open_q(c.h, "CS", MQOO_INPUT_SHARED | MQOO_INQUIRE);
    ASSERT_EQ(register_consumer(c.h, o, MQGMO_NO_SYNCPOINT | MQGMO_WAIT, MQWI_UNLIMITED), MQRC_NONE);
    // The steps form one sequence on one connection, so their order matters. A refused operation
    // must leave the state alone: START is refused while suspended, and the RESUME after it still
    // succeeds.
    struct Step {
        const char* what;
        MQLONG op;         // 0: an MQINQ from this (non-consumer) thread
        MQLONG reason;
    } steps[] = {
        {"suspend a stopped connection", MQOP_SUSPEND, MQRC_OPERATION_NOT_ALLOWED},
        {"resume a stopped connection", MQOP_RESUME, MQRC_OPERATION_NOT_ALLOWED},
        {"stopped: other calls work", 0, MQRC_NONE},
        {"start", MQOP_START, MQRC_NONE},
        {"started: other calls are the consumers'", 0, MQRC_HCONN_ASYNC_ACTIVE},
        {"start again", MQOP_START, MQRC_HCONN_ASYNC_ACTIVE},
        {"suspend", MQOP_SUSPEND, MQRC_NONE},
        {"suspended: other calls work", 0, MQRC_NONE},
        {"start a suspended connection", MQOP_START, MQRC_OPERATION_NOT_ALLOWED},
        {"resume", MQOP_RESUME, MQRC_NONE},
        {"started again", 0, MQRC_HCONN_ASYNC_ACTIVE},
        {"stop", MQOP_STOP, MQRC_NONE},
        {"stopped again", 0, MQRC_NONE},
    };
    for (const Step& s : steps) {
        MQLONG rc;
        if (s.op == 0) {
            MQLONG sel = MQIA_CURRENT_Q_DEPTH, depth = -1, cc;
            MQINQ(c.h, o, 1, &sel, 1, &depth, 0, nullptr, &cc, &rc);
        } else {
            rc = ctl(c.h, s.op);
        }
        // A mismatch does not end the loop, so one wrong state can also show up as failures of the
        // steps after it.
        EXPECT_EQ(rc, s.reason) << s.what;
    }
}

// START_WAIT returns in the caller's thread: failed with MQRC_NO_CALLBACKS_ACTIVE when no
// consumer can run, and as a plain success once a consumer stops the connection.
TEST_F(ConsumerState, StartWaitReturns)
{
    SemConn c(0);
    SemConn p;
    MQHOBJ o = sem_open_q(c.h, "CS", MQOO_INPUT_SHARED);
    MQHOBJ po = sem_open_q(p.h, "CS", MQOO_OUTPUT);
    MQLONG cc;
    // With no consumer registered the call has to come back at once; a blocked call would hang the
    // test here.
    EXPECT_EQ(ctl(c.h, MQOP_START_WAIT, &cc), MQRC_NO_CALLBACKS_ACTIVE) << "nothing registered";
    EXPECT_EQ(cc, MQCC_FAILED);
    ASSERT_EQ(register_consumer(c.h, o, MQGMO_NO_SYNCPOINT | MQGMO_WAIT, MQWI_UNLIMITED), MQRC_NONE);
    {
        std::lock_guard<std::mutex> lock(calls_lock);
        calls.clear();
    }
    // Set before START_WAIT, which keeps this thread until the consumer stops the connection. Two
    // messages are queued and the wait is unlimited, so the second message's call is the one that
    // stops it.
    stop_after = 2;
    ASSERT_EQ(sem_put_text(p.h, po, "one"), MQRC_NONE);
    ASSERT_EQ(sem_put_text(p.h, po, "two"), MQRC_NONE);
    EXPECT_EQ(ctl(c.h, MQOP_START_WAIT, &cc), MQRC_NONE);
    EXPECT_EQ(cc, MQCC_OK);
    // Back to 0, or the consumer of a later test would stop its own connection after two calls.
    stop_after = 0;
    EXPECT_EQ(call_count(), 2u);
}

// A finite wait that passes is reported to the consumer; a browsing consumer's messages stay.
TEST_F(ConsumerState, ConsumerCallsForNoMessageAndForBrowse)
{
    struct Case {
        const char* what;
        MQLONG options;
        MQLONG callType;     // of the message's call
        MQLONG depthAfter;   // of the queue once the message was delivered
    } cases[] = {
        {"destructive", MQGMO_NO_SYNCPOINT | MQGMO_WAIT, MQCBCT_MSG_REMOVED, 0},
        {"browsing", MQGMO_BROWSE_NEXT | MQGMO_WAIT, MQCBCT_MSG_NOT_REMOVED, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        {
            std::lock_guard<std::mutex> lock(calls_lock);
            calls.clear();
        }
        SemConn c(0);
        SemConn p;
        MQHOBJ o = sem_open_q(c.h, "CS", MQOO_INPUT_SHARED | MQOO_BROWSE);
        MQHOBJ po = sem_open_q(p.h, "CS", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_INQUIRE);
        ASSERT_EQ(register_consumer(c.h, o, k.options, 300), MQRC_NONE);
        ASSERT_EQ(ctl(c.h, MQOP_START), MQRC_NONE);
        // No message within the interval: a call with MQRC_NO_MSG_AVAILABLE.
        ASSERT_TRUE(wait_calls(1));
        ASSERT_EQ(sem_put_text(p.h, po, "m"), MQRC_NONE);
        bool got = wait_text("m");
        ASSERT_EQ(ctl(c.h, MQOP_STOP), MQRC_NONE);
        std::lock_guard<std::mutex> lock(calls_lock);
        ASSERT_TRUE(got);
        EXPECT_EQ(calls[0].reason, MQRC_NO_MSG_AVAILABLE);
        EXPECT_EQ(calls[0].callType, MQCBCT_MSG_NOT_REMOVED);
        for (const Call& x : calls)
            if (x.text == "m") {
                EXPECT_EQ(x.reason, MQRC_NONE);
                EXPECT_EQ(x.callType, k.callType);
            }
        MQLONG sel = MQIA_CURRENT_Q_DEPTH, depth = -1, cc, rc;
        MQINQ(p.h, po, 1, &sel, 1, &depth, 0, nullptr, &cc, &rc);
        EXPECT_EQ(depth, k.depthAfter);
        if (k.depthAfter > 0) {
            std::string t;
            EXPECT_EQ(sem_get_text(p.h, po, &t), MQRC_NONE);
        }
    }
}

}  // namespace
