// qmgrctl create NAME [--port N] [--dlq QUEUE] [--default] [--ibm-default-chlauth]: makes the
// queue manager's directory (0700) and database with its SYSTEM objects, and marks it the
// default if asked. Without --ibm-default-chlauth channel authentication is DISABLED and has no
// records, so clients reach SYSTEM.DEF.SVRCONN; with it, CHLAUTH is ENABLED with IBM MQ's
// default rules (SYSTEM.* channels refused but SYSTEM.ADMIN.SVRCONN, privileged users blocked).
#include "qmgr/ctl/ctl.h"
#include "qmgr/engine/chlauth.h"
#include "qmgr/engine/objects.h"
#include "qmgr/wire/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes a directory this command made, with the files it holds.
void remove_dir(const std::string& dir)
{
    static const char* FILES[] = {"qmgr.db", "qmgr.db-wal", "qmgr.db-shm", "qmgr.db-journal", nullptr};
    for (const char** f = FILES; *f; f++) unlink((dir + "/" + *f).c_str());
    rmdir(dir.c_str());
}

}  // namespace

// CHLAUTH(ENABLED) on the queue manager object and IBM's default records.
static int enable_ibm_chlauth(QmObjectStore* store, const std::string& name, std::string* err)
{
    QmObject qm;
    if (qmobj_find(store, MQOT_Q_MGR, name, &qm) != 0) {
        *err = "the queue manager object is missing";
        return 1;
    }
    qm.ints[MQIA_CHLAUTH_RECORDS] = MQCHLA_ENABLED;
    if (qmobj_put(store, qm, err)) return 1;
    return qca_add_ibm_defaults(store, err);
}

int ctl_create(int argc, char** argv)
{
    std::string name;
    QmCreateOptions opts;
    int makeDefault = 0, ibmChlauth = 0;
    for (int i = 0; i < argc; i++) {
        long v = 0;
        if (strcmp(argv[i], "--port") == 0) {
            if (i + 1 >= argc || ctl_parse_int(argv[i + 1], 1, 65535, &v))
                return ctl_usage_error("--port needs a port number from 1 to 65535");
            opts.listenerPort = (int)v;
            i++;
        } else if (strcmp(argv[i], "--dlq") == 0) {
            if (i + 1 >= argc || !qmpath_name_valid(argv[i + 1]))
                return ctl_usage_error("--dlq needs a queue name");
            opts.deadLetterQ = argv[++i];
        } else if (strcmp(argv[i], "--default") == 0) {
            makeDefault = 1;
        } else if (strcmp(argv[i], "--ibm-default-chlauth") == 0) {
            ibmChlauth = 1;
        } else if (argv[i][0] == '-') {
            return ctl_usage_error("unknown option '%s' for create", argv[i]);
        } else if (name.empty()) {
            name = argv[i];
        } else {
            return ctl_usage_error("create takes one queue manager name");
        }
    }
    if (name.empty()) return ctl_usage_error("create needs a queue manager name");
    int rc = ctl_check_qm(name, 0);
    if (rc) return rc;
    opts.qmName = name;

    std::string home = qmpath_home(), dir = qmpath_dir(name);
    if (ctl_mkdirs(home))
        return ctl_error(CTL_FAIL, "cannot create %s: %s", home.c_str(), strerror(errno));
    if (mkdir(dir.c_str(), 0700) != 0) {
        if (errno == EEXIST) return ctl_error(CTL_STATE, "queue manager %s already exists", name.c_str());
        return ctl_error(CTL_FAIL, "cannot create %s: %s", dir.c_str(), strerror(errno));
    }
    QmObjectStore* store = nullptr;
    std::string err;
    if (qmobj_open(qmpath_db(name), 1, &store, &err) || qmobj_create_defaults(store, opts, &err) ||
        (ibmChlauth && enable_ibm_chlauth(store, name, &err))) {
        qmobj_close(store);
        remove_dir(dir);
        return ctl_error(CTL_FAIL, "cannot create queue manager %s: %s", name.c_str(), err.c_str());
    }
    qmobj_close(store);
    chmod(qmpath_db(name).c_str(), 0600);
    if (makeDefault) {
        std::string tmp = qmpath_default_file() + ".tmp";
        std::ofstream out(tmp, std::ios::trunc);
        out << name << "\n";
        out.close();
        if (!out || rename(tmp.c_str(), qmpath_default_file().c_str()) != 0)
            return ctl_error(CTL_FAIL, "queue manager %s created, but it could not be made the default",
                             name.c_str());
    }
    printf("Queue manager %s created.\n", name.c_str());
    return CTL_OK;
}
