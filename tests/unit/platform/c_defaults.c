/* Every header included in one C translation unit, and every structure default built in C, to
 * prove the headers are plain C and give the same bytes in both languages. */
#include <cmqc.h>
#include <cmqxc.h>
#include <cmqcfc.h>
#include <cmqbc.h>
#include <cmqpsc.h>
#include <cmqzc.h>
#include <cmqstrc.h>

#include "c_defaults.h"

#define DEFAULT_ROW(TYPE, MACRO) static const TYPE c_##MACRO = {MACRO};
#include "default_rows.inc"
#undef DEFAULT_ROW

const CDefaultRow C_DEFAULT_ROWS[] = {
#define DEFAULT_ROW(TYPE, MACRO) {#MACRO, &c_##MACRO, sizeof(TYPE)},
#include "default_rows.inc"
#undef DEFAULT_ROW
  {NULL, NULL, 0}
};

const char *c_reason_name(int reason)
{
  return MQRC_STR(reason);
}

/* The calls are declared with the published parameter lists (checked without referring to
 * them, so no MQI library is needed), and the callback type takes a plain C function. */
_Static_assert(_Generic(&MQPUT, void (*)(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQLONG, PMQVOID,
                                         PMQLONG, PMQLONG): 1, default: 0), "MQPUT");
_Static_assert(_Generic(&mqExecute, void (*)(MQHCONN, MQLONG, MQHBAG, MQHBAG, MQHBAG, MQHOBJ,
                                             MQHOBJ, PMQLONG, PMQLONG): 1, default: 0),
               "mqExecute");

static void MQENTRY consumer(MQHCONN hconn, PMQVOID md, PMQVOID gmo, PMQVOID buffer,
                             PMQCBC context)
{
  (void)hconn; (void)md; (void)gmo; (void)buffer; (void)context;
}
PMQCB_FUNCTION c_consumer_ptr = consumer;
