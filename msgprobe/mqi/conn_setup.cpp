// Connection setup for MQCONNX: the client channel definition, the security parameters, the
// TLS configuration and the OCSP responder records of a block, linked to its MQCNO.
#include "msgprobe/mqi/conn_setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/console.h"
#include "common/text_utils.h"

namespace {

// Tells whether an MQ character field of size bytes holds no name (only zero bytes or
// blanks). Returns 1 when empty, else 0.
int field_is_empty(const char *field, size_t size)
{
    // The first zero byte ends the name and a field of blanks alone counts as empty, so two blanks
    // and a zero byte give 1, while a blank followed by "A" gives 0.
    for (size_t i = 0; i < size; i++) {
        if (field[i] == '\0')
            return 1;
        if (field[i] != ' ')
            return 0;
    }
    return 1;
}

// Prints the too-long message of an OCSP responder URL.
void report_url_too_long(ArgParam *p)
{
    printf_te(p, "OCSPResponderURL is too long - MQ_AUTH_INFO_OCSP_URL_LENGTH is %d(-ru)\n",
              MQ_AUTH_INFO_OCSP_URL_LENGTH);
}

} // namespace

int setOCSPPesponderURL(ArgParam *p)
{
    // Splitting works on a private copy, so the block's own text stays whole for the messages and
    // for a later connect.
    std::string list;
    try {
        list = p->ocspUrlSpec != nullptr ? p->ocspUrlSpec : "";
    } catch (const std::bad_alloc &) {
        int err = ENOMEM;
        perrinfo("malloc()", err);
        printf_td(p, "setOCSPPesponderURL", __LINE__, err, "malloc() failed. size=%d\n",
                  static_cast<int>(strlen(p->ocspUrlSpec) + 1));
        return 1;
    }
    char *cursor = nullptr;
    char *url = strtoknn_r(list.data(), ",", &cursor);
    if (url == nullptr) {
        printf_te(p, "invalid OCSPResponderURL %s\n", p->ocspUrlSpec != nullptr ? p->ocspUrlSpec : "");
        return 1;
    }
    // A URL of exactly MQ_AUTH_INFO_OCSP_URL_LENGTH characters still passes; the check comes
    // before the block's MQAIR is touched.
    if (strlen(url) > MQ_AUTH_INFO_OCSP_URL_LENGTH) {
        report_url_too_long(p);
        return 1;
    }
    strncpy2(p->air.OCSPResponderURL, url, sizeof p->air.OCSPResponderURL);
    p->sco.AuthInfoRecCount = 1;

    // A list with one URL ends here with a count of 1 and no allocation; the heap array exists
    // only from the second URL on.
    url = strtoknn_r(nullptr, ",", &cursor);
    if (url == nullptr)
        return 0;

    size_t size = sizeof(MQAIR);
    MQAIR *records = static_cast<MQAIR *>(malloc(size));
    if (records == nullptr) {
        int err = errno;
        perrinfo("malloc()", err);
        printf_td(p, "setOCSPPesponderURL", __LINE__, err, "malloc() failed. size=%d\n",
                  static_cast<int>(size));
        return 1;
    }
    // Record 0 takes over the first URL, already stored in the block's MQAIR.
    records[0] = p->air;
    p->sco.AuthInfoRecPtr = records;
    for (; url != nullptr; url = strtoknn_r(nullptr, ",", &cursor)) {
        if (strlen(url) > MQ_AUTH_INFO_OCSP_URL_LENGTH) {
            report_url_too_long(p);
            // On failure the array is freed and the MQSCO goes back to the block's own record, so
            // releaseOCSPRecords cannot free it a second time.
            free(records);
            p->sco.AuthInfoRecPtr = &p->air;
            p->sco.AuthInfoRecCount = 1;
            return 1;
        }
        // For three URLs the count runs 1, 2, 3 and the loop fills indexes 1 and 2.
        MQLONG count = p->sco.AuthInfoRecCount + 1;
        size = sizeof(MQAIR) * static_cast<size_t>(count);
        MQAIR *grown = static_cast<MQAIR *>(realloc(records, size));
        if (grown == nullptr) {
            int err = errno;
            perrinfo("realloc()", err);
            printf_td(p, "setOCSPPesponderURL", __LINE__, err, "realloc() failed. size=%d\n",
                      static_cast<int>(size));
            // A failed realloc leaves the old array allocated, so it has to be freed here.
            free(records);
            p->sco.AuthInfoRecPtr = &p->air;
            p->sco.AuthInfoRecCount = 1;
            return 1;
        }
        records = grown;
        p->sco.AuthInfoRecCount = count;
        // realloc may move the array, so the MQSCO pointer is renewed in each round.
        p->sco.AuthInfoRecPtr = records;
        // Copying the whole MQAIR first gives each record the same other settings; only the URL
        // differs.
        records[count - 1] = p->air;
        strncpy2(records[count - 1].OCSPResponderURL, url,
                 sizeof records[count - 1].OCSPResponderURL);
    }
    return 0;
}

int prepareConnX(ArgParam *p)
{
    if (!field_is_empty(p->cd.ConnectionName, sizeof p->cd.ConnectionName)) {
        if (field_is_empty(p->cd.ChannelName, sizeof p->cd.ChannelName))
            strncpy2(p->cd.ChannelName, DEFAULT_CHANNEL, sizeof p->cd.ChannelName);
        // This and the links below are addresses inside the block itself, so a plain copy of the
        // block made afterwards would still point into the original.
        p->cno.ClientConnPtr = &p->cd;
    }
    if (p->csp.CSPUserIdLength != 0 || p->csp.CSPPasswordLength != 0 ||
        p->csp.AuthenticationType != 0)
        p->cno.SecurityParmsPtr = &p->csp;
    p->cno.SSLConfigPtr = &p->sco;
    if (p->sco.AuthInfoRecCount != 0)
        p->sco.AuthInfoRecPtr = &p->air;
    // Must come after the AuthInfoRecPtr assignment above, which would otherwise replace the
    // pointer to a newly built array and lose it.
    if (p->ocspUrlSpec != nullptr && setOCSPPesponderURL(p) != 0)
        return 1;
    return 0;
}

void releaseOCSPRecords(ArgParam *p)
{
    // Only a count above 1 can mean a heap array, and the block's embedded MQAIR must never reach
    // free. Resetting the count to 1 makes a second call do nothing.
    if (p->sco.AuthInfoRecCount > 1 && p->sco.AuthInfoRecPtr != nullptr &&
        p->sco.AuthInfoRecPtr != &p->air) {
        free(p->sco.AuthInfoRecPtr);
        p->sco.AuthInfoRecPtr = &p->air;
        p->sco.AuthInfoRecCount = 1;
    }
}
