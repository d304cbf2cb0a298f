// Fuzz target: the command server's PCF decoding and the command core behind it. The input's
// first byte picks the byte order; the rest is a PCF message, decoded and, when it decodes,
// executed against one object store that lives for the whole fuzzing session (a queue
// manager's default objects, no running queue manager behind it). Every message must end in
// a decoding error or a result with at least one response, never a crash.
#include "qmgr/engine/cmd.h"
#include "qmgr/engine/objects.h"
#include "qmgr/wire/pcf.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static QcEnv fz_env;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = getenv("TMPDIR");
    static std::string dirTemplate = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz_pcf.XXXXXX";
    static char* dir = dirTemplate.data();
    if (mkdtemp(dir) == nullptr)
        return 1;
    static std::string dbPath = std::string(dir) + "/qmgr.db";
    std::string err;
    QmObjectStore* store = nullptr;
    QmCreateOptions opts;
    opts.qmName = "FUZZ.QM";
    if (qmobj_open(dbPath, 1, &store, &err) != 0 || qmobj_create_defaults(store, opts, &err) != 0) {
        fprintf(stderr, "fuzz_pcf: cannot create the object store: %s\n", err.c_str());
        exit(1);
    }
    fz_env.store = store;
    fz_env.qmName = opts.qmName;
    atexit([] {
        qmobj_close(fz_env.store);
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
    if (size < 1 || size > 8192)
        return -1;
    MQLONG encoding = (data[0] & 1) ? MQENC_INTEGER_NORMAL : MQENC_INTEGER_REVERSED;
    PcfMessage m;
    PcfError err;
    if (pcf_decode(std::span<const uint8_t>(data + 1, size - 1), encoding, &m, &err) != 0) {
        if (err.reason == 0)
            abort();  // a failure always names its reason
        return 0;
    }
    QcCommand cmd;
    cmd.command = m.hdr.Command;
    cmd.params = m.params;
    QcResult res;
    qc_execute(&fz_env, cmd, &res);
    if (res.objects.empty())
        abort();  // every command answers at least one response
    std::vector<uint8_t> out;
    for (const QcObject& o : res.objects) {
        PcfMessage r;
        r.hdr = MQCFH{MQCFH_DEFAULT};
        r.params = o.params;
        pcf_encode(r, &out);
    }
    return 0;
}
