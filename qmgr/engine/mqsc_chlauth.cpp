// MQSC SET CHLAUTH and DISPLAY CHLAUTH: the words of the commands turned into the command
// core's MQCMD_SET_CHLAUTH_REC and MQCMD_INQUIRE_CHLAUTH_RECS, and their answers worded as
// this console replies.
#include "qmgr/engine/cmd.h"
#include "qmgr/engine/mqsc_internal.h"

#include <cstring>

namespace {

// The kind decides how read_words turns a word's value into a parameter: W_STR sends the text as
// it is, W_LIST sends the token's list elements, and W_ENUM looks the text up in the row's word
// table and sends the number.
enum WordKind { W_STR = 1, W_LIST, W_ENUM };

// Used both to read TYPE and to print it. ALL is a filter for DISPLAY only; read_words refuses it
// for SET, where a record needs one definite type.
const MqscEnum TYPE_WORDS[] = {
    {"BLOCKUSER", MQCAUT_BLOCKUSER}, {"BLOCKADDR", MQCAUT_BLOCKADDR}, {"SSLPEERMAP", MQCAUT_SSLPEERMAP},
    {"ADDRESSMAP", MQCAUT_ADDRESSMAP}, {"USERMAP", MQCAUT_USERMAP},   {"QMGRMAP", MQCAUT_QMGRMAP},
    {"ALL", MQCAUT_ALL},                {nullptr, 0}};
const MqscEnum ACTION_WORDS[] = {
    {"ADD", MQACT_ADD}, {"REPLACE", MQACT_REPLACE}, {"REMOVE", MQACT_REMOVE}, {"REMOVEALL", MQACT_REMOVEALL},
    {nullptr, 0}};
const MqscEnum USERSRC_WORDS[] = {
    {"MAP", MQUSRC_MAP}, {"NOACCESS", MQUSRC_NOACCESS}, {"CHANNEL", MQUSRC_CHANNEL}, {nullptr, 0}};
const MqscEnum CHCKCLNT_WORDS[] = {
    {"ASQMGR", MQCHK_AS_Q_MGR}, {"REQUIRED", MQCHK_REQUIRED}, {"REQDADM", MQCHK_REQUIRED_ADMIN}, {nullptr, 0}};
const MqscEnum WARN_WORDS[] = {{"NO", MQWARN_NO}, {"YES", MQWARN_YES}, {nullptr, 0}};
const MqscEnum MATCH_WORDS[] = {
    {"GENERIC", MQMATCH_GENERIC}, {"EXACT", MQMATCH_EXACT}, {"ALL", MQMATCH_ALL}, {"RUNCHECK", MQMATCH_RUNCHECK},
    {nullptr, 0}};

// One row per keyword, shared by both commands. The id also serves in reverse: keyword_of finds
// the keyword for an id the core reports, so each id must appear only once.
struct ChlauthWord {
    const char* word;
    MQLONG id;
    WordKind kind;
    const MqscEnum* words;
    int set;      // SET CHLAUTH takes it
    int display;  // DISPLAY CHLAUTH takes it (as a filter of the record sought)
};

// TYPE comes right after the profile in the core's record: it is added first.
const ChlauthWord WORDS[] = {
    {"TYPE", MQIACF_CHLAUTH_TYPE, W_ENUM, TYPE_WORDS, 1, 1},
    {"ACTION", MQIACF_ACTION, W_ENUM, ACTION_WORDS, 1, 0},
    {"MATCH", MQIACH_MATCH, W_ENUM, MATCH_WORDS, 0, 1},
    {"ADDRESS", MQCACH_CONNECTION_NAME, W_STR, nullptr, 1, 1},
    {"ADDRLIST", MQCACH_CONNECTION_NAME_LIST, W_LIST, nullptr, 1, 0},
    {"USERLIST", MQCACH_MCA_USER_ID_LIST, W_LIST, nullptr, 1, 0},
    {"CLNTUSER", MQCACH_CLIENT_USER_ID, W_STR, nullptr, 1, 1},
    {"QMNAME", MQCA_REMOTE_Q_MGR_NAME, W_STR, nullptr, 1, 1},
    {"SSLPEER", MQCACH_SSL_PEER_NAME, W_STR, nullptr, 1, 1},
    {"SSLCERTI", MQCACH_SSL_CERT_ISSUER_NAME, W_STR, nullptr, 1, 1},
    {"USERSRC", MQIACH_USER_SOURCE, W_ENUM, USERSRC_WORDS, 1, 0},
    {"MCAUSER", MQCACH_MCA_USER_ID, W_STR, nullptr, 1, 0},
    {"CHCKCLNT", MQIA_CHECK_CLIENT_BINDING, W_ENUM, CHCKCLNT_WORDS, 1, 0},
    {"WARN", MQIACH_WARNING, W_ENUM, WARN_WORDS, 1, 0},
    {"DESCR", MQCA_CHLAUTH_DESC, W_STR, nullptr, 1, 0},
    {nullptr, 0, (WordKind)0, nullptr, 0, 0},
};

const size_t MAX_VALUE = 264;  // longer than any value the records hold

// The command's words after CHLAUTH(profile) as core parameters, TYPE first. ALL (DISPLAY
// only) is reported through *all. Returns 0, or 1 after appending the error line.
int read_words(const MqscCommand& cmd, int display, std::vector<PcfParam>* params, int* all, std::string* out)
{
    // Parameters collect here and in type, and reach *params only after the whole command has been
    // read, so a bad word leaves *params as it was.
    std::vector<PcfParam> rest;
    PcfParam type;
    // Tokens 0 and 1 are the verb and CHLAUTH(profile), so the words start at 2.
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        // Only a bare ALL is taken here. ALL(x), or ALL on SET, falls through to the table, which
        // has no such row, and ends as a bad keyword.
        if (display && t.keyword == "ALL" && !t.hasValue) {
            *all = 1;
            continue;
        }
        // A word the current command does not take is passed over like an unknown one: ACTION on
        // DISPLAY and MATCH on SET both run to the null row and give MSG_BAD_KEYWORD.
        const ChlauthWord* w = WORDS;
        while (w->word && (t.keyword != w->word || !(display ? w->display : w->set))) w++;
        if (!w->word) {
            mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
            return 1;
        }
        if (!t.hasValue) {
            mqsc_msg(out, MSG_NEEDS_VALUE, t.keyword.c_str());
            return 1;
        }
        // Looks back over the earlier words, so WARN(YES) WARN(NO) fails at the second WARN. A
        // repeated bare ALL never gets here and is harmless.
        for (size_t j = 2; j < i; j++)
            if (cmd.tokens[j].keyword == t.keyword) {
                mqsc_msg(out, MSG_REPEATED, t.keyword.c_str());
                return 1;
            }
        // Bounds the raw text of every kind, 264 * 257 = 67848 bytes, before it is converted.
        // Lists need this wide bound because their text holds many elements; the tighter limit of
        // 264 is applied below to each element or single string.
        if (t.value.size() > MAX_VALUE * 257) {
            mqsc_msg(out, MSG_TOO_LONG, t.keyword.c_str(), static_cast<int>(MAX_VALUE));
            return 1;
        }
        PcfParam p;
        if (w->kind == W_ENUM) {
            MQLONG v = 0;
            // A nonzero return means the text is not in the table, and v is then not looked at.
            // The second half refuses TYPE(ALL) on SET.
            if (mqsc_enum_value(w->words, t.value, &v) || (w->id == MQIACF_CHLAUTH_TYPE && v == MQCAUT_ALL && !display)) {
                mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), t.keyword.c_str());
                return 1;
            }
            p = pcf_int(w->id, v);
        } else if (w->kind == W_LIST) {
            p.type = MQCFT_STRING_LIST;
            p.id = w->id;
            for (const std::string& e : t.list) {
                if (e.size() > MAX_VALUE) {
                    mqsc_msg(out, MSG_TOO_LONG, t.keyword.c_str(), static_cast<int>(MAX_VALUE));
                    return 1;
                }
                p.strs.push_back(e);
            }
        } else {
            if (t.value.size() > MAX_VALUE) {
                mqsc_msg(out, MSG_TOO_LONG, t.keyword.c_str(), static_cast<int>(MAX_VALUE));
                return 1;
            }
            p = pcf_str(w->id, t.value);
        }
        // TYPE is held apart so that it can go first wherever the user wrote it: ACTION(ADD)
        // TYPE(USERMAP) is sent as TYPE, then ACTION. The others keep their written order.
        if (w->id == MQIACF_CHLAUTH_TYPE) type = std::move(p);
        else rest.push_back(std::move(p));
    }
    // An id still 0 means no TYPE was read. DISPLAY may omit it and then sends no type filter; SET
    // may not.
    if (type.id != 0) params->push_back(std::move(type));
    else if (!display) {
        mqsc_msg(out, MSG_MISSING, "TYPE");
        return 1;
    }
    for (PcfParam& p : rest) params->push_back(std::move(p));
    return 0;
}

// The profile of CHLAUTH(profile). Returns 0, or 1 after appending the error line.
int profile_of(const MqscCommand& cmd, std::string* name, std::string* out)
{
    // The command must already have at least two tokens, since the profile is read straight from
    // the second.
    const MqscToken& t = cmd.tokens[1];
    if (!t.hasValue || t.value.empty()) {
        mqsc_msg(out, MSG_NEEDS_VALUE, "CHLAUTH");
        return 1;
    }
    // The limit is 20 characters; a profile of 21 is refused here and never reaches the core.
    if (t.value.size() > MQ_CHANNEL_NAME_LENGTH) {
        mqsc_msg(out, MSG_BAD_NAME, t.value.c_str());
        return 1;
    }
    *name = t.value;
    return 0;
}

// The keyword of a parameter id, or null.
const char* keyword_of(MQLONG id)
{
    // An id of 0 (no parameter at fault) or one outside the table, such as the channel name's,
    // gives null, and failure then words the reason alone.
    for (const ChlauthWord* w = WORDS; w->word; w++)
        if (w->id == id) return w->word;
    return nullptr;
}

// The parameter the core named as the one at fault (MQIACF_PARAMETER_ID), 0 when none.
MQLONG parameter_at_fault(const QcResult& res)
{
    // The first match wins if several are present.
    for (const QcObject& o : res.objects)
        for (const PcfParam& p : o.params)
            if (p.id == MQIACF_PARAMETER_ID) return static_cast<MQLONG>(p.value);
    return 0;
}

// How the console words a failure of the core: by the keyword at fault where there is one.
void failure(const QcResult& res, const std::string& name, std::string* out)
{
    // Two stages: a known keyword with a reason listed here gives a message naming that keyword,
    // and everything else goes on to the second switch. MQRCCF_PARM_MISSING with the id of MCAUSER
    // reports MCAUSER as missing; without an id it ends as MSG_REASON with the number.
    const char* kw = keyword_of(parameter_at_fault(res));
    if (kw != nullptr) {
        switch (res.reason) {
        case MQRCCF_PARM_MISSING: mqsc_msg(out, MSG_MISSING, kw); return;
        case MQRCCF_WRONG_CHLAUTH_TYPE:
        case MQRCCF_WRONG_CHLAUTH_USERSRC:
        case MQRCCF_WRONG_CHLAUTH_ACTION: mqsc_msg(out, MSG_BAD_KEYWORD, kw); return;
        case MQRCCF_ADDRESS_ERROR:
        case MQRCCF_CHLAUTH_CLNTUSER_ERROR:
        case MQRCCF_PARM_SYNTAX_ERROR: mqsc_msg(out, MSG_BAD_VALUE_OF, kw); return;
        default: break;
        }
    }
    switch (res.reason) {
    case MQRCCF_CHLAUTH_NOT_FOUND: mqsc_msg(out, MSG_NONE_MATCH, "channel authentication record", name.c_str()); break;
    case MQRCCF_CHLAUTH_ALREADY_EXISTS: mqsc_msg(out, MSG_EXISTS, "Channel authentication record", name.c_str()); break;
    case MQRCCF_CHLAUTH_NAME_ERROR: mqsc_msg(out, MSG_BAD_NAME, name.c_str()); break;
    default: mqsc_msg(out, MSG_REASON, static_cast<int>(res.reason)); break;
    }
}

// The pointer leads into ps, so it is valid only while that vector is unchanged.
const PcfParam* find(const std::vector<PcfParam>& ps, MQLONG id)
{
    for (const PcfParam& p : ps)
        if (p.id == id) return &p;
    return nullptr;
}

// Drops the blanks and nulls that pad fixed-length MQ strings, at the end only. A value of nothing
// but padding becomes empty, which show_record relies on to spot items not given.
std::string trimmed(const std::string& s)
{
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) n--;
    return s.substr(0, n);
}

// Joins the elements with commas and adds no quotes: "10.1.* " and "10.2.*" give 10.1.*,10.2.*.
std::string quoted_list(const std::vector<std::string>& xs)
{
    std::string v;
    for (const std::string& x : xs) {
        if (!v.empty()) v += ",";
        v += trimmed(x);
    }
    return v;
}

// The display order of a record's items; `always` ones are shown without ALL.
struct ShownItem {
    const char* word;
    MQLONG id;
    const MqscEnum* words;
    int always;
};
// Row order is output order. Even an `always` item appears only if the core returned it, so a
// record shows just the items that belong to its type.
const ShownItem SHOWN[] = {
    {"TYPE", MQIACF_CHLAUTH_TYPE, TYPE_WORDS, 1},
    {"SSLPEER", MQCACH_SSL_PEER_NAME, nullptr, 1},
    {"SSLCERTI", MQCACH_SSL_CERT_ISSUER_NAME, nullptr, 1},
    {"CLNTUSER", MQCACH_CLIENT_USER_ID, nullptr, 1},
    {"QMNAME", MQCA_REMOTE_Q_MGR_NAME, nullptr, 1},
    {"ADDRESS", MQCACH_CONNECTION_NAME, nullptr, 1},
    {"USERLIST", MQCACH_MCA_USER_ID_LIST, nullptr, 1},
    {"ADDRLIST", MQCACH_CONNECTION_NAME_LIST, nullptr, 1},
    {"USERSRC", MQIACH_USER_SOURCE, USERSRC_WORDS, 1},
    {"MCAUSER", MQCACH_MCA_USER_ID, nullptr, 1},
    {"CHCKCLNT", MQIA_CHECK_CLIENT_BINDING, CHCKCLNT_WORDS, 1},
    {"DESCR", MQCA_CHLAUTH_DESC, nullptr, 0},
    {"WARN", MQIACH_WARNING, WARN_WORDS, 0},
    {"ALTDATE", MQCA_ALTERATION_DATE, nullptr, 0},
    {"ALTTIME", MQCA_ALTERATION_TIME, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

void show_record(const std::vector<PcfParam>& ps, int all, std::string* out)
{
    std::vector<std::string> items;
    const PcfParam* name = find(ps, MQCACH_CHANNEL_NAME);
    items.push_back("CHLAUTH(" + (name ? trimmed(name->str) : std::string()) + ")");
    // Looked up ahead of the loop because it decides whether MCAUSER is shown. With any source but
    // MAP, MCAUSER is left out even under ALL; with no source in the record, it is shown.
    const PcfParam* src = find(ps, MQIACH_USER_SOURCE);
    for (const ShownItem* s = SHOWN; s->word; s++) {
        const PcfParam* p = find(ps, s->id);
        if (p == nullptr || (!s->always && !all)) continue;
        // MCAUSER means something only with USERSRC(MAP); SSLCERTI only when given.
        if (s->id == MQCACH_MCA_USER_ID && src && src->value != MQUSRC_MAP) continue;
        if (s->id == MQCACH_SSL_CERT_ISSUER_NAME && trimmed(p->str).empty() && !all) continue;
        // A blank address is left out of the short form, but ALL prints it as ADDRESS().
        if (s->id == MQCACH_CONNECTION_NAME && trimmed(p->str).empty() && !all) continue;
        std::string v;
        // The parameter's own type picks the format; the word table matters only for numbers.
        if (p->type == MQCFT_STRING_LIST) v = quoted_list(p->strs);
        else if (p->type == MQCFT_STRING) v = trimmed(p->str);
        else if (s->words) {
            // A number without a word in the table is printed as digits, so a value unknown here
            // still shows.
            const char* w = mqsc_enum_word(s->words, static_cast<MQLONG>(p->value));
            v = w ? w : std::to_string(p->value);
        } else v = std::to_string(p->value);
        items.push_back(std::string(s->word) + "(" + v + ")");
    }
    mqsc_layout(out, items);
}

}  // namespace

// Each step returns 1 on failure, so a command with a syntax error never reaches the core and
// changes nothing. The channel name is added before read_words runs, which puts TYPE directly
// after it.
int mqsc_cmd_set_chlauth(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    std::string name;
    if (profile_of(cmd, &name, out)) return 1;
    QcCommand c;
    c.command = MQCMD_SET_CHLAUTH_REC;
    c.params.push_back(pcf_str(MQCACH_CHANNEL_NAME, name));
    // Needed only for the call: read_words never sets it for SET.
    int all = 0;
    if (read_words(cmd, 0, &c.params, &all, out)) return 1;
    QcResult res;
    if (mqsc_core(s, c, &res) != MQRC_NONE) {
        failure(res, name, out);
        return 1;
    }
    mqsc_msg(out, MSG_CHLAUTH_SET);
    return 0;
}

int mqsc_cmd_display_chlauth(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    std::string name;
    if (profile_of(cmd, &name, out)) return 1;
    QcCommand c;
    c.command = MQCMD_INQUIRE_CHLAUTH_RECS;
    c.params.push_back(pcf_str(MQCACH_CHANNEL_NAME, name));
    // Not passed to the core. It affects only which items show_record prints, not which records
    // are found.
    int all = 0;
    if (read_words(cmd, 1, &c.params, &all, out)) return 1;
    QcResult res;
    if (mqsc_core(s, c, &res) != MQRC_NONE) {
        failure(res, name, out);
        return 1;
    }
    // Each record gets its own header and block. An answer with no objects prints nothing and
    // still counts as success; "none match" is worded only when the core returns it as a reason.
    for (const QcObject& o : res.objects) {
        mqsc_msg(out, MSG_DISPLAY_HEADER, "Channel authentication record");
        show_record(o.params, all, out);
    }
    return 0;
}
