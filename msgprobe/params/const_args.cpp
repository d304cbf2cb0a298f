// Constant arguments: an IBM MQ constant name given as a command-line argument of its own.
// The first rule whose name prefix matches selects the table, the whole argument is looked up
// in it, and the row's value is stored into (or OR-ed into) the field that rule names.
#include "msgprobe/params/const_args.h"

#include <cstdio>
#include <cstring>

namespace {

// What a rule also does when its constant is applied.
enum : unsigned {
    ALSO_CONN_X = 1u << 0,         // useConnX := 1
    ALSO_AUTH_INFO_REC = 1u << 1,  // sco.AuthInfoRecCount := 1
    ALSO_CNO_VERSION = 1u << 2,    // versionsSet |= VERSION_SET_CNO
    ALSO_CD_VERSION = 1u << 3,     // versionsSet |= VERSION_SET_CD
};

// Stores one found constant into the block: value for integer tables, bytes/length for
// byte-string tables.
typedef void (*ApplyFunction)(ArgParam *p, MQLONG value, const MQBYTE *bytes, size_t length,
                              int *matchOptionsCleared);

// One prefix rule. altPrefix is a second prefix of the same rule, or null. Exactly one of
// table and byteTable is set. mdField is the MQMD field number marked in mdFieldsSet, or -1.
struct ConstRule {
    const char *prefix;
    const char *altPrefix;
    const ConstEntry *table;
    const ByteConstEntry *byteTable;
    ApplyFunction apply;
    int mdField;
    unsigned also;
};

// Copies a byte-string value into a fixed-length field, at most the field's size.
void copy_bytes(void *field, size_t fieldLen, const MQBYTE *bytes, size_t length)
{
    memcpy(field, bytes, length < fieldLen ? length : fieldLen);
}

// MQACT_: bytes 0-30 of the token are replaced; byte 31, the token type, only while it is
// still zero, so an MQACTT_ type given before survives.
void apply_accounting_token(ArgParam *p, MQLONG, const MQBYTE *bytes, size_t length, int *)
{
    const size_t last = sizeof p->md.AccountingToken - 1;
    copy_bytes(p->md.AccountingToken, last, bytes, length);
    if (length > last && p->md.AccountingToken[last] == 0)
        p->md.AccountingToken[last] = bytes[last];
}

// MQMO_: the first MQMO_ argument of the whole command line clears the default
// MatchOptions before OR-ing; every later one only ORs.
void apply_match_options(ArgParam *p, MQLONG value, const MQBYTE *, size_t, int *cleared)
{
    if (*cleared == 0) {
        p->gmo.MatchOptions = 0;
        *cleared = 1;
    }
    p->gmo.MatchOptions |= value;
}

// Rules whose effect is one assignment or one OR, written in place.
#define SET(field) [](ArgParam *p, MQLONG v, const MQBYTE *, size_t, int *) { p->field = v; }
#define OR(field) [](ArgParam *p, MQLONG v, const MQBYTE *, size_t, int *) { p->field |= v; }
#define BYTES(field)                                                                 \
    [](ArgParam *p, MQLONG, const MQBYTE *b, size_t n, int *) {                      \
        copy_bytes(p->field, sizeof p->field, b, n);                                 \
    }

// The rules in the order they are tried; the two-word version prefixes come before the
// shorter prefix of the same structure.
const ConstRule CONST_RULES[] = {
    {"MQMD_", nullptr, MQMD_TBL, nullptr, SET(md.Version), MD_FIELD_VERSION, 0},
    {"MQRO_", nullptr, MQRO_TBL, nullptr, OR(md.Report), MD_FIELD_REPORT, 0},
    {"MQMT_", nullptr, MQMT_TBL, nullptr, SET(md.MsgType), MD_FIELD_MSG_TYPE, 0},
    {"MQEI_", nullptr, MQEI_TBL, nullptr, SET(md.Expiry), MD_FIELD_EXPIRY, 0},
    {"MQFB_", nullptr, MQFB_TBL, nullptr, SET(md.Feedback), MD_FIELD_FEEDBACK, 0},
    {"MQENC_", nullptr, MQENC_TBL, nullptr, SET(md.Encoding), MD_FIELD_ENCODING, 0},
    {"MQCCSI_", nullptr, MQCCSI_TBL, nullptr, SET(md.CodedCharSetId), MD_FIELD_CODED_CHAR_SET_ID, 0},
    {"MQFMT_", nullptr, nullptr, MQFMT_TBL, BYTES(md.Format), MD_FIELD_FORMAT, 0},
    {"MQPRI_", nullptr, MQPRI_TBL, nullptr, SET(md.Priority), MD_FIELD_PRIORITY, 0},
    {"MQPER_", nullptr, MQPER_TBL, nullptr, SET(md.Persistence), MD_FIELD_PERSISTENCE, 0},
    {"MQMI_", nullptr, nullptr, MQMI_TBL, BYTES(md.MsgId), MD_FIELD_MSG_ID, 0},
    {"MQCI_", nullptr, nullptr, MQCI_TBL, BYTES(md.CorrelId), MD_FIELD_CORREL_ID, 0},
    {"MQACT_", nullptr, nullptr, MQACT_TBL, apply_accounting_token, MD_FIELD_ACCOUNTING_TOKEN, 0},
    {"MQACTT_", nullptr, MQACTT_TBL, nullptr,
     [](ArgParam *p, MQLONG v, const MQBYTE *, size_t, int *) {
         p->md.AccountingToken[sizeof p->md.AccountingToken - 1] = static_cast<MQBYTE>(v);
     },
     MD_FIELD_ACCOUNTING_TOKEN, 0},
    {"MQAT_", nullptr, MQAT_TBL, nullptr, SET(md.PutApplType), MD_FIELD_PUT_APPL_TYPE, 0},
    {"MQGI_", nullptr, nullptr, MQGI_TBL, BYTES(md.GroupId), MD_FIELD_GROUP_ID, 0},
    {"MQMF_", nullptr, MQMF_TBL, nullptr, OR(md.MsgFlags), MD_FIELD_MSG_FLAGS, 0},
    {"MQOL_", nullptr, MQOL_TBL, nullptr, SET(md.OriginalLength), MD_FIELD_ORIGINAL_LENGTH, 0},
    {"MQRFH_", nullptr, MQRFH_TBL, nullptr, SET(rfh2.Flags), -1, 0},
    {"MQPMO_VERSION_", "MQPMO_CURRENT_VERSION", MQPMO_V_TBL, nullptr, SET(pmo.Version), -1, 0},
    {"MQPMO_", nullptr, MQPMO_TBL, nullptr, OR(pmo.Options), -1, 0},
    {"MQPMRF_", nullptr, MQPMRF_TBL, nullptr, OR(pmo.PutMsgRecFields), -1, 0},
    {"MQGMO_VERSION_", "MQGMO_CURRENT_VERSION", MQGMO_V_TBL, nullptr, SET(gmo.Version), -1, 0},
    {"MQGMO_", nullptr, MQGMO_TBL, nullptr, OR(gmo.Options), -1, 0},
    {"MQWI_", nullptr, MQWI_TBL, nullptr, SET(gmo.WaitInterval), -1, 0},
    {"MQMO_", nullptr, MQMO_TBL, nullptr, apply_match_options, -1, 0},
    {"MQOO_", nullptr, MQOO_TBL, nullptr, OR(openOptions), -1, 0},
    {"MQOT_", nullptr, MQOT_TBL, nullptr, SET(od.ObjectType), -1, 0},
    {"MQCNO_VERSION_", "MQCNO_CURRENT_VERSION", MQCNO_V_TBL, nullptr, SET(cno.Version), -1,
     ALSO_CNO_VERSION},
    {"MQCNO_", nullptr, MQCNO_TBL, nullptr, OR(cno.Options), -1, ALSO_CONN_X},
    {"MQCSP_", nullptr, MQCSP_TBL, nullptr, SET(csp.AuthenticationType), -1, ALSO_CONN_X},
    {"MQCBT_", nullptr, MQCBT_TBL, nullptr, SET(cbd.CallbackType), -1, 0},
    {"MQOD_", nullptr, MQOD_TBL, nullptr, SET(od.Version), -1, 0},
    {"MQPD_", nullptr, MQPD_TBL, nullptr, SET(pd.Context), -1, 0},
    {"MQCO_", nullptr, MQCO_TBL, nullptr, OR(closeOptions), -1, 0},
    {"MQIMPO_", nullptr, MQIMPO_TBL, nullptr, OR(impo.Options), -1, 0},
    {"MQCMHO_", nullptr, MQCMHO_TBL, nullptr, SET(cmho.Options), -1, 0},
    {"MQCD_", nullptr, MQCD_TBL, nullptr, SET(cd.Version), -1, ALSO_CD_VERSION},
    {"MQAIR_", nullptr, MQAIR_TBL, nullptr, SET(air.Version), -1,
     ALSO_AUTH_INFO_REC | ALSO_CONN_X},
    {"MQAIT_", nullptr, MQAIT_TBL, nullptr, SET(air.AuthInfoType), -1,
     ALSO_AUTH_INFO_REC | ALSO_CONN_X},
    {nullptr, nullptr, nullptr, nullptr, nullptr, -1, 0},
};

#undef SET
#undef OR
#undef BYTES

// Answers whether text begins with prefix.
bool has_prefix(const char *text, const char *prefix)
{
    return prefix != nullptr && strncmp(text, prefix, strlen(prefix)) == 0;
}

// Finds the first rule whose prefix begins arg. Returns the rule, or null.
const ConstRule *find_rule(const char *arg)
{
    for (const ConstRule *rule = CONST_RULES; rule->prefix != nullptr; ++rule)
        if (has_prefix(arg, rule->prefix) || has_prefix(arg, rule->altPrefix))
            return rule;
    return nullptr;
}

} // namespace

int applyConstantArg(ArgParam *current, const char *arg, int *matchOptionsCleared)
{
    if (current == nullptr || arg == nullptr || matchOptionsCleared == nullptr)
        return 1;
    const ConstRule *rule = find_rule(arg);
    if (rule == nullptr) {
        fprintf(stderr, "Undefined parameter found. \"%s\"\n", arg);
        return 1;
    }

    if (rule->table != nullptr) {
        const ConstEntry *row = findConst(rule->table, arg);
        if (row == nullptr) {
            printf("invalid parameter specified. \"%s\"\n", arg);
            return 1;
        }
        rule->apply(current, row->value, nullptr, 0, matchOptionsCleared);
    } else {
        const ByteConstEntry *row = findByteConst(rule->byteTable, arg);
        if (row == nullptr) {
            printf("invalid parameter specified. \"%s\"\n", arg);
            return 1;
        }
        rule->apply(current, 0, row->value, row->length, matchOptionsCleared);
    }

    if (rule->mdField >= 0)
        current->mdFieldsSet |= MD_FIELD_BIT(rule->mdField);
    if (rule->also & ALSO_CONN_X)
        current->useConnX = 1;
    if (rule->also & ALSO_AUTH_INFO_REC)
        current->sco.AuthInfoRecCount = 1;
    if (rule->also & ALSO_CNO_VERSION)
        current->versionsSet |= VERSION_SET_CNO;
    if (rule->also & ALSO_CD_VERSION)
        current->versionsSet |= VERSION_SET_CD;
    return 0;
}
