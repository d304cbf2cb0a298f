// Shared pieces of the file and directory end-to-end tests.
#include "tests/e2e/msgprobe_files/files_support.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

// Runs msgprobe in a work directory below the queue manager's home and handles the files and
// messages the tests compare. SetUp creates that directory after the base fixture is ready, and
// run makes it the current directory. Both put_at and drain_hex go through run, one to put a
// message with a chosen date and time, the other to get a queue's contents as masked text. The
// remaining helpers write, read and list files and build expected strings.
std::string mask_files(const std::string &text)
{
    // A name such as 12345678_123456_12 becomes <NAME>.
    return mask_regex(mask_putget(text), R"(\d{8}_\d{6}_\d{2})", "<NAME>");
}

std::string stamped(int n, const std::string &rest)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": " + rest + "\n";
}

void FilesTest::SetUp()
{
    PutGetTest::SetUp();
    // A fatal failure in the base SetUp returns only from that method, so without this check the
    // directory would be made under a home that may not exist.
    if (HasFatalFailure())
        return;
    work = qm.home() + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
}

RunResult FilesTest::run(const std::vector<std::string> &args, const std::string &input,
                         const std::vector<std::string> &env)
{
    return run_tool("msgprobe", args, {.env = env, .input = input, .cwd = work});
}

void FilesTest::put_at(const std::string &queue, const std::string &text, const std::string &date,
                       const std::string &time)
{
    // Both options are needed: the queue must be opened for setting all context before a put may
    // supply its own date and time.
    RunResult r = run({"-qm", "QM1", "-q", queue, "-m", text, "-pd", date, "-pt", time,
                       "MQPMO_SET_ALL_CONTEXT", "MQOO_SET_ALL_CONTEXT"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

std::string FilesTest::drain_hex(const std::string &queue)
{
    RunResult r = run({"-qm", "QM1", "-q", queue, "-r", "-hex", "-ds", "all", "MQMD_VERSION_2"});
    std::string out = mask_files(r.out);
    size_t end = out.find(ELAPSED);
    // Without an elapsed-time line the whole output is returned, so a failed comparison shows what
    // was printed.
    return end == std::string::npos ? out : out.substr(0, end);
}

bool write_file(const std::string &path, const std::string &content)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
    return static_cast<bool>(f);
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // Keeps a file that cannot be opened apart from an empty one, which gives "".
    if (!f)
        return "<missing>";
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<std::string> stream_order(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    // A directory that cannot be opened gives the same empty list as one without entries.
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    return names;
}

std::vector<std::string> list_dir(const std::string &dir)
{
    std::vector<std::string> names = stream_order(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string hex(const std::string &text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    // Reading bytes as unsigned keeps c >> 4 within 0 to 15 for values above 127. The letter A,
    // 0x41, adds "41"; empty text gives just "0x".
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
