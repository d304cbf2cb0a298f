// Fuzz target: the MQSC interpreter. The input is an MQSC script (comments, continuation
// lines, any bytes) run against one object store that lives for the whole fuzzing session,
// created with a queue manager's default objects and no running queue manager behind it.
// Every command must end with a reply, never a crash.
#include "qmgr/engine/mqsc.h"
#include "qmgr/engine/objects.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static MqscSession fz_session;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The store's database goes into a directory of its own below $TMPDIR, removed at exit.
    const char* tmp = getenv("TMPDIR");
    static std::string dirTemplate = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz_mqsc.XXXXXX";
    static char* dir = dirTemplate.data();
    if (mkdtemp(dir) == nullptr)
        return 1;
    static std::string dbPath = std::string(dir) + "/qmgr.db";
    std::string err;
    QmObjectStore* store = nullptr;
    QmCreateOptions opts;
    opts.qmName = "FUZZ.QM";
    opts.listenerPort = 1414;
    if (qmobj_open(dbPath, 1, &store, &err) != 0 || qmobj_create_defaults(store, opts, &err) != 0) {
        fprintf(stderr, "fuzz_mqsc: cannot create the object store: %s\n", err.c_str());
        exit(1);
    }
    fz_session.store = store;
    fz_session.qmName = opts.qmName;
    atexit([] {
        qmobj_close(fz_session.store);
        std::string db = dbPath;
        unlink(db.c_str());
        unlink((db + "-wal").c_str());
        unlink((db + "-shm").c_str());
        rmdir(dir);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return -1;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string out;
    int failed = 0;
    mqsc_run_script(&fz_session, text, &out, &failed);
    if (failed < 0)
        __builtin_trap();
    return 0;
}
