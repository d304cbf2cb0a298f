// The command table: one row per MQCMD_* code with the parameters the command accepts, and
// the checks every command shares (known ids, types, order of the required ones, duplicates,
// one filter) before its handler runs; plus the helpers the handlers share.
#include "qmgr/engine/cmd_internal.h"
#include "qmgr/engine/engine_internal.h"
#include "qmgr/engine/mqsc_internal.h"
#include "qmgr/wire/paths.h"

#include <new>
#include <set>

namespace {

constexpr MQLONG I = MQCFT_INTEGER;
constexpr MQLONG S = MQCFT_STRING;
constexpr MQLONG L = MQCFT_INTEGER_LIST;
constexpr MQLONG B = MQCFT_BYTE_STRING;

// The REQ rows of an array must come before its OPT rows. check_params only counts the required
// rows and then takes that many from the front, so an OPT row placed among them would be demanded
// and the last REQ row would no longer be enforced.
#define REQ(id, t) {id, t, 1}
#define OPT(id, t) {id, t, 0}
// The loops over a rule array stop at id 0, so each array has to end with this row.
#define RULES_END {0, 0, 0}

const QcParamRule R_NONE[] = {RULES_END};
const QcParamRule R_INQ_QMGR[] = {OPT(MQIACF_Q_MGR_ATTRS, L), RULES_END};
const QcParamRule R_INQ_QMSTATUS[] = {OPT(MQIACF_Q_MGR_STATUS_ATTRS, L), RULES_END};
const QcParamRule R_INQ_Q[] = {
    REQ(MQCA_Q_NAME, S), OPT(MQIA_Q_TYPE, I), OPT(MQIACF_Q_ATTRS, L), OPT(MQCA_CLUSTER_NAME, S),
    OPT(MQCA_CLUSTER_NAMELIST, S), OPT(MQIA_QSG_DISP, I), OPT(MQIA_CLUSTER_Q_TYPE, I), RULES_END};
const QcParamRule R_INQ_Q_NAMES[] = {REQ(MQCA_Q_NAME, S), OPT(MQIA_Q_TYPE, I), OPT(MQIA_QSG_DISP, I),
                                     RULES_END};
const QcParamRule R_INQ_QS[] = {REQ(MQCA_Q_NAME, S), OPT(MQIACF_Q_STATUS_TYPE, I),
                                OPT(MQIACF_Q_STATUS_ATTRS, L), OPT(MQIACF_OPEN_TYPE, I), RULES_END};
const QcParamRule R_INQ_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACH_CHANNEL_TYPE, I),
                                 OPT(MQIACF_CHANNEL_ATTRS, L), OPT(MQIA_QSG_DISP, I), RULES_END};
const QcParamRule R_INQ_CHL_NAMES[] = {REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACH_CHANNEL_TYPE, I),
                                       OPT(MQIA_QSG_DISP, I), RULES_END};
const QcParamRule R_INQ_CHS[] = {REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACH_CHANNEL_INSTANCE_TYPE, I),
                                 OPT(MQIACH_CHANNEL_INSTANCE_ATTRS, L), OPT(MQCACH_CONNECTION_NAME, S),
                                 OPT(MQCACH_XMIT_Q_NAME, S), RULES_END};
const QcParamRule R_INQ_LSNR[] = {REQ(MQCACH_LISTENER_NAME, S), OPT(MQIACH_XMIT_PROTOCOL_TYPE, I),
                                  OPT(MQIACF_LISTENER_ATTRS, L), RULES_END};
const QcParamRule R_INQ_LSST[] = {REQ(MQCACH_LISTENER_NAME, S), OPT(MQIACF_LISTENER_STATUS_ATTRS, L),
                                  RULES_END};
const QcParamRule R_INQ_CONN[] = {OPT(MQBACF_GENERIC_CONNECTION_ID, B), OPT(MQBACF_CONNECTION_ID, B),
                                  OPT(MQIACF_CONN_INFO_TYPE, I), OPT(MQIACF_CONNECTION_ATTRS, L),
                                  OPT(MQIACF_UOW_TYPE, I), RULES_END};
const QcParamRule R_INQ_CLUSQMGR[] = {REQ(MQCA_CLUSTER_Q_MGR_NAME, S), OPT(MQCA_CLUSTER_NAME, S),
                                      OPT(MQIACF_CLUSTER_Q_MGR_ATTRS, L), OPT(MQIACH_CHANNEL_STATUS, I),
                                      RULES_END};
const QcParamRule R_INQ_NL[] = {REQ(MQCA_NAMELIST_NAME, S), OPT(MQIACF_NAMELIST_ATTRS, L), RULES_END};
const QcParamRule R_INQ_NL_NAMES[] = {REQ(MQCA_NAMELIST_NAME, S), RULES_END};
const QcParamRule R_INQ_PRO[] = {REQ(MQCA_PROCESS_NAME, S), OPT(MQIACF_PROCESS_ATTRS, L), RULES_END};
const QcParamRule R_INQ_PRO_NAMES[] = {REQ(MQCA_PROCESS_NAME, S), RULES_END};
const QcParamRule R_REFRESH_SEC[] = {OPT(MQIACF_SECURITY_ITEM, I),
                                     OPT(MQIACF_SECURITY_TYPE, I), RULES_END};
const QcParamRule R_PING_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACH_DATA_COUNT, I), RULES_END};
// The type and the replace option are listed here although the command also takes free attributes:
// apply_attrs skips every id found in the rules, so these are read by qc_define itself and are not
// stored as attributes.
const QcParamRule R_CREATE_Q[] = {REQ(MQCA_Q_NAME, S), REQ(MQIA_Q_TYPE, I), OPT(MQIACF_REPLACE, I), RULES_END};
const QcParamRule R_COPY_Q[] = {REQ(MQCACF_FROM_Q_NAME, S), REQ(MQCACF_TO_Q_NAME, S), REQ(MQIA_Q_TYPE, I),
                                OPT(MQIACF_REPLACE, I), RULES_END};
const QcParamRule R_CHANGE_Q[] = {REQ(MQCA_Q_NAME, S), REQ(MQIA_Q_TYPE, I), OPT(MQIACF_FORCE, I), RULES_END};
const QcParamRule R_DELETE_Q[] = {REQ(MQCA_Q_NAME, S), OPT(MQIA_Q_TYPE, I), OPT(MQIACF_PURGE, I), RULES_END};
const QcParamRule R_CREATE_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), REQ(MQIACH_CHANNEL_TYPE, I),
                                    OPT(MQIACF_REPLACE, I), RULES_END};
const QcParamRule R_COPY_CHL[] = {REQ(MQCACF_FROM_CHANNEL_NAME, S), REQ(MQCACF_TO_CHANNEL_NAME, S),
                                  REQ(MQIACH_CHANNEL_TYPE, I), OPT(MQIACF_REPLACE, I), RULES_END};
// The type is optional here, unlike for a queue. qc_change compares it with the stored definition
// only when it was sent.
const QcParamRule R_CHANGE_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACH_CHANNEL_TYPE, I), RULES_END};
// With no rule for the channel type and no QC_ATTRS on the row, a type sent with this command is
// refused before qc_delete runs, so the subtype test there takes effect for queues only.
const QcParamRule R_DELETE_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), RULES_END};
// One use defines four arrays, named from the tag: LSNR gives R_CREATE_LSNR, R_COPY_LSNR,
// R_CHANGE_LSNR and R_DELETE_LSNR. It suits object types without a subtype, as no type parameter
// is among the rules. The body ends with its own semicolon, so a use needs none.
#define NAMED_RULES(tag, nameId, fromId, toId)                                                          \
    const QcParamRule R_CREATE_##tag[] = {REQ(nameId, S), OPT(MQIACF_REPLACE, I), RULES_END};           \
    const QcParamRule R_COPY_##tag[] = {REQ(fromId, S), REQ(toId, S), OPT(MQIACF_REPLACE, I), RULES_END}; \
    const QcParamRule R_CHANGE_##tag[] = {REQ(nameId, S), RULES_END};                                   \
    const QcParamRule R_DELETE_##tag[] = {REQ(nameId, S), RULES_END};
NAMED_RULES(LSNR, MQCACH_LISTENER_NAME, MQCACF_FROM_LISTENER_NAME, MQCACF_TO_LISTENER_NAME)
NAMED_RULES(NL, MQCA_NAMELIST_NAME, MQCACF_FROM_NAMELIST_NAME, MQCACF_TO_NAMELIST_NAME)
NAMED_RULES(PRO, MQCA_PROCESS_NAME, MQCACF_FROM_PROCESS_NAME, MQCACF_TO_PROCESS_NAME)
const QcParamRule R_CHANGE_QMGR[] = {OPT(MQIACF_FORCE, I), RULES_END};
// Shared by MQCMD_CLEAR_Q and MQCMD_RESET_Q_STATS; a rule added for one would be accepted by the
// other too.
const QcParamRule R_CLEAR_Q[] = {REQ(MQCA_Q_NAME, S), RULES_END};
const QcParamRule R_RESET_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACH_MSG_SEQUENCE_NUMBER, I),
                                   RULES_END};
const QcParamRule R_RESOLVE_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), REQ(MQIACH_IN_DOUBT, I), RULES_END};
const QcParamRule R_START_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), RULES_END};
const QcParamRule R_STOP_CHL[] = {REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACF_MODE, I),
                                  OPT(MQIACH_CHANNEL_STATUS, I), OPT(MQCACH_CONNECTION_NAME, S),
                                  OPT(MQCA_Q_MGR_NAME, S), RULES_END};
// Shared by the start and the stop of a listener.
const QcParamRule R_LISTENER[] = {REQ(MQCACH_LISTENER_NAME, S), RULES_END};
constexpr MQLONG SL = MQCFT_STRING_LIST;
const QcParamRule R_SET_CHLAUTH[] = {
    REQ(MQCACH_CHANNEL_NAME, S),  REQ(MQIACF_CHLAUTH_TYPE, I),    OPT(MQIACF_ACTION, I),
    OPT(MQCACH_CONNECTION_NAME, S), OPT(MQCACH_CONNECTION_NAME_LIST, SL), OPT(MQCACH_MCA_USER_ID_LIST, SL),
    OPT(MQCACH_CLIENT_USER_ID, S), OPT(MQCA_REMOTE_Q_MGR_NAME, S), OPT(MQCACH_SSL_PEER_NAME, S),
    OPT(MQCACH_SSL_CERT_ISSUER_NAME, S), OPT(MQIACH_USER_SOURCE, I), OPT(MQCACH_MCA_USER_ID, S),
    OPT(MQIA_CHECK_CLIENT_BINDING, I), OPT(MQIACH_WARNING, I), OPT(MQCA_CHLAUTH_DESC, S), RULES_END};
const QcParamRule R_INQ_CHLAUTH[] = {
    REQ(MQCACH_CHANNEL_NAME, S), OPT(MQIACF_CHLAUTH_TYPE, I), OPT(MQIACH_MATCH, I), OPT(MQIACF_CHLAUTH_ATTRS, L),
    OPT(MQCACH_CONNECTION_NAME, S), OPT(MQCACH_CLIENT_USER_ID, S), OPT(MQCA_REMOTE_Q_MGR_NAME, S),
    OPT(MQCACH_SSL_PEER_NAME, S), OPT(MQCACH_SSL_CERT_ISSUER_NAME, S), RULES_END};
const QcParamRule R_ESCAPE[] = {REQ(MQIACF_ESCAPE_TYPE, I), REQ(MQCACF_ESCAPE_TEXT, S), RULES_END};

// Flags of a row: the command takes one filter (MQCFIF/MQCFSF/MQCFBF); the command takes
// object attributes besides its fixed parameters (checked by its handler).
enum { QC_FILTER = 1, QC_ATTRS = 2 };

// A row ties a command code to its rules, its flags and its handler. The rules pointer must lead
// to an array ended by RULES_END, since check_params walks it without a null test; a command
// without parameters uses R_NONE.
struct QcCommandRow {
    MQLONG command;
    const QcParamRule* rules;
    int flags;
    // Runs only after check_params has passed. Its return value becomes res->reason in qc_execute,
    // so it must return the same reason it put into res.
    MQLONG (*handler)(QcEnv* env, QcArgs* a, QcResult* res);
};

// Several commands share a handler, which then looks at a->cmd->command to tell them apart.
// Setting QC_ATTRS switches off the count check and the refusal of unknown ids, so such a handler
// has to validate the remaining parameters itself, as apply_attrs does with qc_check_value. A new
// command that alters definitions also needs a row in CONFIG_COMMANDS, or it raises no
// configuration events.
const QcCommandRow COMMANDS[] = {
    {MQCMD_INQUIRE_Q_MGR, R_INQ_QMGR, QC_FILTER, qc_inquire_q_mgr},
    {MQCMD_INQUIRE_Q_MGR_STATUS, R_INQ_QMSTATUS, QC_FILTER, qc_inquire_q_mgr_status},
    {MQCMD_INQUIRE_Q, R_INQ_Q, QC_FILTER, qc_inquire_q},
    {MQCMD_INQUIRE_Q_NAMES, R_INQ_Q_NAMES, 0, qc_inquire_q_names},
    {MQCMD_INQUIRE_Q_STATUS, R_INQ_QS, QC_FILTER, qc_inquire_q_status},
    {MQCMD_INQUIRE_CHANNEL, R_INQ_CHL, QC_FILTER, qc_inquire_channel},
    {MQCMD_INQUIRE_CHANNEL_NAMES, R_INQ_CHL_NAMES, 0, qc_inquire_channel_names},
    {MQCMD_INQUIRE_CHANNEL_STATUS, R_INQ_CHS, QC_FILTER, qc_inquire_channel_status},
    {MQCMD_INQUIRE_LISTENER, R_INQ_LSNR, QC_FILTER, qc_inquire_listener},
    {MQCMD_INQUIRE_LISTENER_STATUS, R_INQ_LSST, QC_FILTER, qc_inquire_listener_status},
    {MQCMD_INQUIRE_CONNECTION, R_INQ_CONN, QC_FILTER, qc_inquire_connection},
    {MQCMD_INQUIRE_CLUSTER_Q_MGR, R_INQ_CLUSQMGR, QC_FILTER, qc_inquire_cluster_q_mgr},
    {MQCMD_INQUIRE_NAMELIST, R_INQ_NL, QC_FILTER, qc_inquire_named},
    {MQCMD_INQUIRE_NAMELIST_NAMES, R_INQ_NL_NAMES, 0, qc_inquire_named_names},
    {MQCMD_INQUIRE_PROCESS, R_INQ_PRO, QC_FILTER, qc_inquire_named},
    {MQCMD_INQUIRE_PROCESS_NAMES, R_INQ_PRO_NAMES, 0, qc_inquire_named_names},
    {MQCMD_PING_Q_MGR, R_NONE, 0, qc_ping_q_mgr},
    {MQCMD_REFRESH_SECURITY, R_REFRESH_SEC, 0, qc_refresh_security},
    {MQCMD_PING_CHANNEL, R_PING_CHL, 0, qc_ping_channel},
    {MQCMD_CREATE_Q, R_CREATE_Q, QC_ATTRS, qc_define},
    {MQCMD_COPY_Q, R_COPY_Q, QC_ATTRS, qc_define},
    {MQCMD_CHANGE_Q, R_CHANGE_Q, QC_ATTRS, qc_change},
    {MQCMD_DELETE_Q, R_DELETE_Q, 0, qc_delete},
    {MQCMD_CREATE_CHANNEL, R_CREATE_CHL, QC_ATTRS, qc_define},
    {MQCMD_COPY_CHANNEL, R_COPY_CHL, QC_ATTRS, qc_define},
    {MQCMD_CHANGE_CHANNEL, R_CHANGE_CHL, QC_ATTRS, qc_change},
    {MQCMD_DELETE_CHANNEL, R_DELETE_CHL, 0, qc_delete},
    {MQCMD_CREATE_LISTENER, R_CREATE_LSNR, QC_ATTRS, qc_define},
    {MQCMD_COPY_LISTENER, R_COPY_LSNR, QC_ATTRS, qc_define},
    {MQCMD_CHANGE_LISTENER, R_CHANGE_LSNR, QC_ATTRS, qc_change},
    {MQCMD_DELETE_LISTENER, R_DELETE_LSNR, 0, qc_delete},
    {MQCMD_CREATE_NAMELIST, R_CREATE_NL, QC_ATTRS, qc_define},
    {MQCMD_COPY_NAMELIST, R_COPY_NL, QC_ATTRS, qc_define},
    {MQCMD_CHANGE_NAMELIST, R_CHANGE_NL, QC_ATTRS, qc_change},
    {MQCMD_DELETE_NAMELIST, R_DELETE_NL, 0, qc_delete},
    {MQCMD_CREATE_PROCESS, R_CREATE_PRO, QC_ATTRS, qc_define},
    {MQCMD_COPY_PROCESS, R_COPY_PRO, QC_ATTRS, qc_define},
    {MQCMD_CHANGE_PROCESS, R_CHANGE_PRO, QC_ATTRS, qc_change},
    {MQCMD_DELETE_PROCESS, R_DELETE_PRO, 0, qc_delete},
    {MQCMD_CHANGE_Q_MGR, R_CHANGE_QMGR, QC_ATTRS, qc_change},
    {MQCMD_CLEAR_Q, R_CLEAR_Q, 0, qc_clear_q},
    {MQCMD_RESET_Q_STATS, R_CLEAR_Q, 0, qc_reset_q_stats},
    {MQCMD_RESET_CHANNEL, R_RESET_CHL, 0, qc_reset_channel},
    {MQCMD_RESOLVE_CHANNEL, R_RESOLVE_CHL, 0, qc_resolve_channel},
    {MQCMD_START_CHANNEL, R_START_CHL, 0, qc_start_channel},
    {MQCMD_STOP_CHANNEL, R_STOP_CHL, 0, qc_stop_channel},
    {MQCMD_START_CHANNEL_LISTENER, R_LISTENER, 0, qc_start_listener},
    {MQCMD_STOP_CHANNEL_LISTENER, R_LISTENER, 0, qc_stop_listener},
    {MQCMD_ESCAPE, R_ESCAPE, 0, qc_escape},
    {MQCMD_SET_CHLAUTH_REC, R_SET_CHLAUTH, 0, qc_set_chlauth},
    {MQCMD_INQUIRE_CHLAUTH_RECS, R_INQ_CHLAUTH, QC_FILTER, qc_inquire_chlauth},
    {0, nullptr, 0, nullptr},
};

const QcCommandRow* find_command(MQLONG command)
{
    // The end is recognised by the null handler, not by the command code, so a row entered without
    // a handler would hide the rows after it.
    for (const QcCommandRow* r = COMMANDS; r->handler; r++)
        if (r->command == command) return r;
    return nullptr;
}

// The reason IBM gives for a parameter id the command does not know, by structure type.
MQLONG id_error(MQLONG type)
{
    switch (type) {
    case MQCFT_INTEGER:
    case MQCFT_INTEGER64: return MQRCCF_CFIN_PARM_ID_ERROR;
    case MQCFT_INTEGER_LIST:
    case MQCFT_INTEGER64_LIST: return MQRCCF_CFIL_PARM_ID_ERROR;
    case MQCFT_STRING_LIST: return MQRCCF_CFSL_PARM_ID_ERROR;
    case MQCFT_BYTE_STRING: return MQRCCF_CFBS_PARM_ID_ERROR;
    case MQCFT_INTEGER_FILTER: return MQRCCF_CFIF_PARM_ID_ERROR;
    case MQCFT_STRING_FILTER: return MQRCCF_CFSF_PARM_ID_ERROR;
    case MQCFT_BYTE_STRING_FILTER: return MQRCCF_CFBF_PARM_ID_ERROR;
    // Plain strings end up here, and so does any structure type not named above.
    default: return MQRCCF_CFST_PARM_ID_ERROR;
    }
}

MQLONG duplicate_error(MQLONG type)
{
    // Filters do not reach this point: check_params handles them before it looks for duplicates
    // and reports a second one as MQRCCF_TOO_MANY_FILTERS.
    switch (type) {
    case MQCFT_INTEGER:
    case MQCFT_INTEGER64: return MQRCCF_CFIN_DUPLICATE_PARM;
    case MQCFT_INTEGER_LIST:
    case MQCFT_INTEGER64_LIST: return MQRCCF_CFIL_DUPLICATE_VALUE;
    case MQCFT_STRING_LIST: return MQRCCF_CFSL_DUPLICATE_PARM;
    case MQCFT_BYTE_STRING: return MQRCCF_CFBS_DUPLICATE_PARM;
    default: return MQRCCF_CFST_DUPLICATE_PARM;
    }
}

int is_filter(MQLONG type)
{
    return type == MQCFT_INTEGER_FILTER || type == MQCFT_STRING_FILTER || type == MQCFT_BYTE_STRING_FILTER;
}

// The checks every command shares. Returns MQRC_NONE, or the reason after filling res.
MQLONG check_params(const QcCommandRow* row, const QcCommand& cmd, QcArgs* a, QcResult* res)
{
    // Counted on each call from the rule array, so the limits below follow the table without a
    // second number to maintain.
    size_t nRules = 0, nRequired = 0;
    for (const QcParamRule* r = row->rules; r->id; r++) {
        nRules++;
        nRequired += r->required ? 1 : 0;
    }
    int filters = (row->flags & QC_FILTER) != 0, attrs = (row->flags & QC_ATTRS) != 0;
    // A filter has no rule of its own, hence the extra place. MQCMD_INQUIRE_NAMELIST has 2 rules
    // and takes a filter, so 3 parameters pass and 4 fail. Commands with free attributes have no
    // upper limit here, because their rules don't describe everything they accept.
    if (!attrs && cmd.params.size() > nRules + (filters ? 1 : 0)) return qc_fail(res, MQRCCF_PARM_COUNT_TOO_BIG);
    // Required parameters first, in the table's order.
    for (size_t i = 0; i < nRequired; i++) {
        // Required parameter i must stand at position i. For MQCMD_COPY_Q sent as to, from, type,
        // the first round wants MQCACF_FROM_Q_NAME, finds the target name at position 0, then
        // meets the source name further on and reports a sequence error naming it. Had the source
        // name not been sent at all, the answer would be MQRCCF_PARM_COUNT_TOO_SMALL. Only ids are
        // compared here; types follow in the next loop.
        const QcParamRule* r = &row->rules[i];
        if (i < cmd.params.size() && cmd.params[i].id == r->id) continue;
        for (const PcfParam& p : cmd.params)
            if (p.id == r->id) return qc_fail(res, MQRCCF_PARM_SEQUENCE_ERROR, r->id);
        return qc_fail(res, MQRCCF_PARM_COUNT_TOO_SMALL);
    }
    // Holds the ids of ordinary parameters only. A filter leaves the loop body earlier, so it may
    // use the same id as an ordinary parameter without counting as a duplicate.
    std::set<MQLONG> seen;
    for (const PcfParam& p : cmd.params) {
        if (is_filter(p.type)) {
            if (!filters) return qc_fail(res, id_error(p.type), p.id);
            if (a->filter) return qc_fail(res, MQRCCF_TOO_MANY_FILTERS, p.id);
            // Points into cmd.params, so it is valid only while the caller's command exists and
            // its parameter vector is not changed.
            a->filter = &p;
            continue;
        }
        // The search stops on the end row when the id has no rule, which leaves r->id at 0 for the
        // tests below.
        const QcParamRule* r = row->rules;
        while (r->id && r->id != p.id) r++;
        MQLONG type = p.type == MQCFT_INTEGER64 ? MQCFT_INTEGER : p.type;
        // Two cases share one answer: an id without a rule on a command that takes no attributes,
        // and a known id in the wrong structure. On a command with QC_ATTRS an id without a rule
        // goes through and is left to qc_check_value. The reason is chosen by the structure that
        // was sent, not by the one the rule expects.
        if ((!r->id && !attrs) || (r->id && r->type != type)) return qc_fail(res, id_error(p.type), p.id);
        if (!seen.insert(p.id).second) return qc_fail(res, duplicate_error(p.type), p.id);
    }
    return MQRC_NONE;
}

// The integer attributes IBM's PCF carries as integer lists; the store keeps their first value.
int is_list_attr(MQLONG id)
{
    // qc_object_params uses this to send the single stored integer back as a list of one, the
    // counterpart of qc_apply, which keeps the first element of a list it is given.
    return id == MQIACH_HDR_COMPRESSION || id == MQIACH_MSG_COMPRESSION || id == MQIA_SUITE_B_STRENGTH;
}

int64_t param_as_int(const PcfParam& p) { return p.value; }

std::string trimmed(const std::string& s)
{
    // PCF strings may come padded to their field width, with blanks or nulls. Only the tail is
    // cut: "APP.Q1" followed by blanks becomes "APP.Q1", leading blanks stay, and a string of
    // nothing but padding becomes empty.
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) n--;
    return s.substr(0, n);
}

int compare_int(MQLONG op, int64_t v, int64_t f)
{
    // An operator that makes no sense for a single integer, such as MQCFOP_LIKE, matches nothing.
    switch (op) {
    case MQCFOP_LESS: return v < f;
    case MQCFOP_GREATER: return v > f;
    case MQCFOP_EQUAL: return v == f;
    case MQCFOP_NOT_EQUAL: return v != f;
    case MQCFOP_NOT_LESS: return v >= f;
    case MQCFOP_NOT_GREATER: return v <= f;
    default: return 0;
    }
}

// A filter's generic value: a trailing '*' matches any tail; otherwise the whole value.
int like(const std::string& f, const std::string& v)
{
    // Only the part before the '*' is compared. "APP*" accepts "APP" and "APP.Q1" but not "AP",
    // since a value shorter than the stem compares as different. "*" alone leaves a stem of length
    // 0 and accepts everything, the empty value included.
    if (!f.empty() && f.back() == '*') return v.compare(0, f.size() - 1, f, 0, f.size() - 1) == 0;
    return v == f;
}

int compare_str(MQLONG op, const std::string& v, const std::string& f)
{
    // The order is byte by byte, not numeric or alphabetical by locale: "Q10" sorts before "Q9",
    // and upper case ASCII before lower case.
    int c = v.compare(f);
    switch (op) {
    case MQCFOP_LESS: return c < 0;
    case MQCFOP_GREATER: return c > 0;
    case MQCFOP_EQUAL: return c == 0;
    case MQCFOP_NOT_EQUAL: return c != 0;
    case MQCFOP_NOT_LESS: return c >= 0;
    case MQCFOP_NOT_GREATER: return c <= 0;
    case MQCFOP_LIKE: return like(f, v);
    case MQCFOP_NOT_LIKE: return !like(f, v);
    default: return 0;
    }
}

}  // namespace

const PcfParam* qc_arg(const QcArgs* a, MQLONG id)
{
    // Filters are passed over, because a filter may carry the same id as an argument, and a
    // handler would otherwise read the filter's value as the argument.
    for (const PcfParam& p : a->cmd->params)
        if (p.id == id && !is_filter(p.type)) return &p;
    return nullptr;
}

std::string qc_arg_str(const QcArgs* a, MQLONG id, const std::string& def)
{
    const PcfParam* p = qc_arg(a, id);
    // The default applies only to a parameter that was not sent. One sent blank gives an empty
    // string, so callers that need a name must still check for that.
    return p ? trimmed(p->str) : def;
}

MQLONG qc_arg_int(const QcArgs* a, MQLONG id, MQLONG def)
{
    const PcfParam* p = qc_arg(a, id);
    // The value is held in 64 bits, and a 64-bit integer passes the check for an integer rule, so
    // it is narrowed to MQLONG here.
    return p ? static_cast<MQLONG>(p->value) : def;
}

MQLONG qc_fail(QcResult* res, MQLONG reason, MQLONG parameter)
{
    // Whatever the handler had collected is dropped, so a failed command answers with exactly one
    // object holding the reason. The offending parameter id is added only when it is not 0.
    // Returning the reason lets callers report and leave in one statement.
    res->reason = reason;
    res->objects.clear();
    QcObject o;
    o.cc = MQCC_FAILED;
    o.reason = reason;
    if (parameter) o.params.push_back(pcf_int(MQIACF_PARAMETER_ID, parameter));
    res->objects.push_back(std::move(o));
    return reason;
}

MQLONG qc_fail_name(QcResult* res, MQLONG reason, MQLONG nameId, const std::string& name)
{
    qc_fail(res, reason);
    // Relies on qc_fail leaving exactly one object in the result; the name is added to that one.
    res->objects[0].params.push_back(pcf_str(nameId, name));
    return reason;
}

int qc_generic_match(const std::string& generic, const std::string& name)
{
    // An empty pattern means no restriction, which is where this differs from like(), where an
    // empty pattern matches only an empty value. "APP.*" takes "APP.Q1" and also "APP.", but not
    // "APP".
    if (generic.empty() || generic == "*") return 1;
    if (generic.back() == '*') return name.compare(0, generic.size() - 1, generic, 0, generic.size() - 1) == 0;
    return generic == name;
}

int qc_name_valid(const std::string& name, size_t max, int generic)
{
    // The length is tested with a trailing '*' still in place, so the asterisk uses up one of the
    // max characters.
    if (name.empty() || name.size() > max) return 0;
    if (generic && name == "*") return 1;
    // Only one '*' at the very end is removed, and only when generic names are allowed; an
    // asterisk anywhere else goes to qmpath_name_valid as part of the name. The lone "*" was
    // answered above, so the stem is not empty here.
    std::string stem = name;
    if (generic && stem.back() == '*') stem.pop_back();
    return qmpath_name_valid(stem) ? 1 : 0;
}

void qc_object_params(const QmObject& obj, MQLONG nameId, std::vector<PcfParam>* out)
{
    // The name goes first and is skipped in the string loop below, otherwise an object that also
    // holds it as an attribute would report it twice.
    out->push_back(pcf_str(nameId, obj.name));
    for (const auto& [sel, v] : obj.ints) {
        if (is_list_attr(sel)) out->push_back(pcf_ilist(sel, {v}));
        else out->push_back(pcf_int(sel, v));
    }
    for (const auto& [sel, v] : obj.strs)
        if (sel != nameId) out->push_back(pcf_str(sel, v));
    // The names live outside the attribute maps and need their own parameter. It is sent for an
    // empty namelist too, with an empty list.
    if (obj.type == MQOT_NAMELIST) {
        PcfParam p;
        p.type = MQCFT_STRING_LIST;
        p.id = MQCA_NAMES;
        p.ccsid = 1208;
        p.strs = obj.names;
        out->push_back(std::move(p));
    }
}

void qc_select(const PcfParam* attrs, std::initializer_list<MQLONG> keep, std::vector<PcfParam>* params)
{
    // No attribute list in the command means no selection, so the parameters stay as they are.
    // MQIACF_ALL anywhere in the list has the same effect, whatever else is listed beside it.
    if (!attrs) return;
    for (int64_t v : attrs->list)
        if (v == MQIACF_ALL) return;
    // The result keeps the order of params, not the order of the request. The ids in keep survive
    // without being asked for, and an id that was asked for but isn't present is silently passed
    // over. An empty list leaves just the ids in keep.
    std::vector<PcfParam> kept;
    for (PcfParam& p : *params) {
        int want = 0;
        for (MQLONG k : keep) want |= k == p.id;
        for (int64_t v : attrs->list) want |= v == p.id;
        if (want) kept.push_back(std::move(p));
    }
    *params = std::move(kept);
}

int qc_filter_pass(const PcfParam* filter, const std::vector<PcfParam>& params)
{
    // The first parameter with the filter's id decides, since every branch below returns. An
    // object without that parameter fails, even for MQCFOP_NOT_EQUAL. The test therefore needs the
    // parameters before qc_select has removed any the filter refers to.
    if (!filter) return 1;
    for (const PcfParam& p : params) {
        if (p.id != filter->id) continue;
        switch (filter->type) {
        case MQCFT_INTEGER_FILTER:
            if (p.type == MQCFT_INTEGER || p.type == MQCFT_INTEGER64) return compare_int(filter->op, param_as_int(p), filter->value);
            // MQCFOP_CONTAINS and MQCFOP_EXCLUDES look at the whole list, the other operators only
            // at its first element. For the list 0, 8 and the value 8, MQCFOP_CONTAINS passes
            // while MQCFOP_EQUAL compares 0 with 8 and fails. An empty list passes MQCFOP_EXCLUDES
            // and fails the comparisons.
            if (p.type == MQCFT_INTEGER_LIST) {
                int has = 0;
                for (int64_t v : p.list) has |= v == filter->value;
                if (filter->op == MQCFOP_CONTAINS) return has;
                if (filter->op == MQCFOP_EXCLUDES) return !has;
                return !p.list.empty() && compare_int(filter->op, p.list[0], filter->value);
            }
            return 0;
        case MQCFT_STRING_FILTER:
            // Both sides are trimmed so that padding on either one doesn't affect the result.
            if (p.type == MQCFT_STRING) return compare_str(filter->op, trimmed(p.str), trimmed(filter->str));
            // The members are compared through like(), so a trailing '*' works as a wildcard for
            // the plain operators as well as for the _GEN ones. Operators other than these four
            // reject the object.
            if (p.type == MQCFT_STRING_LIST) {
                int has = 0;
                for (const std::string& s : p.strs) has |= like(trimmed(filter->str), trimmed(s));
                if (filter->op == MQCFOP_CONTAINS || filter->op == MQCFOP_CONTAINS_GEN) return has;
                if (filter->op == MQCFOP_EXCLUDES || filter->op == MQCFOP_EXCLUDES_GEN) return !has;
            }
            return 0;
        // Bytes are compared untrimmed and with their length, so a shorter value with the same
        // start is not equal. Ordering operators are not supported and reject the object.
        case MQCFT_BYTE_STRING_FILTER:
            if (p.type != MQCFT_BYTE_STRING) return 0;
            if (filter->op == MQCFOP_EQUAL) return p.bytes == filter->bytes;
            if (filter->op == MQCFOP_NOT_EQUAL) return p.bytes != filter->bytes;
            return 0;
        default: return 0;
        }
    }
    return 0;
}

int qc_known_command(MQLONG command) { return find_command(command) != nullptr; }

// The commands that create, change or delete a definition, for configuration events: the type
// of object and the parameter naming it (0: the queue manager itself).
struct QcConfigRow {
    MQLONG command, objType, nameId;
};
// For a COPY the parameter is the target name, because the source definition is not altered. The
// search in qc_execute ends at command 0, so that row has to stay last.
const QcConfigRow CONFIG_COMMANDS[] = {
    {MQCMD_CREATE_Q, MQOT_Q, MQCA_Q_NAME},
    {MQCMD_COPY_Q, MQOT_Q, MQCACF_TO_Q_NAME},
    {MQCMD_CHANGE_Q, MQOT_Q, MQCA_Q_NAME},
    {MQCMD_DELETE_Q, MQOT_Q, MQCA_Q_NAME},
    {MQCMD_CREATE_CHANNEL, MQOT_CHANNEL, MQCACH_CHANNEL_NAME},
    {MQCMD_COPY_CHANNEL, MQOT_CHANNEL, MQCACF_TO_CHANNEL_NAME},
    {MQCMD_CHANGE_CHANNEL, MQOT_CHANNEL, MQCACH_CHANNEL_NAME},
    {MQCMD_DELETE_CHANNEL, MQOT_CHANNEL, MQCACH_CHANNEL_NAME},
    {MQCMD_CREATE_LISTENER, MQOT_LISTENER, MQCACH_LISTENER_NAME},
    {MQCMD_COPY_LISTENER, MQOT_LISTENER, MQCACF_TO_LISTENER_NAME},
    {MQCMD_CHANGE_LISTENER, MQOT_LISTENER, MQCACH_LISTENER_NAME},
    {MQCMD_DELETE_LISTENER, MQOT_LISTENER, MQCACH_LISTENER_NAME},
    {MQCMD_CREATE_NAMELIST, MQOT_NAMELIST, MQCA_NAMELIST_NAME},
    {MQCMD_COPY_NAMELIST, MQOT_NAMELIST, MQCACF_TO_NAMELIST_NAME},
    {MQCMD_CHANGE_NAMELIST, MQOT_NAMELIST, MQCA_NAMELIST_NAME},
    {MQCMD_DELETE_NAMELIST, MQOT_NAMELIST, MQCA_NAMELIST_NAME},
    {MQCMD_CREATE_PROCESS, MQOT_PROCESS, MQCA_PROCESS_NAME},
    {MQCMD_COPY_PROCESS, MQOT_PROCESS, MQCACF_TO_PROCESS_NAME},
    {MQCMD_CHANGE_PROCESS, MQOT_PROCESS, MQCA_PROCESS_NAME},
    {MQCMD_DELETE_PROCESS, MQOT_PROCESS, MQCA_PROCESS_NAME},
    {MQCMD_CHANGE_Q_MGR, MQOT_Q_MGR, 0},
    {0, 0, 0}};

// The definition a configuration command is about, as it is now: returns 1 when it exists.
static int config_subject(const QcEnv* env, const QcConfigRow* row, const QcCommand& cmd, QmObject* out)
{
    // Stands when nameId is 0, that is for MQCMD_CHANGE_Q_MGR, which carries no name parameter.
    std::string name = env->qmName;
    if (row->nameId) {
        const PcfParam* p = pcf_find(cmd.params, row->nameId);
        if (!p || p->type != MQCFT_STRING) return 0;
        // Cut in the same way as trimmed() does for qc_arg_str, so that the lookup uses the same
        // name as the handler.
        name = p->str;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    }
    return qmobj_find(env->store, row->objType, name, out) == 0;
}

// The configuration events of a command that succeeded: a new definition, a changed one
// (before and after), a deleted one.
static void config_events(const QcEnv* env, const QcConfigRow* row, const QcCommand& cmd, int existed,
                   const QmObject& before)
{
    // Dereferenced without a test: qc_execute calls this only when both the origin and its manager
    // are set.
    const QcOrigin* o = env->origin;
    QmObject after;
    // This second lookup, made after the handler has run, is compared with the one made before it.
    // The pair of answers selects the event, not the command code.
    int exists = config_subject(env, row, cmd, &after);
    if (existed && exists) {
        // A CREATE or COPY with MQRP_YES over an existing definition lands here as well, and is
        // reported as a change: one event with the old state, then one with the new.
        qe_config_event(o->mgr, MQRC_CONFIG_CHANGE_OBJECT, o->origin, o->md, before);
        qe_config_event(o->mgr, MQRC_CONFIG_CHANGE_OBJECT, o->origin, o->md, after);
    } else if (exists) {
        qe_config_event(o->mgr, MQRC_CONFIG_CREATE_OBJECT, o->origin, o->md, after);
    } else if (existed) {
        // The definition is gone from the store by now, so the event can only be built from the
        // copy taken beforehand.
        qe_config_event(o->mgr, MQRC_CONFIG_DELETE_OBJECT, o->origin, o->md, before);
    }
}

MQLONG qc_execute(QcEnv* env, const QcCommand& cmd, QcResult* res)
{
    *res = QcResult{};
    // Running out of memory in the checks, the handler or the events becomes an ordinary failed
    // result. Exceptions of other kinds are not caught here and reach the caller.
    try {
        const QcCommandRow* row = find_command(cmd.command);
        if (!row) return qc_fail(res, MQRCCF_CFH_COMMAND_ERROR);
        QcArgs a;
        // QcArgs only borrows the command and the rules, so a handler must not keep pointers from
        // it beyond this call.
        a.cmd = &cmd;
        a.rules = row->rules;
        if (check_params(row, cmd, &a, res)) return res->reason;
        const QcConfigRow* config = nullptr;
        QmObject before;
        int existed = 0;
        // The state before the command is wanted only for events, so it is looked up only if there
        // is a manager to report to. The store is tested too because config_subject searches it.
        if (env->origin && env->origin->mgr && env->store)
            for (const QcConfigRow* c = CONFIG_COMMANDS; c->command; c++)
                if (c->command == cmd.command) config = c;
        // Has to happen before the handler runs; afterwards the old definition may have been
        // replaced or deleted.
        if (config) existed = config_subject(env, config, cmd, &before);
        MQLONG rc = row->handler(env, &a, res);
        // A handler that succeeds need not touch res->reason; this keeps the result and the return
        // value the same in either case.
        res->reason = rc;
        // Failed commands raise no events here. The configuration events come before the command
        // event, and the outbox is flushed once, after all of them.
        if (rc == MQRC_NONE && env->origin && env->origin->mgr) {
            const QcOrigin* o = env->origin;
            if (config) config_events(env, config, cmd, existed, before);
            qe_command_event(o->mgr, o->reason, o->origin, o->md, cmd.command, cmd.params);
            qe_outbox_flush(o->mgr);
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return qc_fail(res, MQRC_STORAGE_NOT_AVAILABLE);
    }
}

int qc_is_fixed_param(const QcArgs* a, MQLONG id)
{
    // A missing rule array is tolerated and means that no parameter is fixed. apply_attrs depends
    // on this to keep options such as MQIACF_REPLACE from being checked and stored as attributes.
    for (const QcParamRule* r = a->rules; r && r->id; r++)
        if (r->id == id) return 1;
    return 0;
}

MQLONG qc_check_value(const PcfParam& p, unsigned kind)
{
    // Separates an id that is no settable attribute of this kind of object from a known attribute
    // with a bad value; the two get different reasons at the end.
    int applies = 0;
    for (const MqscAttr* a = mqsc_attrs(); a->keyword; a++) {
        // Several rows can share a selector, so the loop goes on after a row that does not accept
        // the value. Read-only rows are passed over, so an attribute that has no other row is
        // answered like an unknown id.
        if (a->selector != p.id || !(a->kinds & kind) || a->readOnly) continue;
        applies = 1;
        switch (a->vkind) {
        case V_INT:
            if (p.type == MQCFT_INTEGER && p.value >= a->min && p.value <= a->max) return MQRC_NONE;
            break;
        case V_ENUM:
            if (p.type != MQCFT_INTEGER && p.type != MQCFT_INTEGER_LIST) break;
            {
                // A list is judged by its first element, the one qc_apply stores; later elements
                // are not looked at. An empty list is judged as -1, which passes only if the row
                // has a word for -1 or a range that includes it.
                int64_t v = p.type == MQCFT_INTEGER ? p.value : p.list.empty() ? -1 : p.list[0];
                if (mqsc_enum_word(a->words, static_cast<MQLONG>(v))) return MQRC_NONE;
                // A row may allow a numeric range besides its words. Equal limits mean there is no
                // such range.
                if (a->min < a->max && v >= a->min && v <= a->max) return MQRC_NONE;
            }
            break;
        case V_FLAG:
            // A flag row accepts exactly one value, held in min. Other values of the same
            // attribute have to be accepted by other rows with the same selector.
            if (p.type == MQCFT_INTEGER && p.value == a->min) return MQRC_NONE;
            break;
        case V_STR:
            // Text rows decide at once, whether they accept or refuse, so later rows with the same
            // selector are not consulted. The length is taken after trimming, so a short value
            // padded beyond the limit still passes.
            if (p.type != MQCFT_STRING) return MQRCCF_CFST_PARM_ID_ERROR;
            return static_cast<long long>(trimmed(p.str).size()) <= a->max ? MQRC_NONE : MQRCCF_CFST_STRING_LENGTH_ERR;
        case V_NAMES:
            if (p.type != MQCFT_STRING_LIST) return MQRCCF_CFSL_PARM_ID_ERROR;
            // Blank entries count towards this limit, although qc_apply drops them afterwards.
            if (p.strs.size() > 256) return MQRCCF_CFSL_COUNT_ERROR;
            for (const std::string& n : p.strs)
                if (static_cast<long long>(trimmed(n).size()) > a->max) return MQRCCF_CFSL_STRING_LENGTH_ERR;
            return MQRC_NONE;
        default: break;
        }
    }
    if (!applies) return id_error(p.type);
    return MQRCCF_PARM_VALUE_ERROR;
}

void qc_apply(const PcfParam& p, QmObject* obj)
{
    // Nothing is validated here, so qc_check_value has to accept the parameter first. The object
    // is changed in memory only; the caller decides whether to store it.
    switch (p.type) {
    case MQCFT_STRING: obj->strs[p.id] = trimmed(p.str); break;
    case MQCFT_STRING_LIST:
        // A string list replaces the names as a whole, whatever its id, and the stored count is
        // set from what is left: "A", blank, "B" gives two names and a count of 2. An empty list
        // clears the namelist.
        obj->names.clear();
        for (const std::string& n : p.strs)
            if (!trimmed(n).empty()) obj->names.push_back(trimmed(n));
        obj->ints[MQIA_NAME_COUNT] = static_cast<MQLONG>(obj->names.size());
        break;
    case MQCFT_INTEGER_LIST: obj->ints[p.id] = p.list.empty() ? 0 : static_cast<MQLONG>(p.list[0]); break;
    // Every remaining structure type is taken as an integer, narrowed to MQLONG.
    default: obj->ints[p.id] = static_cast<MQLONG>(p.value); break;
    }
}

MQLONG qc_queue_depth(QcEnv* env, const std::string& name)
{
    const MqscRuntime* rt = env->runtime;
    // Without a runtime or this hook the queue counts as empty, so qc_delete doesn't ask for
    // MQPO_YES.
    return rt && rt->queue_depth ? rt->queue_depth(rt->ctx, name) : 0;
}

MQLONG qc_queue_open_count(QcEnv* env, const std::string& name)
{
    const MqscRuntime* rt = env->runtime;
    // Likewise 0 without a hook, which qc_delete takes to mean that no handle is open.
    return rt && rt->queue_open_count ? rt->queue_open_count(rt->ctx, name) : 0;
}

MQLONG qc_queue_clear(QcEnv* env, const std::string& name)
{
    const MqscRuntime* rt = env->runtime;
    // 0 stands for success, so without a hook nothing is cleared and qc_delete carries on to
    // remove the definition.
    return rt && rt->clear_queue ? rt->clear_queue(rt->ctx, name) : 0;
}

MQLONG qc_status_rows(QcEnv* env, MqscStatusKind kind, const std::string& generic, std::vector<QmObject>* rows)
{
    const MqscRuntime* rt = env->runtime;
    // Without a hook the result is success with rows left as it was, so the caller sees no status
    // rather than an error.
    return rt && rt->status_rows ? rt->status_rows(rt->ctx, kind, generic, rows) : 0;
}

void qc_objects_changed(QcEnv* env)
{
    const MqscRuntime* rt = env->runtime;
    // qc_define and qc_change call this only after the save has succeeded, so the hook is not told
    // of a change that was refused. Without a hook it does nothing.
    if (rt && rt->objects_changed) rt->objects_changed(rt->ctx);
}

MQLONG qc_control(QcEnv* env, MQLONG command, const std::string& name, const std::string& connName,
                  const std::string& qmName, int inactive)
{
    // When services are set they answer every command, including the ones they do not know, and
    // the control hook below is not tried as a second choice.
    if (QcServices* sv = env->services) {
        switch (command) {
        case MQCMD_START_CHANNEL: return sv->channel_start(name);
        case MQCMD_STOP_CHANNEL: return sv->channel_stop(name, connName, qmName, inactive);
        case MQCMD_START_CHANNEL_LISTENER: return sv->listener_start(name);
        case MQCMD_STOP_CHANNEL_LISTENER: return sv->listener_stop(name);
        // The name is not used here: the refresh is always asked for MQSECTYPE_SSL.
        case MQCMD_REFRESH_SECURITY: return sv->security_refresh(MQSECTYPE_SSL);
        default: return MQRCCF_COMMAND_FAILED;
        }
    }
    const MqscRuntime* rt = env->runtime;
    // Unlike the queue helpers, a missing hook is an error here, because reporting success would
    // claim that something had been started or stopped.
    if (!rt || !rt->control) return MQRC_Q_MGR_NOT_AVAILABLE;
    // The hook receives only the command and the name, so connName and qmName do not narrow a stop
    // on this path.
    MQLONG rc = rt->control(rt->ctx, command, name);
    // A control hook knows only stop: an inactive channel is stopped and made startable again.
    if (rc == 0 && command == MQCMD_STOP_CHANNEL && inactive) rc = rt->control(rt->ctx, MQCMD_START_CHANNEL, name);
    // For an inactive stop this is the reason of the restart, provided the stop itself worked; if
    // the stop failed, no restart was tried and its own reason is returned.
    return rc;
}

size_t qc_field_length(MQLONG id)
{
    // Names, dates, times and the status texts the attribute table does not describe.
    static const struct {
        // An id of 0 ends the search, so the closing row must stay and new rows go before it.
        MQLONG id;
        size_t length;
    } FIELDS[] = {
        {MQCA_Q_NAME, MQ_Q_NAME_LENGTH},
        {MQCA_Q_MGR_NAME, MQ_Q_MGR_NAME_LENGTH},
        {MQCACH_CHANNEL_NAME, MQ_CHANNEL_NAME_LENGTH},
        {MQCACH_LISTENER_NAME, MQ_LISTENER_NAME_LENGTH},
        {MQCA_NAMELIST_NAME, MQ_NAMELIST_NAME_LENGTH},
        {MQCA_PROCESS_NAME, MQ_PROCESS_NAME_LENGTH},
        {MQCACF_OBJECT_NAME, MQ_OBJECT_NAME_LENGTH},
        {MQCACF_Q_NAMES, MQ_Q_NAME_LENGTH},
        {MQCACF_NAMELIST_NAMES, MQ_NAMELIST_NAME_LENGTH},
        {MQCACF_PROCESS_NAMES, MQ_PROCESS_NAME_LENGTH},
        {MQCACH_CHANNEL_NAMES, MQ_CHANNEL_NAME_LENGTH},
        {MQCA_NAMES, MQ_OBJECT_NAME_LENGTH},
        {MQCA_ALTERATION_DATE, MQ_DATE_LENGTH},
        {MQCA_ALTERATION_TIME, MQ_TIME_LENGTH},
        {MQCA_CREATION_DATE, MQ_CREATION_DATE_LENGTH},
        {MQCA_CREATION_TIME, MQ_TIME_LENGTH},
        {MQCA_Q_MGR_IDENTIFIER, MQ_Q_MGR_IDENTIFIER_LENGTH},
        {MQCA_REMOTE_Q_MGR_NAME, MQ_Q_MGR_NAME_LENGTH},
        {MQCACH_XMIT_Q_NAME, MQ_Q_NAME_LENGTH},
        {MQCACH_CONNECTION_NAME, MQ_CONN_NAME_LENGTH},
        {MQCACH_IP_ADDRESS, MQ_LOCAL_ADDRESS_LENGTH},
        {MQCACF_APPL_TAG, MQ_APPL_TAG_LENGTH},
        {MQCACF_APPL_DESC, MQ_APPL_DESC_LENGTH},
        {MQCACF_USER_IDENTIFIER, MQ_USER_ID_LENGTH},
        {MQCACF_LAST_GET_DATE, MQ_DATE_LENGTH},
        {MQCACF_LAST_GET_TIME, MQ_TIME_LENGTH},
        {MQCACF_LAST_PUT_DATE, MQ_DATE_LENGTH},
        {MQCACF_LAST_PUT_TIME, MQ_TIME_LENGTH},
        {MQCACF_Q_MGR_START_DATE, MQ_DATE_LENGTH},
        {MQCACF_Q_MGR_START_TIME, MQ_TIME_LENGTH},
        {MQCACF_UOW_START_DATE, MQ_DATE_LENGTH},
        {MQCACF_UOW_START_TIME, MQ_TIME_LENGTH},
        {MQCACF_UOW_LOG_START_DATE, MQ_DATE_LENGTH},
        {MQCACF_UOW_LOG_START_TIME, MQ_TIME_LENGTH},
        {MQCACF_UOW_LOG_EXTENT_NAME, MQ_LOG_EXTENT_NAME_LENGTH},
        {MQCACH_CHANNEL_START_DATE, MQ_CHANNEL_DATE_LENGTH},
        {MQCACH_CHANNEL_START_TIME, MQ_CHANNEL_TIME_LENGTH},
        {MQCACH_LAST_MSG_DATE, MQ_CHANNEL_DATE_LENGTH},
        {MQCACH_LAST_MSG_TIME, MQ_CHANNEL_TIME_LENGTH},
        {MQCACH_LISTENER_START_DATE, MQ_DATE_LENGTH},
        {MQCACH_LISTENER_START_TIME, MQ_TIME_LENGTH},
        {MQCA_INSTALLATION_NAME, MQ_INSTALLATION_NAME_LENGTH},
        {MQCA_INSTALLATION_DESC, MQ_INSTALLATION_DESC_LENGTH},
        {MQCA_INSTALLATION_PATH, MQ_INSTALLATION_PATH_LENGTH},
        {0, 0},
    };
    // This table is searched first and wins over the attribute table for an id found in both.
    for (size_t i = 0; FIELDS[i].id; i++)
        if (FIELDS[i].id == id) return FIELDS[i].length;
    // Settable character attributes: their longest value is their field.
    for (const MqscAttr* a = mqsc_attrs(); a->keyword; a++)
        if (a->selector == id && (a->vkind == V_STR || a->vkind == V_NAMES) && a->max > 0)
            return static_cast<size_t>(a->max);
    // 0 means that no width is known, and qc_pad_strings then leaves the text at its own length.
    return 0;
}

void qc_pad_strings(std::vector<PcfParam>* params)
{
    for (PcfParam& p : *params) {
        if (p.type != MQCFT_STRING && p.type != MQCFT_STRING_LIST) continue;
        size_t len = qc_field_length(p.id);
        if (!len) continue;
        // Text is only lengthened, never cut, so a longer value stays whole and a second pass
        // changes nothing. A queue name field is 48 long, so "APP.Q1" gets 42 blanks. In a list
        // every name is padded on its own to the same width.
        if (p.type == MQCFT_STRING && p.str.size() < len) p.str.resize(len, ' ');
        for (std::string& s : p.strs)
            if (s.size() < len) s.resize(len, ' ');
    }
}
