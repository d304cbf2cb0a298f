// Tests of the MQSC interpreter: commands against a temporary store, with and without a fake
// running queue manager, compared with the exact reply text.
#include "qmgr/engine/mqsc.h"
#include "qmgr/engine/mqsc_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

// A fake running queue manager: queue depths and open counts set by the test, and a record
// of the control requests made.
struct FakeRuntime {
    // Doubles as the list of queues the fake knows. A queue without an entry has depth 0 for
    // fake_depth but gets no row from fake_status, so a test that wants a status row for an empty
    // queue must store an explicit 0.
    std::map<std::string, MQLONG> depth;
    // One count per queue, reported as input opens in status rows. Any nonzero value also makes
    // fake_clear refuse the queue.
    std::map<std::string, MQLONG> open;
    // Filled in call order with "clear NAME" by fake_clear and "NUMBER NAME" by fake_control. A
    // refused clear leaves no entry, a refused control request does.
    std::vector<std::string> requests;
    // Returned by fake_control for whatever it is asked. 0 accepts the request; a test sets a
    // reason code to make the following requests fail.
    MQLONG controlReason = 0;
};

// The callbacks are plain functions, so each gets its state back by casting ctx, which SetUp
// points at the fixture's FakeRuntime.
MQLONG fake_depth(void* ctx, const std::string& q)
{
    auto* f = (FakeRuntime*)ctx;
    // The count check comes before the index because operator[] would insert the missing name, and
    // that new entry would then show up as a row in fake_status.
    return f->depth.count(q) ? f->depth[q] : 0;
}
MQLONG fake_open(void* ctx, const std::string& q)
{
    auto* f = (FakeRuntime*)ctx;
    // As in fake_depth, a lookup of an unknown queue answers 0 and leaves the map as it was.
    return f->open.count(q) ? f->open[q] : 0;
}
// Empties a queue unless it is open. The refusal comes before the depth and the record are
// touched, so a refused clear leaves no trace in the fake.
MQLONG fake_clear(void* ctx, const std::string& q)
{
    auto* f = (FakeRuntime*)ctx;
    if (fake_open(ctx, q)) return MQRC_OBJECT_IN_USE;
    // Creates the entry if the queue had none, so a cleared queue has a status row with depth 0
    // from then on.
    f->depth[q] = 0;
    f->requests.push_back("clear " + q);
    return 0;
}
// Appends the rows that match and returns 0 even when there are none, which leaves it to the
// interpreter to turn an empty result into a "not found" or "no match" reply. A name matches if it
// is equal or the pattern is "*"; a pattern such as "Q*" matches nothing here.
MQLONG fake_status(void* ctx, MqscStatusKind kind, const std::string& generic, std::vector<QmObject>* rows)
{
    auto* f = (FakeRuntime*)ctx;
    if (kind == MQSC_STATUS_QUEUE) {
        // The map is sorted, so the rows come out in name order whatever order the test filled it
        // in.
        for (const auto& [q, d] : f->depth) {
            if (generic != "*" && generic != q) continue;
            QmObject r;
            r.name = q;
            r.ints[MQIA_CURRENT_Q_DEPTH] = d;
            // Goes through fake_open so that a queue with a depth but no open entry reports 0
            // instead of gaining an entry.
            r.ints[MQIA_OPEN_INPUT_COUNT] = fake_open(ctx, q);
            r.ints[MQIA_OPEN_OUTPUT_COUNT] = 0;
            rows->push_back(r);
        }
    }
    // The fake has a single running listener with fixed values. The port and process id below come
    // back in the DIS LSSTATUS reply as PORT(1414) and PID(42), while a request for L9 finds no
    // row.
    if (kind == MQSC_STATUS_LISTENER && (generic == "*" || generic == "SYSTEM.DEFAULT.LISTENER.TCP")) {
        QmObject r;
        r.name = "SYSTEM.DEFAULT.LISTENER.TCP";
        r.ints[MQIACH_LISTENER_STATUS] = MQSVC_STATUS_RUNNING;
        r.ints[MQIACH_PORT] = 1414;
        r.ints[MQIACF_PROCESS_ID] = 42;
        rows->push_back(r);
    }
    return 0;
}
// Records the request before returning the reason, so a test can count requests that were refused
// as well as those accepted.
MQLONG fake_control(void* ctx, MQLONG command, const std::string& name)
{
    auto* f = (FakeRuntime*)ctx;
    f->requests.push_back(std::to_string(command) + " " + name);
    return f->controlReason;
}

// Gives each test its own store in a new temporary directory, filled with the default objects, and
// a session for QM1 without a runtime. The session borrows the store; TearDown closes it.
class Mqsc : public ::testing::Test {
protected:
    std::string dir;
    QmObjectStore* store = nullptr;
    FakeRuntime fake;
    // Wired to the fake in SetUp but not attached to the session. A test that wants a running
    // queue manager points session.runtime at it.
    MqscRuntime runtime;
    MqscSession session;

    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array and not a string literal.
        char tmpl[] = "/tmp/mqsctestXXXXXX";
        dir = mkdtemp(tmpl);
        std::string err;
        ASSERT_EQ(qmobj_open(dir + "/qmgr.db", 1, &store, &err), 0) << err;
        QmCreateOptions opts;
        opts.qmName = "QM1";
        // Tests display objects such as SYSTEM.DEF.CLNTCONN and SYSTEM.DEF.SERVER that they never
        // define, so the defaults must be in the store before the first command.
        ASSERT_EQ(qmobj_create_defaults(store, opts, &err), 0) << err;
        runtime.ctx = &fake;
        runtime.queue_depth = fake_depth;
        runtime.queue_open_count = fake_open;
        runtime.clear_queue = fake_clear;
        runtime.status_rows = fake_status;
        runtime.control = fake_control;
        session.store = store;
        session.qmName = "QM1";
        // A null runtime stands for a stopped queue manager: START LISTENER and DISPLAY LSSTATUS
        // are then expected to answer QMS9017E, while definitions still work on the store.
        session.runtime = nullptr;
    }
    void TearDown() override
    {
        // The store is closed before its directory is deleted, so no open database file is
        // removed.
        qmobj_close(store);
        // A failed removal does not fail the test. The negation is there because some compilers
        // still warn about an unused result when it is only cast to void.
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    // Runs one command; returns its reply with dates and times masked.
    std::string run(const std::string& command, int expectStatus)
    {
        std::string out;
        // A wrong status is reported with the command and its output but does not stop the test,
        // so the caller still gets the reply to compare.
        EXPECT_EQ(mqsc_run_command(&session, command, &out), expectStatus) << command << "\n" << out;
        out = std::regex_replace(out, std::regex("\\d{4}-\\d{2}-\\d{2}"), "DATE");
        // Masks any three two-digit groups joined by dots: 12.34.56 becomes TIME. The loopback
        // address in the LOCLADDR case stays readable, because its middle parts have one digit.
        out = std::regex_replace(out, std::regex("\\d{2}\\.\\d{2}\\.\\d{2}"), "TIME");
        return out;
    }
};

// One command, its status and its exact reply.
struct Case {
    const char* command;
    // 0 for a command that succeeded and 1 for one that was refused.
    int status;
    // Includes the final newline. A display that matches several objects repeats the heading line
    // for each, with no separator between them.
    const char* reply;
};

class MqscCases : public Mqsc {
public:
    // A short name for run(), with the expected status as second argument.
    std::string go(const std::string& c, int s) { return run(c, s); }
};

// Follows objects from definition through display and alteration to deletion. Queue types share
// one set of names, so REPLACE on APP.IN works for QLOCAL but is refused for QALIAS with QMS9008E.
// Unquoted text is folded to upper case and quoted text is kept: app.in becomes APP.IN, while
// NAMES(A, 'b', C) is shown as A,b,C.
TEST_F(MqscCases, DefinitionsLifecycle)
{
    // The cases share one store and depend on their order. APP.IN starts with MAXDEPTH(10); the
    // later REPLACE names no attributes, so its depth limit is back at 5000 rather than kept.
    // APP.COPY can only be defined LIKE(APP.IN) after that, and the APP.* display lists exactly
    // the five queues made so far, before the deletions. In the replies the left item fills 40
    // columns after a 3-blank indent: QUEUE(APP.IN) has 13 characters, so 27 blanks follow.
    const Case cases[] = {
        {"define qlocal(app.in) maxdepth(10) descr('In queue, it''s ours')", 0, "QMS1001I: Queue APP.IN defined.\n"},
        {"DISPLAY QLOCAL(APP.IN) MAXDEPTH DESCR", 0,
         "QMS2001I: Queue details.\n"
         "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n"
         "   DESCR(In queue, it's ours)              MAXDEPTH(10)\n"},
        {"DEFINE QLOCAL(APP.IN)", 1, "QMS9007E: Queue APP.IN already exists.\n"},
        {"DEFINE QLOCAL(APP.IN) NOREPLACE", 1, "QMS9007E: Queue APP.IN already exists.\n"},
        {"DEFINE QALIAS(APP.IN) TARGET(X) REPLACE", 1, "QMS9008E: Queue APP.IN exists with another type.\n"},
        {"DEFINE QLOCAL(APP.IN) REPLACE", 0, "QMS1001I: Queue APP.IN defined.\n"},
        {"DIS QL(APP.IN) MAXDEPTH", 0,
         "QMS2001I: Queue details.\n   QUEUE(APP.IN)                           TYPE(QLOCAL)\n   MAXDEPTH(5000)\n"},
        {"DEFINE QLOCAL(APP.COPY) LIKE(APP.IN) PUT(DISABLED) NOSHARE", 0, "QMS1001I: Queue APP.COPY defined.\n"},
        {"DIS Q(APP.COPY) PUT SHARE", 0,
         "QMS2001I: Queue details.\n   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n"
         "   PUT(DISABLED)                           NOSHARE\n"},
        {"ALTER QLOCAL(APP.COPY) PUT(ENABLED) TRIGGER TRIGTYPE(EVERY)", 0, "QMS1002I: Queue APP.COPY altered.\n"},
        {"DIS Q(APP.COPY) PUT TRIGGER TRIGTYPE", 0,
         "QMS2001I: Queue details.\n   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n"
         "   PUT(ENABLED)                            TRIGGER\n   TRIGTYPE(EVERY)\n"},
        {"ALTER QALIAS(APP.COPY) PUT(ENABLED)", 1, "QMS9008E: Queue APP.COPY exists with another type.\n"},
        {"ALTER QLOCAL(NOPE) PUT(ENABLED)", 1, "QMS9005E: Queue NOPE not found.\n"},
        {"DEFINE QREMOTE(APP.R) RNAME(X) RQMNAME(QM2) XMITQ(QM2.XMIT)", 0, "QMS1001I: Queue APP.R defined.\n"},
        {"DEFINE QALIAS(APP.A) TARGET(APP.IN)", 0, "QMS1001I: Queue APP.A defined.\n"},
        {"DEFINE QMODEL(APP.M) DEFTYPE(PERMDYN)", 0, "QMS1001I: Queue APP.M defined.\n"},
        {"DISPLAY QUEUE(APP.*)", 0,
         "QMS2001I: Queue details.\n   QUEUE(APP.A)                            TYPE(QALIAS)\n"
         "QMS2001I: Queue details.\n   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n"
         "QMS2001I: Queue details.\n   QUEUE(APP.IN)                           TYPE(QLOCAL)\n"
         "QMS2001I: Queue details.\n   QUEUE(APP.M)                            TYPE(QMODEL)\n"
         "QMS2001I: Queue details.\n   QUEUE(APP.R)                            TYPE(QREMOTE)\n"},
        {"DISPLAY QUEUE(APP.*) TYPE(QREMOTE) RNAME RQMNAME XMITQ", 0,
         "QMS2001I: Queue details.\n   QUEUE(APP.R)                            TYPE(QREMOTE)\n"
         "   RNAME(X)                                RQMNAME(QM2)\n   XMITQ(QM2.XMIT)\n"},
        {"DISPLAY QALIAS(APP.*) TARGET", 0,
         "QMS2001I: Queue details.\n   QUEUE(APP.A)                            TYPE(QALIAS)\n"
         "   TARGET(APP.IN)\n"},
        {"DELETE QALIAS(APP.A)", 0, "QMS1003I: Queue APP.A deleted.\n"},
        {"DELETE QLOCAL(APP.R)", 1, "QMS9008E: Queue APP.R exists with another type.\n"},
        {"DELETE QREMOTE(APP.R) PURGE", 1, "QMS9003E: Keyword PURGE is not valid here.\n"},
        {"DISPLAY QUEUE(ZZZ*)", 1, "QMS9005E: Queue ZZZ* not found.\n"},
        {"DEFINE NAMELIST(NL1) NAMES(A, 'b', C) DESCR(names)", 0, "QMS1001I: Namelist NL1 defined.\n"},
        {"DIS NL(NL1) NAMES NAMCOUNT DESCR", 0,
         "QMS2001I: Namelist details.\n   NAMELIST(NL1)                           DESCR(NAMES)\n"
         "   NAMCOUNT(3)                             NAMES(A,b,C)\n"},
        {"DEFINE PROCESS(P1) APPLICID('/bin/true') APPLTYPE(UNIX)", 0, "QMS1001I: Process P1 defined.\n"},
        {"DIS PRO(P1) APPLICID APPLTYPE", 0,
         "QMS2001I: Process details.\n   PROCESS(P1)                             APPLICID(/bin/true)\n"
         "   APPLTYPE(UNIX)\n"},
        {"DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SVRCONN) MCAUSER('app')", 0, "QMS1001I: Channel APP.SVRCONN defined.\n"},
        {"DEFINE CHANNEL(APP.SVRCONN) CHLTYPE(SDR) REPLACE", 1,
         "QMS9008E: Channel APP.SVRCONN exists with another type.\n"},
        {"DEFINE CHANNEL(C2)", 1, "QMS9016E: Keyword CHLTYPE is required.\n"},
        {"DEFINE CHANNEL(C2) CHLTYPE(CLUSSDR)", 1, "QMS9004E: Value 'CLUSSDR' is not valid for CHLTYPE.\n"},
        {"DEFINE CHANNEL(A.NAME.LONGER.THAN.20) CHLTYPE(SVRCONN)", 1, "QMS9011E: Name 'A.NAME.LONGER.THAN.20' is not valid.\n"},
        {"DIS CHL(APP.*) MCAUSER", 0,
         "QMS2001I: Channel details.\n   CHANNEL(APP.SVRCONN)                    CHLTYPE(SVRCONN)\n"
         "   MCAUSER(app)\n"},
        {"DIS CHANNEL(*) CHLTYPE(CLNTCONN)", 0,
         "QMS2001I: Channel details.\n   CHANNEL(SYSTEM.DEF.CLNTCONN)            CHLTYPE(CLNTCONN)\n"},
        {"DEFINE LISTENER(L1) TRPTYPE(TCP) PORT(1500)", 0, "QMS1001I: Listener L1 defined.\n"},
        {"DIS LISTENER(L1) PORT CONTROL", 0,
         "QMS2001I: Listener details.\n   LISTENER(L1)                            CONTROL(MANUAL)\n   PORT(1500)\n"},
        {"ALTER QMGR DEADQ(SYSTEM.DEAD.LETTER.QUEUE) DESCR('Test QM')", 0, "QMS1005I: Queue manager QM1 altered.\n"},
        {"DISPLAY QMGR DEADQ DESCR PLATFORM", 0,
         "QMS2001I: Queue manager details.\n   QMNAME(QM1)                             DEADQ(SYSTEM.DEAD.LETTER.QUEUE)\n"
         "   DESCR(Test QM)                          PLATFORM(UNIX)\n"},
        {"ALTER QMGR PLATFORM(UNIX)", 1, "QMS9020E: Attribute PLATFORM cannot be changed.\n"},
        {"PING QMGR", 0, "QMS1006I: Queue manager QM1 answered the ping.\n"},
    };
    // A mismatch does not end the loop. Since later cases build on earlier ones, one failure can
    // cause more, and the first one reported is the one to look at.
    for (const Case& c : cases) EXPECT_EQ(go(c.command, c.status), c.reply) << c.command;
}

// Server and requester channels take IBM's attributes: a server those of a sender (CONNAME
// optional) and SSLCAUTH, a requester those of a receiver and of an end that calls its partner.
TEST_F(MqscCases, ServerAndRequesterChannelsTakeIbmsAttributes)
{
    // The displays at the end also check the refusals before them: SV* lists SV1 and SV2 but no
    // SV3, and the RQSTR list has R1 and the default channel but no R2 or M2. Values that no
    // DEFINE gave, such as DISCINT(6000) and MRTMR(1000), are defaults, and an empty text is shown
    // as one blank. Attributes are listed alphabetically, not in the order asked.
    // SYSTEM.DEF.SERVER may have a blank XMITQ although a DEFINE that ends up without one is
    // refused.
    const Case cases[] = {
        {"DEFINE CHANNEL(SV1) CHLTYPE(SVR) XMITQ(XQ)", 0, "QMS1001I: Channel SV1 defined.\n"},
        {"DEFINE CHANNEL(SV2) CHLTYPE(SVR) XMITQ(XQ) CONNAME('h(1)') SSLCAUTH(OPTIONAL) BATCHHB(100) CONVERT(YES)", 0,
         "QMS1001I: Channel SV2 defined.\n"},
        {"DEFINE CHANNEL(SV3) CHLTYPE(SVR) MRRTY(1)", 1, "QMS9003E: Keyword MRRTY is not valid here.\n"},
        {"DEFINE CHANNEL(SV3) CHLTYPE(SVR) PUTAUT(CTX)", 1, "QMS9003E: Keyword PUTAUT is not valid here.\n"},
        {"DEFINE CHANNEL(D1) CHLTYPE(SDR) SSLCAUTH(OPTIONAL)", 1, "QMS9003E: Keyword SSLCAUTH is not valid here.\n"},
        {"DEFINE CHANNEL(R1) CHLTYPE(RQSTR) CONNAME('h(2)') MRRTY(3) PUTAUT(CTX) LOCLADDR('127.0.0.1')", 0,
         "QMS1001I: Channel R1 defined.\n"},
        {"DEFINE CHANNEL(R2) CHLTYPE(RQSTR) XMITQ(XQ)", 1, "QMS9003E: Keyword XMITQ is not valid here.\n"},
        {"DEFINE CHANNEL(R2) CHLTYPE(RQSTR) DISCINT(5)", 1, "QMS9003E: Keyword DISCINT is not valid here.\n"},
        {"DEFINE CHANNEL(R2) CHLTYPE(RQSTR) SHORTRTY(5)", 1, "QMS9003E: Keyword SHORTRTY is not valid here.\n"},
        {"DEFINE CHANNEL(V1) CHLTYPE(RCVR) CONNAME('h(3)')", 1, "QMS9003E: Keyword CONNAME is not valid here.\n"},
        // A sender or requester needs its partner's address, a sender or server its
        // transmission queue, once the defaults are applied.
        {"DEFINE CHANNEL(M1) CHLTYPE(SDR) XMITQ(XQ)", 1, "QMS9016E: Keyword CONNAME is required.\n"},
        {"DEFINE CHANNEL(M2) CHLTYPE(RQSTR)", 1, "QMS9016E: Keyword CONNAME is required.\n"},
        {"DEFINE CHANNEL(M3) CHLTYPE(SDR) CONNAME('h(4)')", 1, "QMS9016E: Keyword XMITQ is required.\n"},
        {"DEFINE CHANNEL(M4) CHLTYPE(SVR)", 1, "QMS9016E: Keyword XMITQ is required.\n"},
        {"DIS CHL(SV*) CONNAME XMITQ SSLCAUTH DISCINT SHORTRTY BATCHHB CONVERT", 0,
         "QMS2001I: Channel details.\n   CHANNEL(SV1)                            CHLTYPE(SVR)\n"
         "   BATCHHB(0)                              CONNAME( )\n"
         "   CONVERT(NO)                             DISCINT(6000)\n"
         "   SHORTRTY(10)                            SSLCAUTH(REQUIRED)\n"
         "   XMITQ(XQ)\n"
         "QMS2001I: Channel details.\n   CHANNEL(SV2)                            CHLTYPE(SVR)\n"
         "   BATCHHB(100)                            CONNAME(h(1))\n"
         "   CONVERT(YES)                            DISCINT(6000)\n"
         "   SHORTRTY(10)                            SSLCAUTH(OPTIONAL)\n"
         "   XMITQ(XQ)\n"},
        {"DIS CHL(R1) CONNAME MRRTY MRTMR PUTAUT MCATYPE LOCLADDR", 0,
         "QMS2001I: Channel details.\n   CHANNEL(R1)                             CHLTYPE(RQSTR)\n"
         "   CONNAME(h(2))                           LOCLADDR(127.0.0.1)\n"
         "   MCATYPE(PROCESS)                        MRRTY(3)\n"
         "   MRTMR(1000)                             PUTAUT(CTX)\n"},
        {"DIS CHANNEL(*) CHLTYPE(RQSTR)", 0,
         "QMS2001I: Channel details.\n   CHANNEL(R1)                             CHLTYPE(RQSTR)\n"
         "QMS2001I: Channel details.\n   CHANNEL(SYSTEM.DEF.REQUESTER)           CHLTYPE(RQSTR)\n"},
        {"DIS CHANNEL(SYSTEM.DEF.SERVER) CONNAME XMITQ", 0,
         "QMS2001I: Channel details.\n   CHANNEL(SYSTEM.DEF.SERVER)              CHLTYPE(SVR)\n"
         "   CONNAME( )                              XMITQ( )\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(go(c.command, c.status), c.reply) << c.command;
}

TEST_F(MqscCases, BadCommandsChangeNothing)
{
    // Read before the first bad command and compared after the last, so a change made by any of
    // them shows up.
    uint64_t before = qmobj_generation(store);
    // Each case must be refused, most of them as a definition of X, so that a single lookup at the
    // end can tell whether one slipped through. MAXDEPTH(12a) is reported as '12A' because
    // unquoted values are folded before they are checked. SHARE with NOSHARE, and REPLACE with
    // NOREPLACE, count as the same keyword given twice. LIKE with the default alias queue says
    // "not found" because the model must have the type being defined. The last two cases depend on
    // the null runtime.
    const Case cases[] = {
        {"", 1, "QMS9001E: Syntax error: the command is empty.\n"},
        {"FROB QLOCAL(X)", 1, "QMS9002E: Unknown command FROB.\n"},
        {"DEFINE", 1, "QMS9001E: Syntax error: an object must follow DEFINE.\n"},
        {"DEFINE TOPIC(X)", 1, "QMS9002E: Unknown command DEFINE TOPIC.\n"},
        {"CLEAR QALIAS(X)", 1, "QMS9002E: Unknown command CLEAR QALIAS.\n"},
        {"DEFINE QLOCAL", 1, "QMS9013E: Keyword QLOCAL needs a value.\n"},
        {"DEFINE QLOCAL(X) DESCR('open", 1, "QMS9001E: Syntax error: a quoted string is not ended.\n"},
        {"DEFINE QLOCAL(X) DESCR(abc", 1, "QMS9001E: Syntax error: the value of DESCR has no closing parenthesis.\n"},
        {"DEFINE QLOCAL(X) DESCR((a))", 1, "QMS9001E: Syntax error: unexpected '(' inside the value of DESCR.\n"},
        {"DEFINE QLOCAL(X) MAXDEPTH(12a)", 1, "QMS9004E: Value '12A' is not valid for MAXDEPTH.\n"},
        {"DEFINE QLOCAL(X) MAXDEPTH(-1)", 1, "QMS9021E: Value -1 of MAXDEPTH is out of range (0 to 999999999).\n"},
        {"DEFINE QLOCAL(X) DEFPRTY(10)", 1, "QMS9021E: Value 10 of DEFPRTY is out of range (0 to 9).\n"},
        {"DEFINE QLOCAL(X) PUT(MAYBE)", 1, "QMS9004E: Value 'MAYBE' is not valid for PUT.\n"},
        {"DEFINE QLOCAL(X) RNAME(Y)", 1, "QMS9003E: Keyword RNAME is not valid here.\n"},
        {"DEFINE QLOCAL(X) SHARE(YES)", 1, "QMS9014E: Keyword SHARE takes no value.\n"},
        {"DEFINE QLOCAL(X) MAXDEPTH", 1, "QMS9013E: Keyword MAXDEPTH needs a value.\n"},
        {"DEFINE QLOCAL(X) MAXDEPTH(1) MAXDEPTH(2)", 1, "QMS9015E: Keyword MAXDEPTH is given more than once.\n"},
        {"DEFINE QLOCAL(X) SHARE NOSHARE", 1, "QMS9015E: Keyword NOSHARE is given more than once.\n"},
        {"DEFINE QLOCAL(X) REPLACE NOREPLACE", 1, "QMS9015E: Keyword NOREPLACE is given more than once.\n"},
        {"DEFINE QLOCAL(X) CURDEPTH(3)", 1, "QMS9020E: Attribute CURDEPTH cannot be changed.\n"},
        {"DEFINE QLOCAL(X) LIKE(NOPE)", 1, "QMS9005E: Queue NOPE not found.\n"},
        {"DEFINE QLOCAL(X) LIKE(SYSTEM.DEFAULT.ALIAS.QUEUE)", 1, "QMS9005E: Queue SYSTEM.DEFAULT.ALIAS.QUEUE not found.\n"},
        {"DEFINE QLOCAL(BAD NAME)", 1, "QMS9011E: Name 'BAD NAME' is not valid.\n"},
        {"DEFINE QLOCAL(X*)", 1, "QMS9011E: Name 'X*' is not valid.\n"},
        {"DISPLAY QLOCAL(*) FOO", 1, "QMS9003E: Keyword FOO is not valid here.\n"},
        {"DISPLAY QUEUE(*) TYPE(QFOO)", 1, "QMS9004E: Value 'QFOO' is not valid for TYPE.\n"},
        {"DISPLAY QMGR(QM1)", 1, "QMS9014E: Keyword QMGR takes no value.\n"},
        {"DELETE QLOCAL(NOPE)", 1, "QMS9005E: Queue NOPE not found.\n"},
        {"START LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)", 1, "QMS9017E: The queue manager is not running.\n"},
        {"DISPLAY LSSTATUS(*)", 1, "QMS9017E: The queue manager is not running.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(go(c.command, c.status), c.reply) << c.command;
    // 65 characters is one more than DESCR takes. The command is built at run time, so it stands
    // outside the table of literals.
    EXPECT_EQ(go("DEFINE QLOCAL(X) DESCR('" + std::string(65, 'd') + "')", 1),
              "QMS9012E: Value of DESCR is longer than 64 characters.\n");
    EXPECT_EQ(qmobj_generation(store), before);
    QmObject x;
    // A result of 1 means not found. This asks for X directly and so does not rely on the
    // generation value alone.
    EXPECT_EQ(qmobj_find(store, MQOT_Q, "X", &x), 1);
}

TEST_F(MqscCases, LiveStateThroughTheRuntime)
{
    // Must come before the commands below that ask for depths, open counts or status; without it
    // they would be treated as sent to a stopped queue manager.
    session.runtime = &runtime;
    go("DEFINE QLOCAL(Q1)", 0);
    go("DEFINE QLOCAL(Q2)", 0);
    // Q1 has messages but no opens, and Q2 is open but empty, so each refusal below has one
    // possible cause: "not empty" for Q1 and "in use" for Q2.
    fake.depth["Q1"] = 5;
    // Looks redundant, but the entry is what makes fake_status return a row for DIS QSTATUS(Q2).
    fake.depth["Q2"] = 0;
    fake.open["Q2"] = 1;
    // Order matters: Q1 is refused for deletion while its depth is 5, then CLEAR sets it to 0
    // through fake_clear, and only then is it deleted. IPPROCS(0) for Q1 comes from its missing
    // open entry and IPPROCS(1) for Q2 from fake.open. NOPE has no entry in fake.depth, so its
    // status request yields no row. STOP CHANNEL(NOPE) is answered without reaching fake_control,
    // which is why it is missing from the count of requests below.
    const Case cases[] = {
        {"DIS QL(Q1) CURDEPTH IPPROCS", 0,
         "QMS2001I: Queue details.\n   QUEUE(Q1)                               TYPE(QLOCAL)\n"
         "   CURDEPTH(5)                             IPPROCS(0)\n"},
        {"DELETE QLOCAL(Q1)", 1, "QMS9010E: Queue Q1 is not empty.\n"},
        {"DELETE QLOCAL(Q1) NOPURGE", 1, "QMS9010E: Queue Q1 is not empty.\n"},
        {"DELETE QLOCAL(Q2)", 1, "QMS9009E: Queue Q2 is in use.\n"},
        {"CLEAR QLOCAL(Q2)", 1, "QMS9009E: Queue Q2 is in use.\n"},
        {"DIS QSTATUS(Q2) TYPE(QUEUE) IPPROCS", 0,
         "QMS2001I: Queue status details.\n   QUEUE(Q2)                               TYPE(QUEUE)\n"
         "   IPPROCS(1)\n"},
        {"CLEAR QLOCAL(Q1)", 0, "QMS1004I: Queue Q1 cleared.\n"},
        {"DELETE QLOCAL(Q1) PURGE", 0, "QMS1003I: Queue Q1 deleted.\n"},
        {"DIS QSTATUS(NOPE)", 1, "QMS9005E: Queue NOPE not found.\n"},
        {"DIS LSSTATUS(*)", 0,
         "QMS2001I: Listener status details.\n   LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)   STATUS(RUNNING)\n"
         "   PID(42)                                 PORT(1414)\n"},
        {"DIS LSSTATUS(L9)", 1, "QMS9006E: No listener status matches L9.\n"},
        {"STOP LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)", 0,
         "QMS1008I: Listener SYSTEM.DEFAULT.LISTENER.TCP stop requested.\n"},
        {"STOP CHANNEL(SYSTEM.DEF.SVRCONN)", 0, "QMS1009I: Channel SYSTEM.DEF.SVRCONN stop requested.\n"},
        {"STOP CHANNEL(NOPE)", 1, "QMS9005E: Channel NOPE not found.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(go(c.command, c.status), c.reply) << c.command;
    // clear, the clear of the delete (which also checks for pending units of work), stop
    // listener, stop channel
    EXPECT_EQ(fake.requests.size(), 4u);
    // Set after the count is checked, because fake_control would record this refused request as a
    // fifth entry. The reply is built from the constant so that it carries the same number the
    // fake returns.
    fake.controlReason = MQRCCF_LISTENER_STOPPED;
    EXPECT_EQ(go("STOP LISTENER(SYSTEM.DEFAULT.LISTENER.TCP)", 1),
              "QMS9018E: The request failed with reason " + std::to_string(MQRCCF_LISTENER_STOPPED) + ".\n");
}

TEST_F(MqscCases, ScriptJoinsLinesSkipsCommentsAndCounts)
{
    // The first three command lines become one command: the + and - at the line ends are dropped,
    // and so are the seven blanks that start the line after the +. An asterisk marks a comment
    // only in the first column, so the indented one is run and fails. The line "end" stops the
    // script before NEVER is defined.
    std::string script =
        "* a comment line\n"
        "\n"
        "DEFINE QLOCAL(S1) +\n"
        "       MAXDEPTH(3) -\n"
        "DESCR('x')\n"
        "   * not a comment: a bad command\n"
        "DIS QL(S1) MAXDEPTH;\n"
        "end\n"
        "DEFINE QLOCAL(NEVER)\n";
    std::string out;
    // Starts at a value no count can have, so the check for 1 shows that the call wrote it.
    int failed = -1;
    // One failed command makes the whole script return 1, but the script goes on: the display
    // after the bad command still runs.
    EXPECT_EQ(mqsc_run_script(&session, script, &out, &failed), 1);
    EXPECT_EQ(failed, 1);
    // The numbers count commands, not script lines: the comment, the blank line and "end" get
    // none, and the joined definition is number 1. The echo shows the command after joining and
    // keeps its semicolon.
    EXPECT_EQ(out,
              "     1 : DEFINE QLOCAL(S1) MAXDEPTH(3) DESCR('x')\n"
              "QMS1001I: Queue S1 defined.\n"
              "     2 : * not a comment: a bad command\n"
              "QMS9002E: Unknown command *.\n"
              "     3 : DIS QL(S1) MAXDEPTH;\n"
              "QMS2001I: Queue details.\n"
              "   QUEUE(S1)                               TYPE(QLOCAL)\n"
              "   MAXDEPTH(3)\n"
              "QMS0001I: 3 commands read, 2 succeeded, 1 failed.\n");
    QmObject never;
    // Not found, which shows that nothing after "end" was run.
    EXPECT_EQ(qmobj_find(store, MQOT_Q, "NEVER", &never), 1);
    // Leaves only the text of the second run for the comparison.
    out.clear();
    EXPECT_EQ(mqsc_run_script(&session, "", &out, &failed), 0);
    EXPECT_EQ(out, "QMS0001I: 0 commands read, 0 succeeded, 0 failed.\n");
    // Still 1 from the first script when the call is made, so 0 shows that the count is set anew
    // even when no command is read.
    EXPECT_EQ(failed, 0);
}

// Calls the display function directly on an object built in memory, so it needs neither a store
// nor a session.
TEST(MqscLayout, LongLeftItemTakesItsOwnLine)
{
    QmObject q;
    qmobj_defaults(MQOT_Q, MQQT_REMOTE, &q);
    // 48 characters is the longest queue name MQ allows. With QUEUE( and ) the item has 55, which
    // does not fit the 40-column left position, so TYPE must move to the next line instead of
    // being cut or run together with it.
    q.name = std::string(48, 'Q');
    // Set on the object but absent from the expected text, so attributes that were not asked for
    // stay out of the display.
    q.strs[MQCA_REMOTE_Q_NAME] = "R";
    std::string out;
    mqsc_display_object(&out, q, 0, "QUEUE(" + q.name + ")", {"TYPE(QREMOTE)"}, 0, {});
    EXPECT_EQ(out, "   QUEUE(" + q.name + ")\n   TYPE(QREMOTE)\n");
}

}  // namespace
