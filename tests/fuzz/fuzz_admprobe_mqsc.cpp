// Fuzz target: admprobe's MQSC file reader over the input as file content. Every command it
// returns must be within the length limit and hold no line end; the reader must end (0) or
// refuse an over-long command (-1).
#include "admprobe/exec/cmd_execute.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return -1;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (size == 0 || file == nullptr) {
        if (file != nullptr)
            fclose(file);
        return 0;
    }
    AppParam rec{};
    app_param_init(&rec);
    std::string command;
    int got;
    while ((got = mqsc_next_command(file, &rec, &command)) == 1) {
        if (command.size() > MQSC_COMMAND_MAX)
            __builtin_trap();
        // Lines are joined, never carried over with their line ends.
        if (command.find('\n') != std::string::npos)
            __builtin_trap();
    }
    if (got != 0 && got != -1)
        __builtin_trap();
    fclose(file);
    fflush(stdout);
    return 0;
}
