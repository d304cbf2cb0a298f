// Shared pieces of the put and get end-to-end tests.
#include "tests/e2e/msgprobe_putget/putget_support.h"

// Makes msgprobe's output comparable as exact text and builds the text to compare it with. Masking
// puts fixed markers in place of varying fields, and md_display writes those same markers, so the
// two must change together. The fixture starts the queue manager before the tool is run against
// it.
std::string mask_putget(const std::string &text)
{
    std::string t = mask_hex_ids(mask_elapsed(mask_log_stamps(text)));
    t = mask_regex(t, R"(MsgToken\[0x[0-9A-F]{32}\])", "MsgToken[0x<TOKEN>]");
    t = mask_regex(t, R"(PutDate\[\d{8}\] PutTime\[\d{8}\])", "PutDate[<DATE>] PutTime[<TIME>]");
    t = mask_regex(t, R"(UserIdentifier\[[^\]]{12}\])", "UserIdentifier[<USER>]");
    return t;
}

std::string md_display(const std::string &format, int ccsid, int msgFlags, int offset,
                       int msgSeqNumber)
{
    // Names are blank-padded to their full MQMD width: QM1 takes 45 blanks to reach 48 characters,
    // msgprobe 20 to reach 28. AccountingToken has 64 hex digits; the mask covers 48 and leaves 16
    // zeros.
    return "*StrucId[MD  ] Version[2] Report[0] MsgType[8] Expiry[-1] Feedback[0] Encoding[546] "
           "CodedCharSetId[" + std::to_string(ccsid) + "] Format[" + format +
           "] Priority[0] Persistence[0] MsgId[0x<ID48>] CorrelId[0x<ID48>] BackoutCount[0] "
           "ReplyToQ[" + std::string(48, ' ') + "] ReplyToQMgr[QM1" + std::string(45, ' ') +
           "] UserIdentifier[<USER>] AccountingToken[0x<ID48>0000000000000000] "
           "ApplIdentityData[" + std::string(32, ' ') + "] PutApplType[6] PutApplName[msgprobe" +
           std::string(20, ' ') + "] PutDate[<DATE>] PutTime[<TIME>] ApplOriginData[    ]\n\n"
           "GroupId[0x<ID48>] MsgSeqNumber[" + std::to_string(msgSeqNumber) + "] Offset[" +
           std::to_string(offset) + "] MsgFlags[" + std::to_string(msgFlags) +
           "] OriginalLength[-1]\n\n";
}

std::string dump_line(const std::string &text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < 16; i++) {
        if (i % 2 == 0)
            hex += ' ';
        if (i < text.size()) {
            // The cast keeps bytes above 0x7F from giving a negative index. For "one" the hex part
            // starts " 6F6E 65", and blanks replace the 13 absent bytes to keep the columns
            // aligned.
            hex += digits[static_cast<unsigned char>(text[i]) >> 4];
            hex += digits[static_cast<unsigned char>(text[i]) & 15];
        } else {
            hex += "  ";
        }
    }
    return "00000000: " + hex + " '" + text + std::string(16 - text.size(), ' ') + "'\n";
}

void PutGetTest::SetUp()
{
    start_qm({.makeDefault = 1,
              .mqsc = "DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(Q2)\nDEFINE QLOCAL(XQ) USAGE(XMITQ)\n"
                      "DEFINE QREMOTE(RQ) RNAME(TQ) RQMNAME(QM2) XMITQ(XQ)\n"});
}

RunResult PutGetTest::msgprobe_in(const std::string &locale, const std::vector<std::string> &args)
{
    return run_tool("msgprobe", args, {.locale = locale});
}

void PutGetTest::put_texts(const std::vector<std::string> &texts)
{
    for (const std::string &text : texts) {
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", text, "-cc", "1208"});
        // A failed put ends only this method, skipping the later texts; the calling test runs on
        // unless it checks.
        ASSERT_EQ(r.status, 0) << r.err;
    }
}
