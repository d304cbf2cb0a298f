// The constant-name tables: row counts, published values, lookup rules and the -v all listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "msgprobe/params/const_args.h"
#include "msgprobe/params/const_tables.h"

namespace {

// A row count taken from the table beside the count it must have; the name serves the failure
// message.
struct CountCase {
    const char *table;
    size_t rows;
    size_t expected;
};

// The counts leave out the closing row with the null name: MQMD_TBL counts 3 for its three names.
// The 50 tables here hold 561 rows. Without MQBOOL_TBL (2) and CALLBACK_FUNCTION_TBL (1) that
// leaves the 48 tables and 558 names which the listing test expects, so a row added here usually
// means changing that total and the listing file as well.
TEST(ConstTables, RowCounts)
{
    // The size function depends on the row type: plain constants, byte strings, character
    // attributes and callbacks have one each.
    const CountCase cases[] = {
        {"MQMD_TBL", constTableSize(MQMD_TBL), 3},
        {"MQRO_TBL", constTableSize(MQRO_TBL), 23},
        {"MQMT_TBL", constTableSize(MQMT_TBL), 10},
        {"MQEI_TBL", constTableSize(MQEI_TBL), 1},
        {"MQFB_TBL", constTableSize(MQFB_TBL), 57},
        {"MQENC_TBL", constTableSize(MQENC_TBL), 17},
        {"MQPER_TBL", constTableSize(MQPER_TBL), 5},
        {"MQAT_TBL", constTableSize(MQAT_TBL), 41},
        {"MQMF_TBL", constTableSize(MQMF_TBL), 7},
        {"MQOL_TBL", constTableSize(MQOL_TBL), 1},
        {"MQPMO_V_TBL", constTableSize(MQPMO_V_TBL), 4},
        {"MQPMO_TBL", constTableSize(MQPMO_TBL), 26},
        {"MQGMO_V_TBL", constTableSize(MQGMO_V_TBL), 5},
        {"MQGMO_TBL", constTableSize(MQGMO_TBL), 33},
        {"MQWI_TBL", constTableSize(MQWI_TBL), 1},
        {"MQMO_TBL", constTableSize(MQMO_TBL), 7},
        {"MQOO_TBL", constTableSize(MQOO_TBL), 25},
        {"MQCO_TBL", constTableSize(MQCO_TBL), 7},
        {"MQOT_TBL", constTableSize(MQOT_TBL), 7},
        {"MQCNO_V_TBL", constTableSize(MQCNO_V_TBL), 5},
        {"MQCNO_TBL", constTableSize(MQCNO_TBL), 28},
        {"MQIA_TBL", constTableSize(MQIA_TBL), 84},
        {"MQPMRF_TBL", constTableSize(MQPMRF_TBL), 6},
        {"MQOD_TBL", constTableSize(MQOD_TBL), 5},
        {"MQDL_TBL", constTableSize(MQDL_TBL), 2},
        {"MQQA_TBL", constTableSize(MQQA_TBL), 4},
        {"MQTC_TBL", constTableSize(MQTC_TBL), 2},
        {"MQTT_TBL", constTableSize(MQTT_TBL), 4},
        {"MQRFH_TBL", constTableSize(MQRFH_TBL), 2},
        {"MQTYPE_TBL", constTableSize(MQTYPE_TBL), 12},
        {"MQPD_TBL", constTableSize(MQPD_TBL), 2},
        {"MQIMPO_TBL", constTableSize(MQIMPO_TBL), 7},
        {"MQCMHO_TBL", constTableSize(MQCMHO_TBL), 4},
        {"MQCCSI_TBL", constTableSize(MQCCSI_TBL), 7},
        {"MQPRI_TBL", constTableSize(MQPRI_TBL), 4},
        {"MQCSP_TBL", constTableSize(MQCSP_TBL), 2},
        {"MQCBT_TBL", constTableSize(MQCBT_TBL), 2},
        {"MQOP_TBL", constTableSize(MQOP_TBL), 7},
        {"MQCD_TBL", constTableSize(MQCD_TBL), 12},
        {"MQAIR_TBL", constTableSize(MQAIR_TBL), 3},
        {"MQAIT_TBL", constTableSize(MQAIT_TBL), 2},
        {"MQBOOL_TBL", constTableSize(MQBOOL_TBL), 2},
        {"MQFMT_TBL", byteConstTableSize(MQFMT_TBL), 22},
        {"MQMI_TBL", byteConstTableSize(MQMI_TBL), 1},
        {"MQCI_TBL", byteConstTableSize(MQCI_TBL), 2},
        {"MQACT_TBL", byteConstTableSize(MQACT_TBL), 1},
        {"MQGI_TBL", byteConstTableSize(MQGI_TBL), 1},
        {"MQACTT_TBL", constTableSize(MQACTT_TBL), 9},
        {"MQCA_TBL", charAttrTableSize(MQCA_TBL), 36},
        {"CALLBACK_FUNCTION_TBL", callbackTableSize(CALLBACK_FUNCTION_TBL), 1},
    };
    for (const CountCase &c : cases)
        EXPECT_EQ(c.rows, c.expected) << c.table;
}

// A name to look up in one table of plain constants. Tables with byte strings or character
// attributes have other row types and are tested separately below.
struct ValueCase {
    const ConstEntry *table;
    const char *name;
    MQLONG expected;
};

// Published values, written as numbers so that a wrong macro in a row would show.
TEST(ConstTables, PublishedValues)
{
    // Some names share a value, such as MQENC_NATIVE and MQENC_REVERSED at 546, so a value does
    // not identify one name. MQENC_NATIVE and MQAT_DEFAULT depend on the platform the MQ headers
    // are for; the 546 and 6 here belong to a little-endian Unix build.
    const ValueCase cases[] = {
        {MQMD_TBL, "MQMD_CURRENT_VERSION", 2},
        {MQRO_TBL, "MQRO_COA_WITH_DATA", 768},
        {MQRO_TBL, "MQRO_PASS_DISCARD_AND_EXPIRY", 16384},
        {MQMT_TBL, "MQMT_REPLY", 2},
        {MQMT_TBL, "MQMT_APPL_LAST", 999999999},
        {MQEI_TBL, "MQEI_UNLIMITED", -1},
        {MQFB_TBL, "MQFB_EXPIRATION", 258},
        {MQFB_TBL, "MQFB_NOT_A_GROUPUR_MSG", 505},
        {MQENC_TBL, "MQENC_NATIVE", 546},
        {MQENC_TBL, "MQENC_REVERSED", 546},
        {MQENC_TBL, "MQENC_S390", 785},
        {MQENC_TBL, "MQENC_AS_PUBLISHED", -1},
        {MQPER_TBL, "MQPER_PERSISTENCE_AS_TOPIC_DEF", 2},
        {MQAT_TBL, "MQAT_DEFAULT", 6},
        {MQAT_TBL, "MQAT_UNIX", 6},
        {MQAT_TBL, "MQAT_SYSTEM_EXTENSION", 35},
        {MQMF_TBL, "MQMF_LAST_SEGMENT", 4},
        {MQOL_TBL, "MQOL_UNDEFINED", -1},
        {MQPMO_V_TBL, "MQPMO_CURRENT_VERSION", 3},
        {MQPMO_TBL, "MQPMO_FAIL_IF_QUIESCING", 8192},
        {MQPMO_TBL, "MQPMO_PUB_OPTIONS_MASK", 2097152},
        {MQGMO_V_TBL, "MQGMO_CURRENT_VERSION", 4},
        {MQGMO_TBL, "MQGMO_CONVERT", 16384},
        {MQGMO_TBL, "MQGMO_BROWSE_HANDLE", 17825808},
        {MQGMO_TBL, "MQGMO_BROWSE_CO_OP", 18874384},
        {MQWI_TBL, "MQWI_UNLIMITED", -1},
        {MQMO_TBL, "MQMO_MATCH_MSG_TOKEN", 32},
        {MQOO_TBL, "MQOO_RESOLVE_NAMES", 65536},
        {MQCO_TBL, "MQCO_QUIESCE", 32},
        {MQOT_TBL, "MQOT_CLNTCONN_CHANNEL", 1014},
        {MQCNO_V_TBL, "MQCNO_VERSION_5", 5},
        {MQCNO_TBL, "MQCNO_RECONNECT", 16777216},
        {MQCNO_TBL, "MQCNO_ACTIVITY_TRACE_DISABLED", 268435456},
        {MQIA_TBL, "MQIA_CURRENT_Q_DEPTH", 3},
        {MQIA_TBL, "MQIA_ACCOUNTING_Q", 134},
        {MQIA_TBL, "MQIA_DEF_PUT_RESPONSE_TYPE", 184},
        {MQPMRF_TBL, "MQPMRF_ACCOUNTING_TOKEN", 16},
        {MQOD_TBL, "MQOD_CURRENT_VERSION", 4},
        {MQDL_TBL, "MQDL_SUPPORTED", 1},
        {MQQA_TBL, "MQQA_PUT_INHIBITED", 1},
        {MQTC_TBL, "MQTC_ON", 1},
        {MQTT_TBL, "MQTT_DEPTH", 3},
        {MQRFH_TBL, "MQRFH_NO_FLAGS", 0},
        {MQTYPE_TBL, "MQTYPE_STRING", 1024},
        {MQTYPE_TBL, "MQTYPE_INT64", 128},
        {MQPD_TBL, "MQPD_USER_CONTEXT", 1},
        {MQIMPO_TBL, "MQIMPO_CONVERT_VALUE", 32},
        {MQCMHO_TBL, "MQCMHO_VALIDATE", 2},
        {MQCCSI_TBL, "MQCCSI_APPL", -3},
        {MQCCSI_TBL, "MQCCSI_AS_PUBLISHED", -4},
        {MQPRI_TBL, "MQPRI_PRIORITY_AS_TOPIC_DEF", -1},
        {MQCSP_TBL, "MQCSP_AUTH_USER_ID_AND_PWD", 1},
        {MQCBT_TBL, "MQCBT_EVENT_HANDLER", 2},
        {MQOP_TBL, "MQOP_RESUME", 131072},
        {MQCD_TBL, "MQCD_VERSION_11", 11},
        {MQCD_TBL, "MQCD_CURRENT_VERSION", 12},
        {MQAIR_TBL, "MQAIR_CURRENT_VERSION", 2},
        {MQAIT_TBL, "MQAIT_OCSP", 2},
        {MQACTT_TBL, "MQACTT_UNIX_NUMERIC_ID", 6},
        {MQACTT_TBL, "MQACTT_USER", 25},
        {MQBOOL_TBL, "TRUE", 1},
        {MQBOOL_TBL, "FALSE", 0},
    };
    for (const ValueCase &c : cases) {
        const ConstEntry *row = findConst(c.table, c.name);
        // Stops before the row is dereferenced when the name is not in the table.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->value, c.expected) << c.name;
    }
}

TEST(ConstTables, RowsWorthKnowing)
{
    // The two families differ in which name they lack. Channel version 12 can be looked up as
    // MQCD_CURRENT_VERSION but not by number, while MQCNO_ has MQCNO_VERSION_5 and no
    // current-version name. The argument tests expect both absent names to be rejected.
    EXPECT_EQ(findConst(MQCD_TBL, "MQCD_VERSION_12"), nullptr);
    EXPECT_EQ(findConst(MQCNO_V_TBL, "MQCNO_CURRENT_VERSION"), nullptr);
    // MQIA_ACCOUNTING_Q is listed twice with the same value; lookup gives the first.
    int seen = 0;
    // The walk ends at the row whose name is null, so that closing row must stay last in the
    // table.
    for (const ConstEntry *row = MQIA_TBL; row->name != nullptr; ++row)
        if (strcmp(row->name, "MQIA_ACCOUNTING_Q") == 0) {
            ++seen;
            EXPECT_EQ(row->value, 134);
        }
    EXPECT_EQ(seen, 2);
    // Both rows hold 134, so the value cannot tell which one was found. Comparing addresses can,
    // and it also pins the first one to index 7: inserting a row before it breaks this line.
    EXPECT_EQ(findConst(MQIA_TBL, "MQIA_ACCOUNTING_Q"), &MQIA_TBL[7]);
    // The last row of MQCD_TBL is the current version.
    EXPECT_STREQ(MQCD_TBL[11].name, "MQCD_CURRENT_VERSION");
}

// A byte-string row and its expected contents. The length is explicit because the values may
// contain zero bytes, which would end a C string early.
struct ByteCase {
    const ByteConstEntry *table;
    const char *name;
    const char *expected;
    size_t length;
};

TEST(ConstTables, ByteStringValues)
{
    // Sized for the longest value, the 32-byte accounting token; the 24-byte identifiers are
    // compared with its first 24 bytes.
    static const char zeros[32] = {};
    // Format names are padded with blanks to 8 bytes. MQFMT_RF_HEADER and MQFMT_RF_HEADER_1 are
    // two names for the same bytes, while MQFMT_RF_HEADER_2 differs in its sixth byte.
    const ByteCase cases[] = {
        {MQFMT_TBL, "MQFMT_NONE", "        ", 8},
        {MQFMT_TBL, "MQFMT_STRING", "MQSTR   ", 8},
        {MQFMT_TBL, "MQFMT_RF_HEADER", "MQHRF   ", 8},
        {MQFMT_TBL, "MQFMT_RF_HEADER_1", "MQHRF   ", 8},
        {MQFMT_TBL, "MQFMT_RF_HEADER_2", "MQHRF2  ", 8},
        {MQFMT_TBL, "MQFMT_ADMIN", "MQADMIN ", 8},
        {MQFMT_TBL, "MQFMT_EMBEDDED_PCF", "MQHEPCF ", 8},
        {MQFMT_TBL, "MQFMT_XMIT_Q_HEADER", "MQXMIT  ", 8},
        {MQMI_TBL, "MQMI_NONE", zeros, 24},
        {MQCI_TBL, "MQCI_NONE", zeros, 24},
        {MQCI_TBL, "MQCI_NEW_SESSION", "AMQ!NEW_SESSION_CORRELID", 24},
        {MQGI_TBL, "MQGI_NONE", zeros, 24},
        {MQACT_TBL, "MQACT_NONE", zeros, 32},
    };
    for (const ByteCase &c : cases) {
        const ByteConstEntry *row = findByteConst(c.table, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        // The length is asserted first because the memcmp below reads that many bytes from the
        // row.
        ASSERT_EQ(row->length, c.length) << c.name;
        EXPECT_EQ(memcmp(row->value, c.expected, c.length), 0) << c.name;
    }
}

// These rows carry two numbers: the selector that names the attribute and the length of its value.
// The length differs between attributes, from 8 for the alteration time to 256 for MQCA_APPL_ID,
// so each row needs its own.
TEST(ConstTables, CharacterAttributeLengths)
{
    const struct {
        const char *name;
        MQLONG selector;
        MQLONG length;
    } cases[] = {
        {"MQCA_ALTERATION_DATE", 2027, 12}, {"MQCA_ALTERATION_TIME", 2028, 8},
        {"MQCA_Q_NAME", 2016, 48},          {"MQCA_Q_DESC", 2013, 64},
        {"MQCA_APPL_ID", 2001, 256},        {"MQCA_ENV_DATA", 2007, 128},
        {"MQCA_CLUSTER_WORKLOAD_DATA", 2034, 32},
        {"MQCA_DNS_GROUP", 2071, 18},       {"MQCA_REPOSITORY_NAMELIST", 2036, 48},
    };
    for (const auto &c : cases) {
        const CharAttrEntry *row = findCharAttr(MQCA_TBL, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->selector, c.selector) << c.name;
        EXPECT_EQ(row->length, c.length) << c.name;
    }
}

TEST(ConstTables, LookupIsWholeNameAndCaseSensitive)
{
    // The near misses cover a different case, a name cut short and a trailing blank. A null name
    // gives no row, so callers need not test for it before calling findConst.
    EXPECT_NE(findConst(MQGMO_TBL, "MQGMO_WAIT"), nullptr);
    EXPECT_EQ(findConst(MQGMO_TBL, "mqgmo_wait"), nullptr);
    EXPECT_EQ(findConst(MQGMO_TBL, "MQGMO_WAI"), nullptr);
    EXPECT_EQ(findConst(MQGMO_TBL, "MQGMO_WAIT "), nullptr);
    EXPECT_EQ(findConst(MQGMO_TBL, nullptr), nullptr);
    EXPECT_EQ(findByteConst(MQFMT_TBL, "MQFMT_STR"), nullptr);
    // A name is found just in the table that is searched; MQIA_Q_TYPE is an integer attribute and
    // has no row among the character attributes.
    EXPECT_EQ(findCharAttr(MQCA_TBL, "MQIA_Q_TYPE"), nullptr);
    const CallbackEntry *cb = findCallback(CALLBACK_FUNCTION_TBL, "EventHandler");
    ASSERT_NE(cb, nullptr);
    // The row must hold the address of the declared function itself, not merely some callback
    // under the same name.
    EXPECT_EQ(cb->function, &EventHandler);
    EXPECT_EQ(findCallback(CALLBACK_FUNCTION_TBL, "eventhandler"), nullptr);
}

// Splits text into lines (without their newlines).
std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Stopping at the end of the text means a final newline adds no extra entry. For "a\n\n" the
    // loop stores "a", then an empty line, and then start is 3, the size of the text, so the
    // result has two entries.
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        // Text after the last newline still counts as a line.
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Checks the shape of the listing from its output alone: where it starts and ends, how tables are
// separated and which tables are left out.
TEST(PrintVerbose, ListsEveryTableInOrder)
{
    testing::internal::CaptureStdout();
    printVerbose();
    // Text still held in the stdio buffer has to reach the captured stream before it is read back.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();

    std::vector<std::string> lines = split_lines(out);
    // front() on an empty vector is undefined, so an empty listing ends the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "MQMD_VERSION_1");
    // The listing prints rows as they stand, so the duplicated name in MQIA_TBL must appear twice.
    int accountingQ = 0;
    for (const std::string &line : lines) {
        if (line == "MQIA_ACCOUNTING_Q")
            ++accountingQ;
        // MQBOOL_TBL and CALLBACK_FUNCTION_TBL are lookup tables that the listing leaves out. One
        // name from each stands for its table.
        EXPECT_NE(line, "TRUE");
        EXPECT_NE(line, "EventHandler");
    }
    EXPECT_EQ(accountingQ, 2);

    // 48 tables of 558 names in all, each followed by one empty line.
    EXPECT_EQ(lines.size(), 558u + 48u);
    // The last table is followed by an empty line like the others, hence the two newlines at the
    // end.
    const std::string tail = "MQCA_REPOSITORY_NAME\nMQCA_REPOSITORY_NAMELIST\n\n";
    // Both sizes are unsigned: with a shorter output the subtraction below would wrap to a huge
    // position and substr would throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // MQCA_TBL starts right after MQACTT_TBL's last name and its empty line.
    EXPECT_NE(out.find("\nMQACTT_USER\n\nMQCA_ALTERATION_DATE\n"), std::string::npos);
    // MQMD_TBL's names, then an empty line, then MQRO_TBL.
    EXPECT_EQ(out.rfind("MQMD_VERSION_1\nMQMD_VERSION_2\nMQMD_CURRENT_VERSION\n\nMQRO_EXCEPTION\n", 0), 0u);
}

// The whole listing, name by name and table by table, against the expected listing kept
// beside this test: a name missing, misspelt, added or moved shows up here.
TEST(PrintVerbose, MatchesTheExpectedListing)
{
    // The directory macro has to be a string literal supplied by the build, since it is joined to
    // the path at compile time. Binary mode keeps line endings untouched for the exact comparison
    // at the end.
    std::ifstream in(MQ_TEST_SOURCE_DIR "/tests/unit/params_tables/verbose_listing.txt",
                     std::ios::binary);
    // A missing listing file fails here instead of showing up as a difference in the first line.
    ASSERT_TRUE(in.good());
    std::ostringstream expected;
    expected << in.rdbuf();

    testing::internal::CaptureStdout();
    printVerbose();
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();

    std::vector<std::string> want = split_lines(expected.str());
    std::vector<std::string> got = split_lines(out);
    // Comparing line by line gives a readable position, counted from 1. ASSERT stops at the first
    // difference, because one inserted name would shift all the lines after it and flood the
    // report.
    for (size_t i = 0; i < want.size() && i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    // The loop stops at the shorter list, so names missing or added at the end show up here.
    EXPECT_EQ(got.size(), want.size());
    // Catches what splitting hides: "a" and "a\n" give the same lines but are different text.
    EXPECT_EQ(out, expected.str());
}

} // namespace
