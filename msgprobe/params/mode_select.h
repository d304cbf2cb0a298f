// The choice of msgprobe's run mode after the command line has been read, the syncpoint
// judgements, and the structure versions the chosen settings need.
#pragma once

#include "msgprobe/params/getargparam.h"

// Sets block->syncpoint when its pmo.Options contain MQPMO_SYNCPOINT. Never clears it.
void Judge_syncpoint_put(ArgParam *block);

// Sets block->syncpoint when its gmo.Options contain MQGMO_SYNCPOINT, or MQGMO_SYNCPOINT_IF_
// PERSISTENT while md.Persistence is MQPER_PERSISTENT. Never clears it.
void Judge_syncpoint_get(ArgParam *block);

// Sets the syncpoint flag of both blocks when the get side or the put side runs under
// syncpoint (the put options, the get options, or the get options' SYNCPOINT_IF_PERSISTENT with
// a persistent get-side MQMD), so both sides of a transfer share one unit of work.
void Judge_syncpoint_getput(ArgParam *getBlock, ArgParam *putBlock);

// Raises the structure versions that block's settings need, unless the version of that
// structure was given as a constant: MQPMO to 3 for -smp, MQGMO to 4 for
// MQGMO_PROPERTIES_IN_HANDLE, MQMD to 2 for -dl and -as. versionConstants holds the
// VERSION_CONST_ bits of the block (options.h). A version is never lowered.
void raise_needed_versions(ArgParam *block, unsigned versionConstants);

// Chooses the run mode from the primary block's settings by the fixed rule order, applies the
// syncpoint judgement and copies the queue name into the input or output queue the mode uses.
// Stores a two-block mode through *paired. Returns the ParseResult (PARSE_FAILED after printing
// why no mode could be chosen).
ParseResult select_mode(ArgParam *primary, ArgParam *secondary, PairedModeFunction *paired);
