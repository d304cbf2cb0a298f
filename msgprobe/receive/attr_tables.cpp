// The display tables of the inquire mode: keyword tables of the integer attributes shown as
// words, and prm_to_msg, one row per selector in the order lookups try them.
#include "msgprobe/receive/attr_tables.h"

#include <cmqc.h>

namespace {

// Holds the data and the two lookups that turn one MQINQ answer value into display text. A
// selector leads to a row of prm_to_msg, which gives a format and, for some integer attributes,
// one of the keyword tables here; the value is then looked up in that table and the keyword goes
// into the format. append_item drives both steps, once per item. Everything is constant, so there
// is no set-up and no call order, and the lookups hand out pointers into the tables that callers
// must not free. Searches run linearly up to a terminating row, so every table needs one.
const InqKeyword c_QueueAccounting[] = {{-3, "QMGR"}, {-1, "NONE"}, {0, "OFF"}, {1, "ON"}, {0, nullptr}};
const InqKeyword c_CLWLUseQ[] = {{0, "LOCAL"}, {1, "ANY"}, {-3, "QMGR"}, {0, nullptr}};
// Values within a keyword table are distinct, so row order does not affect the result. The closing
// row repeats the value 0 used by "NO", but it is recognised by its null keyword, not by its
// number.
const InqKeyword c_DistLists[] = {{1, "YES"}, {0, "NO"}, {0, nullptr}};
const InqKeyword c_QueueStatistics[] = {{-3, "QMGR"}, {-1, "NONE"}, {0, "OFF"}, {1, "ON"}, {0, nullptr}};
const InqKeyword c_DefBind[] = {{0, "OPEN"}, {1, "NOTFIXED"}, {0, nullptr}};
const InqKeyword c_DefInputOpenOption[] = {{4, "EXCL"}, {2, "SHARED"}, {0, nullptr}};
const InqKeyword c_DefPersistence[] = {{1, "YES"}, {0, "NO"}, {0, nullptr}};
const InqKeyword c_DefinitionType[] = {{1, "PREDEFINED"}, {2, "PERMDYN"}, {3, "TEMPDYN"},
                                       {4, "SHAREDYN"}, {0, nullptr}};
// The keywords here are complete output words, because the row for this attribute in prm_to_msg
// has the bare format "%s". The value 1 prints HARDENBO with no name or brackets around it. The
// shareability and trigger control tables work the same way.
const InqKeyword c_HardenGetBackout[] = {{1, "HARDENBO"}, {0, "NOHARDENBO"}, {0, nullptr}};
// The attribute says whether gets are inhibited, while the output says whether they are allowed,
// so 0 is ENABLED and 1 is DISABLED. This is the reverse of the event tables below; copying a row
// pair from one of them would invert the GET display.
const InqKeyword c_InhibitGet[] = {{0, "ENABLED"}, {1, "DISABLED"}, {0, nullptr}};
// Same inverted sense as for gets: 1 means puts are inhibited and prints PUT(DISABLED).
const InqKeyword c_InhibitPut[] = {{0, "ENABLED"}, {1, "DISABLED"}, {0, nullptr}};
const InqKeyword c_MsgDeliverySequence[] = {{1, "FIFO"}, {0, "PRIORITY"}, {0, nullptr}};
const InqKeyword c_NonPersistentMessageClass[] = {{0, "NORMAL"}, {10, "HIGH"}, {0, nullptr}};
const InqKeyword c_PropertyControl[] = {{2, "ALL"}, {0, "COMPAT"}, {3, "FORCE"}, {1, "NONE"},
                                        {0, nullptr}};
const InqKeyword c_QDepthHighEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_QDepthLowEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_QDepthMAXEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_QServiceIntervalEvent[] = {{1, "HIGH"}, {2, "OK"}, {0, "NONE"}, {0, nullptr}};
// A value without a row, such as 2, gets no keyword, and append_item then adds no text for that
// item. To display a further queue type, add its row before the terminator.
const InqKeyword c_QType[] = {{3, "QALIAS"}, {7, "QCLUSTER"}, {1, "QLOCAL"}, {6, "QREMOTE"},
                              {0, nullptr}};
const InqKeyword c_Scope[] = {{1, "QMGR"}, {2, "CELL"}, {0, nullptr}};
const InqKeyword c_Shareability[] = {{1, "SHARE"}, {0, "NOSHARE"}, {0, nullptr}};
const InqKeyword c_TriggerControl[] = {{0, "NOTRIGGER"}, {1, "TRIGGER"}, {0, nullptr}};
const InqKeyword c_TriggerType[] = {{0, "NONE"}, {1, "FIRST"}, {2, "EVERY"}, {3, "DEPTH"},
                                    {0, nullptr}};
const InqKeyword c_Usage[] = {{0, "NORMAL"}, {1, "XMITQ"}, {0, nullptr}};
const InqKeyword c_DefPResp[] = {{1, "SYNC"}, {2, "ASYNC"}, {0, nullptr}};
// The numbers have gaps and are not in order, so the table must be searched by value and cannot be
// indexed. An application type not listed here produces no APPLTYPE text.
const InqKeyword c_ApplType[] = {{1, "CICS"}, {5, "DOS"}, {4, "OS2"}, {6, "UNIX"},
                                 {9, "WINDOWS"}, {11, "WINDOWSNT"}, {22, "NOTESAGENT"},
                                 {8, "OS400"}, {0, nullptr}};
const InqKeyword c_AccountingConnOverride[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_MQIAccounting[] = {{1, "ON"}, {0, "OFF"}, {0, nullptr}};
const InqKeyword c_AuthorityEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_ChannelAutoDef[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_ChannelAutoDefEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
// This event has a third state besides off and on, so it cannot share a plain DISABLED/ENABLED
// pair.
const InqKeyword c_ChannelEvent[] = {{2, "EXCEPTION"}, {0, "DISABLED"}, {1, "ENABLED"},
                                     {0, nullptr}};
const InqKeyword c_CommandEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {3, "NODISPLAY"},
                                     {0, nullptr}};
const InqKeyword c_ConfigurationEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_InhibitEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_LocalEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_LoggerEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_PerformanceEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_Platform[] = {{3, "UNIX"}, {11, "WINDOWSNT"}, {0, nullptr}};
const InqKeyword c_PubSubMode[] = {{1, "COMPAT"}, {0, "DISABLED"}, {2, "ENABLED"}, {0, nullptr}};
const InqKeyword c_PubSubNPInputMsg[] = {{2, "DISCARD"}, {3, "KEEP"}, {0, nullptr}};
// Codes 2 and 3 carry the same words as in the table for input messages above, but 0 and 1 are
// valid only here, so the two tables are not interchangeable.
const InqKeyword c_PubSubNPResponse[] = {{0, "NORMAL"}, {1, "SAFE"}, {2, "DISCARD"},
                                         {3, "KEEP"}, {0, nullptr}};
// Here 0 stands for YES, unlike the tables where 0 is NO or OFF.
const InqKeyword c_PubSubSyncPoint[] = {{1, "IFPER"}, {0, "YES"}, {0, nullptr}};
const InqKeyword c_RemoteEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_SSLEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
const InqKeyword c_SSLFIPSRequired[] = {{0, "NO"}, {1, "YES"}, {0, nullptr}};
const InqKeyword c_StartStopEvent[] = {{0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr}};
// Differs from the channel table below in its negative row: -3 gives QMGR here, while -1 gives
// NONE there. The level codes 17, 33 and 65 are the same in both.
const InqKeyword c_ClusterSenderStatistics[] = {{-3, "QMGR"}, {0, "OFF"}, {17, "LOW"},
                                                {33, "MEDIUM"}, {65, "HIGH"}, {0, nullptr}};
const InqKeyword c_ChannelStatistics[] = {{-1, "NONE"}, {0, "OFF"}, {17, "LOW"},
                                          {33, "MEDIUM"}, {65, "HIGH"}, {0, nullptr}};
const InqKeyword c_MQIStatistics[] = {{1, "ON"}, {0, "OFF"}, {0, nullptr}};
const InqKeyword c_SyncPoint[] = {{1, "SYNCPT"}, {0, ""}, {0, nullptr}};

} // namespace

// The format must agree with the keywords column, since append_item passes it to snprintf at run
// time: with a keyword table it needs one "%s", without one an integer selector needs "%d" and a
// character selector "%s". A mismatch is undefined behaviour. For example, MQIA_INHIBIT_GET with
// value 1 finds "DISABLED" and prints GET(DISABLED). The MQCA_NAMES format is split at its "%s"
// rather than formatted, so it must contain one. The array is visible to other files only because
// the included header declares it extern; a const array is otherwise local to its file.
const InqFormat prm_to_msg[] = {
    {MQCA_ALTERATION_DATE, nullptr, "ALTDATE(%s)"},
    {MQCA_ALTERATION_TIME, nullptr, "ALTTIME(%s)"},
    {MQCA_BACKOUT_REQ_Q_NAME, nullptr, "BOQNAME(%s)"},
    {MQCA_BASE_Q_NAME, nullptr, "TARGET(%s)"},
    {MQCA_CLUSTER_NAME, nullptr, "CLUSTER(%s)"},
    {MQCA_CLUSTER_NAMELIST, nullptr, "CLUSNL(%s)"},
    {MQCA_CREATION_DATE, nullptr, "CRDATE(%s)"},
    {MQCA_CREATION_TIME, nullptr, "CRTIME(%s)"},
    {MQCA_INITIATION_Q_NAME, nullptr, "INITQ(%s)"},
    {MQCA_PROCESS_NAME, nullptr, "PROCESS(%s)"},
    {MQCA_Q_DESC, nullptr, "DESCR(%s)"},
    {MQCA_Q_NAME, nullptr, "QUEUE(%s)"},
    {MQCA_REMOTE_Q_MGR_NAME, nullptr, "RQMNAME(%s)"},
    {MQCA_REMOTE_Q_NAME, nullptr, "RNAME(%s)"},
    {MQCA_TRIGGER_DATA, nullptr, "TRIGDATA(%s)"},
    {MQCA_XMIT_Q_NAME, nullptr, "XMITQ(%s)"},
    {MQIA_ACCOUNTING_Q, c_QueueAccounting, "ACCTQ(%s)"},
    {MQIA_BACKOUT_THRESHOLD, nullptr, "BOTHRESH(%d)"},
    {MQIA_CLWL_Q_PRIORITY, nullptr, "CLWLPRTY(%d)"},
    {MQIA_CLWL_Q_RANK, nullptr, "CLWLRANK(%d)"},
    {MQIA_CLWL_USEQ, c_CLWLUseQ, "CLWLUSEQ(%s)"},
    {MQIA_CURRENT_Q_DEPTH, nullptr, "CURDEPTH(%d)"},
    {MQIA_DEF_BIND, c_DefBind, "DEFBIND(%s)"},
    {MQIA_DEF_INPUT_OPEN_OPTION, c_DefInputOpenOption, "DEFSOPT(%s)"},
    {MQIA_DEF_PERSISTENCE, c_DefPersistence, "DEFPSIST(%s)"},
    {MQIA_DEF_PRIORITY, nullptr, "DEFPRTY(%d)"},
    {MQIA_DEFINITION_TYPE, c_DefinitionType, "DEFTYPE(%s)"},
    {MQIA_DIST_LISTS, c_DistLists, "DISTL(%s)"},
    {MQIA_HARDEN_GET_BACKOUT, c_HardenGetBackout, "%s"},
    {MQIA_INHIBIT_GET, c_InhibitGet, "GET(%s)"},
    {MQIA_INHIBIT_PUT, c_InhibitPut, "PUT(%s)"},
    {MQIA_MAX_MSG_LENGTH, nullptr, "MAXMSGL(%d)"},
    {MQIA_MAX_Q_DEPTH, nullptr, "MAXDEPTH(%d)"},
    {MQIA_MSG_DELIVERY_SEQUENCE, c_MsgDeliverySequence, "MSGDLVSQ(%s)"},
    {MQIA_NPM_CLASS, c_NonPersistentMessageClass, "NPMCLASS(%s)"},
    {MQIA_OPEN_INPUT_COUNT, nullptr, "IPPROCS(%d)"},
    {MQIA_OPEN_OUTPUT_COUNT, nullptr, "OPPROCS(%d)"},
    {MQIA_PROPERTY_CONTROL, c_PropertyControl, "PROPCTL(%s)"},
    {MQIA_Q_DEPTH_HIGH_EVENT, c_QDepthHighEvent, "QDPHIEV(%s)"},
    {MQIA_Q_DEPTH_HIGH_LIMIT, nullptr, "QDEPTHHI(%d)"},
    {MQIA_Q_DEPTH_LOW_EVENT, c_QDepthLowEvent, "QDPLOEV(%s)"},
    {MQIA_Q_DEPTH_LOW_LIMIT, nullptr, "QDEPTHLO(%d)"},
    {MQIA_Q_DEPTH_MAX_EVENT, c_QDepthMAXEvent, "QDPMAXEV(%s)"},
    {MQIA_Q_SERVICE_INTERVAL, nullptr, "QSVCINT(%d)"},
    {MQIA_Q_SERVICE_INTERVAL_EVENT, c_QServiceIntervalEvent, "QSVCIEV(%s)"},
    {MQIA_Q_TYPE, c_QType, "TYPE(%s)"},
    {MQIA_RETENTION_INTERVAL, nullptr, "RETINTVL(%d)"},
    {MQIA_SCOPE, c_Scope, "SCOPE(%s)"},
    {MQIA_SHAREABILITY, c_Shareability, "%s"},
    {MQIA_STATISTICS_Q, c_QueueStatistics, "STATQ(%s)"},
    {MQIA_TRIGGER_CONTROL, c_TriggerControl, "%s"},
    {MQIA_TRIGGER_DEPTH, nullptr, "TRIGDPTH(%d)"},
    {MQIA_TRIGGER_MSG_PRIORITY, nullptr, "TRIGMPRI(%d)"},
    {MQIA_TRIGGER_TYPE, c_TriggerType, "TRIGTYPE(%s)"},
    {MQIA_USAGE, c_Usage, "USAGE(%s)"},
    {MQIA_EXPIRY_INTERVAL, nullptr, "EXPRYINT(%d)"},
    {MQIA_DEF_PUT_RESPONSE_TYPE, c_DefPResp, "DEFPRESP(%s)"},
    {MQCA_NAMELIST_DESC, nullptr, "DESCR(%s)"},
    {MQCA_NAMELIST_NAME, nullptr, "NAMELIST(%s)"},
    {MQCA_NAMES, nullptr, "NAMES(%s)"},
    {MQIA_NAME_COUNT, nullptr, "NAMCOUNT(%d)"},
    {MQCA_APPL_ID, nullptr, "APPLICID(%s)"},
    {MQCA_ENV_DATA, nullptr, "ENVRDATA(%s)"},
    {MQCA_PROCESS_DESC, nullptr, "DESCR(%s)"},
    {MQCA_USER_DATA, nullptr, "USERDATA(%s)"},
    {MQIA_APPL_TYPE, c_ApplType, "APPLTYPE(%s)"},
    {MQCA_CHANNEL_AUTO_DEF_EXIT, nullptr, "CHADEXIT(%s)"},
    {MQCA_CLUSTER_WORKLOAD_DATA, nullptr, "CLWLDATA(%s)"},
    {MQCA_CLUSTER_WORKLOAD_EXIT, nullptr, "CLWLEXIT(%s)"},
    {MQCA_COMMAND_INPUT_Q_NAME, nullptr, "COMMANDQ(%s)"},
    {MQCA_DEAD_LETTER_Q_NAME, nullptr, "DEADQ(%s)"},
    {MQCA_DEF_XMIT_Q_NAME, nullptr, "DEFXMITQ(%s)"},
    {MQCA_PARENT, nullptr, "PARENT(%s)"},
    {MQCA_Q_MGR_DESC, nullptr, "DESCR(%s)"},
    {MQCA_Q_MGR_IDENTIFIER, nullptr, "QMID(%s)"},
    {MQCA_Q_MGR_NAME, nullptr, "QMNAME(%s)"},
    {MQCA_REPOSITORY_NAME, nullptr, "REPOS(%s)"},
    {MQCA_REPOSITORY_NAMELIST, nullptr, "REPOSNL(%s)"},
    {MQIA_ACCOUNTING_CONN_OVERRIDE, c_AccountingConnOverride, "ACCTCONO(%s)"},
    {MQIA_ACCOUNTING_INTERVAL, nullptr, "ACCTINT(%d)"},
    {MQIA_ACCOUNTING_MQI, c_MQIAccounting, "ACCTMQI(%s)"},
    {MQIA_AUTHORITY_EVENT, c_AuthorityEvent, "AUTHOREV(%s)"},
    {MQIA_CHANNEL_AUTO_DEF, c_ChannelAutoDef, "CHAD(%s)"},
    {MQIA_CHANNEL_AUTO_DEF_EVENT, c_ChannelAutoDefEvent, "CHADEV(%s)"},
    {MQIA_CHANNEL_EVENT, c_ChannelEvent, "CHLEV(%s)"},
    {MQIA_CLWL_MRU_CHANNELS, nullptr, "CLWLMRUC(%d)"},
    {MQIA_CODED_CHAR_SET_ID, nullptr, "CCSID(%d)"},
    {MQIA_COMMAND_EVENT, c_CommandEvent, "CMDEV(%s)"},
    {MQIA_COMMAND_LEVEL, nullptr, "CMDLEVEL(%d)"},
    {MQIA_CONFIGURATION_EVENT, c_ConfigurationEvent, "CONFIGEV(%s)"},
    {MQIA_INHIBIT_EVENT, c_InhibitEvent, "INHIBTEV(%s)"},
    {MQIA_LOCAL_EVENT, c_LocalEvent, "LOCALEV(%s)"},
    {MQIA_LOGGER_EVENT, c_LoggerEvent, "LOGGEREV(%s)"},
    {MQIA_MSG_MARK_BROWSE_INTERVAL, nullptr, "MARKINT(%d)"},
    {MQIA_MAX_HANDLES, nullptr, "MAXHANDS(%d)"},
    {MQIA_MAX_PRIORITY, nullptr, "MAXPRTY(%d)"},
    {MQIA_MAX_UNCOMMITTED_MSGS, nullptr, "MAXUMSGS(%d)"},
    {MQIA_PERFORMANCE_EVENT, c_PerformanceEvent, "PERFMEV(%s)"},
    {MQIA_PLATFORM, c_Platform, "PLATFORM(%s)"},
    {MQIA_PUBSUB_MAXMSG_RETRY_COUNT, nullptr, "PSRTYCNT(%d)"},
    {MQIA_PUBSUB_MODE, c_PubSubMode, "PSMODE(%s)"},
    {MQIA_PUBSUB_NP_MSG, c_PubSubNPInputMsg, "PSNPMSG(%s)"},
    {MQIA_PUBSUB_NP_RESP, c_PubSubNPResponse, "PSNPRES(%s)"},
    {MQIA_PUBSUB_SYNC_PT, c_PubSubSyncPoint, "PSSYNCPT(%s)"},
    {MQIA_REMOTE_EVENT, c_RemoteEvent, "REMOTEEV(%s)"},
    {MQIA_SSL_EVENT, c_SSLEvent, "SSLEV(%s)"},
    {MQIA_SSL_FIPS_REQUIRED, c_SSLFIPSRequired, "SSLFIPS(%s)"},
    {MQIA_SSL_RESET_COUNT, nullptr, "SSLRKEYC(%d)"},
    {MQIA_START_STOP_EVENT, c_StartStopEvent, "STRSTPEV(%s)"},
    {MQIA_STATISTICS_AUTO_CLUSSDR, c_ClusterSenderStatistics, "STATACLS(%s)"},
    {MQIA_STATISTICS_CHANNEL, c_ChannelStatistics, "STATCHL(%s)"},
    {MQIA_STATISTICS_INTERVAL, nullptr, "STATINT(%d)"},
    {MQIA_STATISTICS_MQI, c_MQIStatistics, "STATMQI(%s)"},
    {MQIA_SYNCPOINT, c_SyncPoint, "%s"},
    {MQIA_TREE_LIFE_TIME, nullptr, "TREELIFE(%d)"},
    {MQIA_TRIGGER_INTERVAL, nullptr, "TRIGINT(%d)"},
    {0, nullptr, nullptr},
};

// append_item passes textOnly 0 for integer selectors and 1 for character ones. With 1, a matching
// row that has a keyword table is passed over and the search goes on. The format itself is not
// examined, so the caller must know which kind of selector it asks about.
const InqFormat *find_inq_format(MQLONG selector, int textOnly)
{
    // The null format marks the end. A null keywords pointer cannot serve, because ordinary rows
    // such as CURDEPTH(%d) have one too.
    for (const InqFormat *row = prm_to_msg; row->format != nullptr; row++)
        if (row->selector == selector && (!textOnly || row->keywords == nullptr))
            return row;
    // append_item has already stepped past the answer value when it sees this null, so the items
    // that follow still read their own values.
    return nullptr;
}

// The table must not be null; append_item tests the row's keywords first and prints the number
// itself when there is no table. With c_TriggerType and value 2, the third row matches and "EVERY"
// is returned.
const char *find_inq_keyword(const InqKeyword *table, MQLONG value)
{
    // The end test comes before the value comparison, so the terminator's 0 never counts as a
    // match. Looking up 0 in c_DefInputOpenOption, which has only 4 and 2, therefore ends the
    // loop.
    for (const InqKeyword *row = table; row->keyword != nullptr; row++)
        if (row->value == value)
            return row->keyword;
    // An unlisted value is not an error: the item's text stays empty, and only the separating
    // space from CallMQINQ may remain in the line.
    return nullptr;
}
