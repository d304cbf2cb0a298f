// Runs GetArgParam over a word list on a fresh `app` for the admprobe tests.
#pragma once

#include <string>
#include <vector>

#include "admprobe/front/app_param.h"
#include "admprobe/front/getargparam.h"

// Parses "admprobe" + words into app (face chosen by name). Returns GetArgParam's result.
// The words live in a static store so that app's pointers stay valid until the next call.
inline int parse_words(const std::vector<std::string>& words, const char* name = "admprobe")
{
    static std::vector<std::string> store;
    static std::vector<char*> argv;
    store = words;
    store.insert(store.begin(), name);
    argv.clear();
    for (std::string& w : store)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    app_param_init(&app);
    cmd = invoked_name(name);
    return GetArgParam(static_cast<int>(store.size()), argv.data());
}
