// The object store of one queue manager: an in-memory copy of every object definition, kept
// in step with the SQLite table `objects` of the queue manager's database.
//
// Invariants: the cache holds exactly the rows of the table; every change is written to the
// database first and enters the cache only when the write succeeded; the generation counter
// moves on every successful put or delete. One mutex guards the connection and the cache.
//
// Row format: type INTEGER, name TEXT, attrs BLOB. The blob is a sequence of records, each
// one line:  "I <selector> <value>\n"  "S <selector> <length> <bytes>\n"  "N <length> <bytes>\n"
// (N: one name of a namelist, in order). Lengths make any byte in a string safe to store.
#include "qmgr/engine/objects.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

struct QmObjectStore {
    std::mutex mu;
    sqlite3* db = nullptr;
    std::map<std::pair<MQLONG, std::string>, QmObject> cache;
    // Moved under mu after the cache changed; read without the lock on the put/get path.
    std::atomic<uint64_t> generation{1};
};

namespace {

// Largest attribute blob accepted when loading (a namelist of 256 names of 48 characters and
// every other attribute fits easily); a bigger row is treated as damage.
constexpr size_t kMaxBlob = 1 << 20;

void append_record(std::string* out, char tag, MQLONG selector, const std::string& text)
{
    char head[64];
    if (tag == 'N')
        snprintf(head, sizeof head, "N %zu ", text.size());
    else
        snprintf(head, sizeof head, "S %d %zu ", (int)selector, text.size());
    out->append(head);
    out->append(text);
    out->push_back('\n');
}

// Turns an object's attributes into the blob stored in its row.
std::string encode_attrs(const QmObject& obj)
{
    std::string out;
    char line[64];
    for (const auto& [sel, val] : obj.ints) {
        snprintf(line, sizeof line, "I %d %d\n", (int)sel, (int)val);
        out.append(line);
    }
    for (const auto& [sel, val] : obj.strs)
        append_record(&out, 'S', sel, val);
    for (const auto& n : obj.names)
        append_record(&out, 'N', 0, n);
    return out;
}

// Reads a decimal integer at *pos up to the next blank or newline. Returns 0 or 1 (malformed).
int read_number(const char* data, size_t len, size_t* pos, long long* value)
{
    size_t p = *pos;
    int neg = 0;
    if (p < len && data[p] == '-') {
        neg = 1;
        p++;
    }
    size_t start = p;
    long long v = 0;
    while (p < len && data[p] >= '0' && data[p] <= '9') {
        v = v * 10 + (data[p] - '0');
        if (v > 0xFFFFFFFFLL) return 1;
        p++;
    }
    if (p == start) return 1;
    *value = neg ? -v : v;
    *pos = p;
    return 0;
}

int expect_char(const char* data, size_t len, size_t* pos, char c)
{
    if (*pos >= len || data[*pos] != c) return 1;
    (*pos)++;
    return 0;
}

// Parses a stored blob into obj's attributes. Returns 0, or 1 when the blob is malformed.
int decode_attrs(const char* data, size_t len, QmObject* obj)
{
    size_t pos = 0;
    while (pos < len) {
        char tag = data[pos++];
        if (expect_char(data, len, &pos, ' ')) return 1;
        long long sel = 0, n = 0;
        if (tag == 'I') {
            if (read_number(data, len, &pos, &sel) || expect_char(data, len, &pos, ' ') ||
                read_number(data, len, &pos, &n) || expect_char(data, len, &pos, '\n'))
                return 1;
            obj->ints[(MQLONG)sel] = (MQLONG)n;
        } else if (tag == 'S' || tag == 'N') {
            if (tag == 'S' && (read_number(data, len, &pos, &sel) ||
                               expect_char(data, len, &pos, ' ')))
                return 1;
            if (read_number(data, len, &pos, &n) || n < 0 || expect_char(data, len, &pos, ' '))
                return 1;
            if ((size_t)n > len - pos) return 1;
            std::string text(data + pos, (size_t)n);
            pos += (size_t)n;
            if (expect_char(data, len, &pos, '\n')) return 1;
            if (tag == 'S')
                obj->strs[(MQLONG)sel] = std::move(text);
            else
                obj->names.push_back(std::move(text));
        } else {
            return 1;
        }
    }
    return 0;
}

int exec_sql(sqlite3* db, const char* sql, std::string* err)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        if (err) *err = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        return 1;
    }
    return 0;
}

// Loads every row of the table into the cache. Returns 0, or 1 with *err.
int load_all(QmObjectStore* store, std::string* err)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(store->db, "SELECT type, name, attrs FROM objects", -1, &st,
                           nullptr) != SQLITE_OK) {
        *err = sqlite3_errmsg(store->db);
        return 1;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QmObject obj;
        obj.type = (MQLONG)sqlite3_column_int(st, 0);
        const unsigned char* name = sqlite3_column_text(st, 1);
        obj.name = name ? (const char*)name : "";
        const void* blob = sqlite3_column_blob(st, 2);
        size_t blen = (size_t)sqlite3_column_bytes(st, 2);
        if (blen > kMaxBlob || (blen && decode_attrs((const char*)blob, blen, &obj))) {
            *err = "damaged object definition: " + obj.name;
            sqlite3_finalize(st);
            return 1;
        }
        store->cache[{obj.type, obj.name}] = std::move(obj);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *err = sqlite3_errmsg(store->db);
        return 1;
    }
    return 0;
}

// Writes one object's row. Returns 0, or 1 with *err. Caller holds the lock.
int write_row(QmObjectStore* store, const QmObject& obj, std::string* err)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(store->db,
                           "INSERT OR REPLACE INTO objects(type, name, attrs) VALUES(?, ?, ?)",
                           -1, &st, nullptr) != SQLITE_OK) {
        if (err) *err = sqlite3_errmsg(store->db);
        return 1;
    }
    std::string blob = encode_attrs(obj);
    sqlite3_bind_int(st, 1, obj.type);
    sqlite3_bind_text(st, 2, obj.name.data(), (int)obj.name.size(), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 3, blob.data(), (int)blob.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        if (err) *err = sqlite3_errmsg(store->db);
        return 1;
    }
    return 0;
}

int generic_match(const std::string& generic, const std::string& name)
{
    if (!generic.empty() && generic.back() == '*')
        return name.compare(0, generic.size() - 1, generic, 0, generic.size() - 1) == 0;
    return name == generic;
}

}  // namespace

int qmobj_open(const std::string& dbPath, int create, QmObjectStore** out, std::string* err)
{
    try {
        auto* store = new QmObjectStore;
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(dbPath.c_str(), &store->db, flags, nullptr) != SQLITE_OK) {
            *err = "cannot open " + dbPath + ": " +
                   (store->db ? sqlite3_errmsg(store->db) : "out of memory");
            qmobj_close(store);
            return 1;
        }
        sqlite3_busy_timeout(store->db, 5000);
        if (exec_sql(store->db, "PRAGMA journal_mode=WAL", err) ||
            exec_sql(store->db, "PRAGMA synchronous=NORMAL", err) ||
            exec_sql(store->db,
                     "CREATE TABLE IF NOT EXISTS objects(type INTEGER NOT NULL, name TEXT NOT NULL, "
                     "attrs BLOB NOT NULL, PRIMARY KEY(type, name))",
                     err) ||
            load_all(store, err)) {
            qmobj_close(store);
            return 1;
        }
        *out = store;
        return 0;
    } catch (const std::bad_alloc&) {
        *err = "out of memory";
        return 1;
    }
}

void qmobj_close(QmObjectStore* store)
{
    if (!store) return;
    if (store->db) sqlite3_close(store->db);
    delete store;
}

int qmobj_find(QmObjectStore* store, MQLONG type, const std::string& name, QmObject* out)
{
    std::lock_guard<std::mutex> lock(store->mu);
    auto it = store->cache.find({type, name});
    if (it == store->cache.end()) return 1;
    *out = it->second;
    return 0;
}

int qmobj_get_int(QmObjectStore* store, MQLONG type, const std::string& name, MQLONG selector,
                  MQLONG* value)
{
    std::lock_guard<std::mutex> lock(store->mu);
    auto it = store->cache.find({type, name});
    if (it == store->cache.end()) return 1;
    auto a = it->second.ints.find(selector);
    if (a == it->second.ints.end()) return 1;
    *value = a->second;
    return 0;
}

int qmobj_get_str(QmObjectStore* store, MQLONG type, const std::string& name, MQLONG selector,
                  std::string* value)
{
    std::lock_guard<std::mutex> lock(store->mu);
    auto it = store->cache.find({type, name});
    if (it == store->cache.end()) return 1;
    auto a = it->second.strs.find(selector);
    if (a == it->second.strs.end()) return 1;
    *value = a->second;
    return 0;
}

int qmobj_put(QmObjectStore* store, const QmObject& obj, std::string* err)
{
    try {
        // The name is also kept as the type's name attribute, so inquiries find it there.
        QmObject copy = obj;
        MQLONG nameSel = qmobj_name_selector(obj.type);
        if (nameSel) copy.strs[nameSel] = obj.name;
        std::lock_guard<std::mutex> lock(store->mu);
        if (write_row(store, copy, err)) return 1;
        store->cache[{obj.type, obj.name}] = std::move(copy);
        store->generation++;
        return 0;
    } catch (const std::bad_alloc&) {
        if (err) *err = "out of memory";
        return 1;
    }
}

int qmobj_delete(QmObjectStore* store, MQLONG type, const std::string& name)
{
    std::lock_guard<std::mutex> lock(store->mu);
    auto it = store->cache.find({type, name});
    if (it == store->cache.end()) return 1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(store->db, "DELETE FROM objects WHERE type = ? AND name = ?", -1, &st,
                           nullptr) != SQLITE_OK)
        return 1;
    sqlite3_bind_int(st, 1, type);
    sqlite3_bind_text(st, 2, name.data(), (int)name.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return 1;
    store->cache.erase(it);
    store->generation++;
    return 0;
}

int qmobj_list(QmObjectStore* store, MQLONG type, const std::string& generic,
               std::vector<QmObject>* out)
{
    std::lock_guard<std::mutex> lock(store->mu);
    int n = 0;
    // Keys are ordered by (type, name): start at the type's first object, stop at the next type.
    for (auto it = store->cache.lower_bound({type, std::string()});
         it != store->cache.end() && it->first.first == type; ++it) {
        if (!generic_match(generic, it->second.name)) continue;
        out->push_back(it->second);
        n++;
    }
    return n;
}

uint64_t qmobj_generation(QmObjectStore* store)
{
    return store->generation.load(std::memory_order_acquire);
}

// Runs fn inside one database transaction, so that a batch of puts costs one commit.
// Returns fn's status; the transaction is rolled back (and the cache reloaded) on failure.
int qmobj_batch(QmObjectStore* store, int (*fn)(QmObjectStore*, void*), void* arg, std::string* err)
{
    {
        std::lock_guard<std::mutex> lock(store->mu);
        if (exec_sql(store->db, "BEGIN IMMEDIATE", err)) return 1;
    }
    int rc = fn(store, arg);
    std::lock_guard<std::mutex> lock(store->mu);
    if (rc == 0 && exec_sql(store->db, "COMMIT", err) == 0) return 0;
    exec_sql(store->db, "ROLLBACK", nullptr);
    store->cache.clear();
    std::string reloadErr;
    load_all(store, &reloadErr);
    store->generation++;
    return 1;
}
