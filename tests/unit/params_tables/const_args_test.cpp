// Constant arguments: which field each prefix rule writes, the flags it sets beside the field,
// MatchOptions clearing, the accounting-token rule and the two failure messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "msgprobe/params/const_args.h"

namespace {

// Applies every argument in turn to *p; stops at the first failure.
// Returns the status of the last argument applied.
int apply_all(ArgParam *p, const std::vector<const char *> &args, int *cleared)
{
    // An empty list never enters the loop, so it returns 0, the same as success.
    int rc = 0;
    for (const char *arg : args) {
        // The same cleared flag goes into each call, so a later argument in the list sees what an
        // earlier one recorded there.
        rc = applyConstantArg(p, arg, cleared);
        if (rc != 0)
            break;
    }
    return rc;
}

// One argument sequence and the state it must leave in a fresh block. The sequence must not be
// empty, because its first entry is read as the failure label.
struct RuleCase {
    std::vector<const char *> args;
    std::function<void(const ArgParam &)> check;
    // The comparison is for equality, so a bit set by mistake fails as surely as a missing one.
    // Rules that write outside the message descriptor expect 0 here.
    MQULONG mdBits;  // the exact mdFieldsSet expected
};

// Pastes the short name onto the enumerator prefix, so MDB(VERSION) becomes
// MD_FIELD_BIT(MD_FIELD_VERSION).
#define MDB(field) MD_FIELD_BIT(MD_FIELD_##field)

TEST(ConstantArgs, RulesWriteTheirFields)
{
    // Pairs of arguments tell fields that accumulate from fields that are replaced. MQRO_COA with
    // MQRO_COD must add up to 256 + 2048, while MQMT_REQUEST (1) followed by MQMT_REPLY (2) must
    // leave 2 and not the 3 that ORing would give.
    const RuleCase cases[] = {
        {{"MQMD_VERSION_2"}, [](const ArgParam &p) { EXPECT_EQ(p.md.Version, 2); }, MDB(VERSION)},
        {{"MQRO_COA", "MQRO_COD"}, [](const ArgParam &p) { EXPECT_EQ(p.md.Report, 256 + 2048); },
         MDB(REPORT)},
        {{"MQMT_REQUEST", "MQMT_REPLY"}, [](const ArgParam &p) { EXPECT_EQ(p.md.MsgType, 2); },
         MDB(MSG_TYPE)},
        {{"MQEI_UNLIMITED"}, [](const ArgParam &p) { EXPECT_EQ(p.md.Expiry, -1); }, MDB(EXPIRY)},
        {{"MQFB_EXPIRATION"}, [](const ArgParam &p) { EXPECT_EQ(p.md.Feedback, 258); },
         MDB(FEEDBACK)},
        {{"MQENC_S390"}, [](const ArgParam &p) { EXPECT_EQ(p.md.Encoding, 785); }, MDB(ENCODING)},
        {{"MQCCSI_INHERIT"}, [](const ArgParam &p) { EXPECT_EQ(p.md.CodedCharSetId, -2); },
         MDB(CODED_CHAR_SET_ID)},
        {{"MQFMT_STRING"},
         [](const ArgParam &p) { EXPECT_EQ(memcmp(p.md.Format, "MQSTR   ", 8), 0); }, MDB(FORMAT)},
        {{"MQPRI_PRIORITY_AS_PARENT"}, [](const ArgParam &p) { EXPECT_EQ(p.md.Priority, -2); },
         MDB(PRIORITY)},
        {{"MQPER_PERSISTENT"}, [](const ArgParam &p) { EXPECT_EQ(p.md.Persistence, 1); },
         MDB(PERSISTENCE)},
        {{"MQCI_NEW_SESSION"},
         [](const ArgParam &p) {
             // The identifier fills all 24 bytes with no room for a terminator, hence memcmp with
             // a length and not a string comparison.
             EXPECT_EQ(memcmp(p.md.CorrelId, "AMQ!NEW_SESSION_CORRELID", 24), 0);
         },
         MDB(CORREL_ID)},
        {{"MQAT_JAVA"}, [](const ArgParam &p) { EXPECT_EQ(p.md.PutApplType, 28); },
         MDB(PUT_APPL_TYPE)},
        {{"MQMF_SEGMENT", "MQMF_LAST_SEGMENT"},
         [](const ArgParam &p) { EXPECT_EQ(p.md.MsgFlags, 6); }, MDB(MSG_FLAGS)},
        {{"MQOL_UNDEFINED"}, [](const ArgParam &p) { EXPECT_EQ(p.md.OriginalLength, -1); },
         MDB(ORIGINAL_LENGTH)},
        {{"MQRFH_NO_FLAGS"}, [](const ArgParam &p) { EXPECT_EQ(p.rfh2.Flags, 0); }, 0},
        {{"MQPMO_VERSION_2"},
         [](const ArgParam &p) {
             // Version names share the MQPMO_ prefix with the option names. If the 2 went into
             // Options it would switch on MQPMO_SYNCPOINT, whose value is also 2, so Options must
             // still be 0.
             EXPECT_EQ(p.pmo.Version, 2);
             EXPECT_EQ(p.pmo.Options, 0);
         },
         0},
        {{"MQPMO_CURRENT_VERSION"}, [](const ArgParam &p) { EXPECT_EQ(p.pmo.Version, 3); }, 0},
        {{"MQPMO_SYNCPOINT", "MQPMO_NEW_MSG_ID"},
         [](const ArgParam &p) { EXPECT_EQ(p.pmo.Options, 2 + 64); }, 0},
        {{"MQPMRF_MSG_ID", "MQPMRF_ACCOUNTING_TOKEN"},
         [](const ArgParam &p) { EXPECT_EQ(p.pmo.PutMsgRecFields, 1 + 16); }, 0},
        {{"MQGMO_CURRENT_VERSION"},
         [](const ArgParam &p) {
             // Same split as for MQPMO_: the version value 4 must land in Version and leave no bit
             // behind in Options.
             EXPECT_EQ(p.gmo.Version, 4);
             EXPECT_EQ(p.gmo.Options, 0);
         },
         0},
        {{"MQGMO_WAIT", "MQGMO_SYNCPOINT"}, [](const ArgParam &p) { EXPECT_EQ(p.gmo.Options, 3); },
         0},
        {{"MQGMO_WAIT", "MQGMO_SYNCPOINT", "MQGMO_CONVERT"},
         [](const ArgParam &p) { EXPECT_EQ(p.gmo.Options, 3 + 16384); }, 0},
        {{"MQWI_UNLIMITED"}, [](const ArgParam &p) { EXPECT_EQ(p.gmo.WaitInterval, -1); }, 0},
        {{"MQOO_OUTPUT", "MQOO_INQUIRE"}, [](const ArgParam &p) { EXPECT_EQ(p.openOptions, 48); },
         0},
        {{"MQOT_Q_MGR"}, [](const ArgParam &p) { EXPECT_EQ(p.od.ObjectType, 5); }, 0},
        {{"MQCNO_VERSION_4"},
         [](const ArgParam &p) {
             // A version name is recorded in versionsSet and does not by itself select useConnX.
             // The MQCNO_RECONNECT case is the mirror image: an option selects useConnX and leaves
             // versionsSet at 0.
             EXPECT_EQ(p.cno.Version, 4);
             EXPECT_EQ(p.versionsSet, (MQULONG)VERSION_SET_CNO);
             EXPECT_EQ(p.useConnX, 0);
         },
         0},
        {{"MQCNO_RECONNECT"},
         [](const ArgParam &p) {
             EXPECT_EQ(p.cno.Options, 16777216);
             EXPECT_EQ(p.useConnX, 1);
             EXPECT_EQ(p.versionsSet, 0u);
         },
         0},
        {{"MQCSP_AUTH_USER_ID_AND_PWD"},
         [](const ArgParam &p) {
             // The template has useConnX at 0, so the 1 seen here comes from this argument alone.
             EXPECT_EQ(p.csp.AuthenticationType, 1);
             EXPECT_EQ(p.useConnX, 1);
         },
         0},
        {{"MQCBT_EVENT_HANDLER"}, [](const ArgParam &p) { EXPECT_EQ(p.cbd.CallbackType, 2); }, 0},
        {{"MQOD_VERSION_3"}, [](const ArgParam &p) { EXPECT_EQ(p.od.Version, 3); }, 0},
        {{"MQPD_USER_CONTEXT"}, [](const ArgParam &p) { EXPECT_EQ(p.pd.Context, 1); }, 0},
        {{"MQCO_DELETE", "MQCO_QUIESCE"}, [](const ArgParam &p) { EXPECT_EQ(p.closeOptions, 33); },
         0},
        {{"MQIMPO_CONVERT_TYPE", "MQIMPO_CONVERT_VALUE"},
         [](const ArgParam &p) { EXPECT_EQ(p.impo.Options, 34); }, 0},
        {{"MQCMHO_VALIDATE", "MQCMHO_NO_VALIDATION"},
         [](const ArgParam &p) { EXPECT_EQ(p.cmho.Options, 1); }, 0},
        {{"MQCD_CURRENT_VERSION"},
         [](const ArgParam &p) {
             // The channel version follows the MQCNO_ version rule: it marks its own bit in
             // versionsSet and leaves useConnX off. Equality also shows that the MQCNO_ bit was
             // not set along with it.
             EXPECT_EQ(p.cd.Version, 12);
             EXPECT_EQ(p.versionsSet, (MQULONG)VERSION_SET_CD);
             EXPECT_EQ(p.useConnX, 0);
         },
         0},
        {{"MQAIR_VERSION_2"},
         [](const ArgParam &p) {
             // The authentication record rules reach into a second structure: the count in sco
             // goes from the template's 0 to 1. The version name and the type name each do this
             // alone, so neither depends on the other being given.
             EXPECT_EQ(p.air.Version, 2);
             EXPECT_EQ(p.sco.AuthInfoRecCount, 1);
             EXPECT_EQ(p.useConnX, 1);
         },
         0},
        {{"MQAIT_OCSP"},
         [](const ArgParam &p) {
             EXPECT_EQ(p.air.AuthInfoType, 2);
             EXPECT_EQ(p.sco.AuthInfoRecCount, 1);
             EXPECT_EQ(p.useConnX, 1);
         },
         0},
        {{"MQMD_VERSION_2", "MQPER_PERSISTENT", "MQGI_NONE"},
         [](const ArgParam &p) { EXPECT_EQ(p.md.Persistence, 1); },
         MDB(VERSION) | MDB(PERSISTENCE) | MDB(GROUP_ID)},
    };
    for (const RuleCase &c : cases) {
        // A new copy for each case keeps fields and flag bits of one sequence from leaking into
        // the exact comparison of the next.
        ArgParam p = ARGPARAM_TEMPLATE;
        int cleared = 0;
        std::string label = c.args.front();
        // ASSERT leaves the whole test at the first rejected sequence, so the cases after it are
        // not run.
        ASSERT_EQ(apply_all(&p, c.args, &cleared), 0) << label;
        c.check(p);
        EXPECT_EQ(p.mdFieldsSet, c.mdBits) << label;
    }
}

// The template already holds zeros in both identifiers, so they are filled with other bytes first.
// Without that, a rule that wrote nothing would pass.
TEST(ConstantArgs, ByteIdentifiersReplaceTheWholeField)
{
    ArgParam p = ARGPARAM_TEMPLATE;
    memset(p.md.MsgId, 'x', sizeof p.md.MsgId);
    memset(p.md.GroupId, 'y', sizeof p.md.GroupId);
    int cleared = 0;
    ASSERT_EQ(applyConstantArg(&p, "MQMI_NONE", &cleared), 0);
    ASSERT_EQ(applyConstantArg(&p, "MQGI_NONE", &cleared), 0);
    static const MQBYTE zeros[24] = {};
    EXPECT_EQ(memcmp(p.md.MsgId, zeros, 24), 0);
    EXPECT_EQ(memcmp(p.md.GroupId, zeros, 24), 0);
    EXPECT_EQ(p.mdFieldsSet, MDB(MSG_ID) | MDB(GROUP_ID));
}

TEST(ConstantArgs, FirstMatchOptionArgumentClearsTheDefault)
{
    ArgParam primary = ARGPARAM_TEMPLATE;
    ArgParam secondary = ARGPARAM_TEMPLATE;
    int cleared = 0;
    // The template starts MatchOptions at 3. The first argument empties it and then ORs in 2,
    // giving 2; without the clearing, 3 | 2 would stay 3. The second argument finds cleared
    // already 1 and just ORs, giving 2 | 1 = 3.
    ASSERT_EQ(applyConstantArg(&primary, "MQMO_MATCH_CORREL_ID", &cleared), 0);
    EXPECT_EQ(primary.gmo.MatchOptions, 2);
    EXPECT_EQ(cleared, 1);
    ASSERT_EQ(applyConstantArg(&primary, "MQMO_MATCH_MSG_ID", &cleared), 0);
    EXPECT_EQ(primary.gmo.MatchOptions, 3);
    // A later MQMO_ argument for the other block only ORs into that block's default.
    ASSERT_EQ(applyConstantArg(&secondary, "MQMO_MATCH_GROUP_ID", &cleared), 0);
    EXPECT_EQ(secondary.gmo.MatchOptions, 3 + 4);
    // MQMO_NONE as the first one leaves nothing to match.
    ArgParam other = ARGPARAM_TEMPLATE;
    // A separate flag starts a separate sequence, so MQMO_NONE is again a first argument and the
    // default 3 is dropped.
    int fresh = 0;
    ASSERT_EQ(applyConstantArg(&other, "MQMO_NONE", &fresh), 0);
    EXPECT_EQ(other.gmo.MatchOptions, 0);
}

// Byte 31 of the token holds its type and bytes 0 to 30 the token itself. MQACT_NONE is a 32-byte
// value, so copying it whole would wipe a type given earlier. The first two cases swap the order
// and must both end with 6.
TEST(ConstantArgs, AccountingTokenTypeSurvivesTheToken)
{
    struct Case {
        std::vector<const char *> args;
        MQBYTE byte31;
    };
    // The two types in the third case show replacement: MQACTT_USER is 25, and ORing 11 into it
    // would give 27.
    const Case cases[] = {
        {{"MQACTT_UNIX_NUMERIC_ID", "MQACT_NONE"}, 6},
        {{"MQACT_NONE", "MQACTT_UNIX_NUMERIC_ID"}, 6},
        {{"MQACTT_USER", "MQACTT_NT_SECURITY_ID"}, 11},
        {{"MQACT_NONE"}, 0},
    };
    for (const Case &c : cases) {
        ArgParam p = ARGPARAM_TEMPLATE;
        memset(p.md.AccountingToken, 'a', 31);  // a token given before, without a type byte
        int cleared = 0;
        ASSERT_EQ(apply_all(&p, c.args, &cleared), 0) << c.args.front();
        static const MQBYTE zeros[31] = {};
        bool tokenCleared = false;
        for (const char *a : c.args)
            tokenCleared = tokenCleared || strcmp(a, "MQACT_NONE") == 0;
        // The zero check applies just where MQACT_NONE was given, since a type argument has no
        // reason to touch the 31 bytes filled above.
        if (tokenCleared) {
            EXPECT_EQ(memcmp(p.md.AccountingToken, zeros, 31), 0) << c.args.front();
        }
        EXPECT_EQ(p.md.AccountingToken[31], c.byte31) << c.args.front();
        EXPECT_EQ(p.mdFieldsSet, MDB(ACCOUNTING_TOKEN));
    }
}

// A bad argument and the exact text expected on each output stream.
struct FailureCase {
    const char *arg;
    const char *out;
    const char *err;
};

TEST(ConstantArgs, FailuresPrintTheirMessage)
{
    // A known prefix with an unlisted name is reported on stdout; an argument that no prefix rule
    // accepts is reported on stderr. MQIA_Q_TYPE and TRUE belong to the second kind although
    // lookup tables exist for their families, and prefixes are matched with regard to case.
    const FailureCase cases[] = {
        {"MQCNO_CURRENT_VERSION", "invalid parameter specified. \"MQCNO_CURRENT_VERSION\"\n", ""},
        {"MQCD_VERSION_12", "invalid parameter specified. \"MQCD_VERSION_12\"\n", ""},
        {"MQGMO_SYNCPIONT", "invalid parameter specified. \"MQGMO_SYNCPIONT\"\n", ""},
        {"MQPMO_VERSION_9", "invalid parameter specified. \"MQPMO_VERSION_9\"\n", ""},
        {"MQFMT_BOGUS", "invalid parameter specified. \"MQFMT_BOGUS\"\n", ""},
        {"mqgmo_wait", "", "Undefined parameter found. \"mqgmo_wait\"\n"},
        {"MQXX_NONE", "", "Undefined parameter found. \"MQXX_NONE\"\n"},
        {"MQIA_Q_TYPE", "", "Undefined parameter found. \"MQIA_Q_TYPE\"\n"},
        {"TRUE", "", "Undefined parameter found. \"TRUE\"\n"},
        {"", "", "Undefined parameter found. \"\"\n"},
    };
    for (const FailureCase &c : cases) {
        ArgParam p;
        // memcpy carries over padding bytes too, which plain assignment need not do. The
        // whole-block memcmp below relies on that.
        memcpy(&p, &ARGPARAM_TEMPLATE, sizeof p);
        int cleared = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The result is checked after both captures have ended, so a failure report from the test
        // framework cannot end up in the captured text.
        int rc = applyConstantArg(&p, c.arg, &cleared);
        fflush(stdout);
        fflush(stderr);
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 1) << c.arg;
        EXPECT_EQ(out, c.out) << c.arg;
        EXPECT_EQ(err, c.err) << c.arg;
        // A rejected argument must leave the block byte for byte as it was, including its flag
        // words.
        EXPECT_EQ(memcmp(&p, &ARGPARAM_TEMPLATE, sizeof p), 0) << c.arg;
    }
}

} // namespace
