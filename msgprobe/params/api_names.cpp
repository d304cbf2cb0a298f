// The names of the MQI calls (and NonStop transaction steps) before which -s can stop.
#include "msgprobe/params/api_names.h"

#include <cstring>

const char *const MQAPI[] = {
    "MQCONNX", "MQCONN",  "MQOPEN",  "MQPUT",   "MQGET",   "MQCLOSE",
    "MQCMIT",  "MQBACK",  "MQDISC",  "MQINQ",   "MQSET",   "MQCRTMH",
    "MQDLTMH", "MQSETMP", "MQINQMP", "MQCB",    nullptr,
};

const char *const TNSAPI[] = {
    "BEGINTRANSACTION",     "ENDTRANSACTION",     "ABORTTRANSACTION",
    "RESUMETRANSACTION",    "PUT_BEGINTRANSACTION", "PUT_ENDTRANSACTION",
    "PUT_ABORTTRANSACTION", "PUT_RESUMETRANSACTION", nullptr,
};

// Returns 1 when name equals one of the rows of the null-ended table, else 0.
static int in_name_table(const char *const *table, const char *name)
{
    for (; *table != nullptr; ++table) {
        if (strcmp(*table, name) == 0)
            return 1;
    }
    return 0;
}

int checkAPIname(const char *name)
{
    if (name == nullptr)
        return 1;
    return (in_name_table(MQAPI, name) || in_name_table(TNSAPI, name)) ? 0 : 1;
}
