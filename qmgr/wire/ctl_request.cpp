// qmgrctl's administrative requests to a running qmgrd: one connection per request.
#include "qmgr/wire/ctl_request.h"

#include "qmgr/wire/frame.h"
#include "qmgr/wire/paths.h"
#include "qmgr/wire/requests.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Connects to the queue manager's socket, sends one request frame and reads its reply into
// *in (the payload stays valid in *in). Returns 0, or 1 with the reason in *err.
static int ctl_exchange(const std::string& qmName, WireWriter* w, WireInput* in,
                        std::span<const uint8_t>* payload, std::string* err)
{
    // The caller must have begun the frame and added its items; finishing it happens here. Both w
    // and in belong to the caller, and in must outlive any use of *payload.
    std::string path = qmpath_socket(qmName);
    int fd = wire_connect_unix(path);
    if (fd < 0) {
        *err = "cannot connect to " + path + ": " + strerror(errno);
        return 1;
    }
    in->fd = fd;
    std::span<const uint8_t> frame = wire_finish(w);
    uint32_t code;
    // The writer keeps only bytes, so the request code is read back from offset 4 of the finished
    // header to compare with the reply.
    memcpy(&code, frame.data() + 4, 4);
    WireHeader h;
    int st = wire_write_all(fd, frame);
    // The reply is awaited only after the whole request went out; otherwise the write's status is
    // kept for the test below.
    if (st == WIRE_OK)
        st = wire_read_frame(in, &h, payload);
    // Closing ahead of the status test covers success and failure alike. The payload views
    // in->buf, not the descriptor, so it stays readable.
    close(fd);
    in->fd = -1;
    if (st != WIRE_OK) {
        *err = "no reply from the queue manager on " + path;
        return 1;
    }
    if (h.code != code) {
        *err = "unexpected reply from the queue manager";
        return 1;
    }
    return 0;
}

int wire_ctl_ping(const std::string& qmName, std::string* err)
{
    WireWriter w;
    wire_begin(&w, WIRE_CTL_PING, 1);
    WireInput in;
    std::span<const uint8_t> payload;
    if (ctl_exchange(qmName, &w, &in, &payload, err) != 0)
        return 1;
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t cc = 0, rc = 0;
    wire_get_i32(&r, &cc);
    wire_get_i32(&r, &rc);
    // Getters keep failing after the first failure, so one test covers both reads. Bytes after the
    // two values are tolerated here, unlike in the other requests.
    if (r.bad) {
        *err = "malformed reply from the queue manager";
        return 1;
    }
    if (cc != 0) {
        *err = "the queue manager refused the request (reason " + std::to_string(rc) + ")";
        return 1;
    }
    return 0;
}

int wire_ctl_mqsc(const std::string& qmName, const std::string& script, std::string* reply,
                  int* failed, std::string* err)
{
    // Checked before connecting, so an oversized script costs no connection. The same limit bounds
    // the reply text below.
    if (script.size() > WIRE_MAX_DATA) {
        *err = "the MQSC script is too long";
        return 1;
    }
    WireWriter w;
    wire_begin(&w, WIRE_CTL_MQSC, 1);
    wire_put_string(&w, script);
    WireInput in;
    std::span<const uint8_t> payload;
    if (ctl_exchange(qmName, &w, &in, &payload, err) != 0)
        return 1;
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t cc = 0, rc = 0, nfailed = 0;
    wire_get_i32(&r, &cc);
    wire_get_i32(&r, &rc);
    // A refusal is recognised after just cc and rc, so it is reported with its reason even when
    // the reply carries no count or text.
    if (!r.bad && cc != 0) {
        *err = "the queue manager refused the request (reason " + std::to_string(rc) + ")";
        return 1;
    }
    wire_get_i32(&r, &nfailed);
    wire_get_string(&r, reply, WIRE_MAX_DATA);
    // Requires that the payload is used up exactly. *reply may already be filled when this fails,
    // whereas *failed is set only on success.
    if (!wire_reader_done(&r)) {
        *err = "malformed reply from the queue manager";
        return 1;
    }
    *failed = nfailed;
    return 0;
}

int wire_ctl_cmdserver(const std::string& qmName, int action, int* reason, int* status, std::string* err)
{
    WireWriter w;
    wire_begin(&w, WIRE_CTL_CMDSERV, 1);
    wire_put_i32(&w, action);
    WireInput in;
    std::span<const uint8_t> payload;
    if (ctl_exchange(qmName, &w, &in, &payload, err) != 0)
        return 1;
    WireReader r;
    wire_reader_init(&r, payload);
    int32_t cc = 0, rc = 0, st = 0;
    wire_get_i32(&r, &cc);
    wire_get_i32(&r, &rc);
    wire_get_i32(&r, &st);
    // The value of cc is read to reach the items behind it but is not tested: an action that was
    // refused still returns 0, and the caller learns the outcome from *reason.
    if (!wire_reader_done(&r)) {
        *err = "malformed reply from the queue manager";
        return 1;
    }
    *reason = rc;
    *status = st;
    return 0;
}
