// The persistent-message store on SQLite: one row per persistent message, keyed by its
// manager-wide arrival number.
#include "qmgr/engine/msgstore.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

struct QeMsgStore {
    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* upd = nullptr;
    std::mutex mu;
};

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

// Runs one prepared statement to completion and resets it. Returns 0 or 1.
static int step_reset(sqlite3_stmt* st)
{
    int r = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return r == SQLITE_DONE ? 0 : 1;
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
        return step_reset(ms->ins);
    }
    if (op.updateBackout) {
        sqlite3_bind_blob(ms->upd, 1, &op.msg.md, (int)sizeof(MQMD), SQLITE_STATIC);
        sqlite3_bind_int64(ms->upd, 2, (sqlite3_int64)op.msg.seq);
        return step_reset(ms->upd);
    }
    sqlite3_bind_int64(ms->del, 1, (sqlite3_int64)op.msg.seq);
    return step_reset(ms->del);
}

int msgstore_apply(QeMsgStore* ms, std::span<const QeStoreOp> ops)
{
    if (ops.empty()) return 0;
    std::lock_guard<std::mutex> lock(ms->mu);
    if (ops.size() == 1) return apply_one(ms, ops[0]);  // autocommit: one transaction
    if (exec_sql(ms->db, "BEGIN IMMEDIATE", nullptr)) return 1;
    for (const QeStoreOp& op : ops) {
        if (apply_one(ms, op)) {
            exec_sql(ms->db, "ROLLBACK", nullptr);
            return 1;
        }
    }
    if (exec_sql(ms->db, "COMMIT", nullptr)) {
        exec_sql(ms->db, "ROLLBACK", nullptr);
        return 1;
    }
    return 0;
}
