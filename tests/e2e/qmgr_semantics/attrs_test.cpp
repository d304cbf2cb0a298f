// MQINQ and MQSET end to end: attributes of queues of each type, namelists, processes and the
// queue manager, how a selector that does not belong to the object is answered, the packing of
// many answers into one call, and the settable queue attributes.
#include "semantics_support.h"

#include <cstring>

namespace {

// Gives each test its own set of objects: a local queue, an alias of it, a transmission queue, a
// remote queue, a namelist and a process. The tests compare answers with the exact names and
// numbers of this script, so a change here needs the matching change in their tables.
class Attrs : public SemTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the definitions below are sent with its support and
        // need what it sets up.
        SemTest::SetUp();
        // PR1 is named by AT.Q before the last line defines it, and IQ, BQ and TQ are not defined
        // in this script at all: the tests only read these names back. MAXDEPTH(77) and
        // BOTHRESH(3) are unusual values, which makes it unlikely that a default passes for the
        // defined one. XQ has USAGE(XMITQ) because AT.RQ names it as its transmission queue.
        sem_mqsc("DEFINE QLOCAL(AT.Q) DESCR('a queue') MAXDEPTH(77) PROCESS(PR1) TRIGDATA('td') INITQ(IQ) "
                 "BOQNAME(BQ) BOTHRESH(3)\n"
                 "DEFINE QALIAS(AT.AL) TARGET(AT.Q)\n"
                 "DEFINE QLOCAL(XQ) USAGE(XMITQ)\n"
                 "DEFINE QREMOTE(AT.RQ) RNAME(TQ) RQMNAME(QMR) XMITQ(XQ)\n"
                 "DEFINE NAMELIST(NL1) NAMES(A,B) DESCR('two names')\n"
                 "DEFINE PROCESS(PR1) APPLICID('/bin/app') USERDATA('ud')\n");
    }
};

// The integer and character selectors of the attribute tables the tools use.
const MQLONG INT_SELECTORS[] = {
    MQIA_DIST_LISTS, MQIA_INHIBIT_GET, MQIA_INHIBIT_PUT, MQIA_TRIGGER_CONTROL, MQIA_TRIGGER_DEPTH,
    MQIA_TRIGGER_MSG_PRIORITY, MQIA_TRIGGER_TYPE, MQIA_ACCOUNTING_Q, MQIA_BACKOUT_THRESHOLD, MQIA_CLWL_Q_PRIORITY,
    MQIA_CLWL_Q_RANK, MQIA_CLWL_USEQ, MQIA_CURRENT_Q_DEPTH, MQIA_DEF_BIND, MQIA_DEF_INPUT_OPEN_OPTION,
    MQIA_DEF_PERSISTENCE, MQIA_DEF_PRIORITY, MQIA_DEFINITION_TYPE, MQIA_HARDEN_GET_BACKOUT, MQIA_MAX_MSG_LENGTH,
    MQIA_MAX_Q_DEPTH, MQIA_MSG_DELIVERY_SEQUENCE, MQIA_NPM_CLASS, MQIA_OPEN_INPUT_COUNT, MQIA_OPEN_OUTPUT_COUNT,
    MQIA_PROPERTY_CONTROL, MQIA_Q_DEPTH_HIGH_EVENT, MQIA_Q_DEPTH_HIGH_LIMIT, MQIA_Q_DEPTH_LOW_EVENT,
    MQIA_Q_DEPTH_LOW_LIMIT, MQIA_Q_DEPTH_MAX_EVENT, MQIA_Q_SERVICE_INTERVAL, MQIA_Q_SERVICE_INTERVAL_EVENT,
    MQIA_Q_TYPE, MQIA_RETENTION_INTERVAL, MQIA_SCOPE, MQIA_SHAREABILITY, MQIA_STATISTICS_Q, MQIA_USAGE,
    MQIA_NAME_COUNT, MQIA_APPL_TYPE, MQIA_ACCOUNTING_CONN_OVERRIDE, MQIA_ACCOUNTING_INTERVAL, MQIA_ACCOUNTING_MQI,
    MQIA_ADOPTNEWMCA_INTERVAL, MQIA_AUTHORITY_EVENT, MQIA_CHANNEL_AUTO_DEF, MQIA_CHANNEL_AUTO_DEF_EVENT,
    MQIA_CHANNEL_EVENT, MQIA_CLUSTER_WORKLOAD_LENGTH, MQIA_CLWL_MRU_CHANNELS, MQIA_CODED_CHAR_SET_ID,
    MQIA_COMMAND_EVENT, MQIA_COMMAND_LEVEL, MQIA_CONFIGURATION_EVENT, MQIA_INHIBIT_EVENT, MQIA_LOCAL_EVENT,
    MQIA_LOGGER_EVENT, MQIA_MSG_MARK_BROWSE_INTERVAL, MQIA_MAX_HANDLES, MQIA_MAX_PRIORITY,
    MQIA_MAX_UNCOMMITTED_MSGS, MQIA_PERFORMANCE_EVENT, MQIA_PLATFORM, MQIA_PUBSUB_MAXMSG_RETRY_COUNT,
    MQIA_PUBSUB_MODE, MQIA_PUBSUB_NP_MSG, MQIA_PUBSUB_NP_RESP, MQIA_PUBSUB_SYNC_PT, MQIA_REMOTE_EVENT,
    MQIA_SSL_EVENT, MQIA_SSL_FIPS_REQUIRED, MQIA_SSL_RESET_COUNT, MQIA_START_STOP_EVENT,
    MQIA_STATISTICS_AUTO_CLUSSDR, MQIA_STATISTICS_CHANNEL, MQIA_STATISTICS_INTERVAL, MQIA_STATISTICS_MQI,
    MQIA_SYNCPOINT, MQIA_TREE_LIFE_TIME, MQIA_TRIGGER_INTERVAL, MQIA_EXPIRY_INTERVAL, MQIA_DEF_PUT_RESPONSE_TYPE,
};
// The table mixes selectors of queues, namelists, processes and the queue manager on purpose: each
// object is asked all of them, so it also meets many that are not its own.
const struct {
    // The length is the full width of the field in bytes and has to be exact. A shorter one would
    // make the single inquire end with a reason the test does not accept, and a longer one would
    // leave filler bytes that the test looks for.
    MQLONG selector, length;
} CHAR_SELECTORS[] = {
    {MQCA_ALTERATION_DATE, 12}, {MQCA_ALTERATION_TIME, 8}, {MQCA_BACKOUT_REQ_Q_NAME, 48}, {MQCA_BASE_Q_NAME, 48},
    {MQCA_CLUSTER_NAME, 48}, {MQCA_CLUSTER_NAMELIST, 48}, {MQCA_CREATION_DATE, 12}, {MQCA_CREATION_TIME, 8},
    {MQCA_INITIATION_Q_NAME, 48}, {MQCA_PROCESS_NAME, 48}, {MQCA_Q_DESC, 64}, {MQCA_Q_NAME, 48},
    {MQCA_REMOTE_Q_MGR_NAME, 48}, {MQCA_REMOTE_Q_NAME, 48}, {MQCA_TRIGGER_DATA, 64}, {MQCA_XMIT_Q_NAME, 48},
    {MQCA_PARENT, 48}, {MQCA_NAMELIST_DESC, 64}, {MQCA_NAMELIST_NAME, 48}, {MQCA_NAMES, 48}, {MQCA_APPL_ID, 256},
    {MQCA_ENV_DATA, 128}, {MQCA_PROCESS_DESC, 64}, {MQCA_USER_DATA, 128}, {MQCA_CHANNEL_AUTO_DEF_EXIT, 128},
    {MQCA_CLUSTER_WORKLOAD_DATA, 32}, {MQCA_CLUSTER_WORKLOAD_EXIT, 128}, {MQCA_COMMAND_INPUT_Q_NAME, 48},
    {MQCA_DEAD_LETTER_Q_NAME, 48}, {MQCA_DEF_XMIT_Q_NAME, 48}, {MQCA_Q_MGR_DESC, 64},
    {MQCA_Q_MGR_IDENTIFIER, 48}, {MQCA_Q_MGR_NAME, 48}, {MQCA_REPOSITORY_NAME, 48},
    {MQCA_REPOSITORY_NAMELIST, 48},
};

// An object opened for inquire.
struct Target {
    // Only labels failure messages; the object itself is found by type and name.
    const char* what;
    MQLONG type;
    const char* name;
};
// The case table of the first test refers to these entries by position, 0 for the local queue up
// to 5 for the queue manager. A new entry belongs at the end, or the indexes there must be
// renumbered.
const Target TARGETS[] = {
    {"local queue", MQOT_Q, "AT.Q"},      {"alias queue", MQOT_Q, "AT.AL"}, {"remote queue", MQOT_Q, "AT.RQ"},
    {"namelist", MQOT_NAMELIST, "NL1"},   {"process", MQOT_PROCESS, "PR1"}, {"queue manager", MQOT_Q_MGR, ""},
};

// Checks single answers against fixed values. The two messages and the open filler handle are put
// in place first, since depth and open counts are read live from the queue.
TEST_F(Attrs, InquireKnownValuesOfEveryObjectType)
{
    SemConn c;
    // This one handle is open both for output and for shared input and stays open during the whole
    // table, which is why both open counts are expected to be 1. The inquire handle opened later
    // on the same queue adds to neither. The two puts that follow make the expected depth 2.
    MQHOBJ filler = sem_open_q(c.h, "AT.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    ASSERT_EQ(sem_put_text(c.h, filler, "1"), MQRC_NONE);
    ASSERT_EQ(sem_put_text(c.h, filler, "2"), MQRC_NONE);
    struct Case {
        int target;          // index into TARGETS
        MQLONG selector;
        MQLONG rc;
        // Also compared when the selector does not fit the queue's type: the answer is then
        // MQIAV_NOT_APPLICABLE. It is ignored for character selectors and after
        // MQRC_SELECTOR_ERROR.
        MQLONG value;        // integer selectors
        const char* text;    // character selectors (without padding); null: asterisks
    } cases[] = {
        {0, MQIA_CURRENT_Q_DEPTH, MQRC_NONE, 2, nullptr},
        {0, MQIA_MAX_Q_DEPTH, MQRC_NONE, 77, nullptr},
        {0, MQIA_Q_TYPE, MQRC_NONE, MQQT_LOCAL, nullptr},
        {0, MQIA_OPEN_INPUT_COUNT, MQRC_NONE, 1, nullptr},
        {0, MQIA_OPEN_OUTPUT_COUNT, MQRC_NONE, 1, nullptr},
        {0, MQIA_INHIBIT_GET, MQRC_NONE, MQQA_GET_ALLOWED, nullptr},
        {0, MQIA_BACKOUT_THRESHOLD, MQRC_NONE, 3, nullptr},
        {0, MQIA_SHAREABILITY, MQRC_NONE, MQQA_SHAREABLE, nullptr},
        {0, MQIA_DEFINITION_TYPE, MQRC_NONE, MQQDT_PREDEFINED, nullptr},
        {0, MQIA_MAX_MSG_LENGTH, MQRC_NONE, 4194304, nullptr},
        {0, MQIA_USAGE, MQRC_NONE, MQUS_NORMAL, nullptr},
        {0, MQIA_MSG_DELIVERY_SEQUENCE, MQRC_NONE, MQMDS_PRIORITY, nullptr},
        {0, MQCA_Q_NAME, MQRC_NONE, 0, "AT.Q"},
        {0, MQCA_Q_DESC, MQRC_NONE, 0, "a queue"},
        {0, MQCA_PROCESS_NAME, MQRC_NONE, 0, "PR1"},
        {0, MQCA_TRIGGER_DATA, MQRC_NONE, 0, "td"},
        {0, MQCA_INITIATION_Q_NAME, MQRC_NONE, 0, "IQ"},
        {0, MQCA_BACKOUT_REQ_Q_NAME, MQRC_NONE, 0, "BQ"},
        {0, MQCA_BASE_Q_NAME, MQRC_SELECTOR_NOT_FOR_TYPE, 0, nullptr},
        {0, MQCA_REMOTE_Q_NAME, MQRC_SELECTOR_NOT_FOR_TYPE, 0, nullptr},
        {0, MQIA_NAME_COUNT, MQRC_SELECTOR_ERROR, 0, nullptr},
        {0, MQIA_PLATFORM, MQRC_SELECTOR_ERROR, 0, nullptr},
        {0, MQCA_Q_MGR_NAME, MQRC_SELECTOR_ERROR, 0, nullptr},
        {0, MQCA_APPL_ID, MQRC_SELECTOR_ERROR, 0, nullptr},
        {0, 99999, MQRC_SELECTOR_ERROR, 0, nullptr},
        {1, MQIA_Q_TYPE, MQRC_NONE, MQQT_ALIAS, nullptr},
        {1, MQCA_BASE_Q_NAME, MQRC_NONE, 0, "AT.Q"},
        {1, MQCA_Q_NAME, MQRC_NONE, 0, "AT.AL"},
        {1, MQIA_INHIBIT_GET, MQRC_NONE, MQQA_GET_ALLOWED, nullptr},
        {1, MQIA_CURRENT_Q_DEPTH, MQRC_SELECTOR_NOT_FOR_TYPE, MQIAV_NOT_APPLICABLE, nullptr},
        {1, MQCA_TRIGGER_DATA, MQRC_SELECTOR_NOT_FOR_TYPE, 0, nullptr},
        {2, MQIA_Q_TYPE, MQRC_NONE, MQQT_REMOTE, nullptr},
        {2, MQCA_REMOTE_Q_NAME, MQRC_NONE, 0, "TQ"},
        {2, MQCA_REMOTE_Q_MGR_NAME, MQRC_NONE, 0, "QMR"},
        {2, MQCA_XMIT_Q_NAME, MQRC_NONE, 0, "XQ"},
        {2, MQIA_INHIBIT_GET, MQRC_SELECTOR_NOT_FOR_TYPE, MQIAV_NOT_APPLICABLE, nullptr},
        {2, MQIA_MAX_Q_DEPTH, MQRC_SELECTOR_NOT_FOR_TYPE, MQIAV_NOT_APPLICABLE, nullptr},
        {3, MQIA_NAME_COUNT, MQRC_NONE, 2, nullptr},
        {3, MQCA_NAMELIST_NAME, MQRC_NONE, 0, "NL1"},
        {3, MQCA_NAMELIST_DESC, MQRC_NONE, 0, "two names"},
        {3, MQIA_CURRENT_Q_DEPTH, MQRC_SELECTOR_ERROR, 0, nullptr},
        {3, MQCA_Q_NAME, MQRC_SELECTOR_ERROR, 0, nullptr},
        {4, MQCA_PROCESS_NAME, MQRC_NONE, 0, "PR1"},
        {4, MQCA_APPL_ID, MQRC_NONE, 0, "/bin/app"},
        {4, MQCA_USER_DATA, MQRC_NONE, 0, "ud"},
        {4, MQCA_ENV_DATA, MQRC_NONE, 0, ""},
        {4, MQIA_APPL_TYPE, MQRC_NONE, MQAT_UNIX, nullptr},
        {4, MQIA_Q_TYPE, MQRC_SELECTOR_ERROR, 0, nullptr},
        {5, MQCA_Q_MGR_NAME, MQRC_NONE, 0, "QM1"},
        {5, MQCA_COMMAND_INPUT_Q_NAME, MQRC_NONE, 0, "SYSTEM.ADMIN.COMMAND.QUEUE"},
        {5, MQIA_PLATFORM, MQRC_NONE, MQPL_UNIX, nullptr},
        {5, MQIA_MAX_PRIORITY, MQRC_NONE, 9, nullptr},
        {5, MQIA_SYNCPOINT, MQRC_NONE, MQSP_AVAILABLE, nullptr},
        {5, MQIA_CODED_CHAR_SET_ID, MQRC_NONE, 1208, nullptr},
        {5, MQIA_MAX_MSG_LENGTH, MQRC_NONE, 4194304, nullptr},
        {5, MQIA_CURRENT_Q_DEPTH, MQRC_SELECTOR_ERROR, 0, nullptr},
        {5, MQCA_Q_NAME, MQRC_SELECTOR_ERROR, 0, nullptr},
    };
    // Parallel to TARGETS, so that a case's target index picks both the label and the handle; the
    // size and the loop bound must grow with that table.
    MQHOBJ handles[6];
    for (int i = 0; i < 6; i++)
        handles[i] = sem_open_q(c.h, TARGETS[i].name, MQOO_INQUIRE, nullptr,
                                TARGETS[i].type);
    for (const Case& k : cases) {
        std::string what = std::string(TARGETS[k.target].what) + " selector " + std::to_string(k.selector);
        // No row expects -77, so an integer that the call leaves unwritten fails the comparison
        // below.
        MQLONG sel = k.selector, value = -77, cc, rc;
        // The call is offered 256 of these bytes, enough for the widest character field in use,
        // MQCA_APPL_ID.
        char chars[300];
        memset(chars, '?', sizeof chars);
        // The kind of a selector follows from its number alone. The unknown selector 99999 lies
        // above MQCA_LAST and is therefore asked as an integer.
        int isChar = k.selector >= MQCA_FIRST && k.selector <= MQCA_LAST;
        // Only the output area of the selector's own kind is offered; the other one gets a count
        // or length of 0.
        MQINQ(c.h, handles[k.target], 1, &sel, isChar ? 0 : 1, &value, isChar ? 256 : 0, chars, &cc, &rc);
        EXPECT_EQ(rc, k.rc) << what;
        // The completion code follows from the reason: a selector of another queue type is a
        // warning, because the call still fills in a placeholder, while a selector foreign to the
        // object fails the call.
        EXPECT_EQ(cc, k.rc == MQRC_NONE ? MQCC_OK : k.rc == MQRC_SELECTOR_NOT_FOR_TYPE ? MQCC_WARNING : MQCC_FAILED)
            << what;
        // A failed call promises nothing about its output areas, so there is no value to compare.
        if (k.rc == MQRC_SELECTOR_ERROR)
            continue;
        if (!isChar) {
            EXPECT_EQ(value, k.value) << what;
        } else if (k.text == nullptr) {
            // One asterisk is enough here; the next test compares the whole field.
            EXPECT_EQ(chars[0], '*') << what;
        } else {
            EXPECT_EQ(sem_text(chars, 256), k.text) << what;
        }
    }
    // The names of a namelist, one 48-character field each.
    MQLONG sel = MQCA_NAMES, cc, rc;
    // Two names of 48 bytes each, matching NAMES(A,B) in the set-up.
    char names[96];
    MQINQ(c.h, handles[3], 1, &sel, 0, nullptr, sizeof names, names, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Compared with the padding included: one letter and 47 blanks per name, so B must start at
    // offset 48.
    EXPECT_EQ(std::string(names, 96), "A" + std::string(47, ' ') + "B" + std::string(47, ' '));
    // An inquire needs MQOO_INQUIRE.
    MQHOBJ out = sem_open_q(c.h, "AT.Q", MQOO_OUTPUT);
    MQLONG v;
    // The handle is valid and the selector fits the queue, so the missing open option is the only
    // reason left to refuse. The value is not looked at.
    EXPECT_EQ(sem_inq_int(c.h, out, MQIA_CURRENT_Q_DEPTH, &v), MQRC_NOT_OPEN_FOR_INQUIRE);
}

// For each object the selectors are asked one by one, and those answers become the reference for a
// single call that asks all of them together. Two more calls then offer too little room, once for
// integers and once for characters. No attribute values are written down here, so the test holds
// for any defaults.
TEST_F(Attrs, EverySelectorOfTheTablesIsAnsweredAndPackedInOrder)
{
    SemConn c;
    for (const Target& t : TARGETS) {
        MQHOBJ o = sem_open_q(c.h, t.name, MQOO_INQUIRE, nullptr, t.type);
        // One at a time: each selector is answered, or refused as not the object's.
        std::vector<MQLONG> usable, singleInts, clean;  // clean: answered without a warning
        MQLONG cleanInts = 0, cleanChars = 0;
        std::string singleChars;
        for (MQLONG s : INT_SELECTORS) {
            MQLONG v = -77, cc, rc;
            MQINQ(c.h, o, 1, &s, 1, &v, 0, nullptr, &cc, &rc);
            EXPECT_TRUE(rc == MQRC_NONE || rc == MQRC_SELECTOR_NOT_FOR_TYPE || rc == MQRC_SELECTOR_ERROR)
                << t.what << " " << s << ": " << rc;
            if (rc == MQRC_SELECTOR_NOT_FOR_TYPE) {
                EXPECT_EQ(v, MQIAV_NOT_APPLICABLE) << t.what << " " << s;
            }
            // One foreign selector would fail the whole combined call, so these are left out of
            // it.
            if (rc != MQRC_SELECTOR_ERROR) {
                usable.push_back(s);
                singleInts.push_back(v);
            }
            if (rc == MQRC_NONE) {
                clean.push_back(s);
                cleanInts++;
            }
        }
        for (auto& cs : CHAR_SELECTORS) {
            MQLONG s = cs.selector, cc, rc;
            // MQCA_NAMES of a namelist is one field per name.
            MQLONG len = (s == MQCA_NAMES && t.type == MQOT_NAMELIST) ? 96 : cs.length;
            // The filler shows which bytes the call wrote. This works as long as no attribute
            // value contains a question mark itself.
            std::string buf(static_cast<size_t>(len), '?');
            MQINQ(c.h, o, 1, &s, 0, nullptr, len, buf.data(), &cc, &rc);
            EXPECT_TRUE(rc == MQRC_NONE || rc == MQRC_SELECTOR_NOT_FOR_TYPE || rc == MQRC_SELECTOR_ERROR)
                << t.what << " " << s << ": " << rc;
            if (rc == MQRC_SELECTOR_NOT_FOR_TYPE) {
                EXPECT_EQ(buf, std::string(static_cast<size_t>(len), '*')) << t.what << " " << s;
            }
            if (rc != MQRC_SELECTOR_ERROR) {
                EXPECT_EQ(buf.find('?'), std::string::npos) << t.what << " " << s << ": the whole field is written";
                usable.push_back(s);
                // Appended at full width, blanks or asterisks included, because the combined call
                // places fields by width and not by content: after a field of 48 bytes and one of
                // 64, the next starts at 112.
                singleChars += buf;
            }
            if (rc == MQRC_NONE) {
                clean.push_back(s);
                // Adds the width really used, so a namelist's names count as 96 and not as the 48
                // of the table.
                cleanChars += len;
            }
        }
        EXPECT_FALSE(usable.empty()) << t.what;
        // All of them in one call: the same answers, integers in order, character fields end to end.
        std::vector<MQLONG> ints(singleInts.size(), -77);
        std::string chars(singleChars.size(), '?');
        MQLONG cc, rc;
        MQINQ(c.h, o, static_cast<MQLONG>(usable.size()), usable.data(), static_cast<MQLONG>(ints.size()),
              ints.data(), static_cast<MQLONG>(chars.size()), chars.data(), &cc, &rc);
        // Either reason is right, depending on whether the object has selectors of another type
        // among the usable ones. That warning must not keep the remaining selectors from being
        // answered, which the comparisons below check.
        EXPECT_TRUE(rc == MQRC_NONE || rc == MQRC_SELECTOR_NOT_FOR_TYPE) << t.what << ": " << rc;
        for (size_t i = 0; i < ints.size(); i++) {
            // Depths and open counts are live: the inquiring handle itself is the only opener.
            EXPECT_EQ(ints[i], singleInts[i]) << t.what << " integer " << i;
        }
        EXPECT_EQ(chars.substr(0, chars.size()), singleChars) << t.what;
        // Too few integers or too short a buffer are warnings (asked of the selectors that are
        // answered without one).
        if (cleanInts > 1) {
            // A call returns only one reason, so just one thing may be wrong with it: the
            // character area has its full size here, and the clean selectors bring no type warning
            // that could be reported instead.
            MQINQ(c.h, o, static_cast<MQLONG>(clean.size()), clean.data(), 1, ints.data(), cleanChars, chars.data(),
                  &cc, &rc);
            EXPECT_EQ(rc, MQRC_INT_ATTR_COUNT_TOO_SMALL) << t.what;
            EXPECT_EQ(cc, MQCC_WARNING) << t.what;
        }
        if (cleanChars > 1) {
            // The reverse of the call above: the integers all fit and the character area is one
            // byte long.
            MQINQ(c.h, o, static_cast<MQLONG>(clean.size()), clean.data(), cleanInts, ints.data(), 1, chars.data(),
                  &cc, &rc);
            EXPECT_EQ(rc, MQRC_CHAR_ATTRS_TOO_SHORT) << t.what;
            EXPECT_EQ(cc, MQCC_WARNING) << t.what;
        }
        // Closed before the next object is opened, so handles do not pile up over the loop.
        sem_close(c.h, &o);
    }
}

// The rows and the steps after them build on each other, as all work on the same queue and nothing
// is reset in between. In particular, the put inhibition set by the first row is still needed near
// the end.
TEST_F(Attrs, SetChangesOnlySettableAttributesAndChecksFirst)
{
    SemConn c;
    // Opened for inquire as well, so that each change can be read back through the handle that
    // made it.
    MQHOBJ q = sem_open_q(c.h, "AT.Q", MQOO_SET | MQOO_INQUIRE);
    MQHOBJ al = sem_open_q(c.h, "AT.AL", MQOO_SET | MQOO_INQUIRE);
    MQHOBJ rq = sem_open_q(c.h, "AT.RQ", MQOO_SET | MQOO_INQUIRE);
    struct Case {
        MQHOBJ o;
        const char* what;
        MQLONG selector, value;
        MQLONG rc;
    } cases[] = {
        {q, "INHIBIT_PUT", MQIA_INHIBIT_PUT, MQQA_PUT_INHIBITED, MQRC_NONE},
        {q, "INHIBIT_GET", MQIA_INHIBIT_GET, MQQA_GET_INHIBITED, MQRC_NONE},
        {q, "DIST_LISTS", MQIA_DIST_LISTS, MQDL_SUPPORTED, MQRC_NONE},
        {q, "TRIGGER_CONTROL", MQIA_TRIGGER_CONTROL, MQTC_ON, MQRC_NONE},
        {q, "TRIGGER_DEPTH", MQIA_TRIGGER_DEPTH, 5, MQRC_NONE},
        {q, "TRIGGER_MSG_PRIORITY", MQIA_TRIGGER_MSG_PRIORITY, 4, MQRC_NONE},
        {q, "TRIGGER_TYPE", MQIA_TRIGGER_TYPE, MQTT_DEPTH, MQRC_NONE},
        {q, "bad INHIBIT_PUT", MQIA_INHIBIT_PUT, 2, MQRC_INHIBIT_VALUE_ERROR},
        {q, "bad TRIGGER_TYPE", MQIA_TRIGGER_TYPE, 7, MQRC_TRIGGER_TYPE_ERROR},
        {q, "bad TRIGGER_DEPTH", MQIA_TRIGGER_DEPTH, 0, MQRC_TRIGGER_DEPTH_ERROR},
        {q, "bad TRIGGER_MSG_PRIORITY", MQIA_TRIGGER_MSG_PRIORITY, 10, MQRC_TRIGGER_MSG_PRIORITY_ERR},
        {q, "bad TRIGGER_CONTROL", MQIA_TRIGGER_CONTROL, 2, MQRC_TRIGGER_CONTROL_ERROR},
        {q, "MAX_Q_DEPTH is not settable", MQIA_MAX_Q_DEPTH, 10, MQRC_SELECTOR_ERROR},
        {q, "CURRENT_Q_DEPTH is not settable", MQIA_CURRENT_Q_DEPTH, 10, MQRC_SELECTOR_ERROR},
        {al, "alias INHIBIT_PUT", MQIA_INHIBIT_PUT, MQQA_PUT_INHIBITED, MQRC_NONE},
        {al, "alias INHIBIT_GET", MQIA_INHIBIT_GET, MQQA_GET_INHIBITED, MQRC_NONE},
        {al, "alias TRIGGER_DEPTH", MQIA_TRIGGER_DEPTH, 5, MQRC_SELECTOR_ERROR},
        {rq, "remote INHIBIT_PUT", MQIA_INHIBIT_PUT, MQQA_PUT_INHIBITED, MQRC_NONE},
        {rq, "remote INHIBIT_GET", MQIA_INHIBIT_GET, MQQA_GET_INHIBITED, MQRC_SELECTOR_ERROR},
    };
    for (const Case& k : cases) {
        // The results of the two inquires are not checked, because some rows use a selector that
        // the object cannot answer. The reading before and the one after then simply have to
        // agree.
        MQLONG before = -1;
        sem_inq_int(c.h, k.o, k.selector, &before);
        MQLONG sel = k.selector, val = k.value, cc, rc;
        MQSET(c.h, k.o, 1, &sel, 1, &val, 0, nullptr, &cc, &rc);
        EXPECT_EQ(rc, k.rc) << k.what;
        EXPECT_EQ(cc, k.rc == MQRC_NONE ? MQCC_OK : MQCC_FAILED) << k.what;
        MQLONG after = -1;
        sem_inq_int(c.h, k.o, k.selector, &after);
        // A refused value must leave the earlier one in place. For example, TRIGGER_DEPTH is set
        // to 5 by one row, and after a later row tries 0 it must still read 5.
        EXPECT_EQ(after, k.rc == MQRC_NONE ? k.value : before) << k.what;
    }
    // Trigger data, blank padded; a wrong character length is refused.
    MQLONG sel = MQCA_TRIGGER_DATA, cc, rc;
    std::string data = "new trigger data";
    // MQSET takes character attributes at their full fixed width, so the 16 characters are filled
    // up with blanks.
    data.resize(MQ_TRIGGER_DATA_LENGTH, ' ');
    // Only the length is wrong here; the selector and data are the same as in the call that
    // succeeds next.
    MQSET(c.h, q, 1, &sel, 0, nullptr, 10, data.data(), &cc, &rc);
    EXPECT_EQ(rc, MQRC_CHAR_ATTR_LENGTH_ERROR);
    MQSET(c.h, q, 1, &sel, 0, nullptr, MQ_TRIGGER_DATA_LENGTH, data.data(), &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    char back[MQ_TRIGGER_DATA_LENGTH];
    MQINQ(c.h, q, 1, &sel, 0, nullptr, sizeof back, back, &cc, &rc);
    EXPECT_EQ(sem_text(back, sizeof back), "new trigger data");
    // Several selectors are checked before any is changed.
    MQLONG sels[] = {MQIA_INHIBIT_PUT, MQIA_TRIGGER_DEPTH};
    MQLONG vals[] = {MQQA_PUT_ALLOWED, 0};
    MQSET(c.h, q, 2, sels, 2, vals, 0, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_TRIGGER_DEPTH_ERROR);
    MQLONG put = -1;
    sem_inq_int(c.h, q, MQIA_INHIBIT_PUT, &put);
    // The table left puts inhibited, so an early change to MQQA_PUT_ALLOWED would be visible here.
    EXPECT_EQ(put, MQQA_PUT_INHIBITED) << "nothing changed";
    // The effect is seen by puts at once; a handle without MQOO_SET may not set.
    MQHOBJ out = sem_open_q(c.h, "AT.Q", MQOO_OUTPUT);
    EXPECT_EQ(sem_put_text(c.h, out, "x"), MQRC_PUT_INHIBITED);
    MQLONG one = MQQA_PUT_ALLOWED, putSel = MQIA_INHIBIT_PUT;
    // Selector and value are valid and the same as in the next call, so only the open options of
    // the handle can be the cause of the refusal.
    MQSET(c.h, out, 1, &putSel, 1, &one, 0, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NOT_OPEN_FOR_SET);
    MQSET(c.h, q, 1, &putSel, 1, &one, 0, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    // The handle opened while puts were inhibited works now without being opened again.
    EXPECT_EQ(sem_put_text(c.h, out, "x"), MQRC_NONE);
}

}  // namespace
