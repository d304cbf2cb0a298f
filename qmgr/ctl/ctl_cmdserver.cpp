// qmgrctl cmdserver start|stop|status NAME: starts, stops or shows the command server of a
// running queue manager (the work of IBM's strmqcsv, endmqcsv and dspmqcsv). Starting one that
// runs, or stopping one that does not, is a wrong state (exit 5).
#include "qmgr/ctl/ctl.h"
#include "qmgr/wire/ctl_request.h"

#include <cmqcfc.h>

#include <cstdio>
#include <cstring>

namespace {

struct CmdServerAction {
    const char* word;
    int action;  // as the request carries it: 0 show, 1 start, 2 stop
};

const CmdServerAction ACTIONS[] = {{"status", 0}, {"start", 1}, {"stop", 2}, {nullptr, 0}};

const char* status_word(int status)
{
    switch (status) {
    case MQSVC_STATUS_STARTING: return "starting";
    case MQSVC_STATUS_RUNNING: return "running";
    case MQSVC_STATUS_STOPPING: return "stopping";
    default: return "stopped";
    }
}

}  // namespace

int ctl_cmdserver(int argc, char** argv)
{
    if (argc != 2) return ctl_usage_error("cmdserver takes start, stop or status and a queue manager name");
    const CmdServerAction* a = ACTIONS;
    while (a->word && strcmp(a->word, argv[0]) != 0) a++;
    if (!a->word) return ctl_usage_error("unknown cmdserver action '%s'", argv[0]);
    std::string name = argv[1];
    if (int rc = ctl_check_qm(name, 1)) return rc;
    if (!ctl_running_pid(name)) return ctl_error(CTL_NOT_RUNNING, "queue manager %s is not running", name.c_str());
    int reason = 0, status = 0;
    std::string err;
    if (wire_ctl_cmdserver(name, a->action, &reason, &status, &err))
        return ctl_error(CTL_FAIL, "%s", err.c_str());
    if (a->action == 1 && reason == MQRCCF_SERVICE_RUNNING)
        return ctl_error(CTL_STATE, "the command server of %s is already running", name.c_str());
    if (a->action == 2 && reason == MQRCCF_SERVICE_STOPPED)
        return ctl_error(CTL_STATE, "the command server of %s is not running", name.c_str());
    if (reason != 0)
        return ctl_error(CTL_FAIL, "the command server of %s did not start (reason %d)", name.c_str(), reason);
    switch (a->action) {
    case 1: printf("Command server of %s started.\n", name.c_str()); break;
    case 2: printf("Command server of %s stopped.\n", name.c_str()); break;
    default: printf("Command server of %s: %s\n", name.c_str(), status_word(status)); break;
    }
    return CTL_OK;
}
