// Where a queue manager's files live: one directory per queue manager below $QMGR_HOME.
//
//   $QMGR_HOME/                 0700; default ~/.local/share/qmgr
//   $QMGR_HOME/default          the name of the default queue manager (one line), if any
//   $QMGR_HOME/<name>/          0700 (the name mapped so that it stays one entry of $QMGR_HOME:
//                               '/' becomes '&', a name of dots only becomes '!'s, and the
//                               names "default" and "default.tmp" get a '!' appended)
//   $QMGR_HOME/<name>/qmgr.db   SQLite (WAL): object definitions and persistent messages
//   $QMGR_HOME/<name>/qmgrd.sock  Unix socket of the running qmgrd, 0600
//   $QMGR_HOME/<name>/qmgrd.pid   pid of the running qmgrd (0600, locked while it runs)
//   $QMGR_HOME/<name>/qmgrd.log   the queue manager's log (0600)
//
// Shared by the client library, qmgrd and qmgrctl so that all three agree on the layout.
//
// Not part of the frame format: this lives in qmgr/wire because the client library, qmgrd and
// qmgrctl all need it, and qmgr/wire is the only code they share.
#pragma once

#include <string>

// The root directory: $QMGR_HOME when set and not empty, else $HOME/.local/share/qmgr.
std::string qmpath_home();
// The directory of one queue manager.
std::string qmpath_dir(const std::string& qmName);
std::string qmpath_db(const std::string& qmName);
std::string qmpath_socket(const std::string& qmName);
std::string qmpath_pid(const std::string& qmName);
std::string qmpath_log(const std::string& qmName);
// The file naming the default queue manager.
std::string qmpath_default_file();

// Reads the default queue manager's name. Returns 0 and sets *name, or 1 when none is marked.
int qmpath_default_name(std::string* name);

// Turns an MQCHAR48-style name (blank or NUL padded, at most 48 bytes read) into a string.
std::string qmpath_name_from_field(const char* field, size_t fieldLength);

// Returns 1 when the text is a valid queue-manager name: 1 to 48 characters from
// A-Z a-z 0-9 . / _ %, otherwise 0. Other object names follow the same rule.
int qmpath_name_valid(const std::string& name);
