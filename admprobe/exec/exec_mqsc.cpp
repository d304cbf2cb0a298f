// The MQSC runner of admprobe: one command from -s, or every command of an MQSC file with its
// comment lines, continuation lines and trim rules, each sent as an escape command.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "admprobe/exec/cmd_execute.h"
#include "common/console.h"
#include "common/src_name.h"

// Removes trailing blanks, tabs, ';' and '+' from text. Returns 1 when a '+' was among them
// (the command goes on in the next line), else 0.
static int trim_command_end(std::string* text)
{
    int continues = 0;
    while (!text->empty()) {
        const char c = text->back();
        if (c != ' ' && c != '\t' && c != ';' && c != '+')
            break;
        if (c == '+')
            continues = 1;
        text->pop_back();
    }
    return continues;
}

// Sends text as command number *number through CmdExecute on copy. Returns its result.
static int run_command(MQLONG* handles, AppParam* copy, int* number, const std::string& text)
{
    (*number)++;
    print_time_stamp(copy);
    std::printf("\nMQSC Command [%d] : %s\n\n", *number, text.c_str());
    copy->mqscText = text.c_str();
    const int result = CmdExecute(handles, copy);
    copy->mqscText = nullptr;
    return result;
}

int mqsc_next_command(FILE* file, const AppParam* rec, std::string* command)
{
    int accumulating = 0;
    command->clear();
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t got;
    int result = 0;
    // Whole lines, however long: a long line is one line, never several commands.
    errno = 0;
    while ((got = getline(&line, &capacity, file)) != -1) {
        std::string text(line, std::strlen(line));
        if (!text.empty() && text[0] == '*')
            continue;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        text.erase(0, start);
        const int continues = trim_command_end(&text);
        const size_t wanted = accumulating ? command->size() + 1 + text.size() : text.size();
        if (wanted > MQSC_COMMAND_MAX) {
            print_time_stamp(rec);
            std::printf("MQSC File Read Error : Command longer than %d characters.\n\n",
                        MQSC_COMMAND_MAX);
            result = -1;
            break;
        }
        if (accumulating) {
            *command += ' ';
            *command += text;
        } else {
            *command = text;
            accumulating = continues;
        }
        if (!continues) {
            result = 1;
            break;
        }
        errno = 0;
    }
    if (got == -1 && errno == ENOMEM) {
        // A line that does not fit in memory ends the reading; what was sent stays done.
        print_time_stamp(rec);
        std::puts("MQSC File Read Error : Memory Allocation Fail.");
        std::fflush(stdout);
        printf_d(SRC_NAME, __LINE__, ENOMEM, "realloc() failed. size=%d\n",
                 static_cast<int>(capacity));
        result = -1;
    }
    std::free(line);
    if (result != 1)
        command->clear(); // a command whose last line asked for more is dropped
    return result;
}

// Reads and runs the commands of file. Returns the last command's result, or -1 when reading
// stopped early.
static int run_file(MQLONG* handles, AppParam* copy, FILE* file)
{
    int result = 0;
    int number = 0;
    std::string command;
    int got;
    while ((got = mqsc_next_command(file, copy, &command)) == 1)
        result = run_command(handles, copy, &number, command);
    return got < 0 ? -1 : result;
}

int ExecMQSC(MQLONG* handles, AppParam* rec)
{
    AppParam copy = *rec;
    int result = 0;
    if (copy.mqscText != nullptr) {
        result = CmdExecute(handles, &copy);
    } else {
        const char* name = copy.mqscFile != nullptr ? copy.mqscFile : "";
        FILE* file = std::fopen(name, "r");
        if (file == nullptr) {
            const int error = errno;
            print_time_stamp(&copy);
            std::printf("MQSC File(%s) Not Found.\n\n", name);
            std::fflush(stdout);
            printf_d(SRC_NAME, __LINE__, error, "fopen() failed. file name=%s\n", name);
            result = -1;
        } else {
            result = run_file(handles, &copy, file);
            std::fclose(file);
        }
    }
    if (result != 0) {
        set_exit_failed();
        return -1;
    }
    return 0;
}
