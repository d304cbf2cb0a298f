// The reply messages of the MQSC interpreter, each behind a stable identifier of its own.
//
// Identifiers are "QMS" and four digits, with I for information and E for an error:
// 1xxx a command's success, 2xxx display headers, 0xxx the script summary, 9xxx failures.
// Administration tools print these lines verbatim, so identifiers and texts never change
// meaning; new messages get new numbers.
#include "qmgr/engine/mqsc_internal.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Ties a message id to what gets printed for it. mqsc_msg scans the rows by id, prints the code
// and then expands the format with the caller's arguments, so the format alone decides how many
// arguments a caller must pass and of which types.
struct MqscMessage {
    MqscMsgId id;
    // Null only in the closing row, which is how the scan knows where to stop.
    const char* code;
    // A printf format: %s consumes a const char* and %d an int, in the order written. Reordering
    // the conversions here means reordering the arguments at every call.
    const char* format;
};

// Rows are found by id, not by position, so their order is free; if an id stood here twice, the
// first row would win. The closing row must stay last, because its null code is tested before its
// id is compared.
const MqscMessage MESSAGES[] = {
    {MSG_DEFINED, "QMS1001I", "%s %s defined."},
    {MSG_ALTERED, "QMS1002I", "%s %s altered."},
    {MSG_DELETED, "QMS1003I", "%s %s deleted."},
    {MSG_CLEARED, "QMS1004I", "Queue %s cleared."},
    {MSG_QMGR_ALTERED, "QMS1005I", "Queue manager %s altered."},
    {MSG_PING_OK, "QMS1006I", "Queue manager %s answered the ping."},
    {MSG_LISTENER_STARTED, "QMS1007I", "Listener %s start requested."},
    {MSG_LISTENER_STOPPED, "QMS1008I", "Listener %s stop requested."},
    {MSG_CHANNEL_STOPPED, "QMS1009I", "Channel %s stop requested."},
    {MSG_CHANNEL_STARTED, "QMS1010I", "Channel %s start requested."},
    {MSG_CHANNEL_PINGED, "QMS1011I", "Channel %s answered the ping."},
    {MSG_CHANNEL_RESET, "QMS1012I", "Channel %s reset."},
    {MSG_CHANNEL_RESOLVED, "QMS1013I", "Channel %s resolved."},
    {MSG_SECURITY_REFRESHED, "QMS1014I", "Security of type %s refreshed."},
    {MSG_CHLAUTH_SET, "QMS1031I", "Channel authentication record set."},
    {MSG_DISPLAY_HEADER, "QMS2001I", "%s details."},
    {MSG_NO_STATUS, "QMS2002I", "No %s matches %s."},
    {MSG_SUMMARY, "QMS0001I", "%d commands read, %d succeeded, %d failed."},
    {MSG_SYNTAX, "QMS9001E", "Syntax error: %s."},
    {MSG_UNKNOWN_COMMAND, "QMS9002E", "Unknown command %s."},
    {MSG_BAD_KEYWORD, "QMS9003E", "Keyword %s is not valid here."},
    {MSG_BAD_VALUE, "QMS9004E", "Value '%s' is not valid for %s."},
    {MSG_NOT_FOUND, "QMS9005E", "%s %s not found."},
    {MSG_NONE_MATCH, "QMS9006E", "No %s matches %s."},
    {MSG_EXISTS, "QMS9007E", "%s %s already exists."},
    {MSG_OTHER_TYPE, "QMS9008E", "%s %s exists with another type."},
    {MSG_IN_USE, "QMS9009E", "Queue %s is in use."},
    {MSG_NOT_EMPTY, "QMS9010E", "Queue %s is not empty."},
    {MSG_BAD_NAME, "QMS9011E", "Name '%s' is not valid."},
    {MSG_TOO_LONG, "QMS9012E", "Value of %s is longer than %d characters."},
    {MSG_NEEDS_VALUE, "QMS9013E", "Keyword %s needs a value."},
    {MSG_NO_VALUE, "QMS9014E", "Keyword %s takes no value."},
    {MSG_REPEATED, "QMS9015E", "Keyword %s is given more than once."},
    {MSG_MISSING, "QMS9016E", "Keyword %s is required."},
    {MSG_NOT_RUNNING, "QMS9017E", "The queue manager is not running."},
    {MSG_REASON, "QMS9018E", "The request failed with reason %d."},
    {MSG_STORE, "QMS9019E", "The object definitions could not be saved: %s."},
    {MSG_READ_ONLY, "QMS9020E", "Attribute %s cannot be changed."},
    {MSG_OUT_OF_RANGE, "QMS9021E", "Value %s of %s is out of range (%d to %d)."},
    {MSG_BAD_VALUE_OF, "QMS9031E", "The value of %s is not valid."},
    {(MqscMsgId)0, nullptr, nullptr},
};

}  // namespace

// Appends one complete line to *out and keeps what is already there. MSG_SUMMARY with 5, 4, 1
// gives "QMS0001I: 5 commands read, 4 succeeded, 1 failed." and a newline. Arguments travel
// through "...", so a std::string has to be passed as c_str().
void mqsc_msg(std::string* out, MqscMsgId id, ...)
{
    const MqscMessage* m = MESSAGES;
    while (m->code && m->id != id) m++;
    // An id without a row adds nothing, not even a newline. Returning before va_start means there
    // is no va_end to pair.
    if (!m->code) return;
    char text[1024];
    va_list ap;
    va_start(ap, id);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Writes at most 1023 characters and the terminator. A longer text is cut, but the code in
    // front and the newline behind are appended separately and so stay whole.
    vsnprintf(text, sizeof text, m->format, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    out->append(m->code);
    out->append(": ");
    out->append(text);
    out->push_back('\n');
}
