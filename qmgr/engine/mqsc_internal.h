// Pieces shared by the files of the MQSC interpreter: the parsed command, the attribute keyword
// table, the reply messages and the display layout. Not for use outside qmgr/engine/mqsc_*.cpp.
#pragma once

#include "qmgr/engine/mqsc.h"

#include <string>
#include <vector>

// ---- Parsed command (mqsc_parse.cpp) ----

// One word of a command, with its parenthesised value when it has one.
struct MqscToken {
    std::string keyword;            // upper-cased
    int hasValue = 0;
    std::string value;              // unquoted parts upper-cased, quoted parts as written
    int quoted = 0;                 // some part of the value was quoted
    std::vector<std::string> list;  // the value split at commas outside quotes
};

struct MqscCommand {
    std::vector<MqscToken> tokens;  // [0] verb, [1] object (with its name), then parameters
};

// Splits command text into tokens. Returns 0, or 1 with a description of the fault in *err.
int mqsc_parse(const std::string& text, MqscCommand* cmd, std::string* err);

// ---- Reply messages (mqsc_messages.cpp) ----

enum MqscMsgId {
    MSG_DEFINED = 1,
    MSG_ALTERED,
    MSG_DELETED,
    MSG_CLEARED,
    MSG_QMGR_ALTERED,
    MSG_PING_OK,
    MSG_LISTENER_STARTED,
    MSG_LISTENER_STOPPED,
    MSG_CHANNEL_STOPPED,
    MSG_CHANNEL_STARTED,
    MSG_CHANNEL_PINGED,
    MSG_CHANNEL_RESET,
    MSG_CHANNEL_RESOLVED,
    MSG_DISPLAY_HEADER,
    MSG_SUMMARY,
    MSG_SYNTAX,
    MSG_UNKNOWN_COMMAND,
    MSG_BAD_KEYWORD,
    MSG_BAD_VALUE,
    MSG_NOT_FOUND,
    MSG_NONE_MATCH,
    MSG_EXISTS,
    MSG_OTHER_TYPE,
    MSG_IN_USE,
    MSG_NOT_EMPTY,
    MSG_BAD_NAME,
    MSG_TOO_LONG,
    MSG_NEEDS_VALUE,
    MSG_NO_VALUE,
    MSG_REPEATED,
    MSG_MISSING,
    MSG_NOT_RUNNING,
    MSG_REASON,
    MSG_STORE,
    MSG_READ_ONLY,
    MSG_OUT_OF_RANGE,
    MSG_NO_STATUS,
    MSG_SECURITY_REFRESHED,
    MSG_CHLAUTH_SET,
    MSG_BAD_VALUE_OF,
};

// Appends one reply line: the message's identifier, ": ", its text formatted with the
// arguments, and a newline.
void mqsc_msg(std::string* out, MqscMsgId id, ...);

// ---- Attribute keywords (mqsc_keywords.cpp) ----

// Kinds of object and status rows the keyword table distinguishes, as bits of a mask.
enum MqscKind : unsigned {
    K_QLOCAL = 1u << 0,
    K_QMODEL = 1u << 1,
    K_QALIAS = 1u << 2,
    K_QREMOTE = 1u << 3,
    K_NAMELIST = 1u << 4,
    K_PROCESS = 1u << 5,
    K_SVRCONN = 1u << 6,
    K_CLNTCONN = 1u << 7,
    K_SDR = 1u << 8,
    K_RCVR = 1u << 9,
    K_LISTENER = 1u << 10,
    K_QMGR = 1u << 11,
    K_S_QUEUE = 1u << 12,
    K_S_HANDLE = 1u << 13,
    K_S_CONN = 1u << 14,
    K_S_CHANNEL = 1u << 15,
    K_S_LISTENER = 1u << 16,
    K_S_QMGR = 1u << 17,
    K_SVR = 1u << 18,       // server channel (SVR; K_SVRCONN is the server-connection)
    K_RQSTR = 1u << 19,
};

enum MqscValueKind {
    V_INT = 1,    // decimal integer within [min, max]
    V_ENUM,       // a word of the enum table (or, with min < max, also an integer in range)
    V_STR,        // text of at most max characters
    V_FLAG,       // a keyword without value that sets selector to its row's value
    V_NAMES,      // list of names (namelist NAMES)
};

struct MqscEnum {
    const char* word;
    MQLONG value;
};

struct MqscAttr {
    const char* keyword;
    unsigned kinds;          // MqscKind bits this keyword applies to
    MQLONG selector;
    MqscValueKind vkind;
    const MqscEnum* words;   // V_ENUM
    MQLONG min;              // V_INT, V_ENUM with integers; V_FLAG: the value it sets
    MQLONG max;              // V_INT and V_ENUM ranges; V_STR: the longest value
    int readOnly;            // shown by DISPLAY, refused by DEFINE and ALTER
};

// The first row with this keyword that applies to the kind, or null.
const MqscAttr* mqsc_find_attr(const char* keyword, unsigned kind);
// The whole table, ended by a row with a null keyword; its order is the display order.
const MqscAttr* mqsc_attrs();
// The word for a value in an enum table, or null.
const char* mqsc_enum_word(const MqscEnum* words, MQLONG value);
// The value of a word in an enum table. Returns 0 and sets *value, or 1 when not found.
int mqsc_enum_value(const MqscEnum* words, const std::string& word, MQLONG* value);

extern const MqscEnum MQSC_QTYPE_WORDS[];
extern const MqscEnum MQSC_CHLTYPE_WORDS[];

// The kind bit of a stored object (queue subtype and channel type included), 0 if none.
unsigned mqsc_kind_of(const QmObject& obj);

// ---- Display (mqsc_display.cpp) ----

// Appends the two-column attribute block of one object or status row. The name item and
// the items of `lead` come first, then the table's attributes that apply to kind and that
// the row holds, in table order. With all zero, only the keywords named in `selected` (and
// the lead items) are shown.
void mqsc_display_object(std::string* out, const QmObject& obj, unsigned kind,
                         const std::string& nameItem, const std::vector<std::string>& lead,
                         int all, const std::vector<std::string>& selected);

// Formats one attribute as KEYWORD(value), or the bare keyword of a flag; empty when the
// row holds no value for it.
std::string mqsc_format_attr(const MqscAttr* a, const QmObject& obj);

// Lays out items two to a line as the console shows them.
void mqsc_layout(std::string* out, const std::vector<std::string>& items);

// ---- Objects named in commands (mqsc_commands.cpp) ----

// One object word of the MQSC language (QLOCAL, QL, CHANNEL, QSTATUS, ...).
struct MqscObjWord {
    const char* word;
    const char* synonym;   // may be null
    MQLONG type;           // MQOT_*, 0 for status words
    MQLONG subtype;        // MQQT_* for the typed queue words, 0 otherwise
    unsigned kinds;        // the MqscKind bits the word covers
    const char* noun;      // as replies name it: "Queue", "Channel", ...
    const char* nameKeyword;  // QUEUE, CHANNEL, ...: the name item of a display
    int maxName;           // longest name
    MqscStatusKind status; // status words: which rows; 0 otherwise
};

// SET CHLAUTH and DISPLAY CHLAUTH (mqsc_chlauth.cpp).
int mqsc_cmd_set_chlauth(MqscSession* s, const MqscCommand& cmd, std::string* out);
int mqsc_cmd_display_chlauth(MqscSession* s, const MqscCommand& cmd, std::string* out);

// Finds an object word or synonym. Returns the row or null.
const MqscObjWord* mqsc_find_object_word(const std::string& word);

// Validates an object name (or, with generic non-zero, a generic name ending in '*').
// Returns 0, or 1 after appending the error line.
int mqsc_check_name(const MqscObjWord* w, const std::string& name, int generic, std::string* out);

// ---- The command core behind the interpreter (mqsc_commands.cpp) ----

struct QcCommand;
struct QcResult;
// Executes a command record in the session's queue manager. Returns the core's reason.
MQLONG mqsc_core(MqscSession* s, const QcCommand& c, QcResult* res);

// ---- Command handlers (mqsc_commands.cpp, mqsc_display.cpp) ----

int mqsc_cmd_display(MqscSession* s, const MqscCommand& cmd, std::string* out);
int mqsc_cmd_display_status(MqscSession* s, const MqscCommand& cmd, std::string* out);
