// The PCF definition file reader: one header key or one parameter structure per line, each
// structure built in memory exactly as it will travel and echoed on the console as it is built.
//
// A line is "KEY=values". The key is the text before the first "=" (leading "=" skipped); a
// line without a known key is a comment. Values are split at their key's separators, runs of
// separators counting as one, so a string may be quoted with "'" but cannot hold a separator.
// Every count, length and number is checked before it sizes or fills anything: a list must
// carry exactly Count values, a line must fit PCF_LINE_MAX, a value line no surplus values,
// and the whole message PCF_MESSAGE_MAX.
#include "msgprobe/pcf/pcf_def.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/console.h"
#include "common/text_utils.h"
#include "msgprobe/display/display.h"

const PcfDef PCF_DEF_DEFAULT = {
    MQMD_VERSION_2,
    "        ",
    MQMT_DATAGRAM,
    "",
    "",
    {MQCFH_DEFAULT},
    nullptr,
};

namespace {

// Separators of header values, of most parameter values, and of the values that may be quoted.
const char HEADER_SEP[] = "=\n";
const char SEP[] = ",=\n";
const char SEP_QUOTE[] = ",='\n";

// The most values one line can hold: each takes a character and a separator.
enum { MAX_LINE_VALUES = PCF_LINE_MAX / 2 + 1 };

// The reading of one file.
struct Reader {
    ArgParam *block;
    PcfDef *def;
    PcfParam **tail;         // where the next node is linked
    int lineNo;              // of the line at hand, from 1
    int paramLines;          // parameter lines counted (their Parameter was present)
    long long messageBytes;  // the MQCFH and every structure built so far
};

// The parameter line at hand: its key and the rest of its text.
struct Line {
    Reader *rd;
    const char *key;
    char *cursor;
};

// What a parameter line's builder answers.
enum LineStatus {
    LINE_OK = 0,
    LINE_FAILED = 1,        // reported; reading stops
    LINE_FAILED_GO_ON = 2,  // reported and the file fails, but reading goes on
};

// strtok over a cursor: skips leading delimiters and ends the token at the next one, which is
// overwritten with a zero byte. Returns the token, or null when only delimiters remain.
char *next_token(char **cursor, const char *delimiters)
{
    char *p = *cursor + std::strspn(*cursor, delimiters);
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char *end = p + std::strcspn(p, delimiters);
    if (*end != '\0')
        *end++ = '\0';
    *cursor = end;
    return p;
}

// Reads text as a decimal number: leading white space, a sign, digits up to the first other
// character, no digits giving 0. Returns 0 with *out set, or 1 when it lies outside lo..hi.
int read_decimal(const char *text, long long lo, long long hi, long long *out)
{
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < lo || v > hi)
        return 1;
    *out = v;
    return 0;
}

// ---- header keys ----

struct NamedValue {
    const char *name;
    MQLONG value;
};

const NamedValue MSG_TYPES[] = {
    {"REQUEST", MQMT_REQUEST}, {"REPLY", MQMT_REPLY}, {"DATAGRAM", MQMT_DATAGRAM},
    {"REPORT", MQMT_REPORT},   {nullptr, 0},
};

const NamedValue CFH_TYPES[] = {
    {"COMMAND", MQCFT_COMMAND},
    {"COMMAND_XR", MQCFT_COMMAND_XR},
    {"RESPONSE", MQCFT_RESPONSE},
    {"XR_MSG", MQCFT_XR_MSG},
    {"XR_ITEM", MQCFT_XR_ITEM},
    {"XR_SUMMARY", MQCFT_XR_SUMMARY},
    {"USER", MQCFT_USER},
    {"NONE", MQCFT_NONE},
    {"EVENT", MQCFT_EVENT},
    {"TRACE_ROUTE", MQCFT_TRACE_ROUTE},
    {"REPORT", MQCFT_REPORT},
    {"STATISTICS", MQCFT_STATISTICS},
    {"ACCOUNTING", MQCFT_ACCOUNTING},
    {"APP_ACTIVITY", MQCFT_APP_ACTIVITY},
    {nullptr, 0},
};

const NamedValue CFH_VERSIONS[] = {
    {"MQCFH_VERSION_1", MQCFH_VERSION_1},
    {"MQCFH_VERSION_2", MQCFH_VERSION_2},
    {"MQCFH_VERSION_3", MQCFH_VERSION_3},
    {"MQCFH_CURRENT_VERSION", MQCFH_CURRENT_VERSION},
    {nullptr, 0},
};

// The event commands MQCFH_COMMAND knows by name; any other command is given as a number.
const NamedValue EVENT_COMMANDS[] = {
    {"MGR", MQCMD_Q_MGR_EVENT},
    {"PERFM", MQCMD_PERFM_EVENT},
    {"CHANNEL", MQCMD_CHANNEL_EVENT},
    {nullptr, 0},
};

const NamedValue CONTROLS[] = {
    {"MQCFC_LAST", MQCFC_LAST},
    {"MQCFC_NOT_LAST", MQCFC_NOT_LAST},
    {nullptr, 0},
};

const NamedValue COMP_CODES[] = {
    {"OK", MQCC_OK}, {"WARNING", MQCC_WARNING}, {"FAILED", MQCC_FAILED}, {nullptr, 0},
};

struct NamedFormat {
    const char *name;
    const char *format;
};

const NamedFormat FORMATS[] = {
    {"ADMIN", MQFMT_ADMIN}, {"EVENT", MQFMT_EVENT}, {"PCF", MQFMT_PCF}, {nullptr, nullptr},
};

// How a header key reads its value.
enum HeaderKind {
    HEADER_MD_VERSION,  // text starting with "1" gives 1, anything else 2
    HEADER_NAMES,       // one of the row's names
    HEADER_COMMAND,     // a decimal number (first character a digit) or one of the names
    HEADER_DECIMAL,     // a decimal number
    HEADER_FORMAT,      // one of FORMATS
    HEADER_NAME48,      // an object name of at most 48 characters
};

struct HeaderKey {
    const char *key;
    HeaderKind kind;
    MQLONG *(*number)(PcfDef *);       // the field of the numeric kinds
    char *(*text)(PcfDef *);           // the field of HEADER_FORMAT and HEADER_NAME48
    const NamedValue *names;
    FormatText<const char *> invalid;  // the message for a value not accepted (takes the
                                       // value); null: ignored silently
};

const HeaderKey HEADER_KEYS[] = {
    {"MD_VERSION", HEADER_MD_VERSION, [](PcfDef *d) { return &d->mdVersion; }, nullptr, nullptr,
     nullptr},
    {"MD_MSGTYPE", HEADER_NAMES, [](PcfDef *d) { return &d->mdMsgType; }, nullptr, MSG_TYPES,
     nullptr},
    {"MD_FORMAT", HEADER_FORMAT, nullptr, [](PcfDef *d) { return d->mdFormat; }, nullptr,
     "Invalid parameter: MD_FORMAT=%s\n"},
    {"MD_REPLYTOQ", HEADER_NAME48, nullptr, [](PcfDef *d) { return d->mdReplyToQ; }, nullptr,
     "Invalid parameter : MD_REPLYTOQ=%s\n"},
    {"MD_REPLYTOQMGR", HEADER_NAME48, nullptr, [](PcfDef *d) { return d->mdReplyToQMgr; },
     nullptr, "Invalid parameter : MD_REPLYTOQMGR=%s\n"},
    {"MQCFH_TYPE", HEADER_NAMES, [](PcfDef *d) { return &d->cfh.Type; }, nullptr, CFH_TYPES,
     "Invalid parameter : MQCFH_TYPE=%s\n"},
    {"MQCFH_VERSION", HEADER_NAMES, [](PcfDef *d) { return &d->cfh.Version; }, nullptr,
     CFH_VERSIONS, "Invalid parameter : MQCFH_VERSION=%s\n"},
    {"MQCFH_COMMAND", HEADER_COMMAND, [](PcfDef *d) { return &d->cfh.Command; }, nullptr,
     EVENT_COMMANDS, "Invalid parameter : MQCFH_COMMAND=%s\n"},
    {"MQCFH_MSGSEQNUM", HEADER_DECIMAL, [](PcfDef *d) { return &d->cfh.MsgSeqNumber; }, nullptr,
     nullptr, "Invalid parameter : MQCFH_MSGSEQNUM=%s\n"},
    {"MQCFH_CTRL", HEADER_NAMES, [](PcfDef *d) { return &d->cfh.Control; }, nullptr, CONTROLS,
     "Invalid parameter : MQCFH_CTRL=%s\n"},
    {"MQCFH_COMPCODE", HEADER_NAMES, [](PcfDef *d) { return &d->cfh.CompCode; }, nullptr,
     COMP_CODES, "Invalid parameter : MQCFH_COMPCODE=%s\n"},
    {"MQCFH_REASON", HEADER_DECIMAL, [](PcfDef *d) { return &d->cfh.Reason; }, nullptr, nullptr,
     "Invalid parameter : MQCFH_REASON=%s\n"},
    {"MQCFH_PARAMCOUNT", HEADER_DECIMAL, [](PcfDef *d) { return &d->cfh.ParameterCount; },
     nullptr, nullptr, "Invalid parameter : MQCFH_PARAMCOUNT=%s\n"},
    {nullptr, HEADER_DECIMAL, nullptr, nullptr, nullptr, nullptr},
};

const NamedValue *find_name(const NamedValue *table, const char *name)
{
    for (const NamedValue *row = table; row != nullptr && row->name != nullptr; row++)
        if (std::strcmp(row->name, name) == 0)
            return row;
    return nullptr;
}

// Applies one header key's value. Problems are reported on standard error and leave the field
// as it was; they never fail the file.
void apply_header(Reader *rd, const HeaderKey *row, char **cursor)
{
    ArgParam *block = rd->block;
    const char *value = next_token(cursor, HEADER_SEP);
    if (value == nullptr) {
        printf_te(block, "Parameter missing : %s\n", row->key);
        return;
    }
    long long number = 0;
    const NamedValue *named = nullptr;
    switch (row->kind) {
    case HEADER_MD_VERSION:
        *row->number(rd->def) = value[0] == '1' ? MQMD_VERSION_1 : MQMD_VERSION_2;
        return;
    case HEADER_NAMES:
        named = find_name(row->names, value);
        if (named != nullptr)
            *row->number(rd->def) = named->value;
        else if (row->invalid)
            printf_te(block, row->invalid, value);
        return;
    case HEADER_COMMAND:
        if (std::isdigit(static_cast<unsigned char>(value[0]))) {
            if (read_decimal(value, INT32_MIN, INT32_MAX, &number) != 0) {
                printf_te(block, row->invalid, value);
                return;
            }
        } else if ((named = find_name(row->names, value)) != nullptr) {
            number = named->value;
        } else {
            printf_te(block, row->invalid, value);
            return;
        }
        *row->number(rd->def) = static_cast<MQLONG>(number);
        printf_t(block, "Command : %d\n", static_cast<int>(number));
        return;
    case HEADER_DECIMAL:
        if (read_decimal(value, INT32_MIN, INT32_MAX, &number) != 0)
            printf_te(block, row->invalid, value);
        else
            *row->number(rd->def) = static_cast<MQLONG>(number);
        return;
    case HEADER_FORMAT:
        for (const NamedFormat *f = FORMATS; f->name != nullptr; f++) {
            if (std::strcmp(f->name, value) == 0) {
                std::memcpy(row->text(rd->def), f->format, MQ_FORMAT_LENGTH);
                row->text(rd->def)[MQ_FORMAT_LENGTH] = '\0';
                return;
            }
        }
        printf_te(block, row->invalid, value);
        return;
    case HEADER_NAME48:
        // A longer name is no MQ name: cutting it would send the replies elsewhere.
        if (std::strlen(value) > MQ_Q_NAME_LENGTH) {
            printf_te(block, row->invalid, value);
            return;
        }
        std::strcpy(row->text(rd->def), value);
        return;
    }
}

// ---- reading the values of a parameter line ----

// Takes the next value of the line. Returns it, or null after "Parameter missing : KEY :
// position" on standard error.
const char *take(Line *ln, const char *delimiters, const char *position)
{
    const char *value = next_token(&ln->cursor, delimiters);
    if (value == nullptr)
        printf_te(ln->rd->block, "Parameter missing : %s : %s\n", ln->key, position);
    return value;
}

// Reports a number that does not fit the field it is meant for. Returns LINE_FAILED.
int invalid_value(Line *ln, const char *position, const char *text)
{
    printf_te(ln->rd->block, "Invalid value : %s on line %d : %s=%s\n", ln->key, ln->rd->lineNo,
              position, text);
    return LINE_FAILED;
}

// Takes a decimal value of a 32-bit field that lies within lo..hi. Returns 0 with *out set,
// or LINE_FAILED after the message.
int take_decimal(Line *ln, const char *delimiters, const char *position, long long lo,
                 long long hi, MQLONG *out)
{
    const char *text = take(ln, delimiters, position);
    if (text == nullptr)
        return LINE_FAILED;
    long long v = 0;
    if (read_decimal(text, lo, hi, &v) != 0)
        return invalid_value(ln, position, text);
    *out = static_cast<MQLONG>(v);
    return LINE_OK;
}

// Takes the Parameter (a decimal) and counts the line as one parameter once it is present.
int take_parameter(Line *ln, const char *delimiters, MQLONG *out)
{
    const char *text = take(ln, delimiters, "Parameter");
    if (text == nullptr)
        return LINE_FAILED;
    ln->rd->paramLines++;
    long long v = 0;
    if (read_decimal(text, INT32_MIN, INT32_MAX, &v) != 0)
        return invalid_value(ln, "Parameter", text);
    *out = static_cast<MQLONG>(v);
    return LINE_OK;
}

// Takes a length or count: a decimal from 0 up.
int take_size(Line *ln, const char *delimiters, const char *position, MQLONG *out)
{
    return take_decimal(ln, delimiters, position, 0, INT32_MAX, out);
}

// Reports a failed conversion of a hexadecimal number. Returns LINE_FAILED.
int conversion_failed(Line *ln, const char *function, const char *failed, int error)
{
    perrinfo(function, error);
    printf_td(ln->rd->block, "read_pcf_file", __LINE__, error, "%s", failed);
    return LINE_FAILED;
}

// The conversion a number of a 32-bit or 64-bit field reports when its hexadecimal form fails.
struct Conversion {
    const char *function;  // for perrinfo
    const char *failed;    // the diagnostic text
};

const Conversion STRTOL = {"strtol()", "strtol() or strtoul() failed.\n"};
const Conversion STRTOUL = {"strtoul()", "strtol() or strtoul() failed.\n"};
const Conversion STRTOL_64 = {"strtol()", "strtol() failed.\n"};
const Conversion STRTOLL_64 = {"strtoll()", "strtol(), strtoll() or _strtoi64() failed.\n"};

// Reads the value of a 32-bit field: "0x" and hexadecimal digits give a bit pattern of at
// most 32 bits (so 0xFFFFFFFF is -1), anything else is a decimal of the MQLONG range. Only a
// lower-case "0x" means hexadecimal. Returns 0 with *out set, or LINE_FAILED after reporting.
int int32_value(Line *ln, const char *text, const char *position, const Conversion *conv,
                MQLONG *out)
{
    if (std::strncmp(text, "0x", 2) == 0) {
        errno = 0;
        unsigned long long v = std::strtoull(text, nullptr, 16);
        int error = errno != 0 ? errno : (v > 0xFFFFFFFFull ? ERANGE : 0);
        if (error != 0)
            return conversion_failed(ln, conv->function, conv->failed, error);
        *out = static_cast<MQLONG>(static_cast<std::uint32_t>(v));
        return LINE_OK;
    }
    long long v = 0;
    if (read_decimal(text, INT32_MIN, INT32_MAX, &v) != 0)
        return invalid_value(ln, position, text);
    *out = static_cast<MQLONG>(v);
    return LINE_OK;
}

// Reads the value of a 64-bit field: "0x" and hexadecimal digits of a signed 64-bit number,
// or a decimal. Returns 0 with *out set, or LINE_FAILED after reporting.
int int64_value(Line *ln, const char *text, const char *position, const Conversion *conv,
                MQINT64 *out)
{
    if (std::strncmp(text, "0x", 2) == 0) {
        errno = 0;
        long long v = std::strtoll(text, nullptr, 16);
        if (errno != 0)
            return conversion_failed(ln, conv->function, conv->failed, errno);
        *out = v;
        return LINE_OK;
    }
    long long v = 0;
    if (read_decimal(text, LLONG_MIN, LLONG_MAX, &v) != 0)
        return invalid_value(ln, position, text);
    *out = v;
    return LINE_OK;
}

// Refuses values after the last one the key takes (a comma inside a string is the usual
// cause). Returns LINE_OK, or LINE_FAILED after the message.
int no_more_values(Line *ln, const char *delimiters)
{
    const char *extra = next_token(&ln->cursor, delimiters);
    if (extra == nullptr)
        return LINE_OK;
    printf_te(ln->rd->block, "Too many values : %s on line %d : %s\n", ln->key, ln->rd->lineNo,
              extra);
    return LINE_FAILED;
}

// Takes every remaining value of a list line into values (room for MAX_LINE_VALUES) and checks
// that there are exactly count: none at all prints the missing-value line of position, any
// other number the count mismatch. Returns LINE_OK with *taken set, or LINE_FAILED.
int take_list(Line *ln, MQLONG count, const char *position, const char **values, int *taken)
{
    int n = 0;
    const char *value = nullptr;
    while (n < MAX_LINE_VALUES && (value = next_token(&ln->cursor, SEP_QUOTE)) != nullptr)
        values[n++] = value;
    if (n == 0 && count > 0) {
        printf_te(ln->rd->block, "Parameter missing : %s : %s\n", ln->key, position);
        return LINE_FAILED;
    }
    if (n != count) {
        printf_te(ln->rd->block,
                  "Value count differs from Count : %s on line %d : Count=%d, values=%d\n",
                  ln->key, ln->rd->lineNo, static_cast<int>(count), n);
        return LINE_FAILED;
    }
    *taken = n;
    return LINE_OK;
}

// Rounds a data length up to a multiple of 4.
long long round4(long long n)
{
    return (n + 3) / 4 * 4;
}

// Gets a zero-filled structure of strucLength bytes (and one zero byte more) and links it at
// the end of the list, after checking that the message stays within PCF_MESSAGE_MAX.
// Returns the structure, or null after the message.
MQBYTE *add_structure(Line *ln, long long strucLength)
{
    Reader *rd = ln->rd;
    long long total = rd->messageBytes + strucLength;
    if (total > PCF_MESSAGE_MAX) {
        printf_te(rd->block,
                  "PCF message too long : %s on line %d makes it %lld bytes, at most %d\n", ln->key,
                  rd->lineNo, total, static_cast<int>(PCF_MESSAGE_MAX));
        return nullptr;
    }
    std::size_t size = static_cast<std::size_t>(strucLength) + 1;
    MQBYTE *structure = static_cast<MQBYTE *>(std::calloc(1, size));
    PcfParam *node = static_cast<PcfParam *>(std::calloc(1, sizeof(PcfParam)));
    if (structure == nullptr || node == nullptr) {
        std::free(structure);
        std::free(node);
        perrinfo("malloc()", ENOMEM);
        printf_td(rd->block, "read_pcf_file", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                  static_cast<int>(size));
        return nullptr;
    }
    node->structure = structure;
    *rd->tail = node;
    rd->tail = &node->next;
    rd->messageBytes = total;
    return structure;
}

// Writes one string value into its slot of length bytes: after "0x" hexadecimal digits
// turned into at most length bytes, else the text, at most length bytes. The rest of the slot
// stays zero. Returns LINE_OK, or LINE_FAILED after the bad-hexadecimal message.
int fill_string(Line *ln, const char *value, MQBYTE *slot, MQLONG length)
{
    if (std::strncmp(value, "0x", 2) == 0) {
        // The conversion always completes one byte; a slot of 0 bytes gets a scratch byte so
        // that the digits are still judged.
        MQBYTE scratch = 0;
        MQBYTE *out = length > 0 ? slot : &scratch;
        if (hexdec2binl(value + 2, out, length > 0 ? length : 1) != 0) {
            printf_te(ln->rd->block, "message id include invalid character or odd length : %s\n",
                      value);
            return LINE_FAILED;
        }
        return LINE_OK;
    }
    std::size_t n = std::strlen(value);
    if (n > static_cast<std::size_t>(length))
        n = static_cast<std::size_t>(length);
    std::memcpy(slot, value, n);
    return LINE_OK;
}

// Prints length bytes of string data as the echo lines show it: text, or hexadecimal under
// -raw and -hex.
void echo_bytes(Line *ln, const MQBYTE *data, MQLONG length)
{
    ArgParam *block = ln->rd->block;
    std::size_t size = 2 * (static_cast<std::size_t>(length) + 1) + 1;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size]);
    if (!text) {
        perrinfo("malloc()", ENOMEM);
        printf_td(block, "read_pcf_file", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                  static_cast<int>(size));
        return;
    }
    int mode = block->outputStyle == 0 ? DISPLAY_TEXT : DISPLAY_HEX;
    cnvrtmsg(data, text.get(), length, mode, length);
    printf_t(block, "%s", text.get());
}

// ---- the parameter kinds ----

int build_cfin(Line *ln)
{
    MQLONG parameter = 0, value = 0;
    const char *text = nullptr;
    if (take_parameter(ln, SEP, &parameter) != 0 || (text = take(ln, SEP, "Value")) == nullptr ||
        int32_value(ln, text, "Value", &STRTOL, &value) != 0 || no_more_values(ln, SEP) != 0)
        return LINE_FAILED;
    MQCFIN *s = reinterpret_cast<MQCFIN *>(add_structure(ln, MQCFIN_STRUC_LENGTH));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_INTEGER;
    s->StrucLength = MQCFIN_STRUC_LENGTH;
    s->Parameter = parameter;
    s->Value = value;
    printf_t(ln->rd->block, "Id : %d, MQCFT_INTEGER : %d\n", parameter, value);
    return LINE_OK;
}

int build_cfin64(Line *ln)
{
    MQLONG parameter = 0;
    MQINT64 value = 0;
    const char *text = nullptr;
    if (take_parameter(ln, SEP, &parameter) != 0 || (text = take(ln, SEP, "Value")) == nullptr ||
        int64_value(ln, text, "Value", &STRTOL_64, &value) != 0 || no_more_values(ln, SEP) != 0)
        return LINE_FAILED;
    MQCFIN64 *s = reinterpret_cast<MQCFIN64 *>(add_structure(ln, MQCFIN64_STRUC_LENGTH));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_INTEGER64;
    s->StrucLength = MQCFIN64_STRUC_LENGTH;
    s->Parameter = parameter;
    s->Reserved = 0;
    s->Value = value;
    printf_t(ln->rd->block, "Id : %d, MQCFT_INTEGER64 : %lld\n", parameter,
             static_cast<long long>(value));
    return LINE_OK;
}

int build_cfil(Line *ln)
{
    MQLONG parameter = 0, count = 0;
    const char *values[MAX_LINE_VALUES];
    int n = 0;
    if (take_parameter(ln, SEP_QUOTE, &parameter) != 0 ||
        take_size(ln, SEP_QUOTE, "Count", &count) != 0 ||
        take_list(ln, count, "Values", values, &n) != 0)
        return LINE_FAILED;
    MQCFIL *s = reinterpret_cast<MQCFIL *>(
        add_structure(ln, MQCFIL_STRUC_LENGTH_FIXED + 4LL * n));
    if (s == nullptr)
        return LINE_FAILED;
    // A value that does not convert ends the list: it holds the values before it.
    MQLONG *list = reinterpret_cast<MQLONG *>(reinterpret_cast<MQBYTE *>(s) +
                                              MQCFIL_STRUC_LENGTH_FIXED);
    int status = LINE_OK;
    int read = 0;
    for (; read < n; read++) {
        if (int32_value(ln, values[read], "Values", &STRTOUL, &list[read]) != 0) {
            status = LINE_FAILED_GO_ON;
            break;
        }
    }
    s->Type = MQCFT_INTEGER_LIST;
    s->StrucLength = MQCFIL_STRUC_LENGTH_FIXED + 4 * read;
    s->Parameter = parameter;
    s->Count = read;
    ArgParam *block = ln->rd->block;
    printf_t(block, "Id : %d, MQCFT_INTEGER_LIST : %d ", parameter, read);
    for (int k = 0; k < read; k++)
        printf_t(block, k == 0 ? "[%d]" : ",[%d]", list[k]);
    printf_t(block, "\n");
    return status;
}

int build_cfil64(Line *ln)
{
    MQLONG parameter = 0, count = 0;
    const char *values[MAX_LINE_VALUES];
    int n = 0;
    if (take_parameter(ln, SEP_QUOTE, &parameter) != 0 ||
        take_size(ln, SEP_QUOTE, "Count", &count) != 0 ||
        take_list(ln, count, "Values", values, &n) != 0)
        return LINE_FAILED;
    MQCFIL64 *s = reinterpret_cast<MQCFIL64 *>(
        add_structure(ln, MQCFIL64_STRUC_LENGTH_FIXED + 8LL * n));
    if (s == nullptr)
        return LINE_FAILED;
    MQINT64 *list = reinterpret_cast<MQINT64 *>(reinterpret_cast<MQBYTE *>(s) +
                                                MQCFIL64_STRUC_LENGTH_FIXED);
    int status = LINE_OK;
    int read = 0;
    for (; read < n; read++) {
        if (int64_value(ln, values[read], "Values", &STRTOLL_64, &list[read]) != 0) {
            status = LINE_FAILED_GO_ON;
            break;
        }
    }
    s->Type = MQCFT_INTEGER64_LIST;
    s->StrucLength = MQCFIL64_STRUC_LENGTH_FIXED + 8 * read;
    s->Parameter = parameter;
    s->Count = read;
    ArgParam *block = ln->rd->block;
    printf_t(block, "Id : %d, MQCFT_INTEGER64_LIST : %d ", parameter, read);
    for (int k = 0; k < read; k++)
        printf_t(block, k == 0 ? "[%lld]" : ",[%lld]", static_cast<long long>(list[k]));
    printf_t(block, "\n");
    return status;
}

int build_cfst(Line *ln)
{
    MQLONG parameter = 0, ccsid = 0, length = 0;
    const char *value = nullptr;
    if (take_parameter(ln, SEP_QUOTE, &parameter) != 0 ||
        take_decimal(ln, SEP_QUOTE, "CodedCharSetId", INT32_MIN, INT32_MAX, &ccsid) != 0 ||
        take_size(ln, SEP_QUOTE, "StringLength", &length) != 0 ||
        (value = take(ln, SEP_QUOTE, "String")) == nullptr || no_more_values(ln, SEP_QUOTE) != 0)
        return LINE_FAILED;
    long long strucLength = MQCFST_STRUC_LENGTH_FIXED + round4(length);
    MQCFST *s = reinterpret_cast<MQCFST *>(add_structure(ln, strucLength));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_STRING;
    s->StrucLength = static_cast<MQLONG>(strucLength);
    s->Parameter = parameter;
    s->CodedCharSetId = ccsid;
    s->StringLength = length;
    MQBYTE *data = reinterpret_cast<MQBYTE *>(s->String);
    if (fill_string(ln, value, data, length) != 0)
        return LINE_FAILED;
    printf_t(ln->rd->block, "Id : %d, MQCFT_STRING : %d %d ", parameter, ccsid, length);
    echo_bytes(ln, data, length);
    printf_t(ln->rd->block, "\n");
    return LINE_OK;
}

int build_cfsl(Line *ln)
{
    MQLONG parameter = 0, ccsid = 0, count = 0, length = 0;
    const char *values[MAX_LINE_VALUES];
    int n = 0;
    if (take_parameter(ln, SEP_QUOTE, &parameter) != 0 ||
        take_decimal(ln, SEP_QUOTE, "CodedCharSetId", INT32_MIN, INT32_MAX, &ccsid) != 0 ||
        take_size(ln, SEP_QUOTE, "Count", &count) != 0 ||
        take_size(ln, SEP_QUOTE, "StringLength", &length) != 0 ||
        take_list(ln, count, "String", values, &n) != 0)
        return LINE_FAILED;
    long long strucLength = MQCFSL_STRUC_LENGTH_FIXED + round4(static_cast<long long>(n) * length);
    MQCFSL *s = reinterpret_cast<MQCFSL *>(add_structure(ln, strucLength));
    if (s == nullptr)
        return LINE_FAILED;
    // Each string has a slot of StringLength bytes. Bad hexadecimal data ends the list: it
    // holds the strings before it.
    MQBYTE *data = reinterpret_cast<MQBYTE *>(s->Strings);
    int status = LINE_OK;
    int read = 0;
    for (; read < n; read++) {
        if (fill_string(ln, values[read], data + static_cast<std::size_t>(read) * length,
                        length) != 0) {
            std::memset(data + static_cast<std::size_t>(read) * length, 0,
                        static_cast<std::size_t>(length));
            status = LINE_FAILED_GO_ON;
            break;
        }
    }
    s->Type = MQCFT_STRING_LIST;
    s->StrucLength = static_cast<MQLONG>(MQCFSL_STRUC_LENGTH_FIXED +
                                         round4(static_cast<long long>(read) * length));
    s->Parameter = parameter;
    s->CodedCharSetId = ccsid;
    s->Count = read;
    s->StringLength = length;
    ArgParam *block = ln->rd->block;
    // The fourth number is the slot length, as the string line shows its length.
    printf_t(block, "Id : %d, MQCFT_STRING_LIST : %d %d %d ", parameter, ccsid, read, length);
    for (int k = 0; k < read; k++) {
        printf_t(block, k == 0 ? "[" : ",[");
        echo_bytes(ln, data + static_cast<std::size_t>(k) * length, length);
        printf_t(block, "]");
    }
    printf_t(block, "\n");
    return status;
}

int build_cfbs(Line *ln)
{
    MQLONG parameter = 0, length = 0;
    if (take_parameter(ln, SEP_QUOTE, &parameter) != 0 ||
        take_size(ln, SEP_QUOTE, "StringLength", &length) != 0)
        return LINE_FAILED;
    // The data may be left out when it has no bytes.
    const char *value = length == 0 ? next_token(&ln->cursor, SEP_QUOTE)
                                    : take(ln, SEP_QUOTE, "String");
    if ((length != 0 && value == nullptr) || no_more_values(ln, SEP_QUOTE) != 0)
        return LINE_FAILED;
    long long strucLength = MQCFBS_STRUC_LENGTH_FIXED + round4(length);
    MQCFBS *s = reinterpret_cast<MQCFBS *>(add_structure(ln, strucLength));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_BYTE_STRING;
    s->StrucLength = static_cast<MQLONG>(strucLength);
    s->Parameter = parameter;
    s->StringLength = length;
    if (value != nullptr && fill_string(ln, value, s->String, length) != 0)
        return LINE_FAILED;
    // The structure carries a zero byte behind its data, so the data reads as a C string.
    printf_t(ln->rd->block, "Id : %d, MQCFT_BYTE_STRING : %d, %s\n", parameter, length,
             reinterpret_cast<const char *>(s->String));
    return LINE_OK;
}

int build_cfsf(Line *ln)
{
    MQLONG parameter = 0, op = 0, ccsid = 0, length = 0;
    const char *value = nullptr;
    if (take_parameter(ln, SEP_QUOTE, &parameter) != 0 ||
        take_decimal(ln, SEP_QUOTE, "Operator", INT32_MIN, INT32_MAX, &op) != 0 ||
        take_decimal(ln, SEP_QUOTE, "CodedCharSetId", INT32_MIN, INT32_MAX, &ccsid) != 0 ||
        take_size(ln, SEP_QUOTE, "FilterValueLength", &length) != 0 ||
        (value = take(ln, SEP_QUOTE, "FilterValue")) == nullptr ||
        no_more_values(ln, SEP_QUOTE) != 0)
        return LINE_FAILED;
    long long strucLength = MQCFSF_STRUC_LENGTH_FIXED + round4(length);
    MQCFSF *s = reinterpret_cast<MQCFSF *>(add_structure(ln, strucLength));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_STRING_FILTER;
    s->StrucLength = static_cast<MQLONG>(strucLength);
    s->Parameter = parameter;
    s->Operator = op;
    s->CodedCharSetId = ccsid;
    s->FilterValueLength = length;
    MQBYTE *data = reinterpret_cast<MQBYTE *>(s->FilterValue);
    if (fill_string(ln, value, data, length) != 0)
        return LINE_FAILED;
    printf_t(ln->rd->block, "Id : %d, MQCFT_STRING_FILTER : %d %d %d ", parameter, op, ccsid,
             length);
    echo_bytes(ln, data, length);
    printf_t(ln->rd->block, "\n");
    return LINE_OK;
}

int build_cfif(Line *ln)
{
    MQLONG parameter = 0, op = 0, value = 0;
    if (take_parameter(ln, SEP, &parameter) != 0 ||
        take_decimal(ln, SEP_QUOTE, "Operator", INT32_MIN, INT32_MAX, &op) != 0)
        return LINE_FAILED;
    const char *text = next_token(&ln->cursor, SEP);
    if (text == nullptr) {
        printf_t(ln->rd->block, "Parameter missing : MQCFIF : FilterValue\n");
        return LINE_FAILED;
    }
    if (int32_value(ln, text, "FilterValue", &STRTOL, &value) != 0 || no_more_values(ln, SEP) != 0)
        return LINE_FAILED;
    MQCFIF *s = reinterpret_cast<MQCFIF *>(add_structure(ln, MQCFIF_STRUC_LENGTH));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_INTEGER_FILTER;
    s->StrucLength = MQCFIF_STRUC_LENGTH;
    s->Parameter = parameter;
    s->Operator = op;
    s->FilterValue = value;
    printf_t(ln->rd->block, "Id : %d, MQCFT_INTEGER_FILTER : %d %d\n", parameter, op, value);
    return LINE_OK;
}

int build_cfbf(Line *ln)
{
    MQLONG parameter = 0, op = 0, length = 0;
    const char *value = nullptr;
    if (take_parameter(ln, SEP_QUOTE, &parameter) != 0 ||
        take_decimal(ln, SEP_QUOTE, "Operator", INT32_MIN, INT32_MAX, &op) != 0 ||
        take_size(ln, SEP_QUOTE, "FilterValueLength", &length) != 0 ||
        (value = take(ln, SEP_QUOTE, "FilterValue")) == nullptr ||
        no_more_values(ln, SEP_QUOTE) != 0)
        return LINE_FAILED;
    long long strucLength = MQCFBF_STRUC_LENGTH_FIXED + round4(length);
    MQCFBF *s = reinterpret_cast<MQCFBF *>(add_structure(ln, strucLength));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_BYTE_STRING_FILTER;
    s->StrucLength = static_cast<MQLONG>(strucLength);
    s->Parameter = parameter;
    s->Operator = op;
    s->FilterValueLength = length;
    if (fill_string(ln, value, s->FilterValue, length) != 0)
        return LINE_FAILED;
    printf_t(ln->rd->block, "Id : %d, MQCFT_BYTE_STRING_FILTER : %d %d %s\n", parameter, op,
             length, reinterpret_cast<const char *>(s->FilterValue));
    return LINE_OK;
}

int build_cfgr(Line *ln)
{
    MQLONG parameter = 0, count = 0;
    const char *text = nullptr;
    if (take_parameter(ln, SEP, &parameter) != 0 ||
        (text = take(ln, SEP, "ParameterCount")) == nullptr ||
        int32_value(ln, text, "ParameterCount", &STRTOL, &count) != 0 ||
        no_more_values(ln, SEP) != 0)
        return LINE_FAILED;
    MQCFGR *s = reinterpret_cast<MQCFGR *>(add_structure(ln, MQCFGR_STRUC_LENGTH));
    if (s == nullptr)
        return LINE_FAILED;
    s->Type = MQCFT_GROUP;
    s->StrucLength = MQCFGR_STRUC_LENGTH;
    s->Parameter = parameter;
    s->ParameterCount = count;
    printf_t(ln->rd->block, "Id : %d, MQCFT_GROUP : %d\n", parameter, count);
    return LINE_OK;
}

struct ParamKey {
    const char *key;
    int (*build)(Line *);
};

const ParamKey PARAM_KEYS[] = {
    {"MQCFIN", build_cfin},     {"MQCFIL", build_cfil}, {"MQCFIN64", build_cfin64},
    {"MQCFIL64", build_cfil64}, {"MQCFST", build_cfst}, {"MQCFSL", build_cfsl},
    {"MQCFBS", build_cfbs},     {"MQCFSF", build_cfsf}, {"MQCFIF", build_cfif},
    {"MQCFBF", build_cfbf},     {"MQCFGR", build_cfgr}, {nullptr, nullptr},
};

// ---- lines ----

enum LineRead {
    READ_LINE = 0,
    READ_END = 1,
    READ_TOO_LONG = 2,
    READ_ZERO_BYTE = 3,
    READ_ERROR = 4,
};

// Reads one line into buf (room for PCF_LINE_MAX characters, a newline and a zero byte),
// keeping its newline; a carriage return before the newline is dropped. Returns a LineRead.
int read_line(FILE *file, char *buf)
{
    int n = 0;
    int zero = 0;
    int c = 0;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n') {
            if (n > 0 && buf[n - 1] == '\r')
                n--;
            buf[n++] = '\n';
            break;
        }
        if (n == PCF_LINE_MAX) {
            // Only the carriage return of a full line's CRLF may follow.
            if (c == '\r' && (c = std::getc(file)) == '\n') {
                buf[n++] = '\n';
                break;
            }
            return READ_TOO_LONG;
        }
        if (c == '\0')
            zero = 1;
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    if (c == EOF && std::ferror(file))
        return READ_ERROR;
    if (zero)
        return READ_ZERO_BYTE;
    return n == 0 ? READ_END : READ_LINE;
}

// Handles one line. Returns a LineStatus.
int read_one_line(Reader *rd, char *text)
{
    // The key is the text before the first "=" after any leading ones; a line without "=" has
    // none and, like an unknown key, is a comment.
    text += std::strspn(text, "=");
    char *equals = std::strchr(text, '=');
    if (equals == nullptr)
        return LINE_OK;
    *equals = '\0';
    char *cursor = equals + 1;
    for (const HeaderKey *row = HEADER_KEYS; row->key != nullptr; row++) {
        if (std::strcmp(row->key, text) == 0) {
            apply_header(rd, row, &cursor);
            return LINE_OK;
        }
    }
    for (const ParamKey *row = PARAM_KEYS; row->key != nullptr; row++) {
        if (std::strcmp(row->key, text) == 0) {
            Line ln = {rd, row->key, cursor};
            return row->build(&ln);
        }
    }
    return LINE_OK;
}

} // namespace

void free_pcf_params(PcfDef *def)
{
    PcfParam *node = def->params;
    while (node != nullptr) {
        PcfParam *next = node->next;
        std::free(node->structure);
        std::free(node);
        node = next;
    }
    def->params = nullptr;
}

int read_pcf_file(ArgParam *block, PcfDef *def)
{
    const char *name = block->pcfFile != nullptr ? block->pcfFile : "";
    FILE *file = std::fopen(name, "r");
    if (file == nullptr) {
        int error = errno;
        perrinfo("fopen(_s)()", error);
        printf_td(block, "read_pcf_file", __LINE__, error, "fopen(_s)() failed. file name=%s\n",
                  name);
        return 1;
    }
    Reader rd = {block, def, &def->params, 0, 0, MQCFH_STRUC_LENGTH};
    // Structures already in the record stay in front of the new ones.
    for (; *rd.tail != nullptr; rd.tail = &(*rd.tail)->next) {
        MQLONG strucLength = 0;
        std::memcpy(&strucLength, (*rd.tail)->structure + 4, sizeof strucLength);
        rd.messageBytes += strucLength;
    }

    int result = 0;
    char buf[PCF_LINE_MAX + 2];
    for (;;) {
        int got = read_line(file, buf);
        if (got == READ_END)
            break;
        rd.lineNo++;
        if (got == READ_ERROR) {
            int error = errno;
            perrinfo("fgetc()", error);
            printf_td(block, "read_pcf_file", __LINE__, error, "fgetc() failed. file name=%s\n",
                      name);
            result = 1;
            break;
        }
        if (got == READ_TOO_LONG) {
            printf_te(block, "Line too long : line %d of %s has more than %d characters\n",
                      rd.lineNo, name, static_cast<int>(PCF_LINE_MAX));
            result = 1;
            break;
        }
        if (got == READ_ZERO_BYTE) {
            printf_te(block, "Invalid line : line %d of %s holds a zero byte\n", rd.lineNo, name);
            result = 1;
            break;
        }
        int status = read_one_line(&rd, buf);
        if (status != LINE_OK)
            result = 1;
        if (status == LINE_FAILED)
            break;
    }
    if (def->cfh.ParameterCount == 0)
        def->cfh.ParameterCount = rd.paramLines;
    std::fclose(file);
    return result;
}
