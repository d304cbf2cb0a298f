// Fuzz target: admprobe's command-line reader (GetArgParam) over an argument vector built from
// the input, split at NUL and newline bytes into at most 64 arguments behind the program name;
// the first byte chooses the face (admprobe or admprobec). The reader must return 1, 0 or -1,
// keep the selection list within its buffer, and leave every value within its option's limit.
#include "admprobe/front/getargparam.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
    if (size == 0 || size > 8192)
        return -1;
    std::vector<std::string> words;
    words.emplace_back((data[0] & 1) ? "admprobe" : "admprobec");
    std::string cur;
    for (size_t i = 1; i < size && words.size() < FZ_MAX_ARGS; ++i) {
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

    app_param_init(&app);
    cmd = invoked_name(argv[0]);
    const int r = GetArgParam(static_cast<int>(words.size()), argv.data());
    if (r < -1 || r > 1)
        __builtin_trap();
    if (strnlen(app.selectList, SELECT_LIST_SIZE) >= SELECT_LIST_SIZE)
        __builtin_trap();
    for (const OptEntry* row = opt_tbl; row->option != nullptr; row++) {
        const char* value = app.*(row->field);
        if (value != nullptr && std::strlen(value) > static_cast<size_t>(row->maxLength))
            __builtin_trap();
    }
    fflush(stdout);
    return 0;
}
