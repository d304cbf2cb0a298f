/* Structure defaults built by the C compiler, for comparison with the same defaults in C++. */
#ifndef TESTS_UNIT_PLATFORM_C_DEFAULTS_H
#define TESTS_UNIT_PLATFORM_C_DEFAULTS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One default: the name of its macro, the structure it initialised and the structure's size.
 * C_DEFAULT_ROWS ends with a row whose name is NULL. */
typedef struct {
  const char *macro;
  const void *value;
  size_t size;
} CDefaultRow;

extern const CDefaultRow C_DEFAULT_ROWS[];

/* Name of MQRC_NO_MSG_AVAILABLE through the text functions, compiled as C. */
const char *c_reason_name(int reason);

#ifdef __cplusplus
}
#endif

#endif
