// The inquire mode (-inq): one MQINQ of the attributes named by -inq, printed as
// one MQSC-style line (CURDEPTH(5) GET(ENABLED) QUEUE(Q1)).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cmqc.h>

#include "common/console.h"
#include "common/log_stamp.h"
#include "common/text_utils.h"
#include "common/timing.h"
#include "msgprobe/params/modes.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/params/const_tables.h"
#include "msgprobe/receive/attr_limits.h"
#include "msgprobe/receive/attr_modes.h"
#include "msgprobe/receive/attr_tables.h"

namespace {

enum InqKind { INQ_INTEGER, INQ_CHARACTER, INQ_NAMES };

// One item of the -inq text that a table knows.
struct InqItem {
    const char *name;   // as written (points into the copy of the -inq text)
    MQLONG selector;
    InqKind kind;
    MQLONG length;      // character bytes of one value (one name for INQ_NAMES)
    MQLONG names;       // INQ_NAMES: the number of names the count inquiry gave
};

// Splits the -inq text at "," (empty items skipped) and keeps the items a table knows, in
// order; unknown items are passed over without a message. Returns 0, or 1 after the message
// when more selectors or integer attributes are named than one inquiry holds.
int collect_items(const ArgParam *block, char *text, std::vector<InqItem> *items)
{
    int integers = 0;
    char *cursor = nullptr;
    for (char *item = strtoknn_r(text, ",", &cursor); item != nullptr;
         item = strtoknn_r(nullptr, ",", &cursor)) {
        if (*item == '\0')
            continue;
        InqItem found{item, 0, INQ_CHARACTER, 0, 0};
        if (std::strcmp(item, "MQCA_NAMES") == 0) {
            const CharAttrEntry *row = findCharAttr(MQCA_TBL, item);
            if (row == nullptr)
                continue;
            found.selector = row->selector;
            found.kind = INQ_NAMES;
            found.length = row->length;
        } else if (std::strncmp(item, "MQIA_", 5) == 0) {
            const ConstEntry *row = findConst(MQIA_TBL, item);
            if (row == nullptr)
                continue;
            found.selector = row->value;
            found.kind = INQ_INTEGER;
            integers++;
        } else {
            const CharAttrEntry *row = findCharAttr(MQCA_TBL, item);
            if (row == nullptr)
                continue;
            found.selector = row->selector;
            found.length = row->length;
        }
        if (items->size() >= ATTR_MAX_SELECTORS || integers > ATTR_MAX_INT_ATTRS) {
            printf_te(block, "MQINQ parameters exceed %d selectors. \"%s\"\n",
                      ATTR_MAX_SELECTORS, item);
            return 1;
        }
        items->push_back(found);
    }
    return 0;
}

// Appends the text of one answered selector to line. *intIndex and *charPos advance past the
// values it takes from the answer.
void append_item(const InqItem &item, const MQLONG *intAttrs, const char *charAttrs,
                 int *intIndex, MQLONG *charPos, std::string *line)
{
    char text[ATTR_MAX_CHAR_LENGTH + 64];
    text[0] = '\0';
    if (item.kind == INQ_INTEGER) {
        MQLONG value = intAttrs[(*intIndex)++];
        const InqFormat *row = find_inq_format(item.selector, 0);
        if (row == nullptr)
            return;
        if (row->number) {
            snprintf_checked(text, sizeof text, row->number, static_cast<int>(value));
        } else {
            const char *keyword = find_inq_keyword(row->keywords, value);
            if (keyword != nullptr)
                snprintf_checked(text, sizeof text, row->text, keyword);
        }
    } else if (item.kind == INQ_CHARACTER) {
        char value[ATTR_MAX_CHAR_LENGTH + 1];
        std::memcpy(value, charAttrs + *charPos, static_cast<size_t>(item.length));
        value[item.length] = '\0';
        *charPos += item.length;
        trim(value);
        const InqFormat *row = find_inq_format(item.selector, 1);
        if (row != nullptr)
            snprintf_checked(text, sizeof text, row->text, value);
    } else {
        std::string list;
        MQLONG nameCount = item.names;
        for (MQLONG i = 0; i < nameCount; i++) {
            char name[MQ_OBJECT_NAME_LENGTH + 1];
            std::memcpy(name, charAttrs + *charPos, MQ_OBJECT_NAME_LENGTH);
            name[MQ_OBJECT_NAME_LENGTH] = '\0';
            *charPos += MQ_OBJECT_NAME_LENGTH;
            trim(name);
            if (i != 0)
                list += ",";
            list += "'";
            list += name;
            list += "'";
        }
        const InqFormat *row = find_inq_format(item.selector, 1);
        if (row != nullptr && nameCount > 0) {
            // A namelist holds at most 256 names of 48 characters: the list fits no fixed
            // buffer, so the format's text around its one "%s" is copied around it.
            const char *at = std::strstr(row->format, "%s");
            if (at != nullptr) {
                line->append(row->format, static_cast<size_t>(at - row->format));
                line->append(list);
                line->append(at + 2);
            }
        }
        return;
    }
    line->append(text);
}

} // namespace

int check_inq_request(const ArgParam *block)
{
    if (block->inqSpec == nullptr)
        return 0;
    std::vector<char> text(block->inqSpec, block->inqSpec + std::strlen(block->inqSpec) + 1);
    std::vector<InqItem> items;
    return collect_items(block, text.data(), &items);
}

int CallMQINQ(ArgParam *block, MQHCONN hcon)
{
    if (block->inqSpec == nullptr)
        return 1;
    std::vector<char> text(block->inqSpec, block->inqSpec + std::strlen(block->inqSpec) + 1);
    std::vector<InqItem> items;
    if (collect_items(block, text.data(), &items) != 0)
        return 1;

    MQHOBJ hobj = block->attrHobj;
    int opened = 0;
    if (hobj == 0) {
        if (MQSeriesQOpen(hcon, &hobj, block, MQOO_INQUIRE) != 0)
            return 1;
        opened = 1;
    }
    if (block->msgCount == 0)
        block->msgCount = 1;

    int failed = 0;
    std::vector<MQLONG> selectors;
    MQLONG intCount = 0;
    MQLONG charLength = 0;
    size_t used = 0;  // items taken into the inquiry
    for (; used < items.size(); used++) {
        InqItem &item = items[used];
        if (item.kind == INQ_NAMES) {
            MQLONG countSelector = MQIA_NAME_COUNT;
            MQLONG count = 0;
            if (MQSeriesInquiry(hcon, hobj, block, &countSelector, &count, nullptr, 1, 1, 0) != 0) {
                failed = 1;
                break;
            }
            // Each occurrence keeps its own count, so the answer is read as it was asked for;
            // a count beyond the buffer is refused below before it is multiplied out.
            const MQLONG most = ATTR_MAX_CHAR_LENGTH / MQ_OBJECT_NAME_LENGTH + 1;
            item.names = count < 0 ? 0 : (count > most ? most : count);
            charLength += MQ_OBJECT_NAME_LENGTH * item.names;
        } else if (item.kind == INQ_INTEGER) {
            intCount++;
        } else {
            charLength += item.length;
        }
        if (charLength > ATTR_MAX_CHAR_LENGTH) {
            printf_te(block, "MQINQ parameters exceed %d bytes of character attributes. \"%s\"\n",
                      ATTR_MAX_CHAR_LENGTH, item.name);
            if (opened)
                MQSeriesQClose(hcon, &hobj, block);
            return 1;
        }
        selectors.push_back(item.selector);
    }
    items.resize(used);

    std::vector<MQLONG> intAttrs(ATTR_MAX_INT_ATTRS, 0);
    std::vector<char> charAttrs(ATTR_MAX_CHAR_LENGTH + 1, ' ');
    int displayed = 0;
    int pace = 1;  // a console lock failure skips the pacing
    MQLONG none = 0;
    MQLONG *selectorArray = selectors.empty() ? &none : selectors.data();
    if (MQSeriesInquiry(hcon, hobj, block, selectorArray, intAttrs.data(), charAttrs.data(),
                        static_cast<MQLONG>(selectors.size()), intCount, charLength) != 0) {
        failed = 1;
    } else if (lock_section(block) != 0) {
        failed = 1;
        pace = 0;
    } else {
        char stamp[LOG_STAMP_SIZE];
        log_time_stamp(block, stamp, sizeof stamp);
        std::string line = std::string(stamp) + "1: ";
        int intIndex = 0;
        MQLONG charPos = 0;
        for (size_t i = 0; i < items.size(); i++) {
            if (i != 0)
                line += " ";
            append_item(items[i], intAttrs.data(), charAttrs.data(), &intIndex, &charPos, &line);
        }
        printf("%s\n", line.c_str());
        displayed = 1;
        if (unlock_section(block) != 0) {
            failed = 1;
            pace = 0;
        }
    }

    if (pace && (block->getRepeat || block->msgCount > displayed)) {
        fflush2(stdout, block->flushEach);
        fflush2(stderr, block->flushEach);
        if (displayed && block->intervalMs != 0)
            sleep_millisecond(block, block->intervalMs);
    }
    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        failed = 1;
    return failed;
}
