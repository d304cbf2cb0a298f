// MQSC DISPLAY: object definitions (inquired through the command core) and live status rows,
// optionally filtered by WHERE(keyword operator value), shown as KEYWORD(value) items, two to a line, behind one header line per object, as an administrator's MQSC console lays
// them out: three blanks, the left item padded to 40 columns, the right item.
#include "qmgr/engine/cmd.h"
#include "qmgr/engine/mqsc_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kIndent = 3;
constexpr size_t kColumn = 40;

// Keywords valid as selection words of a display of these kinds.
int selectable(const std::string& kw, unsigned kinds)
{
    return mqsc_find_attr(kw.c_str(), kinds) != nullptr;
}

// A WHERE filter: an attribute keyword, an operator and the value it is compared with.
struct DisplayWhere {
    std::string keyword;
    std::string op;
    std::string value;
    int given = 0;
};

// The operators of WHERE: numbers and texts by order, texts also generically (LK, NL), and
// lists of names by membership (CT, EX, and generically CTG, EXG).
enum { OP_ORDER = 1, OP_GENERIC = 2, OP_LIST = 4 };
struct WhereOp {
    const char* word;
    unsigned forms;
};
const WhereOp WHERE_OPS[] = {{"LT", OP_ORDER}, {"GT", OP_ORDER},   {"EQ", OP_ORDER},   {"NE", OP_ORDER},
                             {"LE", OP_ORDER}, {"GE", OP_ORDER},   {"LK", OP_GENERIC}, {"NL", OP_GENERIC},
                             {"CT", OP_LIST},  {"EX", OP_LIST},    {"CTG", OP_LIST},   {"EXG", OP_LIST},
                             {nullptr, 0}};

// Splits "KEYWORD OP VALUE" (a quoted value may follow the operator without a blank, as the
// tokenizer joins the parts of a value). Returns 0, or 1 when it is not a filter.
int parse_where(const MqscToken& t, unsigned kinds, DisplayWhere* w)
{
    const std::string& v = t.value;
    size_t a = v.find_first_not_of(' ');
    if (a == std::string::npos) return 1;
    size_t b = v.find(' ', a);
    if (b == std::string::npos) return 1;
    size_t c = v.find_first_not_of(' ', b);
    if (c == std::string::npos) return 1;
    w->keyword = v.substr(a, b - a);
    if (!mqsc_find_attr(w->keyword.c_str(), kinds)) return 1;
    // The longest operator the rest starts with.
    const WhereOp* best = nullptr;
    for (const WhereOp* op = WHERE_OPS; op->word; op++)
        if (v.compare(c, strlen(op->word), op->word) == 0 && (!best || strlen(op->word) > strlen(best->word)))
            best = op;
    if (!best) return 1;
    size_t e = c + strlen(best->word);
    // An unquoted value is a word of its own: "EQX" is no operator.
    if (e < v.size() && v[e] != ' ' && !t.quoted) return 1;
    e = v.find_first_not_of(' ', e);
    if (e == std::string::npos) return 1;
    w->op = best->word;
    w->value = v.substr(e);
    while (!w->value.empty() && w->value.back() == ' ') w->value.pop_back();
    w->given = 1;
    return 0;
}

// Matches text against a value that may end in '*' (any rest).
int where_like(const std::string& pattern, const std::string& text)
{
    if (!pattern.empty() && pattern.back() == '*')
        return text.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return text == pattern;
}

template <typename T> int where_order(const std::string& op, const T& a, const T& b)
{
    if (op == "LT") return a < b;
    if (op == "GT") return a > b;
    if (op == "EQ") return a == b;
    if (op == "NE") return a != b;
    if (op == "LE") return a <= b;
    if (op == "GE") return a >= b;
    return 0;
}

// Whether an object (or status row) of these kinds passes the filter. An attribute the object
// does not have fails it.
int where_pass(const DisplayWhere& w, const QmObject& o, unsigned kind)
{
    if (!w.given) return 1;
    const MqscAttr* a = mqsc_find_attr(w.keyword.c_str(), kind);
    if (!a) return 0;
    if (a->vkind == V_NAMES) {
        int has = 0;
        for (const std::string& n : o.names)
            has |= (w.op == "CTG" || w.op == "EXG") ? where_like(w.value, n) : n == w.value;
        if (w.op == "CT" || w.op == "CTG") return has;
        if (w.op == "EX" || w.op == "EXG") return !has;
        return 0;
    }
    if (a->vkind == V_STR) {
        auto it = o.strs.find(a->selector);
        if (it == o.strs.end()) return 0;
        std::string text = it->second;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (w.op == "LK") return where_like(w.value, text);
        if (w.op == "NL") return !where_like(w.value, text);
        if ((w.op == "EQ" || w.op == "NE") && !w.value.empty() && w.value.back() == '*')
            return where_like(w.value, text) == (w.op == "EQ");
        return where_order(w.op, text, w.value);
    }
    auto it = o.ints.find(a->selector);
    if (it == o.ints.end()) return 0;
    MQLONG want = 0;
    if (a->vkind == V_ENUM && mqsc_enum_value(a->words, w.value, &want) == 0) {
    } else {
        char* end = nullptr;
        long v = strtol(w.value.c_str(), &end, 10);
        if (w.value.empty() || *end) return 0;
        want = (MQLONG)v;
    }
    return where_order(w.op, it->second, want);
}

// Parses the parameters of a DISPLAY after the object: ALL, a TYPE or CHLTYPE filter, a WHERE
// filter, and attribute keywords to show. Returns 0, or 1 after appending the error line.
int parse_display_params(const MqscCommand& cmd, const MqscObjWord* w, int* all,
                         std::vector<std::string>* selected, MQLONG* typeFilter,
                         std::string* out, DisplayWhere* where)
{
    *typeFilter = -1;
    for (size_t i = 2; i < cmd.tokens.size(); i++) {
        const MqscToken& t = cmd.tokens[i];
        if (t.keyword == "WHERE" && t.hasValue) {
            if (where->given || parse_where(t, w->kinds, where)) {
                mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "WHERE");
                return 1;
            }
            // The attribute filtered on is shown with the others.
            selected->push_back(where->keyword);
            continue;
        }
        if (t.keyword == "ALL" && !t.hasValue) {
            *all = 1;
            continue;
        }
        if (t.keyword == "TYPE" && t.hasValue) {
            const MqscEnum* words = nullptr;
            if (w->type == MQOT_Q && w->subtype == 0) words = MQSC_QTYPE_WORDS;
            if (w->status == MQSC_STATUS_QUEUE || w->status == MQSC_STATUS_HANDLE) {
                if (t.value == "QUEUE") *typeFilter = MQSC_STATUS_QUEUE;
                else if (t.value == "HANDLE") *typeFilter = MQSC_STATUS_HANDLE;
                else {
                    mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "TYPE");
                    return 1;
                }
                continue;
            }
            if (!words) {
                mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
                return 1;
            }
            if (t.value == "ALL") continue;
            if (mqsc_enum_value(words, t.value, typeFilter) || *typeFilter == MQQT_CLUSTER) {
                mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "TYPE");
                return 1;
            }
            continue;
        }
        if (t.keyword == "CHLTYPE" && t.hasValue && w->type == MQOT_CHANNEL) {
            if (t.value == "ALL") continue;
            if (mqsc_enum_value(MQSC_CHLTYPE_WORDS, t.value, typeFilter)) {
                mqsc_msg(out, MSG_BAD_VALUE, t.value.c_str(), "CHLTYPE");
                return 1;
            }
            continue;
        }
        if (t.hasValue || !selectable(t.keyword, w->kinds)) {
            mqsc_msg(out, MSG_BAD_KEYWORD, t.keyword.c_str());
            return 1;
        }
        selected->push_back(t.keyword);
    }
    return 0;
}

void display_header(std::string* out, const char* noun)
{
    mqsc_msg(out, MSG_DISPLAY_HEADER, noun);
}

// The inquiry of the command core for a stored type: its command and name parameter.
struct InquiryRow {
    MQLONG type;
    MQLONG command;
    MQLONG nameId;
    MQLONG subtypeId;  // the type filter's parameter, 0 none
};

const InquiryRow INQUIRIES[] = {
    {MQOT_Q, MQCMD_INQUIRE_Q, MQCA_Q_NAME, MQIA_Q_TYPE},
    {MQOT_CHANNEL, MQCMD_INQUIRE_CHANNEL, MQCACH_CHANNEL_NAME, MQIACH_CHANNEL_TYPE},
    {MQOT_LISTENER, MQCMD_INQUIRE_LISTENER, MQCACH_LISTENER_NAME, 0},
    {MQOT_NAMELIST, MQCMD_INQUIRE_NAMELIST, MQCA_NAMELIST_NAME, 0},
    {MQOT_PROCESS, MQCMD_INQUIRE_PROCESS, MQCA_PROCESS_NAME, 0},
    {MQOT_Q_MGR, MQCMD_INQUIRE_Q_MGR, MQCA_Q_MGR_NAME, 0},
    {0, 0, 0, 0},
};

// An object record from one response of an inquiry: its name, integers (the first value of an
// integer list), strings and names.
QmObject object_of(MQLONG type, MQLONG nameId, const std::vector<PcfParam>& params)
{
    QmObject o;
    o.type = type;
    for (const PcfParam& p : params) {
        if (p.id == nameId && p.type == MQCFT_STRING) o.name = p.str;
        else if (p.type == MQCFT_STRING) o.strs[p.id] = p.str;
        else if (p.type == MQCFT_STRING_LIST) o.names = p.strs;
        else if (p.type == MQCFT_INTEGER_LIST) o.ints[p.id] = p.list.empty() ? 0 : static_cast<MQLONG>(p.list[0]);
        else if (p.type == MQCFT_INTEGER || p.type == MQCFT_INTEGER64) o.ints[p.id] = static_cast<MQLONG>(p.value);
    }
    return o;
}

// The object words whose display lists objects of one stored type, for the name item.
const char* name_keyword_of(const QmObject& obj)
{
    struct Row {
        MQLONG type;
        const char* keyword;
        const char* noun;
    };
    static const Row ROWS[] = {
        {MQOT_Q, "QUEUE", "Queue"},           {MQOT_NAMELIST, "NAMELIST", "Namelist"},
        {MQOT_PROCESS, "PROCESS", "Process"}, {MQOT_CHANNEL, "CHANNEL", "Channel"},
        {MQOT_LISTENER, "LISTENER", "Listener"}, {MQOT_Q_MGR, "QMNAME", "Queue manager"},
        {0, nullptr, nullptr},
    };
    for (const Row* r = ROWS; r->keyword; r++)
        if (r->type == obj.type) return r->keyword;
    return "NAME";
}

}  // namespace

std::string mqsc_format_attr(const MqscAttr* a, const QmObject& obj)
{
    char num[32];
    if (a->vkind == V_NAMES) {
        std::string v = std::string(a->keyword) + "(";
        for (size_t i = 0; i < obj.names.size(); i++) {
            if (i) v.push_back(',');
            v += obj.names[i];
        }
        if (obj.names.empty()) v.push_back(' ');
        return v + ")";
    }
    if (a->vkind == V_STR) {
        auto it = obj.strs.find(a->selector);
        if (it == obj.strs.end()) return "";
        return std::string(a->keyword) + "(" + (it->second.empty() ? " " : it->second) + ")";
    }
    auto it = obj.ints.find(a->selector);
    if (it == obj.ints.end()) return "";
    MQLONG v = it->second;
    if (a->vkind == V_FLAG) return v == a->min ? a->keyword : "";
    if (a->vkind == V_ENUM) {
        const char* w = mqsc_enum_word(a->words, v);
        if (w) return std::string(a->keyword) + "(" + w + ")";
    }
    snprintf(num, sizeof num, "%d", (int)v);
    return std::string(a->keyword) + "(" + num + ")";
}

void mqsc_layout(std::string* out, const std::vector<std::string>& items)
{
    size_t i = 0;
    while (i < items.size()) {
        out->append(kIndent, ' ');
        const std::string& left = items[i++];
        out->append(left);
        if (left.size() < kColumn && i < items.size()) {
            out->append(kColumn - left.size(), ' ');
            out->append(items[i++]);
        }
        out->push_back('\n');
    }
}

void mqsc_display_object(std::string* out, const QmObject& obj, unsigned kind,
                         const std::string& nameItem, const std::vector<std::string>& lead,
                         int all, const std::vector<std::string>& selected)
{
    std::vector<std::string> items;
    items.push_back(nameItem);
    for (const auto& l : lead) items.push_back(l);
    // Rows marked lead first, then the rest in table order.
    for (int pass = 0; pass < 2; pass++) {
        for (const MqscAttr* a = mqsc_attrs(); a->keyword; a++) {
            if (!(a->kinds & kind)) continue;
            if ((a->readOnly == 2) != (pass == 0)) continue;
            if (pass == 1 && !all) {
                int wanted = 0;
                for (const auto& k : selected) {
                    // A flag is selected by either of its keywords (HARDENBO, NOHARDENBO).
                    const MqscAttr* s = mqsc_find_attr(k.c_str(), kind);
                    if (k == a->keyword || (s && s->selector == a->selector && s->vkind == V_FLAG &&
                                            a->vkind == V_FLAG))
                        wanted = 1;
                }
                if (!wanted) continue;
            }
            std::string item = mqsc_format_attr(a, obj);
            if (!item.empty()) items.push_back(item);
        }
    }
    mqsc_layout(out, items);
}

int mqsc_cmd_display(MqscSession* s, const MqscCommand& cmd, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(cmd.tokens[1].keyword);
    const MqscToken& obj = cmd.tokens[1];
    int all = 0;
    std::vector<std::string> selected;
    MQLONG typeFilter = -1;
    if (w->type == MQOT_Q_MGR) {
        if (obj.hasValue) {
            mqsc_msg(out, MSG_NO_VALUE, obj.keyword.c_str());
            return 1;
        }
    } else if (!obj.hasValue) {
        mqsc_msg(out, MSG_NEEDS_VALUE, obj.keyword.c_str());
        return 1;
    } else if (mqsc_check_name(w, obj.value, 1, out)) {
        return 1;
    }
    DisplayWhere where;
    if (parse_display_params(cmd, w, &all, &selected, &typeFilter, out, &where)) return 1;

    // The definitions come from the command core's inquiry, in name order.
    const InquiryRow* q = INQUIRIES;
    while (q->type && q->type != w->type) q++;
    QcCommand c;
    c.command = q->command;
    if (w->type != MQOT_Q_MGR) c.params.push_back(pcf_str(q->nameId, obj.value));
    MQLONG subtype = typeFilter >= 0 ? typeFilter : w->subtype;
    if (q->subtypeId && subtype > 0) c.params.push_back(pcf_int(q->subtypeId, subtype));
    QcResult res;
    if (mqsc_core(s, c, &res) != MQRC_NONE) {
        if (w->type == MQOT_Q_MGR) mqsc_msg(out, MSG_NOT_FOUND, "Queue manager", s->qmName.c_str());
        else mqsc_msg(out, MSG_NOT_FOUND, w->noun, obj.value.c_str());
        return 1;
    }
    int shown = 0;
    for (const QcObject& r : res.objects) {
        QmObject o = object_of(w->type, q->nameId, r.params);
        unsigned kind = mqsc_kind_of(o);
        if (!(kind & w->kinds)) continue;
        shown++;
        if (!where_pass(where, o, kind)) continue;  // found, but filtered out
        display_header(out, w->noun);
        // The queue manager shows everything unless attributes were named.
        int showAll = w->type == MQOT_Q_MGR && selected.empty() ? 1 : all;
        mqsc_display_object(out, o, kind, std::string(name_keyword_of(o)) + "(" + o.name + ")", {}, showAll,
                            selected);
    }
    if (!shown) {
        mqsc_msg(out, MSG_NOT_FOUND, w->noun, obj.value.c_str());
        return 1;
    }
    return 0;
}

int mqsc_cmd_display_status(MqscSession* s, const MqscCommand& given, std::string* out)
{
    const MqscObjWord* w = mqsc_find_object_word(given.tokens[1].keyword);
    // Channel status is current or saved (the status kept at the end of the last batch): the
    // word chooses the rows, it selects no attribute.
    int saved = 0;
    MqscCommand cmd = given;
    if (w->status == MQSC_STATUS_CHANNEL) {
        cmd.tokens.resize(2);
        for (size_t i = 2; i < given.tokens.size(); i++) {
            const MqscToken& t = given.tokens[i];
            if (!t.hasValue && (t.keyword == "SAVED" || t.keyword == "CURRENT"))
                saved = t.keyword == "SAVED";
            else
                cmd.tokens.push_back(t);
        }
    }
    const MqscToken& obj = cmd.tokens[1];
    std::string generic = "*";
    if (w->status == MQSC_STATUS_QMGR) {
        if (obj.hasValue) {
            mqsc_msg(out, MSG_NO_VALUE, obj.keyword.c_str());
            return 1;
        }
        generic = s->qmName;
    } else if (!obj.hasValue) {
        mqsc_msg(out, MSG_NEEDS_VALUE, obj.keyword.c_str());
        return 1;
    } else {
        generic = obj.value;
        if (w->status != MQSC_STATUS_CONN && mqsc_check_name(w, generic, 1, out)) return 1;
    }
    int all = 0;
    std::vector<std::string> selected;
    MQLONG typeFilter = -1;
    DisplayWhere where;
    if (parse_display_params(cmd, w, &all, &selected, &typeFilter, out, &where)) return 1;
    MqscStatusKind kind = w->status;
    if (kind == MQSC_STATUS_QUEUE && typeFilter == MQSC_STATUS_HANDLE) kind = MQSC_STATUS_HANDLE;

    // Queue status is about local queues that exist.
    if (kind == MQSC_STATUS_QUEUE || kind == MQSC_STATUS_HANDLE) {
        std::vector<QmObject> qs;
        qmobj_list(s->store, MQOT_Q, generic, &qs);
        int locals = 0;
        for (const auto& q : qs) locals += mqsc_kind_of(q) == K_QLOCAL;
        if (!locals) {
            mqsc_msg(out, MSG_NOT_FOUND, "Queue", generic.c_str());
            return 1;
        }
    }
    const MqscRuntime* rt = s->runtime;
    int fromServices = s->services && (kind == MQSC_STATUS_CHANNEL || kind == MQSC_STATUS_LISTENER);
    if (!fromServices && (!rt || !rt->status_rows)) {
        mqsc_msg(out, MSG_NOT_RUNNING);
        return 1;
    }
    std::vector<QmObject> rows;
    MQLONG rc = 0;
    if (fromServices && kind == MQSC_STATUS_CHANNEL)
        rc = saved ? s->services->channel_saved_rows(generic, &rows) : s->services->channel_rows(generic, &rows);
    else if (fromServices) rc = s->services->listener_rows(generic, &rows);
    else rc = rt->status_rows(rt->ctx, kind, generic, &rows);
    if (s->services && kind == MQSC_STATUS_QMGR)
        for (QmObject& r : rows) r.ints[MQIACF_CMD_SERVER_STATUS] = s->services->cmdserver_status();
    if (rc) {
        mqsc_msg(out, MSG_REASON, (int)rc);
        return 1;
    }
    struct KindRow {
        MqscStatusKind kind;
        unsigned bit;
        const char* noun;
        const char* nameKeyword;
    };
    static const KindRow KINDS[] = {
        {MQSC_STATUS_QUEUE, K_S_QUEUE, "Queue status", "QUEUE"},
        {MQSC_STATUS_HANDLE, K_S_HANDLE, "Handle status", "QUEUE"},
        {MQSC_STATUS_CONN, K_S_CONN, "Connection", "CONN"},
        {MQSC_STATUS_CHANNEL, K_S_CHANNEL, "Channel status", "CHANNEL"},
        {MQSC_STATUS_LISTENER, K_S_LISTENER, "Listener status", "LISTENER"},
        {MQSC_STATUS_QMGR, K_S_QMGR, "Queue manager status", "QMNAME"},
        {(MqscStatusKind)0, 0, nullptr, nullptr},
    };
    const KindRow* k = KINDS;
    while (k->noun && k->kind != kind) k++;
    if (!k->noun) return 1;
    if (rows.empty()) {
        // No running instance: nothing to show for channels and listeners.
        // A generic name matching nothing is an answer; a specific one is a failure.
        if (kind == MQSC_STATUS_CHANNEL || kind == MQSC_STATUS_LISTENER) {
            const char* what = kind == MQSC_STATUS_CHANNEL ? "channel status" : "listener status";
            int isGeneric = !generic.empty() && generic.back() == '*';
            mqsc_msg(out, isGeneric ? MSG_NO_STATUS : MSG_NONE_MATCH, what, generic.c_str());
            return isGeneric ? 0 : 1;
        }
        return 0;
    }
    for (QmObject r : rows) {
        if (kind == MQSC_STATUS_QUEUE) r.ints[MQIACF_Q_STATUS_TYPE] = MQIACF_Q_STATUS;
        if (kind == MQSC_STATUS_HANDLE) r.ints[MQIACF_Q_STATUS_TYPE] = MQIACF_Q_HANDLE;
        if (!where_pass(where, r, k->bit)) continue;
        display_header(out, k->noun);
        // Status rows show every attribute they carry unless attributes were named (the
        // attribute of a WHERE filter alone does not narrow them).
        int showAll = selected.empty() || (where.given && selected.size() == 1) ? 1 : all;
        mqsc_display_object(out, r, k->bit, std::string(k->nameKeyword) + "(" + r.name + ")", {}, showAll,
                            selected);
    }
    return 0;
}
