// admprobe's command line parser: the arguments are read left to right into `app`, then the
// checks that span options run in a fixed order, the first failure ending them.
#include "admprobe/front/getargparam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cmqc.h>

#include "admprobe/front/usage.h"

// Turns argv into the global record in one left-to-right pass, then validates the result as a
// whole. Dashed arguments are resolved through the option table, other arguments through the
// command table of the invoked name, the word table and finally the selection list. Option values
// stay raw argv pointers, and a null pointer doubles as the not-given mark on which duplicate
// detection and the later checks depend. Numbers are converted only after the pass, so a malformed
// command line is reported before a value out of range.
const OptEntry opt_tbl[] = {
    {"-qm", 48, &AppParam::qmName},
    {"-cl", 48, &AppParam::clusterName},
    {"-q", 48, &AppParam::qName},
    {"-c", 20, &AppParam::channelName},
    {"-ln", 48, &AppParam::listenerName},
    {"-cn", 264, &AppParam::connName},
    {"-g", 48, &AppParam::clusQmgrName},
    {"-rm", 48, &AppParam::remoteQmgr},
    {"-f", 512, &AppParam::mqscFile},
    {"-s", 2048, &AppParam::mqscText},
    {"-x", 264, &AppParam::connection},
    {"-ch", 20, &AppParam::clientChannel},
    {"-l", 5, &AppParam::pingLenText},
    {"-n", 9, &AppParam::seqNoText},
    {"-ap", 28, &AppParam::applTag},
    {"-rc", 10, &AppParam::repeatText},
    {"-i", 10, &AppParam::intervalText},
    {"-wi", 4, &AppParam::waitText},
    {"-cu", 1024, &AppParam::userId},
    {"-cp", 256, &AppParam::password},
    {"-la", 48, &AppParam::localAddress},
    {"-lb", 64, &AppParam::certLabel},
    {"-cs", 32, &AppParam::cipherSpec},
    {"-er", 1024, &AppParam::peerName},
    {"-kr", 256, &AppParam::keyRepository},
    {nullptr, 0, nullptr},
};

// Each word has a bit of its own, so repeating a word changes nothing and the order of words on
// the command line is not kept.
const WordEntry word_tbl[] = {
    {"saved", WORD_SAVED},     {"enable", WORD_ENABLE}, {"disable", WORD_DISABLE},
    {"all", WORD_ALL},         {"commit", WORD_COMMIT}, {"backout", WORD_BACKOUT},
    {"force", WORD_FORCE},     {"term", WORD_TERM},     {"inact", WORD_INACT},
    {"conn", WORD_CONN},       {"handle", WORD_HANDLE}, {nullptr, 0},
};

static const OptEntry* find_option(const char* text)
{
    // The whole text must match, so the row order is free: "-c" cannot be taken for "-cl" or
    // "-cn".
    for (const OptEntry* row = opt_tbl; row->option != nullptr; row++)
        if (std::strcmp(row->option, text) == 0)
            return row;
    return nullptr;
}

static const CmdEntry* find_command(const CmdEntry* table, const char* word)
{
    for (const CmdEntry* row = table; row->word != nullptr; row++)
        if (std::strcmp(row->word, word) == 0)
            return row;
    return nullptr;
}

static const CmdEntry* find_command_type(const CmdEntry* table, int type)
{
    for (const CmdEntry* row = table; row->word != nullptr; row++)
        if (row->type == type)
            return row;
    return nullptr;
}

static const WordEntry* find_word(const char* word)
{
    for (const WordEntry* row = word_tbl; row->word != nullptr; row++)
        if (std::strcmp(row->word, word) == 0)
            return row;
    return nullptr;
}

// Appends word and ":" to the selection list when both fit; a word that does not fit is
// dropped.
static void add_selection(AppParam* rec, const char* word)
{
    const size_t used = std::strlen(rec->selectList);
    const size_t len = std::strlen(word);
    // Room is needed for the colon and the terminating null. With only the initial ":" used is 1,
    // so len + 1 < 255 admits words up to 253 characters, which fill exactly 1 + 253 + 1 + 1 = 256
    // bytes.
    if (len + 1 < SELECT_LIST_SIZE - used) {
        std::memcpy(rec->selectList + used, word, len);
        // The list keeps a colon at both ends, as in ":a:b:", so every stored word stands between
        // two colons.
        rec->selectList[used + len] = ':';
        rec->selectList[used + len + 1] = '\0';
    }
}

// Exactly one of the two bits of flags is set.
static int one_of(int flags, int a, int b)
{
    // Both tests are reduced to 0 or 1 before they are compared, so giving both words fails just
    // as giving neither does.
    return ((flags & a) != 0) != ((flags & b) != 0);
}

// The checks after the loop. Returns 0, or -1 after printing the first failure.
static int check_params(AppParam* rec)
{
    if (rec->pingLenText != nullptr) {
        rec->pingLen = std::atoi(rec->pingLenText);
        // Text that does not start with a number becomes 0 in atoi and is caught by the lower
        // bound.
        if (rec->pingLen < 16 || rec->pingLen > 32768) {
            std::fprintf(stderr,
                         "The specified Data Length \"%s\" is not a valid value (16 to 32768).\n",
                         rec->pingLenText);
            return -1;
        }
    }
    if (rec->seqNoText != nullptr) {
        rec->seqNo = std::atoi(rec->seqNoText);
        // The option table limits the text to 9 characters, so the conversion cannot overflow an
        // int.
        if (rec->seqNo < 1 || rec->seqNo > 999999999) {
            std::fprintf(stderr,
                         "The specified Sequence Number \"%s\" is not a valid value (1 to "
                         "999999999).\n",
                         rec->seqNoText);
            return -1;
        }
    }
    // The client channel is used only together with a connection name, so on its own it would have
    // no effect on the connect.
    if (rec->clientChannel != nullptr && rec->connection == nullptr) {
        std::fputs("Missing client connection parameter(\"-x\").\n", stderr);
        return -1;
    }
    if (rec->qmName == nullptr) {
        std::fputs("Queue manager name(\"-qm\") is required.\n", stderr);
        return -1;
    }
    if (rec->repeatText != nullptr) {
        rec->repeatCount = std::atoi(rec->repeatText);
        // A count of 0 must stay reserved for "not given", because the interval step below tests
        // for it. Text without a leading number also gives 0 and is refused here.
        if (rec->repeatCount == 0) {
            std::fprintf(stderr, "Invalid number was specified(-rc) \"%s\"\n", rec->repeatText);
            return -1;
        }
    }
    if (rec->intervalText != nullptr) {
        rec->interval = std::atof(rec->intervalText);
        if (rec->interval > 2147483647.0) {
            std::fputs("Invalid number was specified(-i). Max value is 2,147,483,647\n", stderr);
            return -1;
        }
        // An interval without a count means endless runs: "-i 5" alone sets -1, while "-i 5 -rc 3"
        // keeps 3. This needs the count to be converted first.
        if (rec->repeatCount == 0)
            rec->repeatCount = -1;
    }
    if (rec->waitText != nullptr)
        rec->waitSecs = std::atoi(rec->waitText);
    if (rec->userId != nullptr) {
        // The structure receives pointers into argv and explicit lengths, not copies, so the
        // argument text must stay unchanged until the connect is done.
        rec->csp.CSPUserIdPtr = const_cast<char*>(rec->userId);
        rec->csp.CSPUserIdLength = static_cast<MQLONG>(std::strlen(rec->userId));
        rec->csp.AuthenticationType = MQCSP_AUTH_USER_ID_AND_PWD;
    }
    if (rec->password != nullptr) {
        rec->csp.CSPPasswordPtr = const_cast<char*>(rec->password);
        rec->csp.CSPPasswordLength = static_cast<MQLONG>(std::strlen(rec->password));
    }
    const int flags = rec->wordFlags;
    switch (rec->cmdType) {
    case CMD_PING:
    case CMD_RST:
    case CMD_RSLV:
    case CMD_STA:
    case CMD_STP:
        if (rec->channelName == nullptr) {
            std::fputs("Channel name(\"-c\") is required.\n", stderr);
            return -1;
        }
        if (rec->cmdType == CMD_RSLV && !one_of(flags, WORD_COMMIT, WORD_BACKOUT)) {
            std::fputs("\"commit\" or \"backout\" parameter is required.\n", stderr);
            return -1;
        }
        break;
    case CMD_PUT:
    case CMD_GET:
        if (!one_of(flags, WORD_ENABLE, WORD_DISABLE)) {
            std::fputs("\"enable\" or \"disable\" parameter is required.\n", stderr);
            return -1;
        }
        // Put and get need a queue name as well, so they share the check of the clear command.
        [[fallthrough]];
    case CMD_CLR:
        if (rec->qName == nullptr) {
            std::fputs("Queue name(\"-q\") is required.\n", stderr);
            return -1;
        }
        break;
    case CMD_STALSN:
    case CMD_STPLSN:
        if (rec->listenerName == nullptr) {
            std::fputs("Listener name parameter(\"-ln\") is required.\n", stderr);
            return -1;
        }
        break;
    case CMD_MQSC:
        // Equal null tests mean that both or neither were given; exactly one source of MQSC text
        // is accepted.
        if ((rec->mqscFile == nullptr) == (rec->mqscText == nullptr)) {
            std::fputs("MqscFile(\"-f\") or Mqcmd(\"-s\") is required.\n", stderr);
            return -1;
        }
        break;
    case CMD_NONE:
        std::fputs("No command specified.\n", stderr);
        return -1;
    default:
        // The remaining command types have no mandatory option besides the queue manager name
        // checked above.
        break;
    }
    return 0;
}

int GetArgParam(int argc, char** argv)
{
    AppParam* rec = &app;
    // The table is chosen by the invoked name, so cmd must be set before this call.
    const CmdEntry* commands = face_cmd_table(cmd);
    const char* usage = nullptr;
    int result = 0;

    for (int i = 1; i < argc && result == 0; i++) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            if (std::strcmp(arg, "-v") == 0) {
                rec->versionShown = 1;
                // The version type overrides a command word read earlier and keeps the usage block
                // at the end from printing a second text.
                rec->cmdType = CMD_VERSION;
                print_full_usage(cmd);
                print_version();
                result = 1;
                break;
            }
            // Options without a value are handled before the missing-value test, so they may stand
            // last on the command line.
            if (std::strcmp(arg, "-t") == 0) {
                rec->showTime = 1;
                continue;
            }
            if (std::strcmp(arg, "-ff") == 0) {
                rec->flushEach = 1;
                continue;
            }
            // This comes before the table lookup, so an unknown option in last place is reported
            // as lacking its value.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "The parameter value of \"%s\" is missing.\n", arg);
                result = -1;
                break;
            }
            const OptEntry* row = find_option(arg);
            if (row == nullptr) {
                std::fprintf(stderr, "unknown parameter.: \"%s\"\n", arg);
                result = -1;
                break;
            }
            const char* value = argv[i + 1];
            // A field already filled means the option was given before; the first value is kept
            // and parsing ends.
            if (rec->*(row->field) != nullptr) {
                std::fprintf(stderr, "parameter duplicate or length error.: \"%s\"\n", arg);
                result = -1;
                break;
            }
            if (std::strlen(value) > static_cast<size_t>(row->maxLength)) {
                std::fprintf(stderr, "parameter duplicate or length error.: \"%s\"\n", value);
                result = -1;
                break;
            }
            rec->*(row->field) = value;
            // The value is skipped unseen by the loop, which lets it start with a dash, as in "-rc
            // -1".
            i++;
            continue;
        }
        // Only the first match sets the command. A later command word is treated like any other
        // word, and an unmatched word before the command still reaches the tables below.
        if (rec->cmdType == CMD_NONE) {
            const CmdEntry* row = find_command(commands, arg);
            if (row != nullptr) {
                rec->cmdType = row->type;
                usage = row->usage;
                continue;
            }
        }
        const WordEntry* word = find_word(arg);
        if (word != nullptr) {
            rec->wordFlags |= word->bit;
            continue;
        }
        add_selection(rec, arg);
    }

    if (argc <= 1)
        result = 1;
    else if (result == 0 && rec->cmdType != CMD_NONE && argc == 2)
        result = 1;

    // Skipped when usage or version text is due, since those need no complete parameter set.
    if (result == 0 && check_params(rec) != 0)
        result = -1;

    if (result == 1 && rec->cmdType != CMD_VERSION) {
        if (usage == nullptr && rec->cmdType != CMD_NONE) {
            const CmdEntry* row = find_command_type(commands, rec->cmdType);
            usage = row != nullptr ? row->usage : nullptr;
        }
        if (usage != nullptr)
            std::fputs(usage, stdout);
        else
            print_full_usage(cmd);
    }
    return result;
}
