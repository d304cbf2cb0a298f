// Names and files for saved messages: the file name made from a message's put date and time,
// the exclusive creation of a free path in the output directory, and the y/n question asked
// before an existing file or directory is used.
#include "msgprobe/receive/save_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "common/console.h"

namespace {

// Most characters of the line after the answer that are read and thrown away.
enum { ANSWER_LINE_MAX = 256 };

// Reads count characters of field as a decimal number; a character that is not a digit counts
// as 0.
int field_number(const MQCHAR *field, int count)
{
    int value = 0;
    for (int i = 0; i < count; i++) {
        char c = field[i];
        value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return value;
}

// Returns c when it is a digit, else '0'.
char digit_or_zero(char c)
{
    return c >= '0' && c <= '9' ? c : '0';
}

// Reads one byte of standard input into *c. Returns 1, or 0 at the end of input or an error.
int read_byte(char *c)
{
    for (;;) {
        ssize_t got = read(STDIN_FILENO, c, 1);
        if (got == 1)
            return 1;
        if (got < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

} // namespace

void mkFileName(const MQMD *md, char *name)
{
    struct tm at {};
    at.tm_year = field_number(md->PutDate, 4) - 1900;
    at.tm_mon = field_number(md->PutDate + 4, 2) - 1;
    at.tm_mday = field_number(md->PutDate + 6, 2);
    at.tm_hour = field_number(md->PutTime, 2) + 9;
    at.tm_min = field_number(md->PutTime + 2, 2);
    at.tm_sec = field_number(md->PutTime + 4, 2);
    // Calendar arithmetic without any time zone: the offset is fixed, so the name must not
    // move with the zone or its daylight-saving rules.
    time_t instant = timegm(&at);
    struct tm norm {};
    std::size_t len = 0;
    if (gmtime_r(&instant, &norm) != nullptr)
        len = std::strftime(name, MKFILENAME_SIZE - 3, "%Y%m%d_%H%M%S_", &norm);
    if (len == 0)
        len = static_cast<std::size_t>(std::snprintf(
            name, MKFILENAME_SIZE - 3, "%04d%02d%02d_%02d%02d%02d_", at.tm_year + 1900,
            at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min, at.tm_sec));
    if (len > MKFILENAME_SIZE - 3)
        len = MKFILENAME_SIZE - 3;
    name[len] = digit_or_zero(md->PutTime[6]);
    name[len + 1] = digit_or_zero(md->PutTime[7]);
    name[len + 2] = '\0';
}

int create_free_file(const char *dir, const char *name, const char *ext, std::string *path,
                     FILE **file)
{
    const std::string base = std::string(dir) + "/" + name;
    *file = nullptr;
    for (int n = 0;; n++) {
        *path = base;
        if (n > 0)
            path->append("_").append(std::to_string(n));
        if (ext != nullptr)
            path->append(".").append(ext);
        // "x": created exclusively, never opened when anything (a dangling link too) is there.
        *file = std::fopen(path->c_str(), "wbx");
        if (*file != nullptr)
            return 0;
        if (errno != EEXIST || n == INT_MAX)
            return 1;
    }
}

int ask_yes_no(const ArgParam *block, const char *question)
{
    printf_t(block, "%s", question);
    std::fflush(stdout);
    std::fflush(stderr);
    char answer = 0;
    if (!read_byte(&answer))
        return 0;
    char c = answer;
    for (int i = 0; c != '\n' && i < ANSWER_LINE_MAX; i++)
        if (!read_byte(&c))
            break;
    return answer == 'Y' || answer == 'y';
}
