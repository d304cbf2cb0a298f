// Fuzz target: msgprobe's command-line reader (GetArgParam) over an argument vector built
// from the input: the bytes are split at NUL and newline bytes into at most 64 arguments
// behind the program name. Whatever the arguments, the reader must return one of its result
// codes without reading outside them; its messages go to /dev/null.
#include "msgprobe/params/getargparam.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static const size_t FZ_MAX_ARGS = 64;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return -1;
    // Each argument is its own heap block, so that reading past one is caught.
    std::vector<std::string> words;
    words.emplace_back("msgprobe");
    std::string cur;
    for (size_t i = 0; i < size && words.size() < FZ_MAX_ARGS; ++i) {
        if (data[i] == 0 || data[i] == '\n') {
            words.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    if (!cur.empty() && words.size() < FZ_MAX_ARGS)
        words.push_back(cur);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    static ArgParam primary, secondary;
    primary = ARGPARAM_TEMPLATE;
    secondary = ARGPARAM_TEMPLATE;
    PairedModeFunction paired = nullptr;
    ParseResult r = GetArgParam(static_cast<int>(words.size()), argv.data(), &primary, &secondary, &paired);
    if (r.code < PARSE_USAGE || r.code > PARSE_SINGLE)
        __builtin_trap();
    if ((r.code == PARSE_SINGLE) != (r.mode != nullptr) || (r.code == PARSE_PAIRED) != (paired != nullptr))
        __builtin_trap();
    fflush(stdout);
    return 0;
}
