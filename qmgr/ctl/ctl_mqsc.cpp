// qmgrctl mqsc NAME [-f FILE]: sends MQSC commands (from FILE or standard input) to the
// running queue manager and prints its replies. Exit 0 when every command succeeded, 6 when
// some failed.
#include "qmgr/ctl/ctl.h"
#include "qmgr/wire/ctl_request.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The largest script accepted.
constexpr size_t kMaxScript = 16u << 20;

// Reads all of a stream, up to kMaxScript bytes. Returns 0, or 1 when it is too long or
// unreadable.
int read_all(FILE* f, std::string* out)
{
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        if (out->size() + n > kMaxScript) return 1;
        out->append(buf, n);
    }
    return ferror(f) ? 1 : 0;
}

}  // namespace

int ctl_mqsc(int argc, char** argv)
{
    std::string name, file;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-f") == 0) {
            if (i + 1 >= argc) return ctl_usage_error("-f needs a file name");
            file = argv[++i];
        } else if (argv[i][0] == '-') {
            return ctl_usage_error("unknown option '%s' for mqsc", argv[i]);
        } else if (name.empty()) {
            name = argv[i];
        } else {
            return ctl_usage_error("mqsc takes one queue manager name");
        }
    }
    if (name.empty()) return ctl_usage_error("mqsc needs a queue manager name");
    int rc = ctl_check_qm(name, 1);
    if (rc) return rc;

    std::string script;
    if (!file.empty()) {
        FILE* f = fopen(file.c_str(), "r");
        if (!f) return ctl_error(CTL_FAIL, "cannot open %s: %s", file.c_str(), strerror(errno));
        int bad = read_all(f, &script);
        fclose(f);
        if (bad) return ctl_error(CTL_FAIL, "cannot read %s (or it is larger than 16 MiB)", file.c_str());
    } else if (read_all(stdin, &script)) {
        return ctl_error(CTL_FAIL, "cannot read standard input (or it is larger than 16 MiB)");
    }
    if (!ctl_running_pid(name)) return ctl_error(CTL_NOT_RUNNING, "queue manager %s is not running", name.c_str());
    std::string reply, err;
    int failed = 0;
    if (wire_ctl_mqsc(name, script, &reply, &failed, &err))
        return ctl_error(CTL_NOT_RUNNING, "queue manager %s did not answer: %s", name.c_str(), err.c_str());
    fwrite(reply.data(), 1, reply.size(), stdout);
    return failed ? CTL_MQSC_FAILED : CTL_OK;
}
