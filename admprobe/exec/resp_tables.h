// The constant tables of admprobe's response display: the row types, the response layout of
// every inquire command, the keyword tables and the display format of every parameter.
#pragma once

#include <cmqc.h>

// A keyword table row: an integer value and its MQSC word. A table ends with keyword null.
struct KeywordEntry {
    MQLONG value;
    const char* keyword;
};

// A response layout row: PCF data type (MQCFT_*), selectable (0 key row, always shown; 1 shown
// only when selected), parameter id, keyword table or null. A layout ends with id 0.
struct RespItem {
    MQLONG type;
    int selectable;
    MQLONG id;
    const KeywordEntry* table;
};

// A display format row: parameter id and its format, the keyword followed by the value in
// parentheses ("CURDEPTH(%d)", "QTIME(%d, %d)"); the escape text alone is "%s\n". Ends with id 0.
struct PrmFormat {
    MQLONG id;
    const char* format;
};

struct NamedKeywordTable {
    const char* name;
    const KeywordEntry* table;
};

struct NamedLayout {
    const char* name;
    const RespItem* layout;
};

extern const KeywordEntry c_qtype[];
extern const KeywordEntry c_usage[];
extern const KeywordEntry c_inhibit_get[];
extern const KeywordEntry c_inhibit_put[];
extern const KeywordEntry c_distLists[];
extern const KeywordEntry c_TriggerControl[];
extern const KeywordEntry c_def_persistence[];
extern const KeywordEntry c_cluster_qtype[];
extern const KeywordEntry c_def_bind[];
extern const KeywordEntry c_chl_instance[];
extern const KeywordEntry c_channel_type[];
extern const KeywordEntry c_channel_status[];
extern const KeywordEntry c_svc_control[];
extern const KeywordEntry c_svc_status[];
extern const KeywordEntry c_qm_def_type[];
extern const KeywordEntry c_qmger_type[];
extern const KeywordEntry c_suspend[];
extern const KeywordEntry c_monitoring_level[];
extern const KeywordEntry c_appl_type[];
extern const KeywordEntry c_async_state[];
extern const KeywordEntry c_handle_state[];
extern const KeywordEntry c_mqqso_yn[];
extern const KeywordEntry c_open_input_type[];
extern const KeywordEntry c_uow_type[];
extern const KeywordEntry c_mon_channel[];
extern const KeywordEntry c_data_conversion[];
extern const KeywordEntry c_mca_type[];
extern const KeywordEntry c_npm_speed[];
extern const KeywordEntry c_sec_protocol[];
extern const KeywordEntry c_prop_control[];
extern const KeywordEntry c_con_opt[];
extern const KeywordEntry c_obj_type[];
extern const KeywordEntry c_open_options[];
extern const KeywordEntry c_uow_state[];
extern const KeywordEntry c_conn_type[];
extern const KeywordEntry c_indoubt_status[];
extern const KeywordEntry c_chs_substate[];
extern const KeywordEntry c_qmstatus[];
extern const KeywordEntry c_ldap_connection_status[];
extern const KeywordEntry c_override_mode[];
extern const KeywordEntry c_recording_mode[];
extern const KeywordEntry c_adopt_check[];
extern const KeywordEntry c_adopt_type[];
extern const KeywordEntry c_cert_val_policy[];
extern const KeywordEntry c_event_mode[];
extern const KeywordEntry c_cfconlos[];
extern const KeywordEntry c_chad_mode[];
extern const KeywordEntry c_chla_mode[];
extern const KeywordEntry c_clwl_useq[];
extern const KeywordEntry c_clxq_type[];
extern const KeywordEntry c_dnswlm_control[];
extern const KeywordEntry c_gur_mode[];
extern const KeywordEntry c_igq_mode[];
extern const KeywordEntry c_igqpa_mode[];
extern const KeywordEntry c_ipaddr_mode[];
extern const KeywordEntry c_platform[];
extern const KeywordEntry c_psclus_mode[];
extern const KeywordEntry c_psmode[];
extern const KeywordEntry c_undelivered_mode[];
extern const KeywordEntry c_pssync_mode[];
extern const KeywordEntry c_rcvtime_mode[];
extern const KeywordEntry c_dns_mode[];
extern const KeywordEntry c_scyc[];
extern const KeywordEntry c_splcap[];
extern const KeywordEntry c_sharedqqmgrname[];
extern const KeywordEntry c_sslfipsrequired[];
extern const KeywordEntry c_suite_b[];
extern const KeywordEntry c_syncpoint[];
extern const KeywordEntry c_tcpkeepalive[];
extern const KeywordEntry c_tcpstacktype[];
extern const KeywordEntry c_traxstr[];
extern const KeywordEntry c_mqprt_sync_response[];
extern const KeywordEntry c_definition_type[];
extern const KeywordEntry c_def_input_open_option[];
extern const KeywordEntry c_read_ahead[];
extern const KeywordEntry c_harden_get_backout[];
extern const KeywordEntry c_index_type[];
extern const KeywordEntry c_MsgDeliverySequence[];
extern const KeywordEntry c_NonPersistentMessageClass[];
extern const KeywordEntry c_QServiceIntervalEvent[];
extern const KeywordEntry c_QSGDisposition[];
extern const KeywordEntry c_Scope[];
extern const KeywordEntry c_Shareability[];
extern const KeywordEntry c_TriggerType[];
extern const KeywordEntry c_StatusType[];
extern const KeywordEntry c_DefaultChannelDisposition[];
extern const KeywordEntry c_ConnectionAffinity[];
extern const KeywordEntry c_Compression[];
extern const KeywordEntry c_DefReconnect[];
extern const KeywordEntry c_PutAuthority[];
extern const KeywordEntry c_SSLClientAuth[];
extern const KeywordEntry c_TransportType[];
extern const KeywordEntry c_UseDLQ[];
extern const KeywordEntry c_StopRequested[];
extern const KeywordEntry c_MCAStatus[];

extern const RespItem r_inq_qmgr[];
extern const RespItem r_inq_qmstatus[];
extern const RespItem r_inq_q[];
extern const RespItem r_inq_q_clus[];
extern const RespItem r_inq_qs[];
extern const RespItem r_inq_qs_h[];
extern const RespItem r_inq_chl[];
extern const RespItem r_inq_chs[];
extern const RespItem r_inq_lsnr[];
extern const RespItem r_inq_lsst[];
extern const RespItem r_inq_clusqmgr[];
extern const RespItem r_inq_connection[];
extern const RespItem r_escape[];

extern const PrmFormat prm_to_msg[];
// Every keyword table and every layout with its name, each list ended by a null row.
extern const NamedKeywordTable KEYWORD_TABLES[];
extern const NamedLayout RESPONSE_LAYOUTS[];

// Returns the format of parameter id (the first row with that id), or null.
const char* prm_format(MQLONG id);

// Returns the keyword of the first row of table whose value is value, or null.
const char* keyword_of(const KeywordEntry* table, MQLONG value);
