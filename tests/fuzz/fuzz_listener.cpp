// Fuzz target: the first frames a stranger sends to qmgrd's TCP listener. One queue manager
// (its object store, engine and server record) is made once in a temporary directory; each
// input is fed through one end of a socket pair whose other end runs as a TCP client session
// (as the listener starts one), the replies are read until the session ends or a short wait
// passes, and then the session is ended. Any input must end in replies or a closed stream,
// never a crash or a session that cannot be ended.
#include "qmgr/engine/chlauth.h"
#include "qmgr/engine/engine.h"
#include "qmgr/engine/objects.h"
#include "qmgr/server/log.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/paths.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

static QsServer* fz_srv = nullptr;
static QsListener fz_listener;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = getenv("TMPDIR");
    static std::string dirTemplate =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz_listener.XXXXXX";
    if (mkdtemp(dirTemplate.data()) == nullptr)
        return 1;
    setenv("QMGR_HOME", dirTemplate.c_str(), 1);
    static QsServer srv;
    srv.qmName = "FUZZ.QM";
    std::string err;
    QmCreateOptions opts;
    opts.qmName = srv.qmName;
    if (mkdir(qmpath_dir(srv.qmName).c_str(), 0700) != 0 || qmobj_open(qmpath_db(srv.qmName), 1, &srv.store, &err) ||
        qmobj_create_defaults(srv.store, opts, &err) ||
        qe_start(srv.qmName, srv.store, qmpath_db(srv.qmName), &srv.mgr, &err)) {
        fprintf(stderr, "fuzz_listener: cannot make the queue manager: %s\n", err.c_str());
        exit(1);
    }
    // Channel authentication is on, with records the seed inputs meet (a mapped and a blocked
    // user on the default channel), so that connects go through the matching too.
    QmObject qm;
    qmobj_find(srv.store, MQOT_Q_MGR, srv.qmName, &qm);
    qm.ints[MQIA_CHLAUTH_RECORDS] = MQCHLA_ENABLED;
    QcaRecord map, block;
    map.type = MQCAUT_USERMAP;
    map.profile = "SYSTEM.DEF.*";
    map.clntUser = "bob";
    map.mcaUser = "robert";
    block.type = MQCAUT_BLOCKUSER;
    block.profile = "*";
    block.list = {"*MQADMIN", "eve"};
    QmObject mapObj, blockObj;
    qca_to_object(map, &mapObj);
    qca_to_object(block, &blockObj);
    if (qmobj_put(srv.store, qm, &err) || qmobj_put(srv.store, mapObj, &err) || qmobj_put(srv.store, blockObj, &err)) {
        fprintf(stderr, "fuzz_listener: cannot set up channel authentication: %s\n", err.c_str());
        exit(1);
    }
    // The log goes to the queue manager's directory, as qmgrd's does (not to the terminal).
    qs_log_open(qmpath_log(srv.qmName), &err);
    QsLimitSettings limits;
    limits.failDelayMs = 0;  // a refused password is answered at once
    qs_limits_configure(limits);
    qe_mqsc_runtime(srv.mgr, &srv.runtime);
    srv.services = qs_services_new(&srv);
    fz_listener.name = "SYSTEM.DEFAULT.LISTENER.TCP";
    fz_srv = &srv;
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dirTemplate, ec);
    });
    return 0;
}

// Waits until every session has ended, forcing them to end after a short grace. Aborts when
// they do not: a session that outlives its stream is the fault this target looks for.
static void fz_wait_sessions()
{
    std::unique_lock<std::mutex> lock(fz_srv->lock);
    if (fz_srv->changed.wait_for(lock, std::chrono::milliseconds(200), [] { return fz_srv->sessions.empty(); }))
        return;
    for (const std::shared_ptr<QsSession>& s : fz_srv->sessions)
        qs_session_force_end(s.get());
    if (!fz_srv->changed.wait_for(lock, std::chrono::seconds(20), [] { return fz_srv->sessions.empty(); })) {
        fprintf(stderr, "fuzz_listener: a session did not end\n");
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return -1;  // stays within the socket buffer, so writing never waits for the reader
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return 0;
    qs_session_start(fz_srv, sv[1], &fz_listener);
    size_t off = 0;
    while (off < size) {
        ssize_t n = send(sv[0], data + off, size - off, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        off += static_cast<size_t>(n);
    }
    shutdown(sv[0], SHUT_WR);
    // Replies are read (and dropped) until the session closes its end or a short wait passes.
    char buf[4096];
    for (int rounds = 0; rounds < 64; rounds++) {
        struct pollfd p = {sv[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            break;
        if (recv(sv[0], buf, sizeof buf, 0) <= 0)
            break;
    }
    fz_wait_sessions();
    close(sv[0]);
    return 0;
}
