// Entry point of admprobe (and of admprobec, the same program under its client name).
#include <cstdio>
#include <cstdlib>

#include "admprobe/front/run_driver.h"

int main(int argc, char** argv)
{
    const int status = admprobe_main(argc, argv);
    std::fflush(stdout);
    std::exit(status);
}
