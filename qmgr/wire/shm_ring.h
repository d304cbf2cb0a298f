// The shared-memory transport of local bindings: two byte rings in one segment, requests from
// the client library to qmgrd and replies back, each carrying the same frames as the socket.
//
// qmgrd creates the segment (a sealed memfd, mode 0600: it cannot be shrunk under a mapping,
// and only a process it is handed to reaches it) when a local client asks for it on its Unix
// socket, and passes the descriptor back with SCM_RIGHTS. The socket stays open: its hang-up
// still tells either side that the other has gone, and a wait on a ring looks at it whenever a
// wake-up is late. A waiting side spins a little before it sleeps on a futex of the segment;
// the writer wakes it only when it has said that it sleeps.
//
// Layout: one page of control words (each ring's head, tail, wake counters and sleep flags,
// every word on its own cache line), then the request ring, then the reply ring, each
// ringSize bytes (a power of two). head and tail count bytes since the start and never wrap.
//
// Neither side trusts the other's words: every index read from the segment is checked against
// the reader's own copy of its position and of the ring size (a producer's head at most
// ringSize ahead of what was consumed, a consumer's tail never ahead of what was produced nor
// more than ringSize behind). A bad index ends the stream (failed is set); bytes are always
// copied out of the ring before anything parses them.
#pragma once

#include "qmgr/wire/frame.h"

#include <atomic>
#include <cstdint>
#include <string>

constexpr uint32_t WIRE_SHM_MAGIC = 0x4D485351u;  // 'Q' 'S' 'H' 'M'
constexpr uint32_t WIRE_SHM_VERSION = 1;
// 256 KB a direction: at least what a Unix socket buffers, so that a client that sends several
// requests before it reads their replies can go as far ahead as over the socket. (A megabyte
// streams through rings of 64 KB to 1 MB equally fast: both sides copy at once.)
constexpr uint32_t WIRE_SHM_RING_DEFAULT = 256u * 1024u;
constexpr uint32_t WIRE_SHM_RING_ASK_MAX = 1024u * 1024u;  // the most a client may ask qmgrd for
constexpr uint32_t WIRE_SHM_RING_MIN = 4096u;
constexpr uint32_t WIRE_SHM_RING_MAX = 16u * 1024u * 1024u;
constexpr size_t WIRE_SHM_CTL_SIZE = 4096;

// The control words of one ring (in the segment).
struct WireShmRingCtl {
    alignas(64) std::atomic<uint64_t> head;       // bytes written, by the producer
    alignas(64) std::atomic<uint64_t> tail;       // bytes read, by the consumer
    alignas(64) std::atomic<uint32_t> dataWake;   // futex: bumped to wake a consumer waiting for data
    std::atomic<uint32_t> consumerSleeping;       // 1 while the consumer may sleep on dataWake
    alignas(64) std::atomic<uint32_t> spaceWake;  // futex: bumped to wake a producer waiting for room
    std::atomic<uint32_t> producerSleeping;       // 1 while the producer may sleep on spaceWake
};

// The segment's first page.
struct WireShmCtl {
    uint32_t magic;
    uint32_t version;
    uint32_t ringSize;
    uint32_t reserved;
    WireShmRingCtl ring[2];  // 0: requests (client to server), 1: replies
};

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free,
              "the rings need lock-free words that another process can share");
static_assert(sizeof(WireShmCtl) <= WIRE_SHM_CTL_SIZE, "control words fit in the first page");

enum WireShmRole { WIRE_SHM_SERVER = 0, WIRE_SHM_CLIENT = 1 };

// One process's end of a segment: it reads one ring and writes the other. Everything but the
// mapped words is private to the process. stream is the first member: the frame reader and
// writer reach the end through it (wire_shm_of turns it back).
struct WireShmEnd {
    WireStream stream;
    void* map = nullptr;
    size_t mapLen = 0;
    uint32_t ringSize = 0;             // this process's own copy, never read back from the segment
    WireShmRingCtl* in = nullptr;      // the ring read
    const uint8_t* inData = nullptr;
    uint64_t inTail = 0;               // bytes consumed so far
    WireShmRingCtl* out = nullptr;     // the ring written
    uint8_t* outData = nullptr;
    uint64_t outHead = 0;              // bytes produced so far
    int peerFd = -1;                   // the socket to the peer (not owned)
    std::atomic<int> ended{0};         // set by wire_shm_abort: every wait and transfer fails
    int failed = 0;                    // the peer's index was out of bounds
    int64_t spinMaxNs = 0;             // longest spin before sleeping (0: never spin)
    int64_t spinNs = 0;                // the current spin, adapted to what spinning achieved
    long sleepNs = 100L * 1000L * 1000L;  // a sleep looks at the peer's socket this often
};

// Creates a segment for a new connection (qmgrd): ringSize bytes per direction, rounded up to
// a power of two within the limits. Returns 0 with *fd the descriptor to pass (the caller
// closes it), or 1 with *err.
int wire_shm_create(uint32_t ringSize, WireShmEnd* end, int* fd, std::string* err);
// Maps a segment received from qmgrd (client). The descriptor is not kept. Returns 0, or 1 with
// *err when it is not a segment of ringSize this library can use.
int wire_shm_attach(int fd, uint32_t ringSize, WireShmEnd* end, std::string* err);
// Sets up an end over an already mapped segment (the two functions above, and tests that
// drive both ends of one mapping). The caller keeps the mapping.
void wire_shm_init_end(WireShmEnd* end, void* map, size_t mapLen, uint32_t ringSize, WireShmRole role);
// The bytes a segment of ringSize needs.
size_t wire_shm_segment_size(uint32_t ringSize);
// Unmaps the segment (after the last transfer; the peer socket is the caller's).
void wire_shm_close(WireShmEnd* end);
// Ends every wait and transfer on the end, from any thread (the mapping stays).
void wire_shm_abort(WireShmEnd* end);

// Reads up to n bytes, waiting for at least one: read(2)'s contract (-1 with errno EPROTO for
// a bad index, EPIPE when the peer or the end is gone).
long wire_shm_read(WireShmEnd* end, void* buf, size_t n);
// Writes all bytes, waiting for room as the peer reads. Returns WIRE_OK or WIRE_IO_ERROR.
int wire_shm_write(WireShmEnd* end, std::span<const uint8_t> bytes);
// The end behind its stream.
inline WireShmEnd* wire_shm_of(WireStream* s) { return reinterpret_cast<WireShmEnd*>(s); }

// How long a waiting end spins before it sleeps: QMGR_SHM_SPIN_US when set (0 to 100000
// microseconds), else the default (none on a single processor).
int64_t wire_shm_spin_default_ns();
// Whether local bindings may use shared memory: not when QMGR_LOCAL_TRANSPORT is "socket".
int wire_shm_enabled();

// Sends bytes on a Unix socket with a descriptor attached (fd < 0: none). Returns WIRE_OK or
// WIRE_IO_ERROR.
int wire_send_with_fd(int sock, std::span<const uint8_t> bytes, int fd);
// Reads one frame of at most maxPayload payload bytes from a Unix socket, taking the first
// descriptor that comes with it (*fd, -1 when none; any other is closed). Returns a WireStatus.
int wire_recv_frame_with_fd(int sock, WireHeader* h, std::vector<uint8_t>* payload, size_t maxPayload, int* fd);
