// msgprobe's entry: reads the command line into the two parameter blocks and either prints
// the usage or version texts or hands the chosen mode to the run driver.
#include <cstdlib>
#include <ctime>

#include "msgprobe/driver/parse_result.h"
#include "msgprobe/driver/run_driver.h"
#include "msgprobe/params/getargparam.h"

int main(int argc, char **argv)
{
    struct timespec start {};
    clock_gettime(CLOCK_REALTIME, &start);

    static ArgParam primary;
    static ArgParam secondary;
    primary = ARGPARAM_TEMPLATE;
    secondary = ARGPARAM_TEMPLATE;
    PairedModeFunction paired = nullptr;

    ParseResult result = GetArgParam(argc, argv, &primary, &secondary, &paired);
    if (parse_result_ends_run(&result))
        exit(1);
    exit(RunDriver(argc, argv, &start, &primary, &secondary, result.mode, paired));
}
