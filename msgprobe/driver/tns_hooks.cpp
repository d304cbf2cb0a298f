// The NonStop (TMF) global unit-of-work hooks, which do nothing on this platform.
#include "msgprobe/driver/tns_hooks.h"

int TNSBeginTransaction(ArgParam *) { return 0; }
int TNSEndTransaction(ArgParam *) { return 0; }
int TNSAbortTransaction(ArgParam *) { return 0; }
int TNSResumeTransaction(ArgParam *) { return 0; }
