// The shared-memory rings of local bindings: the segment, the checked ring transfers, the
// spin-then-futex waits, and descriptor passing over the Unix socket.
#include "qmgr/wire/shm_ring.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <linux/futex.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <fcntl.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Upper limit of a spin when the environment sets none: 50 * 1000 ns is 50 microseconds. With it,
// the halving in shm_wait stops at an eighth, 6250 ns.
constexpr int64_t SHM_SPIN_DEFAULT_NS = 50L * 1000L;

// One round of the busy-wait in shm_wait: hints to the processor that it is spinning, or on other
// architectures only keeps the compiler from reordering around the loop.
inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// Taken from the steady clock, so that setting the wall clock can neither stretch a spin nor cut
// it short.
inline int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The futex calls work across processes (no FUTEX_PRIVATE_FLAG): the word is in the segment.
long futex_wait(std::atomic<uint32_t>* word, uint32_t seen, long ns)
{
    // A relative time-out. ns goes whole into tv_nsec and so must stay below 1000000000; the
    // default sleepNs of 100000000 (100 ms) fits.
    struct timespec ts = {0, ns};
    // The kernel sleeps only while *word still equals seen, and otherwise returns at once.
    // shm_wait relies on this: a bump made between its load of the word and this call is not lost.
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen, &ts, nullptr, 0);
}

// count limits how many waiters are woken: shm_wake passes 1, wire_shm_abort passes INT_MAX.
void futex_wake(std::atomic<uint32_t>* word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, count, nullptr, nullptr, 0);
}

// After publishing: wakes the other side when it said it may sleep. The fence pairs with the
// one in shm_wait, so that either the sleeper sees the new index or the waker sees the flag.
void shm_wake(std::atomic<uint32_t>* word, std::atomic<uint32_t>* sleeping)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sleeping->load(std::memory_order_relaxed) != 0) {
        // The bump has to come before the wake. A sleeper that has read the old value but has not
        // reached the kernel yet is missed by the wake, and only the changed word stops it from
        // sleeping.
        word->fetch_add(1, std::memory_order_release);
        futex_wake(word, 1);
    }
}

// Whether the peer has gone: its socket hung up, failed, or carries bytes it should not.
int shm_peer_gone(const WireShmEnd* e)
{
    // An end without a socket (peerFd -1, the default) is not reported as gone; its waits then
    // finish only through the ring or wire_shm_abort.
    if (e->peerFd < 0)
        return 0;
    // POLLIN counts as gone, so nothing may be sent on the socket while the rings carry the
    // stream. The time-out of 0 in the poll makes this a look, not a wait.
    struct pollfd p = {e->peerFd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int n = poll(&p, 1, 0);
    return n > 0 && (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Waits until ready() holds: spins up to the end's current spin, then sleeps on word with
// *sleeping raised. Returns 0 when ready, -1 when the end was aborted or the peer is gone.
template <typename Ready>
int shm_wait(WireShmEnd* e, std::atomic<uint32_t>* word, std::atomic<uint32_t>* sleeping, Ready ready)
{
    // A spin of 0 goes straight to sleeping and stays 0, since the adaptation happens only in this
    // branch.
    if (e->spinNs > 0) {
        int64_t start = now_ns();
        for (unsigned i = 1;; i++) {
            if (ready()) {
                // Spinning paid: let the next wait spin as long again, up to the maximum.
                e->spinNs = e->spinNs * 2 > e->spinMaxNs ? e->spinMaxNs : e->spinNs * 2;
                return 0;
            }
            if (e->ended.load(std::memory_order_relaxed))
                return -1;
            cpu_relax();
            // The clock is read once in 64 rounds, which keeps the loop mostly on ready(). A spin
            // therefore runs at least 64 rounds, however short spinNs is.
            if ((i & 63) == 0 && now_ns() - start > e->spinNs)
                break;
        }
        // It did not: spin less next time (never below an eighth, so that it is tried again).
        int64_t floor = e->spinMaxNs / 8;
        // With a maximum of 50000 ns, failed spins go 25000, 12500, 6250 and stay there;
        // successful ones double back up to 50000.
        e->spinNs = e->spinNs / 2 < floor ? floor : e->spinNs / 2;
    }
    for (;;) {
        // The word must be loaded before the flag is raised and ready() is tried again. Loaded
        // later, it could already include the peer's bump, and the futex would sleep through the
        // wake-up that was meant for it.
        uint32_t seen = word->load(std::memory_order_acquire);
        sleeping->store(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The last look after raising the flag: a peer that published before it could see the flag
        // sends no wake-up, so its change has to be found here.
        if (ready()) {
            sleeping->store(0, std::memory_order_relaxed);
            return 0;
        }
        if (e->ended.load(std::memory_order_acquire)) {
            sleeping->store(0, std::memory_order_relaxed);
            return -1;
        }
        long rc = futex_wait(word, seen, e->sleepNs);
        int timedOut = rc != 0 && errno == ETIMEDOUT;
        sleeping->store(0, std::memory_order_relaxed);
        // Tested ahead of the abort and the peer, so that what the peer published just before it
        // left still counts as ready.
        if (ready())
            return 0;
        if (e->ended.load(std::memory_order_acquire))
            return -1;
        // The socket is polled only after a sleep that ran its full time. A silent peer's
        // departure is thus noticed within about one sleepNs, and ordinary wake-ups cost no extra
        // system call.
        if (timedOut && shm_peer_gone(e))
            return -1;
    }
}

// Doubles from the minimum until want fits or the maximum is reached: 5000 gives 8192, 0 gives the
// default of 262144. The power of two is what lets the transfers mask positions instead of
// dividing.
uint32_t ring_size_fit(uint32_t want)
{
    if (want == 0)
        want = WIRE_SHM_RING_DEFAULT;
    uint32_t n = WIRE_SHM_RING_MIN;
    while (n < want && n < WIRE_SHM_RING_MAX)
        n <<= 1;
    return n;
}

// n & (n - 1) clears the lowest set bit, so it is 0 just for a power of two: 8192 & 8191 is 0,
// 5000 & 4999 is not. The range check before it keeps 0 out.
int ring_size_valid(uint32_t n)
{
    return n >= WIRE_SHM_RING_MIN && n <= WIRE_SHM_RING_MAX && (n & (n - 1)) == 0;
}

// These two adapters let frame code that knows only a WireStream run over the rings;
// wire_shm_init_end installs them.
long stream_read(WireStream* s, void* buf, size_t n) { return wire_shm_read(wire_shm_of(s), buf, n); }
int stream_write(WireStream* s, std::span<const uint8_t> bytes) { return wire_shm_write(wire_shm_of(s), bytes); }

}  // namespace

// The control page plus both rings: for rings of 262144 bytes, 4096 + 2 * 262144 = 528384. The
// size is widened before the multiplication.
size_t wire_shm_segment_size(uint32_t ringSize) { return WIRE_SHM_CTL_SIZE + 2 * static_cast<size_t>(ringSize); }

// Both roles see the same layout with in and out exchanged: the server reads ring 0 and writes
// ring 1, the client the reverse. ringSize must be a power of two that fits the mapping, which is
// not checked here. peerFd is left as it was.
void wire_shm_init_end(WireShmEnd* end, void* map, size_t mapLen, uint32_t ringSize, WireShmRole role)
{
    end->stream.read = stream_read;
    end->stream.write_all = stream_write;
    end->map = map;
    end->mapLen = mapLen;
    end->ringSize = ringSize;
    WireShmCtl* ctl = static_cast<WireShmCtl*>(map);
    uint8_t* base = static_cast<uint8_t*>(map) + WIRE_SHM_CTL_SIZE;
    uint8_t* requests = base;
    uint8_t* replies = base + ringSize;
    if (role == WIRE_SHM_SERVER) {
        end->in = &ctl->ring[0], end->inData = requests;
        end->out = &ctl->ring[1], end->outData = replies;
    } else {
        end->in = &ctl->ring[1], end->inData = replies;
        end->out = &ctl->ring[0], end->outData = requests;
    }
    // Both positions start at 0, so the end has to be set up before any byte has moved through the
    // segment.
    end->inTail = 0;
    end->outHead = 0;
    end->failed = 0;
    end->ended.store(0);
    end->spinMaxNs = wire_shm_spin_default_ns();
    end->spinNs = end->spinMaxNs;
}

// On failure the descriptor is closed and *end is untouched. On success the end owns the mapping,
// which outlives the caller's closing of the descriptor.
int wire_shm_create(uint32_t ringSize, WireShmEnd* end, int* fdOut, std::string* err)
{
    uint32_t size = ring_size_fit(ringSize);
    size_t len = wire_shm_segment_size(size);
    int fd = memfd_create("qmgr-local", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *err = std::string("memfd_create: ") + strerror(errno);
        return 1;
    }
    // Sealed at its size: the client cannot shrink it under qmgrd's mapping (a fault on access).
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(len)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        *err = std::string("cannot size the shared segment: ") + strerror(errno);
        close(fd);
        return 1;
    }
    void* map = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        *err = std::string("cannot map the shared segment: ") + strerror(errno);
        close(fd);
        return 1;
    }
    // The control words must be complete before the descriptor is handed over, since
    // wire_shm_attach checks magic, version and size as soon as it has mapped them.
    WireShmCtl* ctl = new (map) WireShmCtl;
    ctl->magic = WIRE_SHM_MAGIC;
    ctl->version = WIRE_SHM_VERSION;
    ctl->ringSize = size;
    ctl->reserved = 0;
    for (WireShmRingCtl& r : ctl->ring) {
        r.head.store(0);
        r.tail.store(0);
        r.dataWake.store(0);
        r.consumerSleeping.store(0);
        r.spaceWake.store(0);
        r.producerSleeping.store(0);
    }
    wire_shm_init_end(end, map, len, size, WIRE_SHM_SERVER);
    *fdOut = fd;
    return 0;
}

// ringSize comes from the announcement, not from the segment. It is validated first because the
// mapping length and every later offset derive from it. The descriptor stays the caller's on
// success and on failure.
int wire_shm_attach(int fd, uint32_t ringSize, WireShmEnd* end, std::string* err)
{
    if (!ring_size_valid(ringSize)) {
        *err = "unusable ring size";
        return 1;
    }
    size_t len = wire_shm_segment_size(ringSize);
    struct stat st;
    int seals = fcntl(fd, F_GET_SEALS);
    // The exact size and the shrink seal are required before mapping: access to pages beyond the
    // end of a shortened file would raise SIGBUS.
    if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) != len || seals < 0 || !(seals & F_SEAL_SHRINK)) {
        *err = "the shared segment is not the size announced, or not sealed";
        return 1;
    }
    void* map = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        *err = std::string("cannot map the shared segment: ") + strerror(errno);
        return 1;
    }
    const WireShmCtl* ctl = static_cast<const WireShmCtl*>(map);
    if (ctl->magic != WIRE_SHM_MAGIC || ctl->version != WIRE_SHM_VERSION || ctl->ringSize != ringSize) {
        munmap(map, len);
        *err = "not a shared segment of this version";
        return 1;
    }
    wire_shm_init_end(end, map, len, ringSize, WIRE_SHM_CLIENT);
    return 0;
}

// Clearing the pointers makes a second close harmless and turns a later wire_shm_abort into a mere
// setting of ended.
void wire_shm_close(WireShmEnd* end)
{
    if (end->map != nullptr)
        munmap(end->map, end->mapLen);
    end->map = nullptr;
    end->in = end->out = nullptr;
    end->inData = nullptr;
    end->outData = nullptr;
}

// ended is set before the counters are bumped, so a waiter that wakes finds it. Bumping the words
// also stops a waiter that has read them but is not asleep yet.
void wire_shm_abort(WireShmEnd* end)
{
    end->ended.store(1, std::memory_order_seq_cst);
    if (end->in == nullptr)
        return;
    // Whatever this end waits on: data in the ring it reads, room in the ring it writes.
    end->in->dataWake.fetch_add(1);
    futex_wake(&end->in->dataWake, INT_MAX);
    end->out->spaceWake.fetch_add(1);
    futex_wake(&end->out->spaceWake, INT_MAX);
}

long wire_shm_read(WireShmEnd* e, void* buf, size_t n)
{
    if (n == 0)
        return 0;
    WireShmRingCtl* r = e->in;
    const uint64_t size = e->ringSize;
    for (;;) {
        // A bad index is remembered in failed, so later reads fail with EPROTO too, even if the
        // segment's word becomes plausible again.
        if (e->failed || e->ended.load(std::memory_order_relaxed)) {
            errno = e->failed ? EPROTO : EPIPE;
            return -1;
        }
        uint64_t head = r->head.load(std::memory_order_acquire);
        // Example: inTail 100 and head 99 give 2^64 - 1, which exceeds size, so one comparison
        // catches both a head behind and a head too far ahead.
        uint64_t avail = head - e->inTail;  // unsigned: a head behind the tail is huge
        if (avail > size) {
            e->failed = 1;
            errno = EPROTO;
            return -1;
        }
        if (avail > 0) {
            size_t k = avail < n ? static_cast<size_t>(avail) : n;
            size_t off = static_cast<size_t>(e->inTail & (size - 1));
            // The copy is split where the ring ends. With size 4096, off 4000 and k 200, first is
            // 96 and the other 104 bytes come from the start of the ring.
            size_t first = k < size - off ? k : static_cast<size_t>(size - off);
            memcpy(buf, e->inData + off, first);
            if (k > first)
                memcpy(static_cast<uint8_t*>(buf) + first, e->inData, k - first);
            e->inTail += k;
            // The tail is stored only after the bytes are copied out, because from then on the
            // producer may overwrite them.
            r->tail.store(e->inTail, std::memory_order_release);
            shm_wake(&r->spaceWake, &r->producerSleeping);
            return static_cast<long>(k);
        }
        const uint64_t tail = e->inTail;
        // Any change of head ends the wait, even an invalid one; the loop then loads it again and
        // checks it before use.
        if (shm_wait(e, &r->dataWake, &r->consumerSleeping,
                     [r, tail] { return r->head.load(std::memory_order_acquire) != tail; }) != 0) {
            errno = EPIPE;
            return -1;
        }
    }
}

// Publishes in pieces as room appears, so input larger than the ring goes through as long as the
// peer reads. After an error some of the bytes may already be visible to the peer.
int wire_shm_write(WireShmEnd* e, std::span<const uint8_t> bytes)
{
    WireShmRingCtl* r = e->out;
    const uint64_t size = e->ringSize;
    size_t done = 0;
    while (done < bytes.size()) {
        if (e->failed || e->ended.load(std::memory_order_relaxed))
            return WIRE_IO_ERROR;
        uint64_t tail = r->tail.load(std::memory_order_acquire);
        uint64_t used = e->outHead - tail;  // unsigned: a tail ahead of the head is huge
        if (used > size) {
            e->failed = 1;
            return WIRE_IO_ERROR;
        }
        uint64_t room = size - used;
        if (room == 0) {
            if (shm_wait(e, &r->spaceWake, &r->producerSleeping,
                         [r, tail] { return r->tail.load(std::memory_order_acquire) != tail; }) != 0)
                return WIRE_IO_ERROR;
            continue;
        }
        size_t left = bytes.size() - done;
        size_t k = left < room ? left : static_cast<size_t>(room);
        size_t off = static_cast<size_t>(e->outHead & (size - 1));
        size_t first = k < size - off ? k : static_cast<size_t>(size - off);
        memcpy(e->outData + off, bytes.data() + done, first);
        if (k > first)
            memcpy(e->outData, bytes.data() + done + first, k - first);
        e->outHead += k;
        done += k;
        // The release store follows the copies, so a consumer that acquires this head also sees
        // the bytes below it.
        r->head.store(e->outHead, std::memory_order_release);
        shm_wake(&r->dataWake, &r->consumerSleeping);
    }
    return WIRE_OK;
}

int64_t wire_shm_spin_default_ns()
{
    // Evaluated once for the process; later changes of the environment variable have no effect.
    static const int64_t ns = [] {
        const char* v = getenv("QMGR_SHM_SPIN_US");
        if (v == nullptr || *v == '\0') {
            // On one processor the other side cannot run while this one spins.
            cpu_set_t cpus;
            int one = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2;
            return one ? int64_t{0} : SHM_SPIN_DEFAULT_NS;
        }
        char* endp = nullptr;
        long us = strtol(v, &endp, 10);
        // Text after the number, a negative value or more than 100000 falls back to the default.
        // "20" gives 20000 ns, and "0" turns spinning off.
        if (*endp != '\0' || us < 0 || us > 100000)
            return SHM_SPIN_DEFAULT_NS;
        return static_cast<int64_t>(us) * 1000;
    }();
    return ns;
}

int wire_shm_enabled()
{
    const char* v = getenv("QMGR_LOCAL_TRANSPORT");
    return v == nullptr || strcmp(v, "socket") != 0;
}

// The descriptor rides on the first sendmsg. If that sends only part of the bytes, the rest
// follows as plain data, so the descriptor is not sent twice. Empty bytes give WIRE_IO_ERROR, as
// nothing was sent.
int wire_send_with_fd(int sock, std::span<const uint8_t> bytes, int fd)
{
    struct iovec iov = {const_cast<uint8_t*>(bytes.data()), bytes.size()};
    union {
        char buf[CMSG_SPACE(sizeof(int))];
        struct cmsghdr align;
    } u;
    // Zeroed so that no stack bytes go out in the padding; the union gives the buffer the
    // alignment of a cmsghdr.
    memset(&u, 0, sizeof u);
    struct msghdr mh = {};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    if (fd >= 0) {
        mh.msg_control = u.buf;
        mh.msg_controllen = sizeof u.buf;
        struct cmsghdr* c = CMSG_FIRSTHDR(&mh);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    do {
        n = sendmsg(sock, &mh, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return WIRE_IO_ERROR;
    if (static_cast<size_t>(n) < bytes.size())
        return wire_write_all(sock, bytes.subspan(static_cast<size_t>(n)));
    return WIRE_OK;
}

// Reads exactly n bytes with recvmsg, keeping the first descriptor that arrives. Returns
// WIRE_OK, WIRE_EOF (nothing read, end of stream: only when eofOk) or WIRE_IO_ERROR.
static int recv_exact(int sock, uint8_t* buf, size_t n, int* fd, int eofOk)
{
    size_t done = 0;
    while (done < n) {
        struct iovec iov = {buf + done, n - done};
        union {
            // Room for four descriptors, though only one is kept: surplus ones then arrive here
            // and can be closed. More than fit set MSG_CTRUNC, which fails the read below.
            char buf[CMSG_SPACE(4 * sizeof(int))];
            struct cmsghdr align;
        } u;
        struct msghdr mh = {};
        mh.msg_iov = &iov;
        mh.msg_iovlen = 1;
        mh.msg_control = u.buf;
        mh.msg_controllen = sizeof u.buf;
        ssize_t got = recvmsg(sock, &mh, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        for (struct cmsghdr* c = got >= 0 ? CMSG_FIRSTHDR(&mh) : nullptr; c != nullptr; c = CMSG_NXTHDR(&mh, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            // cmsg_len includes the aligned header, which CMSG_LEN(0) takes off; the remainder is
            // the array of descriptors.
            size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; i++) {
                int one;
                memcpy(&one, CMSG_DATA(c) + i * sizeof(int), sizeof one);
                if (*fd < 0)
                    *fd = one;
                else
                    close(one);
            }
        }
        if (got == 0)
            return done == 0 && eofOk ? WIRE_EOF : WIRE_IO_ERROR;
        if (got < 0 || (mh.msg_flags & MSG_CTRUNC))
            return WIRE_IO_ERROR;
        done += static_cast<size_t>(got);
    }
    return WIRE_OK;
}

// The descriptor may arrive with the header or with the payload, so both reads share fd. End of
// stream is accepted only before the first header byte. On any failure a descriptor already
// received is closed here, and the caller gets -1.
int wire_recv_frame_with_fd(int sock, WireHeader* h, std::vector<uint8_t>* payload, size_t maxPayload, int* fd)
{
    *fd = -1;
    uint8_t head[WIRE_HEADER_SIZE];
    int st = recv_exact(sock, head, sizeof head, fd, 1);
    // The announced length is checked before the payload is resized, so a frame over maxPayload
    // causes no allocation.
    if (st == WIRE_OK && (wire_parse_header(head, h) != WIRE_OK || h->length > maxPayload))
        st = WIRE_BAD_FRAME;
    if (st == WIRE_OK) {
        payload->resize(h->length);
        st = recv_exact(sock, payload->data(), payload->size(), fd, 0);
    }
    if (st != WIRE_OK && *fd >= 0) {
        close(*fd);
        *fd = -1;
    }
    return st;
}
