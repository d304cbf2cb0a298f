// The constant-name tables of msgprobe: IBM MQ constants by their published names, for the
// constant arguments of the command line, some option values, the -inq/-set/-smp
// texts and the -v all listing. Every table is a constant array ended by a row whose
// name is null; lookups compare whole names, case-sensitively, in table order.
#pragma once

#include <cstddef>

#include <cmqc.h>

// A named 32-bit constant.
struct ConstEntry {
    const char *name;
    MQLONG value;
};

// A named fixed-length byte or character string (format names, identifiers, tokens).
struct ByteConstEntry {
    const char *name;
    const MQBYTE *value;
    size_t length;  // bytes in value: 8, 24 or 32
};

// A character attribute selector of MQINQ/MQSET with its length in bytes.
struct CharAttrEntry {
    const char *name;
    MQLONG selector;
    MQLONG length;
};

// A callback function that -cf can name.
typedef void (*CallbackFunctionPtr)(MQHCONN, PMQMD, PMQGMO, PMQVOID, PMQCBC);
struct CallbackEntry {
    const char *name;
    CallbackFunctionPtr function;
};

// The event handler registered by -cf EventHandler (provided by the MQI layer).
void EventHandler(MQHCONN hconn, PMQMD md, PMQGMO gmo, PMQVOID buffer, PMQCBC context);

extern const ConstEntry MQMD_TBL[];
extern const ConstEntry MQRO_TBL[];
extern const ConstEntry MQMT_TBL[];
extern const ConstEntry MQEI_TBL[];
extern const ConstEntry MQFB_TBL[];
extern const ConstEntry MQENC_TBL[];
extern const ConstEntry MQPER_TBL[];
extern const ConstEntry MQAT_TBL[];
extern const ConstEntry MQMF_TBL[];
extern const ConstEntry MQOL_TBL[];
extern const ConstEntry MQPMO_V_TBL[];
extern const ConstEntry MQPMO_TBL[];
extern const ConstEntry MQGMO_V_TBL[];
extern const ConstEntry MQGMO_TBL[];
extern const ConstEntry MQWI_TBL[];
extern const ConstEntry MQMO_TBL[];
extern const ConstEntry MQOO_TBL[];
extern const ConstEntry MQCO_TBL[];
extern const ConstEntry MQOT_TBL[];
extern const ConstEntry MQCNO_V_TBL[];
extern const ConstEntry MQCNO_TBL[];
extern const ConstEntry MQIA_TBL[];
extern const ConstEntry MQPMRF_TBL[];
extern const ConstEntry MQOD_TBL[];
extern const ConstEntry MQDL_TBL[];
extern const ConstEntry MQQA_TBL[];
extern const ConstEntry MQTC_TBL[];
extern const ConstEntry MQTT_TBL[];
extern const ConstEntry MQRFH_TBL[];
extern const ConstEntry MQTYPE_TBL[];
extern const ConstEntry MQPD_TBL[];
extern const ConstEntry MQIMPO_TBL[];
extern const ConstEntry MQCMHO_TBL[];
extern const ConstEntry MQCCSI_TBL[];
extern const ConstEntry MQPRI_TBL[];
extern const ConstEntry MQCSP_TBL[];
extern const ConstEntry MQCBT_TBL[];
extern const ConstEntry MQOP_TBL[];
extern const ConstEntry MQCD_TBL[];
extern const ConstEntry MQAIR_TBL[];
extern const ConstEntry MQAIT_TBL[];
extern const ConstEntry MQBOOL_TBL[];
extern const ByteConstEntry MQFMT_TBL[];
extern const ByteConstEntry MQMI_TBL[];
extern const ByteConstEntry MQCI_TBL[];
extern const ByteConstEntry MQACT_TBL[];
extern const ByteConstEntry MQGI_TBL[];
extern const ConstEntry MQACTT_TBL[];
extern const CharAttrEntry MQCA_TBL[];
extern const CallbackEntry CALLBACK_FUNCTION_TBL[];

// Looks name up in table. Returns the first row with that name, or null.
const ConstEntry *findConst(const ConstEntry *table, const char *name);
// Looks name up in a byte-string table. Returns the row (value and length), or null.
const ByteConstEntry *findByteConst(const ByteConstEntry *table, const char *name);
// Looks name up in a character-attribute table. Returns the row (selector and length), or null.
const CharAttrEntry *findCharAttr(const CharAttrEntry *table, const char *name);
// Looks name up in a callback table. Returns the row, or null.
const CallbackEntry *findCallback(const CallbackEntry *table, const char *name);

// The number of rows of a table before its null row.
size_t constTableSize(const ConstEntry *table);
size_t byteConstTableSize(const ByteConstEntry *table);
size_t charAttrTableSize(const CharAttrEntry *table);
size_t callbackTableSize(const CallbackEntry *table);
