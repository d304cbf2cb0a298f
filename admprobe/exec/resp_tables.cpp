// The response layouts, keyword tables and display formats of admprobe: what is read from
// each response of an inquire command, in which order, as which PCF type, which rows are key
// rows (always shown), and which keyword table turns an integer into its MQSC word.
// Static data; every table ends with a null row.
#include "admprobe/exec/resp_tables.h"

#include <cmqcfc.h>

// ---- keyword tables: {value, keyword}, the first row with a matching value wins ----

const KeywordEntry c_qtype[] = {
    {3, "QALIAS"}, {7, "QCLUSTER"}, {1, "QLOCAL"}, {6, "QREMOTE"}, {2, "QMODEL"}, {0, nullptr},
};
// For USAGE in both queue layouts. The first row has the value 0 just like the closing row;
// keyword_of tells them apart by the null keyword, never by the value.
const KeywordEntry c_usage[] = {
    {0, "NORMAL"}, {1, "XMITQ"}, {0, nullptr},
};
// The attribute says whether get is inhibited, so the sense is turned round: 0, not inhibited,
// reads ENABLED. This matches MQQA_GET_ALLOWED and MQQA_GET_INHIBITED, which add_parameters sends
// for CMD_GET.
const KeywordEntry c_inhibit_get[] = {
    {0, "ENABLED"}, {1, "DISABLED"}, {0, nullptr},
};
// Same turned sense as c_inhibit_get, for PUT: an inhibit value of 1 is shown as DISABLED.
const KeywordEntry c_inhibit_put[] = {
    {0, "ENABLED"}, {1, "DISABLED"}, {0, nullptr},
};
// For DISTL, which the queue manager layout and both queue layouts share under one parameter id.
const KeywordEntry c_distLists[] = {
    {1, "YES"}, {0, "NO"}, {0, nullptr},
};
// For TRIGCTRL. It tells whether triggering is on at all; the condition that fires it is in
// c_TriggerType.
const KeywordEntry c_TriggerControl[] = {
    {0, "NOTRIGGER"}, {1, "TRIGGER"}, {0, nullptr},
};
// For DEFPSIST in both queue layouts, 1 giving YES and 0 NO.
const KeywordEntry c_def_persistence[] = {
    {1, "YES"}, {0, "NO"}, {0, nullptr},
};
// For CLUSQT. The numbering is not that of c_qtype: 2 is QALIAS here but QMODEL there, and 3 is
// QREMOTE here but QALIAS there, so the two tables can't be exchanged.
const KeywordEntry c_cluster_qtype[] = {
    {1, "QLOCAL"}, {2, "QALIAS"}, {3, "QREMOTE"}, {4, "QMGR"}, {0, nullptr},
};
// For DEFBIND in both queue layouts; a value above 2 gets no keyword.
const KeywordEntry c_def_bind[] = {
    {0, "OPEN"}, {1, "NOTFIXED"}, {2, "GROUP"}, {0, nullptr},
};
// For CHLINSTYPE in the channel status layout. The two rows are the instance types that
// add_parameters can ask for in CMD_CHS, where WORD_SAVED chooses SAVED.
const KeywordEntry c_chl_instance[] = {
    {1011, "CURRENT"}, {1012, "SAVED"}, {0, nullptr},
};
// For CHLTYPE in the channel and channel status layouts. The numbers have a gap: there is no row
// for 5, so keyword_of returns null for it. The order of the rows has no effect, since no value
// occurs twice.
const KeywordEntry c_channel_type[] = {
    {1, "SDR"}, {2, "SVR"}, {3, "RCVR"}, {4, "RQSTR"}, {7, "SVRCONN"}, {6, "CLNTCONN"},
    {8, "CLUSRCVR"}, {9, "CLUSSDR"}, {10, "MQTT"}, {11, "AMQP"}, {0, nullptr},
};
// For STATUS in the channel status and cluster queue manager layouts. The values run from 0 to 8
// and then jump to 13; anything between gets no keyword. INACTIVE is the value 0, a real state and
// not a missing one.
const KeywordEntry c_channel_status[] = {
    {0, "INACTIVE"}, {1, "BINDING"}, {2, "STARTING"}, {3, "RUNNING"}, {4, "STOPPING"},
    {5, "RETRYING"}, {6, "STOPPED"}, {7, "REQUESTING"}, {8, "PAUSED"}, {13, "INITIALIZING"},
    {0, nullptr},
};
// For SCHINIT and SCMDSERV of the queue manager and for CONTROL of a listener, in both its
// definition and its status. A change of a word here shows up in all of these.
const KeywordEntry c_svc_control[] = {
    {2, "MANUAL"}, {0, "QMGR"}, {1, "STARTONLY"}, {0, nullptr},
};
// For CMDSERV and CHINIT in the queue manager status and for STATUS of a listener. STOPPED has the
// value 0 and stands directly before the closing row, which differs from it only by its null
// keyword.
const KeywordEntry c_svc_status[] = {
    {1, "STARTING"}, {2, "RUNNING"}, {3, "STOPPING"}, {0, "STOPPED"}, {0, nullptr},
};
// For DEFTYPE of a cluster queue manager. The queue layouts print a DEFTYPE as well, but from
// another parameter id and with c_definition_type.
const KeywordEntry c_qm_def_type[] = {
    {1, "CLUSSDR"}, {2, "CLUSSDRA"}, {3, "CLUSRCVR"}, {4, "CLUSSDRB"}, {0, nullptr},
};
// For QMTYPE in the cluster queue manager layout: 1 marks a repository, 0 an ordinary member.
const KeywordEntry c_qmger_type[] = {
    {0, "NORMAL"}, {1, "REPOS"}, {0, nullptr},
};
// For SUSPEND in the cluster queue manager layout.
const KeywordEntry c_suspend[] = {
    {1, "YES"}, {0, "NO"}, {0, nullptr},
};
// Shared by the accounting, statistics and monitoring rows, such as ACCTQ, STATQ and MONQ, and
// therefore wider than one attribute needs: it has plain ON and OFF, the levels 17, 33 and 65, and
// the negative values -1 for NONE and -3 for QMGR. Negative values are ordinary rows, as
// keyword_of compares for equality.
const KeywordEntry c_monitoring_level[] = {
    {0, "OFF"}, {17, "LOW"}, {33, "MID"}, {65, "HIGH"}, {-1, "NONE"}, {-3, "QMGR"}, {1, "ON"},
    {0, nullptr},
};
// For APPLTYPE in the queue handle and connection layouts. Just four types are listed; for another
// one keyword_of returns null.
const KeywordEntry c_appl_type[] = {
    {7, "SYSTEM"}, {30, "CHINIT"}, {25, "USER"}, {35, "SYSTEMEXT"}, {0, nullptr},
};
// For ASTATE in the queue handle and connection layouts. The values 0 to 7 are all covered, though
// the rows are not in numeric order; the search does not depend on it.
const KeywordEntry c_async_state[] = {
    {6, "ACTIVE"}, {7, "INACTIVE"}, {4, "SUSPENDED"}, {5, "SUSPTEMP"}, {0, "NONE"}, {1, "STARTED"},
    {2, "STARTWAIT"}, {3, "STOPPED"}, {0, nullptr},
};
// For HSTATE in the queue handle and connection layouts. ACTIVE and INACTIVE are 1 and 0 here, but
// 6 and 7 in c_async_state.
const KeywordEntry c_handle_state[] = {
    {1, "ACTIVE"}, {0, "INACTIVE"}, {0, nullptr},
};
// Shared by BROWSE, INQUIRE, OUTPUT and SET of a queue handle, four separate parameters that each
// answer yes or no. INPUT has three answers and its own table.
const KeywordEntry c_mqqso_yn[] = {
    {1, "YES"}, {0, "NO"}, {0, nullptr},
};
// For INPUT of a queue handle. It says how the queue is open for input, with NO for a handle that
// is not open for input.
const KeywordEntry c_open_input_type[] = {
    {1, "SHARED"}, {2, "EXCL"}, {0, "NO"}, {0, nullptr},
};
// For URTYPE in the queue handle and connection layouts; XA is 4 although it stands second.
const KeywordEntry c_uow_type[] = {
    {0, "QMGR"}, {4, "XA"}, {1, "CICS"}, {2, "RRS"}, {3, "IMS"}, {0, nullptr},
};
// For MONCHL in four layouts and for STATCHL of the queue manager and of a channel definition. The
// word for 33 is MEDIUM here and MID in c_monitoring_level, which STATCHL of a channel status
// uses, so the printed word depends on the table the layout row names.
const KeywordEntry c_mon_channel[] = {
    {0, "OFF"}, {-3, "QMGR"}, {17, "LOW"}, {33, "MEDIUM"}, {65, "HIGH"}, {0, nullptr},
};
// For CONVERT in the channel and cluster queue manager layouts.
const KeywordEntry c_data_conversion[] = {
    {0, "NO"}, {1, "YES"}, {0, nullptr},
};
// For MCATYPE in the channel and cluster queue manager layouts. The values begin at 1, so 0 gets
// no keyword.
const KeywordEntry c_mca_type[] = {
    {1, "PROCESS"}, {2, "THREAD"}, {0, nullptr},
};
// For NPMSPEED, which the channel, channel status and cluster queue manager layouts all show.
const KeywordEntry c_npm_speed[] = {
    {1, "NORMAL"}, {2, "FAST"}, {0, nullptr},
};
// For SECPROT in the channel status layout. The values double from 1 to 8 but 4 is TLSV12, so the
// number can't be read as a version.
const KeywordEntry c_sec_protocol[] = {
    {0, "NONE"}, {1, "SSLV3"}, {2, "TLSV1"}, {4, "TLSV12"}, {8, "TLSV13"}, {0, nullptr},
};
// For PROPCTL of queues and channels. NONE is the value 1 here, while 0 means COMPAT.
const KeywordEntry c_prop_control[] = {
    {0, "COMPAT"}, {1, "NONE"}, {2, "ALL"}, {3, "FORCE"}, {0, nullptr},
};
// For CONNOPTS of a connection. The values are option bits that can be combined, but keyword_of
// compares the whole number: 256 finds MQCNO_SHARED_BINDING, while 288, which is 256 + 32, finds
// no row. Three rows have the value 0, and the first, MQCNO_STANDARD_BINDING, is the one
// keyword_of returns. Reordering them would change the word for 0.
const KeywordEntry c_con_opt[] = {
    {0, "MQCNO_STANDARD_BINDING"}, {1, "MQCNO_FASTPATH_BINDING"},
    {2, "MQCNO_SERIALIZE_CONN_TAG_Q_MGR"}, {4, "MQCNO_SERIALIZE_CONN_TAG_QSG"},
    {8, "MQCNO_RESTRICT_CONN_TAG_Q_MGR"}, {16, "MQCNO_RESTRICT_CONN_TAG_QSG"},
    {32, "MQCNO_HANDLE_SHARE_NONE"}, {64, "MQCNO_HANDLE_SHARE_BLOCK"},
    {128, "MQCNO_HANDLE_SHARE_NO_BLOCK"}, {256, "MQCNO_SHARED_BINDING"},
    {512, "MQCNO_ISOLATED_BINDING"}, {131072, "MQCNO_GUARDIAN_BINDING"},
    {4096, "MQCNO_ACCOUNTING_MQI_ENABLED"}, {8192, "MQCNO_ACCOUNTING_MQI_DISABLED"},
    {16384, "MQCNO_ACCOUNTING_Q_ENABLED"}, {32768, "MQCNO_ACCOUNTING_Q_DISABLED"},
    {65536, "MQCNO_NO_CONV_SHARING"}, {262144, "MQCNO_ALL_CONVS_SHARE"},
    {524288, "MQCNO_CD_FOR_OUTPUT_ONLY"}, {1048576, "MQCNO_USE_CD_SELECTION"},
    {0, "MQCNO_RECONNECT_AS_DEF"}, {16777216, "MQCNO_RECONNECT"},
    {33554432, "MQCNO_RECONNECT_DISABLED"}, {67108864, "MQCNO_RECONNECT_Q_MGR"}, {0, "MQCNO_NONE"},
    {0, nullptr},
};
// For OBJTYPE of a connection's handle. There is no row for 4, so that value gets no keyword.
const KeywordEntry c_obj_type[] = {
    {1, "QUEUE"}, {2, "NAMELIST"}, {3, "PROCESS"}, {5, "QMGR"}, {6, "CHANNEL"}, {7, "AUTINFO"},
    {8, "TOPIC"}, {0, nullptr},
};
// For OPENOPTS in the queue handle and connection layouts. As in c_con_opt the values are single
// bits: 16 alone finds MQOO_OUTPUT, but 8208, which is 8192 + 16, equals no row. Two rows have the
// value 0; a whole-value search returns the first, MQOO_BIND_AS_Q_DEF.
const KeywordEntry c_open_options[] = {
    {0, "MQOO_BIND_AS_Q_DEF"}, {0, "MQOO_READ_AHEAD_AS_Q_DEF"}, {1, "MQOO_INPUT_AS_Q_DEF"},
    {2, "MQOO_INPUT_SHARED"}, {4, "MQOO_INPUT_EXCLUSIVE"}, {8, "MQOO_BROWSE"}, {16, "MQOO_OUTPUT"},
    {32, "MQOO_INQUIRE"}, {64, "MQOO_SET"}, {128, "MQOO_SAVE_ALL_CONTEXT"},
    {256, "MQOO_PASS_IDENTITY_CONTEXT"}, {512, "MQOO_PASS_ALL_CONTEXT"},
    {1024, "MQOO_SET_IDENTITY_CONTEXT"}, {2048, "MQOO_SET_ALL_CONTEXT"},
    {4096, "MQOO_ALTERNATE_USER_AUTHORITY"}, {8192, "MQOO_FAIL_IF_QUIESCING"},
    {16384, "MQOO_BIND_ON_OPEN"}, {32768, "MQOO_BIND_NOT_FIXED"}, {131072, "MQOO_CO_OP"},
    {524288, "MQOO_NO_READ_AHEAD"}, {1048576, "MQOO_READ_AHEAD"}, {65536, "MQOO_RESOLVE_NAMES"},
    {262144, "MQOO_RESOLVE_LOCAL_Q"}, {0, nullptr},
};
// For UOWSTATE of a connection. These rows carry the full constant names instead of short words,
// and are printed that way.
const KeywordEntry c_uow_state[] = {
    {0, "MQUOWST_NONE"}, {1, "MQUOWST_ACTIVE"}, {2, "MQUOWST_PREPARED"}, {0, nullptr},
};
// For TYPE in the connection layout. It tells whether a response describes the connection itself
// or one of its handles, the distinction that CMD_CON requests with its information type.
const KeywordEntry c_conn_type[] = {
    {1111, "CONN"}, {1112, "HANDLE"}, {1113, "ALL"}, {0, nullptr},
};
// For INDOUBT in the channel status layout. A channel that answers YES is what CMD_RSLV settles by
// commit or backout.
const KeywordEntry c_indoubt_status[] = {
    {0, "NO"}, {1, "YES"}, {0, nullptr},
};
// For SUBSTATE in the channel status layout. The values go in hundreds, with NETCONNECT at 1250 as
// the exception, so a value between two rows has no keyword and must not be rounded to the nearest
// one. OTHER is 0.
const KeywordEntry c_chs_substate[] = {
    {1200, "CHADEXIT"}, {1800, "COMPRESS"}, {100, "ENDBATCH"}, {1300, "SSLHANDSHK"},
    {600, "HEARTBEAT"}, {1600, "MQGET"}, {1500, "MQPUT"}, {1100, "MREXIT"}, {1000, "MSGEXIT"},
    {1400, "NAMESERVER"}, {1250, "NETCONNECT"}, {0, "OTHER"}, {300, "RECEIVE"}, {500, "RESYNCH"},
    {700, "SCYEXIT"}, {900, "SENDEXIT"}, {200, "SEND"}, {400, "SERIALIZE"},
    // In a receive exit and in an MQI call, as MQSC names these substates.
    {800, "RCVEXIT"}, {1700, "MQICALL"}, {0, nullptr},
};
// For STATUS of the queue manager. The channel and listener status rows print the same word STATUS
// but come from other parameter ids and have their own tables.
const KeywordEntry c_qmstatus[] = {
    {1, "STARTING"}, {2, "RUNNING"}, {3, "QUIESCING"}, {0, nullptr},
};
// For LDAPCONN in the queue manager status. INACTIVE is 0, the value before the closing row.
const KeywordEntry c_ldap_connection_status[] = {
    {1, "CONNECTED"}, {2, "ERROR"}, {0, "INACTIVE"}, {0, nullptr},
};
// For ACCTCONO and ACTVCONO, the two settings that say whether an application may override the
// queue manager's choice.
const KeywordEntry c_override_mode[] = {
    {0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr},
};
// For ACTIVREC and ROUTEREC of the queue manager: 1 is QUE and 2 is MSG, although MSG is listed
// first.
const KeywordEntry c_recording_mode[] = {
    {0, "DISABLED"}, {2, "MSG"}, {1, "QUE"}, {0, nullptr},
};
// For ADOPTCHK. ALL is the value 1 and not the sum of the others; 2 and 4 are the single checks,
// and a sum such as 6 finds no row.
const KeywordEntry c_adopt_check[] = {
    {2, "QMGR"}, {4, "NETADDR"}, {1, "ALL"}, {0, "NONE"}, {0, nullptr},
};
// For ADOPTMCA. The value 1 reads ALL here as well, but 0 reads NO where c_adopt_check has NONE.
const KeywordEntry c_adopt_type[] = {
    {0, "NO"}, {1, "ALL"}, {0, nullptr},
};
// For CERTVPOL of the queue manager; ANY is the value 0.
const KeywordEntry c_cert_val_policy[] = {
    {0, "ANY"}, {1, "RFC5280"}, {0, nullptr},
};
// Shared by the event switches of the queue manager, such as AUTHOREV, CMDEV and SSLEV, and by the
// three queue depth events of a queue. EXCEPTION and NODISPLAY are meant for some of them only,
// yet one table can serve all because the numbers agree.
const KeywordEntry c_event_mode[] = {
    {0, "DISABLED"}, {1, "ENABLED"}, {2, "EXCEPTION"}, {3, "NODISPLAY"}, {0, nullptr},
};
// For CFCONLOS of the queue manager, where 0 is TERMINATE.
const KeywordEntry c_cfconlos[] = {
    {0, "TERMINATE"}, {1, "TOLERATE"}, {0, nullptr},
};
// For CHAD. The event switch CHADEV beside it in the layout uses c_event_mode.
const KeywordEntry c_chad_mode[] = {
    {0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr},
};
// For CHLAUTH of the queue manager. Its rows equal those of c_chad_mode; a separate table lets
// either change alone.
const KeywordEntry c_chla_mode[] = {
    {0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr},
};
// For CLWLUSEQ of the queue manager and of queues. The value -3, by which a queue defers to its
// queue manager, is looked up like any other number.
const KeywordEntry c_clwl_useq[] = {
    {-3, "QMGR"}, {1, "ANY"}, {0, "LOCAL"}, {0, nullptr},
};
// For DEFCLXQ of the queue manager: 0 is SCTQ, 1 is CHL.
const KeywordEntry c_clxq_type[] = {
    {0, "SCTQ"}, {1, "CHL"}, {0, nullptr},
};
// For DNSWLM. Only 0 has a keyword; for every other value keyword_of runs to the closing row and
// returns null.
const KeywordEntry c_dnswlm_control[] = {
    {0, "NO"}, {0, nullptr},
};
// For GROUPUR of the queue manager.
const KeywordEntry c_gur_mode[] = {
    {0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr},
};
// For IGQ. The authority that goes with it is IGQAUT, translated by c_igqpa_mode.
const KeywordEntry c_igq_mode[] = {
    {0, "DISABLED"}, {1, "ENABLED"}, {0, nullptr},
};
// For IGQAUT. The values begin at 1, so 0 gets no keyword even though the closing row has that
// number.
const KeywordEntry c_igqpa_mode[] = {
    {1, "DEFAULT"}, {2, "CONTEXT"}, {3, "IGQ"}, {4, "ALTORIGQ"}, {0, nullptr},
};
// For IPADDRV. The numbers 0 and 1 are codes and not the protocol versions 4 and 6.
const KeywordEntry c_ipaddr_mode[] = {
    {0, "IPV4"}, {1, "IPV6"}, {0, nullptr},
};
// For PLATFORM. The value 3 is listed twice, as AIX and as UNIX; keyword_of stops at the first, so
// 3 always reads AIX. Swapping those rows would change the output.
const KeywordEntry c_platform[] = {
    {3, "AIX"}, {13, "NSK"}, {4, "OS400"}, {3, "UNIX"}, {11, "WINDOWSNT"}, {1, "ZOS"}, {0, nullptr},
};
// For PSCLUS of the queue manager.
const KeywordEntry c_psclus_mode[] = {
    {1, "ENABLED"}, {0, "DISABLED"}, {0, nullptr},
};
// For PSMODE. ENABLED is 2 here, not 1 as in most on/off tables; 1 is COMPAT.
const KeywordEntry c_psmode[] = {
    {1, "COMPAT"}, {0, "DISABLED"}, {2, "ENABLED"}, {0, nullptr},
};
// Shared by PSNPMSG and PSNPRES, which say what happens to publish/subscribe messages and
// responses that can't be delivered.
const KeywordEntry c_undelivered_mode[] = {
    {0, "NORMAL"}, {1, "SAFE"}, {2, "DISCARD"}, {3, "KEEP"}, {0, nullptr},
};
// For PSSYNCPT. The value 0 reads YES and 1 reads IFPER, so this must not be replaced by a yes/no
// table.
const KeywordEntry c_pssync_mode[] = {
    {1, "IFPER"}, {0, "YES"}, {0, nullptr},
};
// For RCVTTYPE, which says how the number in RCVTIME is to be applied: as a factor, as an addition
// or as the value itself.
const KeywordEntry c_rcvtime_mode[] = {
    {0, "MULTIPLY"}, {1, "ADD"}, {2, "EQUAL"}, {0, nullptr},
};
// For REVDNS. The sense is turned round: 0 is ENABLED and 1 is DISABLED, the opposite of
// c_override_mode and its like.
const KeywordEntry c_dns_mode[] = {
    {1, "DISABLED"}, {0, "ENABLED"}, {0, nullptr},
};
// For SCYCASE of the queue manager.
const KeywordEntry c_scyc[] = {
    {0, "UPPER"}, {1, "MIXED"}, {0, nullptr},
};
// For SPLCAP and XRCAP, two capability flags of the queue manager.
const KeywordEntry c_splcap[] = {
    {1, "ENABLED"}, {0, "DISABLED"}, {0, nullptr},
};
// For SQQMNAME of the queue manager; 0 reads USE, 1 reads IGNORE.
const KeywordEntry c_sharedqqmgrname[] = {
    {0, "USE"}, {1, "IGNORE"}, {0, nullptr},
};
// For SSLFIPS of the queue manager.
const KeywordEntry c_sslfipsrequired[] = {
    {0, "NO"}, {1, "YES"}, {0, nullptr},
};
// For SUITEB, which arrives as an integer list. Each element is looked up by itself, so a list of
// 2 and 4 gives two words, and the display format takes a string instead of a number. NONE is the
// value 1, not 0.
const KeywordEntry c_suite_b[] = {
    {1, "NONE"}, {2, "128_BIT"}, {4, "192_BIT"}, {0, nullptr},
};
// For SYNCPT of the queue manager.
const KeywordEntry c_syncpoint[] = {
    {1, "YES"}, {0, "NO"}, {0, nullptr},
};
// For TCPKEEP of the queue manager. The channel attribute KAINT is an interval in its own right
// and has no table.
const KeywordEntry c_tcpkeepalive[] = {
    {1, "YES"}, {0, "NO"}, {0, nullptr},
};
// For TCPSTACK of the queue manager, with 0 for a single stack.
const KeywordEntry c_tcpstacktype[] = {
    {0, "SINGLE"}, {1, "MULTI"}, {0, nullptr},
};
// For TRAXSTR. The row TRAXTBL next to it in the layout is a plain number.
const KeywordEntry c_traxstr[] = {
    {1, "YES"}, {0, "NO"}, {0, nullptr},
};
// For DEFPRESP in both queue layouts. The values begin at 1, so 0 gets no keyword.
const KeywordEntry c_mqprt_sync_response[] = {
    {1, "SYNC"}, {2, "ASYNC"}, {0, nullptr},
};
// For DEFTYPE in both queue layouts. TEMPDYN is 3 and SHAREDYN is 4, although they are listed the
// other way round.
const KeywordEntry c_definition_type[] = {
    {1, "PREDEFINED"}, {2, "PERMDYN"}, {4, "SHAREDYN"}, {3, "TEMPDYN"}, {0, nullptr},
};
// For DEFSOPT in both queue layouts. The numbers are those of the matching open options in
// c_open_options: 2 for shared and 4 for exclusive input.
const KeywordEntry c_def_input_open_option[] = {
    {4, "EXCL"}, {2, "SHARED"}, {0, nullptr},
};
// For DEFREADA of a queue and READA of a connection's handle. One table covers both the configured
// default and the state of an open handle.
const KeywordEntry c_read_ahead[] = {
    {0, "NO"}, {1, "YES"}, {2, "DISABLED"}, {4, "BACKLOG"}, {3, "INHIBITED"}, {0, nullptr},
};
// For HARDENBO in both queue layouts. The value 0 prints NOHARDENBO as the word, while the label
// before it remains HARDENBO.
const KeywordEntry c_harden_get_backout[] = {
    {1, "HARDENBO"}, {0, "NOHARDENBO"}, {0, nullptr},
};
// For INDXTYPE in both queue layouts. There is no row for 3, so that value gets no keyword.
const KeywordEntry c_index_type[] = {
    {0, "NONE"}, {1, "MSGID"}, {2, "CORRELID"}, {4, "MSGTOKEN"}, {5, "GROUPID"}, {0, nullptr},
};
// For MSGDLVSQ in both queue layouts, where 0 is PRIORITY.
const KeywordEntry c_MsgDeliverySequence[] = {
    {0, "PRIORITY"}, {1, "FIFO"}, {0, nullptr},
};
// For NPMCLASS in both queue layouts. HIGH is 10, not 1; the values between have no row.
const KeywordEntry c_NonPersistentMessageClass[] = {
    {0, "NORMAL"}, {10, "HIGH"}, {0, nullptr},
};
// For QSVCIEV. It selects which service interval event is raised, so it has three answers and
// can't use c_event_mode; the interval itself is QSVCINT.
const KeywordEntry c_QServiceIntervalEvent[] = {
    {1, "HIGH"}, {2, "OK"}, {0, "NONE"}, {0, nullptr},
};
// For QSGDISP, a key row in the queue, queue status, channel and connection layouts. Changing a
// word here therefore changes lines that are always shown.
const KeywordEntry c_QSGDisposition[] = {
    {1, "COPY"}, {3, "GROUP"}, {0, "QMGR"}, {2, "SHARED"}, {0, nullptr},
};
// For SCOPE, which r_inq_q has and r_inq_q_clus leaves out.
const KeywordEntry c_Scope[] = {
    {1, "QMGR"}, {2, "CELL"}, {0, nullptr},
};
// For SHRBLTY in both queue layouts.
const KeywordEntry c_Shareability[] = {
    {1, "SHARE"}, {0, "NOSHARE"}, {0, nullptr},
};
// For TRIGTYPE. DEPTH is the type to which the number in TRIGDPTH belongs.
const KeywordEntry c_TriggerType[] = {
    {0, "NONE"}, {1, "FIRST"}, {2, "EVERY"}, {3, "DEPTH"}, {0, nullptr},
};
// For TYPE in the two queue status layouts. It shows which of them a response belongs to: CMD_QUES
// gets QUEUE, and CMD_QUEH, which asks for handles, gets HANDLE.
const KeywordEntry c_StatusType[] = {
    {1105, "QUEUE"}, {1104, "HANDLE"}, {0, nullptr},
};
// For DEFCDISP, a key row of the channel and channel status layouts. Its numbers differ from those
// of c_QSGDisposition, although both have SHARED as 2.
const KeywordEntry c_DefaultChannelDisposition[] = {
    {4, "PRIVATE"}, {5, "FIXSHARED"}, {2, "SHARED"}, {0, nullptr},
};
// For AFFINITY in the channel layout.
const KeywordEntry c_ConnectionAffinity[] = {
    {1, "PREFERRED"}, {0, "NONE"}, {0, nullptr},
};
// For COMPHDR and COMPMSG in the channel, channel status and cluster queue manager layouts. Both
// arrive as integer lists, so the lookup is made for one element at a time. ANY is 268435455,
// which is 0x0FFFFFFF with all lower bits set; it is matched as a whole number and not bit by bit.
const KeywordEntry c_Compression[] = {
    {8, "SYSTEM"}, {1, "RLE"}, {2, "ZLIBFAST"}, {4, "ZLIBHIGH"}, {268435455, "ANY"}, {0, "NONE"},
    {0, nullptr},
};
// For DEFRECON in the channel layout. DISABLED is 3 and distinct from NO, which is 0.
const KeywordEntry c_DefReconnect[] = {
    {0, "NO"}, {1, "YES"}, {2, "QMGR"}, {3, "DISABLED"}, {0, nullptr},
};
// For PUTAUT in the channel and cluster queue manager layouts. The values begin at 1.
const KeywordEntry c_PutAuthority[] = {
    {1, "DEF"}, {2, "CTX"}, {0, nullptr},
};
// For SSLCAUTH. REQUIRED is 0 and OPTIONAL 1, so the value can't be read as a yes/no flag for
// "required".
const KeywordEntry c_SSLClientAuth[] = {
    {0, "REQUIRED"}, {1, "OPTIONAL"}, {0, nullptr},
};
// For TRPTYPE of channels, listeners, listener status and cluster queue managers. The values begin
// at 1, so 0 gets no keyword.
const KeywordEntry c_TransportType[] = {
    {1, "LU62"}, {2, "TCP"}, {3, "NETBIOS"}, {4, "SPX"}, {5, "DECNET"}, {0, nullptr},
};
// For USEDLQ in the channel and cluster queue manager layouts. NO is 1 and YES is 2, unlike the
// other yes/no tables, where they are 0 and 1.
const KeywordEntry c_UseDLQ[] = {
    {1, "NO"}, {2, "YES"}, {0, nullptr},
};
// For STOPREQ, a key row of the channel status layout.
const KeywordEntry c_StopRequested[] = {
    {0, "NO"}, {1, "YES"}, {0, nullptr},
};
// For MCASTAT in the channel status layout. RUNNING is 3, the same number as in c_channel_status;
// 1 and 2 have no row. The word for 0 contains a blank, so output can't be split on blanks alone.
const KeywordEntry c_MCAStatus[] = {
    {0, "NOT RUNNING"}, {3, "RUNNING"}, {0, nullptr},
};

// ---- response layouts: {PCF type, selectable, parameter id, keyword table} ----

const RespItem r_inq_qmgr[] = {
    {MQCFT_STRING, 0, 2015, nullptr}, // QMNAME
    {MQCFT_INTEGER, 1, 136, c_override_mode}, // ACCTCONO
    {MQCFT_INTEGER, 1, 135, nullptr}, // ACCTINT
    {MQCFT_INTEGER, 1, 133, c_monitoring_level}, // ACCTMQI
    {MQCFT_INTEGER, 1, 134, c_monitoring_level}, // ACCTQ
    {MQCFT_INTEGER, 1, 100, nullptr}, // ACTCHL
    {MQCFT_INTEGER, 1, 138, c_recording_mode}, // ACTIVREC
    {MQCFT_INTEGER, 1, 239, c_override_mode}, // ACTVCONO
    {MQCFT_INTEGER, 1, 240, c_monitoring_level}, // ACTVTRC
    {MQCFT_INTEGER, 1, 102, c_adopt_check}, // ADOPTCHK
    {MQCFT_INTEGER, 1, 103, c_adopt_type}, // ADOPTMCA
    {MQCFT_STRING, 1, 2027, nullptr}, // ALTDATE
    {MQCFT_STRING, 1, 2028, nullptr}, // ALTTIME
    {MQCFT_INTEGER, 1, 47, c_event_mode}, // AUTHOREV
    {MQCFT_INTEGER, 1, 74, c_event_mode}, // BRIDGEEV
    {MQCFT_INTEGER, 1, 2, nullptr}, // CCSID
    {MQCFT_STRING, 1, 2121, nullptr}, // CERTLABL
    {MQCFT_STRING, 1, 2131, nullptr}, // CERTQSGL
    {MQCFT_INTEGER, 1, 252, c_cert_val_policy}, // CERTVPOL
    {MQCFT_INTEGER, 1, 245, c_cfconlos}, // CFCONLOS
    {MQCFT_INTEGER, 1, 55, c_chad_mode}, // CHAD
    {MQCFT_INTEGER, 1, 56, c_event_mode}, // CHADEV
    {MQCFT_STRING, 1, 2026, nullptr}, // CHADEXIT
    {MQCFT_INTEGER, 1, 101, nullptr}, // CHIADAPS
    {MQCFT_INTEGER, 1, 105, nullptr}, // CHIDISPS
    {MQCFT_STRING, 1, 2076, nullptr}, // CHISERVP
    {MQCFT_INTEGER, 1, 73, c_event_mode}, // CHLEV
    {MQCFT_INTEGER, 1, 248, c_chla_mode}, // CHLAUTH
    {MQCFT_STRING, 1, 2034, nullptr}, // CLWLDATA
    {MQCFT_STRING, 1, 2033, nullptr}, // CLWLEXIT
    {MQCFT_INTEGER, 1, 58, nullptr}, // CLWLLEN
    {MQCFT_INTEGER, 1, 97, nullptr}, // CLWLMRUC
    {MQCFT_INTEGER, 1, 98, c_clwl_useq}, // CLWLUSEQ
    {MQCFT_INTEGER, 1, 99, c_event_mode}, // CMDEV
    {MQCFT_INTEGER, 1, 31, nullptr}, // CMDLEVEL
    {MQCFT_STRING, 1, 2003, nullptr}, // COMMANDQ
    {MQCFT_INTEGER, 1, 51, c_event_mode}, // CONFIGEV
    {MQCFT_STRING, 1, 2125, nullptr}, // CONNAUTH
    {MQCFT_STRING, 1, 2004, nullptr}, // CRDATE
    {MQCFT_STRING, 1, 2005, nullptr}, // CRTIME
    {MQCFT_STRING, 1, 2119, nullptr}, // CUSTOM
    {MQCFT_STRING, 1, 2006, nullptr}, // DEADQ
    {MQCFT_INTEGER, 1, 250, c_clxq_type}, // DEFCLXQ
    {MQCFT_STRING, 1, 2025, nullptr}, // DEFXMITQ
    {MQCFT_STRING, 1, 2014, nullptr}, // DESCR
    {MQCFT_INTEGER, 1, 34, c_distLists}, // DISTL
    {MQCFT_STRING, 1, 2071, nullptr}, // DNSGROUP
    {MQCFT_INTEGER, 1, 106, c_dnswlm_control}, // DNSWLM
    {MQCFT_INTEGER, 1, 39, nullptr}, // EXPRYINT
    {MQCFT_INTEGER, 1, 221, c_gur_mode}, // GROUPUR
    {MQCFT_INTEGER, 1, 64, c_igq_mode}, // IGQ
    {MQCFT_INTEGER, 1, 65, c_igqpa_mode}, // IGQAUT
    {MQCFT_STRING, 1, 2041, nullptr}, // IGQUSER
    {MQCFT_INTEGER, 1, 48, c_event_mode}, // INHIBTEV
    {MQCFT_INTEGER, 1, 93, c_ipaddr_mode}, // IPADDRV
    {MQCFT_INTEGER, 1, 49, c_event_mode}, // LOCALEV
    {MQCFT_INTEGER, 1, 94, c_event_mode}, // LOGGEREV
    {MQCFT_INTEGER, 1, 107, nullptr}, // LSTRTMR
    {MQCFT_STRING, 1, 2072, nullptr}, // LUGROUP
    {MQCFT_STRING, 1, 2073, nullptr}, // LUNAME
    {MQCFT_STRING, 1, 2074, nullptr}, // LU62ARM
    {MQCFT_INTEGER, 1, 108, nullptr}, // LU62CHL
    {MQCFT_INTEGER, 1, 68, nullptr}, // MARKINT
    {MQCFT_INTEGER, 1, 109, nullptr}, // MAXCHL
    {MQCFT_INTEGER, 1, 11, nullptr}, // MAXHANDS
    {MQCFT_INTEGER, 1, 13, nullptr}, // MAXMSGL
    {MQCFT_INTEGER, 1, 192, nullptr}, // MAXPROPL
    {MQCFT_INTEGER, 1, 14, nullptr}, // MAXPRTY
    {MQCFT_INTEGER, 1, 33, nullptr}, // MAXUMSGS
    {MQCFT_INTEGER, 1, 124, c_monitoring_level}, // MONACLS
    {MQCFT_INTEGER, 1, 122, c_mon_channel}, // MONCHL
    {MQCFT_INTEGER, 1, 123, c_monitoring_level}, // MONQ
    {MQCFT_INTEGER, 1, 140, nullptr}, // OPORTMAX
    {MQCFT_INTEGER, 1, 110, nullptr}, // OPORTMIN
    {MQCFT_STRING, 1, 2102, nullptr}, // PARENT
    {MQCFT_INTEGER, 1, 53, c_event_mode}, // PERFMEV
    {MQCFT_INTEGER, 1, 32, c_platform}, // PLATFORM
    {MQCFT_INTEGER, 1, 187, c_psmode}, // PSMODE
    {MQCFT_INTEGER, 1, 249, c_psclus_mode}, // PSCLUS
    {MQCFT_INTEGER, 1, 203, c_undelivered_mode}, // PSNPMSG
    {MQCFT_INTEGER, 1, 205, c_undelivered_mode}, // PSNPRES
    {MQCFT_INTEGER, 1, 206, nullptr}, // PSRTYCNT
    {MQCFT_INTEGER, 1, 207, c_pssync_mode}, // PSSYNCPT
    {MQCFT_STRING, 1, 2032, nullptr}, // QMID
    {MQCFT_STRING, 1, 2040, nullptr}, // QSGNAME
    {MQCFT_INTEGER, 1, 111, nullptr}, // RCVTIME
    {MQCFT_INTEGER, 1, 113, nullptr}, // RCVTMIN
    {MQCFT_INTEGER, 1, 112, c_rcvtime_mode}, // RCVTTYPE
    {MQCFT_INTEGER, 1, 50, c_event_mode}, // REMOTEEV
    {MQCFT_STRING, 1, 2035, nullptr}, // REPOS
    {MQCFT_STRING, 1, 2036, nullptr}, // REPOSNL
    {MQCFT_INTEGER, 1, 254, c_dns_mode}, // REVDNS
    {MQCFT_INTEGER, 1, 137, c_recording_mode}, // ROUTEREC
    {MQCFT_INTEGER, 1, 119, c_svc_control}, // SCHINIT
    {MQCFT_INTEGER, 1, 120, c_svc_control}, // SCMDSERV
    {MQCFT_INTEGER, 1, 141, c_scyc}, // SCYCASE
    {MQCFT_INTEGER, 1, 251, c_splcap}, // SPLCAP
    {MQCFT_INTEGER, 1, 77, c_sharedqqmgrname}, // SQQMNAME
    {MQCFT_STRING, 1, 2050, nullptr}, // SSLCRLNL
    {MQCFT_STRING, 1, 2051, nullptr}, // SSLCRYP
    {MQCFT_INTEGER, 1, 75, c_event_mode}, // SSLEV
    {MQCFT_INTEGER, 1, 92, c_sslfipsrequired}, // SSLFIPS
    {MQCFT_STRING, 1, 2049, nullptr}, // SSLKEYR
    {MQCFT_INTEGER, 1, 76, nullptr}, // SSLRKEYC
    {MQCFT_INTEGER, 1, 69, nullptr}, // SSLTASKS
    {MQCFT_INTEGER, 1, 130, c_monitoring_level}, // STATACLS
    {MQCFT_INTEGER, 1, 129, c_mon_channel}, // STATCHL
    {MQCFT_INTEGER, 1, 131, nullptr}, // STATINT
    {MQCFT_INTEGER, 1, 127, c_monitoring_level}, // STATMQI
    {MQCFT_INTEGER, 1, 128, c_monitoring_level}, // STATQ
    {MQCFT_INTEGER, 1, 52, c_event_mode}, // STRSTPEV
    {MQCFT_INTEGER_LIST, 1, 247, c_suite_b}, // SUITEB
    {MQCFT_INTEGER, 1, 30, c_syncpoint}, // SYNCPT
    {MQCFT_INTEGER, 1, 114, nullptr}, // TCPCHL
    {MQCFT_INTEGER, 1, 115, c_tcpkeepalive}, // TCPKEEP
    {MQCFT_STRING, 1, 2075, nullptr}, // TCPNAME
    {MQCFT_INTEGER, 1, 116, c_tcpstacktype}, // TCPSTACK
    {MQCFT_INTEGER, 1, 117, c_traxstr}, // TRAXSTR
    {MQCFT_INTEGER, 1, 118, nullptr}, // TRAXTBL
    {MQCFT_INTEGER, 1, 183, nullptr}, // TREELIFE
    {MQCFT_INTEGER, 1, 25, nullptr}, // TRIGINT
    {MQCFT_STRING, 1, 2120, nullptr}, // VERSION
    {MQCFT_INTEGER, 1, 243, c_splcap}, // XRCAP
    {0, 0, 0, nullptr},
};

// Used by CMD_QMS. The name and the state are key rows, shown whichever attributes are selected.
// STARTDA and STARTTI have other parameter ids here than in the listener status, so the same word
// appears twice in prm_to_msg.
const RespItem r_inq_qmstatus[] = {
    {MQCFT_STRING, 0, 2015, nullptr}, // QMNAME
    {MQCFT_INTEGER, 0, 1149, c_qmstatus}, // STATUS
    {MQCFT_INTEGER, 1, 1230, nullptr}, // CONNS
    {MQCFT_INTEGER, 1, 1233, c_svc_status}, // CMDSERV
    {MQCFT_INTEGER, 1, 1232, c_svc_status}, // CHINIT
    {MQCFT_STRING, 1, 2116, nullptr}, // INSTNAME
    {MQCFT_STRING, 1, 2117, nullptr}, // INSTPATH
    {MQCFT_STRING, 1, 2115, nullptr}, // INSTDESC
    {MQCFT_INTEGER, 1, 1409, c_ldap_connection_status}, // LDAPCONN
    {MQCFT_STRING, 1, 3071, nullptr}, // CURRLOG
    {MQCFT_STRING, 1, 3074, nullptr}, // LOGPATH
    {MQCFT_STRING, 1, 3073, nullptr}, // MEDIALOG
    {MQCFT_STRING, 1, 3072, nullptr}, // RECLOG
    {MQCFT_STRING, 1, 3175, nullptr}, // STARTDA
    {MQCFT_STRING, 1, 3176, nullptr}, // STARTTI
    {0, 0, 0, nullptr},
};

// Used by CMD_QUE. One layout serves every queue type, so it lists attributes that a given queue
// does not have: a local queue has no RNAME, a remote one no CURDEPTH. The rows are walked in
// order, which makes this the order of the output. Name, disposition and type come first as key
// rows. Each id needs a format in prm_to_msg as well.
const RespItem r_inq_q[] = {
    {MQCFT_STRING, 0, 2016, nullptr}, // QUEUE
    {MQCFT_INTEGER, 0, 63, c_QSGDisposition}, // QSGDISP
    {MQCFT_INTEGER, 0, 20, c_qtype}, // TYPE
    {MQCFT_INTEGER, 1, 134, c_monitoring_level}, // ACCTQ
    {MQCFT_STRING, 1, 2027, nullptr}, // ALTDATE
    {MQCFT_STRING, 1, 2028, nullptr}, // ALTTIME
    {MQCFT_STRING, 1, 2002, nullptr}, // TARGET
    {MQCFT_STRING, 1, 2019, nullptr}, // BOQNAME
    {MQCFT_INTEGER, 1, 22, nullptr}, // BOTHRESH
    {MQCFT_STRING, 1, 2039, nullptr}, // CFSTRUCT
    {MQCFT_STRING, 1, 2030, nullptr}, // CLUSNL
    {MQCFT_STRING, 1, 2029, nullptr}, // CLUSTER
    {MQCFT_STRING, 1, 2124, nullptr}, // CLCHNAME
    {MQCFT_STRING, 1, 2037, nullptr}, // CLUSDATE
    {MQCFT_STRING, 1, 2031, nullptr}, // CLUSQMGR
    {MQCFT_INTEGER, 1, 59, c_cluster_qtype}, // CLUSQT
    {MQCFT_STRING, 1, 2038, nullptr}, // CLUSTIME
    {MQCFT_INTEGER, 1, 96, nullptr}, // CLWLPRTY
    {MQCFT_INTEGER, 1, 95, nullptr}, // CLWLRANK
    {MQCFT_INTEGER, 1, 98, c_clwl_useq}, // CLWLUSEQ
    {MQCFT_STRING, 1, 2004, nullptr}, // CRDATE
    {MQCFT_STRING, 1, 2005, nullptr}, // CRTIME
    {MQCFT_INTEGER, 1, 3, nullptr}, // CURDEPTH
    {MQCFT_STRING, 1, 2119, nullptr}, // CUSTOM
    {MQCFT_INTEGER, 1, 61, c_def_bind}, // DEFBIND
    {MQCFT_INTEGER, 1, 6, nullptr}, // DEFPRTY
    {MQCFT_INTEGER, 1, 5, c_def_persistence}, // DEFPSIST
    {MQCFT_INTEGER, 1, 184, c_mqprt_sync_response}, // DEFPRESP
    {MQCFT_INTEGER, 1, 188, c_read_ahead}, // DEFREADA
    {MQCFT_INTEGER, 1, 4, c_def_input_open_option}, // DEFSOPT
    {MQCFT_INTEGER, 1, 7, c_definition_type}, // DEFTYPE
    {MQCFT_STRING, 1, 2013, nullptr}, // DESCR
    {MQCFT_INTEGER, 1, 34, c_distLists}, // DISTL
    {MQCFT_INTEGER, 1, 9, c_inhibit_get}, // GET
    {MQCFT_INTEGER, 1, 8, c_harden_get_backout}, // HARDENBO
    {MQCFT_INTEGER, 1, 57, c_index_type}, // INDXTYPE
    {MQCFT_STRING, 1, 2008, nullptr}, // INITQ
    {MQCFT_INTEGER, 1, 17, nullptr}, // IPPROCS
    {MQCFT_INTEGER, 1, 15, nullptr}, // MAXDEPTH
    {MQCFT_INTEGER, 1, 13, nullptr}, // MAXMSGL
    {MQCFT_INTEGER, 1, 123, c_monitoring_level}, // MONQ
    {MQCFT_INTEGER, 1, 16, c_MsgDeliverySequence}, // MSGDLVSQ
    {MQCFT_INTEGER, 1, 24, c_TriggerControl}, // TRIGCTRL
    {MQCFT_INTEGER, 1, 78, c_NonPersistentMessageClass}, // NPMCLASS
    {MQCFT_INTEGER, 1, 18, nullptr}, // OPPROCS
    {MQCFT_STRING, 1, 2012, nullptr}, // PROCESS
    {MQCFT_INTEGER, 1, 10, c_inhibit_put}, // PUT
    {MQCFT_INTEGER, 1, 190, c_prop_control}, // PROPCTL
    {MQCFT_INTEGER, 1, 62, nullptr}, // PSID
    {MQCFT_INTEGER, 1, 40, nullptr}, // QDEPTHHI
    {MQCFT_INTEGER, 1, 41, nullptr}, // QDEPTHLO
    {MQCFT_INTEGER, 1, 43, c_event_mode}, // QDPHIEV
    {MQCFT_INTEGER, 1, 44, c_event_mode}, // QDPLOEV
    {MQCFT_INTEGER, 1, 42, c_event_mode}, // QDPMAXEV
    {MQCFT_STRING, 1, 2032, nullptr}, // QMID
    {MQCFT_INTEGER, 1, 46, c_QServiceIntervalEvent}, // QSVCIEV
    {MQCFT_INTEGER, 1, 54, nullptr}, // QSVCINT
    {MQCFT_INTEGER, 1, 21, nullptr}, // RETINTVL
    {MQCFT_STRING, 1, 2017, nullptr}, // RQMNAME
    {MQCFT_STRING, 1, 2018, nullptr}, // RNAME
    {MQCFT_INTEGER, 1, 45, c_Scope}, // SCOPE
    {MQCFT_INTEGER, 1, 23, c_Shareability}, // SHRBLTY
    {MQCFT_INTEGER, 1, 128, c_monitoring_level}, // STATQ
    {MQCFT_STRING, 1, 2022, nullptr}, // STGCLASS
    {MQCFT_STRING, 1, 2085, nullptr}, // TPIPE
    {MQCFT_STRING, 1, 2023, nullptr}, // TRIGDATA
    {MQCFT_INTEGER, 1, 29, nullptr}, // TRIGDPTH
    {MQCFT_INTEGER, 1, 26, nullptr}, // TRIGMPRI
    {MQCFT_INTEGER, 1, 28, c_TriggerType}, // TRIGTYPE
    {MQCFT_INTEGER, 1, 12, c_usage}, // USAGE
    {MQCFT_STRING, 1, 2024, nullptr}, // XMITQ
    {0, 0, 0, nullptr},
};

// Used by CMD_CQUE, which sends the same PCF command as CMD_QUE but asks for cluster queues. It
// has the attributes of r_inq_q except SCOPE, in a partly different order, for example TARGET near
// the end instead of near the top. An attribute added to one of the two layouts is not added to
// the other by itself.
const RespItem r_inq_q_clus[] = {
    {MQCFT_STRING, 0, 2016, nullptr}, // QUEUE
    {MQCFT_INTEGER, 0, 63, c_QSGDisposition}, // QSGDISP
    {MQCFT_INTEGER, 0, 20, c_qtype}, // TYPE
    {MQCFT_INTEGER, 1, 134, c_monitoring_level}, // ACCTQ
    {MQCFT_STRING, 1, 2027, nullptr}, // ALTDATE
    {MQCFT_STRING, 1, 2028, nullptr}, // ALTTIME
    {MQCFT_STRING, 1, 2019, nullptr}, // BOQNAME
    {MQCFT_INTEGER, 1, 22, nullptr}, // BOTHRESH
    {MQCFT_STRING, 1, 2039, nullptr}, // CFSTRUCT
    {MQCFT_STRING, 1, 2124, nullptr}, // CLCHNAME
    {MQCFT_STRING, 1, 2037, nullptr}, // CLUSDATE
    {MQCFT_STRING, 1, 2030, nullptr}, // CLUSNL
    {MQCFT_STRING, 1, 2029, nullptr}, // CLUSTER
    {MQCFT_STRING, 1, 2031, nullptr}, // CLUSQMGR
    {MQCFT_INTEGER, 1, 59, c_cluster_qtype}, // CLUSQT
    {MQCFT_STRING, 1, 2038, nullptr}, // CLUSTIME
    {MQCFT_INTEGER, 1, 96, nullptr}, // CLWLPRTY
    {MQCFT_INTEGER, 1, 95, nullptr}, // CLWLRANK
    {MQCFT_INTEGER, 1, 98, c_clwl_useq}, // CLWLUSEQ
    {MQCFT_STRING, 1, 2004, nullptr}, // CRDATE
    {MQCFT_STRING, 1, 2005, nullptr}, // CRTIME
    {MQCFT_INTEGER, 1, 3, nullptr}, // CURDEPTH
    {MQCFT_STRING, 1, 2119, nullptr}, // CUSTOM
    {MQCFT_INTEGER, 1, 61, c_def_bind}, // DEFBIND
    {MQCFT_INTEGER, 1, 4, c_def_input_open_option}, // DEFSOPT
    {MQCFT_INTEGER, 1, 6, nullptr}, // DEFPRTY
    {MQCFT_INTEGER, 1, 5, c_def_persistence}, // DEFPSIST
    {MQCFT_INTEGER, 1, 184, c_mqprt_sync_response}, // DEFPRESP
    {MQCFT_INTEGER, 1, 7, c_definition_type}, // DEFTYPE
    {MQCFT_INTEGER, 1, 188, c_read_ahead}, // DEFREADA
    {MQCFT_STRING, 1, 2013, nullptr}, // DESCR
    {MQCFT_INTEGER, 1, 34, c_distLists}, // DISTL
    {MQCFT_INTEGER, 1, 9, c_inhibit_get}, // GET
    {MQCFT_INTEGER, 1, 8, c_harden_get_backout}, // HARDENBO
    {MQCFT_INTEGER, 1, 57, c_index_type}, // INDXTYPE
    {MQCFT_STRING, 1, 2008, nullptr}, // INITQ
    {MQCFT_INTEGER, 1, 17, nullptr}, // IPPROCS
    {MQCFT_INTEGER, 1, 15, nullptr}, // MAXDEPTH
    {MQCFT_INTEGER, 1, 13, nullptr}, // MAXMSGL
    {MQCFT_INTEGER, 1, 123, c_monitoring_level}, // MONQ
    {MQCFT_INTEGER, 1, 16, c_MsgDeliverySequence}, // MSGDLVSQ
    {MQCFT_INTEGER, 1, 78, c_NonPersistentMessageClass}, // NPMCLASS
    {MQCFT_INTEGER, 1, 18, nullptr}, // OPPROCS
    {MQCFT_STRING, 1, 2012, nullptr}, // PROCESS
    {MQCFT_INTEGER, 1, 190, c_prop_control}, // PROPCTL
    {MQCFT_INTEGER, 1, 62, nullptr}, // PSID
    {MQCFT_INTEGER, 1, 10, c_inhibit_put}, // PUT
    {MQCFT_INTEGER, 1, 40, nullptr}, // QDEPTHHI
    {MQCFT_INTEGER, 1, 41, nullptr}, // QDEPTHLO
    {MQCFT_INTEGER, 1, 43, c_event_mode}, // QDPHIEV
    {MQCFT_INTEGER, 1, 44, c_event_mode}, // QDPLOEV
    {MQCFT_INTEGER, 1, 42, c_event_mode}, // QDPMAXEV
    {MQCFT_STRING, 1, 2032, nullptr}, // QMID
    {MQCFT_INTEGER, 1, 46, c_QServiceIntervalEvent}, // QSVCIEV
    {MQCFT_INTEGER, 1, 54, nullptr}, // QSVCINT
    {MQCFT_INTEGER, 1, 21, nullptr}, // RETINTVL
    {MQCFT_STRING, 1, 2018, nullptr}, // RNAME
    {MQCFT_STRING, 1, 2017, nullptr}, // RQMNAME
    {MQCFT_INTEGER, 1, 23, c_Shareability}, // SHRBLTY
    {MQCFT_INTEGER, 1, 128, c_monitoring_level}, // STATQ
    {MQCFT_STRING, 1, 2022, nullptr}, // STGCLASS
    {MQCFT_STRING, 1, 2002, nullptr}, // TARGET
    {MQCFT_STRING, 1, 2085, nullptr}, // TPIPE
    {MQCFT_INTEGER, 1, 24, c_TriggerControl}, // TRIGCTRL
    {MQCFT_STRING, 1, 2023, nullptr}, // TRIGDATA
    {MQCFT_INTEGER, 1, 29, nullptr}, // TRIGDPTH
    {MQCFT_INTEGER, 1, 26, nullptr}, // TRIGMPRI
    {MQCFT_INTEGER, 1, 28, c_TriggerType}, // TRIGTYPE
    {MQCFT_INTEGER, 1, 12, c_usage}, // USAGE
    {MQCFT_STRING, 1, 2024, nullptr}, // XMITQ
    {0, 0, 0, nullptr},
};

// Used by CMD_QUES, the status of the queue as a whole. QTIME is an integer list whose format
// takes two numbers, so it is read as a list and has no keyword table. LGETDATE to LPUTTIME are
// strings, date and time separately. CURDEPTH, IPPROCS and OPPROCS keep the ids they have in
// r_inq_q.
const RespItem r_inq_qs[] = {
    {MQCFT_STRING, 0, 2016, nullptr}, // QUEUE
    {MQCFT_INTEGER, 0, 63, c_QSGDisposition}, // QSGDISP
    {MQCFT_INTEGER, 0, 1103, c_StatusType}, // TYPE
    {MQCFT_INTEGER, 1, 3, nullptr}, // CURDEPTH
    {MQCFT_INTEGER, 1, 17, nullptr}, // IPPROCS
    {MQCFT_STRING, 1, 3130, nullptr}, // LGETDATE
    {MQCFT_STRING, 1, 3131, nullptr}, // LGETTIME
    {MQCFT_STRING, 1, 3128, nullptr}, // LPUTDATE
    {MQCFT_STRING, 1, 3129, nullptr}, // LPUTTIME
    {MQCFT_INTEGER, 1, 123, c_monitoring_level}, // MONQ
    {MQCFT_INTEGER, 1, 1227, nullptr}, // MSGAGE
    {MQCFT_INTEGER, 1, 18, nullptr}, // OPPROCS
    {MQCFT_INTEGER_LIST, 1, 1226, nullptr}, // QTIME
    {MQCFT_INTEGER, 1, 1027, nullptr}, // UCOM
    {0, 0, 0, nullptr},
};

// Used by CMD_QUEH, with one response per open handle. It shares its PCF command and its three key
// rows with r_inq_qs and is told apart by the status type in the request. The unit of recovery ids
// QMURID and URID are byte strings, which must be read with the byte string call but are printed
// through a string format.
const RespItem r_inq_qs_h[] = {
    {MQCFT_STRING, 0, 2016, nullptr}, // QUEUE
    {MQCFT_INTEGER, 0, 63, c_QSGDisposition}, // QSGDISP
    {MQCFT_INTEGER, 0, 1103, c_StatusType}, // TYPE
    {MQCFT_STRING, 1, 3174, nullptr}, // APPLDESC
    {MQCFT_STRING, 1, 3058, nullptr}, // APPLTAG
    {MQCFT_INTEGER, 1, 1, c_appl_type}, // APPLTYPE
    {MQCFT_STRING, 1, 3081, nullptr}, // ASID
    {MQCFT_INTEGER, 1, 1102, c_mqqso_yn}, // BROWSE
    {MQCFT_STRING, 1, 3501, nullptr}, // CHANNEL
    {MQCFT_STRING, 1, 3506, nullptr}, // CONNAME
    {MQCFT_INTEGER, 1, 1308, c_async_state}, // ASTATE
    {MQCFT_INTEGER, 1, 1028, c_handle_state}, // HSTATE
    {MQCFT_INTEGER, 1, 1098, c_open_input_type}, // INPUT
    {MQCFT_INTEGER, 1, 1101, c_mqqso_yn}, // INQUIRE
    {MQCFT_INTEGER, 1, 1022, c_open_options}, // OPENOPTS
    {MQCFT_INTEGER, 1, 1099, c_mqqso_yn}, // OUTPUT
    {MQCFT_INTEGER, 1, 1024, nullptr}, // PID
    {MQCFT_STRING, 1, 3082, nullptr}, // PSBNAME
    {MQCFT_STRING, 1, 3083, nullptr}, // PSTID
    {MQCFT_BYTE_STRING, 1, 7009, nullptr}, // QMURID
    {MQCFT_INTEGER, 1, 1100, c_mqqso_yn}, // SET
    {MQCFT_STRING, 1, 3084, nullptr}, // TASKNO
    {MQCFT_INTEGER, 1, 1025, nullptr}, // TID
    {MQCFT_STRING, 1, 3085, nullptr}, // TRANSID
    {MQCFT_BYTE_STRING, 1, 7005, nullptr}, // URID
    {MQCFT_INTEGER, 1, 1132, c_uow_type}, // URTYPE
    {MQCFT_STRING, 1, 3025, nullptr}, // USERID
    {0, 0, 0, nullptr},
};

// Used by CMD_CHL for every channel type, so many rows apply to some types only. SENTMSGS is the
// only 64-bit row in all the layouts: its type must stay MQCFT_INTEGER64 to match the %lld in
// prm_to_msg. COMPHDR and COMPMSG are lists whose elements go through c_Compression. Four key rows
// identify the channel.
const RespItem r_inq_chl[] = {
    {MQCFT_STRING, 0, 3501, nullptr}, // CHANNEL
    {MQCFT_INTEGER, 0, 1511, c_channel_type}, // CHLTYPE
    {MQCFT_INTEGER, 0, 1580, c_DefaultChannelDisposition}, // DEFCDISP
    {MQCFT_INTEGER, 0, 63, c_QSGDisposition}, // QSGDISP
    {MQCFT_INTEGER, 1, 1621, c_ConnectionAffinity}, // AFFINITY
    {MQCFT_STRING, 1, 2027, nullptr}, // ALTDATE
    {MQCFT_STRING, 1, 2028, nullptr}, // ALTTIME
    {MQCFT_INTEGER, 1, 1567, nullptr}, // BATCHHB
    {MQCFT_INTEGER, 1, 1564, nullptr}, // BATCHINT
    {MQCFT_INTEGER, 1, 1624, nullptr}, // BATCHLIM
    {MQCFT_INTEGER, 1, 1502, nullptr}, // BATCHSZ
    {MQCFT_STRING, 1, 2121, nullptr}, // CERTLABL
    {MQCFT_INTEGER, 1, 1620, nullptr}, // CLNTWGHT
    {MQCFT_STRING, 1, 2030, nullptr}, // CLUSNL
    {MQCFT_STRING, 1, 2029, nullptr}, // CLUSTER
    {MQCFT_INTEGER, 1, 1578, nullptr}, // CLWLPRTY
    {MQCFT_INTEGER, 1, 1577, nullptr}, // CLWLRANK
    {MQCFT_INTEGER, 1, 1579, nullptr}, // CLWLWGHT
    {MQCFT_INTEGER_LIST, 1, 1575, c_Compression}, // COMPHDR
    {MQCFT_INTEGER_LIST, 1, 1576, c_Compression}, // COMPMSG
    {MQCFT_STRING, 1, 3506, nullptr}, // CONNAME
    {MQCFT_INTEGER, 1, 1640, c_DefReconnect}, // DEFRECON
    {MQCFT_INTEGER, 1, 1515, c_data_conversion}, // CONVERT
    {MQCFT_STRING, 1, 3502, nullptr}, // DESCR
    {MQCFT_INTEGER, 1, 1503, nullptr}, // DISCINT
    {MQCFT_INTEGER, 1, 1563, nullptr}, // HBINT
    {MQCFT_INTEGER, 1, 1566, nullptr}, // KAINT
    {MQCFT_STRING, 1, 3520, nullptr}, // LOCLADDR
    {MQCFT_INTEGER, 1, 1507, nullptr}, // LONGRTY
    {MQCFT_INTEGER, 1, 1506, nullptr}, // LONGTMR
    {MQCFT_INTEGER, 1, 1618, nullptr}, // MAXINST
    {MQCFT_INTEGER, 1, 1619, nullptr}, // MAXINSTC
    {MQCFT_INTEGER, 1, 1510, nullptr}, // MAXMSGL
    {MQCFT_STRING, 1, 3507, nullptr}, // MCANAME
    {MQCFT_INTEGER, 1, 1517, c_mca_type}, // MCATYPE
    {MQCFT_STRING, 1, 3527, nullptr}, // MCAUSER
    {MQCFT_STRING, 1, 3503, nullptr}, // MODENAME
    {MQCFT_INTEGER, 1, 122, c_mon_channel}, // MONCHL
    {MQCFT_STRING, 1, 3535, nullptr}, // MRDATA
    {MQCFT_STRING, 1, 3534, nullptr}, // MREXIT
    {MQCFT_INTEGER, 1, 1544, nullptr}, // MRRTY
    {MQCFT_INTEGER, 1, 1545, nullptr}, // MRTMR
    {MQCFT_STRING, 1, 3514, nullptr}, // MSGDATA
    {MQCFT_STRING, 1, 3509, nullptr}, // MSGEXIT
    {MQCFT_INTEGER, 1, 1565, nullptr}, // NETPRTY
    {MQCFT_INTEGER, 1, 1562, c_npm_speed}, // NPMSPEED
    {MQCFT_STRING, 1, 3518, nullptr}, // PASSWORD
    {MQCFT_INTEGER, 1, 190, c_prop_control}, // PROPCTL
    {MQCFT_INTEGER, 1, 1508, c_PutAuthority}, // PUTAUT
    {MQCFT_STRING, 1, 2015, nullptr}, // QMNAME
    {MQCFT_STRING, 1, 3516, nullptr}, // RCVDATA
    {MQCFT_STRING, 1, 3511, nullptr}, // RCVEXIT
    {MQCFT_INTEGER, 1, 1623, nullptr}, // RESETSEQ
    {MQCFT_STRING, 1, 3513, nullptr}, // SCYDATA
    {MQCFT_STRING, 1, 3508, nullptr}, // SCYEXIT
    {MQCFT_STRING, 1, 3515, nullptr}, // SENDDATA
    {MQCFT_STRING, 1, 3510, nullptr}, // SENDEXIT
    {MQCFT_INTEGER64, 1, 1633, nullptr}, // SENTMSGS
    {MQCFT_INTEGER, 1, 1509, nullptr}, // SEQWRAP
    {MQCFT_INTEGER, 1, 1615, nullptr}, // SHARECNV
    {MQCFT_INTEGER, 1, 1505, nullptr}, // SHORTRTY
    {MQCFT_INTEGER, 1, 1504, nullptr}, // SHORTTMR
    {MQCFT_INTEGER, 1, 1568, c_SSLClientAuth}, // SSLCAUTH
    {MQCFT_STRING, 1, 3544, nullptr}, // SSLCIPH
    {MQCFT_STRING, 1, 3545, nullptr}, // SSLPEER
    {MQCFT_STRING, 1, 3569, nullptr}, // SSLSUITE
    {MQCFT_INTEGER, 1, 129, c_mon_channel}, // STATCHL
    {MQCFT_STRING, 1, 3504, nullptr}, // TPNAME
    {MQCFT_INTEGER, 1, 1501, c_TransportType}, // TRPTYPE
    {MQCFT_INTEGER, 1, 234, c_UseDLQ}, // USEDLQ
    {MQCFT_STRING, 1, 3517, nullptr}, // USERID
    {MQCFT_STRING, 1, 3505, nullptr}, // XMITQ
    {0, 0, 0, nullptr},
};

// Used by CMD_CHS for both current and saved status. The eleven key rows are spread over the
// layout instead of standing at the top, so the second column has to be checked row by row when
// one is moved. The lists without a keyword table, such as NETTIME and XQTIME, print two numbers
// through their format, while COMPHDR and COMPMSG print words.
const RespItem r_inq_chs[] = {
    {MQCFT_INTEGER, 0, 1580, c_DefaultChannelDisposition}, // DEFCDISP
    {MQCFT_STRING, 0, 3501, nullptr}, // CHANNEL
    {MQCFT_INTEGER, 0, 1511, c_channel_type}, // CHLTYPE
    {MQCFT_INTEGER, 1, 1537, nullptr}, // BATCHES
    {MQCFT_INTEGER, 1, 1502, nullptr}, // BATCHSZ
    {MQCFT_INTEGER, 1, 1539, nullptr}, // BUFSRCVD
    {MQCFT_INTEGER, 1, 1538, nullptr}, // BUFSSENT
    {MQCFT_INTEGER, 1, 1536, nullptr}, // BYTSRCVD
    {MQCFT_INTEGER, 1, 1535, nullptr}, // BYTSSENT
    {MQCFT_STRING, 1, 3529, nullptr}, // CHSTADA
    {MQCFT_STRING, 1, 3528, nullptr}, // CHSTATI
    {MQCFT_INTEGER_LIST, 1, 1575, c_Compression}, // COMPHDR
    {MQCFT_INTEGER_LIST, 1, 1576, c_Compression}, // COMPMSG
    {MQCFT_INTEGER_LIST, 1, 1611, nullptr}, // COMPRATE
    {MQCFT_INTEGER_LIST, 1, 1612, nullptr}, // COMPTIME
    {MQCFT_STRING, 0, 3506, nullptr}, // CONNAME
    {MQCFT_STRING, 1, 3532, nullptr}, // CURLUWID
    {MQCFT_INTEGER, 1, 1531, nullptr}, // CURMSGS
    {MQCFT_INTEGER, 0, 1523, c_chl_instance}, // CHLINSTYPE
    {MQCFT_INTEGER, 1, 1532, nullptr}, // CURSEQNO
    {MQCFT_INTEGER_LIST, 1, 1606, nullptr}, // EXITTIME
    {MQCFT_INTEGER, 1, 1563, nullptr}, // HBINT
    {MQCFT_INTEGER, 1, 1528, c_indoubt_status}, // INDOUBT
    {MQCFT_STRING, 1, 3530, nullptr}, // JOBNAME
    {MQCFT_STRING, 1, 3520, nullptr}, // LOCLADDR
    {MQCFT_INTEGER, 1, 1540, nullptr}, // LONGRTS
    {MQCFT_STRING, 1, 3531, nullptr}, // LSTLUWID
    {MQCFT_STRING, 1, 3525, nullptr}, // LSTMSGDA
    {MQCFT_STRING, 1, 3524, nullptr}, // LSTMSGTI
    {MQCFT_INTEGER, 1, 1529, nullptr}, // LSTSEQNO
    {MQCFT_INTEGER, 1, 1542, c_MCAStatus}, // MCASTAT
    {MQCFT_STRING, 1, 3527, nullptr}, // MCAUSER
    {MQCFT_INTEGER, 1, 122, c_mon_channel}, // MONCHL
    {MQCFT_INTEGER, 1, 1534, nullptr}, // MSGS
    {MQCFT_INTEGER_LIST, 1, 1605, nullptr}, // NETTIME
    {MQCFT_INTEGER, 1, 1562, c_npm_speed}, // NPMSPEED
    {MQCFT_STRING, 0, 2017, nullptr}, // RQMNAME
    {MQCFT_INTEGER, 1, 1541, nullptr}, // SHORTRTS
    {MQCFT_INTEGER, 1, 1645, c_sec_protocol}, // SECPROT
    {MQCFT_STRING, 1, 3550, nullptr}, // SSLCERTI
    {MQCFT_STRING, 1, 3549, nullptr}, // SSLCERTU
    {MQCFT_STRING, 1, 3544, nullptr}, // SSLCIPH
    {MQCFT_STRING, 1, 3558, nullptr}, // SSLKEYDA
    {MQCFT_STRING, 1, 3559, nullptr}, // SSLKEYTI
    {MQCFT_STRING, 1, 3547, nullptr}, // SSLPEER
    {MQCFT_INTEGER, 1, 1610, nullptr}, // SSLRKEYS
    {MQCFT_INTEGER, 0, 1527, c_channel_status}, // STATUS
    {MQCFT_INTEGER, 0, 1543, c_StopRequested}, // STOPREQ
    {MQCFT_INTEGER, 0, 1609, c_chs_substate}, // SUBSTATE
    {MQCFT_INTEGER_LIST, 1, 1607, nullptr}, // XBATCHSZ
    {MQCFT_STRING, 0, 3505, nullptr}, // XMITQ
    {MQCFT_INTEGER, 1, 1608, nullptr}, // XQMSGSA
    {MQCFT_INTEGER_LIST, 1, 1604, nullptr}, // XQTIME
    {MQCFT_STRING, 1, 3560, nullptr}, // RVERSION
    {MQCFT_STRING, 1, 3561, nullptr}, // RPRODUCT
    {MQCFT_STRING, 0, 3548, nullptr}, // RAPPLTAG
    {MQCFT_INTEGER, 1, 1617, nullptr}, // CURSHCNV
    {MQCFT_INTEGER, 1, 1566, nullptr}, // KAINT
    {MQCFT_INTEGER, 1, 1510, nullptr}, // MAXMSGL
    {MQCFT_INTEGER, 1, 1616, nullptr}, // MAXSHCNV
    {MQCFT_STRING, 1, 2015, nullptr}, // QMNAME
    {MQCFT_INTEGER, 1, 129, c_monitoring_level}, // STATCHL
    {0, 0, 0, nullptr},
};

// Used by CMD_LSNR, the definition of a listener. The name is the only key row. Rows such as
// ADAPTER, SOCKET and TPNAME belong to particular transports, shown by TRPTYPE, and are absent for
// the others.
const RespItem r_inq_lsnr[] = {
    {MQCFT_STRING, 0, 3554, nullptr}, // LISTENER
    {MQCFT_INTEGER, 1, 1601, c_svc_control}, // CONTROL
    {MQCFT_INTEGER, 1, 1501, c_TransportType}, // TRPTYPE
    {MQCFT_INTEGER, 1, 1522, nullptr}, // PORT
    {MQCFT_STRING, 1, 3552, nullptr}, // IPADDR
    {MQCFT_INTEGER, 1, 1602, nullptr}, // BACKLOG
    {MQCFT_STRING, 1, 3555, nullptr}, // DESCR
    {MQCFT_STRING, 1, 2027, nullptr}, // ALTDATE
    {MQCFT_STRING, 1, 2028, nullptr}, // ALTTIME
    {MQCFT_INTEGER, 1, 1519, nullptr}, // ADAPTER
    {MQCFT_INTEGER, 1, 1520, nullptr}, // COMMANDS
    {MQCFT_STRING, 1, 3521, nullptr}, // LOCLNAME
    {MQCFT_INTEGER, 1, 1513, nullptr}, // NTBNAMES
    {MQCFT_INTEGER, 1, 1518, nullptr}, // SESSIONS
    {MQCFT_INTEGER, 1, 1521, nullptr}, // SOCKET
    {MQCFT_STRING, 1, 3504, nullptr}, // TPNAME
    {0, 0, 0, nullptr},
};

// Used by CMD_LSST, the running state of a listener. Beyond STATUS, PID and the start date and
// time it repeats attributes of the definition, with the same ids and tables as in r_inq_lsnr but
// in another order.
const RespItem r_inq_lsst[] = {
    {MQCFT_STRING, 0, 3554, nullptr}, // LISTENER
    {MQCFT_INTEGER, 1, 1599, c_svc_status}, // STATUS
    {MQCFT_INTEGER, 1, 1024, nullptr}, // PID
    {MQCFT_STRING, 1, 3556, nullptr}, // STARTDA
    {MQCFT_STRING, 1, 3557, nullptr}, // STARTTI
    {MQCFT_STRING, 1, 3555, nullptr}, // DESCR
    {MQCFT_INTEGER, 1, 1501, c_TransportType}, // TRPTYPE
    {MQCFT_INTEGER, 1, 1601, c_svc_control}, // CONTROL
    {MQCFT_STRING, 1, 3552, nullptr}, // IPADDR
    {MQCFT_INTEGER, 1, 1522, nullptr}, // PORT
    {MQCFT_INTEGER, 1, 1602, nullptr}, // BACKLOG
    {MQCFT_INTEGER, 1, 1519, nullptr}, // ADAPTER
    {MQCFT_INTEGER, 1, 1520, nullptr}, // COMMANDS
    {MQCFT_STRING, 1, 3521, nullptr}, // LOCLNAME
    {MQCFT_INTEGER, 1, 1513, nullptr}, // NTBNAMES
    {MQCFT_INTEGER, 1, 1518, nullptr}, // SESSIONS
    {MQCFT_INTEGER, 1, 1521, nullptr}, // SOCKET
    {MQCFT_STRING, 1, 3504, nullptr}, // TPNAME
    {0, 0, 0, nullptr},
};

// Used by CMD_CQMGR. The key rows are the queue manager, its channel and its cluster; the last two
// stand further down, at their place in the order. Most rows describe the cluster channel and
// share ids, formats and tables with r_inq_chl, so a change of a shared table affects both
// displays.
const RespItem r_inq_clusqmgr[] = {
    {MQCFT_STRING, 0, 2031, nullptr}, // CLUSQMGR
    {MQCFT_STRING, 1, 2027, nullptr}, // ALTDATE
    {MQCFT_STRING, 1, 2028, nullptr}, // ALTTIME
    {MQCFT_INTEGER, 1, 1567, nullptr}, // BATCHHB
    {MQCFT_INTEGER, 1, 1564, nullptr}, // BATCHINT
    {MQCFT_INTEGER, 1, 1624, nullptr}, // BATCHLIM
    {MQCFT_INTEGER, 1, 1502, nullptr}, // BATCHSZ
    {MQCFT_STRING, 0, 3501, nullptr}, // CHANNEL
    {MQCFT_STRING, 1, 2037, nullptr}, // CLUSDATE
    {MQCFT_STRING, 0, 2029, nullptr}, // CLUSTER
    {MQCFT_STRING, 1, 2038, nullptr}, // CLUSTIME
    {MQCFT_INTEGER, 1, 1578, nullptr}, // CLWLPRTY
    {MQCFT_INTEGER, 1, 1577, nullptr}, // CLWLRANK
    {MQCFT_INTEGER, 1, 1579, nullptr}, // CLWLWGHT
    {MQCFT_INTEGER_LIST, 1, 1575, c_Compression}, // COMPHDR
    {MQCFT_INTEGER_LIST, 1, 1576, c_Compression}, // COMPMSG
    {MQCFT_STRING, 1, 3506, nullptr}, // CONNAME
    {MQCFT_INTEGER, 1, 1515, c_data_conversion}, // CONVERT
    {MQCFT_INTEGER, 1, 1084, c_qm_def_type}, // DEFTYPE
    {MQCFT_STRING, 1, 3502, nullptr}, // DESCR
    {MQCFT_INTEGER, 1, 1503, nullptr}, // DISCINT
    {MQCFT_INTEGER, 1, 1563, nullptr}, // HBINT
    {MQCFT_INTEGER, 1, 1566, nullptr}, // KAINT
    {MQCFT_STRING, 1, 3520, nullptr}, // LOCLADDR
    {MQCFT_INTEGER, 1, 1507, nullptr}, // LONGRTY
    {MQCFT_INTEGER, 1, 1506, nullptr}, // LONGTMR
    {MQCFT_INTEGER, 1, 1510, nullptr}, // MAXMSGL
    {MQCFT_STRING, 1, 3507, nullptr}, // MCANAME
    {MQCFT_INTEGER, 1, 1517, c_mca_type}, // MCATYPE
    {MQCFT_STRING, 1, 3527, nullptr}, // MCAUSER
    {MQCFT_STRING, 1, 3503, nullptr}, // MODENAME
    {MQCFT_STRING, 1, 3535, nullptr}, // MRDATA
    {MQCFT_STRING, 1, 3534, nullptr}, // MREXIT
    {MQCFT_INTEGER, 1, 1544, nullptr}, // MRRTY
    {MQCFT_INTEGER, 1, 1545, nullptr}, // MRTMR
    {MQCFT_STRING, 1, 3514, nullptr}, // MSGDATA
    {MQCFT_STRING, 1, 3509, nullptr}, // MSGEXIT
    {MQCFT_INTEGER, 1, 1565, nullptr}, // NETPRTY
    {MQCFT_INTEGER, 1, 1562, c_npm_speed}, // NPMSPEED
    {MQCFT_STRING, 1, 3518, nullptr}, // PASSWORD
    {MQCFT_INTEGER, 1, 190, c_prop_control}, // PROPCTL
    {MQCFT_INTEGER, 1, 1508, c_PutAuthority}, // PUTAUT
    {MQCFT_STRING, 1, 2032, nullptr}, // QMID
    {MQCFT_INTEGER, 1, 1085, c_qmger_type}, // QMTYPE
    {MQCFT_STRING, 1, 3516, nullptr}, // RCVDATA
    {MQCFT_STRING, 1, 3511, nullptr}, // RCVEXIT
    {MQCFT_STRING, 1, 3513, nullptr}, // SCYDATA
    {MQCFT_STRING, 1, 3508, nullptr}, // SCYEXIT
    {MQCFT_STRING, 1, 3515, nullptr}, // SENDDATA
    {MQCFT_STRING, 1, 3510, nullptr}, // SENDEXIT
    {MQCFT_INTEGER, 1, 1509, nullptr}, // SEQWRAP
    {MQCFT_INTEGER, 1, 1505, nullptr}, // SHORTRTY
    {MQCFT_INTEGER, 1, 1504, nullptr}, // SHORTTMR
    {MQCFT_INTEGER, 1, 1568, c_SSLClientAuth}, // SSLCAUTH
    {MQCFT_STRING, 1, 3544, nullptr}, // SSLCIPH
    {MQCFT_STRING, 1, 3545, nullptr}, // SSLPEER
    {MQCFT_INTEGER, 1, 1527, c_channel_status}, // STATUS
    {MQCFT_INTEGER, 1, 1087, c_suspend}, // SUSPEND
    {MQCFT_STRING, 1, 3504, nullptr}, // TPNAME
    {MQCFT_INTEGER, 1, 1501, c_TransportType}, // TRPTYPE
    {MQCFT_INTEGER, 1, 234, c_UseDLQ}, // USEDLQ
    {MQCFT_STRING, 1, 3517, nullptr}, // USERID
    {MQCFT_STRING, 1, 2120, nullptr}, // VERSION
    {MQCFT_INTEGER, 1, 122, c_mon_channel}, // MONCHL
    {MQCFT_STRING, 1, 3505, nullptr}, // XMITQ
    {0, 0, 0, nullptr},
};

// Used by CMD_CON for connections and their handles alike: TYPE tells which one a response is, and
// OBJNAME and OBJTYPE describe a handle's object. The connection id is a byte string and a key
// row. CONNOPTS and OPENOPTS hold combined option bits, for which a single keyword_of call is not
// enough.
const RespItem r_inq_connection[] = {
    {MQCFT_BYTE_STRING, 0, 7006, nullptr}, // CONN
    {MQCFT_INTEGER, 0, 1110, c_conn_type}, // TYPE
    {MQCFT_INTEGER, 1, 1024, nullptr}, // PID
    {MQCFT_INTEGER, 1, 1025, nullptr}, // TID
    {MQCFT_STRING, 1, 3174, nullptr}, // APPLDESC
    {MQCFT_STRING, 1, 3058, nullptr}, // APPLTAG
    {MQCFT_INTEGER, 1, 1, c_appl_type}, // APPLTYPE
    {MQCFT_STRING, 0, 3046, nullptr}, // OBJNAME
    {MQCFT_INTEGER, 0, 1016, c_obj_type}, // OBJTYPE
    {MQCFT_INTEGER, 1, 1308, c_async_state}, // ASTATE
    {MQCFT_INTEGER, 1, 1028, c_handle_state}, // HSTATE
    {MQCFT_INTEGER, 1, 1022, c_open_options}, // OPENOPTS
    {MQCFT_INTEGER, 1, 189, c_read_ahead}, // READA
    {MQCFT_STRING, 1, 3501, nullptr}, // CHANNEL
    {MQCFT_STRING, 1, 3506, nullptr}, // CONNAME
    {MQCFT_INTEGER, 1, 1108, c_con_opt}, // CONNOPTS
    {MQCFT_STRING, 1, 3025, nullptr}, // USERID
    {MQCFT_STRING, 1, 3064, nullptr}, // UOWLOG
    {MQCFT_STRING, 1, 3060, nullptr}, // UOWSTDA
    {MQCFT_STRING, 1, 3061, nullptr}, // UOWSTTI
    {MQCFT_STRING, 1, 3062, nullptr}, // UOWLOGDA
    {MQCFT_STRING, 1, 3063, nullptr}, // UOWLOGTI
    {MQCFT_INTEGER, 1, 1132, c_uow_type}, // URTYPE
    {MQCFT_BYTE_STRING, 1, 7005, nullptr}, // URID
    {MQCFT_BYTE_STRING, 1, 7009, nullptr}, // QMURID
    {MQCFT_INTEGER, 1, 1128, c_uow_state}, // UOWSTATE
    {MQCFT_INTEGER, 0, 63, c_QSGDisposition}, // QSGDISP
    {MQCFT_STRING, 1, 3081, nullptr}, // ASID
    {MQCFT_STRING, 1, 3154, nullptr}, // DEST
    {MQCFT_STRING, 1, 3153, nullptr}, // DESTQMGR
    {MQCFT_STRING, 1, 3088, nullptr}, // NID
    {MQCFT_STRING, 1, 3082, nullptr}, // PSBNAME
    {MQCFT_STRING, 1, 3083, nullptr}, // PSTID
    {MQCFT_BYTE_STRING, 1, 7016, nullptr}, // SUBID
    {MQCFT_STRING, 1, 3152, nullptr}, // SUBNAME
    {MQCFT_STRING, 1, 2094, nullptr}, // TOPICSTR
    {MQCFT_STRING, 1, 3085, nullptr}, // TRANSID
    {0, 0, 0, nullptr},
};

// Used by CMD_MQSC. The reply to an escape command is finished text, so one key row is enough and
// no keyword table applies. Having a layout at all makes cmd_plan treat the command as one with
// output, while build_request excludes it from the inquiry selector.
const RespItem r_escape[] = {
    {MQCFT_STRING, 0, MQCACF_ESCAPE_TEXT, nullptr},
    {0, 0, 0, nullptr},
};

// ---- display formats: {parameter id, format}; the keyword is the format up to "(" ----
const PrmFormat prm_to_msg[] = {
    {2015, "QMNAME(%s)"},
    {136, "ACCTCONO(%d)"},
    {135, "ACCTINT(%d)"},
    {133, "ACCTMQI(%d)"},
    {134, "ACCTQ(%d)"},
    {100, "ACTCHL(%d)"},
    {138, "ACTIVREC(%d)"},
    {239, "ACTVCONO(%d)"},
    {240, "ACTVTRC(%d)"},
    {102, "ADOPTCHK(%d)"},
    {103, "ADOPTMCA(%d)"},
    {2027, "ALTDATE(%s)"},
    {2028, "ALTTIME(%s)"},
    {47, "AUTHOREV(%d)"},
    {74, "BRIDGEEV(%d)"},
    {2, "CCSID(%d)"},
    {2121, "CERTLABL(%s)"},
    {2131, "CERTQSGL(%s)"},
    {252, "CERTVPOL(%d)"},
    {245, "CFCONLOS(%d)"},
    {55, "CHAD(%d)"},
    {56, "CHADEV(%d)"},
    {2026, "CHADEXIT(%s)"},
    {101, "CHIADAPS(%d)"},
    {105, "CHIDISPS(%d)"},
    {2076, "CHISERVP(%s)"},
    {73, "CHLEV(%d)"},
    {248, "CHLAUTH(%d)"},
    {2034, "CLWLDATA(%s)"},
    {2033, "CLWLEXIT(%s)"},
    {58, "CLWLLEN(%d)"},
    {97, "CLWLMRUC(%d)"},
    {98, "CLWLUSEQ(%d)"},
    {99, "CMDEV(%d)"},
    {31, "CMDLEVEL(%d)"},
    {2003, "COMMANDQ(%s)"},
    {51, "CONFIGEV(%d)"},
    {2125, "CONNAUTH(%s)"},
    {2004, "CRDATE(%s)"},
    {2005, "CRTIME(%s)"},
    {2119, "CUSTOM(%s)"},
    {2006, "DEADQ(%s)"},
    {250, "DEFCLXQ(%d)"},
    {2025, "DEFXMITQ(%s)"},
    {2014, "DESCR(%s)"},
    {34, "DISTL(%d)"},
    {2071, "DNSGROUP(%s)"},
    {106, "DNSWLM(%d)"},
    {39, "EXPRYINT(%d)"},
    {221, "GROUPUR(%d)"},
    {64, "IGQ(%d)"},
    {65, "IGQAUT(%d)"},
    {2041, "IGQUSER(%s)"},
    {48, "INHIBTEV(%d)"},
    {93, "IPADDRV(%d)"},
    {49, "LOCALEV(%d)"},
    {94, "LOGGEREV(%d)"},
    {107, "LSTRTMR(%d)"},
    {2072, "LUGROUP(%s)"},
    {2073, "LUNAME(%s)"},
    {2074, "LU62ARM(%s)"},
    {108, "LU62CHL(%d)"},
    {68, "MARKINT(%d)"},
    {109, "MAXCHL(%d)"},
    {11, "MAXHANDS(%d)"},
    {13, "MAXMSGL(%d)"},
    {192, "MAXPROPL(%d)"},
    {14, "MAXPRTY(%d)"},
    {33, "MAXUMSGS(%d)"},
    {124, "MONACLS(%d)"},
    {122, "MONCHL(%d)"},
    {123, "MONQ(%d)"},
    {140, "OPORTMAX(%d)"},
    {110, "OPORTMIN(%d)"},
    {2102, "PARENT(%s)"},
    {53, "PERFMEV(%d)"},
    {32, "PLATFORM(%d)"},
    {187, "PSMODE(%d)"},
    {249, "PSCLUS(%d)"},
    {203, "PSNPMSG(%d)"},
    {205, "PSNPRES(%d)"},
    {206, "PSRTYCNT(%d)"},
    {207, "PSSYNCPT(%d)"},
    {2032, "QMID(%s)"},
    {2040, "QSGNAME(%s)"},
    {111, "RCVTIME(%d)"},
    {113, "RCVTMIN(%d)"},
    {112, "RCVTTYPE(%d)"},
    {50, "REMOTEEV(%d)"},
    {2035, "REPOS(%s)"},
    {2036, "REPOSNL(%s)"},
    {254, "REVDNS(%d)"},
    {137, "ROUTEREC(%d)"},
    {119, "SCHINIT(%d)"},
    {120, "SCMDSERV(%d)"},
    {141, "SCYCASE(%d)"},
    {251, "SPLCAP(%d)"},
    {77, "SQQMNAME(%d)"},
    {2050, "SSLCRLNL(%s)"},
    {2051, "SSLCRYP(%s)"},
    {75, "SSLEV(%d)"},
    {92, "SSLFIPS(%d)"},
    {2049, "SSLKEYR(%s)"},
    {76, "SSLRKEYC(%d)"},
    {69, "SSLTASKS(%d)"},
    {130, "STATACLS(%d)"},
    {129, "STATCHL(%d)"},
    {131, "STATINT(%d)"},
    {127, "STATMQI(%d)"},
    {128, "STATQ(%d)"},
    {52, "STRSTPEV(%d)"},
    {247, "SUITEB(%s)"},
    {30, "SYNCPT(%d)"},
    {114, "TCPCHL(%d)"},
    {115, "TCPKEEP(%d)"},
    {2075, "TCPNAME(%s)"},
    {116, "TCPSTACK(%d)"},
    {117, "TRAXSTR(%d)"},
    {118, "TRAXTBL(%d)"},
    {183, "TREELIFE(%d)"},
    {25, "TRIGINT(%d)"},
    {2120, "VERSION(%s)"},
    {243, "XRCAP(%d)"},
    {1149, "STATUS(%d)"},
    {1230, "CONNS(%d)"},
    {1233, "CMDSERV(%d)"},
    {1232, "CHINIT(%d)"},
    {2116, "INSTNAME(%s)"},
    {2117, "INSTPATH(%s)"},
    {2115, "INSTDESC(%s)"},
    {1409, "LDAPCONN(%d)"},
    {3071, "CURRLOG(%s)"},
    {3074, "LOGPATH(%s)"},
    {3073, "MEDIALOG(%s)"},
    {3072, "RECLOG(%s)"},
    {3175, "STARTDA(%s)"},
    {3176, "STARTTI(%s)"},
    {2016, "QUEUE(%s)"},
    {63, "QSGDISP(%d)"},
    {20, "TYPE(%d)"},
    {2002, "TARGET(%s)"},
    {2019, "BOQNAME(%s)"},
    {22, "BOTHRESH(%d)"},
    {2039, "CFSTRUCT(%s)"},
    {2030, "CLUSNL(%s)"},
    {2029, "CLUSTER(%s)"},
    {2124, "CLCHNAME(%s)"},
    {2037, "CLUSDATE(%s)"},
    {2031, "CLUSQMGR(%s)"},
    {59, "CLUSQT(%d)"},
    {2038, "CLUSTIME(%s)"},
    {96, "CLWLPRTY(%d)"},
    {95, "CLWLRANK(%d)"},
    {3, "CURDEPTH(%d)"},
    {61, "DEFBIND(%d)"},
    {6, "DEFPRTY(%d)"},
    {5, "DEFPSIST(%d)"},
    {184, "DEFPRESP(%d)"},
    {188, "DEFREADA(%d)"},
    {4, "DEFSOPT(%d)"},
    {7, "DEFTYPE(%d)"},
    {2013, "DESCR(%s)"},
    {9, "GET(%d)"},
    {8, "HARDENBO(%d)"},
    {57, "INDXTYPE(%d)"},
    {2008, "INITQ(%s)"},
    {17, "IPPROCS(%d)"},
    {15, "MAXDEPTH(%d)"},
    {16, "MSGDLVSQ(%d)"},
    {24, "TRIGCTRL(%d)"},
    {78, "NPMCLASS(%d)"},
    {18, "OPPROCS(%d)"},
    {2012, "PROCESS(%s)"},
    {10, "PUT(%d)"},
    {190, "PROPCTL(%d)"},
    {62, "PSID(%d)"},
    {40, "QDEPTHHI(%d)"},
    {41, "QDEPTHLO(%d)"},
    {43, "QDPHIEV(%d)"},
    {44, "QDPLOEV(%d)"},
    {42, "QDPMAXEV(%d)"},
    {46, "QSVCIEV(%d)"},
    {54, "QSVCINT(%d)"},
    {21, "RETINTVL(%d)"},
    {2017, "RQMNAME(%s)"},
    {2018, "RNAME(%s)"},
    {45, "SCOPE(%d)"},
    {23, "SHRBLTY(%d)"},
    {2022, "STGCLASS(%s)"},
    {2085, "TPIPE(%s)"},
    {2023, "TRIGDATA(%s)"},
    {29, "TRIGDPTH(%d)"},
    {26, "TRIGMPRI(%d)"},
    {28, "TRIGTYPE(%d)"},
    {12, "USAGE(%d)"},
    {2024, "XMITQ(%s)"},
    {1103, "TYPE(%d)"},
    {3130, "LGETDATE(%s)"},
    {3131, "LGETTIME(%s)"},
    {3128, "LPUTDATE(%s)"},
    {3129, "LPUTTIME(%s)"},
    {1227, "MSGAGE(%d)"},
    {1226, "QTIME(%d, %d)"},
    {1027, "UCOM(%d)"},
    {3174, "APPLDESC(%s)"},
    {3058, "APPLTAG(%s)"},
    {1, "APPLTYPE(%d)"},
    {3081, "ASID(%s)"},
    {1102, "BROWSE(%d)"},
    {3501, "CHANNEL(%s)"},
    {3506, "CONNAME(%s)"},
    {1308, "ASTATE(%d)"},
    {1028, "HSTATE(%d)"},
    {1098, "INPUT(%d)"},
    {1101, "INQUIRE(%d)"},
    {1022, "OPENOPTS(%d)"},
    {1099, "OUTPUT(%d)"},
    {1024, "PID(%d)"},
    {3082, "PSBNAME(%s)"},
    {3083, "PSTID(%s)"},
    {7009, "QMURID(%s)"},
    {1100, "SET(%d)"},
    {3084, "TASKNO(%s)"},
    {1025, "TID(%d)"},
    {3085, "TRANSID(%s)"},
    {7005, "URID(%s)"},
    {1132, "URTYPE(%d)"},
    {3025, "USERID(%s)"},
    {1511, "CHLTYPE(%d)"},
    {1580, "DEFCDISP(%d)"},
    {1621, "AFFINITY(%d)"},
    {1567, "BATCHHB(%d)"},
    {1564, "BATCHINT(%d)"},
    {1624, "BATCHLIM(%d)"},
    {1502, "BATCHSZ(%d)"},
    {1620, "CLNTWGHT(%d)"},
    {1578, "CLWLPRTY(%d)"},
    {1577, "CLWLRANK(%d)"},
    {1579, "CLWLWGHT(%d)"},
    {1575, "COMPHDR(%s)"},
    {1576, "COMPMSG(%s)"},
    {1640, "DEFRECON(%d)"},
    {1515, "CONVERT(%d)"},
    {3502, "DESCR(%s)"},
    {1503, "DISCINT(%d)"},
    {1563, "HBINT(%d)"},
    {1566, "KAINT(%d)"},
    {3520, "LOCLADDR(%s)"},
    {1507, "LONGRTY(%d)"},
    {1506, "LONGTMR(%d)"},
    {1618, "MAXINST(%d)"},
    {1619, "MAXINSTC(%d)"},
    {1510, "MAXMSGL(%d)"},
    {3507, "MCANAME(%s)"},
    {1517, "MCATYPE(%d)"},
    {3527, "MCAUSER(%s)"},
    {3503, "MODENAME(%s)"},
    {3535, "MRDATA(%s)"},
    {3534, "MREXIT(%s)"},
    {1544, "MRRTY(%d)"},
    {1545, "MRTMR(%d)"},
    {3514, "MSGDATA(%s)"},
    {3509, "MSGEXIT(%s)"},
    {1565, "NETPRTY(%d)"},
    {1562, "NPMSPEED(%d)"},
    {3518, "PASSWORD(%s)"},
    {1508, "PUTAUT(%d)"},
    {3516, "RCVDATA(%s)"},
    {3511, "RCVEXIT(%s)"},
    {1623, "RESETSEQ(%d)"},
    {3513, "SCYDATA(%s)"},
    {3513, "SCYDATA(%s)"},
    {3508, "SCYEXIT(%s)"},
    {3508, "SCYEXIT(%s)"},
    {3515, "SENDDATA(%s)"},
    {3510, "SENDEXIT(%s)"},
    {1633, "SENTMSGS(%lld)"},
    {1509, "SEQWRAP(%d)"},
    {1615, "SHARECNV(%d)"},
    {1505, "SHORTRTY(%d)"},
    {1504, "SHORTTMR(%d)"},
    {1568, "SSLCAUTH(%d)"},
    {3544, "SSLCIPH(%s)"},
    {3545, "SSLPEER(%s)"},
    {3569, "SSLSUITE(%s)"},
    {3504, "TPNAME(%s)"},
    {1501, "TRPTYPE(%d)"},
    {234, "USEDLQ(%d)"},
    {3517, "USERID(%s)"},
    {3505, "XMITQ(%s)"},
    {1537, "BATCHES(%d)"},
    {1539, "BUFSRCVD(%d)"},
    {1538, "BUFSSENT(%d)"},
    {1536, "BYTSRCVD(%d)"},
    {1535, "BYTSSENT(%d)"},
    {3529, "CHSTADA(%s)"},
    {3528, "CHSTATI(%s)"},
    {1611, "COMPRATE(%d, %d)"},
    {1612, "COMPTIME(%d, %d)"},
    {3532, "CURLUWID(%s)"},
    {1531, "CURMSGS(%d)"},
    {1523, "CHLINSTYPE(%d)"},
    {1532, "CURSEQNO(%d)"},
    {1606, "EXITTIME(%d, %d)"},
    {1528, "INDOUBT(%d)"},
    {3530, "JOBNAME(%s)"},
    {1540, "LONGRTS(%d)"},
    {3531, "LSTLUWID(%s)"},
    {3525, "LSTMSGDA(%s)"},
    {3524, "LSTMSGTI(%s)"},
    {1529, "LSTSEQNO(%d)"},
    {1542, "MCASTAT(%d)"},
    {1534, "MSGS(%d)"},
    {1605, "NETTIME(%d, %d)"},
    {1541, "SHORTRTS(%d)"},
    {1645, "SECPROT(%d)"},
    {3550, "SSLCERTI(%s)"},
    {3549, "SSLCERTU(%s)"},
    {3558, "SSLKEYDA(%s)"},
    {3559, "SSLKEYTI(%s)"},
    {3547, "SSLPEER(%s)"},
    {1610, "SSLRKEYS(%d)"},
    {1527, "STATUS(%d)"},
    {1543, "STOPREQ(%d)"},
    {1609, "SUBSTATE(%d)"},
    {1607, "XBATCHSZ(%d, %d)"},
    {1608, "XQMSGSA(%d)"},
    {1604, "XQTIME(%d, %d)"},
    {3560, "RVERSION(%s)"},
    {3561, "RPRODUCT(%s)"},
    {3548, "RAPPLTAG(%s)"},
    {1617, "CURSHCNV(%d)"},
    {1616, "MAXSHCNV(%d)"},
    {3554, "LISTENER(%s)"},
    {1601, "CONTROL(%d)"},
    {1522, "PORT(%d)"},
    {3552, "IPADDR(%s)"},
    {1602, "BACKLOG(%d)"},
    {3555, "DESCR(%s)"},
    {1519, "ADAPTER(%d)"},
    {1520, "COMMANDS(%d)"},
    {3521, "LOCLNAME(%s)"},
    {1513, "NTBNAMES(%d)"},
    {1518, "SESSIONS(%d)"},
    {1521, "SOCKET(%d)"},
    {1599, "STATUS(%d)"},
    {3556, "STARTDA(%s)"},
    {3557, "STARTTI(%s)"},
    {1084, "DEFTYPE(%d)"},
    {1085, "QMTYPE(%d)"},
    {1087, "SUSPEND(%d)"},
    {7006, "CONN(%s)"},
    {1110, "TYPE(%d)"},
    {3046, "OBJNAME(%s)"},
    {1016, "OBJTYPE(%d)"},
    {189, "READA(%d)"},
    {1108, "CONNOPTS(%d)"},
    {3064, "UOWLOG(%s)"},
    {3060, "UOWSTDA(%s)"},
    {3061, "UOWSTTI(%s)"},
    {3062, "UOWLOGDA(%s)"},
    {3063, "UOWLOGTI(%s)"},
    {1128, "UOWSTATE(%d)"},
    {3154, "DEST(%s)"},
    {3153, "DESTQMGR(%s)"},
    {3088, "NID(%s)"},
    {7016, "SUBID(%s)"},
    {3152, "SUBNAME(%s)"},
    {2094, "TOPICSTR(%s)"},
    {3014, "%s\n"},
    {7008, "NID(%s)"},
    {3564, "CLNTID(%s)"},
    {0, nullptr},
};

// ---- every table by name ----
const NamedKeywordTable KEYWORD_TABLES[] = {
    {"c_qtype", c_qtype},
    {"c_usage", c_usage},
    {"c_inhibit_get", c_inhibit_get},
    {"c_inhibit_put", c_inhibit_put},
    {"c_distLists", c_distLists},
    {"c_TriggerControl", c_TriggerControl},
    {"c_def_persistence", c_def_persistence},
    {"c_cluster_qtype", c_cluster_qtype},
    {"c_def_bind", c_def_bind},
    {"c_chl_instance", c_chl_instance},
    {"c_channel_type", c_channel_type},
    {"c_channel_status", c_channel_status},
    {"c_svc_control", c_svc_control},
    {"c_svc_status", c_svc_status},
    {"c_qm_def_type", c_qm_def_type},
    {"c_qmger_type", c_qmger_type},
    {"c_suspend", c_suspend},
    {"c_monitoring_level", c_monitoring_level},
    {"c_appl_type", c_appl_type},
    {"c_async_state", c_async_state},
    {"c_handle_state", c_handle_state},
    {"c_mqqso_yn", c_mqqso_yn},
    {"c_open_input_type", c_open_input_type},
    {"c_uow_type", c_uow_type},
    {"c_mon_channel", c_mon_channel},
    {"c_data_conversion", c_data_conversion},
    {"c_mca_type", c_mca_type},
    {"c_npm_speed", c_npm_speed},
    {"c_sec_protocol", c_sec_protocol},
    {"c_prop_control", c_prop_control},
    {"c_con_opt", c_con_opt},
    {"c_obj_type", c_obj_type},
    {"c_open_options", c_open_options},
    {"c_uow_state", c_uow_state},
    {"c_conn_type", c_conn_type},
    {"c_indoubt_status", c_indoubt_status},
    {"c_chs_substate", c_chs_substate},
    {"c_qmstatus", c_qmstatus},
    {"c_ldap_connection_status", c_ldap_connection_status},
    {"c_override_mode", c_override_mode},
    {"c_recording_mode", c_recording_mode},
    {"c_adopt_check", c_adopt_check},
    {"c_adopt_type", c_adopt_type},
    {"c_cert_val_policy", c_cert_val_policy},
    {"c_event_mode", c_event_mode},
    {"c_cfconlos", c_cfconlos},
    {"c_chad_mode", c_chad_mode},
    {"c_chla_mode", c_chla_mode},
    {"c_clwl_useq", c_clwl_useq},
    {"c_clxq_type", c_clxq_type},
    {"c_dnswlm_control", c_dnswlm_control},
    {"c_gur_mode", c_gur_mode},
    {"c_igq_mode", c_igq_mode},
    {"c_igqpa_mode", c_igqpa_mode},
    {"c_ipaddr_mode", c_ipaddr_mode},
    {"c_platform", c_platform},
    {"c_psclus_mode", c_psclus_mode},
    {"c_psmode", c_psmode},
    {"c_undelivered_mode", c_undelivered_mode},
    {"c_pssync_mode", c_pssync_mode},
    {"c_rcvtime_mode", c_rcvtime_mode},
    {"c_dns_mode", c_dns_mode},
    {"c_scyc", c_scyc},
    {"c_splcap", c_splcap},
    {"c_sharedqqmgrname", c_sharedqqmgrname},
    {"c_sslfipsrequired", c_sslfipsrequired},
    {"c_suite_b", c_suite_b},
    {"c_syncpoint", c_syncpoint},
    {"c_tcpkeepalive", c_tcpkeepalive},
    {"c_tcpstacktype", c_tcpstacktype},
    {"c_traxstr", c_traxstr},
    {"c_mqprt_sync_response", c_mqprt_sync_response},
    {"c_definition_type", c_definition_type},
    {"c_def_input_open_option", c_def_input_open_option},
    {"c_read_ahead", c_read_ahead},
    {"c_harden_get_backout", c_harden_get_backout},
    {"c_index_type", c_index_type},
    {"c_MsgDeliverySequence", c_MsgDeliverySequence},
    {"c_NonPersistentMessageClass", c_NonPersistentMessageClass},
    {"c_QServiceIntervalEvent", c_QServiceIntervalEvent},
    {"c_QSGDisposition", c_QSGDisposition},
    {"c_Scope", c_Scope},
    {"c_Shareability", c_Shareability},
    {"c_TriggerType", c_TriggerType},
    {"c_StatusType", c_StatusType},
    {"c_DefaultChannelDisposition", c_DefaultChannelDisposition},
    {"c_ConnectionAffinity", c_ConnectionAffinity},
    {"c_Compression", c_Compression},
    {"c_DefReconnect", c_DefReconnect},
    {"c_PutAuthority", c_PutAuthority},
    {"c_SSLClientAuth", c_SSLClientAuth},
    {"c_TransportType", c_TransportType},
    {"c_UseDLQ", c_UseDLQ},
    {"c_StopRequested", c_StopRequested},
    {"c_MCAStatus", c_MCAStatus},
    {nullptr, nullptr},
};

// Pairs each layout with its own name as text. The names are typed by hand, so a new or renamed
// layout has to be entered here too; the compiler does not notice a missing row. The row with two
// null pointers ends the list.
const NamedLayout RESPONSE_LAYOUTS[] = {
    {"r_inq_qmgr", r_inq_qmgr},
    {"r_inq_qmstatus", r_inq_qmstatus},
    {"r_inq_q", r_inq_q},
    {"r_inq_q_clus", r_inq_q_clus},
    {"r_inq_qs", r_inq_qs},
    {"r_inq_qs_h", r_inq_qs_h},
    {"r_inq_chl", r_inq_chl},
    {"r_inq_chs", r_inq_chs},
    {"r_inq_lsnr", r_inq_lsnr},
    {"r_inq_lsst", r_inq_lsst},
    {"r_inq_clusqmgr", r_inq_clusqmgr},
    {"r_inq_connection", r_inq_connection},
    {"r_escape", r_escape},
    {nullptr, nullptr},
};

// Linear search by parameter id. An id listed twice, as 3513 is, always yields its first row. The
// caller must use the format with a value of the type it expects: prm_format(2015) gives a %s
// format and prm_format(136) a %d format.
const char* prm_format(MQLONG id)
{
    // The end is recognised by the id 0, so 0 can't be used as a real parameter id in this table.
    for (const PrmFormat* row = prm_to_msg; row->id != 0; row++)
        if (row->id == id)
            return row->format;
    // No format known for this id; the caller has to test for null before printing.
    return nullptr;
}

// Translates one integer by exact comparison. For instance keyword_of(c_usage, 1) gives "XMITQ"
// and keyword_of(c_usage, 5) gives null. The returned text is static and must not be freed.
const char* keyword_of(const KeywordEntry* table, MQLONG value)
{
    // Layout rows without a keyword table pass null here, so plain numbers take the same path and
    // simply get no word.
    if (table == nullptr)
        return nullptr;
    // The loop ends at the null keyword and not at the value 0, unlike prm_format, because 0 is a
    // real value in many tables: for c_usage it has to find "NORMAL".
    for (const KeywordEntry* row = table; row->keyword != nullptr; row++)
        if (row->value == value)
            return row->keyword;
    // The value has no row. Null lets the caller tell this apart from a keyword that was found.
    return nullptr;
}
