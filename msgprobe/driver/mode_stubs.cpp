// Placeholders for the run modes that are not built yet: each says so and fails. A mode's
// placeholder goes away when the mode itself is written.
#include <cstdio>

#include "msgprobe/driver/modes.h"

// Reports that the mode is missing. Returns 1.
static int mode_not_available(void)
{
    fputs("msgprobe: this mode is not available yet\n", stderr);
    return 1;
}

int PutFromPcfDef(ArgParam *, MQHCONN) { return mode_not_available(); }
