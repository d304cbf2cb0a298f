// The default attributes of every object type, and the SYSTEM.* objects of a new queue manager.
//
// Values are IBM MQ's shipped defaults on Linux, limited to what distributed IBM MQ shows
// (z/OS-only attributes are absent, so inquiries skip them as IBM's queue managers do).
// Integer lists (COMPHDR, COMPMSG, SUITEB) are stored as their single first value.
//
// Choices of this queue manager where IBM's leave room:
// - CCSID is 1208 (UTF-8): IBM takes it from the creating user's locale, and UTF-8 locales
//   are the norm on current Linux systems.
// - SYSTEM.DEFAULT.LISTENER.TCP has CONTROL(QMGR) and the port given at creation (1414 unless
//   told otherwise), so that a freshly created queue manager accepts client connections as
//   soon as it is started. IBM ships it with CONTROL(MANUAL); listeners defined later start
//   from IBM's defaults, CONTROL(MANUAL) PORT(1414).
// - CONNAUTH is empty (no client authentication) until the first password is set with
//   `qmgrctl passwd`, which sets it to SYSTEM.DEFAULT.AUTHINFO.IDPWOS.
// - The default SVRCONN channels are SYSTEM.DEF.SVRCONN, SYSTEM.ADMIN.SVRCONN and
//   SYSTEM.AUTO.SVRCONN; none of them has an MCA user, so a client runs as the owner.
#include "qmgr/engine/objects.h"

#include <cstdio>
#include <ctime>

namespace {

// One default attribute: an integer (str null) or a character attribute.
struct DefaultRow {
    // Doubles as the end mark of a table: apply_rows stops at the first row whose selector is 0,
    // so a real attribute must have a nonzero selector.
    MQLONG selector;
    // Read only when str is null; DS rows leave it 0.
    MQLONG value;
    // Null marks an integer row. An empty string is a real value, a blank character attribute, and
    // is not the same as null.
    const char* str;
};

// The macros expand to plain aggregate initialisers, so their values must stay in the order of the
// DefaultRow fields.
#define DI(sel, v) {sel, v, nullptr}
#define DS(sel, s) {sel, 0, s}
// Every row table has to end with this row, because the tables are passed as bare pointers without
// a length and apply_rows would run past the end without it.
#define DEND {0, 0, nullptr}

// First group of all four queue kinds. The alteration date and time are blank here so that the
// attributes exist; qmobj_stamp fills them in when an object is created or altered.
const DefaultRow Q_COMMON[] = {
    DI(MQIA_QSG_DISP, MQQSGD_Q_MGR),
    DS(MQCA_Q_DESC, ""),
    DS(MQCA_ALTERATION_DATE, ""),
    DS(MQCA_ALTERATION_TIME, ""),
    DS(MQCA_CUSTOM, ""),
    DI(MQIA_DEF_BIND, MQBND_BIND_ON_OPEN),
    DI(MQIA_DEF_PRIORITY, 0),
    DI(MQIA_DEF_PERSISTENCE, MQPER_NOT_PERSISTENT),
    DI(MQIA_DEF_PUT_RESPONSE_TYPE, MQPRT_SYNC_RESPONSE),
    DI(MQIA_INHIBIT_PUT, MQQA_PUT_ALLOWED),
    DEND,
};

// Attributes of local and model queues.
const DefaultRow Q_STORAGE[] = {
    DI(MQIA_ACCOUNTING_Q, MQMON_Q_MGR),
    DS(MQCA_BACKOUT_REQ_Q_NAME, ""),
    DI(MQIA_BACKOUT_THRESHOLD, 0),
    DI(MQIA_CLWL_USEQ, MQCLWL_USEQ_AS_Q_MGR),
    DI(MQIA_DEF_READ_AHEAD, MQREADA_NO),
    DI(MQIA_DEF_INPUT_OPEN_OPTION, MQOO_INPUT_SHARED),
    DI(MQIA_DIST_LISTS, MQDL_NOT_SUPPORTED),
    DI(MQIA_INHIBIT_GET, MQQA_GET_ALLOWED),
    DI(MQIA_HARDEN_GET_BACKOUT, MQQA_BACKOUT_HARDENED),
    DI(MQIA_INDEX_TYPE, MQIT_NONE),
    DS(MQCA_INITIATION_Q_NAME, ""),
    DI(MQIA_MAX_Q_DEPTH, 5000),
    DI(MQIA_MAX_MSG_LENGTH, 4194304),
    DI(MQIA_MONITORING_Q, MQMON_Q_MGR),
    DI(MQIA_MSG_DELIVERY_SEQUENCE, MQMDS_PRIORITY),
    DI(MQIA_TRIGGER_CONTROL, MQTC_OFF),
    DI(MQIA_NPM_CLASS, MQNPM_CLASS_NORMAL),
    DS(MQCA_PROCESS_NAME, ""),
    DI(MQIA_PROPERTY_CONTROL, MQPROP_COMPATIBILITY),
    DI(MQIA_Q_DEPTH_HIGH_LIMIT, 80),
    DI(MQIA_Q_DEPTH_LOW_LIMIT, 20),
    DI(MQIA_Q_DEPTH_HIGH_EVENT, MQEVR_DISABLED),
    DI(MQIA_Q_DEPTH_LOW_EVENT, MQEVR_DISABLED),
    DI(MQIA_Q_DEPTH_MAX_EVENT, MQEVR_ENABLED),
    DI(MQIA_Q_SERVICE_INTERVAL_EVENT, MQQSIE_NONE),
    DI(MQIA_Q_SERVICE_INTERVAL, 999999999),
    DI(MQIA_RETENTION_INTERVAL, 999999999),
    DI(MQIA_SHAREABILITY, MQQA_SHAREABLE),
    DI(MQIA_STATISTICS_Q, MQMON_Q_MGR),
    DS(MQCA_TRIGGER_DATA, ""),
    DI(MQIA_TRIGGER_DEPTH, 1),
    DI(MQIA_TRIGGER_MSG_PRIORITY, 0),
    DI(MQIA_TRIGGER_TYPE, MQTT_FIRST),
    DI(MQIA_USAGE, MQUS_NORMAL),
    DEND,
};

// Cluster membership and workload attributes of local, alias and remote queues.
const DefaultRow Q_CLUSTER[] = {
    DS(MQCA_CLUSTER_NAME, ""),
    DS(MQCA_CLUSTER_NAMELIST, ""),
    DI(MQIA_CLWL_Q_PRIORITY, 0),
    DI(MQIA_CLWL_Q_RANK, 0),
    DI(MQIA_SCOPE, MQSCO_Q_MGR),
    DEND,
};

// The only queue kind with creation date and time rows, which matches qmobj_stamp: it recognises a
// local queue by the MQIA_Q_TYPE value set here and fills in both.
const DefaultRow Q_LOCAL[] = {
    DI(MQIA_Q_TYPE, MQQT_LOCAL),
    DI(MQIA_DEFINITION_TYPE, MQQDT_PREDEFINED),
    DS(MQCA_CLUS_CHL_NAME, ""),
    DS(MQCA_CREATION_DATE, ""),
    DS(MQCA_CREATION_TIME, ""),
    DEND,
};

// Combined with Q_STORAGE but not with Q_CLUSTER, so a model queue has the depth, trigger and
// event attributes and no cluster ones.
const DefaultRow Q_MODEL[] = {
    DI(MQIA_Q_TYPE, MQQT_MODEL),
    DI(MQIA_DEFINITION_TYPE, MQQDT_TEMPORARY_DYNAMIC),
    DEND,
};

// An alias does not take the Q_STORAGE group, so the get-inhibit, read-ahead and property-control
// rows it needs are repeated here. A changed default for one of them has to be made in both tables
// if the kinds are to stay alike.
const DefaultRow Q_ALIAS[] = {
    DI(MQIA_Q_TYPE, MQQT_ALIAS),
    DS(MQCA_BASE_Q_NAME, ""),
    DI(MQIA_BASE_TYPE, MQOT_Q),
    DI(MQIA_INHIBIT_GET, MQQA_GET_ALLOWED),
    DI(MQIA_DEF_READ_AHEAD, MQREADA_NO),
    DI(MQIA_PROPERTY_CONTROL, MQPROP_COMPATIBILITY),
    DEND,
};

// Without Q_STORAGE, a remote queue definition gets no depth, trigger or get-inhibit attribute at
// all; putting is still covered by MQIA_INHIBIT_PUT in Q_COMMON.
const DefaultRow Q_REMOTE[] = {
    DI(MQIA_Q_TYPE, MQQT_REMOTE),
    DS(MQCA_REMOTE_Q_NAME, ""),
    DS(MQCA_REMOTE_Q_MGR_NAME, ""),
    DS(MQCA_XMIT_Q_NAME, ""),
    DEND,
};

// The only group of its kind, so it carries its own alteration rows instead of taking them from a
// common group. The list starts out with a count of zero names.
const DefaultRow NAMELIST_ROWS[] = {
    DS(MQCA_NAMELIST_DESC, ""),
    DS(MQCA_ALTERATION_DATE, ""),
    DS(MQCA_ALTERATION_TIME, ""),
    DI(MQIA_NAME_COUNT, 0),
    DEND,
};

// Also a complete kind by itself, with its own alteration rows; a shared group for these would
// have to be added to the KINDS entry.
const DefaultRow PROCESS_ROWS[] = {
    DS(MQCA_PROCESS_DESC, ""),
    DS(MQCA_ALTERATION_DATE, ""),
    DS(MQCA_ALTERATION_TIME, ""),
    DS(MQCA_APPL_ID, ""),
    DI(MQIA_APPL_TYPE, MQAT_UNIX),
    DS(MQCA_ENV_DATA, ""),
    DS(MQCA_USER_DATA, ""),
    DEND,
};

// Attributes every channel type has.
const DefaultRow CHL_COMMON[] = {
    DI(MQIA_QSG_DISP, MQQSGD_Q_MGR),
    DS(MQCACH_DESC, ""),
    DS(MQCA_ALTERATION_DATE, ""),
    DS(MQCA_ALTERATION_TIME, ""),
    DS(MQCA_CERT_LABEL, ""),
    DI(MQIACH_HDR_COMPRESSION, MQCOMPRESS_NONE),
    DI(MQIACH_MSG_COMPRESSION, MQCOMPRESS_NONE),
    DI(MQIACH_HB_INTERVAL, 300),
    DI(MQIACH_KEEP_ALIVE_INTERVAL, MQKAI_AUTO),
    DI(MQIACH_MAX_MSG_LENGTH, 4194304),
    DS(MQCACH_RCV_EXIT_NAME, ""),
    DS(MQCACH_RCV_EXIT_USER_DATA, ""),
    DS(MQCACH_SEC_EXIT_NAME, ""),
    DS(MQCACH_SEC_EXIT_USER_DATA, ""),
    DS(MQCACH_SEND_EXIT_NAME, ""),
    DS(MQCACH_SEND_EXIT_USER_DATA, ""),
    DS(MQCACH_SSL_CIPHER_SPEC, ""),
    DS(MQCACH_SSL_PEER_NAME, ""),
    DI(MQIACH_XMIT_PROTOCOL_TYPE, MQXPT_TCP),
    DEND,
};

// Attributes of the channels that run a message channel agent on this queue manager.
const DefaultRow CHL_MCA[] = {
    DS(MQCACH_MCA_USER_ID, ""),
    DI(MQIA_MONITORING_CHANNEL, MQMON_Q_MGR),
    DI(MQIA_STATISTICS_CHANNEL, MQMON_Q_MGR),
    DEND,
};

// Added to CHL_COMMON and CHL_MCA. CHL_MESSAGE is left out, so a server-connection channel has no
// batch size, message exit or sequence wrap attributes.
const DefaultRow CHL_SVRCONN[] = {
    DI(MQIACH_CHANNEL_TYPE, MQCHT_SVRCONN),
    DI(MQIACH_DISC_INTERVAL, 0),
    DI(MQIACH_MAX_INSTANCES, 999999999),
    DI(MQIACH_MAX_INSTS_PER_CLIENT, 999999999),
    DI(MQIACH_SHARING_CONVERSATIONS, 10),
    DI(MQIACH_SSL_CLIENT_AUTH, MQSCA_REQUIRED),
    DI(MQIACH_PUT_AUTHORITY, MQPA_DEFAULT),
    DEND,
};

// The one channel kind that does not take CHL_MCA, so it has no MCA user or monitoring attributes.
// MQCA_Q_MGR_NAME is an ordinary attribute here, although for a queue manager object the same
// selector denotes the object's own name.
const DefaultRow CHL_CLNTCONN[] = {
    DI(MQIACH_CHANNEL_TYPE, MQCHT_CLNTCONN),
    DI(MQIACH_CONNECTION_AFFINITY, MQCAFTY_PREFERRED),
    DI(MQIACH_CLIENT_CHANNEL_WEIGHT, 0),
    DS(MQCACH_CONNECTION_NAME, ""),
    DI(MQIACH_DEF_RECONNECT, MQRCN_NO),
    DS(MQCACH_LOCAL_ADDRESS, ""),
    DS(MQCACH_MODE_NAME, ""),
    DS(MQCACH_PASSWORD, ""),
    DS(MQCA_Q_MGR_NAME, ""),
    DI(MQIACH_SHARING_CONVERSATIONS, 10),
    DS(MQCACH_TP_NAME, ""),
    DS(MQCACH_USER_ID, ""),
    DEND,
};

// Attributes shared by the sending and receiving ends of a message channel.
const DefaultRow CHL_MESSAGE[] = {
    DI(MQIACH_BATCH_SIZE, 50),
    DS(MQCACH_MSG_EXIT_NAME, ""),
    DS(MQCACH_MSG_EXIT_USER_DATA, ""),
    DI(MQIACH_NPM_SPEED, MQNPMS_FAST),
    DI(MQIACH_SEQUENCE_NUMBER_WRAP, 999999999),
    DI(MQIA_USE_DEAD_LETTER_Q, MQUSEDLQ_YES),
    DEND,
};

// Server channels take this group too and then replace the channel type, so a row added or changed
// here also reaches them. With these retry values a channel makes 10 short tries 60 seconds apart,
// about 600 seconds of waiting, before it goes over to the long retries at 1200 seconds.
const DefaultRow CHL_SENDER[] = {
    DI(MQIACH_CHANNEL_TYPE, MQCHT_SENDER),
    DI(MQIACH_BATCH_HB, 0),
    DI(MQIACH_BATCH_INTERVAL, 0),
    DI(MQIACH_BATCH_DATA_LIMIT, 5000),
    DS(MQCACH_CONNECTION_NAME, ""),
    DI(MQIACH_DATA_CONVERSION, MQCDC_NO_SENDER_CONVERSION),
    DI(MQIACH_DISC_INTERVAL, 6000),
    DS(MQCACH_LOCAL_ADDRESS, ""),
    DI(MQIACH_LONG_RETRY, 999999999),
    DI(MQIACH_LONG_TIMER, 1200),
    DS(MQCACH_MCA_NAME, ""),
    DI(MQIACH_MCA_TYPE, MQMCAT_PROCESS),
    DS(MQCACH_MODE_NAME, ""),
    DS(MQCACH_PASSWORD, ""),
    DI(MQIA_PROPERTY_CONTROL, MQPROP_COMPATIBILITY),
    DI(MQIACH_SHORT_RETRY, 10),
    DI(MQIACH_SHORT_TIMER, 60),
    DS(MQCACH_TP_NAME, ""),
    DS(MQCACH_USER_ID, ""),
    DS(MQCACH_XMIT_Q_NAME, ""),
    DEND,
};

// Requester channels take this group as well and override only the channel type. The message retry
// values allow 10 tries at 1000 milliseconds, so about 10 seconds of waiting for one message.
const DefaultRow CHL_RECEIVER[] = {
    DI(MQIACH_CHANNEL_TYPE, MQCHT_RECEIVER),
    DS(MQCACH_MR_EXIT_NAME, ""),
    DS(MQCACH_MR_EXIT_USER_DATA, ""),
    DI(MQIACH_MR_COUNT, 10),
    DI(MQIACH_MR_INTERVAL, 1000),
    DI(MQIACH_PUT_AUTHORITY, MQPA_DEFAULT),
    DI(MQIACH_SSL_CLIENT_AUTH, MQSCA_REQUIRED),
    DEND,
};

// A server is a sender whose connection name may be blank (it then waits for a requester), and
// which authenticates a requester's TLS client as a receiving end does.
const DefaultRow CHL_SERVER[] = {
    DI(MQIACH_CHANNEL_TYPE, MQCHT_SERVER),
    DI(MQIACH_SSL_CLIENT_AUTH, MQSCA_REQUIRED),
    DEND,
};

// A requester is a receiver that calls its partner.
const DefaultRow CHL_REQUESTER[] = {
    DI(MQIACH_CHANNEL_TYPE, MQCHT_REQUESTER),
    DS(MQCACH_CONNECTION_NAME, ""),
    DS(MQCACH_LOCAL_ADDRESS, ""),
    DS(MQCACH_MCA_NAME, ""),
    DI(MQIACH_MCA_TYPE, MQMCAT_PROCESS),
    DS(MQCACH_MODE_NAME, ""),
    DS(MQCACH_PASSWORD, ""),
    DS(MQCACH_TP_NAME, ""),
    DS(MQCACH_USER_ID, ""),
    DEND,
};

// These are the values a listener defined later starts from. The port and control of
// SYSTEM.DEFAULT.LISTENER.TCP are replaced in create_all and not here, so that later listeners
// keep 1414 and manual control.
const DefaultRow LISTENER_ROWS[] = {
    DS(MQCACH_LISTENER_DESC, ""),
    DS(MQCA_ALTERATION_DATE, ""),
    DS(MQCA_ALTERATION_TIME, ""),
    DI(MQIACH_LISTENER_CONTROL, MQSVC_CONTROL_MANUAL),
    DI(MQIACH_XMIT_PROTOCOL_TYPE, MQXPT_TCP),
    DI(MQIACH_PORT, 1414),
    DS(MQCACH_IP_ADDRESS, ""),
    DI(MQIACH_BACKLOG, 0),
    DEND,
};

// Several blanks are filled in during creation: create_all sets the dead-letter queue and the
// identifier, and qmobj_stamp the dates and times. Queues and channels whose monitoring or
// statistics value is MQMON_Q_MGR defer to the values in this table, so with MQMON_OFF here a
// default queue collects neither.
const DefaultRow QMGR_ROWS[] = {
    DS(MQCA_Q_MGR_DESC, ""),
    DS(MQCA_ALTERATION_DATE, ""),
    DS(MQCA_ALTERATION_TIME, ""),
    DS(MQCA_CREATION_DATE, ""),
    DS(MQCA_CREATION_TIME, ""),
    DI(MQIA_ACCOUNTING_CONN_OVERRIDE, MQMON_DISABLED),
    DI(MQIA_ACCOUNTING_INTERVAL, 1800),
    DI(MQIA_ACCOUNTING_MQI, MQMON_OFF),
    DI(MQIA_ACCOUNTING_Q, MQMON_OFF),
    DI(MQIA_ACTIVITY_RECORDING, MQRECORDING_MSG),
    DI(MQIA_ACTIVITY_CONN_OVERRIDE, MQMON_DISABLED),
    DI(MQIA_ACTIVITY_TRACE, MQMON_OFF),
    DI(MQIA_AUTHORITY_EVENT, MQEVR_DISABLED),
    DI(MQIA_CODED_CHAR_SET_ID, 1208),
    DS(MQCA_CERT_LABEL, ""),
    DI(MQIA_CERT_VAL_POLICY, MQ_CERT_VAL_POLICY_ANY),
    DI(MQIA_CHANNEL_AUTO_DEF, MQCHAD_DISABLED),
    DI(MQIA_CHANNEL_AUTO_DEF_EVENT, MQEVR_DISABLED),
    DS(MQCA_CHANNEL_AUTO_DEF_EXIT, ""),
    DI(MQIA_CHANNEL_EVENT, MQEVR_DISABLED),
    DI(MQIA_CHLAUTH_RECORDS, MQCHLA_DISABLED),
    DS(MQCA_CLUSTER_WORKLOAD_DATA, ""),
    DS(MQCA_CLUSTER_WORKLOAD_EXIT, ""),
    DI(MQIA_CLUSTER_WORKLOAD_LENGTH, 100),
    DI(MQIA_CLWL_MRU_CHANNELS, 999999999),
    DI(MQIA_CLWL_USEQ, MQCLWL_USEQ_LOCAL),
    DI(MQIA_COMMAND_EVENT, MQEVR_DISABLED),
    DI(MQIA_COMMAND_LEVEL, MQCMDL_LEVEL_945),
    DS(MQCA_COMMAND_INPUT_Q_NAME, "SYSTEM.ADMIN.COMMAND.QUEUE"),
    DI(MQIA_CONFIGURATION_EVENT, MQEVR_DISABLED),
    DS(MQCA_CONN_AUTH, ""),
    DS(MQCA_CUSTOM, ""),
    DS(MQCA_DEAD_LETTER_Q_NAME, ""),
    DI(MQIA_DEF_CLUSTER_XMIT_Q_TYPE, MQCLXQ_SCTQ),
    DS(MQCA_DEF_XMIT_Q_NAME, ""),
    DI(MQIA_DIST_LISTS, MQDL_SUPPORTED),
    DI(MQIA_INHIBIT_EVENT, MQEVR_DISABLED),
    DI(MQIA_IP_ADDRESS_VERSION, MQIPADDR_IPV4),
    DI(MQIA_LOCAL_EVENT, MQEVR_DISABLED),
    DI(MQIA_LOGGER_EVENT, MQEVR_DISABLED),
    DI(MQIA_MSG_MARK_BROWSE_INTERVAL, 5000),
    DI(MQIA_MAX_HANDLES, 256),
    DI(MQIA_MAX_MSG_LENGTH, 4194304),
    DI(MQIA_MAX_PROPERTIES_LENGTH, MQPROP_UNRESTRICTED_LENGTH),
    DI(MQIA_MAX_PRIORITY, 9),
    DI(MQIA_MAX_UNCOMMITTED_MSGS, 10000),
    DI(MQIA_MONITORING_AUTO_CLUSSDR, MQMON_Q_MGR),
    DI(MQIA_MONITORING_CHANNEL, MQMON_OFF),
    DI(MQIA_MONITORING_Q, MQMON_OFF),
    DS(MQCA_PARENT, ""),
    DI(MQIA_PERFORMANCE_EVENT, MQEVR_DISABLED),
    DI(MQIA_PLATFORM, MQPL_UNIX),
    DI(MQIA_PUBSUB_MODE, MQPSM_ENABLED),
    DI(MQIA_PUBSUB_CLUSTER, MQPSCLUS_ENABLED),
    DI(MQIA_PUBSUB_NP_MSG, MQUNDELIVERED_DISCARD),
    DI(MQIA_PUBSUB_NP_RESP, MQUNDELIVERED_NORMAL),
    DI(MQIA_PUBSUB_MAXMSG_RETRY_COUNT, 5),
    DI(MQIA_PUBSUB_SYNC_PT, MQSYNCPOINT_IFPER),
    DS(MQCA_Q_MGR_IDENTIFIER, ""),
    DI(MQIA_REMOTE_EVENT, MQEVR_DISABLED),
    DS(MQCA_REPOSITORY_NAME, ""),
    DS(MQCA_REPOSITORY_NAMELIST, ""),
    DI(MQIA_REVERSE_DNS_LOOKUP, MQRDNS_ENABLED),
    DI(MQIA_TRACE_ROUTE_RECORDING, MQRECORDING_MSG),
    DI(MQIA_CHINIT_CONTROL, MQSVC_CONTROL_Q_MGR),
    DI(MQIA_CMD_SERVER_CONTROL, MQSVC_CONTROL_Q_MGR),
    DI(MQIA_PROT_POLICY_CAPABILITY, MQCAP_NOT_SUPPORTED),
    DS(MQCA_SSL_CRL_NAMELIST, ""),
    DS(MQCA_SSL_CRYPTO_HARDWARE, ""),
    DI(MQIA_SSL_EVENT, MQEVR_DISABLED),
    DI(MQIA_SSL_FIPS_REQUIRED, MQSSL_FIPS_NO),
    DS(MQCA_SSL_KEY_REPOSITORY, ""),
    DI(MQIA_SSL_RESET_COUNT, 0),
    DI(MQIA_STATISTICS_AUTO_CLUSSDR, MQMON_Q_MGR),
    DI(MQIA_STATISTICS_CHANNEL, MQMON_OFF),
    DI(MQIA_STATISTICS_INTERVAL, 1800),
    DI(MQIA_STATISTICS_MQI, MQMON_OFF),
    DI(MQIA_STATISTICS_Q, MQMON_OFF),
    DI(MQIA_START_STOP_EVENT, MQEVR_ENABLED),
    DI(MQIA_SUITE_B_STRENGTH, MQ_SUITE_B_NONE),
    DI(MQIA_SYNCPOINT, MQSP_AVAILABLE),
    DI(MQIA_TREE_LIFE_TIME, 1800),
    DI(MQIA_TRIGGER_INTERVAL, 999999999),
    DS(MQCA_VERSION, "09040500"),
    DEND,
};

// The row groups of each kind of object, applied in order (a later row overrides).
struct DefaultKind {
    // An MQOT_* value; 0 ends the KINDS table.
    MQLONG type;
    // An MQQT_* value for queues and an MQCHT_* value for channels. 0 means that the kind has no
    // subtypes, and find_kind then accepts whatever subtype the caller passes.
    MQLONG subtype;
    const char* defaultObject;  // the SYSTEM.DEFAULT object that DEFINE copies, or null
    // Slots that an entry does not fill are null and are skipped by qmobj_defaults. Server and
    // requester channels use all five, so a sixth group for either needs a larger array.
    const DefaultRow* groups[5];
};

// The order inside a group list matters. For a server channel CHL_SENDER first sets the channel
// type to MQCHT_SENDER and CHL_SERVER then changes it to MQCHT_SERVER; swapped, the object would
// claim to be a sender. Each default object named here must also be an entry of SYSTEM_OBJECTS, or
// a new queue manager would lack the object that the name refers to.
const DefaultKind KINDS[] = {
    {MQOT_Q, MQQT_LOCAL, "SYSTEM.DEFAULT.LOCAL.QUEUE", {Q_COMMON, Q_STORAGE, Q_CLUSTER, Q_LOCAL}},
    {MQOT_Q, MQQT_MODEL, "SYSTEM.DEFAULT.MODEL.QUEUE", {Q_COMMON, Q_STORAGE, Q_MODEL}},
    {MQOT_Q, MQQT_ALIAS, "SYSTEM.DEFAULT.ALIAS.QUEUE", {Q_COMMON, Q_CLUSTER, Q_ALIAS}},
    {MQOT_Q, MQQT_REMOTE, "SYSTEM.DEFAULT.REMOTE.QUEUE", {Q_COMMON, Q_CLUSTER, Q_REMOTE}},
    {MQOT_NAMELIST, 0, "SYSTEM.DEFAULT.NAMELIST", {NAMELIST_ROWS}},
    {MQOT_PROCESS, 0, "SYSTEM.DEFAULT.PROCESS", {PROCESS_ROWS}},
    {MQOT_CHANNEL, MQCHT_SVRCONN, "SYSTEM.DEF.SVRCONN", {CHL_COMMON, CHL_MCA, CHL_SVRCONN}},
    {MQOT_CHANNEL, MQCHT_CLNTCONN, "SYSTEM.DEF.CLNTCONN", {CHL_COMMON, CHL_CLNTCONN}},
    {MQOT_CHANNEL, MQCHT_SENDER, "SYSTEM.DEF.SENDER", {CHL_COMMON, CHL_MCA, CHL_MESSAGE, CHL_SENDER}},
    {MQOT_CHANNEL, MQCHT_RECEIVER, "SYSTEM.DEF.RECEIVER", {CHL_COMMON, CHL_MCA, CHL_MESSAGE, CHL_RECEIVER}},
    {MQOT_CHANNEL, MQCHT_SERVER, "SYSTEM.DEF.SERVER", {CHL_COMMON, CHL_MCA, CHL_MESSAGE, CHL_SENDER, CHL_SERVER}},
    {MQOT_CHANNEL, MQCHT_REQUESTER, "SYSTEM.DEF.REQUESTER",
     {CHL_COMMON, CHL_MCA, CHL_MESSAGE, CHL_RECEIVER, CHL_REQUESTER}},
    {MQOT_LISTENER, 0, nullptr, {LISTENER_ROWS}},
    {MQOT_Q_MGR, 0, nullptr, {QMGR_ROWS}},
    {0, 0, nullptr, {}},
};

// Finds the table entry for an object type and subtype by linear search; the result points into
// the static table and is not to be freed.
const DefaultKind* find_kind(MQLONG type, MQLONG subtype)
{
    // An entry with subtype 0 matches on its type alone: MQOT_LISTENER with any subtype finds
    // LISTENER_ROWS, while a queue must match one of the four queue subtypes exactly.
    for (const DefaultKind* k = KINDS; k->type; k++)
        if (k->type == type && (k->subtype == subtype || k->subtype == 0)) return k;
    // Reached for an unlisted type, and also for a queue or channel whose subtype is not listed,
    // such as MQOT_CHANNEL with subtype 0.
    return nullptr;
}

// Selector of the name attribute, by object type.
struct NameSelectorRow {
    MQLONG type;
    MQLONG selector;
};
// The type is needed to tell a name from an attribute: MQCA_PROCESS_NAME is the name of a process
// object, but in Q_STORAGE it is an attribute of a queue that refers to one.
const NameSelectorRow NAME_SELECTORS[] = {
    {MQOT_Q, MQCA_Q_NAME},
    {MQOT_NAMELIST, MQCA_NAMELIST_NAME},
    {MQOT_PROCESS, MQCA_PROCESS_NAME},
    {MQOT_CHANNEL, MQCACH_CHANNEL_NAME},
    {MQOT_LISTENER, MQCACH_LISTENER_NAME},
    {MQOT_Q_MGR, MQCA_Q_MGR_NAME},
    {0, 0},
};

// One SYSTEM.* object of a new queue manager: its kind, name and the attributes that differ
// from the kind's defaults.
struct SystemObject {
    MQLONG type;
    MQLONG subtype;
    // A null name ends SYSTEM_OBJECTS, unlike KINDS, which ends at type 0.
    const char* name;
    const char* descr;
    // Applied after the kind's defaults, so it needs to list only the rows that differ, closed by
    // DEND.
    const DefaultRow* overrides;  // may be null
};

// Raises the depth from the 5000 of Q_STORAGE, so that undeliverable messages are not turned away
// at the ordinary limit.
const DefaultRow DLQ_OVERRIDES[] = {
    DI(MQIA_MAX_Q_DEPTH, 999999999),
    DEND,
};
// Lowers the depth from 5000 to 3000; everything else stays as for any local queue.
const DefaultRow COMMANDQ_OVERRIDES[] = {
    DI(MQIA_MAX_Q_DEPTH, 3000),
    DEND,
};

// Replaces MQPER_NOT_PERSISTENT from Q_COMMON, so messages put with the queue's default
// persistence are persistent.
const DefaultRow SYNCQ_OVERRIDES[] = {
    DI(MQIA_DEF_PERSISTENCE, MQPER_PERSISTENT),
    DI(MQIA_MAX_Q_DEPTH, 999999999),
    DEND,
};

// Created from top to bottom by create_all. The queue manager object is not listed because its
// name and identifier come from the creation options; the listener is listed, but gets its port
// and control there too.
const SystemObject SYSTEM_OBJECTS[] = {
    {MQOT_Q, MQQT_LOCAL, "SYSTEM.DEFAULT.LOCAL.QUEUE", "", nullptr},
    {MQOT_Q, MQQT_MODEL, "SYSTEM.DEFAULT.MODEL.QUEUE", "", nullptr},
    {MQOT_Q, MQQT_ALIAS, "SYSTEM.DEFAULT.ALIAS.QUEUE", "", nullptr},
    {MQOT_Q, MQQT_REMOTE, "SYSTEM.DEFAULT.REMOTE.QUEUE", "", nullptr},
    {MQOT_Q, MQQT_LOCAL, "SYSTEM.ADMIN.COMMAND.QUEUE", "", COMMANDQ_OVERRIDES},
    {MQOT_Q, MQQT_LOCAL, "SYSTEM.DEAD.LETTER.QUEUE", "", DLQ_OVERRIDES},
    {MQOT_Q, MQQT_MODEL, "SYSTEM.MQSC.REPLY.QUEUE", "", nullptr},
    {MQOT_Q, MQQT_LOCAL, "SYSTEM.CHANNEL.SYNCQ", "", SYNCQ_OVERRIDES},
    {MQOT_Q, MQQT_LOCAL, "SYSTEM.CHANNEL.INITQ", "", nullptr},
    {MQOT_NAMELIST, 0, "SYSTEM.DEFAULT.NAMELIST", "", nullptr},
    {MQOT_PROCESS, 0, "SYSTEM.DEFAULT.PROCESS", "", nullptr},
    {MQOT_CHANNEL, MQCHT_SVRCONN, "SYSTEM.DEF.SVRCONN", "", nullptr},
    {MQOT_CHANNEL, MQCHT_SVRCONN, "SYSTEM.ADMIN.SVRCONN", "", nullptr},
    {MQOT_CHANNEL, MQCHT_SVRCONN, "SYSTEM.AUTO.SVRCONN", "", nullptr},
    {MQOT_CHANNEL, MQCHT_CLNTCONN, "SYSTEM.DEF.CLNTCONN", "", nullptr},
    {MQOT_CHANNEL, MQCHT_SENDER, "SYSTEM.DEF.SENDER", "", nullptr},
    {MQOT_CHANNEL, MQCHT_RECEIVER, "SYSTEM.DEF.RECEIVER", "", nullptr},
    {MQOT_CHANNEL, MQCHT_SERVER, "SYSTEM.DEF.SERVER", "", nullptr},
    {MQOT_CHANNEL, MQCHT_REQUESTER, "SYSTEM.DEF.REQUESTER", "", nullptr},
    {MQOT_LISTENER, 0, "SYSTEM.DEFAULT.LISTENER.TCP", "", nullptr},
    {0, 0, nullptr, nullptr, nullptr},
};

// Writes a table's rows into the object's two attribute maps. Existing entries with the same
// selector are overwritten and others are kept, which is what lets later groups and overrides be
// layered over earlier ones.
void apply_rows(const DefaultRow* rows, QmObject* out)
{
    for (const DefaultRow* r = rows; r->selector; r++) {
        // Tests the pointer and not the text: DS(MQCA_CUSTOM, "") stores an empty string in strs,
        // whereas DI(MQIA_TRIGGER_DEPTH, 1) stores 1 in ints.
        if (r->str)
            out->strs[r->selector] = r->str;
        else
            out->ints[r->selector] = r->value;
    }
}

// Carries the arguments of qmobj_create_defaults through the single void pointer of the batch
// callback. It owns neither pointer; both belong to the caller of qmobj_create_defaults.
struct CreateArgs {
    const QmCreateOptions* opts;
    std::string* err;
};

// Batch callback that puts the queue manager object first and then every entry of SYSTEM_OBJECTS.
// It returns 1 at the first put that fails and does not remove what it has already put; the
// outcome is left to qmobj_batch, which receives that result.
int create_all(QmObjectStore* store, void* arg)
{
    // The cast is unchecked, so the pointer handed to qmobj_batch together with this function must
    // be a CreateArgs.
    const CreateArgs* a = (const CreateArgs*)arg;
    const QmCreateOptions& opts = *a->opts;

    QmObject qm;
    // Has to come before any field is set, since it resets the whole object; a name assigned
    // earlier would be lost.
    qmobj_defaults(MQOT_Q_MGR, 0, &qm);
    qm.name = opts.qmName;
    qm.strs[MQCA_DEAD_LETTER_Q_NAME] = opts.deadLetterQ;
    // A queue-manager identifier as IBM forms it: the name, '_' and the creation time in hex.
    char qmid[96];
    // The time is padded to at least eight hex digits: QM1 created at 1700000000 becomes
    // QM1_6553f100. The output is cut at 95 characters, far above the 57 that a name of 48
    // characters needs.
    snprintf(qmid, sizeof qmid, "%s_%08lx", opts.qmName.c_str(), (unsigned long)time(nullptr));
    qm.strs[MQCA_Q_MGR_IDENTIFIER] = qmid;
    // The 1 marks a creation, so the creation date and time are set along with the alteration
    // ones.
    qmobj_stamp(&qm, 1);
    if (qmobj_put(store, qm, a->err)) return 1;

    for (const SystemObject* s = SYSTEM_OBJECTS; s->name; s++) {
        QmObject obj;
        qmobj_defaults(s->type, s->subtype, &obj);
        obj.name = s->name;
        // Must follow qmobj_defaults, whose reset and default rows would otherwise undo the
        // overrides.
        if (s->overrides) apply_rows(s->overrides, &obj);
        // Tests the type, not the name, so a second listener added to SYSTEM_OBJECTS would receive
        // the same port and also start with the queue manager.
        if (s->type == MQOT_LISTENER) {
            obj.ints[MQIACH_PORT] = opts.listenerPort;
            obj.ints[MQIACH_LISTENER_CONTROL] = MQSVC_CONTROL_Q_MGR;
        }
        // Comes after the defaults because qmobj_stamp looks at MQIA_Q_TYPE, and because the
        // default rows would blank the dates again.
        qmobj_stamp(&obj, 1);
        if (qmobj_put(store, obj, a->err)) return 1;
    }
    return 0;
}

}  // namespace

// Discards whatever *out held and builds it anew from the row groups of its kind, in order. The
// name stays empty for the caller to set. The subtype is not stored by itself; it appears only
// through rows such as MQIA_Q_TYPE or MQIACH_CHANNEL_TYPE.
void qmobj_defaults(MQLONG type, MQLONG subtype, QmObject* out)
{
    *out = QmObject();
    out->type = type;
    const DefaultKind* k = find_kind(type, subtype);
    // An unknown kind is not reported: the caller gets an object that has its type but no
    // attributes.
    if (!k) return;
    for (const DefaultRow* g : k->groups)
        if (g) apply_rows(g, out);
}

// Null has two meanings here: the kind is unknown, or, as for listeners and queue managers, it has
// no default object to copy. The string is a literal and must not be freed.
const char* qmobj_default_object_name(MQLONG type, MQLONG subtype)
{
    const DefaultKind* k = find_kind(type, subtype);
    return k ? k->defaultObject : nullptr;
}

// The subtype plays no part, because all queues share one name selector and so do all channels.
// Returns 0 for a type that is not in the table.
MQLONG qmobj_name_selector(MQLONG type)
{
    for (const NameSelectorRow* r = NAME_SELECTORS; r->type; r++)
        if (r->type == type) return r->selector;
    return 0;
}

// Records the current local time as the alteration time and, when created is nonzero, also as the
// creation time for the kinds that have one. Call it after the defaults are in place, as it
// depends on the type and the queue type.
void qmobj_stamp(QmObject* obj, int created)
{
    time_t now = time(nullptr);
    struct tm tmv;
    // The reentrant form fills the caller's own struct, so threads stamping objects at the same
    // time do not share a buffer.
    localtime_r(&now, &tmv);
    char date[16], tod[16];
    strftime(date, sizeof date, "%Y-%m-%d", &tmv);
    // The time of day is written with dots, for example 14.05.09, while the date uses hyphens, for
    // example 2024-01-31; both fit the 16-byte buffers with room for the final null.
    strftime(tod, sizeof tod, "%H.%M.%S", &tmv);
    obj->strs[MQCA_ALTERATION_DATE] = date;
    obj->strs[MQCA_ALTERATION_TIME] = tod;
    // An alteration stops here, so the original creation date and time are kept.
    if (!created) return;
    // Only queue managers and local queues get these attributes; adding them to a model queue,
    // say, would give it attributes its defaults do not have. The count test comes first because
    // operator[] would insert a zero entry for a queue without a type.
    int hasCreation = obj->type == MQOT_Q_MGR ||
                      (obj->type == MQOT_Q && obj->ints.count(MQIA_Q_TYPE) &&
                       obj->ints[MQIA_Q_TYPE] == MQQT_LOCAL);
    if (hasCreation) {
        // Uses the same formatted strings as above, so a new object's creation and alteration
        // times are identical, even across a change of second.
        obj->strs[MQCA_CREATION_DATE] = date;
        obj->strs[MQCA_CREATION_TIME] = tod;
    }
}

// Runs create_all as one batch on the store and returns the batch's result. The same err is given
// to the individual puts, through CreateArgs, and to the batch itself.
int qmobj_create_defaults(QmObjectStore* store, const QmCreateOptions& opts, std::string* err)
{
    // Lives on this stack frame, so the callback may use it only until qmobj_batch returns.
    CreateArgs a{&opts, err};
    return qmobj_batch(store, create_all, &a, err);
}
