// Running one administration command: request construction, mqExecute and its outcome, the
// response display and the clean-up of the bags; and the MQSC runner that sends MQSC text one
// command at a time.
#pragma once

#include <cmqbc.h>
#include <cmqc.h>

#include <cstdio>
#include <string>

#include "admprobe/exec/resp_tables.h"
#include "admprobe/front/app_param.h"

// The connection handle and the three administration bags of a session, then a 0.
enum { SH_HCONN = 0, SH_COMMAND_BAG = 1, SH_RESPONSE_BAG = 2, SH_OPTIONS_BAG = 3, SH_COUNT = 5 };
typedef MQLONG SessionHandles[SH_COUNT];

// What a command type sends and how its responses are shown.
struct CmdPlan {
    MQLONG command;          // MQCMD_* code
    const RespItem* layout;  // response layout, or null for an action command
    const char* successFormat; // success message of an action command, or null
};

// Fills plan for rec's command type and formats the success message of an action command into
// *success (empty for an inquiry). Returns 0, or -1 for a type that sends nothing.
int cmd_plan(const AppParam* rec, CmdPlan* plan, std::string* success);

// Adds the parameters of rec's command to the command bag, the inquiry selector when the command
// has a layout, and the wait interval to the options bag. Returns 0, or -1 after printing the
// failing add's message.
int build_request(const MQLONG* handles, const AppParam* rec, const CmdPlan* plan);

// Shows the responses in the response bag (mqExecute ended with execCC/execRC). Returns 0 when
// every step succeeded and no response reported a failure, else -1.
int show_responses(const MQLONG* handles, const AppParam* rec, const CmdPlan* plan,
                   const char* success, MQLONG execCC, MQLONG execRC);

// Walks layout over one response bag. *counter numbers the objects of the command, *suppressed
// is set when the object is a hidden system object. Returns 0 or -1.
int walk_layout(MQHBAG bag, const AppParam* rec, const RespItem* layout, int* counter,
                int* suppressed);

// Runs one command: builds the request,
// executes it, shows the responses and clears the three bags. Returns 0, or -1 (then also sets
// exit_code).
int CmdExecute(MQLONG* handles, AppParam* rec);

// The longest MQSC command accepted from a file, as IBM MQ limits it.
enum { MQSC_COMMAND_MAX = 32762 };

// Reads the next MQSC command of file into command: comment lines ("*" first) and blank lines
// skipped, one line end removed, leading blanks and tabs skipped, trailing blanks, tabs, ";" and
// "+" removed, a removed "+" joining the next line after one blank. Returns 1 with a command,
// 0 at the end of the file (a command still asking for more is dropped), -1 after printing that
// a command is longer than MQSC_COMMAND_MAX or that a line did not fit in memory.
int mqsc_next_command(FILE* file, const AppParam* rec, std::string* command);

// Runs rec's -s text, or every command of its -f file, through CmdExecute on a private copy of
// rec. Returns 0, or -1 (then also sets exit_code).
int ExecMQSC(MQLONG* handles, AppParam* rec);
