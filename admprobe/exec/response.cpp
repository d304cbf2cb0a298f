// Response display of admprobe: the walk over the responses mqExecute left in the response bag,
// one numbered line per object laid out by the command's response layout in MQSC attribute
// style, the success messages of action commands and the failure lines.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <cmqcfc.h>

#include "admprobe/exec/cmd_execute.h"
#include "admprobe/exec/mqai_calls.h"
#include "common/console.h"
#include "common/src_name.h"
#include "common/text_utils.h"

namespace {

// Bounds the array on the stack of show_integer_list; its read loop stops after this many values
// even if the bag holds more.
enum { MAX_LIST_VALUES = 256 };

// The state of one object's line.
struct LineState {
    // Supplies the command type, the object names given and the select list, which decide what is
    // shown or hidden; only read here.
    const AppParam* rec;
    int* counter;  // objects numbered so far in this command
    int placed;    // values placed on this object's line
};

// A failure line of the walk, behind the log time stamp when -t is set.
__attribute__((format(printf, 2, 3))) void walk_message(const AppParam* rec, const char* format,
                                                        ...)
{
    print_time_stamp(rec);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// Before the first value of an object its number, before every later value one blank.
void place(LineState* line)
{
    // placed, not the row's position, decides between number and blank, because rows before this
    // one may have been unselected or absent from the bag. An object that places no value uses up
    // no number. The counter is raised before printing, so numbering starts at 1.
    if (line->placed == 0) {
        (*line->counter)++;
        print_time_stamp(line->rec);
        std::printf("%d: ", *line->counter);
    } else {
        std::fputc(' ', stdout);
    }
    line->placed++;
}

// The keyword of parameter id: its display format up to "(".
std::string keyword_for(MQLONG id)
{
    // Only the part before "(" of a format is used: "QTIME(%d, %d)" gives QTIME, and the show_
    // functions write the parentheses and values themselves. An id without a format shows as its
    // decimal number. The escape text's format has no "(" and is returned whole.
    const char* format = prm_format(id);
    if (format == nullptr)
        return std::to_string(id);
    const char* open = std::strchr(format, '(');
    return open != nullptr ? std::string(format, static_cast<size_t>(open - format))
                           : std::string(format);
}

// A row passes when it is a key row, when nothing was selected, or when its keyword was.
int row_selected(const AppParam* rec, const RespItem* row)
{
    // A list of at most one character, such as a lone ":", counts as no selection, so every row
    // passes. selectList must not be null, since strlen reads it directly.
    if (row->selectable == 0 || std::strlen(rec->selectList) <= 1)
        return 1;
    std::string wanted = keyword_for(row->id);
    // Colons on both sides force a whole-word match: CURDEPTH is searched as ":CURDEPTH:", so a
    // longer keyword that merely contains it does not select this row. The list must therefore
    // carry a colon before its first and after its last keyword.
    wanted.insert(wanted.begin(), ':');
    wanted.push_back(':');
    return std::strstr(rec->selectList, wanted.c_str()) != nullptr ? 1 : 0;
}

// Whether the object named name is a system object hidden from this command's display.
int suppressed_name(const AppParam* rec, MQLONG id, const char* name)
{
    const int cmdType = rec->cmdType;
    // Hiding applies only while no queue name was given; asking for a name shows system queues
    // too. The comparisons need a name without trailing blanks, which is why show_string trims
    // before calling here.
    if (id == MQCA_Q_NAME && rec->qName == nullptr &&
        (cmdType == CMD_QUE || cmdType == CMD_QUES || cmdType == CMD_QUEH)) {
        const int system = std::strncmp(name, "SYSTEM", 6) == 0 || std::strncmp(name, "MQAI", 4) == 0;
        return system && std::strcmp(name, "SYSTEM.CLUSTER.TRANSMIT.QUEUE") != 0;
    }
    if (id == MQCACH_CHANNEL_NAME && rec->channelName == nullptr && cmdType == CMD_CHL) {
        // These three channels stay visible although they start with SYSTEM; every other SYSTEM
        // channel is hidden when no channel name was given. The null entry ends the search loop.
        static const char* const shown[] = {"SYSTEM.DEF.SVRCONN", "SYSTEM.AUTO.SVRCONN",
                                            "SYSTEM.ADMIN.SVRCONN", nullptr};
        if (std::strncmp(name, "SYSTEM", 6) != 0)
            return 0;
        for (int i = 0; shown[i] != nullptr; i++)
            if (std::strcmp(name, shown[i]) == 0)
                return 0;
        return 1;
    }
    return 0;
}

// Ids whose integer list show_integer_list prints as two plain numbers, "KEY(a, b)", without a
// keyword table. The 0 ends the array and can't clash with a row, since walk_layout stops at id 0.
int is_pair_list(MQLONG id)
{
    static const MQLONG pairs[] = {1226, 1604, 1605, 1606, 1607, 1611, 1612, 0};
    for (int i = 0; pairs[i] != 0; i++)
        if (pairs[i] == id)
            return 1;
    return 0;
}

// Return of the row readers: the row was shown or skipped (0), it failed but the walk goes on
// (1), or the walk ends (-1).
enum { ROW_OK = 0, ROW_FAILED = 1, ROW_END = -1 };

// Reads one integer and prints it as a number, as a list of flag words or as a single keyword,
// depending on the row. A parameter the bag lacks is skipped silently; any other read error ends
// the walk.
int show_integer(MQHBAG bag, LineState* line, const RespItem* row, const std::string& key)
{
    MQLONG value = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    if (MQInquireInteger(bag, row->id, MQIND_NONE, &value, &cc, &rc) != 0) {
        if (rc == MQRC_SELECTOR_NOT_PRESENT)
            return ROW_OK;
        walk_message(line->rec, "\nMQInquireInteger(get integer parameter) : \"%d\" IntegerValue=%d, "
                    "CompCode=[%d], ReasonCode=[%d]\n\n",
                    row->id, value, cc, rc);
        return ROW_END;
    }
    place(line);
    if (row->table == nullptr) {
        // For this command an age of -1 is shown as an empty value, "( )", instead of as a number.
        if (line->rec->cmdType == CMD_QUES && row->id == MQIACF_OLDEST_MSG_AGE && value == -1)
            std::printf("%s( )", key.c_str());
        else
            std::printf("%s(%d)", key.c_str(), value);
        return ROW_OK;
    }
    // These two values are bit sets, so one value can yield several words. Each matching row
    // clears its bit from rest and the loop ends once rest is 0. With single-bit rows 2 and 16,
    // the value 18 gives both words joined by a comma. Bits without a row leave no trace in the
    // output, and the value 0 gives empty parentheses.
    if (row->id == MQIACF_OPEN_OPTIONS || row->id == MQIACF_CONNECT_OPTIONS) {
        std::string words;
        MQLONG rest = value;
        for (const KeywordEntry* k = row->table; k->keyword != nullptr && rest != 0; k++) {
            if ((k->value & rest) == 0)
                continue;
            rest ^= k->value;
            if (!words.empty())
                words += ',';
            words += k->keyword;
        }
        std::printf("%s(%s)", key.c_str(), words.c_str());
        return ROW_OK;
    }
    const char* word = keyword_of(row->table, value);
    // The number or blank from place is already on the line when a value without a keyword ends
    // the walk, hence the newline that opens the message.
    if (word == nullptr) {
        walk_message(line->rec, "\n\tUnknown Response Parameter. [%d] for parameter [%d]\n",
                     value, row->id);
        return ROW_END;
    }
    std::printf("%s(%s)", key.c_str(), word);
    return ROW_OK;
}

// Same rules as show_integer for absent parameters and errors, but the value is always printed as
// a number: a keyword table on such a row is not consulted.
int show_integer64(MQHBAG bag, LineState* line, const RespItem* row, const std::string& key)
{
    MQINT64 value = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    if (MQInquireInteger64(bag, row->id, MQIND_NONE, &value, &cc, &rc) != 0) {
        if (rc == MQRC_SELECTOR_NOT_PRESENT)
            return ROW_OK;
        walk_message(line->rec, "\nMQInquireInteger64(get integer parameter) : \"%d\" IntegerValue=%lld, "
                    "CompCode=[%d], ReasonCode=[%d]\n\n",
                    row->id, static_cast<long long>(value), cc, rc);
        return ROW_END;
    }
    place(line);
    std::printf("%s(%lld)", key.c_str(), static_cast<long long>(value));
    return ROW_OK;
}

// Reads the string of row; *suppressed is set when it names a hidden system object.
int show_string(MQHBAG bag, LineState* line, const RespItem* row, const std::string& key,
                int firstRow, int* suppressed)
{
    MQLONG length = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    // Asking with a buffer length of 0 only fetches the length. For a value that isn't empty, the
    // expected answer is therefore the warning MQRC_STRING_TRUNCATED, and the checks below treat
    // it as the normal case, not as an error.
    MQInquireString(bag, row->id, MQIND_NONE, 0, nullptr, &length, nullptr, &cc, &rc);
    if (rc == MQRC_NONE && length == 0) {
        if (row->id == MQCACF_ESCAPE_TEXT) {
            std::fputc('\n', stdout);
            return ROW_OK;
        }
        if (!firstRow)
            std::fputc(' ', stdout);
        std::printf("%s()", key.c_str());
        return ROW_OK;
    }
    if (rc == MQRC_SELECTOR_NOT_PRESENT)
        return ROW_OK;
    // MQIND_NONE demands exactly one occurrence of the selector. Alteration date and time may
    // occur more than once in a bag; they are then left out instead of failing the object.
    if (rc == MQRC_SELECTOR_NOT_UNIQUE && (row->id == MQCA_ALTERATION_DATE ||
                                           row->id == MQCA_ALTERATION_TIME))
        return ROW_OK;
    if (rc != MQRC_STRING_TRUNCATED || length <= 0) {
        walk_message(line->rec, "\nMQInquireString(get length of string) : \"%d\" CompCode=[%d], "
                    "ReasonCode=[%d]\n\n",
                    row->id, cc, rc);
        return ROW_END;
    }
    // Both buffers take their size from the value's own length.
    const size_t size = static_cast<size_t>(length) + 1;
    // The nothrow form returns null instead of throwing, so a shortage of memory becomes a message
    // and ROW_END. The second buffer is requested only if the first was obtained.
    std::unique_ptr<char[]> raw(new (std::nothrow) char[size]);
    std::unique_ptr<char[]> text(raw != nullptr ? new (std::nothrow) char[size] : nullptr);
    if (raw == nullptr || text == nullptr) {
        std::puts("\n\tString Parameter Get Error : Memory Allocation Fail.");
        std::fflush(stdout);
        printf_d(SRC_NAME, __LINE__, 0, "malloc() failed. size=%d\n", static_cast<int>(size));
        return ROW_END;
    }
    // The extra byte stays zero after the read of length bytes, so raw is terminated even when the
    // value fills its whole length.
    std::memset(raw.get(), 0, size);
    std::memset(text.get(), 0, size);
    MQLONG got = 0;
    if (MQInquireString(bag, row->id, MQIND_NONE, length, raw.get(), &got, nullptr, &cc, &rc) !=
        0) {
        walk_message(line->rec, "\nMQInquireString(get string) : \"%d\" CompCode=[%d], ReasonCode=[%d]\n\n",
                    row->id, cc, rc);
        return ROW_END;
    }
    if (MQTrim(length, raw.get(), text.get(), &cc, &rc) != 0) {
        walk_message(line->rec, "\nMQTrim : \"%d\" CompCode=[%d], ReasonCode=[%d]\n\n", row->id, cc, rc);
        return ROW_END;
    }
    text[static_cast<size_t>(length)] = '\0';
    // Tested before place, so a hidden object gets neither a number nor a blank.
    if (suppressed_name(line->rec, row->id, text.get())) {
        *suppressed = 1;
        return ROW_OK;
    }
    place(line);
    if (row->id == MQCACF_ESCAPE_TEXT)
        std::printf("%s\n", text.get());
    else
        std::printf("%s(%s)", key.c_str(), text.get());
    return ROW_OK;
}

// Follows the two steps of show_string, length first and then the data, but prints the bytes as
// hexadecimal. No trimming takes place, and a zero-length value goes through place and shows as
// "KEY()".
int show_byte_string(MQHBAG bag, LineState* line, const RespItem* row, const std::string& key)
{
    MQLONG length = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQInquireByteString(bag, row->id, MQIND_NONE, 0, nullptr, &length, &cc, &rc);
    if (rc == MQRC_NONE && length == 0) {
        place(line);
        std::printf("%s()", key.c_str());
        return ROW_OK;
    }
    if (rc == MQRC_SELECTOR_NOT_PRESENT)
        return ROW_OK;
    if (rc != MQRC_STRING_TRUNCATED || length <= 0) {
        walk_message(line->rec, "\nMQInquireByteString(get length of string) : \"%d\" CompCode=[%d], "
                    "ReasonCode=[%d]\n\n",
                    row->id, cc, rc);
        return ROW_END;
    }
    const size_t size = static_cast<size_t>(length) + 1;
    // Two hex digits per byte plus the terminator: 24 bytes need 49 characters.
    const size_t hexSize = static_cast<size_t>(length) * 2 + 1;
    std::unique_ptr<MQBYTE[]> bytes(new (std::nothrow) MQBYTE[size]);
    std::unique_ptr<char[]> hex(bytes != nullptr ? new (std::nothrow) char[hexSize] : nullptr);
    if (bytes == nullptr || hex == nullptr) {
        std::puts("\n\tByte String Parameter Get Error : Memory Allocation Fail.");
        std::fflush(stdout);
        printf_d(SRC_NAME, __LINE__, 0, "malloc() failed. size=%d\n",
                 static_cast<int>(bytes == nullptr ? size : hexSize));
        return ROW_END;
    }
    std::memset(bytes.get(), 0, size);
    MQLONG got = 0;
    if (MQInquireByteString(bag, row->id, MQIND_NONE, length, bytes.get(), &got, &cc, &rc) != 0) {
        walk_message(line->rec, "\nMQInquireByteString(get string) : \"%d\" CompCode=[%d], "
                    "ReasonCode=[%d]\n\n",
                    row->id, cc, rc);
        return ROW_END;
    }
    bin2hexdec(bytes.get(), hex.get(), length);
    place(line);
    std::printf("%s(%s)", key.c_str(), hex.get());
    return ROW_OK;
}

// Collects the values by index, 0, 1, 2 and so on, until MQRC_INDEX_NOT_PRESENT marks the end, and
// prints only after all were read. It prints pairs as numbers and three known ids as keywords; a
// list of another kind is reported and fails the object, while the remaining rows are still shown.
int show_integer_list(MQHBAG bag, LineState* line, const RespItem* row, const std::string& key)
{
    MQLONG values[MAX_LIST_VALUES] = {};
    int count = 0;
    while (count < MAX_LIST_VALUES) {
        MQLONG cc = MQCC_OK;
        MQLONG rc = MQRC_NONE;
        if (MQInquireInteger(bag, row->id, count, &values[count], &cc, &rc) == 0) {
            count++;
            continue;
        }
        if (rc == MQRC_INDEX_NOT_PRESENT)
            break;
        if (rc == MQRC_SELECTOR_NOT_PRESENT)
            return ROW_OK;
        walk_message(line->rec, "\nMQInquireInteger(get integer parameter) : \"%d\" ItemIndex = %d, "
                    "IntegerValue=%d, CompCode=[%d], ReasonCode=[%d]\n\n",
                    row->id, count, values[count], cc, rc);
        return ROW_END;
    }
    place(line);
    // The array starts zeroed, so a value the bag didn't deliver prints as 0.
    if (is_pair_list(row->id)) {
        std::printf("%s(%d, %d)", key.c_str(), values[0], values[1]);
        return ROW_OK;
    }
    if (row->table != nullptr &&
        (row->id == MQIA_SUITE_B_STRENGTH || row->id == MQIACH_HDR_COMPRESSION ||
         row->id == MQIACH_MSG_COMPRESSION)) {
        std::string words;
        for (int i = 0; i < count; i++) {
            // An entry of -1 ends the list before any keyword lookup, and for the Suite B strength
            // so does 0. Compression values 0, 8, -1, -1 thus give two keywords, while a Suite B
            // list 0, -1 would give none.
            if (values[i] == -1 || (row->id == MQIA_SUITE_B_STRENGTH && values[i] == 0))
                break;
            const char* word = keyword_of(row->table, values[i]);
            if (word == nullptr) {
                walk_message(line->rec,
                             "\n\tUnknown Response Parameter. [%d] for parameter [%d]\n",
                             values[i], row->id);
                // Unlike the unknown keyword of show_integer, this lets the walk continue;
                // walk_layout remembers the failure.
                return ROW_FAILED;
            }
            if (!words.empty())
                words += ',';
            words += word;
        }
        std::printf("%s(%s)", key.c_str(), words.c_str());
        return ROW_OK;
    }
    walk_message(line->rec, "\n\tUnknown Reponse List Parameter : %d\n", row->id);
    return ROW_FAILED;
}

} // namespace

// Shows one object from its bag by trying the layout's rows in order. Returns 0 when it was shown
// or hidden and -1 when a row failed. *suppressed must be 0 on entry, because it is only ever set
// here, never cleared. For a hidden object to leave no output, its name row must precede all rows
// that print.
int walk_layout(MQHBAG bag, const AppParam* rec, const RespItem* layout, int* counter,
                int* suppressed)
{
    // A fresh placed count per object makes place start a new number, while counter belongs to the
    // caller and runs on across objects.
    LineState line{rec, counter, 0};
    int failed = 0;
    for (const RespItem* row = layout; row->id != 0; row++) {
        if (!row_selected(rec, row))
            continue;
        const std::string key = keyword_for(row->id);
        int outcome = ROW_OK;
        switch (row->type) {
        case MQCFT_INTEGER:
            outcome = show_integer(bag, &line, row, key);
            break;
        case MQCFT_INTEGER64:
            outcome = show_integer64(bag, &line, row, key);
            break;
        case MQCFT_STRING:
            // The first-row flag means the first row of the layout, not the first value placed.
            outcome = show_string(bag, &line, row, key, row == layout, suppressed);
            if (*suppressed)
                return 0;
            break;
        case MQCFT_INTEGER_LIST:
            outcome = show_integer_list(bag, &line, row, key);
            break;
        case MQCFT_BYTE_STRING:
            outcome = show_byte_string(bag, &line, row, key);
            break;
        default:
            // The layout itself is at fault here, not the response, so the walk stops at once.
            walk_message(rec, "\n\tUnknown Reponse Data Type : %d\n", row->type);
            outcome = ROW_END;
            break;
        }
        if (outcome == ROW_END)
            return -1;
        // A row that failed without ending the walk still fails the object.
        if (outcome == ROW_FAILED)
            failed = 1;
    }
    return failed ? -1 : 0;
}

// Goes through the bags nested in the response bag, one per response. Each bag's completion and
// reason codes are read before its contents, since only a response with MQCC_OK is displayed or
// reported as success. Returns 0, or -1 if a call, a command or an object's display failed.
int show_responses(const MQLONG* handles, const AppParam* rec, const CmdPlan* plan,
                   const char* success, MQLONG execCC, MQLONG execRC)
{
    const MQHBAG responses = handles[SH_RESPONSE_BAG];
    MQLONG count = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    if (MQCountItems(responses, MQHA_BAG_HANDLE, &count, &cc, &rc) != 0) {
        print_time_stamp(rec);
        std::printf("MQCountItems : Get Bug count Fail. CompCode=[%d], ReasonCode=[%d]\n\n", cc, rc);
        return -1;
    }
    // No responses is reported together with the codes of the execute call, but doesn't count as a
    // failure.
    if (count == 0) {
        print_time_stamp(rec);
        std::printf("MQCountItems : No Response Bags. CompCode=[%d], ReasonCode=[%d] "
                    "mqExecuteCC=[%d], mqExecuteRC=[%d]\n\n",
                    cc, rc, execCC, execRC);
        return 0;
    }
    int result = 0;
    int counter = 0;
    MQLONG commandCC = 0;
    MQLONG commandRC = 0;
    for (MQLONG index = 0; index < count; index++) {
        MQHBAG bag = MQHB_UNUSABLE_HBAG;
        if (MQInquireBag(responses, MQHA_BAG_HANDLE, index, &bag, &cc, &rc) != 0) {
            print_time_stamp(rec);
            std::printf("\nMQInquireBag : Get Response Bag handle fail. CompCode=[%d], "
                        "ReasonCode=[%d] mqExecuteCC=[%d], mqExecuteRC=[%d]\n\n",
                        cc, rc, execCC, execRC);
            return -1;
        }
        if (MQInquireInteger(bag, MQIASY_COMP_CODE, MQIND_NONE, &commandCC, &cc, &rc) != 0) {
            print_time_stamp(rec);
            std::printf("\nMQInquireInteger MQIASY_COMP_CODE : mqCommandCompCode=[%d], "
                        "CompCode=[%d], ReasonCode=[%d]\n\n",
                        commandCC, cc, rc);
            return -1;
        }
        if (MQInquireInteger(bag, MQIASY_REASON, MQIND_NONE, &commandRC, &cc, &rc) != 0) {
            print_time_stamp(rec);
            std::printf("\nMQInquireInteger MQIASY_REASON : mqCommandReasonCode=[%d], "
                        "CompCode=[%d], ReasonCode=[%d]\n\n",
                        commandRC, cc, rc);
            return -1;
        }
        if (commandCC != MQCC_OK) {
            print_time_stamp(rec);
            std::printf("MQExecute : Command Server Error. mqExecuteCC=[%d], mqExecuteRC=[%d], "
                        "mqCommandCC=[%d], mqCommandRC=[%d]\n",
                        execCC, execRC, commandCC, commandRC);
            // A command the queue manager refused fails the run, so that a script sees it.
            result = -1;
            // Later responses are still processed, and result keeps its -1 even if they all
            // succeed.
            continue;
        }
        // A plan without a layout has nothing to lay out, so the success text is printed once for
        // each successful response.
        if (plan->layout == nullptr) {
            print_time_stamp(rec);
            std::fputs(success, stdout);
            continue;
        }
        // Reset for each bag; a leftover 1 would end the next object's walk at its first string
        // row.
        int suppressed = 0;
        const int walked = walk_layout(bag, rec, plan->layout, &counter, &suppressed);
        // Ends the object's line, also a partial one after a failed walk; a hidden object must not
        // leave an empty line. After a failure the remaining responses are not shown.
        if (!suppressed)
            std::fputc('\n', stdout);
        if (walked != 0)
            return -1;
    }
    return result;
}
