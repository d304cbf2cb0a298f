// The physical reference of a request/response protocol: 1 KB sent and echoed back over a
// Unix stream socket and over TCP loopback, the client and an echo thread in one process; and
// the reference of a large message: 1 MB sent over a Unix stream socket and read whole by the
// other thread, which answers with 16 bytes (what a synchronous 1 MB put or get must move).
#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

static const size_t RT_SIZE = 1024;

// Reads or writes exactly len bytes. Returns 0, or -1 on an error or end of stream.
static int rt_full(int fd, uint8_t* buf, size_t len, bool writing)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = writing ? write(fd, buf + done, len - done) : read(fd, buf + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Echoes RT_SIZE-byte requests until the peer closes; then closes its end.
static void rt_echo(int fd)
{
    uint8_t buf[RT_SIZE];
    while (rt_full(fd, buf, sizeof buf, false) == 0 && rt_full(fd, buf, sizeof buf, true) == 0) {
    }
    close(fd);
}

// Runs the timed loop over a connected pair: the echo side in its own thread.
static void rt_loop(benchmark::State& state, int clientFd, int serverFd)
{
    std::thread echo(rt_echo, serverFd);
    uint8_t buf[RT_SIZE];
    memset(buf, 'x', sizeof buf);
    for (auto _ : state) {
        if (rt_full(clientFd, buf, sizeof buf, true) != 0 || rt_full(clientFd, buf, sizeof buf, false) != 0) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    close(clientFd);
    echo.join();
    state.SetItemsProcessed(state.iterations());
}

static void BM_unix_roundtrip_1k(benchmark::State& state)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
        state.SkipWithError(strerror(errno));
        return;
    }
    rt_loop(state, sv[0], sv[1]);
}

// Makes a connected TCP loopback pair with Nagle's delay off. Returns 0, or an errno.
static int rt_tcp_pair(int* clientFd, int* serverFd)
{
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    if (lfd < 0)
        return errno;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof addr;
    int err = 0;
    int cfd = -1, sfd = -1;
    if (bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(lfd, 1) != 0 ||
        getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0)
        err = errno;
    if (err == 0 && (cfd = socket(AF_INET, SOCK_STREAM, 0)) < 0)
        err = errno;
    if (err == 0 && connect(cfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        err = errno;
    if (err == 0 && (sfd = accept(lfd, nullptr, nullptr)) < 0)
        err = errno;
    close(lfd);
    if (err != 0) {
        if (cfd >= 0)
            close(cfd);
        return err;
    }
    int one = 1;
    setsockopt(cfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(sfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *clientFd = cfd;
    *serverFd = sfd;
    return 0;
}

static void BM_tcp_roundtrip_1k(benchmark::State& state)
{
    int cfd = -1, sfd = -1;
    int err = rt_tcp_pair(&cfd, &sfd);
    if (err != 0) {
        state.SkipWithError(strerror(err));
        return;
    }
    rt_loop(state, cfd, sfd);
}

static const size_t COPY_SIZE = 1024 * 1024;
static const size_t COPY_ACK = 16;

// Reads COPY_SIZE-byte messages and answers each with COPY_ACK bytes until the peer closes.
static void copy_sink(int fd)
{
    std::vector<uint8_t> buf(COPY_SIZE);
    uint8_t ack[COPY_ACK] = {0};
    while (rt_full(fd, buf.data(), buf.size(), false) == 0 && rt_full(fd, ack, sizeof ack, true) == 0) {
    }
    close(fd);
}

static void BM_unix_copy_1m(benchmark::State& state)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
        state.SkipWithError(strerror(errno));
        return;
    }
    std::thread sink(copy_sink, sv[1]);
    std::vector<uint8_t> buf(COPY_SIZE, 'x');
    uint8_t ack[COPY_ACK];
    for (auto _ : state) {
        if (rt_full(sv[0], buf.data(), buf.size(), true) != 0 || rt_full(sv[0], ack, sizeof ack, false) != 0) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    close(sv[0]);
    sink.join();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_unix_roundtrip_1k)->UseRealTime();
BENCHMARK(BM_unix_copy_1m)->UseRealTime();
BENCHMARK(BM_tcp_roundtrip_1k)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    return bench_run_and_report();
}
