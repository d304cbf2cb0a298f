// Parameter blocks filled by GetArgParam from a command line given as words, for tests that
// need blocks as the parser makes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "msgprobe/params/getargparam.h"

struct ParsedBlocks {
    std::vector<std::string> words;  // "msgprobe" and the arguments; the blocks point into them
    std::vector<char *> argv;
    ArgParam primary;
    ArgParam secondary;
    PairedModeFunction paired = nullptr;
    ParseResult result{};
};

// Parses "msgprobe" followed by words on fresh blocks (parser output is swallowed). The
// record lives on the heap so the texts in the blocks stay valid while it lives.
inline std::unique_ptr<ParsedBlocks> parse_blocks(const std::vector<std::string> &words)
{
    auto run = std::make_unique<ParsedBlocks>();
    run->words.push_back("msgprobe");
    run->words.insert(run->words.end(), words.begin(), words.end());
    for (std::string &w : run->words)
        run->argv.push_back(w.data());
    run->argv.push_back(nullptr);
    run->primary = ARGPARAM_TEMPLATE;
    run->secondary = ARGPARAM_TEMPLATE;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run->result = GetArgParam(static_cast<int>(run->words.size()), run->argv.data(),
                              &run->primary, &run->secondary, &run->paired);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return run;
}
