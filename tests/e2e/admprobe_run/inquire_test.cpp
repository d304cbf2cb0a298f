// admprobe's inquiries against a real queue manager: the whole line of a queue, selections,
// the suppression of system objects, every inquiry without a failure line, inquiries that find
// nothing, time stamps and repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/admprobe_run/admprobe_support.h"

namespace {

using AdmInquire = AdmRun;

// Runs admprobe's inquiries and compares their output, mostly as whole lines, so that a missing,
// added or reordered attribute shows up. AdmInquire is an alias of AdmRun, whose SetUp supplies
// QM1 and the APP.Q that many expectations describe. The tests go from one full line through
// selection words to a broad sweep that checks only the form of the output, then to hidden system
// objects, empty results and repeats. Values that change between runs are masked before the
// comparison. An inquiry that finds nothing counts as a failed run with status 255.
TEST_F(AdmInquire, QueueLineShowsEveryAttributeInLayoutOrder)
{
    RunResult r = adm({"que", "-qm", "QM1", "-q", "APP.Q"});
    // Attributes without a value are still printed, with empty brackets as in INITQ(), and DESCR
    // holds the text given in SetUp. CURDEPTH is 0 because this test puts no message.
    EXPECT_EQ(mask_adm(r.out),
              "1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL) ACCTQ(QMGR) ALTDATE(<DATE>) "
              "ALTTIME(<TIME>) BOQNAME() BOTHRESH(0) CLUSNL() CLUSTER() CLCHNAME() CLWLPRTY(0) "
              "CLWLRANK(0) CLWLUSEQ(QMGR) CRDATE(<DATE>) CRTIME(<TIME>) CURDEPTH(0) CUSTOM() "
              "DEFBIND(OPEN) DEFPRTY(0) DEFPSIST(NO) DEFPRESP(SYNC) DEFREADA(NO) DEFSOPT(SHARED) "
              "DEFTYPE(PREDEFINED) DESCR(application queue) DISTL(NO) GET(ENABLED) "
              "HARDENBO(HARDENBO) INDXTYPE(NONE) INITQ() IPPROCS(0) MAXDEPTH(5000) "
              "MAXMSGL(4194304) MONQ(QMGR) MSGDLVSQ(PRIORITY) TRIGCTRL(NOTRIGGER) "
              "NPMCLASS(NORMAL) OPPROCS(0) PROCESS() PUT(ENABLED) PROPCTL(COMPAT) QDEPTHHI(80) "
              "QDEPTHLO(20) QDPHIEV(DISABLED) QDPLOEV(DISABLED) QDPMAXEV(ENABLED) QSVCIEV(NONE) "
              "QSVCINT(999999999) RETINTVL(999999999) SCOPE(QMGR) SHRBLTY(SHARE) STATQ(QMGR) "
              "TRIGDATA() TRIGDPTH(1) TRIGMPRI(0) TRIGTYPE(FIRST) USAGE(NORMAL)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(AdmInquire, SelectionWordsKeepKeyRowsAndLayoutOrder)
{
    // Two messages make the expected CURDEPTH(2) differ from the 0 of a fresh queue. The cases
    // below only inquire, so this one put serves them all.
    msgprobe({"-qm", "QM1", "-q", "APP.Q", "-m", "hello", "-n", "2"});
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Key columns such as QUEUE, QSGDISP and TYPE appear without being asked for, and the chosen
    // ones follow in layout order: DESCR CURDEPTH prints CURDEPTH(2) before DESCR. Neither all nor
    // ALL adds a column, and a selection word may even stand before the command.
    const std::vector<Case> cases = {
        {{"que", "-qm", "QM1", "-q", "APP.Q", "DESCR", "CURDEPTH"},
         "1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL) CURDEPTH(2) DESCR(application queue)\n"},
        {{"CURDEPTH", "que", "-qm", "QM1", "-q", "APP.Q", "all"},
         "1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL) CURDEPTH(2)\n"},
        {{"que", "-qm", "QM1", "-q", "APP.Q", "ALL"}, "1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL)\n"},
        {{"qmgr", "-qm", "QM1", "PLATFORM", "CCSID", "COMMANDQ"},
         "1: QMNAME(QM1) CCSID(1208) COMMANDQ(SYSTEM.ADMIN.COMMAND.QUEUE) PLATFORM(AIX)\n"},
        {{"qms", "-qm", "QM1", "CMDSERV"}, "1: QMNAME(QM1) STATUS(RUNNING) CMDSERV(RUNNING)\n"},
        {{"ques", "-qm", "QM1", "-q", "APP.Q", "CURDEPTH", "MSGAGE", "QTIME"},
         "1: QUEUE(APP.Q) TYPE(QUEUE) CURDEPTH(2) MSGAGE( ) QTIME(-1, -1)\n"},
        {{"lsnr", "-qm", "QM1", "PORT", "TRPTYPE", "CONTROL"},
         "1: LISTENER(SYSTEM.DEFAULT.LISTENER.TCP) CONTROL(QMGR) TRPTYPE(TCP) PORT(" +
             std::to_string(port) + ")\n"},
        {{"lsst", "-qm", "QM1", "STATUS", "PORT"},
         "1: LISTENER(SYSTEM.DEFAULT.LISTENER.TCP) STATUS(RUNNING) PORT(" + std::to_string(port) +
             ")\n"},
        {{"chl", "-qm", "QM1", "-c", "SYSTEM.DEF.SVRCONN", "MAXMSGL", "SHARECNV"},
         "1: CHANNEL(SYSTEM.DEF.SVRCONN) CHLTYPE(SVRCONN) QSGDISP(QMGR) MAXMSGL(4194304) "
         "SHARECNV(10)\n"},
        {{"queh", "-qm", "QM1", "-q", "SYSTEM.ADMIN.COMMAND.QUEUE", "APPLTAG", "INPUT", "OUTPUT"},
         "1: QUEUE(SYSTEM.ADMIN.COMMAND.QUEUE) TYPE(HANDLE) APPLTAG(qmgrd command server) "
         "INPUT(SHARED) OUTPUT(NO)\n"
         "2: QUEUE(SYSTEM.ADMIN.COMMAND.QUEUE) TYPE(HANDLE) APPLTAG(admprobe) INPUT(NO) "
         "OUTPUT(YES)\n"},
        {{"con", "conn", "-qm", "QM1", "-ap", "admprobe", "APPLTAG", "CHANNEL"},
         "1: CONN(<CONN>) TYPE(CONN) APPLTAG(admprobe) CHANNEL()\n"},
    };
    for (const Case& c : cases) {
        // First and last word together tell the cases apart, since que alone starts several of
        // them.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        // admprobe shows up in its own answers: queh lists its handle on the command queue and con
        // its connection, both with APPLTAG(admprobe). The connection id is new each time, hence
        // the mask.
        RunResult r = adm(c.args);
        EXPECT_EQ(mask_adm(r.out), c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// Every inquiry the queue manager answers shows every attribute it returns, with no failure
// line and no value without its keyword.
TEST_F(AdmInquire, EveryInquiryWithoutFailureLines)
{
    // The entries leave out -qm, which the loop adds to each of them.
    const std::vector<std::vector<std::string>> commands = {
        {"qmgr"}, {"qms"}, {"que", "-q", "APP.*"}, {"que", "-q", "*"}, {"ques", "-q", "APP.*"},
        {"chl"}, {"chl", "-c", "*"}, {"lsnr"}, {"lsst"},
        {"queh", "-q", "SYSTEM.ADMIN.COMMAND.QUEUE", "APPLTAG", "BROWSE", "INPUT", "INQUIRE",
         "OUTPUT", "SET", "OPENOPTS", "HSTATE", "ASTATE", "PID", "TID", "USERID", "CONNAME"},
        {"con", "handle", "OBJNAME", "OPENOPTS", "HSTATE", "ASTATE", "READA"},
    };
    // Taken by value because the list is const and the insertion changes the copy. The pair goes
    // right after the command word: que -q * becomes que -qm QM1 -q *.
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0]);
        args.insert(args.begin() + 1, {"-qm", "QM1"});
        RunResult r = adm(args);
        // Requires at least one numbered row. Without this check an empty output would pass the
        // search for failure words below.
        EXPECT_EQ(r.out.substr(0, 3), "1: ") << r.out;
        for (const char* bad : {"Unknown", "MQInquire", "Fail", "Error", "MQTrim"})
            EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(AdmInquire, SystemObjectsAreHiddenUnlessNamed)
{
    // The administration interface's own reply queue is a temporary dynamic queue.
    const std::string masked = R"(QUEUE\([A-Z]+\.MQAI\.[0-9A-F]+\))";
    // NONE leaves just the key columns, which is why the lines expected below can end right after
    // TYPE(QLOCAL).
    RunResult all = adm({"que", "-qm", "QM1", "NONE"});
    // The first word of the reply queue's name may itself be SYSTEM, which the search for
    // "SYSTEM." would hit, so the name is masked before that search.
    const std::string shown = mask_regex(all.out, masked, "QUEUE(<REPLYQ>)");
    EXPECT_EQ(shown.find("SYSTEM."), std::string::npos) << shown;
    EXPECT_NE(shown.find(": QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL)\n"), std::string::npos);
    // A pattern that names the system objects brings them back, and it filters as usual, so APP.Q
    // must be gone.
    RunResult named = adm({"que", "-qm", "QM1", "-q", "SYSTEM.*", "NONE"});
    EXPECT_NE(named.out.find(": QUEUE(SYSTEM.ADMIN.COMMAND.QUEUE) QSGDISP(QMGR) TYPE(QLOCAL)\n"),
              std::string::npos);
    EXPECT_EQ(named.out.find("APP.Q"), std::string::npos);

    // Channels differ from queues: these three SYSTEM channels are listed even without -c. The
    // exact comparison also shows that SYSTEM.DEF.CLNTCONN is left out, and it appears only in the
    // -c * run below.
    RunResult channels = adm({"chl", "-qm", "QM1", "NONE"});
    EXPECT_EQ(channels.out, "1: CHANNEL(SYSTEM.ADMIN.SVRCONN) CHLTYPE(SVRCONN) QSGDISP(QMGR)\n"
                            "2: CHANNEL(SYSTEM.AUTO.SVRCONN) CHLTYPE(SVRCONN) QSGDISP(QMGR)\n"
                            "3: CHANNEL(SYSTEM.DEF.SVRCONN) CHLTYPE(SVRCONN) QSGDISP(QMGR)\n");
    RunResult allChannels = adm({"chl", "-qm", "QM1", "-c", "*", "NONE"});
    EXPECT_NE(allChannels.out.find("CHANNEL(SYSTEM.DEF.CLNTCONN) CHLTYPE(CLNTCONN)"),
              std::string::npos)
        << allChannels.out;
}

TEST_F(AdmInquire, InquiriesThatFindNothingFailTheRun)
{
    struct Case {
        std::vector<std::string> args;
        int reason;
    };
    // The reason depends on the inquiry: 2085 for the unknown queue and for cque, 3065 for chs,
    // which runs while no client is connected.
    const std::vector<Case> cases = {
        {{"que", "-qm", "QM1", "-q", "NO.SUCH"}, 2085},
        {{"chs", "-qm", "QM1"}, 3065},
        {{"cque", "-qm", "QM1"}, 2085},
    };
    for (const Case& c : cases) {
        RunResult r = adm(c.args);
        EXPECT_EQ(r.out, "MQExecute : Command Server Error. mqExecuteCC=[2], mqExecuteRC=[3008], "
                         "mqCommandCC=[2], mqCommandRC=[" + std::to_string(c.reason) + "]\n");
        EXPECT_EQ(r.status, 255);
    }
}

TEST_F(AdmInquire, TimeStampsAndRepeats)
{
    // Each repeat numbers its rows from 1 again, so both lines start with "1:". With -t a stamp
    // precedes the row, and masking it is enough because NONE leaves no dates in the line.
    RunResult r = adm({"-t", "que", "-qm", "QM1", "-q", "APP.Q", "-rc", "2", "NONE"});
    EXPECT_EQ(mask_log_stamps(r.out),
              "[TIMESTAMP] 1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL)\n"
              "[TIMESTAMP] 1: QUEUE(APP.Q) QSGDISP(QMGR) TYPE(QLOCAL)\n");
    EXPECT_EQ(r.status, 0);
    // -i takes a fraction, and a small one keeps the three runs quick. Neither -i nor -ff may add
    // anything to the three success lines.
    RunResult i = adm({"pngm", "-qm", "QM1", "-rc", "3", "-i", "0.01", "-ff"});
    EXPECT_EQ(i.out, "Ping Queue Manager Success. Queue Manager : QM1\n"
                     "Ping Queue Manager Success. Queue Manager : QM1\n"
                     "Ping Queue Manager Success. Queue Manager : QM1\n");
    EXPECT_EQ(i.status, 0);
}

} // namespace
