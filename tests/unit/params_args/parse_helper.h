// Runs GetArgParam over a command line given as words, on fresh blocks, capturing what it
// prints on standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "msgprobe/params/getargparam.h"

struct ParseRun {
    std::vector<std::string> words;  // the arguments after the program name
    std::vector<char *> argv;        // points into words; argv[argc] is null
    ArgParam primary;
    ArgParam secondary;
    PairedModeFunction paired = nullptr;
    ParseResult result{};
    std::string out;
    std::string err;
};

// Parses "msgprobe" followed by words. The run is heap-allocated so that the block texts,
// which point into its argument vector, stay valid as long as it lives.
inline std::unique_ptr<ParseRun> parse_words(const std::vector<std::string> &words)
{
    auto run = std::make_unique<ParseRun>();
    run->words.push_back("msgprobe");
    run->words.insert(run->words.end(), words.begin(), words.end());
    for (std::string &w : run->words)
        run->argv.push_back(w.data());
    run->argv.push_back(nullptr);
    run->primary = ARGPARAM_TEMPLATE;
    run->secondary = ARGPARAM_TEMPLATE;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run->result = GetArgParam((int)run->words.size(), run->argv.data(), &run->primary,
                              &run->secondary, &run->paired);
    run->out = testing::internal::GetCapturedStdout();
    run->err = testing::internal::GetCapturedStderr();
    return run;
}

// The words of a command line written as one string, split at blanks.
inline std::vector<std::string> split_words(const std::string &line)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        if (end > pos)
            words.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

inline std::unique_ptr<ParseRun> parse_line(const std::string &line)
{
    return parse_words(split_words(line));
}

// A text of n copies of c.
inline std::string repeat(size_t n, char c = 'a')
{
    return std::string(n, c);
}
