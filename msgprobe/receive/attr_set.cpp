// The set mode (-set): one MQSET of the integer attributes and the trigger data named in the
// text "selector:value,selector:value,...", then the line "MQSET <text>".
// A -set text is checked whole before any MQI call: a name no table knows, a value that
// is neither a known name nor a decimal number, or more than the working arrays hold refuses
// the whole request, so nothing is set.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <cmqc.h>

#include "common/console.h"
#include "common/log_stamp.h"
#include "common/text_utils.h"
#include "msgprobe/params/modes.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/params/const_tables.h"
#include "msgprobe/receive/attr_limits.h"
#include "msgprobe/receive/attr_modes.h"

namespace {

// What one MQSET passes.
struct SetRequest {
    std::vector<MQLONG> selectors;
    std::vector<MQLONG> intAttrs;
    char triggerData[ATTR_MAX_TRIGGER_DATA];  // blank-padded, no terminator
    MQLONG charLength;                        // 0 when no character value is passed
};

// The value-name tables by prefix.
struct ValueTable {
    const char *prefix;
    const ConstEntry *table;
};
const ValueTable VALUE_TABLES[] = {
    {"MQQA_", MQQA_TBL},
    {"MQDL_", MQDL_TBL},
    {"MQTC_", MQTC_TBL},
    {"MQTT_", MQTT_TBL},
    {nullptr, nullptr},
};

// Reads an integer value: a name of one of the value tables, or a decimal number that fits
// 32 bits. Returns 0 with *value set, or 1 when the text is neither.
int read_int_value(const char *text, MQLONG *value)
{
    for (const ValueTable *t = VALUE_TABLES; t->prefix != nullptr; t++) {
        if (std::strncmp(text, t->prefix, std::strlen(t->prefix)) == 0) {
            const ConstEntry *row = findConst(t->table, text);
            if (row == nullptr)
                return 1;
            *value = row->value;
            return 0;
        }
    }
    errno = 0;
    char *end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return 1;
    *value = static_cast<MQLONG>(number);
    return 0;
}

// Builds the request from a copy of the -set text, split at ":" and "," alike (empty items
// skipped) into selector, value, selector, value ... A last selector without a value is still
// passed, with nothing for its value. Returns 0, or 1 after the message naming the item.
int build_request(const ArgParam *block, char *text, SetRequest *req)
{
    std::vector<char *> items;
    char *cursor = nullptr;
    for (char *item = strtoknn_r(text, ":,", &cursor); item != nullptr;
         item = strtoknn_r(nullptr, ":,", &cursor))
        if (*item != '\0')
            items.push_back(item);

    std::memset(req->triggerData, ' ', sizeof req->triggerData);
    req->charLength = 0;
    for (size_t i = 0; i < items.size(); i += 2) {
        const char *name = items[i];
        if (req->selectors.size() >= ATTR_MAX_SELECTORS) {
            printf_te(block, "MQSET parameters exceed %d selectors. \"%s\"\n", ATTR_MAX_SELECTORS,
                      name);
            return 1;
        }
        MQLONG selector = 0;
        MQLONG charLength = 0;
        if (std::strncmp(name, "MQIA_", 5) == 0) {
            const ConstEntry *row = findConst(MQIA_TBL, name);
            if (row != nullptr)
                selector = row->value;
            else
                name = nullptr;
        } else {
            const CharAttrEntry *row = findCharAttr(MQCA_TBL, name);
            if (row != nullptr) {
                selector = row->selector;
                charLength = row->length;
            } else {
                name = nullptr;
            }
        }
        if (name == nullptr) {
            printf_te(block, "invalid MQSET selector. \"%s\"\n", items[i]);
            return 1;
        }
        req->selectors.push_back(selector);
        if (i + 1 >= items.size())
            break;
        const char *value = items[i + 1];
        if (selector == MQCA_TRIGGER_DATA) {
            size_t length = std::strlen(value);
            if (length > ATTR_MAX_TRIGGER_DATA) {
                printf_te(block, "MQSET trigger data exceeds %d characters. \"%s\"\n",
                          ATTR_MAX_TRIGGER_DATA, value);
                return 1;
            }
            std::memset(req->triggerData, ' ', sizeof req->triggerData);
            std::memcpy(req->triggerData, value, length);
            req->charLength = charLength;
            continue;
        }
        if (charLength != 0)
            req->charLength = charLength;
        MQLONG number = 0;
        if (read_int_value(value, &number) != 0) {
            printf_te(block, "invalid MQSET value. \"%s\"\n", value);
            return 1;
        }
        req->intAttrs.push_back(number);
    }
    return 0;
}

} // namespace

int check_set_request(const ArgParam *block)
{
    if (block->setSpec == nullptr)
        return 0;
    std::vector<char> text(block->setSpec, block->setSpec + std::strlen(block->setSpec) + 1);
    SetRequest req;
    return build_request(block, text.data(), &req);
}

int CallMQSET(ArgParam *block, MQHCONN hcon)
{
    if (block->setSpec == nullptr)
        return 1;
    std::vector<char> text(block->setSpec, block->setSpec + std::strlen(block->setSpec) + 1);
    SetRequest req;
    if (build_request(block, text.data(), &req) != 0)
        return 1;

    MQHOBJ hobj = block->attrHobj;
    int opened = 0;
    if (hobj == 0) {
        if (MQSeriesQOpen(hcon, &hobj, block, MQOO_SET) != 0)
            return 1;
        opened = 1;
    }

    // Character attributes longer than the trigger data (a selector MQSET refuses) get blanks
    // up to their length, so the call never reads past the buffer.
    std::vector<char> charAttrs(static_cast<size_t>(req.charLength) + ATTR_MAX_TRIGGER_DATA + 1,
                                ' ');
    std::memcpy(charAttrs.data(), req.triggerData, sizeof req.triggerData);
    MQLONG none = 0;  // what an empty array points to
    MQLONG *selectors = req.selectors.empty() ? &none : req.selectors.data();
    MQLONG *intAttrs = req.intAttrs.empty() ? &none : req.intAttrs.data();
    int failed = 0;
    if (MQSeriesSet(hcon, hobj, block, selectors, intAttrs,
                    charAttrs.data(), static_cast<MQLONG>(req.selectors.size()),
                    static_cast<MQLONG>(req.intAttrs.size()), req.charLength) != 0)
        failed = 1;

    int locked = lock_section(block) == 0;
    if (!locked)
        failed = 1;
    char stamp[LOG_STAMP_SIZE];
    log_time_stamp(block, stamp, sizeof stamp);
    printf("%s1: MQSET %s\n", stamp, block->setSpec);
    if (locked && unlock_section(block) != 0)
        failed = 1;

    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        failed = 1;
    return failed;
}
