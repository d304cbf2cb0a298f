// qmgrctl: creates, starts, stops, deletes and lists stand-in queue managers, runs MQSC
// against them, sets their users' passwords and controls their command servers. One table from command word to handler.
#include "qmgr/ctl/ctl.h"
#include "project_version.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

struct CtlCommand {
    const char* word;
    CtlHandler handler;
};

const CtlCommand COMMANDS[] = {
    {"create", ctl_create}, {"start", ctl_start},   {"stop", ctl_stop},     {"delete", ctl_delete},
    {"status", ctl_status}, {"mqsc", ctl_mqsc},     {"passwd", ctl_passwd}, {"salvage", ctl_salvage},
    {"cmdserver", ctl_cmdserver},
    {nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv)
{
    // Whatever it creates ($QMGR_HOME, the queue manager's files, the default mark) is the
    // owner's alone; qmgrd, started from here, inherits the same mask.
    umask(0077);
    if (argc < 2) {
        ctl_usage(stderr);
        return CTL_USAGE;
    }
    if (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        ctl_usage(stdout);
        return CTL_OK;
    }
    if (strcmp(argv[1], "--version") == 0) {
        printf("qmgrctl (%s) %s\n", MQ_PROJECT_NAME, MQ_PROJECT_VERSION);
        return CTL_OK;
    }
    for (const CtlCommand* c = COMMANDS; c->word; c++)
        if (strcmp(argv[1], c->word) == 0) return c->handler(argc - 2, argv + 2);
    return ctl_usage_error("unknown command '%s'", argv[1]);
}
