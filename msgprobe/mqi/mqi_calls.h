// The MQI call wrappers of msgprobe: one function per MQI call, each adding the stop before
// the call (-s), the API trace lines (-tr), the processor yield (-y) and one classified result
// line to the bare call, and answering a small status.
//
// Statuses of every wrapper: 0 success (accepted warnings included); 1 a preparation step of
// the program failed before the call (no call made); 2 MQGET found no message; 3 the MQI call
// failed (the wrapper has printed why, on standard error).
#pragma once

#include <cmqc.h>

#include "msgprobe/params/arg_param.h"

// Wrapper statuses.
enum MqiStatus : int {
    MQI_OK = 0,
    MQI_PREP_FAILED = 1,
    MQI_NO_MSG = 2,
    MQI_CALL_FAILED = 3,
};

// MQCONN to the block's -qm name (empty: the default queue manager); *hconn receives the
// handle. Returns 0, or 3 when the completion code is MQCC_FAILED.
int MQSeriesConn(MQHCONN *hconn, ArgParam *p);

// MQCONNX with the block's MQCNO after linking the client channel, security, TLS and OCSP
// structures to it. Returns 0, 1 when the OCSP responder records cannot be built (no call is
// made), or 3 when the completion code is MQCC_FAILED.
int MQSeriesConnX(MQHCONN *hconn, ArgParam *p);

// MQOPEN of the -q queue for input (browse under -br/-brv; MQOO_INPUT_AS_Q_DEF when the open
// options name no access). *hobj receives the handle. Returns 0 or 3.
int MQSeriesQOpenForInput(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p);

// MQOPEN for output: of the -q queue, or of the distribution list built from -or/-mr.
// Returns 0 (a distribution list whose destinations partly failed also gives 0, after the
// response lines), 1 when the distribution list cannot be built, or 3 (also for a list of
// which no destination could be opened; its records are then released).
int MQSeriesQOpenForOutput(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p);

// MQOPEN of the -q queue, else the -p process, else the -nl namelist, with options OR-ed into
// the block's open options. Returns 0 or 3.
int MQSeriesQOpen(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p, MQLONG options);

// MQPUT of length bytes of data with the block's MQMD and MQPMO; a distribution list's
// response records are cleared first. Returns 0 (also after a partly failed distribution-list
// put, MQCC_WARNING), or 3 (also when the put reached no destination, MQCC_FAILED).
int MQSeriesPut(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, const void *data, MQLONG length);

// MQGET into buffer, which must hold size + 1 bytes (the data is always followed by a zero
// byte). *length receives the data length. Unless browsing, dumping or keepHeaders is set,
// a leading MQMDE, transmission-queue header (with its MQMD) or dead-letter header is cut off
// and *length lowered. Returns 0, 2 when no message is available, or 3.
int MQSeriesReceive(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, void *buffer, MQLONG size,
                    MQLONG *length);

// MQSeriesReceive that also tells how many bytes the buffer holds: *length receives the
// message's length (for a truncated message its whole length, less the headers cut), *held
// the bytes in the buffer after the cut. A truncated message accepted with
// MQGMO_ACCEPT_TRUNCATED_MSG loses its leading headers as a whole one does. (MQSeriesReceive
// reports a truncated message that lost a header with *length equal to the bytes held.)
// Returns 0, 2 when no message is available, or 3.
int MQSeriesReceiveHeld(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, void *buffer, MQLONG size,
                        MQLONG *length, MQLONG *held);

// MQCLOSE of *hobj with the block's close options; releases the block's distribution list
// first when -or is given. Returns 0 or 3.
int MQSeriesQClose(MQHCONN hconn, MQHOBJ *hobj, ArgParam *p);

// MQCMIT. Returns 0 (after "MQCMIT success" on the result stream) or 3.
int MQSeriesCommit(MQHCONN hconn, ArgParam *p);

// MQBACK. Returns 0 (after "MQBACK success") or 3.
int MQSeriesBack(MQHCONN hconn, ArgParam *p);

// MQDISC of *hconn; under -sd only the stop step is made and 0 returned. Returns 0 or 3.
int MQSeriesDisconn(MQHCONN *hconn, ArgParam *p);

// MQINQ with the given selector and attribute arrays. Returns 0 or 3.
int MQSeriesInquiry(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, MQLONG *selectors,
                    MQLONG *intAttrs, char *charAttrs, MQLONG selectorCount,
                    MQLONG intAttrCount, MQLONG charAttrLength);

// MQSET with the given selector and attribute arrays. Returns 0 or 3.
int MQSeriesSet(MQHCONN hconn, MQHOBJ hobj, ArgParam *p, MQLONG *selectors, MQLONG *intAttrs,
                char *charAttrs, MQLONG selectorCount, MQLONG intAttrCount,
                MQLONG charAttrLength);

// MQCRTMH with the block's MQCMHO into the block's msgHandle. Returns 0 or 3.
int MQSeriesCreateMH(MQHCONN hconn, ArgParam *p);

// MQDLTMH of the block's msgHandle with its MQDMHO. Returns 0 or 3.
int MQSeriesDeleteMH(MQHCONN hconn, ArgParam *p);

// MQSETMP of the property name (a zero-terminated text) on the block's msgHandle, with its
// MQSMPO and MQPD; also makes the handle the MQPMO OriginalMsgHandle so that the properties
// travel with the next put. Returns 0 or 3.
int MQSeriesSetMP(MQHCONN hconn, ArgParam *p, const char *name, MQLONG type,
                  MQLONG valueLength, void *value);

// MQINQMP of the next property ("%": every property) of the block's msgHandle. The returned
// name goes to nameBuffer (nameSize bytes, one kept for a terminator), the value to
// valueBuffer (valueSize bytes, one kept for a terminator); *type and *dataLength receive the
// property's type and value length, *cc and *rc the call's codes (cleared first). The
// reasons a listing normally meets (no further property, name or value too big) print no
// failure line; the caller decides. Returns 0 or 3.
int MQSeriesInqMP(MQHCONN hconn, ArgParam *p, MQLONG nameSize, char *nameBuffer, MQLONG *type,
                  MQLONG valueSize, void *valueBuffer, MQLONG *dataLength, MQLONG *cc,
                  MQLONG *rc);

// MQCB with the block's -op operation and MQCBD, the block itself as the callback area.
// Returns 0 or 3.
int MQSeriesCB(MQHCONN hconn, ArgParam *p);
