// A do-nothing stand-in for the event handler, so that programs and tests that do not link
// the MQI layer still resolve the callback table; the MQI layer's definition replaces it.
#include "msgprobe/params/const_tables.h"

__attribute__((weak)) void EventHandler(MQHCONN, PMQMD, PMQGMO, PMQVOID, PMQCBC)
{
}
