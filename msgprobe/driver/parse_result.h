// What msgprobe does with a parse result that is not a run mode: the usage text, the version
// texts, the constant-name listing, or nothing after a reported failure.
#pragma once

#include "msgprobe/params/getargparam.h"

// Acts on result: PARSE_USAGE prints the usage text; PARSE_VERSION the usage text, the version
// line and the library line; PARSE_VERSION_ALL the same with an empty line after the library
// line and then every constant name; PARSE_FAILED prints nothing (the parser has). All on
// standard output. Returns 1 when the run ends here (the process then exits with 1), 0 when
// result carries a mode to run.
int parse_result_ends_run(const ParseResult *result);
