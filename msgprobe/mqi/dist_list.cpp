// Distribution lists: building the object, response and put-message records of -or and -mr,
// printing the response records and releasing them.
#include "msgprobe/mqi/dist_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/text_utils.h"
#include "msgprobe/params/const_tables.h"

namespace {

// How one value of a put-message record is read.
enum PmrKind { PMR_BYTES, PMR_FEEDBACK };

// One field a put-message record can hold, in record order.
struct PmrField {
    MQLONG bit;                       // its MQPMRF_ bit
    size_t size;                      // bytes in the record
    PmrKind kind;
    const char *noneName;             // the name that leaves a byte field zero
    FormatText<int> tooLong;          // message for a value longer than the field (its length)
    FormatText<const char *> badHex;  // message for bad hexadecimal (the value)
};

// The fields in record order; ended by a null row.
const PmrField PMR_FIELD_TBL[] = {
    {MQPMRF_MSG_ID, MQ_MSG_ID_LENGTH, PMR_BYTES, "MQMI_NONE", "invalid message id length : %d\n",
     "message id include invalid character or odd length : %s\n"},
    {MQPMRF_CORREL_ID, MQ_CORREL_ID_LENGTH, PMR_BYTES, "MQCI_NONE",
     "invalid correl id length : %d\n", "correl id include invalid character or odd length : %s\n"},
    {MQPMRF_GROUP_ID, MQ_GROUP_ID_LENGTH, PMR_BYTES, "MQGI_NONE", "invalid group id length : %d\n",
     "group id include invalid character or odd length : %s\n"},
    {MQPMRF_FEEDBACK, sizeof(MQLONG), PMR_FEEDBACK, nullptr, nullptr, nullptr},
    {MQPMRF_ACCOUNTING_TOKEN, MQ_ACCOUNTING_TOKEN_LENGTH, PMR_BYTES, "MQACT_NONE",
     "invalid accounting token length : %d\n",
     "accounting token include invalid character or odd length : %s\n"},
    {0, 0, PMR_BYTES, nullptr, nullptr, nullptr},
};

// Reports a failed allocation of size bytes by call ("malloc()" or "realloc()").
void report_alloc_failure(ArgParam *p, const char *call, int line, size_t size)
{
    int err = errno != 0 ? errno : ENOMEM;
    perrinfo(call, err);
    printf_td(p, "allocateForDestinationList", line, err, "%s failed. size=%d\n", call,
              static_cast<int>(size));
}

// Copies a text into a std::string. Returns 0, or 1 after reporting the failed allocation.
int copy_text(ArgParam *p, const char *text, std::string *out)
{
    try {
        out->assign(text);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        report_alloc_failure(p, "malloc()", __LINE__, strlen(text) + 1);
        return 1;
    }
    return 0;
}

// Fills one byte field (size bytes at field, already zero) from value. Returns 0, or 1 after
// printing the field's message.
int fill_byte_field(ArgParam *p, const PmrField *def, const char *value, MQBYTE *field)
{
    if (strcmp(value, def->noneName) == 0)
        return 0;
    size_t length = strlen(value);
    if (strncmp(value, "0x", 2) == 0) {
        const char *digits = value + 2;
        if (strlen(digits) > 2 * def->size) {
            printf_te(p, def->tooLong, static_cast<int>(length));
            return 1;
        }
        if (hexdec2bin(digits, field) != 0) {
            printf_te(p, def->badHex, value);
            return 1;
        }
        return 0;
    }
    if (length > def->size) {
        printf_te(p, def->tooLong, static_cast<int>(length));
        return 1;
    }
    memcpy(field, value, length);
    return 0;
}

// Fills the Feedback field at field from a symbolic MQFB_ name; other names leave 0.
void fill_feedback(const char *value, MQBYTE *field)
{
    const ConstEntry *row = findConst(MQFB_TBL, value);
    MQLONG feedback = row != nullptr ? row->value : MQFB_NONE;
    memcpy(field, &feedback, sizeof feedback);
}

// Fills one put-message record from the ":"-separated values of text. Returns 0 or 1.
int fill_record(ArgParam *p, char *text, MQLONG fields, MQBYTE *record)
{
    const PmrField *def = PMR_FIELD_TBL;
    size_t offset = 0;
    char *save = nullptr;
    for (char *value = strtok_r(text, ":", &save); value != nullptr;
         value = strtok_r(nullptr, ":", &save)) {
        while (def->bit != 0 && (fields & def->bit) == 0)
            ++def;
        if (def->bit == 0)
            break;  // more values than selected fields
        if (def->kind == PMR_FEEDBACK)
            fill_feedback(value, record + offset);
        else if (fill_byte_field(p, def, value, record + offset) != 0)
            return 1;
        offset += def->size;
        ++def;
    }
    return 0;
}

// Splits the -or text into object records. Returns 0, or 1 after printing why.
int parse_objects(ArgParam *p, std::vector<MQOR> *objects)
{
    std::string text;
    if (copy_text(p, p->objectRecSpec, &text) != 0)
        return 1;
    char *save = nullptr;
    try {
        for (char *entry = strtok_r(text.data(), ",", &save); entry != nullptr;
             entry = strtok_r(nullptr, ",", &save)) {
            MQOR record = {MQOR_DEFAULT};
            memset(record.ObjectName, 0, sizeof record.ObjectName);
            memset(record.ObjectQMgrName, 0, sizeof record.ObjectQMgrName);
            char *qmgr = strchr(entry, ':');
            if (qmgr != nullptr)
                *qmgr++ = '\0';
            if (strlen(entry) > MQ_Q_NAME_LENGTH) {
                printf_te(p, "invalid object name length : %d\n", static_cast<int>(strlen(entry)));
                return 1;
            }
            if (qmgr != nullptr && strlen(qmgr) > MQ_Q_MGR_NAME_LENGTH) {
                printf_te(p, "invalid object queue manager name length : %d\n",
                          static_cast<int>(strlen(qmgr)));
                return 1;
            }
            strncpy2(record.ObjectName, entry, sizeof record.ObjectName);
            if (qmgr != nullptr)
                strncpy2(record.ObjectQMgrName, qmgr, sizeof record.ObjectQMgrName);
            objects->push_back(record);
        }
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        report_alloc_failure(p, "realloc()", __LINE__, sizeof(MQOR) * (objects->size() + 1));
        return 1;
    }
    return 0;
}

// The parts of one list's allocation.
MQRR *list_responses(void *records) { return static_cast<MQRR *>(records); }
MQOR *list_objects(void *records, MQLONG count)
{
    return reinterpret_cast<MQOR *>(list_responses(records) + count);
}
MQBYTE *list_put_records(void *records, MQLONG count)
{
    return reinterpret_cast<MQBYTE *>(list_objects(records, count) + count);
}

} // namespace

size_t putMsgRecSize(MQLONG fields)
{
    size_t size = 0;
    for (const PmrField *def = PMR_FIELD_TBL; def->bit != 0; ++def) {
        if (fields & def->bit)
            size += def->size;
    }
    return size;
}

int fillPutMsgRecords(ArgParam *p, const char *recordText, MQLONG fields, MQBYTE *records,
                      size_t recSize, MQLONG count)
{
    if (recordText == nullptr || records == nullptr || recSize == 0)
        return 0;
    std::string text;
    if (copy_text(p, recordText, &text) != 0)
        return 1;
    char *save = nullptr;
    MQLONG index = 0;
    for (char *record = strtok_r(text.data(), ",", &save); record != nullptr && index < count;
         record = strtok_r(nullptr, ",", &save), ++index) {
        if (fill_record(p, record, fields, records + recSize * static_cast<size_t>(index)) != 0)
            return 1;
    }
    return 0;
}

int allocateForDestinationList(ArgParam *p)
{
    std::vector<MQOR> objects;
    if (parse_objects(p, &objects) != 0)
        return 1;
    MQLONG count = static_cast<MQLONG>(objects.size());
    size_t recSize = putMsgRecSize(p->pmo.PutMsgRecFields);
    size_t bytes = (sizeof(MQRR) + sizeof(MQOR) + recSize) * objects.size();
    void *records = calloc(1, bytes > 0 ? bytes : 1);
    if (records == nullptr) {
        report_alloc_failure(p, "malloc()", __LINE__, bytes);
        return 1;
    }
    if (count > 0)
        memcpy(list_objects(records, count), objects.data(), sizeof(MQOR) * objects.size());
    MQBYTE *putRecords = recSize != 0 && count > 0 ? list_put_records(records, count) : nullptr;
    if (fillPutMsgRecords(p, p->putMsgRecSpec, p->pmo.PutMsgRecFields, putRecords, recSize,
                          count) != 0) {
        free(records);
        return 1;
    }

    p->destRecords = records;
    p->destCount = count;
    p->od.RecsPresent = count;
    p->od.ObjectRecPtr = list_objects(records, count);
    p->od.ResponseRecPtr = list_responses(records);
    p->pmo.RecsPresent = count;
    p->pmo.PutMsgRecPtr = putRecords;
    p->pmo.ResponseRecPtr = list_responses(records);
    return 0;
}

void freeForDestinationList(ArgParam *p)
{
    free(p->destRecords);
    p->destRecords = nullptr;
    p->destCount = 0;
    p->od.RecsPresent = 0;
    p->od.ObjectRecPtr = nullptr;
    p->od.ResponseRecPtr = nullptr;
    p->pmo.RecsPresent = 0;
    p->pmo.PutMsgRecPtr = nullptr;
    p->pmo.ResponseRecPtr = nullptr;
}

void print_responses(const char *label, ArgParam *p)
{
    if (p->destRecords == nullptr)
        return;
    const MQRR *responses = list_responses(p->destRecords);
    const MQOR *objects = list_objects(p->destRecords, p->destCount);
    for (MQLONG i = 0; i < p->destCount; i++) {
        printf_t(p, "%s for %.48s(%.48s) returned CompCode=%d, Reason=%d\n", label,
                 objects[i].ObjectName, objects[i].ObjectQMgrName, responses[i].CompCode,
                 responses[i].Reason);
    }
}
