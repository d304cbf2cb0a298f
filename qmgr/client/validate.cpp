// Checks of the application's structures as IBM MQ makes them before a call: the StrucId, a
// Version in the supported range, and from the Version the number of bytes the call may read
// and write (never more: a version-1 MQMD is 324 bytes, nothing beyond it is touched).
#include "qmgr/client/client.h"

#include <cstring>

struct ClStrucRule {
    ClStruc kind;
    const char* strucId;
    MQLONG maxVersion;              // versions 1..maxVersion
    MQLONG lengths[9];              // length of version 1..maxVersion
    MQLONG reason;                  // reason of a null pointer, a bad StrucId or Version
};

static const ClStrucRule CL_STRUC_RULES[] = {
    {CL_MD, MQMD_STRUC_ID, 2, {MQMD_LENGTH_1, MQMD_LENGTH_2}, MQRC_MD_ERROR},
    {CL_OD, MQOD_STRUC_ID, 4, {MQOD_LENGTH_1, MQOD_LENGTH_2, MQOD_LENGTH_3, MQOD_LENGTH_4}, MQRC_OD_ERROR},
    {CL_PMO, MQPMO_STRUC_ID, 3, {MQPMO_LENGTH_1, MQPMO_LENGTH_2, MQPMO_LENGTH_3}, MQRC_PMO_ERROR},
    {CL_GMO, MQGMO_STRUC_ID, 4, {MQGMO_LENGTH_1, MQGMO_LENGTH_2, MQGMO_LENGTH_3, MQGMO_LENGTH_4}, MQRC_GMO_ERROR},
    {CL_CNO, MQCNO_STRUC_ID, 8,
     {MQCNO_LENGTH_1, MQCNO_LENGTH_2, MQCNO_LENGTH_3, MQCNO_LENGTH_4, MQCNO_LENGTH_5, MQCNO_LENGTH_6, MQCNO_LENGTH_7,
      MQCNO_LENGTH_8},
     MQRC_CNO_ERROR},
    {CL_CBD, MQCBD_STRUC_ID, 1, {MQCBD_LENGTH_1}, MQRC_CBD_ERROR},
    {CL_CTLO, MQCTLO_STRUC_ID, 1, {MQCTLO_LENGTH_1}, MQRC_CTLO_ERROR},
    {CL_IMPO, MQIMPO_STRUC_ID, 1, {MQIMPO_LENGTH_1}, MQRC_IMPO_ERROR},
    {CL_SMPO, MQSMPO_STRUC_ID, 1, {MQSMPO_LENGTH_1}, MQRC_SMPO_ERROR},
    {CL_PD, MQPD_STRUC_ID, 1, {MQPD_LENGTH_1}, MQRC_PD_ERROR},
    {CL_CMHO, MQCMHO_STRUC_ID, 1, {MQCMHO_LENGTH_1}, MQRC_CMHO_ERROR},
    {CL_DMHO, MQDMHO_STRUC_ID, 1, {MQDMHO_LENGTH_1}, MQRC_DMHO_ERROR},
    {CL_DMPO, MQDMPO_STRUC_ID, 1, {MQDMPO_LENGTH_1}, MQRC_DMPO_ERROR},
    {CL_STS, MQSTS_STRUC_ID, 2, {MQSTS_LENGTH_1, MQSTS_LENGTH_2}, MQRC_STS_ERROR},
    {CL_BMHO, MQBMHO_STRUC_ID, 1, {MQBMHO_LENGTH_1}, MQRC_BMHO_ERROR},
    {CL_MHBO, MQMHBO_STRUC_ID, 1, {MQMHBO_LENGTH_1}, MQRC_MHBO_ERROR},
    {CL_MD, nullptr, 0, {0}, 0},
};

MQLONG cl_check_struc(const void* p, ClStruc kind, size_t* length)
{
    for (const ClStrucRule* rule = CL_STRUC_RULES; rule->strucId != nullptr; rule++) {
        if (rule->kind != kind)
            continue;
        if (p == nullptr)
            return rule->reason;
        const char* bytes = static_cast<const char*>(p);
        if (memcmp(bytes, rule->strucId, 4) != 0)
            return rule->reason;
        MQLONG version;
        memcpy(&version, bytes + 4, sizeof version);
        if (version < 1 || version > rule->maxVersion)
            return rule->reason;
        *length = static_cast<size_t>(rule->lengths[version - 1]);
        return MQRC_NONE;
    }
    return MQRC_UNEXPECTED_ERROR;
}
