// admprobe's run driver: parse, connect (MQCONN, or MQCONNX with the client and security
// structures), create the bags, run the command once or repeatedly, release everything.
//
// States: not connected -> connected with three bags -> one or more runs (each leaves the bags
// empty) -> bags deleted -> disconnected. A connection failure ends the program at once; a bag
// failure skips the runs but still releases what was made.
#include "admprobe/front/run_driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/select.h>

#include "admprobe/exec/cmd_execute.h"
#include "admprobe/exec/mqai_calls.h"
#include "admprobe/front/getargparam.h"
#include "common/text_utils.h"

// Carries one invocation from argv to the exit status. The parsed record decides between a plain
// connect and an extended one, whose option structures point into that record and into the
// caller's descriptor and so must outlive the connect call. Three bags are then created and handed
// with the connection to the command execution, once or repeatedly. Failures after the connect are
// recorded in the shared exit code instead of returning early, so cleanup is still reached.
const char DEFAULT_CHANNEL[] = "SYSTEM.DEF.SVRCONN";

int build_connect_options(AppParam* rec, MQCNO* cno, MQCD* cd, const char** channel)
{
    *channel = rec->clientChannel;
    // Any one of these options needs the extended connect, even without a connection name.
    const int client = rec->connection != nullptr || rec->userId != nullptr ||
                       rec->localAddress != nullptr || rec->certLabel != nullptr ||
                       rec->cipherSpec != nullptr || rec->peerName != nullptr ||
                       rec->keyRepository != nullptr;
    if (!client)
        return 0;
    if (rec->connection != nullptr) {
        if (rec->clientChannel == nullptr) {
            // The default is stored in the record too, because the copy below reads it from there.
            rec->clientChannel = DEFAULT_CHANNEL;
            *channel = DEFAULT_CHANNEL;
        }
        strncpy2(cd->ChannelName, rec->clientChannel, sizeof cd->ChannelName);
        strncpy2(cd->ConnectionName, rec->connection, sizeof cd->ConnectionName);
        cno->ClientConnPtr = cd;
        // MQ reads only the fields that belong to the stated structure version. The version
        // assignments in this function therefore run in rising order, 2, 4 and 5, so that a later
        // one never hides a field set earlier.
        cno->Version = MQCNO_VERSION_2;
    }
    if (rec->localAddress != nullptr)
        strncpy2(cd->LocalAddress, rec->localAddress, sizeof cd->LocalAddress);
    if (rec->cipherSpec != nullptr) {
        strncpy2(cd->SSLCipherSpec, rec->cipherSpec, sizeof cd->SSLCipherSpec);
        cd->Version = MQCD_VERSION_7;
    }
    if (rec->peerName != nullptr) {
        cd->SSLPeerNamePtr = const_cast<char*>(rec->peerName);
        cd->SSLPeerNameLength = static_cast<MQLONG>(std::strlen(rec->peerName));
        cd->Version = MQCD_VERSION_7;
    }
    if (rec->keyRepository != nullptr) {
        strncpy2(rec->sco.KeyRepository, rec->keyRepository, sizeof rec->sco.KeyRepository);
        cno->SSLConfigPtr = &rec->sco;
        cno->Version = MQCNO_VERSION_4;
    }
    if (rec->certLabel != nullptr) {
        strncpy2(cd->CertificateLabel, rec->certLabel, sizeof cd->CertificateLabel);
        // Must follow the version 7 assignments above; the other way round they would lower 11 to
        // 7 and the label would be ignored.
        cd->Version = MQCD_VERSION_11;
    }
    if (rec->userId != nullptr) {
        cno->Version = MQCNO_VERSION_5;
        cno->SecurityParmsPtr = &rec->csp;
    }
    return 1;
}

// Waits the interval between two runs; a failing wait is reported and not retried.
static void wait_interval(double interval)
{
    double whole = 0;
    // An interval of 2.5 splits into 2 seconds and 0.5, which becomes 500000 microseconds.
    const double fraction = std::modf(interval, &whole);
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(whole);
    tv.tv_usec = static_cast<suseconds_t>(fraction * 1000000);
    // Without descriptors to watch, select serves as a sleep with sub-second resolution.
    if (select(0, nullptr, nullptr, nullptr, &tv) < 0)
        std::perror("select");
}

int admprobe_main(int argc, char** argv)
{
    // Must precede parsing, which picks its command table and usage texts by this name.
    cmd = invoked_name(argc > 0 ? argv[0] : nullptr);
    app_param_init(&app);
    exit_code = 0;
    const int parsed = GetArgParam(argc, argv);
    if (parsed == 1)
        return 1;
    if (parsed != 0)
        return -2;

    MQCNO cno = {MQCNO_DEFAULT};
    MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
    cd.Version = MQCD_VERSION_7;
    char qmName[MQ_Q_MGR_NAME_LENGTH + 1] = {};
    strncpy2(qmName, app.qmName, MQ_Q_MGR_NAME_LENGTH);

    // The unusable values mark what has not been made yet; the cleanup loop relies on them to skip
    // bags that were never created.
    SessionHandles handles = {MQHC_UNUSABLE_HCONN, MQHB_UNUSABLE_HBAG, MQHB_UNUSABLE_HBAG,
                              MQHB_UNUSABLE_HBAG, 0};
    const char* channel = nullptr;
    const int withX = build_connect_options(&app, &cno, &cd, &channel);
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    const int failed = withX ? MQConnectX(qmName, &cno, &hconn, &cc, &rc)
                             : MQConnect(qmName, &hconn, &cc, &rc);
    if (failed != 0) {
        print_time_stamp(&app);
        std::printf("MQ connect fail. QMgr=[%s] Channel=[%s] Connection=[%s] CompCode=[%d], "
                    "ReasonCode=[%d]\n\n",
                    qmName, channel != nullptr ? channel : "",
                    app.connection != nullptr ? app.connection : "", cc, rc);
        // No bag exists yet and there is no connection to close, so returning directly leaves
        // nothing behind.
        return -1;
    }
    handles[SH_HCONN] = hconn;

    int bagsMade = 1;
    for (int index = SH_COMMAND_BAG; index <= SH_OPTIONS_BAG; index++) {
        MQHBAG bag = MQHB_UNUSABLE_HBAG;
        if (MQCreateBag(MQCBO_ADMIN_BAG, &bag, &cc, &rc) != 0) {
            print_time_stamp(&app);
            std::printf("MQ Create Bag fail. CompCode=[%d], ReasonCode=[%d]\n\n", cc, rc);
            set_exit_failed();
            bagsMade = 0;
            // The handles not reached stay unusable, while bags made before the failure are still
            // deleted below.
            break;
        }
        handles[index] = bag;
    }

    if (bagsMade) {
        for (int run = 1;; run++) {
            if (app.cmdType == CMD_MQSC)
                ExecMQSC(handles, &app);
            else
                CmdExecute(handles, &app);
            // Tested after the run, so a count of 0 still gives one run. With a count of 3, runs 1
            // and 2 continue and run 3 ends the loop, without a wait after it. A count of -1 never
            // ends it here.
            if (!(app.repeatCount > run || app.repeatCount == -1))
                break;
            wait_interval(app.interval);
        }
    }

    for (int index = SH_COMMAND_BAG; index <= SH_OPTIONS_BAG; index++) {
        if (handles[index] == MQHB_UNUSABLE_HBAG)
            continue;
        MQHBAG bag = handles[index];
        if (MQDeleteBag(&bag, &cc, &rc) != 0) {
            print_time_stamp(&app);
            std::printf("MQ Delete Bag fail. CompCode=[%d], ReasonCode=[%d]\n\n", cc, rc);
            // A failed delete is noted and the loop goes on, so the remaining bags and the
            // connection are still released.
            set_exit_failed();
        }
        handles[index] = MQHB_UNUSABLE_HBAG;
    }

    if (MQDisconnect(&hconn, &cc, &rc) != 0) {
        print_time_stamp(&app);
        std::printf("MQ Disconnect fail. QMgr=[%s] Channel=[%s] Connection=[%s] CompCode=[%d], "
                    "ReasonCode=[%d]\n\n",
                    qmName, channel != nullptr ? channel : "",
                    app.connection != nullptr ? app.connection : "", cc, rc);
        set_exit_failed();
    }
    // Still 0 only if no step, including the cleanup, has recorded a failure.
    return exit_code;
}
