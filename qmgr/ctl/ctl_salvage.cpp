// qmgrctl salvage NAME: rebuilds a damaged database from what can still be read. Every table
// (object definitions, passwords, persistent messages) is copied row by row into a new file;
// a row that cannot be read is counted and skipped. The damaged file is kept beside the new
// one as qmgr.db.damaged, so nothing is lost that a specialist could still recover.
#include "qmgr/ctl/ctl.h"
#include "qmgr/wire/paths.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Tables of a queue manager's database, in the order they are copied.
const char* const SALVAGE_TABLES[] = {"objects", "passwords", "qe_messages", nullptr};

// Most read errors in one table before the rest of it is given up.
constexpr int SALVAGE_MAX_ERRORS = 1000;

struct SalvageCount {
    long copied = 0;
    long lost = 0;
};

// An open database connection, closed at scope end.
struct SqlDb {
    sqlite3* db = nullptr;
    ~SqlDb()
    {
        if (db) sqlite3_close(db);
    }
};

// A prepared statement, finalized at scope end.
struct SqlStmt {
    sqlite3_stmt* st = nullptr;
    ~SqlStmt() { sqlite3_finalize(st); }
};

// The CREATE statement of a table in the damaged database, or empty when it cannot be read.
std::string table_sql(sqlite3* db, const char* table)
{
    SqlStmt q;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?", -1, &q.st, nullptr) !=
        SQLITE_OK)
        return "";
    sqlite3_bind_text(q.st, 1, table, -1, SQLITE_STATIC);
    if (sqlite3_step(q.st) != SQLITE_ROW) return "";
    const unsigned char* t = sqlite3_column_text(q.st, 0);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// Copies the readable rows of one table, in rowid order; after a read error the walk goes on
// after the row that failed. Returns 0, or 1 when the new database refused a write.
int copy_table(sqlite3* from, sqlite3* to, const char* table, SalvageCount* count)
{
    std::string create = table_sql(from, table);
    if (create.empty()) return 0;  // missing or unreadable: nothing of it can be copied
    if (sqlite3_exec(to, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
    std::string select = std::string("SELECT rowid, * FROM \"") + table + "\" WHERE rowid > ? ORDER BY rowid";
    SqlStmt rd;
    if (sqlite3_prepare_v2(from, select.c_str(), -1, &rd.st, nullptr) != SQLITE_OK) return 0;
    int columns = sqlite3_column_count(rd.st) - 1;
    if (columns < 1) return 0;
    std::string insert = std::string("INSERT OR REPLACE INTO \"") + table + "\" VALUES(?";
    for (int i = 1; i < columns; i++) insert += ",?";
    insert += ")";
    SqlStmt wr;
    if (sqlite3_prepare_v2(to, insert.c_str(), -1, &wr.st, nullptr) != SQLITE_OK) return 1;
    sqlite3_int64 last = -1;  // rowids of these tables are never negative
    int errors = 0;
    for (;;) {
        sqlite3_reset(rd.st);
        sqlite3_bind_int64(rd.st, 1, last);
        int r;
        while ((r = sqlite3_step(rd.st)) == SQLITE_ROW) {
            last = sqlite3_column_int64(rd.st, 0);
            for (int i = 0; i < columns; i++) sqlite3_bind_value(wr.st, i + 1, sqlite3_column_value(rd.st, i + 1));
            int w = sqlite3_step(wr.st);
            sqlite3_reset(wr.st);
            if (w != SQLITE_DONE) return 1;
            count->copied++;
        }
        if (r == SQLITE_DONE) return 0;
        // A damaged page: skip the row after the last one read and try again from there.
        count->lost++;
        if (++errors >= SALVAGE_MAX_ERRORS) return 0;
        last++;
    }
}

// Renames a file if it exists. Returns 0, or 1 (errno set).
int rename_if_present(const std::string& from, const std::string& to)
{
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return errno == ENOENT ? 0 : 1;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : 1;
}

}  // namespace

int ctl_salvage(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-') return ctl_usage_error("salvage takes one queue manager name");
    std::string name = argv[0];
    int rc = ctl_check_qm(name, 1);
    if (rc) return rc;
    if (ctl_running_pid(name)) return ctl_error(CTL_STATE, "queue manager %s is running; stop it first", name.c_str());
    std::string db = qmpath_db(name);
    std::string fresh = db + ".salvage";
    std::string damaged = db + ".damaged";
    unlink(fresh.c_str());
    SqlDb from, to;
    if (sqlite3_open_v2(db.c_str(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return ctl_error(CTL_FAIL, "cannot open the database of %s: %s", name.c_str(),
                         from.db ? sqlite3_errmsg(from.db) : "out of memory");
    if (sqlite3_open_v2(fresh.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return ctl_error(CTL_FAIL, "cannot create a new database for %s", name.c_str());
    sqlite3_exec(to.db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(to.db, "BEGIN", nullptr, nullptr, nullptr);
    SalvageCount counts[3];
    for (int i = 0; SALVAGE_TABLES[i]; i++) {
        if (copy_table(from.db, to.db, SALVAGE_TABLES[i], &counts[i])) {
            ctl_error(CTL_FAIL, "cannot write the new database: %s", sqlite3_errmsg(to.db));
            sqlite3_close(to.db);
            to.db = nullptr;
            unlink(fresh.c_str());
            return CTL_FAIL;
        }
    }
    if (sqlite3_exec(to.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(to.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK)
        return ctl_error(CTL_FAIL, "cannot write the new database: %s", sqlite3_errmsg(to.db));
    sqlite3_close(from.db);
    from.db = nullptr;
    sqlite3_close(to.db);
    to.db = nullptr;
    if (counts[0].copied == 0) {
        unlink(fresh.c_str());
        return ctl_error(CTL_FAIL, "no object definition of %s could be read; the database is left as it is",
                         name.c_str());
    }
    // The damaged file and its journal move aside together; then the new file takes its place.
    if (rename_if_present(db, damaged) || rename_if_present(db + "-wal", damaged + "-wal") ||
        rename_if_present(db + "-shm", damaged + "-shm") || rename(fresh.c_str(), db.c_str()) != 0)
        return ctl_error(CTL_FAIL, "cannot put the new database in place: %s", strerror(errno));
    unlink((fresh + "-wal").c_str());
    unlink((fresh + "-shm").c_str());
    printf("Salvaged queue manager %s: %ld object definitions, %ld passwords, %ld persistent messages; "
           "%ld unreadable rows skipped.\n",
           name.c_str(), counts[0].copied, counts[1].copied, counts[2].copied,
           counts[0].lost + counts[1].lost + counts[2].lost);
    printf("The damaged database is kept as qmgr.db.damaged in the queue manager's directory.\n");
    return CTL_OK;
}
