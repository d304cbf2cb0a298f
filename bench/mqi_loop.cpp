// The reference the tool is measured against: the shortest MQPUT/MQGET loops a program can
// write on the same MQI library, on one connection and one open queue.
//   bench_mqi_loop --qm=QMGR --q=QUEUE [--count=N] [--pcount=N] [--size=BYTES]
//                  [--conn=HOST(PORT) [--channel=NAME]] [Google Benchmark flags]
// Each benchmark runs a fixed number of iterations, so that every put is followed by the get
// of the same message: non-persistent puts and gets outside syncpoint (--count each), then
// persistent puts and gets under syncpoint with a commit after every message and after every
// 100 messages (--pcount each). With --conn the connection is a client connection; when the
// library does not really reach the queue manager over TCP the program says so and exits 3.
#include "bench/bench_mqi.h"
#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct LoopConfig {
    std::string qm;
    std::string q;
    std::string connName;
    std::string channel = "SYSTEM.DEF.SVRCONN";
    long count = 100000;
    long pcount = 2000;
    long size = 1024;
};

struct LoopCtx {
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    std::vector<MQBYTE> data;
    std::vector<MQBYTE> buffer;
};

// Puts state.iterations() messages; commitEvery > 0 puts under syncpoint and commits after
// every commitEvery messages and at the end.
static void lp_put(benchmark::State& state, LoopCtx* ctx, MQLONG persistence, long commitEvery)
{
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NEW_MSG_ID | MQPMO_FAIL_IF_QUIESCING |
                  (commitEvery > 0 ? MQPMO_SYNCPOINT : MQPMO_NO_SYNCPOINT);
    long done = 0;
    MQLONG cc = MQCC_OK, reason = MQRC_NONE;
    for (auto _ : state) {
        MQMD md = {MQMD_DEFAULT};
        md.Persistence = persistence;
        memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
        MQPUT(ctx->hconn, ctx->hobj, &md, &pmo, static_cast<MQLONG>(ctx->data.size()), ctx->data.data(), &cc,
              &reason);
        if (cc != MQCC_OK)
            break;
        ++done;
        if (commitEvery > 0 && done % commitEvery == 0) {
            MQCMIT(ctx->hconn, &cc, &reason);
            if (cc != MQCC_OK)
                break;
        }
    }
    if (cc == MQCC_OK && commitEvery > 0 && done % commitEvery != 0)
        MQCMIT(ctx->hconn, &cc, &reason);
    if (cc != MQCC_OK) {
        std::string why = "MQPUT/MQCMIT reason " + std::to_string(reason) + " after " + std::to_string(done);
        state.SkipWithError(why.c_str());
    }
    state.SetItemsProcessed(done);
}

// Gets state.iterations() messages, each into a buffer of the message size; commitEvery as
// for lp_put.
static void lp_get(benchmark::State& state, LoopCtx* ctx, long commitEvery)
{
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_NO_WAIT | MQGMO_FAIL_IF_QUIESCING |
                  (commitEvery > 0 ? MQGMO_SYNCPOINT : MQGMO_NO_SYNCPOINT);
    long done = 0;
    MQLONG cc = MQCC_OK, reason = MQRC_NONE;
    for (auto _ : state) {
        MQMD md = {MQMD_DEFAULT};
        MQLONG length = 0;
        MQGET(ctx->hconn, ctx->hobj, &md, &gmo, static_cast<MQLONG>(ctx->buffer.size()), ctx->buffer.data(),
              &length, &cc, &reason);
        if (cc != MQCC_OK)
            break;
        ++done;
        if (commitEvery > 0 && done % commitEvery == 0) {
            MQCMIT(ctx->hconn, &cc, &reason);
            if (cc != MQCC_OK)
                break;
        }
    }
    if (cc == MQCC_OK && commitEvery > 0 && done % commitEvery != 0)
        MQCMIT(ctx->hconn, &cc, &reason);
    if (cc != MQCC_OK) {
        std::string why = "MQGET/MQCMIT reason " + std::to_string(reason) + " after " + std::to_string(done);
        state.SkipWithError(why.c_str());
    }
    state.SetItemsProcessed(done);
}

// Reads one "--name=value" argument into *out. Returns 1 when arg is that option.
static int lp_opt(const char* arg, const char* name, std::string* out)
{
    size_t n = strlen(name);
    if (strncmp(arg, name, n) != 0 || arg[n] != '=')
        return 0;
    *out = arg + n + 1;
    return 1;
}

// Reads a positive decimal count. Returns 0 and sets *value, or 1 when the text is not one.
static int lp_count(const std::string& text, long* value)
{
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v <= 0 || v > 100000000)
        return 1;
    *value = v;
    return 0;
}

// Parses the program's own arguments. Returns 0, or 2 after printing the problem.
static int lp_parse(int argc, char** argv, LoopConfig* cfg)
{
    for (int i = 1; i < argc; ++i) {
        std::string v;
        int bad = 0;
        if (lp_opt(argv[i], "--qm", &cfg->qm) || lp_opt(argv[i], "--q", &cfg->q) ||
            lp_opt(argv[i], "--conn", &cfg->connName) || lp_opt(argv[i], "--channel", &cfg->channel))
            continue;
        if (lp_opt(argv[i], "--count", &v))
            bad = lp_count(v, &cfg->count);
        else if (lp_opt(argv[i], "--pcount", &v))
            bad = lp_count(v, &cfg->pcount);
        else if (lp_opt(argv[i], "--size", &v))
            bad = lp_count(v, &cfg->size) || cfg->size > 4 * 1024 * 1024;
        else
            bad = 1;
        if (bad) {
            fprintf(stderr, "bench_mqi_loop: bad argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    if (cfg->qm.empty() || cfg->q.empty()) {
        fprintf(stderr, "bench_mqi_loop: --qm and --q are required\n");
        return 2;
    }
    return 0;
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    LoopConfig cfg;
    if (int rc = lp_parse(argc, argv, &cfg); rc != 0)
        return rc;

    LoopCtx ctx;
    ctx.data.assign(static_cast<size_t>(cfg.size), 'm');
    ctx.buffer.assign(static_cast<size_t>(cfg.size), 0);
    BenchConn conn;
    if (bench_connect(cfg.qm, cfg.connName, cfg.channel, &conn) != 0) {
        printf("connect error MQCONN(X) reason %d\n", static_cast<int>(conn.reason));
        return 1;
    }
    if (!cfg.connName.empty() && !bench_holds_tcp_socket()) {
        printf("connect unavailable the client connection does not use TCP\n");
        return 3;
    }
    ctx.hconn = conn.hconn;
    MQLONG reason = MQRC_NONE;
    ctx.hobj = bench_open(ctx.hconn, cfg.q, MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_FAIL_IF_QUIESCING, &reason);
    if (ctx.hobj == MQHO_UNUSABLE_HOBJ) {
        printf("open error MQOPEN reason %d\n", static_cast<int>(reason));
        return 1;
    }

    struct Row {
        const char* name;
        MQLONG persistence; // put rows only
        long commitEvery;
        int isGet;
        long iterations;
    };
    const Row rows[] = {
        {"put_np", MQPER_NOT_PERSISTENT, 0, 0, cfg.count},
        {"get_np", 0, 0, 1, cfg.count},
        {"put_p_commit1", MQPER_PERSISTENT, 1, 0, cfg.pcount},
        {"get_p_commit1", 0, 1, 1, cfg.pcount},
        {"put_p_commit100", MQPER_PERSISTENT, 100, 0, cfg.pcount},
        {"get_p_commit100", 0, 100, 1, cfg.pcount},
        {nullptr, 0, 0, 0, 0},
    };
    for (const Row* r = rows; r->name != nullptr; ++r) {
        benchmark::internal::Benchmark* b;
        if (r->isGet)
            b = benchmark::RegisterBenchmark(r->name, lp_get, &ctx, r->commitEvery);
        else
            b = benchmark::RegisterBenchmark(r->name, lp_put, &ctx, r->persistence, r->commitEvery);
        b->Iterations(r->iterations)->UseRealTime();
    }
    int rc = bench_run_and_report();

    MQLONG cc;
    MQCLOSE(ctx.hconn, &ctx.hobj, MQCO_NONE, &cc, &reason);
    MQDISC(&ctx.hconn, &cc, &reason);
    return rc;
}
