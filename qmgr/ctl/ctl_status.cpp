// qmgrctl status [NAME]: one line per queue manager, "NAME running|stopped PID|- PORT|-"
// and " default" when it is the default one; sorted by name.
#include "qmgr/ctl/ctl.h"
#include "qmgr/engine/objects.h"
#include "qmgr/wire/paths.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The port of the default TCP listener, or -1 when it cannot be read.
int listener_port(const std::string& name)
{
    QmObjectStore* store = nullptr;
    std::string err;
    // A queue manager whose database does not open still gets its status line, with "-" as the
    // port.
    if (qmobj_open(qmpath_db(name), 0, &store, &err)) return -1;
    MQLONG port = -1;
    if (qmobj_get_int(store, MQOT_LISTENER, "SYSTEM.DEFAULT.LISTENER.TCP", MQIACH_PORT, &port)) port = -1;
    qmobj_close(store);
    return (int)port;
}

// The queue-manager name stored in a directory's database, or empty.
std::string stored_name(const std::string& dir)
{
    QmObjectStore* store = nullptr;
    std::string err;
    struct stat st;
    // Looking for the file first passes over entries of the home directory that hold no database,
    // plain files included.
    if (stat((dir + "/qmgr.db").c_str(), &st) != 0) return "";
    if (qmobj_open(dir + "/qmgr.db", 0, &store, &err)) return "";
    std::vector<QmObject> qms;
    qmobj_list(store, MQOT_Q_MGR, "*", &qms);
    qmobj_close(store);
    // A database must hold exactly one queue manager object to count; with none or several the
    // result is empty and ctl_status leaves the entry out.
    return qms.size() == 1 ? qms[0].name : "";
}

// A pid of 0 means not running. The texts start as "-" and are replaced when there is a pid or a
// port to show, so the line has the same number of columns either way.
void print_line(const std::string& name, const std::string& def)
{
    pid_t pid = ctl_running_pid(name);
    int port = listener_port(name);
    char pidText[16] = "-", portText[16] = "-";
    if (pid) snprintf(pidText, sizeof pidText, "%d", (int)pid);
    if (port >= 0) snprintf(portText, sizeof portText, "%d", port);
    printf("%s %s %s %s%s\n", name.c_str(), pid ? "running" : "stopped", pidText, portText,
           name == def ? " default" : "");
}

}  // namespace

int ctl_status(int argc, char** argv)
{
    std::string def;
    qmpath_default_name(&def);
    if (argc > 1 || (argc == 1 && argv[0][0] == '-'))
        return ctl_usage_error("status takes at most one queue manager name");
    if (argc == 1) {
        std::string name = argv[0];
        int rc = ctl_check_qm(name, 1);
        if (rc) return rc;
        print_line(name, def);
        // With a name given, the exit status carries the state too, so a script can test it
        // without parsing the line. The listing of all queue managers returns CTL_OK whatever
        // their states.
        return ctl_running_pid(name) ? CTL_OK : CTL_NOT_RUNNING;
    }
    std::vector<std::string> names;
    std::string home = qmpath_home();
    if (DIR* d = opendir(home.c_str())) {
        while (struct dirent* e = readdir(d)) {
            // Skips just "." and ".."; other names that begin with a dot are looked at like the
            // rest.
            if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0')))
                continue;
            // The name comes from the database and not from the directory, so the two need not be
            // spelled alike.
            std::string n = stored_name(home + "/" + e->d_name);
            if (!n.empty()) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) print_line(n, def);
    return CTL_OK;
}
