// One-line wrappers of the MQI connection calls and MQAI bag calls admprobe makes. Each passes
// its arguments through unchanged and returns 0 when the completion code is MQCC_OK, else -1;
// callers print the completion and reason codes themselves.
#pragma once

#include <cmqbc.h>
#include <cmqc.h>

// On success *hconn is the handle that MQExecute and MQDisconnect need.
int MQConnect(PMQCHAR qmName, PMQHCONN hconn, PMQLONG cc, PMQLONG rc);
// Same as MQConnect with a connect options structure, which the caller must have initialised.
int MQConnectX(PMQCHAR qmName, PMQCNO cno, PMQHCONN hconn, PMQLONG cc, PMQLONG rc);
int MQDisconnect(PMQHCONN hconn, PMQLONG cc, PMQLONG rc);
// *bag belongs to the caller until it is given to MQDeleteBag.
int MQCreateBag(MQLONG options, PMQHBAG bag, PMQLONG cc, PMQLONG rc);
int MQDeleteBag(PMQHBAG bag, PMQLONG cc, PMQLONG rc);
// Empties a bag for reuse; the handle stays valid.
int MQClearBag(MQHBAG bag, PMQLONG cc, PMQLONG rc);
// length is either a byte count or MQBL_NULL_TERMINATED for a terminated text.
int MQAddString(MQHBAG bag, MQLONG selector, MQLONG length, PMQCHAR text, PMQLONG cc, PMQLONG rc);
int MQAddStringFilter(MQHBAG bag, MQLONG selector, MQLONG length, PMQCHAR text, MQLONG op,
                      PMQLONG cc, PMQLONG rc);
// length may be 0 for an empty byte string, as the generic connection id uses it.
int MQAddByteString(MQHBAG bag, MQLONG selector, MQLONG length, PMQBYTE bytes, PMQLONG cc,
                    PMQLONG rc);
int MQAddInteger(MQHBAG bag, MQLONG selector, MQLONG value, PMQLONG cc, PMQLONG rc);
// Names an attribute to be returned and does not set a value; MQIACF_ALL asks for all of them.
int MQAddInquiry(MQHBAG bag, MQLONG selector, PMQLONG cc, PMQLONG rc);
// Waits for the replies, as long as the interval in the options bag allows.
int MQExecute(MQHCONN hconn, MQLONG command, MQHBAG options, MQHBAG admin, MQHBAG response,
              MQHOBJ adminQ, MQHOBJ responseQ, PMQLONG cc, PMQLONG rc);
int MQCountItems(MQHBAG bag, MQLONG selector, PMQLONG count, PMQLONG cc, PMQLONG rc);
// *item is a bag nested inside bag, addressed by selector and index.
int MQInquireBag(MQHBAG bag, MQLONG selector, MQLONG index, PMQHBAG item, PMQLONG cc, PMQLONG rc);
int MQInquireInteger(MQHBAG bag, MQLONG selector, MQLONG index, PMQLONG value, PMQLONG cc,
                     PMQLONG rc);
// For 64-bit items, which MQInquireInteger does not read; the layouts mark them MQCFT_INTEGER64.
int MQInquireInteger64(MQHBAG bag, MQLONG selector, MQLONG index, PMQINT64 value, PMQLONG cc,
                       PMQLONG rc);
// *strLen receives the length of the value and *ccsid its character set.
int MQInquireString(MQHBAG bag, MQLONG selector, MQLONG index, MQLONG bufLen, PMQCHAR buf,
                    PMQLONG strLen, PMQLONG ccsid, PMQLONG cc, PMQLONG rc);
int MQInquireByteString(MQHBAG bag, MQLONG selector, MQLONG index, MQLONG bufLen, PMQBYTE buf,
                        PMQLONG len, PMQLONG cc, PMQLONG rc);
int MQTrim(MQLONG bufLen, PMQCHAR buf, PMQCHAR out, PMQLONG cc, PMQLONG rc);
