// msgprobe and the queue manager's own messages: a confirm-on-arrival report with its data
// and a dead letter behind its MQDLH as -brv shows them, and the MQTM trigger message a
// trigger monitor gets.
#include "tests/e2e/msgprobe_putget/putget_support.h"

namespace {

class ProbeServices : public PutGetTest {
protected:
    void SetUp() override
    {
        PutGetTest::SetUp();
        if (HasFatalFailure())
            return;
        mqsc("DEFINE QLOCAL(R1)\nDEFINE QLOCAL(DLQ)\nALTER QMGR DEADQ(DLQ)\n");
    }
};

// The descriptor line pair of a report the queue manager sent: format and original length
// given, everything else as it makes every report.
std::string report_md(const std::string& format, int originalLength)
{
    return "*StrucId[MD  ] Version[2] Report[0] MsgType[4] Expiry[-1] Feedback[259] Encoding[546] "
           "CodedCharSetId[1208] Format[" + format +
           "] Priority[0] Persistence[0] MsgId[0x<ID48>] CorrelId[0x<ID48>] BackoutCount[0] "
           "ReplyToQ[" + std::string(48, ' ') + "] ReplyToQMgr[QM1" + std::string(45, ' ') +
           "] UserIdentifier[<USER>] AccountingToken[0x<ID48>0000000000000000] "
           "ApplIdentityData[" + std::string(32, ' ') + "] PutApplType[7] PutApplName[QM1" +
           std::string(25, ' ') + "] PutDate[<DATE>] PutTime[<TIME>] ApplOriginData[    ]\n\n"
           "GroupId[0x<ID48>] MsgSeqNumber[1] Offset[0] MsgFlags[0] OriginalLength[" +
           std::to_string(originalLength) + "]\n\n";
}

TEST_F(ProbeServices, AnArrivalReportWithItsDataIsShownByBrowse)
{
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hello", "-rq", "R1", "MQRO_COA_WITH_DATA"});
    ASSERT_EQ(put.status, 0) << put.err;
    RunResult r = msgprobe({"-qm", "QM1", "-q", "R1", "-brv"});
    EXPECT_EQ(mask_putget(r.out), "message number: 1\n" + report_md("        ", 5) + "data length: 5\n" +
                                      dump_line("hello") + "\n" + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(ProbeServices, AnUndeliverableReportIsShownBehindItsDeadLetterHeader)
{
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "lost", "-rq", "NOWHERE", "MQRO_COA"});
    ASSERT_EQ(put.status, 0) << put.err;
    RunResult r = msgprobe({"-qm", "QM1", "-q", "DLQ", "-brv"});
    EXPECT_EQ(mask_putget(r.out),
              "message number: 1\n" + report_md("MQDEAD  ", 4) +
                  "*StrucId[DLH ] Version[1] Reason[2085] DestQName[NOWHERE" + std::string(41, ' ') +
                  "] DestQMgrName[QM1" + std::string(45, ' ') +
                  "] Encoding[546] CodedCharSetId[1208] Format[        ] PutApplType[7] PutApplName[QM1" +
                  std::string(25, ' ') + "] PutDate[<DATE>] PutTime[<TIME>] \n\ndata length: 0\n\n" + ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(ProbeServices, MsgprobeGetsTheTriggerMessageAsATriggerMonitor)
{
    ASSERT_NO_FATAL_FAILURE(mqsc("DEFINE QLOCAL(INITQ)\nDEFINE PROCESS(P1) APPLICID('/bin/app')\n"
                                 "DEFINE QLOCAL(APP) INITQ(INITQ) PROCESS(P1) TRIGGER TRIGTYPE(FIRST)\n"));
    // The put comes first; the monitor's arrival triggers the waiting queue.
    ASSERT_EQ(msgprobe({"-qm", "QM1", "-q", "APP", "-m", "work"}).status, 0);
    RunResult r = msgprobe({"-qm", "QM1", "-q", "INITQ"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The text display stops at the first integer of the MQTM (ApplType).
    EXPECT_NE(mask_putget(r.out).find("message length: 684 get message : TM  ....APP" + std::string(45, ' ') + "P1"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(depth("INITQ"), 0);
    EXPECT_EQ(depth("APP"), 1);
}

}  // namespace
