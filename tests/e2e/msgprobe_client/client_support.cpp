// Shared pieces of msgprobe's client end-to-end tests.
#include "tests/e2e/msgprobe_client/client_support.h"

#include <cmqxc.h>

#include <algorithm>
#include <cstring>
#include <thread>

// Works from the general masks to the particular ones. The two AccountingToken patterns depend on
// what mask_hex_ids has already replaced, so the order matters.
std::string mask_browse(const std::string &text)
{
    std::string t = mask_hex_ids(mask_run(text));
    t = mask_regex(t, R"(AccountingToken\[0x[0-9A-F]{64}\])", "AccountingToken[0x<TOKEN>]");
    // If the 48-digit id mask has taken the front of the 64-digit token, 64 - 48 = 16 digits are
    // left; this gives that form the same mask.
    t = mask_regex(t, R"(AccountingToken\[0x<ID48>[0-9A-F]{16}\])", "AccountingToken[0x<TOKEN>]");
    t = mask_regex(t, R"(PutDate\[\d{8}\] PutTime\[\d{8}\])", "PutDate[<DATE>] PutTime[<TIME>]");
    return mask_regex(t, R"(UserIdentifier\[[^\]]{12}\])", "UserIdentifier[<USER>]");
}

std::string connect_failure(const char *call, int reason, const std::string &qm)
{
    return std::string(call) + " fail : " + qm + " CompCd=02 ReasonCd=" + std::to_string(reason) +
           "\n!!! Queue Manager Connect Fail " + qm + " !!!\n";
}

// The format is inserted as given, so the caller passes it already padded to the width shown.
std::string md_display(const std::string &format, int encoding, int ccsid, int hex)
{
    // The put application is this test program, named by the client library.
    std::string appl = "e2e_msgprobe_client";
    // PutApplName has a fixed width of 28: the 19 characters of the name are followed by 9 blanks.
    appl.resize(28, ' ');
    const std::string zero = hex ? "0x00000000" : "0";
    return "*StrucId[MD  ] Version[2] Report[" + zero + "] MsgType[8] Expiry[-1] Feedback[0] Encoding[" +
           std::to_string(encoding) + "] CodedCharSetId[" + std::to_string(ccsid) + "] Format[" +
           format + "] Priority[0] Persistence[0] MsgId[0x<ID48>] CorrelId[0x<ID48>] "
           "BackoutCount[0] ReplyToQ[" + std::string(48, ' ') + "] ReplyToQMgr[QM1" +
           std::string(45, ' ') + "] UserIdentifier[<USER>] AccountingToken[0x<TOKEN>] "
           "ApplIdentityData[" + std::string(32, ' ') + "] PutApplType[6] PutApplName[" + appl +
           "] PutDate[<DATE>] PutTime[<TIME>] ApplOriginData[    ]\n\n"
           "GroupId[0x<ID48>] MsgSeqNumber[1] Offset[0] MsgFlags[" + zero +
           "] OriginalLength[-1]\n\n";
}

void ClientRun::SetUp()
{
    start_qm({.mqsc = "DEFINE QLOCAL(Q1)\n"});
}

// The body of put_bytes, on a thread of its own so that its connection is not the test
// thread's. Stores the failing call's reason in *reason, or MQRC_NONE.
static void put_bytes_body(const std::string &conname, const std::string &data,
                           const char *format, MQLONG encoding, MQLONG ccsid, MQLONG *reason)
{
    MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
    memcpy(cd.ChannelName, "SYSTEM.DEF.SVRCONN", 18);
    // Cuts a longer name at the field's size; a name that fills the field has no terminator.
    memcpy(cd.ConnectionName, conname.data(), std::min(conname.size(), sizeof cd.ConnectionName));
    MQCNO cno = {MQCNO_DEFAULT};
    // ClientConnPtr is read only from version 2 on; with the default version 1 the channel
    // definition would be ignored.
    cno.Version = MQCNO_VERSION_2;
    cno.ClientConnPtr = &cd;
    char qmName[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQLONG cc = MQCC_OK;
    MQCONNX(qmName, &cno, &hconn, &cc, reason);
    // The reason of the failed connect is already in *reason, and there is no connection to end.
    if (cc == MQCC_FAILED)
        return;
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, "Q1", 2);
    MQMD md = {MQMD_DEFAULT};
    // Reads exactly MQ_FORMAT_LENGTH bytes, so format must be blank-padded, not a shorter string.
    memcpy(md.Format, format, MQ_FORMAT_LENGTH);
    md.Encoding = encoding;
    md.CodedCharSetId = ccsid;
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQPUT1(hconn, &od, &md, &pmo, static_cast<MQLONG>(data.size()),
           const_cast<char *>(data.data()), &cc, reason);
    // A separate variable keeps MQDISC from overwriting the put's reason, which the caller checks.
    MQLONG discReason = MQRC_NONE;
    MQDISC(&hconn, &cc, &discReason);
}

void ClientRun::put_bytes(const std::string &data, const char *format, MQLONG encoding,
                          MQLONG ccsid)
{
    MQLONG reason = MQRC_UNEXPECTED_ERROR;
    // The thread gets its own copies of the strings, but format and &reason stay plain pointers;
    // the join below keeps them valid while it runs.
    std::thread worker(put_bytes_body, conname(), data, format, encoding, ccsid, &reason);
    worker.join();
    ASSERT_EQ(reason, MQRC_NONE);
}
