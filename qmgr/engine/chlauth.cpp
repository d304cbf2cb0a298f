// Channel authentication records: their storage in the object store and the matching of a
// connection against them (see chlauth.h for the order IBM MQ applies).
#include "qmgr/engine/chlauth.h"

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Keeps the joined fields of a key apart: without it, user "AB" with address "C" and user "A" with
// address "BC" would give the same key.
const char KEY_SEP = '\x1f';  // never part of a name, an address or a user id

// How specific a generic name is: more fixed characters first, then fewer wildcards.
long name_specificity(const std::string& pattern)
{
    long fixed = 0, wild = 0;
    for (char c : pattern) (c == '*' ? wild : fixed)++;
    // "SYSTEM.ADMIN.SVRCONN" gives 20 * 64 = 1280, "SYSTEM.*" gives 7 * 64 - 1 = 447 and "*" gives
    // -1. The factor lets one more fixed character outweigh up to 63 wildcards.
    return fixed * 64 - wild;
}

// Splits at dots. At most 16 parts are looked at; more make the pattern invalid.
std::vector<std::string> split_dots(const std::string& s)
{
    // Starting with one empty part means that "" yields one part and "10." yields two, the last
    // empty. octet then refuses the empty part.
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == '.') {
            // Bounds the work on a long input. The list is by then well over the four parts of an
            // address, so qca_address_valid refuses it.
            if (parts.size() > 16) break;
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

// A decimal number of at most three digits, 0..255. Returns -1 when it is not one.
int octet(const std::string& s)
{
    // The length limit also keeps v at 999 or less, so the sum below cannot overflow. Leading
    // zeros are accepted: "007" is 7.
    if (s.empty() || s.size() > 3) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v <= 255 ? v : -1;
}

// One part of a generic address: '*', a number or a range. Returns 1 when it matches.
int part_match(const std::string& part, int value)
{
    if (part == "*") return 1;
    size_t dash = part.find('-');
    // An invalid number gives -1, which cannot equal value, since qca_address_match passes only 0
    // to 255.
    if (dash == std::string::npos) return octet(part) == value;
    int lo = octet(part.substr(0, dash)), hi = octet(part.substr(dash + 1));
    // "10-20" matches 10 to 20 with both ends included. "20-10", "-5" and "1-2-3" match nothing,
    // because the order is wrong or one side is not a number.
    return lo >= 0 && hi >= lo && value >= lo && value <= hi;
}

// Applies the syntax rules of part_match without a value. The two must change together, or a
// pattern could be accepted that never matches.
int part_valid(const std::string& part)
{
    if (part == "*") return 1;
    size_t dash = part.find('-');
    if (dash == std::string::npos) return octet(part) >= 0;
    int lo = octet(part.substr(0, dash)), hi = octet(part.substr(dash + 1));
    return lo >= 0 && hi >= lo;
}

// How specific a generic address is: earlier parts weigh more; a number beats a range.
long address_specificity(const std::string& pattern)
{
    if (pattern == "*") return 0;
    std::vector<std::string> parts = split_dots(pattern);
    long score = 0;
    for (size_t i = 0; i < 4; i++) {
        // Each part is one base-4 digit, so an earlier part outweighs all later ones together.
        // "192.168.1.*" gives 192 + 48 + 12 + 0 = 252, "192.168.1-5.*" gives 248 and "192.168.*"
        // gives 240. The shift comes before the continue so that missing parts still count as zero
        // digits.
        score *= 4;
        if (i >= parts.size() || parts[i] == "*") continue;
        score += parts[i].find('-') == std::string::npos ? 3 : 2;
    }
    return score;
}

// These words are part of the keys built by qca_key, so changing one changes the key under which a
// record of that type is stored.
const char* type_word(MQLONG type)
{
    switch (type) {
    case MQCAUT_BLOCKUSER: return "BLOCKUSER";
    case MQCAUT_BLOCKADDR: return "BLOCKADDR";
    case MQCAUT_SSLPEERMAP: return "SSLPEERMAP";
    case MQCAUT_ADDRESSMAP: return "ADDRESSMAP";
    case MQCAUT_USERMAP: return "USERMAP";
    case MQCAUT_QMGRMAP: return "QMGRMAP";
    default: return "?";
    }
}

// The order IBM tries the mapping types within one profile (lower first).
int type_rank(MQLONG type)
{
    switch (type) {
    case MQCAUT_SSLPEERMAP: return 0;
    case MQCAUT_USERMAP: return 1;
    case MQCAUT_QMGRMAP: return 2;
    case MQCAUT_ADDRESSMAP: return 3;
    // Any value above 3 marks a type that takes no part in mapping; qca_map uses this to pass over
    // the BLOCKUSER and BLOCKADDR records.
    default: return 9;
    }
}

// A missing attribute reads as an empty string, so callers cannot tell it from one stored empty.
// find is used because operator[] would insert an entry and does not work on a const map.
std::string str_of(const QmObject& obj, MQLONG sel)
{
    auto it = obj.strs.find(sel);
    return it != obj.strs.end() ? it->second : std::string();
}

MQLONG int_of(const QmObject& obj, MQLONG sel, MQLONG dflt)
{
    auto it = obj.ints.find(sel);
    return it != obj.ints.end() ? it->second : dflt;
}

}  // namespace

// A USERMAP record of profile "APP.*", user "joe" and address "10.*" gets the key APP.*, USERMAP,
// joe, 10.*, joined by KEY_SEP. Attributes outside the key, such as mcaUser or warn, can change
// without giving the record a new identity.
std::string qca_key(const QcaRecord& r)
{
    std::string k = r.profile;
    k += KEY_SEP;
    k += type_word(r.type);
    switch (r.type) {
    case MQCAUT_USERMAP: k += KEY_SEP + r.clntUser; break;
    case MQCAUT_QMGRMAP: k += KEY_SEP + r.qmName; break;
    case MQCAUT_SSLPEERMAP: k += KEY_SEP + r.sslPeer + KEY_SEP + r.sslIssuer; break;
    default: break;
    }
    // Block records have no address in their key, so a profile has one key for BLOCKUSER and one
    // for BLOCKADDR, and their entries live in the list. For the other types an empty address
    // still adds its separator.
    if (r.type != MQCAUT_BLOCKUSER && r.type != MQCAUT_BLOCKADDR) k += KEY_SEP + r.address;
    return k;
}

// Replaces the whole object, so whatever the caller had set in it before is lost. The attribute
// selectors used here must match those in qca_from_object.
void qca_to_object(const QcaRecord& r, QmObject* obj)
{
    *obj = QmObject();
    obj->type = MQOT_CHLAUTH;
    obj->name = qca_key(r);
    obj->ints[MQIACF_CHLAUTH_TYPE] = r.type;
    obj->strs[MQCACH_CHANNEL_NAME] = r.profile;
    if (!r.descr.empty()) obj->strs[MQCA_CHLAUTH_DESC] = r.descr;
    if (!r.altDate.empty()) obj->strs[MQCA_ALTERATION_DATE] = r.altDate;
    if (!r.altTime.empty()) obj->strs[MQCA_ALTERATION_TIME] = r.altTime;
    // Block records store only their list and warning flag beyond the common part. The mapping
    // fields are dropped and come back as defaults when the record is read.
    if (r.type == MQCAUT_BLOCKUSER || r.type == MQCAUT_BLOCKADDR) {
        obj->names = r.list;
        obj->ints[MQIACH_WARNING] = r.warn;
        return;
    }
    obj->strs[MQCACH_CONNECTION_NAME] = r.address;
    obj->strs[MQCACH_CLIENT_USER_ID] = r.clntUser;
    obj->strs[MQCA_REMOTE_Q_MGR_NAME] = r.qmName;
    obj->strs[MQCACH_SSL_PEER_NAME] = r.sslPeer;
    obj->strs[MQCACH_SSL_CERT_ISSUER_NAME] = r.sslIssuer;
    obj->strs[MQCACH_MCA_USER_ID] = r.mcaUser;
    obj->ints[MQIACH_USER_SOURCE] = r.userSrc;
    obj->ints[MQIA_CHECK_CLIENT_BINDING] = r.checkClient;
    obj->ints[MQIACH_WARNING] = r.warn;
}

// Reverses qca_to_object. The defaults for missing integers equal the initial values in QcaRecord,
// so an attribute that was not stored reads as if never set. The object's name is not read,
// because qca_key can build it again from the fields.
void qca_from_object(const QmObject& obj, QcaRecord* r)
{
    *r = QcaRecord();
    r->type = int_of(obj, MQIACF_CHLAUTH_TYPE, 0);
    r->profile = str_of(obj, MQCACH_CHANNEL_NAME);
    r->descr = str_of(obj, MQCA_CHLAUTH_DESC);
    r->altDate = str_of(obj, MQCA_ALTERATION_DATE);
    r->altTime = str_of(obj, MQCA_ALTERATION_TIME);
    r->list = obj.names;
    r->address = str_of(obj, MQCACH_CONNECTION_NAME);
    r->clntUser = str_of(obj, MQCACH_CLIENT_USER_ID);
    r->qmName = str_of(obj, MQCA_REMOTE_Q_MGR_NAME);
    r->sslPeer = str_of(obj, MQCACH_SSL_PEER_NAME);
    r->sslIssuer = str_of(obj, MQCACH_SSL_CERT_ISSUER_NAME);
    r->mcaUser = str_of(obj, MQCACH_MCA_USER_ID);
    r->userSrc = int_of(obj, MQIACH_USER_SOURCE, MQUSRC_MAP);
    r->checkClient = int_of(obj, MQIA_CHECK_CLIENT_BINDING, MQCHK_AS_Q_MGR);
    r->warn = int_of(obj, MQIACH_WARNING, MQWARN_NO);
}

void qca_list(QmObjectStore* store, std::vector<QcaRecord>* out)
{
    std::vector<QmObject> objs;
    qmobj_list(store, MQOT_CHLAUTH, "*", &objs);
    // Earlier contents of the caller's vector are discarded, so the result holds the stored
    // records alone.
    out->clear();
    for (const QmObject& o : objs) {
        QcaRecord r;
        qca_from_object(o, &r);
        out->push_back(std::move(r));
    }
}

int qca_generic_match(const std::string& pattern, const std::string& name)
{
    // Iterative wildcard match with one backtrack point: linear in practice, never recursive.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and first lets it cover nothing; mark is where the text after the
            // star is tried.
            star = p++;
            mark = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            p++, n++;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "A*C" against "ABCC" the star first covers nothing, then "B", then "BC", and the
            // final C matches the end of the name.
            p = star + 1;
            n = ++mark;
        } else {
            // No star has been passed yet, so there is no other way to line up the pattern.
            return 0;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') p++;
    // Only stars may be left over once the name is used up. An empty pattern therefore matches
    // only an empty name.
    return p == pattern.size();
}

int qca_address_valid(const std::string& pattern)
{
    if (pattern.empty() || pattern.size() > MQ_CONN_NAME_LENGTH) return 0;
    if (pattern == "*") return 1;
    std::vector<std::string> parts = split_dots(pattern);
    // "10.*" and "10.*.5.6" are accepted. "10.20" is refused for having too few parts, and
    // "1.2.3.4.*" for having five.
    if (parts.size() > 4) return 0;
    for (size_t i = 0; i < parts.size(); i++)
        if (!part_valid(parts[i])) return 0;
    // Fewer than four parts only when the last is '*' (it covers the rest).
    return parts.size() == 4 || parts.back() == "*";
}

int qca_address_match(const std::string& pattern, const std::string& address)
{
    // Decided before the address is parsed, so "*" matches even an address that is not IPv4.
    if (pattern == "*") return 1;
    std::vector<std::string> want = split_dots(pattern), have = split_dots(address);
    if (have.size() != 4) return 0;
    int v4[4];
    for (size_t i = 0; i < 4; i++)
        if ((v4[i] = octet(have[i])) < 0) return 0;  // not an IPv4 address: no generic matches it
    for (size_t i = 0; i < 4; i++) {
        // The pattern ran out without a final '*': "10.20" does not match 10.20.1.1.
        if (i >= want.size()) return 0;
        int v = v4[i];
        // Only a '*' in last place covers the remaining parts. One in the middle goes on to
        // part_match and stands for a single part.
        if (want[i] == "*" && i + 1 == want.size()) return 1;
        if (!part_match(want[i], v)) return 0;
    }
    // Refuses a pattern with more than four parts, even when its first four match.
    return want.size() == 4;
}

int qca_privileged(const std::string& user)
{
    if (user == "mqm" || user == "root") return 1;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[2048];
    // getpwuid_r also returns 0 when there is no such entry and then sets found to null, so both
    // are tested before pw is read.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr && user == pw.pw_name)
        return 1;
    struct group gr;
    struct group* g = nullptr;
    char gbuf[8192];
    if (getgrnam_r("mqm", &gr, gbuf, sizeof gbuf, &g) == 0 && g != nullptr) {
        // gr_mem names only the users listed in the group entry itself. A user who has mqm as
        // primary group may be absent from it, so the password entry is checked as well.
        for (char** m = g->gr_mem; m != nullptr && *m != nullptr; m++)
            if (user == *m) return 1;
        found = nullptr;
        if (getpwnam_r(user.c_str(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr &&
            pw.pw_gid == g->gr_gid)
            return 1;
    }
    return 0;
}

int qca_enabled(QmObjectStore* store, const std::string& qmName)
{
    // If the lookup leaves v unset, this starting value makes the answer "not enabled".
    MQLONG v = MQCHLA_DISABLED;
    qmobj_get_int(store, MQOT_Q_MGR, qmName, MQIA_CHLAUTH_RECORDS, &v);
    return v == MQCHLA_ENABLED;
}

// Block records get no extra value, since type and profile already identify them.
std::string qca_describe(const QcaRecord& r)
{
    std::string d = std::string(type_word(r.type)) + " record of profile '" + r.profile + "'";
    switch (r.type) {
    case MQCAUT_ADDRESSMAP: d += " ADDRESS('" + r.address + "')"; break;
    case MQCAUT_USERMAP: d += " CLNTUSER('" + r.clntUser + "')"; break;
    case MQCAUT_QMGRMAP: d += " QMNAME('" + r.qmName + "')"; break;
    case MQCAUT_SSLPEERMAP: d += " SSLPEER('" + r.sslPeer + "')"; break;
    default: break;
    }
    return d;
}

int qca_address_blocked(QmObjectStore* store, const std::string& address, std::string* rule)
{
    std::vector<QcaRecord> recs;
    qca_list(store, &recs);
    for (const QcaRecord& r : recs) {
        if (r.type != MQCAUT_BLOCKADDR) continue;
        for (const std::string& a : r.list) {
            // The first matching entry decides and ends the search. When none matches, *rule is
            // left as the caller passed it, so it should be empty beforehand if the caller wants
            // to detect a warning.
            if (qca_address_match(a, address)) {
                *rule = qca_describe(r) + " ADDRLIST entry '" + a + "'";
                return r.warn == MQWARN_YES ? 0 : 1;
            }
        }
    }
    return 0;
}

void qca_map(QmObjectStore* store, const std::string& channel, const std::string& address,
             const std::string& assertedUser, const std::string& user, QcaVerdict* v,
             const std::string* remoteQm)
{
    // The whole verdict is reset first, so a reused one carries nothing over. If no record
    // matches, these values stand: the connection goes on as user.
    v->reason = MQRC_NONE;
    v->user = user;
    v->checkClient = MQCHK_AS_Q_MGR;
    v->rule.clear();
    v->key.clear();
    v->warned = 0;
    std::vector<QcaRecord> recs;
    qca_list(store, &recs);
    const QcaRecord* best = nullptr;
    long bestProfile = 0, bestAddr = 0, bestName = 0;
    for (const QcaRecord& r : recs) {
        if (type_rank(r.type) > 3 || !qca_generic_match(r.profile, channel)) continue;
        // Client connections carry no partner queue manager name, message channels no asserted
        // client user; no certificate is matched here: such SSLPEERMAP records never match.
        if (r.type == MQCAUT_SSLPEERMAP) continue;
        if (r.type == MQCAUT_QMGRMAP && (remoteQm == nullptr || !qca_generic_match(r.qmName, *remoteQm))) continue;
        // The asserted user is compared exactly, with case and without wildcards, unlike the queue
        // manager name above.
        if (r.type == MQCAUT_USERMAP && (remoteQm != nullptr || r.clntUser != assertedUser)) continue;
        // USERMAP and QMGRMAP records may leave the address empty, which means any address; an
        // ADDRESSMAP record without one is skipped below.
        if (!r.address.empty() && !qca_address_match(r.address, address)) continue;
        if (r.type == MQCAUT_ADDRESSMAP && r.address.empty()) continue;
        long ps = name_specificity(r.profile);
        // -1 ranks a record without an address below one with "*", which scores 0.
        long as = r.address.empty() ? -1 : address_specificity(r.address);
        long ns = name_specificity(r.type == MQCAUT_QMGRMAP ? r.qmName : r.clntUser);
        // Compares profile, then type, then address, then name, each deciding only when the ones
        // before are equal. Under the default rules, channel SYSTEM.ADMIN.SVRCONN matches both
        // mapping records, and the exact profile wins with 1280 against 447. On a full tie the
        // record listed first stays.
        int better = best == nullptr || ps > bestProfile ||
                     (ps == bestProfile && (type_rank(r.type) < type_rank(best->type) ||
                                            (r.type == best->type && (as > bestAddr || (as == bestAddr && ns > bestName)))));
        if (better) {
            // best points into recs, so recs must not be changed or go out of scope while best is
            // in use.
            best = &r;
            bestProfile = ps, bestAddr = as, bestName = ns;
        }
    }
    if (best == nullptr) return;
    v->rule = qca_describe(*best);
    v->key = qca_key(*best);
    v->checkClient = best->checkClient;
    if (best->userSrc == MQUSRC_NOACCESS) {
        // With WARN(YES) the connection is let through under its unchanged user, and warned tells
        // the caller that a refusal was due.
        if (best->warn != MQWARN_YES) v->reason = MQRC_NOT_AUTHORIZED;
        else v->warned = 1;
        return;
    }
    // Only MQUSRC_MAP replaces the user id. With MQUSRC_CHANNEL the id passed in by the caller
    // stays.
    if (best->userSrc == MQUSRC_MAP) v->user = best->mcaUser;
}

int qca_user_blocked(QmObjectStore* store, const std::string& channel, const std::string& user,
                     std::string* rule, std::string* key)
{
    std::vector<QcaRecord> recs;
    qca_list(store, &recs);
    const QcaRecord* best = nullptr;
    long bestProfile = 0;
    for (const QcaRecord& r : recs) {
        if (r.type != MQCAUT_BLOCKUSER || !qca_generic_match(r.profile, channel)) continue;
        long ps = name_specificity(r.profile);
        // One record alone is chosen and lists are not merged. For channel APP.ONE a record of
        // profile "APP.*" (255) displaces one of profile "*" (-1), whose list is then not looked
        // at.
        if (best == nullptr || ps > bestProfile) best = &r, bestProfile = ps;
    }
    if (best == nullptr) return 0;
    for (const std::string& u : best->list) {
        // "*MQADMIN" and "*" are the only special entries; anything else must equal the user id
        // exactly, so "adm*" is no wildcard here.
        int hit = u == "*MQADMIN" ? qca_privileged(user) : (u == "*" || u == user);
        if (hit) {
            *rule = qca_describe(*best) + " USERLIST entry '" + u + "'";
            if (key != nullptr) *key = qca_key(*best);
            return best->warn == MQWARN_YES ? 0 : 1;
        }
    }
    return 0;
}

int qca_add_ibm_defaults(QmObjectStore* store, std::string* err)
{
    QcaRecord admin;
    admin.type = MQCAUT_ADDRESSMAP;
    admin.profile = "SYSTEM.ADMIN.SVRCONN";
    admin.address = "*";
    // Lets qca_map leave the user id unchanged on this channel. Privileged ids are still stopped
    // by the BLOCKUSER record below, which qca_user_blocked checks separately.
    admin.userSrc = MQUSRC_CHANNEL;
    admin.descr = "Default rule to allow MQ Explorer access";
    QcaRecord sys;
    sys.type = MQCAUT_ADDRESSMAP;
    sys.profile = "SYSTEM.*";
    sys.address = "*";
    sys.userSrc = MQUSRC_NOACCESS;
    sys.descr = "Default rule to disable all SYSTEM channels";
    QcaRecord block;
    block.type = MQCAUT_BLOCKUSER;
    block.profile = "*";
    block.list = {"*MQADMIN"};
    block.descr = "Default rule to disallow privileged users";
    for (const QcaRecord* r : {&admin, &sys, &block}) {
        QmObject obj;
        qca_to_object(*r, &obj);
        // Must follow qca_to_object, which resets the object and would wipe out anything set
        // earlier.
        qmobj_stamp(&obj, 0);
        // The first failure ends the loop; records put before it are not taken back here.
        if (qmobj_put(store, obj, err)) return 1;
    }
    return 0;
}
