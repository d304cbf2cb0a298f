// qmgrctl delete NAME: removes a stopped queue manager's directory and everything in it, and
// the default mark when it names this queue manager.
#include "qmgr/ctl/ctl.h"
#include "qmgr/wire/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ftw.h>
#include <unistd.h>

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

}  // namespace

int ctl_delete(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-') return ctl_usage_error("delete takes one queue manager name");
    std::string name = argv[0];
    int rc = ctl_check_qm(name, 1);
    if (rc) return rc;
    if (pid_t pid = ctl_running_pid(name))
        return ctl_error(CTL_STATE, "queue manager %s is running (pid %d); stop it first", name.c_str(), (int)pid);
    std::string dir = qmpath_dir(name);
    if (nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0)
        return ctl_error(CTL_FAIL, "cannot remove %s: %s", dir.c_str(), strerror(errno));
    std::string def;
    if (qmpath_default_name(&def) == 0 && def == name) unlink(qmpath_default_file().c_str());
    printf("Queue manager %s deleted.\n", name.c_str());
    return CTL_OK;
}
