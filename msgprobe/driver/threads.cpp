// The worker-thread launchers: a group of threads per queue manager, one recursive output
// mutex per group, all threads joined before the launcher returns.
//
// Under -nt the threads share the driver's connection and pre-opened queues; the driver ends
// the shared unit of work after the group. Under -ni each thread owns its connection from its
// connect to its disconnect. Every thread works on private copies of the two blocks; what the
// copies point to (argument texts, distribution-list records) is only read.
#include "msgprobe/driver/threads.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>
#include <vector>

#include "common/console.h"
#include "msgprobe/driver/start_file.h"
#include "msgprobe/driver/tns_hooks.h"
#include "msgprobe/mqi/mqi_calls.h"

namespace {

// Keeps mutex for the rest of the process: a group mutex outlives its group when a block the
// driver keeps carries it (an event handler registered with that block may take it until the
// connection ends). The list is never destroyed, so what it holds stays reachable until the
// very end, after the static destructors too.
void keep_mutex(pthread_mutex_t *mutex)
{
    typedef std::vector<pthread_mutex_t *> MutexList;
    static MutexList *kept = new (std::nothrow) MutexList;
    if (kept == nullptr)
        return;  // not recorded, but never released either: the block still refers to it
    try {
        kept->push_back(mutex);
    } catch (const std::bad_alloc &) {
        // As above.
    }
}

// The thread body a launcher starts.
typedef void *(*ThreadBody)(void *);

// Gives both copies of the record the thread number and the group mutex.
void enter_group(ThreadArg *arg, int threadNo)
{
    arg->primary.threadNo = threadNo;
    arg->secondary.threadNo = threadNo;
    arg->primary.outputMutex = arg->mutex;
    arg->secondary.outputMutex = arg->mutex;
}

// Runs the record's mode on its connection. Returns the mode's status.
int run_mode(ThreadArg *arg)
{
    if (arg->paired != nullptr)
        return arg->paired(&arg->primary, arg->connection, &arg->secondary);
    if (arg->mode != nullptr)
        return arg->mode(&arg->primary, arg->connection);
    return 0;
}

// Tells whether the global unit of work is to be resumed in a thread. Returns 1 or 0.
int resumes_global_uow(const ArgParam *p)
{
    return p->globalUowMode == 1 && p->syncpoint ? 1 : 0;
}

// The body of a -nt thread.
void *thread_body_shared(void *data)
{
    ThreadArg *arg = static_cast<ThreadArg *>(data);
    enter_group(arg, static_cast<int>(gettid()));
    if (resumes_global_uow(&arg->primary))
        TNSResumeTransaction(&arg->primary);
    arg->status = run_mode(arg);
    return nullptr;
}

// The body of a -ni thread.
void *thread_body_own_connection(void *data)
{
    ThreadArg *arg = static_cast<ThreadArg *>(data);
    enter_group(arg, static_cast<int>(static_cast<std::intptr_t>(pthread_self())));
    ArgParam *p = &arg->primary;

    int connX = (p->cd.ConnectionName[0] != '\0' && p->cd.ConnectionName[0] != ' ') ||
                p->cno.Options != 0;
    int rc = connX ? MQSeriesConnX(&arg->connection, p) : MQSeriesConn(&arg->connection, p);
    if (rc != 0) {
        printf_te(p, "Queue Manager Connect Fail.\n");
        return nullptr;
    }
    if (resumes_global_uow(p))
        TNSResumeTransaction(p);
    int registered = 0;
    if (p->cbd.CallbackFunction != nullptr)
        registered = MQSeriesCB(arg->connection, p) == 0;
    // Connected: like the driver's own runs, the work waits for the start file (-sf).
    wait_for_start_file(p->syncStartFile);
    run_mode(arg);
    int disconnected = MQSeriesDisconn(&arg->connection, p) == 0 && !p->skipDisc;
    if (registered && !disconnected)
        arg->connectionLeftOpen = 1;
    return nullptr;
}

// The status of a -nt group from its threads' statuses, as one thread's run would give it:
// the first failure (neither 0 nor 2), else 2 when any thread ended with 2, else 0.
int group_status(const ThreadArg *args, int count)
{
    int status = 0;
    for (int i = 0; i < count; i++) {
        if (args[i].status != 0 && args[i].status != MQI_NO_MSG)
            return args[i].status;
        if (args[i].status == MQI_NO_MSG)
            status = MQI_NO_MSG;
    }
    return status;
}

// Starts count threads running body on records prepared from the blocks, joins them all,
// and releases the group. connection is the shared one (-nt) or 0 (-ni). With shareLock the
// caller's primary block carries the group's mutex while the group runs (its registered event
// handler then prints under the workers' lock); the mutex then outlives the group, because
// IBM MQ may call that handler at any time until the connection ends.
// Returns the -nt group status (group_status) when useStatus is set, else 0; ends the process
// when the group cannot be set up.
int run_group(const char *source, int count, ArgParam *primary, MQHCONN connection,
              ArgParam *secondary, ModeFunction mode, PairedModeFunction paired,
              ThreadBody body, int useStatus)
{
    if (count == 0)
        return 0;
    // A negative count (the parser refuses only 0) asks for more records than can exist: it
    // fails as the allocation of that many records would.
    ThreadArg *args = nullptr;
    if (count > 0)
        args = static_cast<ThreadArg *>(calloc(static_cast<size_t>(count), sizeof(ThreadArg)));
    else
        errno = ENOMEM;
    if (args == nullptr) {
        int err = errno;
        perrinfo("calloc()", err);
        printf_td(primary, source, __LINE__, err, "calloc() failed. size=%d\n",
                  static_cast<int>(sizeof(ThreadArg)));
        exit(1);
    }

    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) {
        printf_td(primary, source, __LINE__, 0, "pthread_mutexattr_init() failed. return code=%d\n", rc);
        exit(1);
    }
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc != 0) {
        printf_td(primary, source, __LINE__, 0,
                  "pthread_mutexattr_settype() failed. return code=%d\n", rc);
        exit(1);
    }
    pthread_mutex_t *mutex = static_cast<pthread_mutex_t *>(calloc(1, sizeof(pthread_mutex_t)));
    if (mutex == nullptr) {
        int err = errno;
        perrinfo("calloc()", err);
        printf_td(primary, source, __LINE__, err, "calloc() failed. size=%d\n",
                  static_cast<int>(sizeof(pthread_mutex_t)));
        exit(1);
    }
    rc = pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        printf_td(primary, source, __LINE__, 0, "pthread_mutex_init() failed. return code=%d\n", rc);
        exit(1);
    }

    // A handler registered with the caller's block takes the lock that block carries.
    int shareLock = primary->cbd.CallbackFunction != nullptr && primary->cbd.CallbackArea == primary;
    if (shareLock)
        primary->outputMutex = mutex;

    for (int i = 0; i < count; i++) {
        ThreadArg *arg = &args[i];
        arg->connection = connection;
        arg->primary = *primary;
        arg->secondary = *secondary;
        arg->mode = mode;
        arg->paired = paired;
        arg->mutex = mutex;
        rc = pthread_create(&arg->thread, nullptr, body, arg);
        if (rc != 0) {
            printf_td(primary, source, __LINE__, 0, "pthread_create() #%0d failed. return code=%d\n",
                      i, rc);
            exit(1);
        }
    }

    int keep = 0;
    for (int i = 0; i < count; i++) {
        rc = pthread_join(args[i].thread, nullptr);
        if (rc != 0)
            printf_td(primary, source, __LINE__, 0, "pthread_join() #%0d failed return code=%d\n", i,
                      rc);
        else if (args[i].connectionLeftOpen)
            keep = 1;
    }

    int status = useStatus ? group_status(args, count) : 0;
    // A connection left open with a callback registered may still call back with its block
    // and take the group's lock: then the records and the mutex stay until the process ends.
    // So does the mutex the caller's own block now carries.
    if (keep)
        return status;
    if (shareLock) {
        keep_mutex(mutex);
        free(args);
        return status;
    }
    rc = pthread_mutex_destroy(mutex);
    if (rc != 0) {
        printf_td(primary, source, __LINE__, 0, "pthread_mutex_destroy() failed. return code=%d\n",
                  rc);
        exit(2);
    }
    free(mutex);
    free(args);
    return status;
}

} // namespace

int thread_main(ArgParam *primary, MQHCONN connection, ArgParam *secondary, ModeFunction mode,
                PairedModeFunction paired)
{
    return run_group("thread_main", primary->threadCount, primary, connection, secondary, mode,
                     paired, thread_body_shared, 1);
}

int thread_main_i(ArgParam *primary, ArgParam *secondary, ModeFunction mode,
                  PairedModeFunction paired)
{
    return run_group("thread_main_i", primary->connThreadCount, primary, 0, secondary, mode,
                     paired, thread_body_own_connection, 0);
}

void dsp_tid(const ArgParam *p)
{
    if (p->threadCount != 0 || p->connThreadCount != 0)
        printf("tid=%d ", p->threadNo);
}
