// The listing of every constant name that -v all prints: the tables of constant arguments,
// option values and MQINQ/MQSET selectors, in their fixed order, one name a line, each table
// followed by an empty line.
#include <cstdio>

#include "msgprobe/params/const_args.h"

namespace {

// One listed table: exactly one of the three references is set.
struct ListedTable {
    const ConstEntry *consts;
    const ByteConstEntry *bytes;
    const CharAttrEntry *charAttrs;
};

const ListedTable LISTED_TABLES[] = {
    {MQMD_TBL, nullptr, nullptr},    {MQRO_TBL, nullptr, nullptr},
    {MQMT_TBL, nullptr, nullptr},    {MQEI_TBL, nullptr, nullptr},
    {MQFB_TBL, nullptr, nullptr},    {MQENC_TBL, nullptr, nullptr},
    {MQPER_TBL, nullptr, nullptr},   {MQAT_TBL, nullptr, nullptr},
    {MQMF_TBL, nullptr, nullptr},    {MQOL_TBL, nullptr, nullptr},
    {MQPMO_V_TBL, nullptr, nullptr}, {MQPMO_TBL, nullptr, nullptr},
    {MQGMO_V_TBL, nullptr, nullptr}, {MQGMO_TBL, nullptr, nullptr},
    {MQWI_TBL, nullptr, nullptr},    {MQMO_TBL, nullptr, nullptr},
    {MQOO_TBL, nullptr, nullptr},    {MQCO_TBL, nullptr, nullptr},
    {MQOT_TBL, nullptr, nullptr},    {MQCNO_V_TBL, nullptr, nullptr},
    {MQCNO_TBL, nullptr, nullptr},   {MQIA_TBL, nullptr, nullptr},
    {MQPMRF_TBL, nullptr, nullptr},  {MQOD_TBL, nullptr, nullptr},
    {MQDL_TBL, nullptr, nullptr},    {MQQA_TBL, nullptr, nullptr},
    {MQTC_TBL, nullptr, nullptr},    {MQTT_TBL, nullptr, nullptr},
    {MQRFH_TBL, nullptr, nullptr},   {MQTYPE_TBL, nullptr, nullptr},
    {MQPD_TBL, nullptr, nullptr},    {MQIMPO_TBL, nullptr, nullptr},
    {MQCMHO_TBL, nullptr, nullptr},  {MQCCSI_TBL, nullptr, nullptr},
    {MQPRI_TBL, nullptr, nullptr},   {MQCSP_TBL, nullptr, nullptr},
    {MQCBT_TBL, nullptr, nullptr},   {MQOP_TBL, nullptr, nullptr},
    {MQCD_TBL, nullptr, nullptr},    {MQAIR_TBL, nullptr, nullptr},
    {MQAIT_TBL, nullptr, nullptr},   {nullptr, MQFMT_TBL, nullptr},
    {nullptr, MQMI_TBL, nullptr},    {nullptr, MQCI_TBL, nullptr},
    {nullptr, MQACT_TBL, nullptr},   {nullptr, MQGI_TBL, nullptr},
    {MQACTT_TBL, nullptr, nullptr},  {nullptr, nullptr, MQCA_TBL},
    {nullptr, nullptr, nullptr},
};

// Prints the names of one table, one per line, and the empty line after them.
template <typename Row>
void print_names(const Row *table)
{
    for (const Row *row = table; row->name != nullptr; ++row)
        printf("%s\n", row->name);
    printf("\n");
}

} // namespace

void printVerbose(void)
{
    for (const ListedTable *t = LISTED_TABLES;
         t->consts != nullptr || t->bytes != nullptr || t->charAttrs != nullptr; ++t) {
        if (t->consts != nullptr)
            print_names(t->consts);
        else if (t->bytes != nullptr)
            print_names(t->bytes);
        else
            print_names(t->charAttrs);
    }
}
