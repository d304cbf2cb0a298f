// Frame codec: items round-trip, every malformed length is refused, frames are read whole
// from a stream however it is split.
#include "qmgr/wire/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Exercises the frame codec in memory and over Unix socket pairs. Frames come from a WireWriter,
// directly or through make_frame; the in-memory tests parse the header and hand the bytes after it
// to a WireReader, which must read items in the order they were written. The stream tests send
// frames through a SocketPair and take them back with wire_read_frame, whose payload span views
// the input buffer, so a payload is compared before the next read. Streams too large for the
// socket's own buffer are written from a second thread, because a single thread would block in the
// write before it began to read.
TEST(WireFrame, ItemsRoundTrip)
{
    WireWriter w;
    wire_begin(&w, 7, 42);
    wire_put_i32(&w, -5);
    wire_put_i64(&w, 0x1122334455667788LL);
    wire_put_string(&w, "hello");
    // A null pointer is paired with length 0: the block carries no data but still occupies a place
    // in the sequence, so it needs its own read below.
    wire_put_block(&w, nullptr, 0);
    // The 11 letters and the terminating null fill the 12 bytes exactly, and wire_get_struct must
    // later ask for that same size.
    char st[12] = "structbytes";
    wire_put_block(&w, st, sizeof st);
    std::span<const uint8_t> frame = wire_finish(&w);

    WireHeader h;
    ASSERT_EQ(wire_parse_header(frame.data(), &h), WIRE_OK);
    EXPECT_EQ(h.code, 7u);
    EXPECT_EQ(h.seq, 42u);
    // The length in the header counts the payload alone, not the header's own bytes.
    EXPECT_EQ(h.length, frame.size() - WIRE_HEADER_SIZE);

    WireReader r;
    wire_reader_init(&r, frame.subspan(WIRE_HEADER_SIZE));
    int32_t a;
    int64_t b;
    std::string s;
    std::span<const uint8_t> empty;
    char back[12];
    EXPECT_EQ(wire_get_i32(&r, &a), 0);
    EXPECT_EQ(wire_get_i64(&r, &b), 0);
    EXPECT_EQ(wire_get_string(&r, &s, 100), 0);
    EXPECT_EQ(wire_get_block(&r, &empty, 100), 0);
    EXPECT_EQ(wire_get_struct(&r, back, sizeof back), 0);
    EXPECT_TRUE(wire_reader_done(&r));
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, 0x1122334455667788LL);
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(memcmp(back, st, sizeof st), 0);
}

// Each case: a payload and the reads that must fail on it.
struct BadCase {
    const char* what;
    std::vector<uint8_t> payload;
    // A plain function pointer suffices because the lambdas capture nothing. Each returns the
    // codec's result: 0 for a successful read, 1 for a refused one.
    int (*read)(WireReader* r);
};

// Copies the value in the host's byte order, which is little-endian on a little-endian host: 10
// becomes 0A 00 00 00.
std::vector<uint8_t> bytes_le32(uint32_t v)
{
    std::vector<uint8_t> b(4);
    memcpy(b.data(), &v, 4);
    return b;
}

// The first vector is taken by value, so appending to it leaves the caller's vector unchanged.
std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(WireFrame, MalformedItemsAreRefused)
{
    // Most payloads are a length prefix followed by data that contradicts it. The case near 4 GB
    // also passes 0xFFFFFFFF as the caller's limit, so the limit cannot be what refuses it; only
    // the comparison with the single byte left can. The case above the limit is the reverse: all 5
    // bytes are present, but the caller accepts 4.
    const BadCase cases[] = {
        {"i32 from 3 bytes", {1, 2, 3}, [](WireReader* r) { int32_t v; return wire_get_i32(r, &v); }},
        {"i64 from 4 bytes", {1, 2, 3, 4}, [](WireReader* r) { int64_t v; return wire_get_i64(r, &v); }},
        {"block longer than the payload", cat(bytes_le32(10), {1, 2, 3}),
         [](WireReader* r) { std::span<const uint8_t> b; return wire_get_block(r, &b, 100); }},
        {"block length near 4 GB", cat(bytes_le32(0xFFFFFFFFu), {1}),
         [](WireReader* r) { std::span<const uint8_t> b; return wire_get_block(r, &b, 0xFFFFFFFFu); }},
        {"block above the caller's limit", cat(bytes_le32(5), {1, 2, 3, 4, 5}),
         [](WireReader* r) { std::string s; return wire_get_string(r, &s, 4); }},
        {"structure of the wrong size", cat(bytes_le32(3), {1, 2, 3}),
         [](WireReader* r) { char d[4]; return wire_get_struct(r, d, sizeof d); }},
        {"block length cut short", {5, 0},
         [](WireReader* r) { std::span<const uint8_t> b; return wire_get_block(r, &b, 100); }},
    };
    for (const BadCase& c : cases) {
        WireReader r;
        wire_reader_init(&r, c.payload);
        EXPECT_EQ(c.read(&r), 1) << c.what;
        EXPECT_TRUE(r.bad) << c.what;
        int32_t v;
        // Four bytes are as many as an i32 needs, so in the "i64 from 4 bytes" case it is the
        // reader's failed state, not the payload's size, that has to refuse this read.
        EXPECT_EQ(wire_get_i32(&r, &v), 1) << c.what << ": a failed reader stays failed";
        EXPECT_FALSE(wire_reader_done(&r)) << c.what;
    }
}

TEST(WireFrame, LeftoverBytesAreNotDone)
{
    // The first four bytes are the i32 and the 9 is left over. The read succeeds, yet the payload
    // does not count as fully decoded.
    std::vector<uint8_t> p = {1, 0, 0, 0, 9};
    WireReader r;
    wire_reader_init(&r, p);
    int32_t v;
    EXPECT_EQ(wire_get_i32(&r, &v), 0);
    EXPECT_FALSE(wire_reader_done(&r));
}

TEST(WireFrame, BadHeadersAreRefused)
{
    uint8_t hdr[WIRE_HEADER_SIZE];
    WireHeader h;
    h.magic = 0x12345678;
    memcpy(hdr, &h, sizeof hdr);
    EXPECT_EQ(wire_parse_header(hdr, &h), WIRE_BAD_FRAME);
    // Only the length is set from here on. The last parse succeeds, which shows that a default
    // WireHeader already carries the right magic.
    WireHeader big;
    big.length = WIRE_MAX_PAYLOAD + 1;
    memcpy(hdr, &big, sizeof hdr);
    EXPECT_EQ(wire_parse_header(hdr, &h), WIRE_BAD_FRAME);
    // The limit is inclusive: WIRE_MAX_PAYLOAD passes and one more is refused. Parsing looks at
    // the header alone, so no payload has to exist.
    big.length = WIRE_MAX_PAYLOAD;
    memcpy(hdr, &big, sizeof hdr);
    EXPECT_EQ(wire_parse_header(hdr, &h), WIRE_OK);
}

// Owns both ends of a connected stream: fd[0] is read, fd[1] is written. A descriptor of -1 is not
// open, and the destructor skips it.
struct SocketPair {
    int fd[2] = {-1, -1};
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
    ~SocketPair()
    {
        if (fd[0] >= 0)
            close(fd[0]);
        if (fd[1] >= 0)
            close(fd[1]);
    }
    // Lets the reader see the end of the stream once it has drained the bytes already sent.
    // Setting -1 keeps the destructor from closing the same number twice, when it might already
    // belong to another descriptor.
    void close_writer()
    {
        close(fd[1]);
        fd[1] = -1;
    }
};

// The payload is one block, so it is 4 bytes longer than dataLen: 10 data bytes give a payload of
// 14. The data depends on seq, so frames with different small numbers differ at the same position
// (byte 0 is 1 for seq 1 and 2 for seq 2), and mixed-up frames show. The result is a copy, since
// the span from wire_finish must not be used after the writer is gone.
std::vector<uint8_t> make_frame(uint32_t code, uint32_t seq, size_t dataLen)
{
    WireWriter w;
    wire_begin(&w, code, seq);
    std::vector<uint8_t> data(dataLen);
    for (size_t i = 0; i < dataLen; i++)
        data[i] = static_cast<uint8_t>(i * 7 + seq);
    wire_put_block(&w, data.data(), data.size());
    std::span<const uint8_t> f = wire_finish(&w);
    return std::vector<uint8_t>(f.begin(), f.end());
}

TEST(WireFrame, FramesAreReadWholeHoweverTheStreamIsSplit)
{
    SocketPair sp;
    std::vector<uint8_t> a = make_frame(1, 1, 10);
    std::vector<uint8_t> b = make_frame(2, 2, 100000);  // larger than the first buffer
    std::vector<uint8_t> both = cat(a, b);
    // Written in pieces of 7 bytes from another thread, read back as two frames.
    std::thread writer([&] {
        // The 100,004-byte payload of the second frame alone spans more than 14,000 pieces. The
        // minimum keeps the last piece inside the vector.
        for (size_t at = 0; at < both.size(); at += 7) {
            size_t n = std::min<size_t>(7, both.size() - at);
            ASSERT_EQ(wire_write_all(sp.fd[1], std::span<const uint8_t>(both.data() + at, n)), WIRE_OK);
        }
        sp.close_writer();
    });
    WireInput in;
    in.fd = sp.fd[0];
    WireHeader h;
    std::span<const uint8_t> p;
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    EXPECT_EQ(h.code, 1u);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), a.begin() + WIRE_HEADER_SIZE));
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    EXPECT_EQ(h.code, 2u);
    EXPECT_EQ(p.size(), b.size() - WIRE_HEADER_SIZE);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), b.begin() + WIRE_HEADER_SIZE));
    writer.join();
    // With the writer closed exactly between frames, the end of the stream is a normal WIRE_EOF,
    // not an error.
    EXPECT_EQ(wire_read_frame(&in, &h, &p), WIRE_EOF);
}

TEST(WireFrame, StreamEndingInsideAFrameIsAnError)
{
    // The stream ends inside the header, right after a complete header, and 3 bytes into the
    // payload, which is still within the block's 4-byte length.
    const size_t cuts[] = {5, WIRE_HEADER_SIZE, WIRE_HEADER_SIZE + 3};
    for (size_t cut : cuts) {
        SocketPair sp;
        std::vector<uint8_t> f = make_frame(3, 3, 50);
        ASSERT_EQ(wire_write_all(sp.fd[1], std::span<const uint8_t>(f.data(), cut)), WIRE_OK);
        sp.close_writer();
        WireInput in;
        in.fd = sp.fd[0];
        WireHeader h;
        std::span<const uint8_t> p;
        EXPECT_EQ(wire_read_frame(&in, &h, &p), WIRE_IO_ERROR) << "cut at " << cut;
    }
}

TEST(WireFrame, OversizedFrameIsRefusedBeforeItsPayloadIsRead)
{
    SocketPair sp;
    WireHeader h;
    h.code = 5;
    h.length = 0xFFFFFFF0u;
    uint8_t hdr[WIRE_HEADER_SIZE];
    memcpy(hdr, &h, sizeof hdr);
    ASSERT_EQ(wire_write_all(sp.fd[1], hdr), WIRE_OK);
    WireInput in;
    in.fd = sp.fd[0];
    std::span<const uint8_t> p;
    EXPECT_EQ(wire_read_frame(&in, &h, &p), WIRE_BAD_FRAME);
    EXPECT_LT(in.buf.size(), 1u << 20) << "no buffer was sized from the bad length";
}

TEST(WireFrame, StreamLimitRefusesALargerFrameBeforeItsPayload)
{
    // A limit of 1000 bytes: a frame of 1000 is read, one of 1001 is refused from its header
    // alone (nothing more is sent, so a reader that waited for the payload would hang).
    SocketPair sp;
    // The block's length prefix takes 4 bytes, so 996 data bytes make a payload of exactly 1000.
    std::vector<uint8_t> ok = make_frame(1, 1, 1000 - 4);
    ASSERT_EQ(wire_write_all(sp.fd[1], ok), WIRE_OK);
    WireHeader big;
    big.code = 2;
    big.length = 1001;
    uint8_t hdr[WIRE_HEADER_SIZE];
    memcpy(hdr, &big, sizeof hdr);
    ASSERT_EQ(wire_write_all(sp.fd[1], hdr), WIRE_OK);
    WireInput in;
    in.fd = sp.fd[0];
    in.maxPayload = 1000;
    WireHeader h;
    std::span<const uint8_t> p;
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    EXPECT_EQ(p.size(), 1000u);
    EXPECT_EQ(wire_read_frame(&in, &h, &p), WIRE_BAD_FRAME);
}

TEST(WireFrame, ConsumedFramesCanBeWiped)
{
    SocketPair sp;
    WireWriter w;
    wire_begin(&w, 1, 1);
    wire_put_string(&w, "secret-password");
    std::span<const uint8_t> f = wire_finish(&w);
    std::vector<uint8_t> two(f.begin(), f.end());
    std::vector<uint8_t> next = make_frame(2, 2, 8);
    // Both frames go out in one write, so the first read may already have brought the second into
    // the buffer. The wipe has to tell the consumed bytes from those still waiting.
    two.insert(two.end(), next.begin(), next.end());
    ASSERT_EQ(wire_write_all(sp.fd[1], two), WIRE_OK);
    WireInput in;
    in.fd = sp.fd[0];
    WireHeader h;
    std::span<const uint8_t> p;
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    // The payload in p is not used after this call, because the bytes it views are the ones being
    // erased.
    wire_input_wipe_consumed(&in);
    std::string all(in.buf.begin(), in.buf.begin() + static_cast<long>(in.end));
    EXPECT_EQ(all.find("secret"), std::string::npos) << "the frame read is gone from the buffer";
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK) << "a frame not yet read is kept";
    EXPECT_EQ(h.code, 2u);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), next.begin() + WIRE_HEADER_SIZE));
}

}  // namespace

TEST(WireFrame, MegabyteBufferIsKeptForTheNextLargeFrameThenGivenBack)
{
    // Large frames in a row reuse one buffer; after enough small frames it is given back.
    SocketPair sp;
    std::vector<uint8_t> all;
    for (int i = 0; i < 3; i++)
        all = cat(all, make_frame(1, static_cast<uint32_t>(i), 1u << 20));
    // One small frame more than WIRE_INPUT_REUSE_FRAMES, so the run of small frames is long enough
    // for the buffer to be released.
    for (unsigned i = 0; i < WIRE_INPUT_REUSE_FRAMES + 1; i++)
        all = cat(all, make_frame(2, i, 10));
    std::thread writer([&] {
        ASSERT_EQ(wire_write_all(sp.fd[1], all), WIRE_OK);
        sp.close_writer();
    });
    WireInput in;
    in.fd = sp.fd[0];
    WireHeader h;
    std::span<const uint8_t> p;
    const uint8_t* first = nullptr;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
        ASSERT_EQ(p.size(), (1u << 20) + 4);
        // The address is taken after the first read, since that read may have to grow the buffer
        // and so move it.
        if (first == nullptr)
            first = in.buf.data();
        EXPECT_EQ(in.buf.data(), first) << "frame " << i << " reads into the same buffer";
    }
    for (unsigned i = 0; i < WIRE_INPUT_REUSE_FRAMES + 1; i++)
        ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    writer.join();
    // The buffer changes only at the start of a read, once everything in it was consumed.
    EXPECT_EQ(wire_read_frame(&in, &h, &p), WIRE_EOF);
    EXPECT_LE(in.buf.size(), WIRE_INPUT_KEEP) << "given back once small frames followed";
}

TEST(WireFrame, SmallFrameAfterALargeOneIsReadIntact)
{
    // A large frame grows the input buffer; the small frames after it must still be whole, and
    // the large buffer is given back once the large payload is no longer in use.
    SocketPair sp;
    std::vector<uint8_t> big = make_frame(1, 1, 5u * 1024u * 1024u);
    std::vector<uint8_t> small1 = make_frame(2, 2, 300);
    std::vector<uint8_t> small2 = make_frame(3, 3, 40);
    std::vector<uint8_t> all = cat(cat(big, small1), small2);
    std::thread writer([&] {
        ASSERT_EQ(wire_write_all(sp.fd[1], all), WIRE_OK);
        sp.close_writer();
    });
    WireInput in;
    in.fd = sp.fd[0];
    WireHeader h;
    std::span<const uint8_t> p;
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    EXPECT_EQ(p.size(), big.size() - WIRE_HEADER_SIZE);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), big.begin() + WIRE_HEADER_SIZE));
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    EXPECT_EQ(h.code, 2u);
    // The size must match before the comparison below, which walks p.size() bytes of small1 and
    // would run past its end if p were longer.
    ASSERT_EQ(p.size(), small1.size() - WIRE_HEADER_SIZE);
    // The payload must view the buffer that is there now, not one given back under it.
    ASSERT_GE(p.data(), in.buf.data());
    ASSERT_LE(p.data() + p.size(), in.buf.data() + in.buf.size());
    EXPECT_TRUE(std::equal(p.begin(), p.end(), small1.begin() + WIRE_HEADER_SIZE));
    // One small frame is enough here, whereas the 1 MiB buffer of the previous test may stay for a
    // run of them: a 5 MiB buffer is not held for reuse.
    EXPECT_LE(in.buf.size(), WIRE_INPUT_KEEP) << "the large buffer is given back";
    ASSERT_EQ(wire_read_frame(&in, &h, &p), WIRE_OK);
    EXPECT_EQ(h.code, 3u);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), small2.begin() + WIRE_HEADER_SIZE));
    writer.join();
    EXPECT_EQ(wire_read_frame(&in, &h, &p), WIRE_EOF);
}
