// The frame format of every request and reply between the client library, qmgrctl and qmgrd.
//
// A frame is a 16-byte header followed by a payload:
//
//   offset 0   u32  magic   WIRE_MAGIC ("QMW1" read as little-endian bytes)
//   offset 4   u32  code    request code (WireCode); a reply carries the code of its request
//   offset 8   u32  seq     sequence number chosen by the sender of a request, echoed in its reply
//   offset 12  u32  length  payload bytes that follow (at most WIRE_MAX_PAYLOAD)
//
// The payload is a sequence of items in machine byte order (client and server always run on
// the same machine or the same architecture):
//   i32 / i64     4 or 8 bytes
//   block         u32 length, then that many bytes: text, message data, or an MQ structure as
//                 the raw bytes of its full current layout (pointer fields zeroed: a pointer is
//                 never sent; what it points to travels as a block or a counted list of its own)
//
// Readers never trust a length: every item is checked against what is left of the payload, and
// a structure block must have exactly the size the reader expects. A frame whose header is bad
// (wrong magic, length above the cap) ends that connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

constexpr uint32_t WIRE_MAGIC = 0x31574D51u;  // 'Q' 'M' 'W' '1'
constexpr size_t WIRE_HEADER_SIZE = 16;
// Messages may be up to 100 MB; the rest leaves room for descriptors and properties.
constexpr uint32_t WIRE_MAX_PAYLOAD = 100u * 1024u * 1024u + 1024u * 1024u;

struct WireHeader {
    uint32_t magic = WIRE_MAGIC;
    uint32_t code = 0;
    uint32_t seq = 0;
    uint32_t length = 0;
};

// Statuses of the frame functions.
enum WireStatus {
    WIRE_OK = 0,
    WIRE_EOF = 1,        // the peer closed the stream cleanly between frames
    WIRE_IO_ERROR = 2,   // read or write failed, or the stream ended inside a frame
    WIRE_BAD_FRAME = 3   // wrong magic or an oversized length
};

// An allocator whose resize leaves new bytes uninitialised: frame buffers are always written
// (or read into) right after they grow, and zero-filling a megabyte first costs a whole pass.
template <typename T>
struct WireNoInitAlloc : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = WireNoInitAlloc<U>;
    };
    WireNoInitAlloc() = default;
    template <typename U>
    WireNoInitAlloc(const WireNoInitAlloc<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <typename U>
    bool operator==(const WireNoInitAlloc<U>&) const noexcept
    {
        return true;
    }
};

// The byte buffers of frames.
using WireBytes = std::vector<uint8_t, WireNoInitAlloc<uint8_t>>;

// A block whose bytes stay where they are until the frame is written (wire_put_block_ref):
// they belong after the first at bytes of buf.
struct WireRef {
    size_t at = 0;
    const uint8_t* data = nullptr;
    size_t n = 0;
};

// Builds one frame in a reusable buffer: wire_begin, then the item writers, then wire_finish.
// A frame with referenced blocks (refs not empty) is not contiguous: write it with
// wire_write_frame, never as the span wire_finish returns.
struct WireWriter {
    WireBytes buf;
    std::vector<WireRef> refs;
    size_t refBytes = 0;   // sum of the referenced blocks' sizes
};

// Starts a frame with the given code and sequence number (keeps the buffer's capacity).
void wire_begin(WireWriter* w, uint32_t code, uint32_t seq);
void wire_put_i32(WireWriter* w, int32_t v);
void wire_put_i64(WireWriter* w, int64_t v);
// Appends a block of n bytes (a null pointer with n == 0 is an empty block).
void wire_put_block(WireWriter* w, const void* data, size_t n);
void wire_put_string(WireWriter* w, const std::string& s);
// Reserves a block of n bytes and returns where its bytes go (valid until the next put).
uint8_t* wire_put_block_space(WireWriter* w, size_t n);
// Appends a block without copying its bytes: data must stay valid and unchanged until the
// frame has been written with wire_write_frame. Small blocks are copied all the same.
void wire_put_block_ref(WireWriter* w, const void* data, size_t n);
// Writes the payload length into the header. Returns the frame's bytes held in buf: the whole
// frame when no block is referenced.
std::span<const uint8_t> wire_finish(WireWriter* w);
// The whole frame's size, referenced blocks included.
size_t wire_frame_size(const WireWriter* w);

// Reads the items of one payload. Every getter returns 0 on success or 1 when the item is
// missing or malformed; after the first failure every later getter fails too (bad is set),
// so a handler may read all items and test once.
struct WireReader {
    const uint8_t* p = nullptr;
    size_t len = 0;
    size_t pos = 0;
    int bad = 0;
};

void wire_reader_init(WireReader* r, std::span<const uint8_t> payload);
int wire_get_i32(WireReader* r, int32_t* v);
int wire_get_i64(WireReader* r, int64_t* v);
// A block of at most maxLen bytes, returned as a view into the payload.
int wire_get_block(WireReader* r, std::span<const uint8_t>* out, size_t maxLen);
int wire_get_string(WireReader* r, std::string* out, size_t maxLen);
// A block that must be exactly size bytes long, copied into dst.
int wire_get_struct(WireReader* r, void* dst, size_t size);
// Returns 1 when every byte of the payload has been read and nothing failed.
int wire_reader_done(const WireReader* r);

// Parses a 16-byte header. Returns WIRE_OK or WIRE_BAD_FRAME.
int wire_parse_header(const uint8_t* bytes, WireHeader* h);

// The input buffer's usual size. A larger one (brought by a large frame) is kept for the next
// large frame while it is at most WIRE_INPUT_REUSE bytes (the memory of a megabyte buffer
// faulted in again for every message costs more than copying it), and given back once it has
// been consumed when it is larger, or after WIRE_INPUT_REUSE_FRAMES frames in a row that fit
// the usual size.
constexpr size_t WIRE_INPUT_KEEP = 65536;
constexpr size_t WIRE_INPUT_REUSE = 4u * 1024u * 1024u + 65536u;
constexpr unsigned WIRE_INPUT_REUSE_FRAMES = 64;

// A byte stream that is not the plain descriptor (a TLS stream): the seam through which the
// frame reader and writer reach it. read is read(2)'s contract (bytes, 0 at the end, -1 on
// failure); write_all writes everything and returns WIRE_OK or WIRE_IO_ERROR.
struct WireStream {
    long (*read)(WireStream* s, void* buf, size_t n);
    int (*write_all)(WireStream* s, std::span<const uint8_t> bytes);
};

// Buffered frame input from a stream file descriptor: the buffer is reused between frames, and
// one read() usually brings a whole frame.
struct WireInput {
    int fd = -1;
    WireStream* stream = nullptr;   // when set, bytes come from it instead of fd
    WireBytes buf;
    size_t start = 0;  // first unconsumed byte
    size_t end = 0;    // one past the last byte read
    // The largest payload this stream may announce (a reader that has not yet learnt who is
    // talking lowers it, so that a header alone cannot make it reserve a large buffer).
    uint32_t maxPayload = WIRE_MAX_PAYLOAD;
    unsigned smallFrames = 0;  // frames in a row that fitted WIRE_INPUT_KEEP
};

// Reads the next frame. On WIRE_OK, *h is its header and *payload views its payload (valid
// until the next call). A header whose length is above in->maxPayload is WIRE_BAD_FRAME.
// Returns a WireStatus.
int wire_read_frame(WireInput* in, WireHeader* h, std::span<const uint8_t>* payload);

// Overwrites with zeros the buffered bytes of the frames already read (a request that carried
// a password must not linger in the buffer).
void wire_input_wipe_consumed(WireInput* in);

// Writes all bytes to fd (retrying on EINTR and short writes; SIGPIPE is suppressed for
// sockets). Returns WIRE_OK or WIRE_IO_ERROR.
int wire_write_all(int fd, std::span<const uint8_t> bytes);
// Writes all bytes to the stream when one is given, else to fd. Returns WIRE_OK or WIRE_IO_ERROR.
int wire_write_stream(int fd, WireStream* stream, std::span<const uint8_t> bytes);
// Writes a finished frame, its referenced blocks straight from where they are (one gathering
// write on a descriptor). Returns WIRE_OK or WIRE_IO_ERROR.
int wire_write_frame(int fd, WireStream* stream, const WireWriter* w);

// Connects a stream socket to a Unix socket path. Returns the descriptor, or -1 with errno set.
int wire_connect_unix(const std::string& path);
