// The rate of 1 KB messages through a message channel, and of the same put/get traffic on one
// queue manager as its reference, each printed as one line "NAME RATE" (or "NAME error WHY"):
//   bench_channel --put-qm=QM1 --put-q=Q --get-qm=QM2 --get-q=Q --count=N --persistent=0|1
//                 --batch=B --name=NAME
// One thread puts N messages to the put queue of the put queue manager (persistent ones under
// syncpoint, committed every B), another gets N from the get queue of the get queue manager
// (likewise), both connected before the clock starts. With the same queue manager and queue
// for both ends that is the queue-to-queue reference; with a remote queue on the first and
// its target queue on the second, every message crosses the channel between them. The rate is
// messages a second from the first put to the last get.
#include "bench/bench_mqi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ChConfig {
    std::string putQm, putQ, getQm, getQ, name = "channel";
    long count = 10000, batch = 50;
    int persistent = 0;
};

int parse(int argc, char** argv, ChConfig* c)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        size_t eq = a.find('=');
        if (a.rfind("--", 0) != 0 || eq == std::string::npos) return 1;
        std::string k = a.substr(2, eq - 2), v = a.substr(eq + 1);
        if (k == "put-qm") c->putQm = v;
        else if (k == "put-q") c->putQ = v;
        else if (k == "get-qm") c->getQm = v;
        else if (k == "get-q") c->getQ = v;
        else if (k == "name") c->name = v;
        else if (k == "count") c->count = atol(v.c_str());
        else if (k == "batch") c->batch = atol(v.c_str());
        else if (k == "persistent") c->persistent = atoi(v.c_str());
        else return 1;
    }
    return c->putQm.empty() || c->putQ.empty() || c->getQm.empty() || c->getQ.empty() || c->count < 1 ||
           c->batch < 1;
}

// Puts or gets cfg.count messages; *failure is set to the first reason that went wrong.
void run_end(const ChConfig& cfg, int put, std::atomic<int>* ready, std::atomic<int>* go, std::atomic<MQLONG>* failure)
{
    BenchConn bc;
    MQHOBJ ho = MQHO_UNUSABLE_HOBJ;
    MQLONG reason = MQRC_NONE;
    if (bench_connect(put ? cfg.putQm : cfg.getQm, "", "", &bc) != 0)
        reason = bc.reason;
    else
        ho = bench_open(bc.hconn, put ? cfg.putQ : cfg.getQ,
                        (put ? MQOO_OUTPUT : MQOO_INPUT_SHARED) | MQOO_FAIL_IF_QUIESCING, &reason);
    ++*ready;
    while (!go->load()) std::this_thread::yield();
    static const std::vector<char> body(1024, 'c');
    std::vector<char> buf(2048);
    MQLONG sync = cfg.persistent ? (put ? MQPMO_SYNCPOINT : MQGMO_SYNCPOINT) : (put ? MQPMO_NO_SYNCPOINT
                                                                                       : MQGMO_NO_SYNCPOINT);
    MQLONG cc = 0;
    for (long i = 0; i < cfg.count && reason == MQRC_NONE && failure->load() == MQRC_NONE; i++) {
        MQMD md = {MQMD_DEFAULT};
        if (put) {
            MQPMO pmo = {MQPMO_DEFAULT};
            pmo.Options = sync | MQPMO_FAIL_IF_QUIESCING;
            md.Persistence = cfg.persistent ? MQPER_PERSISTENT : MQPER_NOT_PERSISTENT;
            memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
            MQPUT(bc.hconn, ho, &md, &pmo, static_cast<MQLONG>(body.size()), const_cast<char*>(body.data()), &cc,
                  &reason);
        } else {
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Options = sync | MQGMO_WAIT | MQGMO_FAIL_IF_QUIESCING;
            gmo.WaitInterval = 60000;  // a channel that stops delivering ends the run
            MQLONG len = 0;
            MQGET(bc.hconn, ho, &md, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &reason);
        }
        if (reason == MQRC_NONE && cfg.persistent && ((i + 1) % cfg.batch == 0 || i + 1 == cfg.count))
            MQCMIT(bc.hconn, &cc, &reason);
    }
    if (reason != MQRC_NONE) {
        MQLONG expected = MQRC_NONE;
        failure->compare_exchange_strong(expected, reason);
    }
    if (ho != MQHO_UNUSABLE_HOBJ) MQCLOSE(bc.hconn, &ho, MQCO_NONE, &cc, &reason);
    if (bc.hconn != MQHC_UNUSABLE_HCONN) MQDISC(&bc.hconn, &cc, &reason);
}

}  // namespace

int main(int argc, char** argv)
{
    ChConfig cfg;
    if (parse(argc, argv, &cfg) != 0) {
        fprintf(stderr, "usage: bench_channel --put-qm=QM --put-q=Q --get-qm=QM --get-q=Q [--count=N] "
                        "[--persistent=0|1] [--batch=B] [--name=NAME]\n");
        return 2;
    }
    std::atomic<int> ready{0}, go{0};
    std::atomic<MQLONG> failure{MQRC_NONE};
    std::thread getter(run_end, std::cref(cfg), 0, &ready, &go, &failure);
    std::thread putter(run_end, std::cref(cfg), 1, &ready, &go, &failure);
    while (ready.load() < 2) std::this_thread::yield();
    auto t0 = std::chrono::steady_clock::now();
    go = 1;
    putter.join();
    getter.join();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (failure.load() != MQRC_NONE) {
        printf("%s error reason %d\n", cfg.name.c_str(), static_cast<int>(failure.load()));
        return 1;
    }
    printf("%s %.1f\n", cfg.name.c_str(), s > 0 ? static_cast<double>(cfg.count) / s : 0.0);
    return 0;
}
