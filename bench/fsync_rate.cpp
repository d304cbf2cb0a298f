// The machine's durable-write limit: a loop of 4 KB write followed by fsync, appended to one
// file in the directory given (the queue manager's file system in bench/run.sh).
//   bench_fsync [--dir=DIRECTORY] [Google Benchmark flags]
#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

static std::string fs_dir = ".";

// The file wraps to its start after this many bytes so that a long run stays small.
static const off_t FS_WRAP = 16 * 1024 * 1024;

static void BM_fsync_4k(benchmark::State& state)
{
    std::string path = fs_dir + "/fsync_rate.dat";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        state.SkipWithError(strerror(errno));
        return;
    }
    char block[4096];
    memset(block, 'f', sizeof block);
    off_t offset = 0;
    for (auto _ : state) {
        if (pwrite(fd, block, sizeof block, offset) != static_cast<ssize_t>(sizeof block) || fsync(fd) != 0) {
            state.SkipWithError(strerror(errno));
            break;
        }
        offset += sizeof block;
        if (offset >= FS_WRAP)
            offset = 0;
    }
    close(fd);
    unlink(path.c_str());
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_fsync_4k)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--dir=", 6) == 0 && argv[i][6] != '\0') {
            fs_dir = argv[i] + 6;
        } else {
            fprintf(stderr, "bench_fsync: unknown argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    return bench_run_and_report();
}
