// Fuzz target: the MQAI's reading of PCF buffers into bags (mqBufferToBag), as an
// administration program does with a reply it got. The input's first byte picks the kind of
// bag; the rest is the buffer. A buffer the bag takes is then walked item by item and written
// out again (mqBagToBuffer); what was written must read back and write out to the same bytes.
#include <cmqbc.h>
#include <cmqc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const MQLONG BAG_OPTIONS[] = {
    MQCBO_ADMIN_BAG,
    MQCBO_USER_BAG,
    MQCBO_COMMAND_BAG,
    MQCBO_ADMIN_BAG | MQCBO_LIST_FORM_ALLOWED,
    MQCBO_USER_BAG | MQCBO_CHECK_SELECTORS,
    MQCBO_GROUP_BAG,
    MQCBO_ADMIN_BAG | MQCBO_CHECK_SELECTORS | MQCBO_LIST_FORM_ALLOWED,
    MQCBO_USER_BAG | MQCBO_LIST_FORM_ALLOWED,
};

// Writes a bag into *out. Returns the reason.
MQLONG write_bag(MQHBAG bag, std::vector<unsigned char>* out)
{
    MQLONG cc = 0, rc = 0, len = 0;
    out->assign(1, 0);
    mqBagToBuffer(MQHB_NONE, bag, 0, out->data(), &len, &cc, &rc);
    if (rc != MQRC_BUFFER_LENGTH_ERROR && rc != MQRC_NONE) return rc;
    if (len < 0 || len > 64 << 20) abort();  // the length asked for is never absurd
    out->assign(static_cast<size_t>(len) + 1, 0);
    mqBagToBuffer(MQHB_NONE, bag, len, out->data(), &len, &cc, &rc);
    out->resize(static_cast<size_t>(len));
    return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return -1;
    MQLONG options = BAG_OPTIONS[data[0] % (sizeof BAG_OPTIONS / sizeof BAG_OPTIONS[0])];
    MQHBAG bag = MQHB_UNUSABLE_HBAG, again = MQHB_UNUSABLE_HBAG;
    MQLONG cc = 0, rc = 0;
    mqCreateBag(options, &bag, &cc, &rc);
    if (rc != MQRC_NONE) abort();
    std::vector<unsigned char> buf(data + 1, data + size);
    mqBufferToBag(MQHB_NONE, static_cast<MQLONG>(buf.size()), buf.empty() ? nullptr : buf.data(), bag, &cc, &rc);
    if (rc == MQRC_NONE) {
        MQLONG count = 0;
        mqCountItems(bag, MQSEL_ALL_SELECTORS, &count, &cc, &rc);
        if (rc != MQRC_NONE || count < 0) abort();
        for (MQLONG i = 0; i < count; i++) {
            MQLONG sel = 0, type = 0;
            mqInquireItemInfo(bag, MQSEL_ANY_SELECTOR, i, &sel, &type, &cc, &rc);
            if (rc != MQRC_NONE) abort();  // every counted item can be looked at
        }
        std::vector<unsigned char> first, second;
        if (write_bag(bag, &first) == MQRC_NONE) {
            mqCreateBag(options, &again, &cc, &rc);
            mqBufferToBag(MQHB_NONE, static_cast<MQLONG>(first.size()), first.data(), again, &cc, &rc);
            if (rc != MQRC_NONE) abort();  // what a bag wrote, a bag of its kind reads
            if (write_bag(again, &second) != MQRC_NONE || second != first) abort();
            mqDeleteBag(&again, &cc, &rc);
        }
    }
    mqDeleteBag(&bag, &cc, &rc);
    if (rc != MQRC_NONE) abort();
    return 0;
}
