// Placeholder of the run driver until it is written: runs nothing and fails.
#include "msgprobe/driver/run_driver.h"

int RunDriver(int, char **, const struct timespec *, ArgParam *, ArgParam *, ModeFunction,
              PairedModeFunction)
{
    return 1;
}
