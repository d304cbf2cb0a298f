// The persistent-message store on SQLite: one row per persistent message, keyed by its
// manager-wide arrival number.
//
// Group commit: callers of msgstore_apply that arrive while a transaction is being written
// queue up; the next of them to find the database free becomes the group's writer and applies
// every queued caller's changes in one transaction, so one commit (one write-ahead-log sync)
// serves them all. Each caller returns only once its group's COMMIT has returned, that is once
// its changes are durable; when anything in a group fails, the whole transaction is rolled back
// and every member of the group is told it failed.
#include "qmgr/engine/msgstore.h"

#include <sqlite3.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

struct QeStoreReq;

struct QeMsgStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* upd = nullptr;
    // mu guards the database connection and the failure state below: held by the writer of a
    // group for its whole transaction, and by loading and health checks.
    std::mutex mu;
    // The group being gathered: gmu guards queue and writing; gcv wakes queued callers when a
    // group is done or the database is free. Lock order: gmu is never held while taking mu.
    std::mutex gmu;
    std::condition_variable gcv;
    std::vector<QeStoreReq*> queue;
    int writing = 0;
    // The database file as it was opened: a store whose file is later removed or replaced
    // would take writes into a file nobody will read again, so every transaction first checks
    // that the path still names this file.
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    // Set once the store has failed for good (file gone or replaced, database damaged, disk
    // error); every later transaction is refused with the same reason.
    int failed = 0;
    std::string why;
    // The read connection of msgstore_read, opened at its first use; rmu guards it.
    std::mutex rmu;
    sqlite3* rdb = nullptr;
    sqlite3_stmt* sel = nullptr;
};

// The first bytes of every SQLite database file.
static const char SQLITE_MAGIC[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};

// Marks the store failed with a reason (the first one stays). Caller holds ms->mu.
static void mark_failed(QeMsgStore* ms, const std::string& why)
{
    if (ms->failed) return;
    ms->failed = 1;
    ms->why = why;
}

// Checks that the path still names the file the store opened and that the file still starts
// as a database. Returns 0, or 1 after marking the store failed. Caller holds ms->mu.
static int check_identity(QeMsgStore* ms)
{
    if (ms->failed) return 1;
    struct stat st;
    if (stat(ms->path.c_str(), &st) != 0) {
        mark_failed(ms, errno == ENOENT ? "the database file was removed" : std::string("cannot stat the database file: ") + strerror(errno));
        return 1;
    }
    if (st.st_dev != ms->dev || st.st_ino != ms->ino) {
        mark_failed(ms, "the database file was replaced by another file");
        return 1;
    }
    return 0;
}

// A result code that means the database cannot be trusted any more (as opposed to a busy or
// constraint result, which fails one transaction only).
static int is_fatal_result(int code)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        return 1;
    default:
        return 0;
    }
}

// After a failed statement: a fatal result fails the whole store. Caller holds ms->mu.
static void note_result(QeMsgStore* ms, int code)
{
    if (is_fatal_result(code))
        mark_failed(ms, std::string("database error: ") + sqlite3_errstr(code));
}

static const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS qe_messages ("
    " seq INTEGER PRIMARY KEY, qname TEXT NOT NULL, md BLOB NOT NULL, data BLOB NOT NULL,"
    " props BLOB, expire_ms INTEGER NOT NULL DEFAULT 0)";

static int exec_sql(sqlite3* db, const char* sql, std::string* err)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        if (err) *err = std::string("message store: ") + (msg ? msg : "sqlite error");
        sqlite3_free(msg);
        return 1;
    }
    return 0;
}

int msgstore_open(const std::string& dbPath, QeMsgStore** out, std::string* err)
{
    QeMsgStore* ms = new (std::nothrow) QeMsgStore;
    if (!ms) {
        *err = "message store: out of memory";
        return 1;
    }
    if (sqlite3_open_v2(dbPath.c_str(), &ms->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *err = std::string("message store: cannot open database: ") +
               (ms->db ? sqlite3_errmsg(ms->db) : "?");
        msgstore_close(ms);
        return 1;
    }
    sqlite3_busy_timeout(ms->db, 10000);
    sqlite3_extended_result_codes(ms->db, 1);
    struct stat st;
    if (stat(dbPath.c_str(), &st) != 0) {
        *err = std::string("message store: cannot stat database: ") + strerror(errno);
        msgstore_close(ms);
        return 1;
    }
    ms->path = dbPath;
    ms->dev = st.st_dev;
    ms->ino = st.st_ino;
    if (exec_sql(ms->db, "PRAGMA journal_mode=WAL", err) ||
        exec_sql(ms->db, "PRAGMA synchronous=FULL", err) || exec_sql(ms->db, SCHEMA, err)) {
        msgstore_close(ms);
        return 1;
    }
    if (sqlite3_prepare_v2(ms->db,
                           "INSERT OR REPLACE INTO qe_messages(seq,qname,md,data,props,expire_ms)"
                           " VALUES(?,?,?,?,?,?)",
                           -1, &ms->ins, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(ms->db, "DELETE FROM qe_messages WHERE seq=?", -1, &ms->del,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(ms->db, "UPDATE qe_messages SET md=? WHERE seq=?", -1, &ms->upd,
                           nullptr) != SQLITE_OK) {
        *err = std::string("message store: ") + sqlite3_errmsg(ms->db);
        msgstore_close(ms);
        return 1;
    }
    *out = ms;
    return 0;
}

void msgstore_close(QeMsgStore* ms)
{
    if (!ms) return;
    sqlite3_finalize(ms->ins);
    sqlite3_finalize(ms->del);
    sqlite3_finalize(ms->upd);
    sqlite3_finalize(ms->sel);
    if (ms->rdb) sqlite3_close(ms->rdb);
    if (ms->db) sqlite3_close(ms->db);
    delete ms;
}

int msgstore_load(QeMsgStore* ms, const std::function<void(const QeStoredMsg&)>& fn,
                  std::string* err)
{
    std::lock_guard<std::mutex> lock(ms->mu);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(ms->db,
                           "SELECT seq,qname,md,data,props,expire_ms FROM qe_messages ORDER BY seq",
                           -1, &st, nullptr) != SQLITE_OK) {
        *err = std::string("message store: ") + sqlite3_errmsg(ms->db);
        return 1;
    }
    int rcs;
    while ((rcs = sqlite3_step(st)) == SQLITE_ROW) {
        QeStoredMsg m;
        m.seq = (uint64_t)sqlite3_column_int64(st, 0);
        const unsigned char* qn = sqlite3_column_text(st, 1);
        m.qName = qn ? (const char*)qn : "";
        const void* md = sqlite3_column_blob(st, 2);
        int mdLen = sqlite3_column_bytes(st, 2);
        if (!md || mdLen != (int)sizeof(MQMD)) continue;  // a row we cannot read is skipped
        memcpy(&m.md, md, sizeof(MQMD));
        const uint8_t* d = (const uint8_t*)sqlite3_column_blob(st, 3);
        m.data = std::span<const uint8_t>(d, d ? (size_t)sqlite3_column_bytes(st, 3) : 0);
        const uint8_t* p = (const uint8_t*)sqlite3_column_blob(st, 4);
        m.props = std::span<const uint8_t>(p, p ? (size_t)sqlite3_column_bytes(st, 4) : 0);
        m.expireAtMs = sqlite3_column_int64(st, 5);
        fn(m);
    }
    int ok = rcs == SQLITE_DONE;
    if (!ok) *err = std::string("message store: ") + sqlite3_errmsg(ms->db);
    sqlite3_finalize(st);
    return ok ? 0 : 1;
}

// Runs one prepared statement to completion and resets it. Returns 0, or 1 (a fatal result
// fails the store).
static int step_reset(QeMsgStore* ms, sqlite3_stmt* st)
{
    int r = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (r == SQLITE_DONE) return 0;
    note_result(ms, r);
    return 1;
}

// Runs one SQL text of a transaction. Returns 0, or 1 (a fatal result fails the store).
static int tx_sql(QeMsgStore* ms, const char* sql)
{
    int r = sqlite3_exec(ms->db, sql, nullptr, nullptr, nullptr);
    if (r == SQLITE_OK) return 0;
    note_result(ms, r);
    return 1;
}

static int apply_one(QeMsgStore* ms, const QeStoreOp& op)
{
    if (op.insert) {
        sqlite3_bind_int64(ms->ins, 1, (sqlite3_int64)op.msg.seq);
        sqlite3_bind_text(ms->ins, 2, op.msg.qName.c_str(), (int)op.msg.qName.size(),
                          SQLITE_STATIC);
        sqlite3_bind_blob(ms->ins, 3, &op.msg.md, (int)sizeof(MQMD), SQLITE_STATIC);
        static const uint8_t empty = 0;
        sqlite3_bind_blob(ms->ins, 4, op.msg.data.empty() ? &empty : op.msg.data.data(),
                          (int)op.msg.data.size(), SQLITE_STATIC);
        if (op.msg.props.empty())
            sqlite3_bind_null(ms->ins, 5);
        else
            sqlite3_bind_blob(ms->ins, 5, op.msg.props.data(), (int)op.msg.props.size(),
                              SQLITE_STATIC);
        sqlite3_bind_int64(ms->ins, 6, op.msg.expireAtMs);
        return step_reset(ms, ms->ins);
    }
    if (op.updateBackout) {
        sqlite3_bind_blob(ms->upd, 1, &op.msg.md, (int)sizeof(MQMD), SQLITE_STATIC);
        sqlite3_bind_int64(ms->upd, 2, (sqlite3_int64)op.msg.seq);
        return step_reset(ms, ms->upd);
    }
    sqlite3_bind_int64(ms->del, 1, (sqlite3_int64)op.msg.seq);
    return step_reset(ms, ms->del);
}

// One caller of msgstore_apply waiting for its group.
struct QeStoreReq {
    std::span<const QeStoreOp> ops;
    int done = 0;
    int result = 0;
};

// Writes one group as one transaction (caller holds ms->mu). Returns 0 when it is committed,
// or 1 when nothing of it was applied.
static int write_group(QeMsgStore* ms, const std::vector<QeStoreReq*>& group)
{
    if (check_identity(ms)) return 1;
    if (group.size() == 1 && group[0]->ops.size() == 1)
        return apply_one(ms, group[0]->ops[0]);  // autocommit: one transaction
    if (tx_sql(ms, "BEGIN IMMEDIATE")) return 1;
    for (const QeStoreReq* r : group) {
        for (const QeStoreOp& op : r->ops) {
            if (apply_one(ms, op)) {
                tx_sql(ms, "ROLLBACK");
                return 1;
            }
        }
    }
    if (tx_sql(ms, "COMMIT")) {
        tx_sql(ms, "ROLLBACK");
        return 1;
    }
    return 0;
}

int msgstore_apply(QeMsgStore* ms, std::span<const QeStoreOp> ops)
{
    if (ops.empty()) return 0;
    QeStoreReq self;
    self.ops = ops;
    std::unique_lock<std::mutex> g(ms->gmu);
    ms->queue.push_back(&self);
    while (!self.done) {
        if (ms->writing) {
            ms->gcv.wait(g);
            continue;
        }
        // The database is free: this caller writes everything queued so far (its own
        // request among it), while later callers gather the next group.
        std::vector<QeStoreReq*> group;
        group.swap(ms->queue);
        ms->writing = 1;
        g.unlock();
        int failed;
        {
            std::lock_guard<std::mutex> lock(ms->mu);
            failed = write_group(ms, group);
        }
        g.lock();
        for (QeStoreReq* r : group) {
            r->result = failed;
            r->done = 1;
        }
        ms->writing = 0;
        ms->gcv.notify_all();
    }
    return self.result;
}

int msgstore_read(QeMsgStore* ms, uint64_t seq, std::vector<uint8_t>* data, std::vector<uint8_t>* props)
{
    std::lock_guard<std::mutex> lock(ms->rmu);
    if (!ms->rdb) {
        if (sqlite3_open_v2(ms->path.c_str(), &ms->rdb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(ms->rdb, "SELECT data,props FROM qe_messages WHERE seq=?", -1, &ms->sel, nullptr) != SQLITE_OK) {
            sqlite3_finalize(ms->sel);
            ms->sel = nullptr;
            sqlite3_close(ms->rdb);
            ms->rdb = nullptr;
            return 1;
        }
        sqlite3_busy_timeout(ms->rdb, 10000);
    }
    sqlite3_bind_int64(ms->sel, 1, (sqlite3_int64)seq);
    int r = sqlite3_step(ms->sel);
    int failed = 1;
    if (r == SQLITE_ROW) {
        const uint8_t* d = (const uint8_t*)sqlite3_column_blob(ms->sel, 0);
        size_t dn = d ? (size_t)sqlite3_column_bytes(ms->sel, 0) : 0;
        data->assign(d, d + dn);
        if (props) {
            const uint8_t* p = (const uint8_t*)sqlite3_column_blob(ms->sel, 1);
            size_t pn = p ? (size_t)sqlite3_column_bytes(ms->sel, 1) : 0;
            props->assign(p, p + pn);
        }
        failed = 0;
    }
    sqlite3_reset(ms->sel);
    sqlite3_clear_bindings(ms->sel);
    return failed;
}

int msgstore_health(QeMsgStore* ms, std::string* why)
{
    std::lock_guard<std::mutex> lock(ms->mu);
    if (!check_identity(ms)) {
        // The header is what every reader of the file checks first; bytes written over it
        // make the next start fail, so find out now rather than then.
        // The header is read through SQLite's own descriptor of the file: opening and closing
        // another descriptor would drop the POSIX locks SQLite holds on it.
        char head[sizeof SQLITE_MAGIC];
        sqlite3_file* fp = nullptr;
        if (sqlite3_file_control(ms->db, "main", SQLITE_FCNTL_FILE_POINTER, &fp) != SQLITE_OK || fp == nullptr ||
            fp->pMethods == nullptr) {
            mark_failed(ms, "cannot reach the database file");
        } else if (fp->pMethods->xRead(fp, head, static_cast<int>(sizeof head), 0) != SQLITE_OK ||
                   memcmp(head, SQLITE_MAGIC, sizeof head) != 0) {
            mark_failed(ms, "the database file was overwritten (its header is not a database header)");
        }
    }
    if (!ms->failed) return 0;
    if (why) *why = ms->why;
    return 1;
}

int msgstore_check_integrity(const std::string& dbPath, std::string* why)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *why = std::string("cannot open the database: ") + (db ? sqlite3_errmsg(db) : "?");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt* st = nullptr;
    int bad = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(5)", -1, &st, nullptr) != SQLITE_OK) {
        *why = sqlite3_errmsg(db);
        bad = 1;
    } else {
        int r;
        std::string found;
        while ((r = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            std::string text = t ? reinterpret_cast<const char*>(t) : "";
            if (text == "ok") continue;
            // One row may hold several lines, the first naming the database: keep the findings.
            size_t at = 0;
            while (at <= text.size()) {
                size_t nl = text.find('\n', at);
                std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
                at = nl == std::string::npos ? text.size() + 1 : nl + 1;
                if (line.empty() || line.rfind("*** in database", 0) == 0) continue;
                if (!found.empty()) found += "; ";
                found += line.substr(0, 200);
            }
        }
        if (r != SQLITE_DONE) {
            found = found.empty() ? sqlite3_errmsg(db) : found;
        }
        if (!found.empty()) {
            *why = found;
            bad = 1;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return bad;
}
