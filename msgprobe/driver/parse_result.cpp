// What msgprobe does with a parse result that is not a run mode: the usage text, the version
// texts, the constant-name listing, or nothing after a reported failure.
#include "msgprobe/driver/parse_result.h"

#include "msgprobe/params/const_args.h"
#include "msgprobe/params/usage.h"

int parse_result_ends_run(const ParseResult *result)
{
    switch (result->code) {
    case PARSE_USAGE:
        print_usage();
        return 1;
    case PARSE_VERSION:
        print_version(0);
        return 1;
    case PARSE_VERSION_ALL:
        print_version(1);
        printVerbose();
        return 1;
    case PARSE_PAIRED:
    case PARSE_SINGLE:
        return 0;
    default:
        return 1;
    }
}
