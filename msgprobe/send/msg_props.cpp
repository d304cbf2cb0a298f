// Message properties: setting the -smp list on the put workers' message handle, and listing
// the properties of a received message.
#include "msgprobe/send/msg_props.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/console.h"
#include "common/text_utils.h"
#include "msgprobe/display/display.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/params/const_tables.h"

namespace {

// Sizes of the listing buffers of print_mp before any of them has to grow.
enum {
    MP_NAME_BUFFER = 256,
    MP_VALUE_BUFFER = 32767,
};

// Reports a failed allocation of size bytes from source.
void report_alloc(const ArgParam *block, const char *source, int line, std::size_t size)
{
    // ENOMEM is passed as a constant because the callers come here from a caught bad_alloc or a
    // null nothrow result, and neither has to leave errno set.
    perrinfo("malloc()", ENOMEM);
    printf_td(block, source, line, ENOMEM, "malloc() failed. size=%d\n", static_cast<int>(size));
}

// Fills the value of entry from text by its type. Returns 0, or -1 after the message.
int convert_value(const ArgParam *block, const MpScan *scan, const char *text, MpEntry *entry)
{
    // In every case with a value, entry->value ends up pointing into entry itself (number or
    // bytes) or at text, which is not copied. An entry is therefore usable only where it was
    // filled and while the scan's copy lives; a copied MpEntry would still point into the old one.
    switch (entry->type) {
    case MQTYPE_NULL:
        entry->length = 0;
        entry->value = nullptr;
        return 0;
    case MQTYPE_BOOLEAN: {
        const ConstEntry *word = findConst(MQBOOL_TBL, text);
        if (word == nullptr) {
            printf_te(block, "invalid MQSETMP parameter %s\n", scan->text);
            return -1;
        }
        entry->number.i32 = word->value;
        entry->length = sizeof(MQBOOL);
        entry->value = &entry->number.i32;
        return 0;
    }
    case MQTYPE_BYTE_STRING: {
        std::size_t digits = std::strlen(text);
        // Half the digits, rounded down, is the byte count, so up to 2 * MP_BYTES_MAX + 1 digits
        // pass and count stays within MP_BYTES_MAX, the room in entry->bytes.
        if (digits >= 2 * (MP_BYTES_MAX + 1)) {
            printf_te(block, "hexadecimal message too long: %d\n", static_cast<int>(digits / 2));
            return -1;
        }
        long count = static_cast<long>(digits / 2);
        if (count > 0 && hexdec2binl(text, entry->bytes, count) != 0) {
            printf_te(block, "invalid hexadecimal message %s\n", text);
            return -1;
        }
        entry->length = static_cast<MQLONG>(count);
        entry->value = entry->bytes;
        return 0;
    }
    case MQTYPE_INT8:
        // The number is stored in the member of its own width, and length is that width. Pointing
        // value at a wider member instead would hand over the wrong bytes on a big-endian machine.
        entry->number.i8 = static_cast<MQINT8>(std::atoi(text));
        entry->length = sizeof(MQINT8);
        entry->value = &entry->number.i8;
        return 0;
    case MQTYPE_INT16:
        entry->number.i16 = static_cast<MQINT16>(std::atoi(text));
        entry->length = sizeof(MQINT16);
        entry->value = &entry->number.i16;
        return 0;
    case MQTYPE_INT32:
        entry->number.i32 = static_cast<MQLONG>(std::atoi(text));
        entry->length = sizeof(MQLONG);
        entry->value = &entry->number.i32;
        return 0;
    case MQTYPE_INT64:
        entry->number.i64 = static_cast<MQINT64>(std::atoll(text));
        entry->length = sizeof(MQINT64);
        entry->value = &entry->number.i64;
        return 0;
    case MQTYPE_FLOAT32:
        entry->number.f32 = static_cast<MQFLOAT32>(std::atof(text));
        entry->length = sizeof(MQFLOAT32);
        entry->value = &entry->number.f32;
        return 0;
    case MQTYPE_FLOAT64:
        entry->number.f64 = std::atof(text);
        entry->length = sizeof(MQFLOAT64);
        entry->value = &entry->number.f64;
        return 0;
    case MQTYPE_STRING:
        // No length is counted here: the constant makes MQSETMP look for the terminator, which the
        // tokenizer left where it cut the value out of the scan's copy.
        entry->length = MQVL_NULL_TERMINATED;
        entry->value = text;
        return 0;
    default:
        printf_te(block, "invalid MQSETMP parameter %s\n", scan->text);
        return -1;
    }
}

// The bytes of a property value as a type, read from a buffer that holds at least
// sizeof(T) bytes (print_mp's value buffer always does).
template <class T>
T value_as(const MQBYTE *value)
{
    T v;
    // The buffer is plain bytes with no alignment promised for T, so the value is copied out
    // instead of being read through a cast pointer.
    std::memcpy(&v, value, sizeof v);
    return v;
}

// Prints len bytes converted in the display mode into a buffer of 2 * len + 3 bytes.
void print_converted(const MQBYTE *bytes, int len, int mode)
{
    std::size_t size = 2 * static_cast<std::size_t>(len) + 3;
    // The nothrow form gives null instead of an exception, so a failed allocation costs only this
    // name or value and the listing goes on.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size]);
    if (!text) {
        report_alloc(nullptr, "print_mp", __LINE__, size);
        return;
    }
    cnvrtmsg(bytes, text.get(), len, mode, len);
    fputs(text.get(), stdout);
}

// Prints one property: its name and its value by type.
void print_property(const MQBYTE *name, int nameLength, MQLONG type, const MQBYTE *value,
                    int valueLength, int mode)
{
    if (mode == DISPLAY_RAW) {
        fputs("  ", stdout);
        printRaw(name, nameLength);
        fputs(" : ", stdout);
    } else {
        fputs("  ", stdout);
        print_converted(name, nameLength, mode);
        fputs(" : ", stdout);
    }
    // The fixed-size types read sizeof their type from the front of the buffer and ignore
    // valueLength; only byte strings and strings are bounded by it.
    switch (type) {
    case MQTYPE_NULL:
        fputs("NULL", stdout);
        break;
    case MQTYPE_BOOLEAN:
        fputs(value_as<MQBOOL>(value) != 0 ? "TRUE" : "FALSE", stdout);
        break;
    case MQTYPE_BYTE_STRING:
        fputs("X'", stdout);
        for (int i = 0; i < valueLength; i++)
            printf("%02X", value[i]);
        fputs("'", stdout);
        break;
    case MQTYPE_INT8:
        printf("%d", value_as<MQINT8>(value));
        break;
    case MQTYPE_INT16:
        printf("%hd", value_as<MQINT16>(value));
        break;
    case MQTYPE_INT32:
        printf("%d", value_as<MQLONG>(value));
        break;
    case MQTYPE_INT64:
        printf("%lld", static_cast<long long>(value_as<MQINT64>(value)));
        break;
    case MQTYPE_FLOAT32:
        // %e prints six decimals and an exponent, so 1.5 appears as 1.500000e+00.
        printf("%e", static_cast<double>(value_as<MQFLOAT32>(value)));
        break;
    case MQTYPE_FLOAT64:
        printf("%e", value_as<MQFLOAT64>(value));
        break;
    case MQTYPE_STRING:
        if (mode == DISPLAY_RAW) {
            fputs("'", stdout);
            printRaw(value, valueLength);
            fputs("'", stdout);
        } else {
            fputs("'", stdout);
            print_converted(value, valueLength, mode);
            fputs("' ", stdout);
        }
        break;
    default:
        fputs("<unrecognized data type>\n", stdout);
        break;
    }
    fputs("\n", stdout);
}

// Makes *buffer hold at least needed bytes (zero-filled). Returns 0, or 1 after reporting an
// allocation failure.
int grow(std::vector<MQBYTE> *buffer, std::size_t needed)
{
    try {
        // assign drops the old contents, so after a grow the property has to be inquired again;
        // print_mp does that by staying on the same property.
        buffer->assign(needed, 0);
    } catch (const std::bad_alloc &) {
        report_alloc(nullptr, "print_mp", __LINE__, needed);
        return 1;
    }
    return 0;
}

} // namespace

// Prepares a scan and reads the first type word ahead. For "T1:a:1,T2:b:2" typeWord becomes T1 and
// the cursor is left at the name a, which is the state mp_scan_next expects on entry.
int mp_scan_start(const ArgParam *block, const char *text, MpScan *scan)
{
    scan->text = text;
    std::size_t size = std::strlen(text) + 1;
    try {
        // The tokenizer writes terminators into the text it cuts, so it works on this copy,
        // terminator included; the original stays whole for error messages and later scans.
        scan->copy.assign(text, text + size);
    } catch (const std::bad_alloc &) {
        report_alloc(block, "make_mp", __LINE__, size);
        return 1;
    }
    scan->cursor = nullptr;
    scan->typeWord = strtoknn_r(scan->copy.data(), ":", &scan->cursor);
    if (scan->typeWord == nullptr) {
        printf_te(block, "invalid MQSETMP parameter %s\n", text);
        return 1;
    }
    return 0;
}

// Takes one entry per call: the type word was read ahead, then come name, value and the next type
// word. Returns 1 with entry filled, 0 at the end of the list, or -1 after a message, when the
// cursor may stand in the middle of an entry and the scan must not be continued.
int mp_scan_next(const ArgParam *block, MpScan *scan, MpEntry *entry)
{
    if (scan->typeWord == nullptr)
        return 0;
    // Callers may reuse one entry for the whole list, so what the previous property left in it is
    // cleared first.
    std::memset(entry, 0, sizeof *entry);
    const ConstEntry *type = findConst(MQTYPE_TBL, scan->typeWord);
    // MQTYPE_AS_SET is meaningful when inquiring a property, but it names no type that a value
    // could be converted to.
    if (type == nullptr || type->value == MQTYPE_AS_SET) {
        printf_te(block, "invalid MQSETMP parameter %s\n", scan->text);
        return -1;
    }
    entry->type = type->value;
    // A NULL property needs no value: its name ends at the next ':' or ',' (a ',' ends the
    // entry), so an omitted value does not swallow the entry that follows.
    int isNull = entry->type == MQTYPE_NULL;
    int nameEndsEntry = 0;
    if (isNull && scan->cursor != nullptr) {
        // The delimiter must be looked at before the tokenizer overwrites it. With "a,T2:b:2" at
        // the cursor, len is 1 and the ',' there marks the entry as finished; with "a:x,T2:b:2" it
        // is a ':' and x is consumed below as a value that the conversion ignores.
        std::size_t len = std::strcspn(scan->cursor, ":,");
        nameEndsEntry = scan->cursor[len] == ',';
    }
    char *name = strtoknn_r(nullptr, isNull ? ":," : ":", &scan->cursor);
    if (name == nullptr) {
        printf_te(block, "invalid MQSETMP parameter %s\n", scan->text);
        return -1;
    }
    entry->name = name;
    // Only ',' ends a value, so it may contain colons: "T1:a:x:y" gives the name a and the value
    // x:y.
    char *value = nameEndsEntry ? nullptr : strtoknn_r(nullptr, ",", &scan->cursor);
    if (value == nullptr && entry->type != MQTYPE_NULL) {
        // The copy starts with the first type word, cut off at its ':'.
        printf_te(block, "invalid MQSETMP parameter type=%d string=%s\n", entry->type,
                  scan->copy.data());
        return -1;
    }
    if (convert_value(block, scan, value != nullptr ? value : "", entry) != 0)
        return -1;
    scan->typeWord = strtoknn_r(nullptr, ":", &scan->cursor);
    return 1;
}

// Sets each property as soon as its entry is parsed, so when a later entry is refused, the earlier
// ones are already on the message handle. Without a list it does nothing and returns 0.
int make_mp(ArgParam *block, MQHCONN hcon)
{
    if (block->setMpSpec == nullptr)
        return 0;
    MpScan scan;
    if (mp_scan_start(block, block->setMpSpec, &scan) != 0)
        return 1;
    MpEntry entry;
    for (;;) {
        int got = mp_scan_next(block, &scan, &entry);
        if (got == 0)
            return 0;
        if (got < 0)
            return 1;
        if (MQSeriesSetMP(hcon, block, entry.name, entry.type, entry.length,
                          const_cast<void *>(entry.value)) != 0)
            return 1;
    }
}

// Walks the properties with one MQINQMP per round, steered by the inquire options in the block:
// next property after a success, same property again after growing a buffer. Failures are only
// printed, and the changed options remain in the block on return.
void print_mp(ArgParam *block, MQHCONN hcon)
{
    std::vector<MQBYTE> name;
    std::vector<MQBYTE> value;
    if (grow(&name, MP_NAME_BUFFER) != 0 || grow(&value, MP_VALUE_BUFFER) != 0)
        return;
    int mode = static_cast<int>(block->outputStyle);
    printf("****Message properties****\n\n");
    int listed = 0;
    for (;;) {
        // The inquiry overwrites type with that of the property found, so it is reset in each
        // round.
        MQLONG type = MQTYPE_AS_SET;
        MQLONG dataLength = 0;
        MQLONG cc = MQCC_OK;
        MQLONG rc = MQRC_NONE;
        MQLONG nameSize = static_cast<MQLONG>(name.size());
        MQLONG valueSize = static_cast<MQLONG>(value.size());
        MQSeriesInqMP(hcon, block, nameSize, reinterpret_cast<char *>(name.data()), &type,
                      valueSize, value.data(), &dataLength, &cc, &rc);
        if (cc == MQCC_OK) {
            int nameLength = block->impo.ReturnedName.VSLength;
            // The length is held to one less than the buffer, 255 for the initial 256 bytes, so
            // that the terminator stored below lands inside it. The value is treated the same way.
            if (nameLength < 0 || nameLength > nameSize - 1)
                nameLength = nameSize - 1;
            int valueLength = dataLength;
            if (valueLength < 0 || valueLength > valueSize - 1)
                valueLength = valueSize - 1;
            name[static_cast<std::size_t>(nameLength)] = 0;
            value[static_cast<std::size_t>(valueLength)] = 0;
            print_property(name.data(), nameLength, type, value.data(), valueLength, mode);
            listed++;
            // A preceding retry may have left the under-cursor option set; unless it is cleared,
            // the same property would be asked for again instead of the next.
            block->impo.Options &= ~MQIMPO_INQ_PROP_UNDER_CURSOR;
            block->impo.Options |= MQIMPO_INQ_NEXT;
            continue;
        }
        if (rc == MQRC_PROPERTY_VALUE_TOO_BIG || rc == MQRC_PROPERTY_NAME_TOO_BIG) {
            // The buffer keeps one byte for a terminator; a size that does not grow would ask
            // the same again, so it ends the listing like any other failure.
            std::vector<MQBYTE> *buffer = rc == MQRC_PROPERTY_VALUE_TOO_BIG ? &value : &name;
            MQLONG needed = rc == MQRC_PROPERTY_VALUE_TOO_BIG ? dataLength
                                                               : block->impo.ReturnedName.VSLength;
            // The negative test comes first because the cast would turn such a length into a huge
            // size. With the initial value buffer of 32767 bytes, a needed length of 40000 grows
            // it to 40001, while 32766 already fits and ends the listing.
            if (needed < 0 || static_cast<std::size_t>(needed) + 1 <= buffer->size()) {
                printf("MQINQMP failed with CompCode:%d Reason:%d\n", cc, rc);
                break;
            }
            if (grow(buffer, static_cast<std::size_t>(needed) + 1) != 0)
                break;
            // Moving on with the next-property option would skip the property that did not fit, so
            // the repeat asks for the one under the cursor.
            block->impo.Options &= ~MQIMPO_INQ_NEXT;
            block->impo.Options |= MQIMPO_INQ_PROP_UNDER_CURSOR;
            continue;
        }
        // This reason is the normal end of the walk; listed tells a message without properties
        // from one whose properties have all been printed.
        if (rc == MQRC_PROPERTY_NOT_AVAILABLE) {
            if (listed == 0)
                printf("\n  None\n");
            break;
        }
        printf("MQINQMP failed with CompCode:%d Reason:%d\n", cc, rc);
        break;
    }
    printf("\n");
}
