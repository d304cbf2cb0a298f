// The -nt launcher: an event handler registered with the driver's block takes the lock the
// worker threads print under, so its lines never cut into theirs.
#include <gtest/gtest.h>

#include <cerrno>
#include <pthread.h>
#include <thread>

#include "common/console.h"
#include "msgprobe/driver/threads.h"
#include "msgprobe/params/const_tables.h"

namespace {

// The driver's block of the running test, and what the workers found.
ArgParam *g_driverBlock = nullptr;
int g_handlerShutOut = 0;
int g_workers = 0;

// A mode that, holding its own output lock, has another thread (as IBM MQ's callback thread
// would be) try the lock of the driver's block: it must find it taken.
int probe_mode(ArgParam *p, MQHCONN)
{
    if (lock_section(p) != 0)
        return 1;
    int busy = 0;
    std::thread other([&busy] {
        auto *mutex = static_cast<pthread_mutex_t *>(g_driverBlock->outputMutex);
        if (mutex == nullptr)
            return;
        int rc = pthread_mutex_trylock(mutex);
        if (rc == 0)
            pthread_mutex_unlock(mutex);
        busy = rc == EBUSY;
    });
    other.join();
    g_handlerShutOut += busy;
    g_workers++;
    unlock_section(p);
    return 0;
}

TEST(ThreadMain, RegisteredHandlerSharesTheWorkersLock)
{
    ArgParam primary = ARGPARAM_TEMPLATE;
    ArgParam secondary = ARGPARAM_TEMPLATE;
    primary.threadCount = 3;
    primary.cbd.CallbackFunction = reinterpret_cast<MQPTR>(EventHandler);
    primary.cbd.CallbackArea = &primary;  // as the registration leaves it
    g_driverBlock = &primary;
    EXPECT_EQ(thread_main(&primary, 0, &secondary, probe_mode, nullptr), 0);
    EXPECT_EQ(g_workers, 3);
    EXPECT_EQ(g_handlerShutOut, 3);
    // The lock stays with the block: the handler may be called until the connection ends.
    EXPECT_NE(primary.outputMutex, nullptr);
}

} // namespace
