// Small helpers shared by the MQI wrapper files.
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// A text to print for a text reference that may be null (an option not given).
inline const char *mqi_text(const char *text)
{
    return text != nullptr ? text : "";
}

// The object name a general open (and MQINQ) uses: -q, else -p, else -nl; empty when none.
inline const char *mqi_object_name(const ArgParam *p)
{
    if (p->queueName != nullptr)
        return p->queueName;
    if (p->processName != nullptr)
        return p->processName;
    if (p->namelistName != nullptr)
        return p->namelistName;
    return "";
}
