// Small helpers of the engine: fixed MQ character fields, clock, identifiers, result codes.
#include "qmgr/engine/engine_internal.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

// Cuts s to n bytes or pads it with blanks, and writes no terminating null: "ABC" in a field of 5
// becomes "ABC" and two blanks.
void qe_fix(char* dst, size_t n, const std::string& s)
{
    size_t k = s.size() < n ? s.size() : n;
    memcpy(dst, s.data(), k);
    if (k < n) memset(dst + k, ' ', n - k);
}

// Reads back such a field, ending at the first null or at n, then drops trailing blanks; an
// all-blank field gives an empty string.
std::string qe_str(const char* src, size_t n)
{
    size_t len = 0;
    while (len < n && src[len] != '\0') len++;
    while (len > 0 && src[len - 1] == ' ') len--;
    return std::string(src, len);
}

// This is wall-clock time since the epoch, so it can jump when the system clock is set.
int64_t qe_now_ms()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

void qe_new_id(QeManager* mgr, MQBYTE24 id)
{
    // Layout of the 24 bytes: 4 of prefix, 12 of manager name, cut or padded, and 8 of counter in
    // native byte order.
    memcpy(id, "AMQ ", 4);
    qe_fix((char*)id + 4, 12, mgr->name);
    // Relaxed order is enough, as the atomic add alone gives each caller a different number.
    uint64_t v = mgr->idBase + mgr->idCounter.fetch_add(1, std::memory_order_relaxed);
    memcpy(id + 16, &v, 8);
}

int qe_id_none(const MQBYTE* id, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (id[i]) return 0;
    return 1;
}

// Reasons that IBM MQ reports with MQCC_WARNING.
static const MQLONG WARNING_REASONS[] = {
    MQRC_TRUNCATED_MSG_ACCEPTED, MQRC_TRUNCATED_MSG_FAILED, MQRC_PRIORITY_EXCEEDS_MAXIMUM,
    MQRC_INT_ATTR_COUNT_TOO_SMALL, MQRC_CHAR_ATTRS_TOO_SHORT, MQRC_SELECTOR_NOT_FOR_TYPE,
    MQRC_MULTIPLE_REASONS, MQRC_FORMAT_ERROR, MQRC_NOT_CONVERTED, MQRC_CONVERTED_MSG_TOO_BIG,
    MQRC_SOURCE_CCSID_ERROR, MQRC_TARGET_CCSID_ERROR, MQRC_PROP_VALUE_NOT_CONVERTED,
    MQRC_NONE};

void qe_result(MQLONG reason, MQLONG* cc, MQLONG* rc)
{
    *rc = reason;
    if (reason == MQRC_NONE) {
        *cc = MQCC_OK;
        return;
    }
    // MQRC_NONE ends the table, so it must stay the last entry.
    for (const MQLONG* w = WARNING_REASONS; *w != MQRC_NONE; w++) {
        if (*w == reason) {
            *cc = MQCC_WARNING;
            return;
        }
    }
    *cc = MQCC_FAILED;
}

void qe_stamp_now(char* date, char* time)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tm;
    time_t t = tv.tv_sec;
    gmtime_r(&t, &tm);
    char buf[32];
    snprintf(buf, sizeof(buf), "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    memcpy(date, buf, 8);
    // Microseconds become hundredths: 345678 gives 34. Date and time are UTC, 8 characters each,
    // without a terminating null.
    snprintf(buf, sizeof(buf), "%02d%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec,
             (int)(tv.tv_usec / 10000));
    memcpy(time, buf, 8);
}
