// MQSC DISPLAY with a WHERE filter, against a running queue manager: numbers, enumerations and
// texts compared by each operator, generic texts, status rows, and malformed filters.
#include "tests/e2e/qmgr_semantics/semantics_support.h"

#include "qmgr/wire/ctl_request.h"

#include <regex>

namespace {

// Three queues that differ in depth, description and PUT state, so each filter in the tests picks
// a distinct set. The WA and WB prefixes let a generic name cut the set down on its own.
class Where : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(WA.ONE) MAXDEPTH(10) DESCR('first')\n"
                 "DEFINE QLOCAL(WA.TWO) MAXDEPTH(20) DESCR('second') PUT(DISABLED)\n"
                 "DEFINE QLOCAL(WB.THREE) MAXDEPTH(30) DESCR('third')\n");
    }
};

// Runs one MQSC command; returns the names of the queues in its reply, in order, or the
// reply itself when the command failed.
std::string names_of(const std::string& command, int* failedOut = nullptr)
{
    // A refused command is reported through failedOut and its whole reply comes back, so the
    // caller can look for the message number in it.
    std::string reply, err;
    int failed = 0;
    EXPECT_EQ(wire_ctl_mqsc("QM1", command + "\n", &reply, &failed, &err), 0) << err;
    if (failedOut) *failedOut = failed;
    if (failed) return reply;
    std::string names;
    // The group stops at the first closing parenthesis: QUEUE(WA.ONE) gives WA.ONE, and several
    // rows are joined as WA.ONE,WA.TWO.
    std::regex q("QUEUE\\(([^)]*)\\)");
    for (auto it = std::sregex_iterator(reply.begin(), reply.end(), q); it != std::sregex_iterator(); ++it)
        names += (names.empty() ? "" : ",") + (*it)[1].str();
    return names;
}

TEST_F(Where, FiltersByEachOperator)
{
    // An empty names field means that no queue matches, which still has to count as a successful
    // command: GT 1000 gives "" with failed 0. The 's*' case shows that EQ also takes a generic
    // text.
    struct Case {
        const char* where;
        const char* names;
    } cases[] = {
        {"MAXDEPTH GT 10", "WA.TWO,WB.THREE"},
        {"MAXDEPTH LT 20", "WA.ONE"},
        {"MAXDEPTH EQ 20", "WA.TWO"},
        {"MAXDEPTH NE 20", "WA.ONE,WB.THREE"},
        {"MAXDEPTH LE 20", "WA.ONE,WA.TWO"},
        {"MAXDEPTH GE 20", "WA.TWO,WB.THREE"},
        {"MAXDEPTH GT 1000", ""},
        {"PUT EQ DISABLED", "WA.TWO"},
        {"PUT NE DISABLED", "WA.ONE,WB.THREE"},
        {"DESCR EQ 'second'", "WA.TWO"},
        {"DESCR LK 'th*'", "WB.THREE"},
        {"DESCR NL 'th*'", "WA.ONE,WA.TWO"},
        {"DESCR EQ 's*'", "WA.TWO"},
        {"DESCR GT 'f'", "WA.ONE,WA.TWO,WB.THREE"},
    };
    for (const Case& k : cases) {
        int failed = -1;
        EXPECT_EQ(names_of(std::string("DISPLAY QLOCAL(W*) WHERE(") + k.where + ")", &failed), k.names) << k.where;
        EXPECT_EQ(failed, 0) << k.where;
    }
    // The generic name and the filter both apply.
    EXPECT_EQ(names_of("DISPLAY QLOCAL(WA.*) WHERE(MAXDEPTH GE 20)"), "WA.TWO");
}

TEST_F(Where, TheFilteredAttributeIsShown)
{
    std::string reply, err;
    int failed = 0;
    ASSERT_EQ(wire_ctl_mqsc("QM1", "DISPLAY QLOCAL(WA.ONE) WHERE(MAXDEPTH EQ 10)\n", &reply, &failed, &err), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_NE(reply.find("MAXDEPTH(10)"), std::string::npos) << reply;
    // DESCR was set on the queue, so its absence shows that the filter adds its own attribute to
    // the reply and not the others.
    EXPECT_EQ(reply.find("DESCR("), std::string::npos) << reply;
}

TEST_F(Where, StatusRowsAreFilteredToo)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "WA.ONE", MQOO_OUTPUT);
    // One message, never committed under syncpoint options here, makes WA.ONE the only queue with
    // a depth above 0.
    ASSERT_EQ(sem_put_text(c.h, o, "m"), MQRC_NONE);
    EXPECT_EQ(names_of("DISPLAY QSTATUS(W*) WHERE(CURDEPTH GT 0)"), "WA.ONE");
    // WB.THREE is empty too, but the generic name WA.* leaves it out.
    EXPECT_EQ(names_of("DISPLAY QSTATUS(WA.*) WHERE(CURDEPTH EQ 0)"), "WA.TWO");
    sem_close(c.h, &o);
}

TEST_F(Where, MalformedFiltersAreRefused)
{
    // In turn: no operator, no value, an unknown attribute, an unknown operator, and GTE, which
    // begins like the valid GT and must not be taken for it.
    const char* bad[] = {"MAXDEPTH", "MAXDEPTH GT", "NOSUCHATTR GT 1", "MAXDEPTH ABOUT 1", "MAXDEPTH GTE 1"};
    for (const char* w : bad) {
        int failed = 0;
        std::string reply = names_of(std::string("DISPLAY QLOCAL(W*) WHERE(") + w + ")", &failed);
        EXPECT_EQ(failed, 1) << w;
        EXPECT_NE(reply.find("QMS9004E"), std::string::npos) << reply;
    }
}

}  // namespace
