// The shared-memory rings, both ends of one segment in this process: frames of any size pass
// whole and in order (across the wrap, larger than a ring, while the other side reads), the
// reading end refuses every index a hostile peer can write (and never reads outside the
// ring), an abort wakes a blocked end, and a peer whose socket hangs up ends a wait.
#include "qmgr/wire/shm_ring.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A segment with the server's end (as qmgrd makes it) and the client's (as the library maps it).
struct Pair {
    WireShmEnd server;
    WireShmEnd client;
    int ok = 0;
    explicit Pair(uint32_t ringSize)
    {
        int fd = -1;
        std::string err;
        if (wire_shm_create(ringSize, &server, &fd, &err) != 0)
            return;
        ok = wire_shm_attach(fd, server.ringSize, &client, &err) == 0;
        close(fd);
    }
    ~Pair()
    {
        wire_shm_close(&client);
        wire_shm_close(&server);
    }
    WireShmCtl* ctl() { return static_cast<WireShmCtl*>(client.map); }
};

std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return v;
}

TEST(ShmRing, SegmentIsSealedAndAttachChecksItsSize)
{
    int fd = -1;
    std::string err;
    WireShmEnd server;
    ASSERT_EQ(wire_shm_create(5000, &server, &fd, &err), 0) << err;
    EXPECT_EQ(server.ringSize, 8192u) << "rounded up to a power of two";
    EXPECT_NE(ftruncate(fd, 4096), 0) << "the segment cannot be shrunk under a mapping";
    WireShmEnd client;
    EXPECT_NE(wire_shm_attach(fd, 4096, &client, &err), 0) << "a ring size the segment does not have";
    EXPECT_NE(wire_shm_attach(fd, 12288, &client, &err), 0) << "not a power of two";
    EXPECT_EQ(wire_shm_attach(fd, 8192, &client, &err), 0) << err;
    wire_shm_close(&client);
    close(fd);
    wire_shm_close(&server);
}

TEST(ShmRing, FramesOfEverySizePassWholeWhileTheOtherSideReads)
{
    Pair p(4096);
    ASSERT_TRUE(p.ok);
    // Sizes around the ring's, one well beyond it, and many small ones to go round the wrap.
    const size_t sizes[] = {1, 100, 4095, 4096, 4097, 10000, 300000, 0};
    std::vector<std::vector<uint8_t>> sent;
    for (int round = 0; round < 3; round++)
        for (const size_t* n = sizes; *n != 0; n++)
            sent.push_back(pattern(*n, static_cast<uint8_t>(sent.size())));
    std::thread writer([&] {
        for (const std::vector<uint8_t>& f : sent) {
            WireWriter w;
            wire_begin(&w, 5, 1);
            wire_put_block(&w, f.data(), f.size());
            wire_finish(&w);
            ASSERT_EQ(wire_write_frame(-1, &p.client.stream, &w), WIRE_OK);
        }
    });
    WireInput in;
    in.stream = &p.server.stream;
    for (const std::vector<uint8_t>& f : sent) {
        WireHeader h;
        std::span<const uint8_t> payload;
        ASSERT_EQ(wire_read_frame(&in, &h, &payload), WIRE_OK);
        WireReader r;
        wire_reader_init(&r, payload);
        std::span<const uint8_t> b;
        ASSERT_EQ(wire_get_block(&r, &b, 1u << 20), 0);
        ASSERT_EQ(b.size(), f.size());
        EXPECT_EQ(memcmp(b.data(), f.data(), f.size()), 0);
    }
    writer.join();
}

TEST(ShmRing, ReferencedBlocksAreWrittenInPlace)
{
    Pair p(4096);
    ASSERT_TRUE(p.ok);
    std::vector<uint8_t> big = pattern(50000, 3);
    WireWriter w;
    wire_begin(&w, 7, 9);
    wire_put_i32(&w, 11);
    wire_put_block_ref(&w, big.data(), big.size());
    wire_put_i32(&w, 22);
    wire_finish(&w);
    EXPECT_EQ(wire_frame_size(&w), WIRE_HEADER_SIZE + 4 + 4 + big.size() + 4);
    EXPECT_LT(w.buf.size(), 100u) << "the block was not copied into the frame";
    std::thread writer([&] { EXPECT_EQ(wire_write_frame(-1, &p.client.stream, &w), WIRE_OK); });
    WireInput in;
    in.stream = &p.server.stream;
    WireHeader h;
    std::span<const uint8_t> payload;
    ASSERT_EQ(wire_read_frame(&in, &h, &payload), WIRE_OK);
    writer.join();
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t a = 0, b = 0;
    std::span<const uint8_t> block;
    wire_get_i32(&r, &a);
    wire_get_block(&r, &block, big.size());
    wire_get_i32(&r, &b);
    ASSERT_TRUE(wire_reader_done(&r));
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
    ASSERT_EQ(block.size(), big.size());
    EXPECT_EQ(memcmp(block.data(), big.data(), big.size()), 0);
}

// Every index a peer can write that does not describe bytes it really produced or consumed.
TEST(ShmRing, HostileIndexesEndTheStreamAndNothingIsReadOutsideTheRing)
{
    enum Side { READ_REQUESTS, WRITE_REPLIES };
    const struct {
        const char* name;
        Side side;
        uint64_t produced;       // bytes the client really wrote before (the server read them)
        uint64_t bad;            // the index written over the real one
    } cases[] = {
        {"head one beyond a full ring", READ_REQUESTS, 0, 4097},
        {"head far beyond", READ_REQUESTS, 100, ~0ull / 2},
        {"head behind what was read", READ_REQUESTS, 100, 50},
        {"head wrapped below zero", READ_REQUESTS, 0, ~0ull},
        {"tail ahead of what was written", WRITE_REPLIES, 100, 101},
        {"tail more than a ring behind", WRITE_REPLIES, 5000, 0},
        {nullptr, READ_REQUESTS, 0, 0},
    };
    for (int i = 0; cases[i].name != nullptr; i++) {
        SCOPED_TRACE(cases[i].name);
        Pair p(4096);
        ASSERT_TRUE(p.ok);
        std::vector<uint8_t> buf(8192);
        if (cases[i].side == READ_REQUESTS) {
            std::vector<uint8_t> data = pattern(cases[i].produced, 1);
            if (!data.empty()) {
                ASSERT_EQ(wire_shm_write(&p.client, data), WIRE_OK);
                ASSERT_EQ(wire_shm_read(&p.server, buf.data(), buf.size()), static_cast<long>(data.size()));
            }
            p.ctl()->ring[0].head.store(cases[i].bad);
            errno = 0;
            EXPECT_EQ(wire_shm_read(&p.server, buf.data(), buf.size()), -1);
            EXPECT_EQ(errno, EPROTO);
        } else {
            // The server writes replies the client reads (a ring at a time), then the client
            // lies about how far it has read.
            uint64_t left = cases[i].produced;
            while (left > 0) {
                size_t n = left < 4096 ? static_cast<size_t>(left) : 4096;
                std::vector<uint8_t> data = pattern(n, 2);
                ASSERT_EQ(wire_shm_write(&p.server, data), WIRE_OK);
                ASSERT_EQ(wire_shm_read(&p.client, buf.data(), n), static_cast<long>(n));
                left -= n;
            }
            p.ctl()->ring[1].tail.store(cases[i].bad);
            std::vector<uint8_t> reply = pattern(10, 3);
            EXPECT_EQ(wire_shm_write(&p.server, reply), WIRE_IO_ERROR);
        }
        EXPECT_EQ(p.server.failed, 1);
        // Once failed, the end stays failed even if the index is put right again.
        p.ctl()->ring[0].head.store(p.server.inTail);
        EXPECT_EQ(wire_shm_read(&p.server, buf.data(), buf.size()), -1);
    }
}

// Frames whose header lies about their payload, read through the ring as qmgrd reads them.
TEST(ShmRing, FrameHeadersThatLieAreRefusedBeforeAnythingIsReserved)
{
    const struct {
        const char* name;
        uint32_t magic;
        uint32_t length;
        uint32_t maxPayload;
        int want;
    } cases[] = {
        {"length above the cap", WIRE_MAGIC, 0xFFFFFFFFu, WIRE_MAX_PAYLOAD, WIRE_BAD_FRAME},
        {"length above this reader's limit", WIRE_MAGIC, 70000, 65536, WIRE_BAD_FRAME},
        {"wrong magic", 0x12345678u, 4, WIRE_MAX_PAYLOAD, WIRE_BAD_FRAME},
        {"payload never sent", WIRE_MAGIC, 1000, WIRE_MAX_PAYLOAD, WIRE_IO_ERROR},
        {nullptr, 0, 0, 0, 0},
    };
    for (int i = 0; cases[i].name != nullptr; i++) {
        SCOPED_TRACE(cases[i].name);
        Pair p(4096);
        ASSERT_TRUE(p.ok);
        WireHeader h;
        h.magic = cases[i].magic;
        h.code = 5;
        h.length = cases[i].length;
        ASSERT_EQ(wire_shm_write(&p.client, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&h), sizeof h)),
                  WIRE_OK);
        // The client goes (its abort stands in for the hang-up) after sending the header alone.
        std::thread gone([&] {
            usleep(20000);
            wire_shm_abort(&p.server);
        });
        WireInput in;
        in.stream = &p.server.stream;
        in.maxPayload = cases[i].maxPayload;
        WireHeader got;
        std::span<const uint8_t> payload;
        EXPECT_EQ(wire_read_frame(&in, &got, &payload), cases[i].want);
        EXPECT_LE(in.buf.size(), WIRE_INPUT_KEEP) << "no buffer sized by a refused header";
        gone.join();
    }
}

TEST(ShmRing, AbortWakesABlockedReaderAndWriter)
{
    Pair p(4096);
    ASSERT_TRUE(p.ok);
    p.server.spinMaxNs = p.server.spinNs = 0;  // straight to the futex
    long got = 0;
    std::thread reader([&] {
        uint8_t b[16];
        got = wire_shm_read(&p.server, b, sizeof b);
    });
    usleep(20000);
    wire_shm_abort(&p.server);
    reader.join();
    EXPECT_EQ(got, -1);

    // A writer blocked on a full ring nobody reads.
    Pair q(4096);
    ASSERT_TRUE(q.ok);
    std::vector<uint8_t> data = pattern(3 * 4096, 4);
    int st = WIRE_OK;
    std::thread writer([&] { st = wire_shm_write(&q.server, data); });
    usleep(20000);
    wire_shm_abort(&q.server);
    writer.join();
    EXPECT_EQ(st, WIRE_IO_ERROR);
}

TEST(ShmRing, PeerSocketHangUpEndsAWait)
{
    Pair p(4096);
    ASSERT_TRUE(p.ok);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    p.server.peerFd = sv[0];
    long got = 0;
    int err = 0;
    std::thread reader([&] {
        uint8_t b[16];
        got = wire_shm_read(&p.server, b, sizeof b);
        err = errno;
    });
    usleep(20000);
    close(sv[1]);  // the client process is gone
    reader.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(err, EPIPE);
    close(sv[0]);
}

TEST(ShmRing, DescriptorTravelsWithItsFrame)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WireWriter w;
    wire_begin(&w, 14, 1);
    wire_put_i32(&w, 42);
    ASSERT_EQ(wire_send_with_fd(sv[0], wire_finish(&w), fds[1]), WIRE_OK);
    WireHeader h;
    std::vector<uint8_t> payload;
    int got = -1;
    ASSERT_EQ(wire_recv_frame_with_fd(sv[1], &h, &payload, 64, &got), WIRE_OK);
    ASSERT_GE(got, 0);
    EXPECT_EQ(h.code, 14u);
    EXPECT_EQ(payload.size(), 4u);
    ASSERT_EQ(write(got, "x", 1), 1);  // the passed descriptor is the pipe's writing end
    char c = 0;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'x');
    close(got);
    // A frame announcing more than the reader accepts is refused, descriptor or not.
    wire_begin(&w, 14, 2);
    wire_put_block(&w, std::string(100, 'y').data(), 100);
    ASSERT_EQ(wire_send_with_fd(sv[0], wire_finish(&w), fds[1]), WIRE_OK);
    EXPECT_EQ(wire_recv_frame_with_fd(sv[1], &h, &payload, 64, &got), WIRE_BAD_FRAME);
    EXPECT_EQ(got, -1);
    close(fds[0]);
    close(fds[1]);
    close(sv[0]);
    close(sv[1]);
}

}  // namespace
