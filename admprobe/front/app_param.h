// admprobe's parameter record and the program-wide state that the command line, the run driver
// and the command execution share: the one AppParam `app`, the invoked name and the exit code.
//
// `app` is filled once by GetArgParam before the connection is made and is read-only
// afterwards (the MQSC runner works on a private copy). Its text pointers point into argv and
// are null exactly when their option was not given.
#pragma once

#include <cmqc.h>
#include <cmqxc.h>

// Command types chosen by the sub-command word.
enum {
    CMD_NONE = 0,
    CMD_QMGR = 1,
    CMD_QUE = 2,
    CMD_CQUE = 3,
    CMD_QUES = 4,
    CMD_QUEH = 5,
    CMD_CHL = 6,
    CMD_CHS = 7,
    CMD_LSNR = 8,
    CMD_LSST = 9,
    CMD_CQMGR = 10,
    CMD_CON = 11,
    CMD_PNGM = 12,
    CMD_PING = 13,
    CMD_PUT = 14,
    CMD_GET = 15,
    CMD_CLR = 16,
    CMD_RST = 17,
    CMD_RSLV = 18,
    CMD_STA = 19,
    CMD_STP = 20,
    CMD_STALSN = 21,
    CMD_STPLSN = 22,
    CMD_QMS = 23,
    CMD_MQSC = 24,
    CMD_VERSION = 25,
};

// Bits of wordFlags, one per command word.
enum {
    WORD_SAVED = 0x1,
    WORD_ENABLE = 0x2,
    WORD_DISABLE = 0x4,
    WORD_ALL = 0x8,
    WORD_COMMIT = 0x10,
    WORD_BACKOUT = 0x20,
    WORD_FORCE = 0x40,
    WORD_TERM = 0x80,
    WORD_INACT = 0x100,
    WORD_CONN = 0x200,
    WORD_HANDLE = 0x400,
};

enum { SELECT_LIST_SIZE = 256 };

struct AppParam {
    int cmdType;
    int wordFlags;
    const char* qmName;        // -qm
    const char* clusterName;   // -cl
    const char* qName;         // -q
    const char* channelName;   // -c
    const char* listenerName;  // -ln
    const char* connName;      // -cn (channel status, channel stop)
    const char* clusQmgrName;  // -g
    const char* remoteQmgr;    // -rm
    const char* mqscFile;      // -f
    const char* mqscText;      // -s
    const char* connection;    // -x
    const char* clientChannel; // -ch
    const char* pingLenText;   // -l
    const char* seqNoText;     // -n
    const char* applTag;       // -ap
    const char* repeatText;    // -rc
    const char* intervalText;  // -i
    const char* waitText;      // -wi
    const char* userId;        // -cu
    const char* password;      // -cp
    const char* localAddress;  // -la
    const char* certLabel;     // -lb
    const char* cipherSpec;    // -cs
    const char* peerName;      // -er
    const char* keyRepository; // -kr
    char selectList[SELECT_LIST_SIZE]; // ":"-separated selection words, initially ":"
    int pingLen;
    int seqNo;
    int repeatCount;  // runs wanted: -1 endless, 0 or 1 one run
    double interval;  // seconds between runs
    int showTime;     // -t
    int versionShown; // -v
    int flushEach;    // -ff
    int waitSecs;     // -wi, default 10
    MQCSP csp;
    MQSCO sco;
};

extern AppParam app;
// The invoked name (last component of argv[0]); "admprobe" selects the server usage texts.
extern const char* cmd;
// Position of the last backslash in argv[0], or null; serves only the derivation of cmd.
extern const char* ecmd;
// -1 once any step of the run has failed; the program's exit status.
extern int exit_code;

// Resets rec to its start state: zero, selectList ":", waitSecs 10, csp and sco IBM's defaults.
void app_param_init(AppParam* rec);

// Returns the invoked name of argv0: the text after the later of its last '/' and last '\\'.
const char* invoked_name(const char* argv0);

// Sets exit_code to -1 when it is still 0.
void set_exit_failed();

// Prints the log time stamp (without thread number) to standard output when showTime is set.
void print_time_stamp(const AppParam* rec);
