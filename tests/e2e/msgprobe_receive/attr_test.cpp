// The inquire and set modes end to end: the MQSC-style line for integer, keyword, string and
// namelist attributes, setting each settable kind, and the requests refused before any MQI
// call.
#include "tests/e2e/msgprobe_receive/receive_support.h"

namespace {

// Each test starts from these objects on top of the base fixture's queues, and the expected
// strings below rely on the exact attributes defined here.
class AttrTest : public ReceiveTest {
protected:
    void SetUp() override
    {
        ReceiveTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so without this
        // check the MQSC below would run against a setup that never finished.
        if (HasFatalFailure())
            return;
        // Q3 spells out the attributes InquiryLines expects back. Q4 exists for its PROPCTL value,
        // which has no keyword in the display, and NL0 for the empty name list.
        mqsc("DEFINE QLOCAL(Q3) NOHARDENBO SHARE NOTRIGGER DESCR('a test queue') MAXDEPTH(5000)\n"
             "DEFINE QLOCAL(Q4) PROPCTL(V6COMPAT)\n"
             "DEFINE NAMELIST(NL1) NAMES(A,B)\nDEFINE NAMELIST(NL0)\n");
    }
    // Runs an inquiry of request on the object args name; returns its masked standard output.
    std::string inquire(const std::vector<std::string> &object, const std::string &request)
    {
        // The object arguments go between the queue manager and the request: {"-q", "Q3"} with
        // MQIA_USAGE runs as -qm QM1 -q Q3 -inq MQIA_USAGE.
        std::vector<std::string> a = {"-qm", "QM1"};
        a.insert(a.end(), object.begin(), object.end());
        a.push_back("-inq");
        a.push_back(request);
        RunResult r = msgprobe(a);
        // These are EXPECT checks because the ASSERT macros need a function returning void. After
        // a failure the output is still returned, so the caller's comparison reports as well.
        EXPECT_EQ(r.err, "") << request;
        EXPECT_EQ(r.status, 0) << request;
        return mask_putget(r.out);
    }
};

// Builds the complete expected output of a successful inquiry, so a test comparing against it also
// fails on an extra or missing line.
std::string inq_line(const std::string &text)
{
    return "[TIMESTAMP] 1: " + text + "\n" + ELAPSED;
}

TEST_F(AttrTest, InquiryLines)
{
    // Five messages give the current depth a value that an untouched queue would not show.
    for (int i = 0; i < 5; i++)
        put("Q3", "m");
    const std::vector<std::string> q3 = {"-q", "Q3"};
    // An unknown name adds no text and no separator, while a known selector with nothing to
    // display still takes its place. QMNAME(QM1), then nothing for the workload length, then
    // SYNCPT therefore gives two blanks in a row, and Q4 and NL0 give a leading blank.
    struct {
        std::vector<std::string> object;
        const char *request;
        const char *line;
    } const cases[] = {
        {q3, "MQIA_CURRENT_Q_DEPTH,MQIA_INHIBIT_GET,MQCA_Q_NAME", "CURDEPTH(5) GET(ENABLED) QUEUE(Q3)"},
        // Items no table knows are skipped; empty items too.
        {q3, "MQIA_CURRENT_Q_DEPTHS,,NOPREFIX,MQCA_Q_NAME,MQIA_MAX_Q_DEPTH", "QUEUE(Q3) MAXDEPTH(5000)"},
        // Keyword-only attributes.
        {q3, "MQIA_HARDEN_GET_BACKOUT,MQIA_SHAREABILITY,MQIA_TRIGGER_CONTROL", "NOHARDENBO SHARE NOTRIGGER"},
        // Character attributes lose their padding, not their inner blanks.
        {q3, "MQCA_Q_DESC,MQIA_Q_TYPE", "DESCR(a test queue) TYPE(QLOCAL)"},
        // A value its keyword table lacks prints only the separating blank.
        {{"-q", "Q4"}, "MQIA_PROPERTY_CONTROL,MQIA_USAGE", " USAGE(NORMAL)"},
        // A selector the display has no row for prints nothing either.
        {{"-q", "", "MQOT_Q_MGR"},
         "MQCA_Q_MGR_NAME,MQIA_CLUSTER_WORKLOAD_LENGTH,MQIA_SYNCPOINT,MQIA_PLATFORM",
         "QMNAME(QM1)  SYNCPT PLATFORM(UNIX)"},
        {{"-nl", "NL1", "MQOT_NAMELIST"}, "MQCA_NAMELIST_NAME,MQCA_NAMES,MQIA_NAME_COUNT",
         "NAMELIST(NL1) NAMES('A','B') NAMCOUNT(2)"},
        {{"-nl", "NL0", "MQOT_NAMELIST"}, "MQCA_NAMES,MQIA_NAME_COUNT", " NAMCOUNT(0)"},
        {{"-nl", "NL1", "MQOT_NAMELIST"}, "MQCA_NAMES,MQCA_NAMES", "NAMES('A','B') NAMES('A','B')"},
    };
    // An inquiry changes nothing, so the cases do not depend on their order and the depth stays 5
    // throughout.
    for (const auto &c : cases)
        EXPECT_EQ(inquire(c.object, c.request), inq_line(c.line)) << c.request;
}

// The space MQCA_NAMES needs depends on how many names the list holds. The trace therefore shows
// two MQINQ calls for one requested selector: the first fetches one integer, the second no
// integers, only the names.
TEST_F(AttrTest, NamesAreCountedBeforeTheInquiry)
{
    RunResult r = msgprobe({"-qm", "QM1", "-nl", "NL1", "MQOT_NAMELIST", "-inq", "MQCA_NAMES", "-tr"});
    std::string out = mask_putget(r.out);
    // Searched for rather than compared whole, since -tr may trace other calls around it. Keeping
    // the lines in one literal requires them to follow each other directly.
    EXPECT_NE(out.find("MQINQ start hcon:1 Selector count:1 IntAttrCount:1\n"
                       "[TIMESTAMP] MQINQ stop hcon:1 CompCd=00 ReasonCd=00\n"
                       "[TIMESTAMP] MQINQ start hcon:1 Selector count:1 IntAttrCount:0\n"
                       "[TIMESTAMP] MQINQ stop hcon:1 CompCd=00 ReasonCd=00\n"
                       "[TIMESTAMP] 1: NAMES('A','B')\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(r.status, 0);
}

// The cases share Q3 and build on each other: the second expects PUT(DISABLED) because the first
// left it so. Reordering them breaks the before values.
TEST_F(AttrTest, SetEachKind)
{
    // Values may be given as MQI constant names or as plain numbers, as MQIA_INHIBIT_PUT:0 turning
    // into PUT(ENABLED) shows. The inq list names the same attributes as request, so one inquiry
    // covers the whole set.
    struct {
        const char *request;
        const char *inq;
        const char *before;
        const char *after;
    } const cases[] = {
        {"MQIA_INHIBIT_PUT:MQQA_PUT_INHIBITED,MQIA_INHIBIT_GET:MQQA_GET_INHIBITED",
         "MQIA_INHIBIT_PUT,MQIA_INHIBIT_GET", "PUT(ENABLED) GET(ENABLED)", "PUT(DISABLED) GET(DISABLED)"},
        {"MQIA_INHIBIT_PUT:0", "MQIA_INHIBIT_PUT", "PUT(DISABLED)", "PUT(ENABLED)"},
        {"MQIA_TRIGGER_CONTROL:MQTC_ON,MQIA_TRIGGER_TYPE:MQTT_DEPTH,MQIA_TRIGGER_DEPTH:7,"
         "MQIA_TRIGGER_MSG_PRIORITY:3",
         "MQIA_TRIGGER_CONTROL,MQIA_TRIGGER_TYPE,MQIA_TRIGGER_DEPTH,MQIA_TRIGGER_MSG_PRIORITY",
         "NOTRIGGER TRIGTYPE(FIRST) TRIGDPTH(1) TRIGMPRI(0)", "TRIGGER TRIGTYPE(DEPTH) TRIGDPTH(7) TRIGMPRI(3)"},
        {"MQCA_TRIGGER_DATA:abc", "MQCA_TRIGGER_DATA", "TRIGDATA()", "TRIGDATA(abc)"},
        {"MQIA_DIST_LISTS:MQDL_SUPPORTED", "MQIA_DIST_LISTS", "DISTL(NO)", "DISTL(YES)"},
    };
    for (const auto &c : cases) {
        // Checking the old value first proves that the set made the change. Both inquiries are
        // separate msgprobe runs, so the new value has outlived the run that set it.
        EXPECT_EQ(inquire({"-q", "Q3"}, c.inq), inq_line(c.before)) << c.request;
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q3", "-set", c.request});
        EXPECT_EQ(mask_putget(r.out), "[TIMESTAMP] 1: MQSET " + std::string(c.request) + "\n" + ELAPSED);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(inquire({"-q", "Q3"}, c.inq), inq_line(c.after)) << c.request;
    }
}

// These requests pass msgprobe's own parsing and fail only in MQSET, unlike those in
// BadRequestsAreRefusedBeforeAnyCall.
TEST_F(AttrTest, SetRefusedByTheQueueManagerStillReports)
{
    struct {
        const char *request;
        const char *reason;
    } const cases[] = {
        {"MQIA_MAX_Q_DEPTH:10", "2067"},  // not settable with MQSET
        {"MQIA_INHIBIT_PUT", "2021"},     // a selector without its value
        {"MQCA_TRIGGER_DATA", "2006"},
    };
    for (const auto &c : cases) {
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q3", "-set", c.request});
        // Standard output is the same as for a successful set; only the error line and the status
        // tell the two apart.
        EXPECT_EQ(mask_putget(r.out), "[TIMESTAMP] 1: MQSET " + std::string(c.request) + "\n" + ELAPSED);
        EXPECT_EQ(r.err, "MQSET fail : QM1 Q3 CompCd=02 ReasonCd=" + std::string(c.reason) + "\n");
        EXPECT_EQ(r.status, 1);
    }
    // The refused calls left both attributes alone: 5000 comes from the definition in SetUp, not
    // the 10 asked for.
    EXPECT_EQ(inquire({"-q", "Q3"}, "MQIA_MAX_Q_DEPTH,MQIA_INHIBIT_PUT"), inq_line("MAXDEPTH(5000) PUT(ENABLED)"));
}

TEST_F(AttrTest, BadRequestsAreRefusedBeforeAnyCall)
{
    // Nothing connects, so nothing is set: not even the valid pairs in front of the bad item.
    std::string many;
    // One pair more than the 128 allowed, the smallest count that must be refused.
    for (int i = 0; i < 129; i++)
        many += "MQIA_INHIBIT_PUT:1,";
    std::string manyInq;
    for (int i = 0; i < 129; i++)
        manyInq += "MQIA_CURRENT_Q_DEPTH,";
    // Unlike an inquiry, which skips unknown names, a set refuses them. 4294967297 is 2^32 + 1 and
    // would become a valid 1 if cut to 32 bits, so it must be refused before narrowing. The 65
    // characters of trigger data are one over the limit.
    struct {
        const char *option;
        std::string request;
        std::string err;
    } const cases[] = {
        {"-set", "MQIA_INHIBIT_PUT:1,MQIA_INHIBIT_GETS:1", "invalid MQSET selector. \"MQIA_INHIBIT_GETS\"\n"},
        {"-set", "INHIBIT_PUT:1", "invalid MQSET selector. \"INHIBIT_PUT\"\n"},
        {"-set", "MQIA_INHIBIT_PUT:1,MQIA_INHIBIT_GET:MQQA_GET_INHIBIT", "invalid MQSET value. \"MQQA_GET_INHIBIT\"\n"},
        {"-set", "MQIA_INHIBIT_PUT:MQDL_MAYBE", "invalid MQSET value. \"MQDL_MAYBE\"\n"},
        {"-set", "MQIA_TRIGGER_DEPTH:7x", "invalid MQSET value. \"7x\"\n"},
        {"-set", "MQIA_TRIGGER_DEPTH:4294967297", "invalid MQSET value. \"4294967297\"\n"},
        {"-set", "MQCA_TRIGGER_DATA:" + std::string(65, 'x'),
         "MQSET trigger data exceeds 64 characters. \"" + std::string(65, 'x') + "\"\n"},
        {"-set", many, "MQSET parameters exceed 128 selectors. \"MQIA_INHIBIT_PUT\"\n"},
        {"-inq", manyInq, "MQINQ parameters exceed 128 selectors. \"MQIA_CURRENT_Q_DEPTH\"\n"},
    };
    for (const auto &c : cases) {
        // With -tr an MQI call would leave trace lines, so empty output shows that none was made.
        // Even the elapsed line is absent.
        RunResult r = msgprobe({"-qm", "QM1", "-q", "Q3", c.option, c.request, "-tr"});
        EXPECT_EQ(r.out, "") << c.request;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
    // Trigger depth 1 and empty trigger data are what Q3 had at the start.
    EXPECT_EQ(inquire({"-q", "Q3"}, "MQIA_INHIBIT_PUT,MQCA_TRIGGER_DATA,MQIA_TRIGGER_DEPTH"),
              inq_line("PUT(ENABLED) TRIGDATA() TRIGDPTH(1)"));
}

TEST_F(AttrTest, InquiryLongerThanTheCharacterBuffer)
{
    // 17 application ids of 256 bytes do not fit the 4096 bytes of one inquiry.
    mqsc("DEFINE PROCESS(P1) APPLICID('/bin/true')\n");
    // 16 ids would fill the buffer exactly (16 * 256 = 4096); the 17th brings the total to 4352.
    std::string request;
    for (int i = 0; i < 17; i++)
        request += "MQCA_APPL_ID,";
    RunResult r = msgprobe({"-qm", "QM1", "-p", "P1", "MQOT_PROCESS", "-inq", request});
    // The elapsed line does appear here, unlike for requests with too many selectors.
    EXPECT_EQ(mask_putget(r.out), ELAPSED);
    EXPECT_EQ(r.err, "MQINQ parameters exceed 4096 bytes of character attributes. \"MQCA_APPL_ID\"\n");
    EXPECT_EQ(r.status, 1);
    // A single id from the same process object is still returned, so it was the total size that
    // was refused.
    EXPECT_EQ(inquire({"-p", "P1", "MQOT_PROCESS"}, "MQCA_PROCESS_NAME,MQCA_APPL_ID"),
              inq_line("PROCESS(P1) APPLICID(/bin/true)"));

    // 86 names of 48 bytes do not fit either; 85 do.
    for (int count : {85, 86}) {
        // Builds N0,N1,... up to N84 or N85. Short names do not help, as each counts with its full
        // 48 bytes: 85 * 48 = 4080 fits, 86 * 48 = 4128 does not.
        std::string names;
        for (int i = 0; i < count; i++)
            names += (i ? ",N" : "N") + std::to_string(i);
        mqsc("DEFINE NAMELIST(BIG" + std::to_string(count) + ") NAMES(" + names + ")\n");
        RunResult big = msgprobe({"-qm", "QM1", "-nl", "BIG" + std::to_string(count), "MQOT_NAMELIST",
                                  "-inq", "MQIA_NAME_COUNT,MQCA_NAMES"});
        if (count == 86) {
            EXPECT_EQ(mask_putget(big.out), ELAPSED);
            EXPECT_EQ(big.err, "MQINQ parameters exceed 4096 bytes of character attributes. \"MQCA_NAMES\"\n");
            EXPECT_EQ(big.status, 1);
        } else {
            // Turns N0,N1 into 'N0','N1', the quoted form the display uses.
            std::string quoted = "'" + mask_regex(names, ",", "','") + "'";
            EXPECT_EQ(mask_putget(big.out), inq_line("NAMCOUNT(85) NAMES(" + quoted + ")"));
            EXPECT_EQ(big.status, 0) << big.err;
        }
    }
}

} // namespace
