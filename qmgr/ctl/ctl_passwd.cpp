// qmgrctl passwd NAME USER [--stdin]: stores a user's password (never taken from the command
// line) and, with the first password, turns client authentication on (CONNAUTH). A running
// queue manager learns of the change through MQSC, a stopped one through its database.
#include "qmgr/ctl/ctl.h"
#include "qmgr/engine/auth.h"
#include "qmgr/engine/objects.h"
#include "qmgr/wire/ctl_request.h"
#include "qmgr/wire/paths.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

namespace {

// Sets CONNAUTH on the queue manager. Returns 0, or 1 with *err.
int turn_on_connauth(const std::string& name, std::string* err)
{
    if (ctl_running_pid(name)) {
        std::string reply;
        int failed = 0;
        if (wire_ctl_mqsc(name, "ALTER QMGR CONNAUTH(" AUTH_CONNAUTH_OBJECT ")\n", &reply, &failed, err))
            return 1;
        if (failed) {
            *err = "the queue manager refused to turn client authentication on";
            return 1;
        }
        return 0;
    }
    QmObjectStore* store = nullptr;
    if (qmobj_open(qmpath_db(name), 0, &store, err)) return 1;
    QmObject qm;
    int rc = 1;
    if (qmobj_find(store, MQOT_Q_MGR, name, &qm) == 0) {
        qm.strs[MQCA_CONN_AUTH] = AUTH_CONNAUTH_OBJECT;
        qmobj_stamp(&qm, 0);
        rc = qmobj_put(store, qm, err);
    } else {
        *err = "the queue manager object is missing";
    }
    qmobj_close(store);
    return rc;
}

}  // namespace

int ctl_passwd(int argc, char** argv)
{
    std::string name, user;
    int fromStdin = 0;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--stdin") == 0) fromStdin = 1;
        else if (argv[i][0] == '-') return ctl_usage_error("unknown option '%s' for passwd", argv[i]);
        else if (name.empty()) name = argv[i];
        else if (user.empty()) user = argv[i];
        else return ctl_usage_error("passwd takes a queue manager name and a user name");
    }
    if (user.empty()) return ctl_usage_error("passwd needs a queue manager name and a user name");
    int rc = ctl_check_qm(name, 1);
    if (rc) return rc;
    if (!auth_user_valid(user)) return ctl_usage_error("'%s' is not a valid user name", user.c_str());

    std::string password, err;
    if (ctl_read_password(fromStdin, &password, &err)) return ctl_error(CTL_FAIL, "%s", err.c_str());
    int before = 0;
    std::string db = qmpath_db(name);
    rc = auth_user_count(db, &before, &err) || auth_set_password(db, user, password, &err);
    if (!password.empty()) OPENSSL_cleanse(&password[0], password.size());
    if (rc) return ctl_error(CTL_FAIL, "cannot set the password: %s", err.c_str());
    if (before == 0 && turn_on_connauth(name, &err))
        return ctl_error(CTL_FAIL, "password set, but client authentication could not be turned on: %s",
                         err.c_str());
    printf("Password of user %s set for queue manager %s.\n", user.c_str(), name.c_str());
    return CTL_OK;
}
