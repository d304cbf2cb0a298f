// The checks of the inquire and set requests that the mode choice makes before any
// connection, so that a request the working arrays cannot hold, or a -set name no table knows,
// is refused before any MQI call.
#pragma once

#include "msgprobe/params/arg_param.h"

// Checks the -inq text: at most 128 selectors and integer attributes among the items
// a table knows (unknown items are skipped, as the inquiry skips them). Returns 0, or 1 after
// the message naming the first item beyond the limit.
int check_inq_request(const ArgParam *block);

// Checks the -set text: every selector and value name known, every other value a
// 32-bit decimal number, at most 128 selectors, trigger data of at most 64 characters.
// Returns 0, or 1 after the message naming the item.
int check_set_request(const ArgParam *block);
