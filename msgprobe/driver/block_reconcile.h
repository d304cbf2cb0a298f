// Bringing the primary and the secondary parameter block into line after each parse, for the
// fixed set of settings that either block may carry for both.
#pragma once

#include "msgprobe/params/arg_param.h"

// Reconciles primary and secondary, field by field in this order: the -nt and -ni counts and
// globalUowMode (a non-zero primary value wins, else a non-zero secondary one); the interactive
// flag (0 in either gives 0 in both); -tr (set in either: 1 in both); the dump mode, then the
// browse mode (2 in either: 2, else 1 in either: 1); -b; useConnX; then -m, -f, -d, -o, -g,
// -n, -s, -y, -ext, -rh and -ff (a primary value that is set wins, else a set secondary one).
// No other field is touched.
void reconcile_blocks(ArgParam *primary, ArgParam *secondary);
