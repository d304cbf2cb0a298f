// Fuzz target: msgprobe's PCF definition file reader and the message assembled from what it
// read. The first input byte chooses the output style (text, raw or hexadecimal echo); the
// rest is the file, written to a temporary file that the reader opens by name.
#include "msgprobe/pcf/pcf_def.h"

#include <cmqc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static char fz_path[4096];
static int fz_fd = -1;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    const char* dir = getenv("TMPDIR");
    snprintf(fz_path, sizeof fz_path, "%s/fuzz_pcf_file_XXXXXX", dir != nullptr ? dir : "/tmp");
    fz_fd = mkstemp(fz_path);
    if (fz_fd < 0)
        return 1;
    atexit([] { unlink(fz_path); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 1 || size > 65536 || fz_fd < 0)
        return -1;
    if (ftruncate(fz_fd, 0) != 0 ||
        pwrite(fz_fd, input + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
        return -1;

    static ArgParam block;
    block = ARGPARAM_TEMPLATE;
    block.pcfFile = fz_path;
    block.outputStyle = input[0] % 3;

    PcfDef def = PCF_DEF_DEFAULT;
    if (read_pcf_file(&block, &def) == 0) {
        int length = 0;
        MQBYTE* message = make_pcf_message(&block.md, &def, &length);
        if (message != nullptr && length < MQCFH_STRUC_LENGTH)
            abort();
        free(message);
    }
    free_pcf_params(&def);
    return 0;
}
