// The object definitions of one queue manager: queues, namelists, processes, channels,
// listeners and the queue manager itself, each a generic record of attributes keyed by the
// published MQ selectors (MQIA_*, MQCA_*, MQIACH_*, MQCACH_*), stored in SQLite.
//
// Keying every attribute by its MQ selector lets MQINQ/MQSET, MQSC, the PCF command server and
// persistence share one representation: MQSC and PCF only add keyword/parameter tables on top.
//
// Namespaces follow IBM MQ: all queue types (local, model, alias, remote) share one namespace
// (type MQOT_Q, subtype in MQIA_Q_TYPE); all channel types share one (MQOT_CHANNEL, subtype in
// MQIACH_CHANNEL_TYPE); namelists, processes and listeners each have their own. The queue
// manager is one object of type MQOT_Q_MGR named after the queue manager.
//
// Thread safety: every function may be called from any thread; the store serialises access
// with its own mutex and hands out copies, never references into its state.
#pragma once

#include <cmqc.h>
#include <cmqcfc.h>
#include <cmqxc.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct QmObject {
    MQLONG type = 0;                       // MQOT_Q, MQOT_NAMELIST, MQOT_PROCESS, MQOT_CHANNEL,
                                           // MQOT_LISTENER or MQOT_Q_MGR
    std::string name;                      // without padding
    std::map<MQLONG, MQLONG> ints;         // integer attributes by selector
    std::map<MQLONG, std::string> strs;    // character attributes by selector, without padding
    std::vector<std::string> names;        // MQCA_NAMES of a namelist
};

struct QmObjectStore;  // opaque

// Opens (and, when create is non-zero, creates) the store in the SQLite database at dbPath.
// Returns 0 and sets *out, or 1 with a one-line reason in *err.
int qmobj_open(const std::string& dbPath, int create, QmObjectStore** out, std::string* err);
void qmobj_close(QmObjectStore* store);

// Finds one object by type and exact name. Returns 0 and fills *out, or 1 when not found.
int qmobj_find(QmObjectStore* store, MQLONG type, const std::string& name, QmObject* out);

// Reads one attribute of an object without copying the whole record. Return 0 or 1 (absent).
int qmobj_get_int(QmObjectStore* store, MQLONG type, const std::string& name, MQLONG selector,
                  MQLONG* value);
int qmobj_get_str(QmObjectStore* store, MQLONG type, const std::string& name, MQLONG selector,
                  std::string* value);

// Inserts or replaces an object, persisting it before returning. Returns 0, or 1 with *err.
int qmobj_put(QmObjectStore* store, const QmObject& obj, std::string* err);

// Deletes an object. Returns 0, or 1 when not found.
int qmobj_delete(QmObjectStore* store, MQLONG type, const std::string& name);

// Lists the objects of a type whose names match a generic name (a trailing '*' matches any
// tail; "*" matches all), sorted by name. Returns the number of objects listed.
int qmobj_list(QmObjectStore* store, MQLONG type, const std::string& generic,
               std::vector<QmObject>* out);

// A counter that changes whenever any object is put or deleted, so that callers can cache
// attribute values and refresh them only when it moves.
uint64_t qmobj_generation(QmObjectStore* store);

// Fills *out with IBM MQ's default attributes of a new object of this type and subtype
// (subtype: MQQT_* for queues, MQCHT_* for channels, 0 otherwise). The name is left empty.
void qmobj_defaults(MQLONG type, MQLONG subtype, QmObject* out);

// Options for creating a queue manager's database with its SYSTEM.* default objects.
struct QmCreateOptions {
    std::string qmName;
    int listenerPort = 1414;       // PORT of SYSTEM.DEFAULT.LISTENER.TCP
    std::string deadLetterQ;       // DEADQ of the queue manager (empty: none)
};

// Creates the objects of a new queue manager in the store: the queue manager object and the
// SYSTEM.* defaults (default local, model, alias and remote queues, SYSTEM.ADMIN.COMMAND.QUEUE,
// SYSTEM.DEAD.LETTER.QUEUE, SYSTEM.DEF.SVRCONN and the other default channels, the default TCP
// listener, default namelist and process). Returns 0, or 1 with *err.
int qmobj_create_defaults(QmObjectStore* store, const QmCreateOptions& opts, std::string* err);

// Runs fn(store, arg) inside one database transaction, so that a batch of puts and deletes
// costs one commit; fn uses the ordinary qmobj_ calls. Returns 0 when fn returned 0 and the
// commit succeeded; otherwise rolls back, reloads the cache from the database and returns 1
// (reason in *err when the database failed).
int qmobj_batch(QmObjectStore* store, int (*fn)(QmObjectStore*, void*), void* arg, std::string* err);

// Sets the alteration date and time (MQCA_ALTERATION_DATE "YYYY-MM-DD", MQCA_ALTERATION_TIME
// "HH.MM.SS", local time) of an object, and with created non-zero also its creation date and
// time where the object type has them (queues, the queue manager).
void qmobj_stamp(QmObject* obj, int created);

// The name of the SYSTEM.DEFAULT object whose attributes a new object of this type and
// subtype takes when it is defined without LIKE, or nullptr when the fixed defaults of
// qmobj_defaults apply (listeners, and types without a default object).
const char* qmobj_default_object_name(MQLONG type, MQLONG subtype);

// The character attribute that holds an object's name for its type (MQCA_Q_NAME, MQCA_NAMELIST_NAME,
// MQCA_PROCESS_NAME, MQCACH_CHANNEL_NAME, MQCACH_LISTENER_NAME, MQCA_Q_MGR_NAME), 0 if unknown.
MQLONG qmobj_name_selector(MQLONG type);
