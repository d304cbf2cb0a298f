// Administrative requests that qmgrctl sends to a running qmgrd over its Unix socket.
// They travel in the same frame format as MQI requests; qmgrd answers them itself.
#pragma once

#include <string>

// Asks the running qmgrd of a queue manager whether it accepts connections.
// Returns 0 when it answered, 1 when nothing answers on its socket (reason in *err).
int wire_ctl_ping(const std::string& qmName, std::string* err);

// Sends an MQSC script to the running qmgrd, which runs it as an administrator's console does
// and returns the whole reply text. Sets *failed to the number of commands that failed.
// Returns 0 when the script was run (whatever its commands did), 1 when qmgrd could not be
// reached or the exchange failed (reason in *err).
// Shows (action 0), starts (1) or stops (2) the command server of a running qmgrd. Sets
// *reason to the action's MQRC_/MQRCCF_ reason (0: done) and *status to the command server's
// MQSVC_STATUS_* afterwards. Returns 0 when qmgrd answered, 1 otherwise (reason in *err).
int wire_ctl_cmdserver(const std::string& qmName, int action, int* reason, int* status, std::string* err);

int wire_ctl_mqsc(const std::string& qmName, const std::string& script, std::string* reply,
                  int* failed, std::string* err);
