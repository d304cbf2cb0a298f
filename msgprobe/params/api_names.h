// The names of the MQI calls (and NonStop transaction steps) before which -s can stop.
#pragma once

// The MQI calls before which the program can stop; ended by a null row.
extern const char *const MQAPI[];

// The NonStop transaction steps, accepted by -s although nothing stops at them here;
// ended by a null row.
extern const char *const TNSAPI[];

// Tells whether name is in MQAPI or TNSAPI (exact, case-sensitive comparison).
// Returns 0 when the name is accepted, 1 otherwise (also for a null name).
int checkAPIname(const char *name);
