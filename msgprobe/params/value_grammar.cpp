// The value grammars of msgprobe's options: decimal numbers, 12-bit encodings, CCSIDs, names
// of the constant tables and hexadecimal byte strings.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/console.h"
#include "common/text_utils.h"
#include "msgprobe/params/const_args.h"

namespace {

// The messages of one encoding option.
struct EncodingOption {
    const char *option;
    int acceptsNames;     // an "MQENC_" list is accepted
    FormatText<const char *> tooLong;  // a "0x" value that is no 12-bit notation (the value)
    const char *mallocText;
    FormatText<int> mallocFailed;      // (the size)
    const char *strtolText;
    const char *strtolFailed;
};

const EncodingOption ENCODING_OPTIONS[] = {
    {"-ec", 0, "Encoding parameter allows 12bit only like 0xfff. - \"%s\"(-ec)\n",
     "malloc() (-ec)", "malloc() (-ec) failed. size=%d\n", "strtol() (-ec)",
     "strtol() (-ec) failed.\n"},
    {"-re", 1, "MQRFH2.Encoding parameter allows 12bit only like 0xfff. - \"%s\"(-re)\n",
     "malloc() (-re)", "malloc() (-re) failed. size=%d\n", "strtol() (-re)",
     "strtol() (-re) failed.\n"},
    {"-pe", 1, "MQIMPO.RequestedEncoding parameter allows 12bit only like 0xfff. - \"%s\"(-pe)\n",
     "malloc() (-pe)", "malloc() (-pe) failed. size=%d\n", "strtol() (-pe)",
     "strtol() (-pe) failed.\n"},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The source name the option parser's diagnostic lines carry.
const char PARSER_SOURCE[] = "GetArgParam";

// Finds the messages of option. Returns the row, or null.
const EncodingOption *find_encoding_option(const char *option)
{
    for (const EncodingOption *row = ENCODING_OPTIONS; row->option != nullptr; ++row)
        if (option != nullptr && strcmp(row->option, option) == 0)
            return row;
    return nullptr;
}

// ORs the MQENC_TBL value of every ":"-separated name of value into *out (starting from 0);
// unknown and empty names are ignored. Returns 0, or 1 after reporting a failed allocation.
int parse_encoding_names(const char *value, const EncodingOption *opt, MQLONG *out)
{
    const size_t size = strlen(value) + 1;
    std::string copy;
    try {
        copy.assign(value, size - 1);
    } catch (const std::bad_alloc &) {
        perrinfo(opt->mallocText, ENOMEM);
        printf_d(PARSER_SOURCE, __LINE__, ENOMEM, opt->mallocFailed, (int)size);
        return 1;
    }
    MQLONG encoding = 0;
    char *cursor = nullptr;
    for (char *token = strtoknn_r(copy.data(), ":", &cursor); token != nullptr;
         token = strtoknn_r(nullptr, ":", &cursor)) {
        const ConstEntry *row = findConst(MQENC_TBL, token);
        if (row != nullptr)
            encoding |= row->value;
    }
    *out = encoding;
    return 0;
}

// Prints the invalid-parameter message for a name that is not in its table.
void print_invalid(const char *value)
{
    printf("invalid parameter specified. \"%s\"\n", value);
}

} // namespace

MQLONG parseNumber(const char *value)
{
    if (value == nullptr)
        return 0;
    // strtol reads exactly this grammar (leading white space, sign, decimal digits, stop at
    // the first other character, 0 without digits); the result is taken as a 32-bit value.
    return static_cast<MQLONG>(strtol(value, nullptr, 10));
}

int parseNumberInRange(const char *value, long min, long max, MQLONG *out)
{
    if (value == nullptr)
        return 1;
    errno = 0;
    long n = strtol(value, nullptr, 10);
    if (errno == ERANGE || n < min || n > max || n < INT32_MIN || n > INT32_MAX)
        return 1;
    *out = static_cast<MQLONG>(n);
    return 0;
}

int parseOptionNumber(const char *value, const char *option, long min, long max, MQLONG *field)
{
    if (parseNumberInRange(value, min, max, field) != 0) {
        fprintf(stderr, "Invalid number was specified(%s)\n", option);
        return 1;
    }
    return 0;
}

int parseEncoding(const char *value, const char *option, MQLONG *out)
{
    const EncodingOption *opt = find_encoding_option(option);
    if (value == nullptr || opt == nullptr || out == nullptr)
        return 1;

    if (opt->acceptsNames && strncmp(value, "MQENC_", 6) == 0)
        return parse_encoding_names(value, opt, out);

    if (strncmp(value, "0x", 2) == 0) {
        // Exactly three hexadecimal digits: strtol would stop quietly at the first other one.
        int digits = strlen(value) == 5;
        for (int i = 2; digits && i < 5; i++)
            digits = hexdigit_value(value[i]) >= 0;
        if (!digits) {
            fprintf_checked(stderr, opt->tooLong, value);
            return 1;
        }
        errno = 0;
        long n = strtol(value, nullptr, 0);
        if (errno != 0) {
            int error = errno;
            perrinfo(opt->strtolText, error);
            printf_d(PARSER_SOURCE, __LINE__, error, "%s", opt->strtolFailed);
            return 1;
        }
        *out = static_cast<MQLONG>(n);
        return 0;
    }

    if (parseNumberInRange(value, INT32_MIN, INT32_MAX, out) != 0) {
        fprintf_checked(stderr, opt->tooLong, value);
        return 1;
    }
    return 0;
}

MQLONG parseCcsid(const char *value)
{
    const ConstEntry *row = findConst(MQCCSI_TBL, value);
    return row != nullptr ? row->value : parseNumber(value);
}

const ByteConstEntry *parseFormatName(const char *value)
{
    const ByteConstEntry *row = findByteConst(MQFMT_TBL, value);
    if (row == nullptr)
        print_invalid(value);
    return row;
}

const ConstEntry *parseOperationName(const char *value)
{
    const ConstEntry *row = findConst(MQOP_TBL, value);
    if (row == nullptr)
        print_invalid(value);
    return row;
}

const CallbackEntry *parseCallbackName(const char *value)
{
    const CallbackEntry *row = findCallback(CALLBACK_FUNCTION_TBL, value);
    if (row == nullptr)
        print_invalid(value);
    return row;
}

int parseHexBytes(const char *hexDigits, MQBYTE *field, size_t fieldLen, size_t *converted)
{
    if (converted != nullptr)
        *converted = 0;
    if (hexDigits == nullptr || field == nullptr)
        return HEX_BAD_DIGIT;
    const size_t digits = strlen(hexDigits);
    // One digit beyond the field's pairs is still judged by its characters (an odd count is a
    // bad notation, not an overlong one); more than that is too long.
    if (digits > 2 * fieldLen + 1)
        return HEX_TOO_LONG;

    // Whole pairs only: a fault leaves the bytes before it written and nothing after.
    size_t bytes = 0;
    for (size_t i = 0; i + 1 < digits; i += 2) {
        int high = hexdigit_value(hexDigits[i]);
        int low = hexdigit_value(hexDigits[i + 1]);
        if (high < 0 || low < 0)
            return HEX_BAD_DIGIT;
        field[bytes++] = static_cast<MQBYTE>((high << 4) | low);
        if (converted != nullptr)
            *converted = bytes;
    }
    if (digits % 2 != 0)
        return HEX_BAD_DIGIT;
    return HEX_OK;
}
