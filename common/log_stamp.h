// The log time stamp in front of trace, event and per-message lines:
// "[yy/mm/dd HH:MM:SS.nnnnnnnnn] ", or "[yy/mm/dd HH:MM:SS.nnnnnnnnn tid=N] " in threaded runs.
#pragma once

#include <cstddef>
#include <ctime>

#include "common/console.h"

// Room for any time stamp, terminator included.
enum { LOG_STAMP_SIZE = 256 };

// Formats the stamp of instant at (local time) into buf; with threaded non-zero the thread
// number follows as " tid=%d". buf always ends with a zero byte when size > 0; a text that does
// not fit is cut. Returns the length of the text in buf (0 when nothing could be formatted).
int log_stamp_format(const struct timespec* at, int threaded, int threadNo, char* buf,
                     std::size_t size);

// Formats the stamp of the current real-time clock into buf, as log_stamp_format.
int log_stamp_now(int threaded, int threadNo, char* buf, std::size_t size);

// The stamp for block (its threaded state and threadNo) at this moment, into buf of size bytes
// (LOG_STAMP_SIZE is always enough). Returns the length of the text.
template <class Block>
int log_time_stamp(const Block* block, char* buf, std::size_t size)
{
    ConsoleCtl ctl = console_ctl(block);
    return log_stamp_now(ctl.threaded, ctl.threadNo, buf, size);
}
