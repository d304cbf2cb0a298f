// Passwords of a queue manager's users, for the authentication of client connections: salted
// PBKDF2-HMAC-SHA256 hashes in the table `passwords` of the queue manager's database, the
// iteration count stored beside each hash so that it can be raised later.
//
// Client authentication is on when the queue manager's CONNAUTH attribute (MQCA_CONN_AUTH)
// is not blank; `qmgrctl passwd` sets it to AUTH_CONNAUTH_OBJECT when it stores the first
// password. No function here logs or returns a password.
#pragma once

#include "qmgr/engine/objects.h"

#include <string>

// The value CONNAUTH takes once passwords are in use.
#define AUTH_CONNAUTH_OBJECT "SYSTEM.DEFAULT.AUTHINFO.IDPWOS"

// Longest user name and password accepted.
#define AUTH_MAX_USER 64
#define AUTH_MAX_PASSWORD 256

// Returns 1 when the user name is acceptable (1 to AUTH_MAX_USER printable characters, no
// blanks), otherwise 0.
int auth_user_valid(const std::string& user);

// Stores (or replaces) the password of a user in the database at dbPath. Returns 0, or 1
// with a one-line reason in *err.
int auth_set_password(const std::string& dbPath, const std::string& user,
                      const std::string& password, std::string* err);

// Checks a user's password in constant time. Returns 0 when it matches, 1 when the user is
// unknown or the password differs, 2 when the database could not be read (reason in *err).
int auth_verify(const std::string& dbPath, const std::string& user, const std::string& password,
                std::string* err);

// Counts the users with a password. Returns 0 and sets *count, or 1 with *err.
int auth_user_count(const std::string& dbPath, int* count, std::string* err);

// Returns 1 when client connections must authenticate (CONNAUTH of the queue manager object
// is not blank), otherwise 0.
int auth_required(QmObjectStore* store, const std::string& qmName);
