// Request construction of admprobe: the PCF command, layout and success message of each command
// type, the parameters added in their order with their failure messages, mqExecute and the
// classification of its outcome.
#include "admprobe/exec/cmd_execute.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <cmqcfc.h>

#include "admprobe/exec/mqai_calls.h"
#include "common/console.h"

// Success messages of the action commands.
const char PNG_QM_SUCCESS[] = "Ping Queue Manager Success. Queue Manager : %s\n";
// cmd_plan fills the single %s with the channel name, or with an empty text when that pointer is
// null, so the line is always complete.
const char PNG_CHL_SUCCESS[] = "Ping Channel Success. Channel Name : %s\n";
// Shares CMD_PUT with PUT_DISABLE_SUCCESS. The table row of CMD_PUT holds this one, and cmd_plan
// switches to the other when WORD_DISABLE is set.
const char PUT_ENABLE_SUCCESS[] = "Put Enabled : %s\n";
const char PUT_DISABLE_SUCCESS[] = "Put Disabled : %s\n";
// The default message of CMD_GET, replaced by the disabled form in cmd_plan under the same rule as
// for CMD_PUT.
const char GET_ENABLE_SUCCESS[] = "Get Enabled : %s\n";
const char GET_DISABLE_SUCCESS[] = "Get Disabled : %s\n";
const char CLEAR_Q_SUCCESS[] = "Clear Queue Success. Queue Name : %s\n";
const char CHL_RESET_SUCCESS[] = "Channel Reset Success. Channel Name : %s\n";
const char CHL_RESLV_SUCCESS[] = "Channel Resolve Success. Channel Name : %s\n";
const char CHL_STA_SUCCESS[] = "Channel Start Success. Channel Name : %s\n";
// Takes three values in this order: channel, connection, remote queue manager. All three labels
// are printed even when the stop named only a channel; the missing values then appear as empty
// text after their label.
const char CHL_STP_SUCCESS[] =
    "Channel Stop Success. Channel Name : %s Connection Name : %s Queue Manager : %s\n";
const char LSN_STA_SUCCESS[] = "Listener Start Success. Listener Name : %s\n";
const char LSN_STP_SUCCESS[] = "Listener Stop Success. Listener Name : %s\n";

// One row per command type: PCF command, layout, success message.
struct CmdRow {
    // Search key, compared with rec->cmdType. CMD_NONE marks the end of the table, so it can't
    // name a real command.
    int type;
    // Several types may share one code: CMD_PUT and CMD_GET both send MQCMD_CHANGE_Q and differ
    // just in the parameters added to the bag.
    MQLONG command;
    // Null for an action command. build_request tests this pointer to decide whether to ask for
    // attributes.
    const RespItem* layout;
    // Null for the rows that have a layout, because their result is the displayed response itself.
    const char* success;
};

// Searched from the top by cmd_plan until the type matches or the CMD_NONE row is reached. That
// last row must stay last: it is the only thing that stops the search for an unlisted type. A new
// command type needs a row here, a case in add_parameters if it has parameters, and a case in
// cmd_plan if it reports success with a message.
static const CmdRow CMD_ROWS[] = {
    {CMD_QMGR, MQCMD_INQUIRE_Q_MGR, r_inq_qmgr, nullptr},
    {CMD_QMS, MQCMD_INQUIRE_Q_MGR_STATUS, r_inq_qmstatus, nullptr},
    {CMD_QUE, MQCMD_INQUIRE_Q, r_inq_q, nullptr},
    {CMD_CQUE, MQCMD_INQUIRE_Q, r_inq_q_clus, nullptr},
    {CMD_QUES, MQCMD_INQUIRE_Q_STATUS, r_inq_qs, nullptr},
    {CMD_QUEH, MQCMD_INQUIRE_Q_STATUS, r_inq_qs_h, nullptr},
    {CMD_CHL, MQCMD_INQUIRE_CHANNEL, r_inq_chl, nullptr},
    {CMD_CHS, MQCMD_INQUIRE_CHANNEL_STATUS, r_inq_chs, nullptr},
    {CMD_LSNR, MQCMD_INQUIRE_LISTENER, r_inq_lsnr, nullptr},
    {CMD_LSST, MQCMD_INQUIRE_LISTENER_STATUS, r_inq_lsst, nullptr},
    {CMD_CQMGR, MQCMD_INQUIRE_CLUSTER_Q_MGR, r_inq_clusqmgr, nullptr},
    {CMD_CON, MQCMD_INQUIRE_CONNECTION, r_inq_connection, nullptr},
    {CMD_PNGM, MQCMD_PING_Q_MGR, nullptr, PNG_QM_SUCCESS},
    {CMD_PING, MQCMD_PING_CHANNEL, nullptr, PNG_CHL_SUCCESS},
    {CMD_PUT, MQCMD_CHANGE_Q, nullptr, PUT_ENABLE_SUCCESS},
    {CMD_GET, MQCMD_CHANGE_Q, nullptr, GET_ENABLE_SUCCESS},
    {CMD_CLR, MQCMD_CLEAR_Q, nullptr, CLEAR_Q_SUCCESS},
    {CMD_RST, MQCMD_RESET_CHANNEL, nullptr, CHL_RESET_SUCCESS},
    {CMD_RSLV, MQCMD_RESOLVE_CHANNEL, nullptr, CHL_RESLV_SUCCESS},
    {CMD_STA, MQCMD_START_CHANNEL, nullptr, CHL_STA_SUCCESS},
    {CMD_STP, MQCMD_STOP_CHANNEL, nullptr, CHL_STP_SUCCESS},
    {CMD_STALSN, MQCMD_START_CHANNEL_LISTENER, nullptr, LSN_STA_SUCCESS},
    {CMD_STPLSN, MQCMD_STOP_CHANNEL_LISTENER, nullptr, LSN_STP_SUCCESS},
    {CMD_MQSC, MQCMD_ESCAPE, r_escape, nullptr},
    {CMD_NONE, 0, nullptr, nullptr},
};

// Keeps null pointers away from %s and from the string adds. Inquiries pass "*" as the fallback,
// messages pass an empty text.
static const char* or_text(const char* value, const char* otherwise)
{
    return value != nullptr ? value : otherwise;
}

// Formats a success message; its buffer is sized from the values themselves.
__attribute__((format(printf, 1, 2))) static std::string format_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the argument list it is given, and the text is formatted twice, so the
    // second pass needs its own copy taken before the first one runs.
    va_list again;
    va_copy(again, args);
    // A null buffer of size 0 writes nothing and returns the length needed, without the
    // terminator. For PUT_ENABLE_SUCCESS with "Q1" that is 14 + 2 + 1 = 17.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A negative length is a formatting error and 0 is an empty result; both return the empty
    // string.
    if (length > 0) {
        // One more than the length, because vsnprintf also writes a terminator: 18 for a text of
        // 17. Without it the last character, the line end, would be cut off.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        // Drops the terminator again, so that size() counts just the text.
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

// Looks the type up in CMD_ROWS, copies the row into plan, then formats the finished message with
// the values of rec. successFormat keeps the raw format while *success holds the filled-in text.
int cmd_plan(const AppParam* rec, CmdPlan* plan, std::string* success)
{
    const CmdRow* row = CMD_ROWS;
    while (row->type != CMD_NONE && row->type != rec->cmdType)
        row++;
    // Done before the early return, so the caller gets an empty message for an unknown type as
    // well.
    success->clear();
    // Reached for CMD_NONE itself and for a type without a row; plan is then left as the caller
    // passed it.
    if (row->type == CMD_NONE)
        return -1;
    plan->command = row->command;
    plan->layout = row->layout;
    plan->successFormat = row->success;
    // Read once and used twice: for the format stored in plan and for the text built in the
    // switch. The two must pick the same message.
    const int disable = (rec->wordFlags & WORD_DISABLE) != 0;
    if (rec->cmdType == CMD_PUT && disable)
        plan->successFormat = PUT_DISABLE_SUCCESS;
    if (rec->cmdType == CMD_GET && disable)
        plan->successFormat = GET_DISABLE_SUCCESS;
    // Each case names its format literally instead of using plan->successFormat, which lets the
    // compiler check the arguments against the format through the attribute on format_text.
    switch (rec->cmdType) {
    case CMD_PNGM:
        *success = format_text(PNG_QM_SUCCESS, or_text(rec->qmName, ""));
        break;
    case CMD_PING:
        *success = format_text(PNG_CHL_SUCCESS, or_text(rec->channelName, ""));
        break;
    case CMD_PUT:
        *success = format_text(disable ? PUT_DISABLE_SUCCESS : PUT_ENABLE_SUCCESS,
                               or_text(rec->qName, ""));
        break;
    case CMD_GET:
        *success = format_text(disable ? GET_DISABLE_SUCCESS : GET_ENABLE_SUCCESS,
                               or_text(rec->qName, ""));
        break;
    case CMD_CLR:
        *success = format_text(CLEAR_Q_SUCCESS, or_text(rec->qName, ""));
        break;
    case CMD_RST:
        *success = format_text(CHL_RESET_SUCCESS, or_text(rec->channelName, ""));
        break;
    case CMD_RSLV:
        *success = format_text(CHL_RESLV_SUCCESS, or_text(rec->channelName, ""));
        break;
    case CMD_STA:
        *success = format_text(CHL_STA_SUCCESS, or_text(rec->channelName, ""));
        break;
    case CMD_STP:
        *success = format_text(CHL_STP_SUCCESS, or_text(rec->channelName, ""),
                               or_text(rec->connName, ""), or_text(rec->remoteQmgr, ""));
        break;
    case CMD_STALSN:
        *success = format_text(LSN_STA_SUCCESS, or_text(rec->listenerName, ""));
        break;
    case CMD_STPLSN:
        *success = format_text(LSN_STP_SUCCESS, or_text(rec->listenerName, ""));
        break;
    // Inquiries and the escape command have no success message, so *success stays empty.
    default:
        break;
    }
    return 0;
}

// ---- the adds, each printing its failure message ----

static int add_string(MQHBAG bag, const AppParam* rec, MQLONG selector, const char* name,
                      const char* value)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    // MQBL_NULL_TERMINATED makes the MQAI measure the string itself, so value must be non-null and
    // terminated. The cast is needed because the parameter type PMQCHAR is not const.
    if (MQAddString(bag, selector, MQBL_NULL_TERMINATED, const_cast<char*>(value), &cc, &rc) == 0)
        return 0;
    print_time_stamp(rec);
    std::printf("MQAddString %s : \"%s\" CompCode=[%d], ReasonCode=[%d]\n\n", name, value, cc, rc);
    return -1;
}

static int add_integer(MQHBAG bag, const AppParam* rec, MQLONG selector, const char* name,
                       MQLONG value)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    // cc and rc are filled by the call and are printed below only when it did not complete with
    // MQCC_OK.
    if (MQAddInteger(bag, selector, value, &cc, &rc) == 0)
        return 0;
    print_time_stamp(rec);
    // The connection information type is the one selector whose failure message leaves out the
    // value.
    if (selector == MQIACF_CONN_INFO_TYPE)
        std::printf("MQAddInteger %s : CompCode=[%d], ReasonCode=[%d]\n\n", name, cc, rc);
    else
        std::printf("MQAddInteger %s : \"%d\" CompCode=[%d], ReasonCode=[%d]\n\n", name, value, cc,
                    rc);
    return -1;
}

// Adds a generic connection id of length 0, which matches every connection. CMD_CON narrows the
// result afterwards with the application tag filter, if one is given.
static int add_connection_id(MQHBAG bag, const AppParam* rec)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    // Just gives the call a valid address; with length 0 no byte of it is used.
    MQBYTE none[1] = {0};
    if (MQAddByteString(bag, MQBACF_GENERIC_CONNECTION_ID, 0, none, &cc, &rc) == 0)
        return 0;
    print_time_stamp(rec);
    std::printf("MQAddByteString MQBACF_GENERIC_CONNECTION_ID : CompCode=[%d], ReasonCode=[%d]\n\n",
                cc, rc);
    return -1;
}

// Adds a filter rather than a plain parameter: the queue manager returns only the connections
// whose application tag equals value.
static int add_appl_tag_filter(MQHBAG bag, const AppParam* rec, const char* value)
{
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    if (MQAddStringFilter(bag, MQCACF_APPL_TAG, MQBL_NULL_TERMINATED, const_cast<char*>(value),
                          MQCFOP_EQUAL, &cc, &rc) == 0)
        return 0;
    print_time_stamp(rec);
    std::printf("MQAddStringFilter MQCACF_APPL_TAG : \"%s\" CompCode=[%d], ReasonCode=[%d]\n\n",
                value, cc, rc);
    return -1;
}

// Adds the command's own parameters to bag. Returns 0, or -1 at the first failing add.
static int add_parameters(MQHBAG bag, const AppParam* rec)
{
    const int flags = rec->wordFlags;
    // The generic name that matches every object. It stands in for a missing name in the inquiries
    // only; action commands pass their name without a fallback, so that an omitted name can't turn
    // into "all".
    const char* all = "*";
    switch (rec->cmdType) {
    // CMD_QUES sends no status type, so the queue manager answers with its default, the status of
    // the queue itself. CMD_QUEH below has to ask for handles explicitly.
    case CMD_QUE:
    case CMD_QUES:
        return add_string(bag, rec, MQCA_Q_NAME, "MQCA_Q_NAME", or_text(rec->qName, all));
    // The type MQQT_CLUSTER restricts the answer to cluster queues; without it this would be the
    // same request as CMD_QUE apart from the cluster name.
    case CMD_CQUE:
        if (add_string(bag, rec, MQCA_Q_NAME, "MQCA_Q_NAME", or_text(rec->qName, all)) != 0 ||
            add_integer(bag, rec, MQIA_Q_TYPE, "MQIA_Q_TYPE", MQQT_CLUSTER) != 0)
            return -1;
        return add_string(bag, rec, MQCA_CLUSTER_NAME, "MQCA_CLUSTER_NAME",
                          or_text(rec->clusterName, all));
    case CMD_QUEH:
        if (add_string(bag, rec, MQCA_Q_NAME, "MQCA_Q_NAME", or_text(rec->qName, all)) != 0)
            return -1;
        return add_integer(bag, rec, MQIACF_Q_STATUS_TYPE, "MQIACF_Q_STATUS_TYPE",
                           MQIACF_Q_HANDLE);
    case CMD_CHL:
        return add_string(bag, rec, MQCACH_CHANNEL_NAME, "MQCACH_CHANNEL_NAME",
                          or_text(rec->channelName, all));
    case CMD_CHS:
        if (add_string(bag, rec, MQCACH_CHANNEL_NAME, "MQCACH_CHANNEL_NAME",
                       or_text(rec->channelName, all)) != 0)
            return -1;
        // No "*" fallback here: without a connection name the parameter is left out and the
        // channel name alone selects.
        if (rec->connName != nullptr &&
            add_string(bag, rec, MQCACH_CONNECTION_NAME, "MQCACH_CONNECTION_NAME",
                       rec->connName) != 0)
            return -1;
        // Saved and current status are separate kinds of instance and one request asks for one of
        // them. Current is used unless WORD_SAVED is set.
        return add_integer(bag, rec, MQIACH_CHANNEL_INSTANCE_TYPE, "MQIACH_CHANNEL_INSTANCE_TYPE",
                           (flags & WORD_SAVED) != 0 ? MQOT_SAVED_CHANNEL : MQOT_CURRENT_CHANNEL);
    case CMD_LSNR:
    case CMD_LSST:
        return add_string(bag, rec, MQCACH_LISTENER_NAME, "MQCACH_LISTENER_NAME",
                          or_text(rec->listenerName, all));
    case CMD_CQMGR:
        if (add_string(bag, rec, MQCA_CLUSTER_Q_MGR_NAME, "MQCA_CLUSTER_Q_MGR_NAME",
                       or_text(rec->clusQmgrName, all)) != 0)
            return -1;
        return add_string(bag, rec, MQCA_CLUSTER_NAME, "MQCA_CLUSTER_NAME",
                          or_text(rec->clusterName, all));
    case CMD_CON: {
        if (add_connection_id(bag, rec) != 0)
            return -1;
        // Everything by default. When both WORD_CONN and WORD_HANDLE are set, WORD_CONN wins
        // because it is tested first.
        MQLONG info = MQIACF_CONN_INFO_ALL;
        if ((flags & WORD_CONN) != 0)
            info = MQIACF_CONN_INFO_CONN;
        else if ((flags & WORD_HANDLE) != 0)
            info = MQIACF_CONN_INFO_HANDLE;
        if (add_integer(bag, rec, MQIACF_CONN_INFO_TYPE, "MQIACF_CONN_INFO_TYPE", info) != 0)
            return -1;
        if (rec->applTag != nullptr)
            return add_appl_tag_filter(bag, rec, rec->applTag);
        return 0;
    }
    case CMD_PING:
        if (add_string(bag, rec, MQCACH_CHANNEL_NAME, "MQCACH_CHANNEL_NAME", rec->channelName) != 0)
            return -1;
        // The text pointer, not the number, tells whether a length was given, since a number alone
        // can't be told from its default. Without it the queue manager chooses the data length.
        if (rec->pingLenText != nullptr)
            return add_integer(bag, rec, MQIACH_DATA_COUNT, "MQIACH_DATA_COUNT", rec->pingLen);
        return 0;
    case CMD_PUT:
    case CMD_GET: {
        const int enable = (flags & WORD_ENABLE) != 0;
        if (add_string(bag, rec, MQCA_Q_NAME, "MQCA_Q_NAME", rec->qName) != 0 ||
            add_integer(bag, rec, MQIA_Q_TYPE, "MQIA_Q_TYPE", MQQT_LOCAL) != 0)
            return -1;
        // Just one of the two inhibit attributes is sent, so changing put leaves the get setting
        // of the queue as it was, and the reverse.
        if (rec->cmdType == CMD_PUT)
            return add_integer(bag, rec, MQIA_INHIBIT_PUT, "MQIA_INHIBIT_PUT",
                               enable ? MQQA_PUT_ALLOWED : MQQA_PUT_INHIBITED);
        return add_integer(bag, rec, MQIA_INHIBIT_GET, "MQIA_INHIBIT_GET",
                           enable ? MQQA_GET_ALLOWED : MQQA_GET_INHIBITED);
    }
    case CMD_CLR:
        return add_string(bag, rec, MQCA_Q_NAME, "MQCA_Q_NAME", rec->qName);
    case CMD_RST:
        if (add_string(bag, rec, MQCACH_CHANNEL_NAME, "MQCACH_CHANNEL_NAME", rec->channelName) != 0)
            return -1;
        // As with the ping length, the text pointer marks the number as given; otherwise the reset
        // uses the queue manager's default sequence number.
        if (rec->seqNoText != nullptr)
            return add_integer(bag, rec, MQIACH_MSG_SEQUENCE_NUMBER, "MQIACH_MSG_SEQUENCE_NUMBER",
                               rec->seqNo);
        return 0;
    case CMD_RSLV:
        if (add_string(bag, rec, MQCACH_CHANNEL_NAME, "MQCACH_CHANNEL_NAME", rec->channelName) != 0)
            return -1;
        // An in-doubt batch is either committed or backed out. Everything except WORD_COMMIT means
        // backout.
        return add_integer(bag, rec, MQIACH_IN_DOUBT, "MQIACH_IN_DOUBT",
                           (flags & WORD_COMMIT) != 0 ? MQIDO_COMMIT : MQIDO_BACKOUT);
    case CMD_STA:
        return add_string(bag, rec, MQCACH_CHANNEL_NAME, "MQCACH_CHANNEL_NAME", rec->channelName);
    case CMD_STP:
        if (add_string(bag, rec, MQCACH_CHANNEL_NAME, "MQCACH_CHANNEL_NAME", rec->channelName) != 0)
            return -1;
        // Force is tested before terminate and wins when both words are set. With neither, no mode
        // is sent and the queue manager's default stop mode applies.
        if ((flags & WORD_FORCE) != 0) {
            if (add_integer(bag, rec, MQIACF_MODE, "MQIACF_MODE", MQMODE_FORCE) != 0)
                return -1;
        } else if ((flags & WORD_TERM) != 0) {
            if (add_integer(bag, rec, MQIACF_MODE, "MQIACF_MODE", MQMODE_TERMINATE) != 0)
                return -1;
        }
        // A stop narrowed to one connection or one remote queue manager asks for the inactive
        // state even without WORD_INACT. A plain stop by channel name sends no status.
        if ((rec->connName != nullptr || rec->remoteQmgr != nullptr || (flags & WORD_INACT) != 0) &&
            add_integer(bag, rec, MQIACH_CHANNEL_STATUS, "MQIACH_CHANNEL_STATUS", MQCHS_INACTIVE) !=
                0)
            return -1;
        if (rec->connName != nullptr &&
            add_string(bag, rec, MQCACH_CONNECTION_NAME, "MQCACH_CONNECTION_NAME",
                       rec->connName) != 0)
            return -1;
        if (rec->remoteQmgr != nullptr &&
            add_string(bag, rec, MQCA_Q_MGR_NAME, "MQCA_Q_MGR_NAME", rec->remoteQmgr) != 0)
            return -1;
        return 0;
    case CMD_STALSN:
    case CMD_STPLSN:
        return add_string(bag, rec, MQCACH_LISTENER_NAME, "MQCACH_LISTENER_NAME",
                          rec->listenerName);
    // The escape type comes first and tells the command server that the text after it is MQSC. The
    // text is taken from mqscText, which run_command sets for each command of a file.
    case CMD_MQSC:
        if (add_integer(bag, rec, MQIACF_ESCAPE_TYPE, "MQIACF_ESCAPE_TYPE", MQET_MQSC) != 0)
            return -1;
        return add_string(bag, rec, MQCACF_ESCAPE_TEXT, "MQCACF_ESCAPE_TEXT",
                          or_text(rec->mqscText, ""));
    // CMD_QMGR, CMD_QMS and CMD_PNGM come here: they address the connected queue manager and need
    // no parameter of their own.
    default:
        return 0;
    }
}

// Fills two bags: the command bag with parameters and inquiry selector, the options bag with the
// wait interval. It expects both to be empty, which clear_bags provides after each command. After
// a failure the bags may be partly filled; CmdExecute empties them.
int build_request(const MQLONG* handles, const AppParam* rec, const CmdPlan* plan)
{
    const MQHBAG commandBag = handles[SH_COMMAND_BAG];
    if (add_parameters(commandBag, rec) != 0)
        return -1;
    // Asks for all attributes, and the layout later picks what is shown. The escape command has a
    // layout just to print its reply text, and takes no inquiry selector.
    if (plan->layout != nullptr && plan->command != MQCMD_ESCAPE) {
        MQLONG cc = MQCC_OK;
        MQLONG rc = MQRC_NONE;
        if (MQAddInquiry(commandBag, MQIACF_ALL, &cc, &rc) != 0) {
            print_time_stamp(rec);
            std::printf("MQAddInquire : CompCode=[%d], ReasonCode=[%d]\n\n", cc, rc);
            return -1;
        }
    }
    // The MQAI expects milliseconds: waitSecs 5 becomes 5000. The product must still fit an
    // MQLONG.
    return add_integer(handles[SH_OPTIONS_BAG], rec, MQIACF_WAIT_INTERVAL, "MQIACF_WAIT_INTERVAL",
                       static_cast<MQLONG>(rec->waitSecs) * 1000);
}

// Empties the three bags. Returns 0, or -1 when any clear failed (each failure is printed).
static int clear_bags(const MQLONG* handles, const AppParam* rec)
{
    static const int bags[] = {SH_COMMAND_BAG, SH_RESPONSE_BAG, SH_OPTIONS_BAG};
    // A failed clear does not end the loop, so the remaining bags are still emptied and each
    // failure gets its own message.
    int result = 0;
    for (int index : bags) {
        MQLONG cc = MQCC_OK;
        MQLONG rc = MQRC_NONE;
        if (MQClearBag(handles[index], &cc, &rc) != 0) {
            print_time_stamp(rec);
            std::printf("MQClearBag : MQ Clear Bag fail. CompCode=[%d], ReasonCode=[%d]\n\n", cc,
                        rc);
            result = -1;
        }
    }
    return result;
}

// Runs plan, request, execution and display in sequence, each only if the one before succeeded,
// then clears the bags and flushes in every case. handles must hold an open connection and three
// created bags.
int CmdExecute(MQLONG* handles, AppParam* rec)
{
    CmdPlan plan{};
    // Owns the message text and must outlive the show_responses call, which receives a pointer
    // into it.
    std::string success;
    int result = cmd_plan(rec, &plan, &success);
    if (result == 0)
        result = build_request(handles, rec, &plan);
    if (result == 0) {
        MQLONG cc = MQCC_OK;
        MQLONG rc = MQRC_NONE;
        // The wrapper's result is ignored because cc and rc are examined one by one below.
        // MQHO_NONE for both queues lets the MQAI use the default command queue and create its own
        // queue for the replies.
        MQExecute(handles[SH_HCONN], plan.command, handles[SH_OPTIONS_BAG],
                  handles[SH_COMMAND_BAG], handles[SH_RESPONSE_BAG], MQHO_NONE, MQHO_NONE, &cc,
                  &rc);
        // Tested before the general failure so that a stopped command server gets its own message.
        if (rc == MQRC_CMD_SERVER_NOT_AVAILABLE) {
            print_time_stamp(rec);
            std::printf("MQExecute : Command Server is not started.CompCode=[%d], "
                        "ReasonCode=[%d]\n\n",
                        cc, rc);
            result = -1;
        } else if (rc == MQRC_NO_MSG_AVAILABLE) {
            // No reply arrived within the wait interval from the options bag.
            print_time_stamp(rec);
            std::printf("MQExecute : Message Get Fail(no msg available).CompCode=[%d], "
                        "ReasonCode=[%d]\n\n",
                        cc, rc);
            result = -1;
        } else if (cc != MQCC_OK && rc != MQRCCF_COMMAND_FAILED) {
            // MQRCCF_COMMAND_FAILED is kept out of this branch: the command did reach the server,
            // and the response bag then holds the details of the refusal, which show_responses
            // reports.
            print_time_stamp(rec);
            std::printf("MQExecute : Execution Fail. CompCode=[%d], ReasonCode=[%d]\n\n", cc, rc);
            result = -1;
        } else {
            // Also called after a refused command, hence cc and rc are handed on. Its result
            // becomes the result of the command.
            result = show_responses(handles, rec, &plan, success.c_str(), cc, rc);
        }
    }
    // Runs after failures too. ExecMQSC sends many commands through the same bags, and leftover
    // items would become part of the next request. A failed clear turns a successful command into
    // a failed one.
    if (clear_bags(handles, rec) != 0)
        result = -1;
    fflush2(stdout, rec->flushEach);
    fflush2(stderr, rec->flushEach);
    // The exit state is set here as well as in the return value, so a later successful command
    // does not hide this failure.
    if (result != 0) {
        set_exit_failed();
        return -1;
    }
    return 0;
}
