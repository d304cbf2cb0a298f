// The persistent-message store: persistent messages of every queue in the queue manager's
// SQLite file (table qe_messages), written when they become visible and deleted when they are
// got, so they survive a restart or a kill. The engine opens its own connection in WAL mode
// with full synchronous commits. Each put outside syncpoint and each MQCMIT is one atomic change
// set; change sets that arrive while another transaction is being written are committed
// together in the next transaction (one log sync for all of them).
//
// Thread safety: every function may be called from any thread; one writer at a time uses the
// database connection.
#pragma once

#include <cmqc.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct QeMsgStore;  // opaque

// One stored message as it is written and reloaded.
struct QeStoredMsg {
    std::string qName;
    uint64_t seq = 0;
    MQMD md;
    std::span<const uint8_t> data;
    std::span<const uint8_t> props;   // encoded properties
    int64_t expireAtMs = 0;
};

// One change of a transaction.
struct QeStoreOp {
    int insert = 0;              // 1: insert msg; 0: delete seq
    int updateBackout = 0;       // 1: set the stored BackoutCount of seq to backoutCount
    QeStoredMsg msg;             // insert: everything; delete/update: seq (and md.BackoutCount)
};

// Opens the store in the database file dbPath, creating its table when missing.
// Returns 0 and sets *out, or 1 with *err.
int msgstore_open(const std::string& dbPath, QeMsgStore** out, std::string* err);
void msgstore_close(QeMsgStore* ms);

// Calls fn for every stored message in seq order. Returns 0, or 1 with *err.
int msgstore_load(QeMsgStore* ms, const std::function<void(const QeStoredMsg&)>& fn,
                  std::string* err);

// Applies ops atomically and durably: returns once the transaction holding them has committed.
// Concurrent callers share a transaction; when it fails, every one of them gets 1. Returns 0,
// or 1 when the database failed (nothing of ops applied).
// Before each transaction the database path must still name the file that was opened: once
// the file is removed or replaced, or the database reports damage or a disk error, the store
// has failed for good and refuses every later transaction.
int msgstore_apply(QeMsgStore* ms, std::span<const QeStoreOp> ops);

// Reads the data and the encoded properties of the stored message seq (props may be null),
// for a message whose body is kept in the store only. Reads through a connection of its own,
// so it never waits for a transaction being written; it sees every committed one. Returns 0,
// or 1 when the row cannot be read.
int msgstore_read(QeMsgStore* ms, uint64_t seq, std::vector<uint8_t>* data, std::vector<uint8_t>* props);

// Checks the store's file (still the one opened, still starting as a database). Returns 0
// while the store is sound, or 1 with the reason in *why once it has failed.
int msgstore_health(QeMsgStore* ms, std::string* why);

// Runs SQLite's quick integrity check on a database file, opened read-only. Returns 0 when it
// is sound, or 1 with what was found in *why.
int msgstore_check_integrity(const std::string& dbPath, std::string* why);
