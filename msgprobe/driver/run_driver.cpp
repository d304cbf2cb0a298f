// The run driver: the passes of a run (-c), and in each the parse, the queue-manager list,
// the connections (with -cr retries and -ca skips), the callback registration, the opens the
// mode needs, the start file, the mode's run (directly or in worker threads), the end of a
// shared unit of work, the closes and disconnects, and finally the elapsed time.
//
// Only the passes left, the retries left, the retrying flag, the status and the start time
// carry over from one pass to the next; everything else is parsed and built afresh.
#include "msgprobe/driver/run_driver.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "common/console.h"
#include "common/timing.h"
#include "msgprobe/driver/block_reconcile.h"
#include "msgprobe/params/modes.h"
#include "msgprobe/driver/parse_result.h"
#include "msgprobe/driver/qmgr_list.h"
#include "msgprobe/driver/start_file.h"
#include "msgprobe/driver/threads.h"
#include "msgprobe/driver/tns_hooks.h"
#include "msgprobe/mqi/mqi_calls.h"

namespace {

// The per-queue-manager lists of one pass, in -qm order.
struct PassLists {
    QmgrList qmgrs;                  // the working copy of -qm and its names
    std::vector<ArgParam> primary;   // a copy of P per queue manager
    std::vector<ArgParam> secondary; // a copy of S per queue manager
    std::vector<MQHCONN> hconn;      // the connection of each queue manager
};

// The lists of passes that left a connection open with a callback registered on one of
// their blocks: IBM MQ may still call back with that block, so they live until the end.
std::vector<std::unique_ptr<PassLists>> retainedLists;

// The state that carries over from pass to pass.
struct RunState {
    int passesLeft;
    int passesSet;
    int retriesLeft;
    int retriesSet;
    int retrying;
    int status;
};

// Reports a failed allocation of the lists and ends the process with 1.
[[noreturn]] void lists_alloc_failed(size_t size)
{
    int err = ENOMEM;
    perrinfo("malloc()", err);
    printf_d("main", __LINE__, err, "malloc() failed. size=%d\n", static_cast<int>(size));
    exit(1);
}

// Tells whether a unit of work ends with a commit: the status is a success (at most 0, or 2
// for an emptied queue) and -b is not given. Returns 1 for commit, 0 for back-out.
int commits(int status, const ArgParam *p)
{
    return (status <= 0 || status == 2) && p->forceBackout == 0 ? 1 : 0;
}

// Tells whether the queue-to-queue target is a reply-to queue ("*..."), opened by the mode.
int target_is_reply_queue(const ArgParam *p)
{
    return p->outputQueue != nullptr && p->outputQueue[0] == '*' ? 1 : 0;
}

// Opens the queues the mode needs on connection hconn into the handles of the entries.
// Returns 0, or the first non-zero result of an open.
int open_queues(MQHCONN hconn, ArgParam *pri, ArgParam *sec, ModeFunction mode,
                PairedModeFunction paired)
{
    int rc = 0;
    if (paired == Queue2Queue) {
        if ((rc = MQSeriesQOpenForInput(hconn, &pri->getHobj, pri)) != 0)
            return rc;
        sec->queueName = pri->outputQueue;
        if (!target_is_reply_queue(pri))
            rc = MQSeriesQOpenForOutput(hconn, &sec->putHobj, sec);
        return rc;
    }
    if (paired == SendReceive) {
        sec->queueName = pri->inputQueue;
        if ((rc = MQSeriesQOpenForInput(hconn, &sec->getHobj, sec)) != 0)
            return rc;
        return MQSeriesQOpenForOutput(hconn, &pri->putHobj, pri);
    }
    if (paired == nullptr && mode == CallMQSET)
        return MQSeriesQOpen(hconn, &pri->attrHobj, pri, MQOO_SET);
    if (paired == nullptr && mode == CallMQINQ)
        return MQSeriesQOpen(hconn, &pri->attrHobj, pri, MQOO_INQUIRE);
    if (pri->inputQueue != nullptr && (rc = MQSeriesQOpenForInput(hconn, &pri->getHobj, pri)) != 0)
        return rc;
    if (pri->outputQueue != nullptr)
        rc = MQSeriesQOpenForOutput(hconn, &pri->putHobj, pri);
    return rc;
}

// Closes what open_queues opened. Each result replaces *status while it is 0.
void close_queues(MQHCONN hconn, ArgParam *pri, ArgParam *sec, ModeFunction mode,
                  PairedModeFunction paired, int *status)
{
    auto keep = [status](int rc) {
        if (*status == 0)
            *status = rc;
    };
    if (paired == Queue2Queue) {
        keep(MQSeriesQClose(hconn, &pri->getHobj, pri));
        if (!target_is_reply_queue(pri))
            keep(MQSeriesQClose(hconn, &sec->putHobj, sec));
    } else if (paired == SendReceive) {
        keep(MQSeriesQClose(hconn, &pri->putHobj, pri));
        keep(MQSeriesQClose(hconn, &sec->getHobj, sec));
    } else if (mode == CallMQSET || mode == CallMQINQ) {
        keep(MQSeriesQClose(hconn, &pri->attrHobj, pri));
    } else {
        if (pri->inputQueue != nullptr)
            keep(MQSeriesQClose(hconn, &pri->getHobj, pri));
        if (pri->outputQueue != nullptr)
            keep(MQSeriesQClose(hconn, &pri->putHobj, pri));
    }
}

// Ends the global unit of work of the NonStop hooks by the last status.
void end_global_uow(ArgParam *P, int status)
{
    int rc = commits(status, P) ? TNSEndTransaction(P) : TNSAbortTransaction(P);
    if (rc != 0)
        exit(1);
}

// Builds the pass's lists for the names of lists->qmgrs: one copy of P and of S per queue
// manager, each with its own name, and a zero connection handle.
void build_lists(PassLists *lists, const ArgParam *P, const ArgParam *S)
{
    size_t n = lists->qmgrs.names.size();
    try {
        lists->primary.assign(n, *P);
        lists->secondary.assign(n, *S);
        lists->hconn.assign(n, 0);
    } catch (const std::bad_alloc &) {
        lists_alloc_failed(n * (2 * sizeof(ArgParam) + sizeof(MQHCONN)));
    }
    for (size_t i = 0; i < n; i++) {
        lists->primary[i].qmgrName = lists->qmgrs.names[i];
        lists->secondary[i].qmgrName = lists->qmgrs.names[i];
    }
}

// Runs one pass on the parsed blocks P and S. Returns when the pass is over.
void run_pass(RunState *rs, ArgParam *P, ArgParam *S, ModeFunction mode,
              PairedModeFunction paired)
{
    std::unique_ptr<PassLists> lists;
    try {
        lists = std::make_unique<PassLists>();
    } catch (const std::bad_alloc &) {
        lists_alloc_failed(sizeof(PassLists));
    }
    if (qmgr_list_split(P->qmgrName, &lists->qmgrs) != 0)
        lists_alloc_failed(sizeof(const char *) * (lists->qmgrs.names.size() + 1));

    if (!rs->passesSet) {
        rs->passesLeft = P->connLoopCount;
        rs->passesSet = 1;
    }
    if (!rs->retriesSet) {
        rs->retriesLeft = P->connRetry;
        rs->retriesSet = 1;
    }
    reconcile_blocks(P, S);

    if (lists->qmgrs.names.empty()) {
        fprintf(stderr, "Invalid queue manager name: %s\n", P->qmgrName != nullptr ? P->qmgrName : "");
        exit(1);
    }
    build_lists(lists.get(), P, S);
    size_t count = lists->qmgrs.names.size();

    if (P->connThreadCount != 0) {
        if (P->globalUowMode == 1 && P->syncpoint && TNSBeginTransaction(P) != 0)
            exit(1);
        for (size_t i = 0; i < count; i++)
            rs->status = thread_main_i(&lists->primary[i], &lists->secondary[i], mode, paired);
        if (P->globalUowMode == 1 && P->syncpoint)
            end_global_uow(P, rs->status);
        return;
    }

    // Connect, register and open, queue manager by queue manager; n counts those completed.
    size_t n = 0;
    int callbackLeftOpen = 0;
    for (size_t i = 0; i < count; i++) {
        ArgParam *pri = &lists->primary[i];
        ArgParam *sec = &lists->secondary[i];
        const char *name = lists->qmgrs.names[i];
        int rc = pri->useConnX ? MQSeriesConnX(&lists->hconn[i], pri)
                               : MQSeriesConn(&lists->hconn[i], pri);
        rs->retrying = 0;
        rs->status = rc;
        if (rc != 0) {
            fprintf(stderr, "!!! Queue Manager Connect Fail %s !!!\n", name);
            if (rc == MQI_CALL_FAILED && rs->retriesLeft != 0) {
                rs->retrying = 1;
                if (rs->retriesLeft != INT_MIN)
                    rs->retriesLeft--;
                if (rs->passesLeft != INT_MAX)
                    rs->passesLeft++;
                sleep_millisecond(P, P->waitMs);
                break;
            }
            if (rc == MQI_CALL_FAILED && P->continueOnFail)
                break;
            exit(1);
        }
        if (pri->cbd.CallbackFunction != nullptr) {
            rs->status = MQSeriesCB(lists->hconn[i], pri);
            if (rs->status != 0) {
                fprintf(stderr, "!!! Callback fuction Resistration Fail %s !!!\n", name);
                // Under -ca the pass is given up as after a failed connection: the connection
                // stays open and nothing of this pass is run.
                if (rs->status == MQI_CALL_FAILED && P->continueOnFail)
                    break;
                exit(1);
            }
            if (pri->skipDisc)
                callbackLeftOpen = 1;
        }
        if (open_queues(lists->hconn[i], pri, sec, mode, paired) != 0)
            exit(1);
        n = i + 1;
    }

    if (rs->status == MQI_CALL_FAILED && P->continueOnFail) {
        // Connections made earlier in this pass stay open, possibly with a callback.
        for (size_t i = 0; i < count; i++) {
            if (lists->primary[i].cbd.CallbackArea != nullptr)
                callbackLeftOpen = 1;
        }
    } else {
        wait_for_start_file(P->syncStartFile);
        if (P->globalUowMode == 1 && P->syncpoint && TNSBeginTransaction(P) != 0)
            exit(1);
        for (size_t i = 0; i < n; i++) {
            ArgParam *pri = &lists->primary[i];
            ArgParam *sec = &lists->secondary[i];
            MQHCONN hconn = lists->hconn[i];
            if (pri->threadCount != 0)
                rs->status = thread_main(pri, hconn, sec, mode, paired);
            else if (paired != nullptr)
                rs->status = paired(pri, hconn, sec);
            else
                rs->status = mode(pri, hconn);
            if (P->globalUowMode == 0 && P->syncpoint && P->threadCount != 0) {
                int rc = commits(rs->status, P) ? MQSeriesCommit(hconn, pri)
                                                : MQSeriesBack(hconn, pri);
                if (rc != 0)
                    exit(1);
            }
        }
        if (P->globalUowMode == 1 && P->syncpoint)
            end_global_uow(P, rs->status);
        for (size_t i = 0; i < n; i++) {
            ArgParam *pri = &lists->primary[i];
            close_queues(lists->hconn[i], pri, &lists->secondary[i], mode, paired, &rs->status);
            int rc = MQSeriesDisconn(&lists->hconn[i], pri);
            if (rs->status == 0)
                rs->status = rc;
            if (rc != 0 && pri->cbd.CallbackArea != nullptr)
                callbackLeftOpen = 1;
        }
    }
    if (callbackLeftOpen) {
        try {
            retainedLists.push_back(std::move(lists));
        } catch (const std::bad_alloc &) {
            lists.release();  // kept alive by leaking: a callback may still use it
        }
    }
}

} // namespace

int RunDriver(int argc, char **argv, const struct timespec *start, ArgParam *primary,
              ArgParam *secondary, ModeFunction mode, PairedModeFunction paired)
{
    RunState rs{};
    ArgParam *P = primary;
    ArgParam *S = secondary;
    for (int pass = 0;; pass++) {
        if (pass > 0) {
            if (P->connLoopCount > 1 && !rs.retrying)
                sleep_millisecond(P, P->waitMs);
            *P = ARGPARAM_TEMPLATE;
            *S = ARGPARAM_TEMPLATE;
            paired = nullptr;
            ParseResult result = GetArgParam(argc, argv, P, S, &paired);
            if (parse_result_ends_run(&result))
                exit(1);
            mode = result.mode;
        }
        run_pass(&rs, P, S, mode, paired);

        // A count that started negative never reaches 0: the passes go on until stopped.
        if (rs.passesLeft != INT_MIN)
            rs.passesLeft--;
        if (rs.passesLeft == 0) {
            struct timespec end {};
            clock_gettime(CLOCK_REALTIME, &end);
            FILE *stream = (P->outputStyle == 1 || S->outputStyle == 1) ? stderr : stdout;
            timeDiff(stream, start->tv_sec, start->tv_nsec, end.tv_sec, end.tv_nsec);
            return rs.status;
        }
    }
}
