// ArgParam: msgprobe's parameter block. One plain, fixed-size record holding the command-line
// settings of one unit of work, the MQ structures handed to the MQI, and that unit of work's
// run state. Blocks are made by copying ARGPARAM_TEMPLATE and are copied whole, byte for byte;
// text fields point into the argument vector and are never owned.
#pragma once

#include <pthread.h>

#include <cmqc.h>
#include <cmqxc.h>

struct ArgParam {
    // Command-line texts (null = option not given).
    const char *qmgrName;       // -qm, one name or a comma-separated list
    const char *queueName;      // -q
    const char *messageText;    // -m
    const char *messageHex;     // -mx
    const char *inputFile;      // -f
    const char *outputFile;     // -o
    const char *outputQueue;    // -oq, or queueName by the mode selection
    const char *inputQueue;     // -iq, or queueName by the mode selection
    const char *outputDir;      // -g
    const char *inputDir;       // -d
    const char *stopBefore;     // -s
    const char *delimiter;      // -dl
    const char *fileExtension;  // -ext
    // Program settings.
    int getRepeat;        // -r
    int forceBackout;     // -b
    MQLONG msgLength;     // -l, -1 = length of the data
    MQLONG msgCount;      // -n, 0 = not given
    MQLONG intervalMs;    // -i
    MQLONG maxMsgSize;    // -sz, receive buffer size
    MQLONG displaySize;   // -ds, -1 = entire message
    MQLONG browseMode;    // -br 1, -brv 2
    MQLONG dumpMode;      // -dp 1, -dpv 2
    MQLONG outputStyle;   // -raw 1, -hex 2
    int useRfh2;          // an RFH2 option was given
    int matchCorrelId;    // -mc
    int inheritMd;        // -im
    MQLONG segmentSize;   // -as, -1 = no segmentation
    int keepHeaders;      // set by the queue-to-queue transfer
    MQLONG threadCount;      // -nt
    MQLONG connThreadCount;  // -ni
    MQLONG connLoopCount;    // -c
    int skipDisc;            // -sd
    MQLONG waitMs;           // -wp
    int continueOnFail;      // -ca
    int appendCounter;       // -ac
    MQLONG connRetry;        // -cr
    int apiTrace;            // -tr
    MQLONG globalUowMode;    // always 0 on this platform
    int syncpoint;           // the block's puts or gets run under syncpoint
    int useConnX;            // connect with MQCONNX
    int yieldAfterCall;      // -y
    MQLONG interactive;      // 1, -nm sets 0
    int removeRfh;           // -rh
    int flushEach;           // -ff
    const char *setSpec;         // -set
    const char *inqSpec;         // -inq
    const char *setMpSpec;       // -smp
    const char *processName;     // -p
    const char *namelistName;    // -nl
    const char *pcfFile;         // -pcf
    const char *nameValueData;   // -nd
    const char *objectRecSpec;   // -or
    const char *putMsgRecSpec;   // -mr
    const char *syncStartFile;   // -sf
    const char *ocspUrlSpec;     // -ru
    // The MQ structures passed to the MQI.
    MQCNO cno;
    MQCD cd;
    MQMD md;
    MQRFH2 rfh2;
    MQOD od;
    MQPMO pmo;
    MQGMO gmo;
    MQIMPO impo;
    MQCMHO cmho;
    MQDMHO dmho;
    MQSMPO smpo;
    MQPD pd;
    MQCSP csp;
    MQSCO sco;
    MQAIR air;
    MQCBD cbd;
    // Options and run state.
    MQLONG openOptions;     // MQOO_ constants, OR-ed
    MQLONG closeOptions;    // MQCO_ constants, OR-ed
    void *destRecords;      // distribution-list object and response records, owned by the
                            // block whose output open built them
    MQLONG destCount;       // number of destinations
    MQHMSG msgHandle;       // message handle for properties
    MQULONG mdFieldsSet;    // bit n: the n-th MQMD field (StrucId = 0) was set
    MQULONG versionsSet;    // VERSION_SET_CNO, VERSION_SET_CD
    MQLONG cbOperation;     // -op, OR-ed
    MQHOBJ putHobj;         // opened for output by the driver; 0 = the mode opens itself
    MQHOBJ getHobj;         // opened for input by the driver
    MQHOBJ attrHobj;        // opened for inquire or set by the driver
    MQLONG dispEncoding;    // encoding of the header being displayed
    char dispFormat[8];     // format of the next header being displayed
    MQLONG dispStyle;       // copy of outputStyle while headers are printed
    void *workState;        // private state of a directory walk or transfer
    int threadNo;           // thread identity, printed as "tid=%d"
    pthread_mutex_t *outputMutex;  // shared recursive output mutex; null without threads
};

// The MQMD field numbers of mdFieldsSet (StrucId is field 0).
enum MdField : int {
    MD_FIELD_STRUC_ID = 0,
    MD_FIELD_VERSION = 1,
    MD_FIELD_REPORT = 2,
    MD_FIELD_MSG_TYPE = 3,
    MD_FIELD_EXPIRY = 4,
    MD_FIELD_FEEDBACK = 5,
    MD_FIELD_ENCODING = 6,
    MD_FIELD_CODED_CHAR_SET_ID = 7,
    MD_FIELD_FORMAT = 8,
    MD_FIELD_PRIORITY = 9,
    MD_FIELD_PERSISTENCE = 10,
    MD_FIELD_MSG_ID = 11,
    MD_FIELD_CORREL_ID = 12,
    MD_FIELD_BACKOUT_COUNT = 13,
    MD_FIELD_REPLY_TO_Q = 14,
    MD_FIELD_REPLY_TO_Q_MGR = 15,
    MD_FIELD_USER_IDENTIFIER = 16,
    MD_FIELD_ACCOUNTING_TOKEN = 17,
    MD_FIELD_APPL_IDENTITY_DATA = 18,
    MD_FIELD_PUT_APPL_TYPE = 19,
    MD_FIELD_PUT_APPL_NAME = 20,
    MD_FIELD_PUT_DATE = 21,
    MD_FIELD_PUT_TIME = 22,
    MD_FIELD_APPL_ORIGIN_DATA = 23,
    MD_FIELD_GROUP_ID = 24,
    MD_FIELD_MSG_SEQ_NUMBER = 25,
    MD_FIELD_OFFSET = 26,
    MD_FIELD_MSG_FLAGS = 27,
    MD_FIELD_ORIGINAL_LENGTH = 28,
};
#define MD_FIELD_BIT(field) (1u << (field))

// The bits of versionsSet.
enum : MQULONG {
    VERSION_SET_CNO = 1u << 0,  // an MQCNO version constant was given
    VERSION_SET_CD = 1u << 1,   // an MQCD version constant was given
};

// The constant template every block is copied from.
extern const ArgParam ARGPARAM_TEMPLATE;

// The two calling forms of the run modes: (block, connection) -> status and
// (primary block, connection, secondary block) -> status.
typedef int (*ModeFunction)(ArgParam *, MQHCONN);
typedef int (*PairedModeFunction)(ArgParam *, MQHCONN, ArgParam *);
