/* A program written for IBM MQ, in C, as any such program is: it includes the published headers
 * and either links the server library libmqm_r.so or loads it at run time with dlopen. It puts
 * one message to a queue and gets it back, printing what happened.
 *   ibm_style_app linked QMGR QUEUE    calls the MQI it was linked against
 *   ibm_style_app dlopen QMGR QUEUE    loads libmqm_r.so from the library path first
 * Exit status 0 when the message came back, 1 on a usage error, 2 when a call failed. */
#include <cmqc.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef void (*ConnFn)(PMQCHAR, PMQHCONN, PMQLONG, PMQLONG);
typedef void (*DiscFn)(PMQHCONN, PMQLONG, PMQLONG);
typedef void (*OpenFn)(MQHCONN, PMQVOID, MQLONG, PMQHOBJ, PMQLONG, PMQLONG);
typedef void (*CloseFn)(MQHCONN, PMQHOBJ, MQLONG, PMQLONG, PMQLONG);
typedef void (*PutFn)(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQLONG, PMQVOID, PMQLONG, PMQLONG);
typedef void (*GetFn)(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQLONG, PMQVOID, PMQLONG, PMQLONG,
                      PMQLONG);

struct Mqi {
    ConnFn conn;
    DiscFn disc;
    OpenFn open;
    CloseFn close;
    PutFn put;
    GetFn get;
};

static int load_mqi(struct Mqi *mqi)
{
    void *lib = dlopen("libmqm_r.so", RTLD_NOW);
    if (lib == NULL) {
        printf("dlopen failed: %s\n", dlerror());
        return 1;
    }
    mqi->conn = (ConnFn)dlsym(lib, "MQCONN");
    mqi->disc = (DiscFn)dlsym(lib, "MQDISC");
    mqi->open = (OpenFn)dlsym(lib, "MQOPEN");
    mqi->close = (CloseFn)dlsym(lib, "MQCLOSE");
    mqi->put = (PutFn)dlsym(lib, "MQPUT");
    mqi->get = (GetFn)dlsym(lib, "MQGET");
    if (!mqi->conn || !mqi->disc || !mqi->open || !mqi->close || !mqi->put || !mqi->get) {
        printf("dlsym failed\n");
        return 1;
    }
    return 0;
}

/* Copies a name into a fixed-length MQ field without a terminator, as MQ fields are. */
static void copy_name(MQCHAR *field, size_t fieldLength, const char *name)
{
    size_t n = strlen(name);
    memcpy(field, name, n < fieldLength ? n : fieldLength);
}

int main(int argc, char **argv)
{
    struct Mqi mqi = {MQCONN, MQDISC, MQOPEN, MQCLOSE, MQPUT, MQGET};
    MQCHAR48 qmName = {0};
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQOD od = {MQOD_DEFAULT};
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    char text[] = "written for IBM MQ";
    char buffer[64];
    MQLONG dataLength = 0;

    if (argc != 4 || (strcmp(argv[1], "linked") != 0 && strcmp(argv[1], "dlopen") != 0)) {
        fprintf(stderr, "usage: ibm_style_app linked|dlopen QMGR QUEUE\n");
        return 1;
    }
    if (strcmp(argv[1], "dlopen") == 0 && load_mqi(&mqi) != 0)
        return 2;
    copy_name(qmName, MQ_Q_MGR_NAME_LENGTH, argv[2]);
    copy_name(od.ObjectName, MQ_Q_NAME_LENGTH, argv[3]);

    mqi.conn(qmName, &hconn, &cc, &rc);
    printf("MQCONN cc=%d rc=%d\n", (int)cc, (int)rc);
    if (cc == MQCC_FAILED)
        return 2;
    mqi.open(hconn, &od, MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF | MQOO_FAIL_IF_QUIESCING, &hobj, &cc,
             &rc);
    printf("MQOPEN cc=%d rc=%d\n", (int)cc, (int)rc);
    if (cc == MQCC_FAILED)
        return 2;
    memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    pmo.Options = MQPMO_NO_SYNCPOINT;
    mqi.put(hconn, hobj, &md, &pmo, (MQLONG)strlen(text), text, &cc, &rc);
    printf("MQPUT cc=%d rc=%d\n", (int)cc, (int)rc);
    if (cc == MQCC_FAILED)
        return 2;
    memcpy(md.MsgId, MQMI_NONE, sizeof md.MsgId);
    memcpy(md.CorrelId, MQCI_NONE, sizeof md.CorrelId);
    gmo.Options = MQGMO_NO_WAIT | MQGMO_NO_SYNCPOINT;
    mqi.get(hconn, hobj, &md, &gmo, (MQLONG)sizeof buffer, buffer, &dataLength, &cc, &rc);
    printf("MQGET cc=%d rc=%d data=%.*s\n", (int)cc, (int)rc, (int)dataLength, buffer);
    if (cc == MQCC_FAILED)
        return 2;
    mqi.close(hconn, &hobj, MQCO_NONE, &cc, &rc);
    printf("MQCLOSE cc=%d rc=%d hobj=%d\n", (int)cc, (int)rc, (int)hobj);
    mqi.disc(&hconn, &cc, &rc);
    printf("MQDISC cc=%d rc=%d hconn=%d\n", (int)cc, (int)rc, (int)hconn);
    return cc == MQCC_OK ? 0 : 2;
}
