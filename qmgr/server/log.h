// The queue manager's log file (qmgrd.log): one time-stamped line per event of note.
// Connection starts and ends, refused frames, start and stop; never per MQI call, never a password.
#pragma once

#include <string>

// Opens (appending) the log file. Returns 0, or 1 with the reason in *err.
int qs_log_open(const std::string& path, std::string* err);
// Writes one line "YYYY-MM-DD HH:MM:SS.mmm [pid] text" (a newline is added; control
// characters in the text are written as '?'). Thread safe.
void qs_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void qs_log_close();
