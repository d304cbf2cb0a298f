// Shared pieces of the file and directory end-to-end tests: a queue manager with the test
// queues and a working directory for the files, msgprobe run in that directory with an
// optional standard input and environment, and small file helpers.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/msgprobe_putget/putget_support.h"

// The masked output of msgprobe plus directory-file names made from unknown put times
// ("yyyymmdd_hhmmss_cc") shown as "<NAME>".
std::string mask_files(const std::string &text);

// A line "[TIMESTAMP] n: " + rest + newline.
std::string stamped(int n, const std::string &rest);

class FilesTest : public PutGetTest {
protected:
    void SetUp() override;

    // Runs msgprobe in the working directory, in the C locale, with input on standard input
    // and env added to the environment.
    RunResult run(const std::vector<std::string> &args, const std::string &input = "",
                  const std::vector<std::string> &env = {});
    // Puts text to queue with a fixed PutDate and PutTime (set-all context).
    void put_at(const std::string &queue, const std::string &text, const std::string &date,
                const std::string &time);
    // Every message of queue got with -r -hex -ds all: the masked get lines only.
    std::string drain_hex(const std::string &queue);

    // A path inside the working directory.
    std::string at(const std::string &relative) const { return work + "/" + relative; }

    std::string work;  // the working directory of the runs
};

// Writes content to path (created or replaced). Returns true on success.
bool write_file(const std::string &path, const std::string &content);
// The content of path ("<missing>" when it cannot be read).
std::string read_file(const std::string &path);
// The entry names of dir without "." and "..", sorted.
std::vector<std::string> list_dir(const std::string &dir);
// The entry names of dir without "." and "..", in the order the directory stream lists them.
std::vector<std::string> stream_order(const std::string &dir);
// The bytes of text as "0x" and upper-case hex digits (as -hex shows them).
std::string hex(const std::string &text);
