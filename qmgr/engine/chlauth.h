// Channel authentication records (CHLAUTH): the rules that block client addresses and user
// ids and map a connection to the user id it runs as, kept in the object store (type
// MQOT_CHLAUTH), and the matching the listener and the connect path apply.
//
// Matching follows IBM MQ: BLOCKADDR is checked when a stream is accepted, before the channel
// is known. At connect the most specific channel profile among the mapping records that match
// the connection wins; within one profile SSLPEERMAP, USERMAP, QMGRMAP and ADDRESSMAP are
// tried in that order, and within one type the most specific address (and user or name)
// wins. BLOCKUSER records of the most specific profile that has any are checked against the
// user id the connection finally runs as; *MQADMIN stands for every privileged user.
#pragma once

#include "qmgr/engine/objects.h"

#include <string>
#include <vector>

struct QcaRecord {
    MQLONG type = 0;                  // MQCAUT_*
    std::string profile;              // channel profile, generic with '*' anywhere
    std::string address;              // ADDRESS of the mapping types (generic)
    std::string clntUser;             // CLNTUSER of USERMAP
    std::string qmName;               // QMNAME of QMGRMAP
    std::string sslPeer, sslIssuer;   // SSLPEER, SSLCERTI of SSLPEERMAP
    std::vector<std::string> list;    // USERLIST of BLOCKUSER, ADDRLIST of BLOCKADDR
    MQLONG userSrc = MQUSRC_MAP;
    std::string mcaUser;              // MCAUSER with USERSRC(MAP)
    MQLONG checkClient = MQCHK_AS_Q_MGR;
    MQLONG warn = MQWARN_NO;
    std::string descr, altDate, altTime;
};

// The store key of a record: its profile, type and the attributes that identify it within them.
std::string qca_key(const QcaRecord& r);
void qca_to_object(const QcaRecord& r, QmObject* obj);
void qca_from_object(const QmObject& obj, QcaRecord* r);
// Every record in the store, ordered by profile, type and identity.
void qca_list(QmObjectStore* store, std::vector<QcaRecord>* out);

// IBM's generic names: '*' anywhere matches any run of characters.
int qca_generic_match(const std::string& pattern, const std::string& name);
// An IPv4 address against IBM's generic address: dotted parts each a number, a range "a-b" or
// '*'; a final '*' part covers the remaining parts; '*' alone matches every address.
int qca_address_match(const std::string& pattern, const std::string& address);
// Checks a generic address as SET CHLAUTH accepts it. Returns 1 when valid.
int qca_address_valid(const std::string& pattern);
// Whether a user id is privileged (*MQADMIN): mqm, root, a member of group mqm, or the user
// the queue manager runs as.
int qca_privileged(const std::string& user);

// Whether the queue manager's CHLAUTH attribute is ENABLED.
int qca_enabled(QmObjectStore* store, const std::string& qmName);

// The BLOCKADDR check of the listener. Returns 1 when the address is blocked (*rule then
// names the record for the log); a WARN(YES) record returns 0 with *rule set.
int qca_address_blocked(QmObjectStore* store, const std::string& address, std::string* rule);

// The outcome of the mapping records for one connection.
struct QcaVerdict {
    MQLONG reason = MQRC_NONE;         // MQRC_NOT_AUTHORIZED when refused
    std::string user;                  // the user id the connection runs as
    MQLONG checkClient = MQCHK_AS_Q_MGR;
    std::string rule;                  // the record that decided, for the log ("" none)
    std::string key;                   // its store key ("" none)
    int warned = 0;                    // a WARN(YES) record would have refused: log only
};

// The mapping step: starting from user (the asserted id, or the channel's MCAUSER when set),
// applies the best matching SSLPEERMAP/USERMAP/QMGRMAP/ADDRESSMAP record. remoteQm is the
// partner queue manager's name of a message channel (null for a client connection, which
// has none): QMGRMAP records match only it, and USERMAP records match only client connections.
void qca_map(QmObjectStore* store, const std::string& channel, const std::string& address,
             const std::string& assertedUser, const std::string& user, QcaVerdict* v,
             const std::string* remoteQm = nullptr);
// The BLOCKUSER step against the final user id. Returns 1 when blocked (*rule names it); a
// WARN(YES) record that matches returns 0 with *rule set (the caller logs the warning).
int qca_user_blocked(QmObjectStore* store, const std::string& channel, const std::string& user,
                     std::string* rule, std::string* key = nullptr);

// How a record is named in the log: "TYPE record of profile 'P'" with its distinguishing value.
std::string qca_describe(const QcaRecord& r);

// IBM's default rules of a new queue manager: SYSTEM.ADMIN.SVRCONN allowed, every other
// SYSTEM.* channel refused, *MQADMIN blocked on every channel. Returns 0, or 1 with *err.
int qca_add_ibm_defaults(QmObjectStore* store, std::string* err);
