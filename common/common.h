// Everything of the common support in one include: console output and the section lock, the
// log time stamp, timing, text utilities and byte order.
#pragma once

#include "common/byte_order.h"
#include "common/console.h"
#include "common/log_stamp.h"
#include "common/src_name.h"
#include "common/text_utils.h"
#include "common/timing.h"
