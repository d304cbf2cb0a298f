// The client configuration file of this process: the file named by $MQCLNTCF, read once at
// the first connect (no file, or none named: IBM MQ's defaults apply).
#pragma once

#include "qmgr/wire/conname.h"

// The parsed file (defaults when there is none).
const WireClientIni& cl_client_ini();
