// The program and mode options of msgprobe's command line: what to put or get, where, how
// often, in how many threads, and how the run behaves around the MQI calls.
#include "msgprobe/params/options.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/checked_format.h"
#include "msgprobe/params/api_names.h"
#include "msgprobe/params/const_args.h"

namespace {

// Stores value as a 32-bit decimal number in *field; a value beyond 32 bits prints
// "Invalid number was specified(<option>)" on standard error. Returns an OptionStatus.
int store_number(MQLONG *field, const char *value, const char *option)
{
    return parseOptionNumber(value, option, INT32_MIN, INT32_MAX, field) != 0 ? OPT_FAILED
                                                                               : OPT_OK;
}

// Stores value as a decimal number in min..INT32_MAX that must not be 0 in *field. On 0 (also
// a value without digits) or a value outside the range prints "Invalid number was
// specified(<option>)" on standard error. Returns an OptionStatus.
int store_nonzero(MQLONG *field, const char *value, const char *option, long min)
{
    MQLONG n = 0;
    if (parseNumberInRange(value, min, INT32_MAX, &n) != 0 || n == 0) {
        fprintf(stderr, "Invalid number was specified(%s)\n", option);
        return OPT_FAILED;
    }
    *field = n;
    return OPT_OK;
}

// Stores value as a queue, process or namelist name of at most max characters in *field; a
// longer one is refused with tooLong (and max) on standard error, never cut. Returns an
// OptionStatus.
int store_name(const char **field, const char *value, size_t max, FormatText<int> tooLong)
{
    if (strlen(value) > max) {
        fprintf_checked(stderr, tooLong, (int)max);
        return OPT_FAILED;
    }
    *field = value;
    return OPT_OK;
}

// Raises md.Version to 2 for the browse and dump options unless an MQMD version constant was
// given before in this block.
void raise_md_for_display(ArgParam *p)
{
    if ((p->mdFieldsSet & MD_FIELD_BIT(MD_FIELD_VERSION)) == 0)
        p->md.Version = MQMD_VERSION_2;
}

// -v: ends the walk; "all" as the next argument asks for the constant-name listing too.
int opt_version(ParseState *st, const char *)
{
    if (st->index + 1 < st->argc && strcmp(st->argv[st->index + 1], "all") == 0)
        return OPT_VERSION_ALL;
    return OPT_VERSION;
}

// -ds: a number of bytes, or "all" for the entire message (-1).
int opt_display_size(ParseState *st, const char *value)
{
    if (strcmp(value, "all") == 0) {
        st->current->displaySize = -1;
        return OPT_OK;
    }
    return store_number(&st->current->displaySize, value, "-ds");
}

// -s: the MQI call to stop before; only the names checkAPIname accepts.
int opt_stop_before(ParseState *st, const char *value)
{
    if (checkAPIname(value) != 0) {
        fprintf(stderr, "Invarid MQI name - %s\n", value);
        return OPT_FAILED;
    }
    st->current->stopBefore = value;
    return OPT_OK;
}

// -mc: match the reply's CorrelId with the MsgId sent.
int opt_match_correl_id(ParseState *st, const char *)
{
    st->current->matchCorrelId = 1;
    st->current->gmo.MatchOptions |= MQMO_MATCH_CORREL_ID;
    return OPT_OK;
}

// -gt, -gti: global units of work exist only on NonStop systems.
int opt_nsk_only(ParseState *st, const char *)
{
    fprintf(stderr, "This parameter is only available on NSK platforms.(%s)\n",
            st->argv[st->index]);
    return OPT_FAILED;
}

} // namespace

// Rows of one line each: the effect is small enough to read in place.
#define TEXT_OPTION(opt, text, field)                                                         \
    { opt, text, [](ParseState *st, const char *v) { st->current->field = v; return (int)OPT_OK; } }
#define NUMBER_OPTION(opt, text, field)                                                       \
    { opt, text, [](ParseState *st, const char *v) {                                         \
          return store_number(&st->current->field, v, opt); } }
// min: 1 for counts that only make sense positive, INT32_MIN where a negative value means
// something (or is refused later).
#define NONZERO_OPTION(opt, text, field, min)                                                 \
    { opt, text, [](ParseState *st, const char *v) {                                         \
          return store_nonzero(&st->current->field, v, opt, min); } }
#define NAME_OPTION(opt, text, field, max, tooLong)                                           \
    { opt, text, [](ParseState *st, const char *v) {                                         \
          return store_name(&st->current->field, v, max, tooLong); } }
#define FLAG_OPTION(opt, field, flagValue)                                                    \
    { opt, nullptr, [](ParseState *st, const char *) {                                        \
          st->current->field = flagValue; return (int)OPT_OK; } }
#define DISPLAY_OPTION(opt, field, flagValue)                                                 \
    { opt, nullptr, [](ParseState *st, const char *) {                                        \
          st->current->field = flagValue; raise_md_for_display(st->current); return (int)OPT_OK; } }

const OptionEntry PROGRAM_OPTION_TBL[] = {
    TEXT_OPTION("-qm", "queue nanager name", qmgrName),
    NAME_OPTION("-q", "queue name", queueName, MQ_Q_NAME_LENGTH,
                "ObjectName is too long - MQ_Q_NAME_LENGTH is %d(-q)\n"),
    TEXT_OPTION("-m", "input message", messageText),
    TEXT_OPTION("-mx", "input message(hexadecimal notation)", messageHex),
    TEXT_OPTION("-f", "input file name", inputFile),
    TEXT_OPTION("-o", "output file name", outputFile),
    NAME_OPTION("-oq", "output queue name", outputQueue, MQ_Q_NAME_LENGTH,
                "ObjectName is too long - MQ_Q_NAME_LENGTH is %d(-oq)\n"),
    NAME_OPTION("-iq", "input queue name", inputQueue, MQ_Q_NAME_LENGTH,
                "ObjectName is too long - MQ_Q_NAME_LENGTH is %d(-iq)\n"),
    TEXT_OPTION("-d", "input directory name", inputDir),
    TEXT_OPTION("-g", "output directory name", outputDir),
    FLAG_OPTION("-r", getRepeat, 1),
    FLAG_OPTION("-b", forceBackout, 1),
    NUMBER_OPTION("-l", "messae length for writing", msgLength),
    NONZERO_OPTION("-n", "messae count for writing or reading", msgCount, 1),
    NUMBER_OPTION("-i", "interval(ms) for writing or reading", intervalMs),
    NUMBER_OPTION("-sz", "max message size for reading", maxMsgSize),
    {"-ds", "max message display size", opt_display_size},
    DISPLAY_OPTION("-br", browseMode, 1),
    DISPLAY_OPTION("-brv", browseMode, 2),
    DISPLAY_OPTION("-dp", dumpMode, 1),
    DISPLAY_OPTION("-dpv", dumpMode, 2),
    FLAG_OPTION("-raw", outputStyle, 1),
    FLAG_OPTION("-hex", outputStyle, 2),
    {"-s", "MQI name", opt_stop_before},
    TEXT_OPTION("-set", "MQSET parameters", setSpec),
    TEXT_OPTION("-inq", "MQINQ parameters", inqSpec),
    TEXT_OPTION("-smp", "MQSETMP parameters", setMpSpec),
    NAME_OPTION("-p", "process name", processName, MQ_PROCESS_NAME_LENGTH,
                "ObjectName is too long - MQ_PROCESS_NAME_LENGTH is %d(-p)\n"),
    NAME_OPTION("-nl", "name list", namelistName, MQ_NAMELIST_NAME_LENGTH,
                "ObjectName is too long - MQ_NAMELIST_NAME_LENGTH is %d(-nl)\n"),
    TEXT_OPTION("-pcf", "pcf format file name", pcfFile),
    {"-ss", nullptr, [](ParseState *st, const char *) { st->current = st->secondary; return (int)OPT_OK; }},
    {"-sp", nullptr, [](ParseState *st, const char *) { st->current = st->primary; return (int)OPT_OK; }},
    {"-mc", nullptr, opt_match_correl_id},
    FLAG_OPTION("-im", inheritMd, 1),
    NONZERO_OPTION("-as", "segmentation size", segmentSize, 1),
    TEXT_OPTION("-dl", "delimiter for logical messages", delimiter),
    NONZERO_OPTION("-nt", "number of threads", threadCount, INT32_MIN),
    NONZERO_OPTION("-ni", "number of threads that call MQCONN/MQDISC internally", connThreadCount,
                   INT32_MIN),
    FLAG_OPTION("-tr", apiTrace, 1),
    TEXT_OPTION("-sf", "synchronization start file name", syncStartFile),
    NONZERO_OPTION("-c", "connection loop count", connLoopCount, INT32_MIN),
    FLAG_OPTION("-sd", skipDisc, 1),
    NUMBER_OPTION("-wp", "wait time(ms) to next processing", waitMs),
    FLAG_OPTION("-ca", continueOnFail, 1),
    FLAG_OPTION("-ac", appendCounter, 1),
    NONZERO_OPTION("-cr", "The number of connection retry", connRetry, INT32_MIN),
    FLAG_OPTION("-y", yieldAfterCall, 1),
    FLAG_OPTION("-nm", interactive, 0),
    TEXT_OPTION("-ext", "File Extention", fileExtension),
    FLAG_OPTION("-rh", removeRfh, 1),
    FLAG_OPTION("-ff", flushEach, 1),
    {"-gt", nullptr, opt_nsk_only},
    {"-gti", nullptr, opt_nsk_only},
    {"-v", nullptr, opt_version},
    {nullptr, nullptr, nullptr},
};
