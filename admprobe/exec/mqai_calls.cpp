// The MQI and MQAI call wrappers of admprobe: each makes its call and classifies the completion.
#include "admprobe/exec/mqai_calls.h"

// The single place that decides what counts as success. Warnings count as failures too, so a
// caller that can live with one has to look at *cc and *rc itself.
static int ok(const MQLONG* cc)
{
    return *cc == MQCC_OK ? 0 : -1;
}

// Connecting again on a thread that is already connected completes with a warning and a usable
// handle, yet returns -1 here; the reason code tells the cases apart.
int MQConnect(PMQCHAR qmName, PMQHCONN hconn, PMQLONG cc, PMQLONG rc)
{
    MQCONN(qmName, hconn, cc, rc);
    return ok(cc);
}

int MQConnectX(PMQCHAR qmName, PMQCNO cno, PMQHCONN hconn, PMQLONG cc, PMQLONG rc)
{
    MQCONNX(qmName, cno, hconn, cc, rc);
    return ok(cc);
}

// Takes the handle by address because MQDISC overwrites it with an unusable value on success.
int MQDisconnect(PMQHCONN hconn, PMQLONG cc, PMQLONG rc)
{
    MQDISC(hconn, cc, rc);
    return ok(cc);
}

int MQCreateBag(MQLONG options, PMQHBAG bag, PMQLONG cc, PMQLONG rc)
{
    mqCreateBag(options, bag, cc, rc);
    return ok(cc);
}

// Also by address: the bag handle is made unusable once the bag is gone. MQClearBag keeps the bag
// and its handle and removes the contents.
int MQDeleteBag(PMQHBAG bag, PMQLONG cc, PMQLONG rc)
{
    mqDeleteBag(bag, cc, rc);
    return ok(cc);
}

int MQClearBag(MQHBAG bag, PMQLONG cc, PMQLONG rc)
{
    mqClearBag(bag, cc, rc);
    return ok(cc);
}

int MQAddString(MQHBAG bag, MQLONG selector, MQLONG length, PMQCHAR text, PMQLONG cc, PMQLONG rc)
{
    mqAddString(bag, selector, length, text, cc, rc);
    return ok(cc);
}

// op is the comparison operator, for example MQCFOP_EQUAL in add_appl_tag_filter.
int MQAddStringFilter(MQHBAG bag, MQLONG selector, MQLONG length, PMQCHAR text, MQLONG op,
                      PMQLONG cc, PMQLONG rc)
{
    mqAddStringFilter(bag, selector, length, text, op, cc, rc);
    return ok(cc);
}

int MQAddByteString(MQHBAG bag, MQLONG selector, MQLONG length, PMQBYTE bytes, PMQLONG cc,
                    PMQLONG rc)
{
    mqAddByteString(bag, selector, length, bytes, cc, rc);
    return ok(cc);
}

int MQAddInteger(MQHBAG bag, MQLONG selector, MQLONG value, PMQLONG cc, PMQLONG rc)
{
    mqAddInteger(bag, selector, value, cc, rc);
    return ok(cc);
}

int MQAddInquiry(MQHBAG bag, MQLONG selector, PMQLONG cc, PMQLONG rc)
{
    mqAddInquiry(bag, selector, cc, rc);
    return ok(cc);
}

// Returns -1 also when the server refused the command but its replies are in the response bag, so
// CmdExecute goes by *cc and *rc instead of this result.
int MQExecute(MQHCONN hconn, MQLONG command, MQHBAG options, MQHBAG admin, MQHBAG response,
              MQHOBJ adminQ, MQHOBJ responseQ, PMQLONG cc, PMQLONG rc)
{
    mqExecute(hconn, command, options, admin, response, adminQ, responseQ, cc, rc);
    return ok(cc);
}

int MQCountItems(MQHBAG bag, MQLONG selector, PMQLONG count, PMQLONG cc, PMQLONG rc)
{
    mqCountItems(bag, selector, count, cc, rc);
    return ok(cc);
}

int MQInquireBag(MQHBAG bag, MQLONG selector, MQLONG index, PMQHBAG item, PMQLONG cc, PMQLONG rc)
{
    mqInquireBag(bag, selector, index, item, cc, rc);
    return ok(cc);
}

int MQInquireInteger(MQHBAG bag, MQLONG selector, MQLONG index, PMQLONG value, PMQLONG cc,
                     PMQLONG rc)
{
    mqInquireInteger(bag, selector, index, value, cc, rc);
    return ok(cc);
}

int MQInquireInteger64(MQHBAG bag, MQLONG selector, MQLONG index, PMQINT64 value, PMQLONG cc,
                       PMQLONG rc)
{
    mqInquireInteger64(bag, selector, index, value, cc, rc);
    return ok(cc);
}

// A value longer than bufLen is cut and completes with a warning, so the result is -1 although buf
// holds the beginning of the text.
int MQInquireString(MQHBAG bag, MQLONG selector, MQLONG index, MQLONG bufLen, PMQCHAR buf,
                    PMQLONG strLen, PMQLONG ccsid, PMQLONG cc, PMQLONG rc)
{
    mqInquireString(bag, selector, index, bufLen, buf, strLen, ccsid, cc, rc);
    return ok(cc);
}

int MQInquireByteString(MQHBAG bag, MQLONG selector, MQLONG index, MQLONG bufLen, PMQBYTE buf,
                        PMQLONG len, PMQLONG cc, PMQLONG rc)
{
    mqInquireByteString(bag, selector, index, bufLen, buf, len, cc, rc);
    return ok(cc);
}

// Copies buf to out without its trailing blanks and terminates it, so out needs room for the
// terminator.
int MQTrim(MQLONG bufLen, PMQCHAR buf, PMQCHAR out, PMQLONG cc, PMQLONG rc)
{
    mqTrim(bufLen, buf, out, cc, rc);
    return ok(cc);
}
