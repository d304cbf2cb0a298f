// Connection setup for MQCONNX: linking the client channel definition, security parameters,
// TLS configuration and OCSP responder records of a block to its MQCNO.
#pragma once

#include "msgprobe/params/arg_param.h"

// The server-connection channel used when a connection name is given without a channel.
#define DEFAULT_CHANNEL "SYSTEM.DEF.SVRCONN"

// Links the block's MQCD, MQCSP, MQSCO and MQAIR into its MQCNO as the settings ask and, with
// -ru, builds the OCSP responder records (an allocated array when the list names more than
// one URL; releaseOCSPRecords frees it after the call). Returns 0, or 1 when the responder
// records cannot be built (reported; nothing is left allocated).
int prepareConnX(ArgParam *p);

// Releases the responder record array that prepareConnX allocated for a list of several URLs
// and points the MQSCO back at the block's own MQAIR.
void releaseOCSPRecords(ArgParam *p);

// Builds the authentication-information records from the -ru list: the block's MQAIR carries
// the first URL; with further URLs an allocated array of copies, one URL each, becomes the
// MQSCO AuthInfoRecPtr and AuthInfoRecCount counts them. Returns 0, or 1 after printing the
// reason (an empty list, a URL of more than 256 characters, an allocation failure).
int setOCSPPesponderURL(ArgParam *p);
