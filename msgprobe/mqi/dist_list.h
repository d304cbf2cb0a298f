// Distribution lists: the object, response and put-message records that -or and -mr describe,
// built at the output open of a block and released at its close.
//
// The records of one list live in one allocation, referred to by the block's destRecords:
// destCount response records (MQRR, zero-filled) first, so destRecords is also the response
// array handed to MQOPEN and MQPUT; then destCount object records (MQOR, the MQOD
// ObjectRecPtr); then, when the MQPMO PutMsgRecFields select any field, destCount put-message
// records of putMsgRecSize bytes each (the MQPMO PutMsgRecPtr). Worker threads' copies of the
// block refer to the same records; only the block that built them releases them.
#pragma once

#include <cstddef>

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Returns the size in bytes of one put-message record holding the fields that the MQPMRF_
// bits of fields select (MsgId 24, CorrelId 24, GroupId 24, Feedback 4, AccountingToken 32).
size_t putMsgRecSize(MQLONG fields);

// Builds the block's distribution list from -or (and -mr) and links it into the MQOD (object
// records, RecsPresent) and MQPMO (put-message records, RecsPresent); sets destRecords and
// destCount. -or names destinations "ObjectName" or "ObjectName:ObjectQMgrName" separated by
// ","; empty entries are skipped; a name longer than 48 characters is refused.
// Returns 0, or 1 after printing the reason (nothing is left allocated).
int allocateForDestinationList(ArgParam *p);

// Fills count put-message records of recSize bytes at records (fields selected by the MQPMRF_
// bits of fields) from recordText, the -mr text. Records are separated by ","; the n-th non-empty one
// fills the n-th destination's own slot, records beyond count are ignored. Within a record the
// values, separated by ":", fill the selected fields in order; empty values are skipped and
// values beyond the selected fields ignored. The first bad value stops the filling.
// Returns 0, or 1 after printing the reason.
int fillPutMsgRecords(ArgParam *p, const char *recordText, MQLONG fields, MQBYTE *records,
                      size_t recSize, MQLONG count);

// Releases the block's distribution list, clears destRecords and the record references of its
// MQOD and MQPMO, and sets destCount to 0, so that a later output open builds it afresh.
void freeForDestinationList(ArgParam *p);

// Prints, for each destination in order, "%s for %.48s(%.48s) returned CompCode=%d,
// Reason=%d" with label, the object record's names and the response record's codes.
void print_responses(const char *label, ArgParam *p);
