// The shared state of admprobe and its start values.
#include "admprobe/front/app_param.h"

#include <cstdio>
#include <cstring>

#include "common/log_stamp.h"

// Holds the record, invoked name and exit status shared by the parser, the run driver and command
// execution, along with their start values. The run driver derives the name first, then resets the
// record and only then parses, since parsing touches only what the arguments mention.
AppParam app;
const char* cmd = "admprobe";
const char* ecmd = nullptr;
int exit_code = 0;

void app_param_init(AppParam* rec)
{
    static const MQCSP csp_default = {MQCSP_DEFAULT};
    static const MQSCO sco_default = {MQSCO_DEFAULT};
    std::memset(rec, 0, sizeof *rec);
    std::strcpy(rec->selectList, ":");
    rec->waitSecs = 10;
    rec->csp = csp_default;
    rec->sco = sco_default;
}

const char* invoked_name(const char* argv0)
{
    if (argv0 == nullptr)
        return "";
    const char* slash = std::strrchr(argv0, '/');
    ecmd = std::strrchr(argv0, '\\');
    const char* last = slash;
    // The later separator wins, so "a/b\c" yields "c".
    if (ecmd != nullptr && (last == nullptr || ecmd > last))
        last = ecmd;
    return last != nullptr ? last + 1 : argv0;
}

void set_exit_failed()
{
    if (exit_code == 0)
        exit_code = -1;
}

void print_time_stamp(const AppParam* rec)
{
    if (rec == nullptr || rec->showTime == 0)
        return;
    char stamp[LOG_STAMP_SIZE];
    log_stamp_now(0, 0, stamp, sizeof stamp);
    std::fputs(stamp, stdout);
}
