// Password storage and verification with PBKDF2-HMAC-SHA256 (OpenSSL).
#include "qmgr/engine/auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kSaltBytes = 16;
// auth_verify refuses a stored hash of any other length, so changing this makes existing entries
// read as damaged.
constexpr int kHashBytes = 32;
// Applies to newly stored passwords and to the derivation for unknown users; existing entries are
// checked with the count in their own row.
constexpr int kIterations = 60000;
// Stored counts outside this range are treated as damage.
constexpr int kMinIterations = 1000;
// The upper bound limits how long a single damaged row can keep a verification busy.
constexpr int kMaxIterations = 10000000;

// An open database connection, closed at scope end.
struct Db {
    // SQLite can hand back a connection even when opening fails; the destructor closes that one
    // too. Statements must be finalized before it runs, because sqlite3_close refuses while any
    // are left.
    sqlite3* db = nullptr;
    ~Db()
    {
        if (db) sqlite3_close(db);
    }
};

// Opens the database and makes sure the table exists. Returns 0, or 1 with *err.
int open_db(const std::string& path, Db* d, std::string* err)
{
    // Without the create flag a wrong path is an error and does not leave a new, empty database
    // behind.
    if (sqlite3_open_v2(path.c_str(), &d->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *err = "cannot open " + path + ": " + (d->db ? sqlite3_errmsg(d->db) : "out of memory");
        return 1;
    }
    // Waits up to 5 seconds for a lock held by another connection before an operation fails as
    // busy.
    sqlite3_busy_timeout(d->db, 5000);
    char* msg = nullptr;
    // Creating the table on demand lets the reading functions work before a first password exists:
    // they find no rows instead of failing on a missing table.
    if (sqlite3_exec(d->db,
                     "CREATE TABLE IF NOT EXISTS passwords(user TEXT PRIMARY KEY NOT NULL, "
                     "salt BLOB NOT NULL, iterations INTEGER NOT NULL, hash BLOB NOT NULL)",
                     nullptr, nullptr, &msg) != SQLITE_OK) {
        *err = msg ? msg : "cannot create the password table";
        sqlite3_free(msg);
        return 1;
    }
    return 0;
}

// Fills out with kHashBytes bytes, which the caller must provide. OpenSSL reports success as 1;
// this turns it into the 0 for success used in this code.
int derive(const std::string& password, const unsigned char* salt, int saltLen, int iterations,
           unsigned char* out)
{
    return PKCS5_PBKDF2_HMAC(password.data(), (int)password.size(), salt, saltLen, iterations,
                             EVP_sha256(), kHashBytes, out) == 1
               ? 0
               : 1;
}

}  // namespace

// Counts and tests bytes, not characters. The unsigned type matters: bytes from 0x80 up, as in
// UTF-8 names, pass, while a signed char would make them negative and so smaller than a blank.
int auth_user_valid(const std::string& user)
{
    if (user.empty() || user.size() > AUTH_MAX_USER) return 0;
    for (unsigned char c : user)
        if (c <= ' ' || c == 0x7f) return 0;
    return 1;
}

// The hash is computed before the database is opened, so the slow derivation does not hold a
// connection.
int auth_set_password(const std::string& dbPath, const std::string& user,
                      const std::string& password, std::string* err)
{
    if (!auth_user_valid(user)) {
        *err = "user name is not valid";
        return 1;
    }
    if (password.empty() || password.size() > AUTH_MAX_PASSWORD) {
        *err = "password must be 1 to 256 characters";
        return 1;
    }
    unsigned char salt[kSaltBytes], hash[kHashBytes];
    // A fresh salt for every call gives two users with the same password different hashes.
    if (RAND_bytes(salt, sizeof salt) != 1 || derive(password, salt, kSaltBytes, kIterations, hash)) {
        *err = "cannot compute the password hash";
        return 1;
    }
    Db d;
    if (open_db(dbPath, &d, err)) return 1;
    sqlite3_stmt* st = nullptr;
    // The user column is the primary key, so REPLACE swaps out the old row, with its salt and
    // count, in one statement.
    if (sqlite3_prepare_v2(d.db,
                           "INSERT OR REPLACE INTO passwords(user, salt, iterations, hash) "
                           "VALUES(?, ?, ?, ?)",
                           -1, &st, nullptr) != SQLITE_OK) {
        *err = sqlite3_errmsg(d.db);
        return 1;
    }
    sqlite3_bind_text(st, 1, user.data(), (int)user.size(), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, salt, sizeof salt, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, kIterations);
    sqlite3_bind_blob(st, 4, hash, sizeof hash, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    OPENSSL_cleanse(hash, sizeof hash);
    if (rc != SQLITE_DONE) {
        *err = sqlite3_errmsg(d.db);
        return 1;
    }
    return 0;
}

int auth_verify(const std::string& dbPath, const std::string& user, const std::string& password,
                std::string* err)
{
    // Input that could not have been stored is answered as a mismatch without opening the
    // database, and *err stays untouched.
    if (!auth_user_valid(user) || password.size() > AUTH_MAX_PASSWORD) return 1;
    Db d;
    if (open_db(dbPath, &d, err)) return 2;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d.db, "SELECT salt, iterations, hash FROM passwords WHERE user = ?", -1,
                           &st, nullptr) != SQLITE_OK) {
        *err = sqlite3_errmsg(d.db);
        return 2;
    }
    sqlite3_bind_text(st, 1, user.data(), (int)user.size(), SQLITE_TRANSIENT);
    // A row means the user exists, SQLITE_DONE that there is no such user; anything else is a
    // database error.
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(st);
        if (rc == SQLITE_DONE) {
            // An unknown user costs the same key derivation as a known one, so the time an
            // answer takes does not tell which user ids exist.
            unsigned char salt[kSaltBytes] = {0}, computed[kHashBytes];
            derive(password, salt, kSaltBytes, kIterations, computed);
            OPENSSL_cleanse(computed, sizeof computed);
            return 1;
        }
        *err = sqlite3_errmsg(d.db);
        return 2;
    }
    int saltLen = sqlite3_column_bytes(st, 0);
    int iterations = sqlite3_column_int(st, 1);
    int hashLen = sqlite3_column_bytes(st, 2);
    // These limits also guard the copies below: salt has room for 256 bytes and stored for exactly
    // kHashBytes.
    if (saltLen <= 0 || saltLen > 256 || hashLen != kHashBytes || iterations < kMinIterations ||
        iterations > kMaxIterations) {
        sqlite3_finalize(st);
        *err = "damaged password entry";
        return 2;
    }
    unsigned char salt[256], stored[kHashBytes], computed[kHashBytes];
    // Column pointers are valid only until the statement is finalized, so the values are copied
    // first.
    memcpy(salt, sqlite3_column_blob(st, 0), (size_t)saltLen);
    memcpy(stored, sqlite3_column_blob(st, 2), kHashBytes);
    sqlite3_finalize(st);
    if (derive(password, salt, saltLen, iterations, computed)) {
        *err = "cannot compute the password hash";
        return 2;
    }
    // Compares all bytes regardless of where the first difference lies, so the time taken does not
    // show how much of the hash agreed.
    int differs = CRYPTO_memcmp(stored, computed, kHashBytes) != 0;
    OPENSSL_cleanse(computed, sizeof computed);
    return differs ? 1 : 0;
}

int auth_user_count(const std::string& dbPath, int* count, std::string* err)
{
    Db d;
    if (open_db(dbPath, &d, err)) return 1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d.db, "SELECT COUNT(*) FROM passwords", -1, &st, nullptr) != SQLITE_OK) {
        *err = sqlite3_errmsg(d.db);
        return 1;
    }
    // COUNT(*) yields one row even for an empty table, so anything but a row is an error here.
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) *count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
        *err = sqlite3_errmsg(d.db);
        return 1;
    }
    return 0;
}

int auth_required(QmObjectStore* store, const std::string& qmName)
{
    std::string v;
    if (qmobj_get_str(store, MQOT_Q_MGR, qmName, MQCA_CONN_AUTH, &v)) return 0;
    // A value padded out with blanks counts as blank, just like an empty one.
    for (char c : v)
        if (c != ' ') return 1;
    return 0;
}
