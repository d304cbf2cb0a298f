// Encoding and checked decoding of frames, and buffered frame I/O on stream sockets.
#include "qmgr/wire/frame.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

// Blocks below this size are copied into the frame even when asked to be referenced: a
// gathering write costs more than copying them.
constexpr size_t WIRE_REF_MIN = 16384;

// Resets the writer for a new frame: buf then holds just the header, whose magic comes from
// WireHeader's defaults and whose length stays 0 until wire_finish fills it in. Clearing refs and
// refBytes keeps blocks referenced by the previous frame out of this one.
void wire_begin(WireWriter* w, uint32_t code, uint32_t seq)
{
    w->buf.resize(WIRE_HEADER_SIZE);
    w->refs.clear();
    w->refBytes = 0;
    WireHeader h;
    h.code = code;
    h.seq = seq;
    memcpy(w->buf.data(), &h, WIRE_HEADER_SIZE);
}

// Lengthens buf by n bytes and returns where they start. The new bytes are uninitialised
// (WireNoInitAlloc), so the caller must fill them all, and the next growth may move the buffer and
// invalidate the pointer.
static uint8_t* wire_grow(WireWriter* w, size_t n)
{
    size_t at = w->buf.size();
    w->buf.resize(at + n);
    return w->buf.data() + at;
}

// Items are packed without padding, so one may start at any offset; memcpy stores it without
// needing alignment.
void wire_put_i32(WireWriter* w, int32_t v) { memcpy(wire_grow(w, 4), &v, 4); }
void wire_put_i64(WireWriter* w, int64_t v) { memcpy(wire_grow(w, 8), &v, 8); }

// The length prefix and the body are reserved in one step: a block of 5 bytes adds 9 to buf.
uint8_t* wire_put_block_space(WireWriter* w, size_t n)
{
    uint32_t len = static_cast<uint32_t>(n);
    uint8_t* at = wire_grow(w, 4 + n);
    memcpy(at, &len, 4);
    return at + 4;
}

void wire_put_block(WireWriter* w, const void* data, size_t n)
{
    uint8_t* at = wire_put_block_space(w, n);
    // Skipped for an empty block because data may then be null, which memcpy does not allow even
    // for zero bytes.
    if (n > 0)
        memcpy(at, data, n);
}

void wire_put_block_ref(WireWriter* w, const void* data, size_t n)
{
    if (n < WIRE_REF_MIN) {
        wire_put_block(w, data, n);
        return;
    }
    uint32_t len = static_cast<uint32_t>(n);
    memcpy(wire_grow(w, 4), &len, 4);
    WireRef ref;
    // Taken after the length prefix was appended, so the block's bytes fall between its length and
    // the next item. For a 20000-byte block put first in a frame, at is 16 + 4 = 20.
    ref.at = w->buf.size();
    ref.data = static_cast<const uint8_t*>(data);
    ref.n = n;
    w->refs.push_back(ref);
    w->refBytes += n;
}

void wire_put_string(WireWriter* w, const std::string& s) { wire_put_block(w, s.data(), s.size()); }

std::span<const uint8_t> wire_finish(WireWriter* w)
{
    // Must run after the last put, since it counts what is there now. With that single 20000-byte
    // referenced block: 20 + 20000 - 16 = 20004, the length prefix plus the data.
    uint32_t len = static_cast<uint32_t>(w->buf.size() + w->refBytes - WIRE_HEADER_SIZE);
    memcpy(w->buf.data() + 12, &len, 4);
    return std::span<const uint8_t>(w->buf.data(), w->buf.size());
}

size_t wire_frame_size(const WireWriter* w) { return w->buf.size() + w->refBytes; }

void wire_reader_init(WireReader* r, std::span<const uint8_t> payload)
{
    r->p = payload.data();
    r->len = payload.size();
    r->pos = 0;
    r->bad = 0;
}

// Takes n bytes from the reader. Returns their start, or null (and marks the reader bad).
static const uint8_t* wire_take(WireReader* r, size_t n)
{
    // Compares with the bytes left instead of adding n to pos, which could overflow. pos never
    // passes len, so the subtraction cannot wrap.
    if (r->bad || n > r->len - r->pos) {
        r->bad = 1;
        return nullptr;
    }
    const uint8_t* at = r->p + r->pos;
    r->pos += n;
    return at;
}

int wire_get_i32(WireReader* r, int32_t* v)
{
    const uint8_t* at = wire_take(r, 4);
    if (at == nullptr)
        return 1;
    memcpy(v, at, 4);
    return 0;
}

int wire_get_i64(WireReader* r, int64_t* v)
{
    const uint8_t* at = wire_take(r, 8);
    if (at == nullptr)
        return 1;
    memcpy(v, at, 8);
    return 0;
}

int wire_get_block(WireReader* r, std::span<const uint8_t>* out, size_t maxLen)
{
    const uint8_t* at = wire_take(r, 4);
    if (at == nullptr)
        return 1;
    uint32_t n;
    memcpy(&n, at, 4);
    // The caller's limit is separate from the check against the remaining payload in wire_take.
    // The length has already been consumed here, so the reader is marked bad to stop later getters
    // from reading on out of step.
    if (n > maxLen) {
        r->bad = 1;
        return 1;
    }
    const uint8_t* data = wire_take(r, n);
    if (data == nullptr)
        return 1;
    *out = std::span<const uint8_t>(data, n);
    return 0;
}

int wire_get_string(WireReader* r, std::string* out, size_t maxLen)
{
    std::span<const uint8_t> b;
    if (wire_get_block(r, &b, maxLen) != 0)
        return 1;
    out->assign(reinterpret_cast<const char*>(b.data()), b.size());
    return 0;
}

int wire_get_struct(WireReader* r, void* dst, size_t size)
{
    std::span<const uint8_t> b;
    if (wire_get_block(r, &b, size) != 0)
        return 1;
    // wire_get_block has already refused a longer block; this refuses a shorter one, so dst is
    // written in full or not at all.
    if (b.size() != size) {
        r->bad = 1;
        return 1;
    }
    memcpy(dst, b.data(), size);
    return 0;
}

// Leftover bytes count as failure too, so a payload longer than its handler expects is noticed.
int wire_reader_done(const WireReader* r) { return !r->bad && r->pos == r->len; }

int wire_parse_header(const uint8_t* bytes, WireHeader* h)
{
    memcpy(h, bytes, WIRE_HEADER_SIZE);
    if (h->magic != WIRE_MAGIC || h->length > WIRE_MAX_PAYLOAD)
        return WIRE_BAD_FRAME;
    return WIRE_OK;
}

// Reads more bytes into the input buffer so that at least need bytes are buffered.
// Returns WIRE_OK, WIRE_EOF (nothing buffered and the stream ended) or WIRE_IO_ERROR.
static int wire_fill(WireInput* in, size_t need)
{
    if (in->end - in->start >= need)
        return WIRE_OK;
    // Moves the unread bytes to the front so that end alone tells how many are buffered. With
    // start 100, end 110 and need 16, ten bytes move, end becomes 10 and at least 6 more are read.
    if (in->start > 0) {
        memmove(in->buf.data(), in->buf.data() + in->start, in->end - in->start);
        in->end -= in->start;
        in->start = 0;
    }
    if (in->buf.size() < need) {
        // A frame the process has no memory for ends its stream, not the process.
        try {
            in->buf.resize(need < WIRE_INPUT_KEEP ? WIRE_INPUT_KEEP : need);
        } catch (const std::bad_alloc&) {
            return WIRE_IO_ERROR;
        }
    }
    while (in->end < need) {
        // Asks for all the free space, not just what is needed, so one read can also bring in the
        // frames that follow.
        ssize_t n = in->stream != nullptr
                        ? in->stream->read(in->stream, in->buf.data() + in->end, in->buf.size() - in->end)
                        : read(in->fd, in->buf.data() + in->end, in->buf.size() - in->end);
        if (n < 0 && errno == EINTR)
            continue;
        // The unread bytes start at 0 here, so end == 0 means the stream stopped between frames;
        // anything buffered means it stopped inside one.
        if (n == 0)
            return in->end == 0 ? WIRE_EOF : WIRE_IO_ERROR;
        if (n < 0)
            return WIRE_IO_ERROR;
        in->end += static_cast<size_t>(n);
    }
    return WIRE_OK;
}

// Gives back the memory of a large buffer once nothing is left in it, unless it is small
// enough to be kept for the next large frame and one came lately. Runs at the start of a
// read, never after one: the payload handed out by the previous read views this buffer and
// stays valid until the next call, so the buffer may only move or shrink now.
static void wire_input_trim(WireInput* in)
{
    if (in->start != in->end)
        return;
    in->start = in->end = 0;
    if (in->buf.size() > WIRE_INPUT_KEEP &&
        (in->buf.size() > WIRE_INPUT_REUSE || in->smallFrames >= WIRE_INPUT_REUSE_FRAMES)) {
        // Swapping with an empty vector releases the memory; a smaller resize alone would keep the
        // capacity.
        WireBytes().swap(in->buf);
        in->buf.resize(WIRE_INPUT_KEEP);
    }
}

int wire_read_frame(WireInput* in, WireHeader* h, std::span<const uint8_t>* payload)
{
    wire_input_trim(in);
    int st = wire_fill(in, WIRE_HEADER_SIZE);
    if (st != WIRE_OK)
        return st;
    // Both limits are checked before the second wire_fill, which may enlarge the buffer to the
    // announced length.
    if (wire_parse_header(in->buf.data() + in->start, h) != WIRE_OK || h->length > in->maxPayload)
        return WIRE_BAD_FRAME;
    size_t total = WIRE_HEADER_SIZE + h->length;
    // This may move or reallocate the buffer, so the payload's address is worked out only
    // afterwards, from the current start.
    st = wire_fill(in, total);
    if (st != WIRE_OK)
        return WIRE_IO_ERROR;
    *payload = std::span<const uint8_t>(in->buf.data() + in->start + WIRE_HEADER_SIZE, h->length);
    // Consuming only advances start. The bytes stay in place for the payload view and for
    // wire_input_wipe_consumed.
    in->start += total;
    if (total > WIRE_INPUT_KEEP)
        in->smallFrames = 0;
    else if (in->smallFrames < WIRE_INPUT_REUSE_FRAMES)
        in->smallFrames++;
    return WIRE_OK;
}

// Call it once the payload is no longer needed, since the view then reads as zeros, and before the
// next wire_read_frame, which may reset start. Bytes from start onwards belong to unread frames
// and are left alone. The volatile pointer keeps the compiler from dropping the stores.
void wire_input_wipe_consumed(WireInput* in)
{
    volatile uint8_t* p = in->buf.data();
    for (size_t i = 0; i < in->start && i < in->buf.size(); i++)
        p[i] = 0;
}

int wire_write_all(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // send works only on sockets; other descriptors, such as pipes, fall back to write, whose
        // result goes through the same checks below.
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return WIRE_IO_ERROR;
        done += static_cast<size_t>(n);
    }
    return WIRE_OK;
}

int wire_write_stream(int fd, WireStream* stream, std::span<const uint8_t> bytes)
{
    return stream != nullptr ? stream->write_all(stream, bytes) : wire_write_all(fd, bytes);
}

// The pieces of a frame in order: buffered bytes and referenced blocks. Returns their count.
static size_t wire_frame_pieces(const WireWriter* w, struct iovec* iov, size_t max)
{
    // from is the offset in buf up to which bytes have been listed. A reference at 20 in a 24-byte
    // buf gives three pieces: buf 0 to 19, the block, buf 20 to 23. A result of 0 means max
    // entries were too few.
    size_t k = 0, from = 0;
    for (const WireRef& ref : w->refs) {
        if (k + 2 > max)
            return 0;
        if (ref.at > from)
            iov[k++] = {const_cast<uint8_t*>(w->buf.data() + from), ref.at - from};
        iov[k++] = {const_cast<uint8_t*>(ref.data), ref.n};
        from = ref.at;
    }
    if (from < w->buf.size()) {
        if (k + 1 > max)
            return 0;
        iov[k++] = {const_cast<uint8_t*>(w->buf.data() + from), w->buf.size() - from};
    }
    return k;
}

int wire_write_frame(int fd, WireStream* stream, const WireWriter* w)
{
    if (w->refs.empty())
        return wire_write_stream(fd, stream, std::span<const uint8_t>(w->buf.data(), w->buf.size()));
    struct iovec iov[16];
    size_t k = wire_frame_pieces(w, iov, 16);
    if (k == 0)
        return WIRE_IO_ERROR;
    // A stream has no gathering write, so the pieces go out one after another.
    if (stream != nullptr) {
        for (size_t i = 0; i < k; i++)
            if (stream->write_all(stream, std::span<const uint8_t>(static_cast<const uint8_t*>(iov[i].iov_base),
                                                                   iov[i].iov_len)) != WIRE_OK)
                return WIRE_IO_ERROR;
        return WIRE_OK;
    }
    size_t first = 0;
    while (first < k) {
        struct msghdr mh = {};
        mh.msg_iov = iov + first;
        mh.msg_iovlen = k - first;
        ssize_t n = sendmsg(fd, &mh, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = writev(fd, iov + first, static_cast<int>(k - first));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return WIRE_IO_ERROR;
        size_t done = static_cast<size_t>(n);
        // After a short write, skips the pieces sent whole and trims the one cut in the middle.
        // With pieces of 20 and 20000 bytes and 5020 written, the first is skipped and the second
        // resumes at 5000 with 15000 left.
        while (first < k && done >= iov[first].iov_len)
            done -= iov[first++].iov_len;
        if (first < k) {
            iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + done;
            iov[first].iov_len -= done;
        }
    }
    return WIRE_OK;
}

int wire_connect_unix(const std::string& path)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A path that fills sun_path exactly is refused as well, leaving room for the terminating zero
    // that the memset supplies.
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(addr.sun_path, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // close may overwrite errno, and the caller is promised the reason connect failed.
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}
