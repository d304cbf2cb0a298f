// Figures of many connections at once and of deep queues, on the same MQI library the tools
// link, each printed as one line "NAME RATE" (or "NAME error WHY"):
//   bench_mqi_mt --qm=QMGR --mode=commit --q=QUEUE --conns=N --count=TOTAL
//       N threads on their own connections put TOTAL persistent messages between them, each
//       put under syncpoint and committed at once (NAME commit_N).
//   bench_mqi_mt --qm=QMGR --mode=put --q=QUEUE --conns=N --count=TOTAL [--queues=Q]
//       the same with 1 KB non-persistent messages outside syncpoint (NAME put_N): the bare
//       loop of N threads with their own connections. With --queues=Q thread i puts to
//       QUEUE.(i mod Q) instead (NAME put_N_qQ): the same work spread over Q queues.
//   bench_mqi_mt --qm=QMGR --mode=expiry --q=QUEUE --q2=QUEUE2 --depth=D --count=K
//       fills the empty QUEUE with D messages without an expiry and the empty QUEUE2 with D
//       messages that expire in ten hours, then times K gets from the head of each, every
//       message put back behind the others as it was (expiry_none, expiry_set). The two
//       alternate in batches of 500, so that a machine whose load changes during the run
//       weighs on both alike. Both queues are left empty.
//   bench_mqi_mt --qm=QMGR --mode=match --q=QUEUE --depth=D --count=K
//       fills the empty queue with D messages of distinct MsgId and CorrelId, then times K gets
//       by MsgId of the oldest messages (match_head), K by MsgId of the newest (match_tail)
//       and K by CorrelId of the newest (match_correl_tail), at depth D throughout (every got
//       message is put back behind the others); the queue is left holding D messages.
//   bench_mqi_mt --qm=QMGR --mode=reqrep --q=REQUESTQ --reply=REPLYQ --conns=N --count=TOTAL
//       [--responders=R] [--async]  N requesters each put a request and wait for its reply by
//       CorrelId, R responders (4) answer with the request's MsgId as CorrelId (NAME reqrep_N);
//       with --async requests and replies are put with MQPMO_ASYNC_RESPONSE (NAME
//       reqrep_async_N): no put waits for the queue manager.
// Rates are messages (or request/reply exchanges) a second over the wall-clock time of the
// timed part.
#include "bench/bench_mqi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

struct MtConfig {
    std::string qm, mode, q, reply, q2;
    long conns = 1, count = 1000, depth = 100000, responders = 4, queues = 0;
    MQLONG putResponse = 0;  // MQPMO_ASYNC_RESPONSE with --async
};

using MtClock = std::chrono::steady_clock;

static double mt_seconds(MtClock::time_point since)
{
    return std::chrono::duration<double>(MtClock::now() - since).count();
}

// Puts one message of size bytes (at most 1024); md carries the ids to use (or gets new
// ones). Returns the reason.
static MQLONG mt_put(MQHCONN hc, MQHOBJ ho, MQMD* md, MQLONG options, MQLONG size = 100)
{
    static const std::vector<char> body(1024, 'm');
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = options | MQPMO_FAIL_IF_QUIESCING;
    MQLONG cc, reason;
    memcpy(md->Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    MQPUT(hc, ho, md, &pmo, size < 1024 ? size : 1024, const_cast<char*>(body.data()), &cc, &reason);
    return reason;
}

// Gets one message into md (whose MsgId/CorrelId are matched as matchOptions say). Returns the
// reason.
static MQLONG mt_get(MQHCONN hc, MQHOBJ ho, MQMD* md, MQLONG options, MQLONG matchOptions, MQLONG waitMs)
{
    char buf[256];
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.Options = options | MQGMO_FAIL_IF_QUIESCING | MQGMO_ACCEPT_TRUNCATED_MSG;
    gmo.MatchOptions = matchOptions;
    gmo.WaitInterval = waitMs;
    MQLONG cc, reason, len = 0;
    MQGET(hc, ho, md, &gmo, sizeof buf, buf, &len, &cc, &reason);
    return reason == MQRC_TRUNCATED_MSG_ACCEPTED ? MQRC_NONE : reason;
}

// One thread's connection and open queues.
struct MtConn {
    MQHCONN hc = MQHC_UNUSABLE_HCONN;
    MQHOBJ a = MQHO_UNUSABLE_HOBJ, b = MQHO_UNUSABLE_HOBJ;
    MQLONG reason = MQRC_NONE;
};

static int mt_open(const MtConfig& cfg, const std::string& qa, MQLONG oa, const std::string& qb, MQLONG ob,
                   MtConn* c)
{
    BenchConn bc;
    if (bench_connect(cfg.qm, "", "", &bc) != 0) {
        c->reason = bc.reason;
        return 1;
    }
    c->hc = bc.hconn;
    c->a = bench_open(c->hc, qa, oa | MQOO_FAIL_IF_QUIESCING, &c->reason);
    if (c->a == MQHO_UNUSABLE_HOBJ) return 1;
    if (!qb.empty()) {
        c->b = bench_open(c->hc, qb, ob | MQOO_FAIL_IF_QUIESCING, &c->reason);
        if (c->b == MQHO_UNUSABLE_HOBJ) return 1;
    }
    return 0;
}

static void mt_close(MtConn* c)
{
    MQLONG cc, reason;
    if (c->a != MQHO_UNUSABLE_HOBJ) MQCLOSE(c->hc, &c->a, MQCO_NONE, &cc, &reason);
    if (c->b != MQHO_UNUSABLE_HOBJ) MQCLOSE(c->hc, &c->b, MQCO_NONE, &cc, &reason);
    if (c->hc != MQHC_UNUSABLE_HCONN) MQDISC(&c->hc, &cc, &reason);
}

// Runs n threads of fn(index, &failure reason) and prints the rate of total units over their
// wall-clock time as figure name. Every thread connects before the clock starts.
template <typename Fn>
static int mt_threads(const char* name, long n, long total, Fn fn)
{
    std::atomic<long> ready{0};
    std::atomic<int> go{0};
    std::atomic<MQLONG> failure{MQRC_NONE};
    std::vector<std::thread> ts;
    for (long i = 0; i < n; ++i)
        ts.emplace_back([&, i] {
            fn(i, &ready, &go, &failure);
        });
    while (ready.load() < n) std::this_thread::yield();
    auto t0 = MtClock::now();
    go = 1;
    for (auto& t : ts) t.join();
    double s = mt_seconds(t0);
    if (failure.load() != MQRC_NONE) {
        printf("%s error reason %d\n", name, static_cast<int>(failure.load()));
        return 1;
    }
    printf("%s %.1f\n", name, s > 0 ? static_cast<double>(total) / s : 0.0);
    return 0;
}

static int mt_commit(const MtConfig& cfg)
{
    int persistent = cfg.mode == "commit";
    std::string name = (persistent ? "commit_" : "put_") + std::to_string(cfg.conns);
    if (cfg.queues > 0) name += "_q" + std::to_string(cfg.queues);
    long per = cfg.count / cfg.conns;
    return mt_threads(name.c_str(), cfg.conns, per * cfg.conns,
                      [&](long index, std::atomic<long>* ready, std::atomic<int>* go, std::atomic<MQLONG>* failure) {
        MtConn c;
        std::string qname = cfg.queues > 0 ? cfg.q + "." + std::to_string(index % cfg.queues) : cfg.q;
        int bad = mt_open(cfg, qname, MQOO_OUTPUT, "", 0, &c);
        ++*ready;
        while (!go->load()) std::this_thread::yield();
        MQLONG r = bad ? c.reason : MQRC_NONE;
        for (long i = 0; i < per && r == MQRC_NONE; ++i) {
            MQMD md = {MQMD_DEFAULT};
            if (!persistent) {
                r = mt_put(c.hc, c.a, &md, MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID, 1024);
                continue;
            }
            md.Persistence = MQPER_PERSISTENT;
            r = mt_put(c.hc, c.a, &md, MQPMO_SYNCPOINT | MQPMO_NEW_MSG_ID);
            MQLONG cc;
            if (r == MQRC_NONE) MQCMIT(c.hc, &cc, &r);
        }
        if (r != MQRC_NONE) failure->store(r);
        mt_close(&c);
    });
}

// Times count gets of ids[from], ids[from+step], ... matched by MsgId or CorrelId; each got
// message is put back with the same ids (it goes behind all others).
static int mt_match_run(const char* name, MtConn* c, std::vector<MQMD>* mds, long from, long step, long count,
                        MQLONG matchOption)
{
    auto t0 = MtClock::now();
    for (long i = 0, at = from; i < count; ++i, at += step) {
        MQMD md = (*mds)[static_cast<size_t>(at)];
        md.Version = MQMD_VERSION_2;
        MQLONG r = mt_get(c->hc, c->a, &md, MQGMO_NO_SYNCPOINT | MQGMO_NO_WAIT, matchOption, 0);
        if (r != MQRC_NONE) {
            printf("%s error MQGET reason %d\n", name, static_cast<int>(r));
            return 1;
        }
        md = (*mds)[static_cast<size_t>(at)];
        r = mt_put(c->hc, c->a, &md, MQPMO_NO_SYNCPOINT);
        if (r != MQRC_NONE) {
            printf("%s error MQPUT reason %d\n", name, static_cast<int>(r));
            return 1;
        }
    }
    double s = mt_seconds(t0);
    // A get and a put per step: the rate counts the matching gets.
    printf("%s %.1f\n", name, s > 0 ? static_cast<double>(count) / s : 0.0);
    return 0;
}

static int mt_match(const MtConfig& cfg)
{
    MtConn c;
    if (mt_open(cfg, cfg.q, MQOO_OUTPUT | MQOO_INPUT_SHARED, "", 0, &c) != 0) {
        printf("match_head error open reason %d\n", static_cast<int>(c.reason));
        return 1;
    }
    std::vector<MQMD> mds(static_cast<size_t>(cfg.depth));
    for (long i = 0; i < cfg.depth; ++i) {
        MQMD& md = mds[static_cast<size_t>(i)];
        md = MQMD{MQMD_DEFAULT};
        char corr[32];
        snprintf(corr, sizeof corr, "corr%020ld", i);
        memcpy(md.CorrelId, corr, sizeof md.CorrelId);
        MQLONG r = mt_put(c.hc, c.a, &md, MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID);
        if (r != MQRC_NONE) {
            printf("match_head error filling the queue: MQPUT reason %d\n", static_cast<int>(r));
            mt_close(&c);
            return 1;
        }
    }
    long k = cfg.count < cfg.depth / 3 ? cfg.count : cfg.depth / 3;
    // The oldest k messages, each put back at the tail; then the newest k of those still in
    // their first place, walking from the tail towards the head.
    int rc = mt_match_run("match_head", &c, &mds, 0, 1, k, MQMO_MATCH_MSG_ID);
    if (rc == 0) rc = mt_match_run("match_tail", &c, &mds, cfg.depth - 1, -1, k, MQMO_MATCH_MSG_ID);
    if (rc == 0)
        rc = mt_match_run("match_correl_tail", &c, &mds, cfg.depth - 1 - k, -1, k, MQMO_MATCH_CORREL_ID);
    mt_close(&c);
    return rc;
}

// One queue of the expiry figure: its connection, the expiry its messages carry (tenths of a
// second, or MQEI_UNLIMITED) and the time its gets took.
struct MtExpiryQ {
    MtConn c;
    MQLONG expiry = MQEI_UNLIMITED;
    double seconds = 0;
};

static MQLONG mt_expiry_put(MtExpiryQ* e)
{
    MQMD md = {MQMD_DEFAULT};
    md.Expiry = e->expiry;
    return mt_put(e->c.hc, e->c.a, &md, MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID);
}

// Times n gets from the head of e's queue, each message put back. Returns the failed reason.
static MQLONG mt_expiry_batch(MtExpiryQ* e, long n)
{
    auto t0 = MtClock::now();
    for (long i = 0; i < n; ++i) {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        MQLONG r = mt_get(e->c.hc, e->c.a, &md, MQGMO_NO_SYNCPOINT | MQGMO_NO_WAIT, 0, 0);
        if (r == MQRC_NONE) r = mt_expiry_put(e);
        if (r != MQRC_NONE) return r;
    }
    e->seconds += mt_seconds(t0);
    return MQRC_NONE;
}

static int mt_expiry(const MtConfig& cfg)
{
    MtExpiryQ qs[2];
    qs[1].expiry = 360000;
    const std::string names[2] = {cfg.q, cfg.q2};
    const char* figures[2] = {"expiry_none", "expiry_set"};
    MQLONG r = MQRC_NONE;
    for (int k = 0; k < 2 && r == MQRC_NONE; ++k) {
        if (mt_open(cfg, names[k], MQOO_OUTPUT | MQOO_INPUT_SHARED, "", 0, &qs[k].c) != 0) r = qs[k].c.reason;
        for (long i = 0; i < cfg.depth && r == MQRC_NONE; ++i) r = mt_expiry_put(&qs[k]);
    }
    for (long done = 0; done < cfg.count && r == MQRC_NONE; done += 500) {
        long n = cfg.count - done < 500 ? cfg.count - done : 500;
        r = mt_expiry_batch(&qs[0], n);
        if (r == MQRC_NONE) r = mt_expiry_batch(&qs[1], n);
    }
    for (auto& e : qs) {
        for (;;) {
            MQMD md = {MQMD_DEFAULT};
            if (e.c.hc == MQHC_UNUSABLE_HCONN ||
                mt_get(e.c.hc, e.c.a, &md, MQGMO_NO_SYNCPOINT | MQGMO_NO_WAIT, 0, 0) != MQRC_NONE)
                break;
        }
        mt_close(&e.c);
    }
    for (int k = 0; k < 2; ++k) {
        if (r != MQRC_NONE)
            printf("%s error reason %d\n", figures[k], static_cast<int>(r));
        else
            printf("%s %.1f\n", figures[k], qs[k].seconds > 0 ? static_cast<double>(cfg.count) / qs[k].seconds : 0.0);
    }
    return r == MQRC_NONE ? 0 : 1;
}

static int mt_reqrep(const MtConfig& cfg)
{
    std::string name = (cfg.putResponse ? "reqrep_async_" : "reqrep_") + std::to_string(cfg.conns);
    long per = cfg.count / cfg.conns;
    long total = per * cfg.conns;
    std::atomic<long> answered{0};
    std::atomic<int> stop{0};
    // Responders run for the whole exchange and end once every request is answered.
    std::vector<std::thread> responders;
    std::atomic<long> respReady{0};
    std::atomic<MQLONG> respFailure{MQRC_NONE};
    for (long i = 0; i < cfg.responders; ++i)
        responders.emplace_back([&] {
            MtConn c;
            int bad = mt_open(cfg, cfg.q, MQOO_INPUT_SHARED, cfg.reply, MQOO_OUTPUT, &c);
            ++respReady;
            MQLONG r = bad ? c.reason : MQRC_NONE;
            while (r == MQRC_NONE && !stop.load()) {
                MQMD md = {MQMD_DEFAULT};
                r = mt_get(c.hc, c.a, &md, MQGMO_NO_SYNCPOINT | MQGMO_WAIT, 0, 200);
                if (r == MQRC_NO_MSG_AVAILABLE) {
                    r = MQRC_NONE;
                    continue;
                }
                if (r != MQRC_NONE) break;
                MQMD reply = {MQMD_DEFAULT};
                memcpy(reply.CorrelId, md.MsgId, sizeof reply.CorrelId);
                reply.MsgType = MQMT_REPLY;
                r = mt_put(c.hc, c.b, &reply, MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID | cfg.putResponse);
                ++answered;
            }
            if (r != MQRC_NONE) respFailure.store(r);
            mt_close(&c);
        });
    while (respReady.load() < cfg.responders) std::this_thread::yield();
    int rc = mt_threads(name.c_str(), cfg.conns, total,
                        [&](long, std::atomic<long>* ready, std::atomic<int>* go, std::atomic<MQLONG>* failure) {
        MtConn c;
        int bad = mt_open(cfg, cfg.q, MQOO_OUTPUT, cfg.reply, MQOO_INPUT_SHARED, &c);
        ++*ready;
        while (!go->load()) std::this_thread::yield();
        MQLONG r = bad ? c.reason : MQRC_NONE;
        for (long i = 0; i < per && r == MQRC_NONE; ++i) {
            MQMD md = {MQMD_DEFAULT};
            md.MsgType = MQMT_REQUEST;
            memset(md.ReplyToQ, 0, sizeof md.ReplyToQ);
            memcpy(md.ReplyToQ, cfg.reply.data(), cfg.reply.size() < sizeof md.ReplyToQ ? cfg.reply.size() : sizeof md.ReplyToQ);
            r = mt_put(c.hc, c.a, &md, MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID | cfg.putResponse);
            if (r != MQRC_NONE) break;
            MQMD rmd = {MQMD_DEFAULT};
            memcpy(rmd.CorrelId, md.MsgId, sizeof rmd.CorrelId);
            r = mt_get(c.hc, c.b, &rmd, MQGMO_NO_SYNCPOINT | MQGMO_WAIT, MQMO_MATCH_CORREL_ID, 30000);
        }
        if (r != MQRC_NONE) failure->store(r);
        mt_close(&c);
    });
    stop = 1;
    for (auto& t : responders) t.join();
    if (rc == 0 && respFailure.load() != MQRC_NONE) {
        printf("%s error responder reason %d\n", name.c_str(), static_cast<int>(respFailure.load()));
        rc = 1;
    }
    return rc;
}

static int mt_opt(const char* arg, const char* name, std::string* out)
{
    size_t n = strlen(name);
    if (strncmp(arg, name, n) != 0 || arg[n] != '=') return 0;
    *out = arg + n + 1;
    return 1;
}

static int mt_num(const std::string& text, long* value)
{
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v <= 0 || v > 100000000) return 1;
    *value = v;
    return 0;
}

int main(int argc, char** argv)
{
    MtConfig cfg;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        int bad = 0;
        if (mt_opt(argv[i], "--qm", &cfg.qm) || mt_opt(argv[i], "--mode", &cfg.mode) ||
            mt_opt(argv[i], "--q", &cfg.q) || mt_opt(argv[i], "--reply", &cfg.reply) ||
            mt_opt(argv[i], "--q2", &cfg.q2))
            continue;
        if (strcmp(argv[i], "--async") == 0)
            cfg.putResponse = MQPMO_ASYNC_RESPONSE;
        else if (mt_opt(argv[i], "--conns", &v))
            bad = mt_num(v, &cfg.conns) || cfg.conns > 1000;
        else if (mt_opt(argv[i], "--count", &v))
            bad = mt_num(v, &cfg.count);
        else if (mt_opt(argv[i], "--depth", &v))
            bad = mt_num(v, &cfg.depth) || cfg.depth < 3 || cfg.depth > 10000000;
        else if (mt_opt(argv[i], "--queues", &v))
            bad = mt_num(v, &cfg.queues) || cfg.queues > 1000;
        else if (mt_opt(argv[i], "--responders", &v))
            bad = mt_num(v, &cfg.responders) || cfg.responders > 1000;
        else
            bad = 1;
        if (bad) {
            fprintf(stderr, "bench_mqi_mt: bad argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    if (cfg.qm.empty() || cfg.q.empty() || (cfg.mode == "reqrep" && cfg.reply.empty()) ||
        (cfg.mode == "expiry" && cfg.q2.empty())) {
        fprintf(stderr, "bench_mqi_mt: --qm, --mode and --q are required (and --reply with reqrep, --q2 with expiry)\n");
        return 2;
    }
    if (cfg.count < cfg.conns) cfg.count = cfg.conns;
    if (cfg.mode == "commit" || cfg.mode == "put") return mt_commit(cfg);
    if (cfg.mode == "match") return mt_match(cfg);
    if (cfg.mode == "expiry") return mt_expiry(cfg);
    if (cfg.mode == "reqrep") return mt_reqrep(cfg);
    fprintf(stderr, "bench_mqi_mt: unknown mode \"%s\"\n", cfg.mode.c_str());
    return 2;
}
