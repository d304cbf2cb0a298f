// qmgrd's own services as the command core sees them (QcServices): SVRCONN channels and their
// running instances, the TCP listeners, and the command server.
//
// A client session that connected over a channel is one instance of it (CURRENT, RUNNING).
// STOP CHANNEL ends the instances (all, or those of one connection name) and leaves the
// channel STOPPED, so that new clients get MQRC_CHANNEL_NOT_AVAILABLE until START CHANNEL;
// with STATUS(INACTIVE) the channel accepts the next client at once. As on IBM MQ, stopping a
// channel without instances is refused (not active). The stopped state lasts while qmgrd runs.
#include "qmgr/server/log.h"
#include "qmgr/server/mca.h"
#include "qmgr/server/server.h"
#include "qmgr/wire/tls.h"

#include <cmqcfc.h>

#include <ctime>

// Answers the command core's requests about channels, listeners and the command server. The
// channel functions work on two pieces of shared state under srv->lock: the session list, where a
// client channel's instances are found, and stoppedChannels, which STOP fills, START empties and
// the admit check reads when a client connects. QsServiceImpl sits on top: where client and
// message channels are stopped differently it asks mca_is_message_channel first, then calls the
// function here or its mca_ counterpart. Its guarded helper turns an allocation failure into a
// reason code.
int qs_generic_match(const std::string& generic, const std::string& name)
{
    if (generic.empty() || generic == "*")
        return 1;
    // For "APP.*" the first 4 characters are compared, so "APP.ONE" matches. A name shorter than
    // the prefix, such as "APP", is compared at its own length and comes out unequal.
    if (generic.back() == '*')
        return name.compare(0, generic.size() - 1, generic, 0, generic.size() - 1) == 0;
    // A '*' anywhere but at the end is an ordinary character here.
    return generic == name;
}

// Checks run from definition to state: existence, type, then stopped. The store is read before
// srv->lock is taken, so the lock covers only the look at stoppedChannels.
MQLONG qs_channel_admit(QsServer* srv, const std::string& channel)
{
    MQLONG type = 0;
    if (channel.empty() || qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_CHANNEL_TYPE, &type) != 0)
        return MQRC_UNKNOWN_CHANNEL_NAME;
    if (type != MQCHT_SVRCONN)
        return MQRC_CHANNEL_CONFIG_ERROR;
    std::lock_guard<std::mutex> lock(srv->lock);
    if (srv->stoppedChannels.count(channel) != 0)
        return MQRC_CHANNEL_NOT_AVAILABLE;
    return MQRC_NONE;
}

// Counts the sessions it tells to end; it does not wait for their threads. srv->lock is held
// across the loop and is not recursive, so nothing called there may take it again.
MQLONG qs_channel_stop(QsServer* srv, const std::string& channel, const std::string& connName, int inactive)
{
    MQLONG type = 0;
    if (qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_CHANNEL_TYPE, &type) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    int ended = 0;
    {
        std::lock_guard<std::mutex> lock(srv->lock);
        for (const std::shared_ptr<QsSession>& s : srv->sessions) {
            if (s->tcp && s->channel == channel && (connName.empty() || connName == s->peerAddress)) {
                qs_session_force_end(s.get());
                ended++;
            }
        }
        // Leaving here keeps stoppedChannels as it was, so a refused stop does not change whether
        // clients are admitted.
        if (ended == 0)
            return MQRCCF_CHANNEL_NOT_ACTIVE;
        // The mark applies to the whole channel even when a connection name limited which
        // instances ended. It is set under the same lock as the loop, so the admit check cannot
        // run between the two.
        if (!inactive)
            srv->stoppedChannels.insert(channel);
    }
    qs_log("channel %s stopped: %d instance(s) ended", channel.c_str(), ended);
    return 0;
}

MQLONG qs_channel_start(QsServer* srv, const std::string& channel)
{
    // Message channels keep their state elsewhere; stoppedChannels is used for the others only.
    if (mca_is_message_channel(srv, channel))
        return mca_start(srv, channel);
    MQLONG type = 0;
    if (qmobj_get_int(srv->store, MQOT_CHANNEL, channel, MQIACH_CHANNEL_TYPE, &type) != 0)
        return MQRCCF_CHANNEL_NOT_FOUND;
    std::lock_guard<std::mutex> lock(srv->lock);
    // Erasing a name that is not in the set does nothing, so starting a channel that was never
    // stopped also returns 0.
    srv->stoppedChannels.erase(channel);
    return 0;
}

void qs_channel_rows(QsServer* srv, const std::string& generic, std::vector<QmObject>* rows)
{
    std::lock_guard<std::mutex> lock(srv->lock);
    for (const std::shared_ptr<QsSession>& s : srv->sessions) {
        if (!s->tcp || s->channel.empty() || !qs_generic_match(generic, s->channel))
            continue;
        QmObject row;
        row.type = MQOT_CHANNEL;
        row.name = s->channel;
        row.strs[MQCACH_CHANNEL_NAME] = s->channel;
        row.ints[MQIACH_CHANNEL_TYPE] = MQCHT_SVRCONN;
        row.strs[MQCACH_CONNECTION_NAME] = s->peerAddress;
        row.ints[MQIACH_CHANNEL_INSTANCE_TYPE] = MQOT_CURRENT_CHANNEL;
        row.ints[MQIACH_CHANNEL_STATUS] = MQCHS_RUNNING;
        row.ints[MQIACH_CHANNEL_SUBSTATE] = MQCHSSTATE_RECEIVING;
        row.ints[MQIACH_BYTES_SENT] = static_cast<MQLONG>(s->bytesOut.load());
        row.ints[MQIACH_BYTES_RECEIVED] = static_cast<MQLONG>(s->bytesIn.load());
        row.ints[MQIACH_MSGS] = static_cast<MQLONG>(s->calls.load());
        row.ints[MQIACH_CURRENT_SHARING_CONVS] = 1;
        row.ints[MQIACH_MAX_SHARING_CONVS] = 1;
        struct tm tmv;
        localtime_r(&s->connectedAt, &tmv);
        char buf[32];
        strftime(buf, sizeof buf, "%Y-%m-%d", &tmv);
        row.strs[MQCACH_CHANNEL_START_DATE] = buf;
        strftime(buf, sizeof buf, "%H.%M.%S", &tmv);
        row.strs[MQCACH_CHANNEL_START_TIME] = buf;
        if (s->tls != nullptr) {
            // What the handshake settled: the CipherSpec, the protocol, the client's certificate.
            row.strs[MQCACH_SSL_CIPHER_SPEC] = wire_tls_cipher_ibm_name(s->tlsProtocol, s->tlsCipher);
            row.ints[MQIACH_SECURITY_PROTOCOL] =
                s->tlsProtocol >= WIRE_TLS_V13 ? MQSECPROT_TLSV13 : MQSECPROT_TLSV12;
            row.strs[MQCACH_SSL_SHORT_PEER_NAME] = s->tlsPeerDn;
            row.strs[MQCACH_SSL_CERT_ISSUER_NAME] = s->tlsIssuerDn;
            row.ints[MQIACH_SSL_KEY_RESETS] = 0;  // the secret key is never renegotiated here
            row.strs[MQCACH_SSL_KEY_RESET_DATE] = "";
            row.strs[MQCACH_SSL_KEY_RESET_TIME] = "";
            row.strs[MQCACH_SSL_CERT_USER_ID] = "";
        }
        rows->push_back(std::move(row));
    }
}

namespace {

// Every service of the interface is answered here; leaving one out makes this class abstract
// and the server's construction of it fail to compile.
class QsServiceImpl final : public QcServices {
public:
    explicit QsServiceImpl(QsServer* srv) : srv_(srv) {}
    MQLONG channel_start(const std::string& name) override { return guarded([&] { return qs_channel_start(srv_, name); }); }
    // For a message channel this is the quiesce form, and connName and qmName play no part in
    // choosing what stops.
    MQLONG channel_stop(const std::string& name, const std::string& connName, const std::string& qmName,
                        int inactive) override
    {
        if (mca_is_message_channel(srv_, name))
            return guarded([&] { return mca_stop(srv_, name, MQMODE_QUIESCE, inactive); });
        // SVRCONN instances have no remote queue manager: one named matches none of them.
        if (!qmName.empty())
            return MQRCCF_CHANNEL_NOT_ACTIVE;
        return guarded([&] { return qs_channel_stop(srv_, name, connName, inactive); });
    }
    MQLONG listener_start(const std::string& name) override
    {
        return guarded([&] { return qs_listener_start(srv_, name); });
    }
    MQLONG listener_stop(const std::string& name) override
    {
        return guarded([&] { return qs_listener_stop(srv_, name); });
    }
    // Client instances come first, then message channels. If memory runs out midway, the rows
    // already added stay in the list beside the error reason.
    MQLONG channel_rows(const std::string& generic, std::vector<QmObject>* rows) override
    {
        return guarded([&] {
            qs_channel_rows(srv_, generic, rows);
            mca_status_rows(srv_, generic, 0, rows);
            return MQLONG(0);
        });
    }
    MQLONG channel_saved_rows(const std::string& generic, std::vector<QmObject>* rows) override
    {
        return guarded([&] {
            mca_status_rows(srv_, generic, 1, rows);
            return MQLONG(0);
        });
    }
    // The mode reaches message channels only; for others it is dropped and the plain stop decides.
    MQLONG channel_stop_mode(const std::string& name, const std::string& connName, const std::string& qmName,
                             MQLONG mode, int inactive) override
    {
        if (!mca_is_message_channel(srv_, name))
            return channel_stop(name, connName, qmName, inactive);
        return guarded([&] { return mca_stop(srv_, name, mode, inactive); });
    }
    MQLONG channel_ping(const std::string& name, MQLONG dataLength) override
    {
        return guarded([&] { return mca_ping(srv_, name, dataLength); });
    }
    MQLONG channel_reset(const std::string& name, MQLONG seq) override
    {
        return guarded([&] { return mca_reset(srv_, name, seq); });
    }
    MQLONG channel_resolve(const std::string& name, int commit) override
    {
        return guarded([&] { return mca_resolve(srv_, name, commit); });
    }
    MQLONG listener_rows(const std::string& generic, std::vector<QmObject>* rows) override
    {
        return guarded([&] {
            qs_listener_rows(srv_, generic, rows);
            return MQLONG(0);
        });
    }
    // The result is a status value, not a reason code, so it is returned without the guarded
    // wrapper.
    MQLONG cmdserver_status() override { return qs_cmdserver_status(srv_); }
    // Types other than SSL are accepted with 0 and nothing is done.
    MQLONG security_refresh(MQLONG type) override
    {
        return type == MQSECTYPE_SSL ? guarded([&] { return qs_tls_refresh(srv_, "SSL"); }) : MQLONG(0);
    }

private:
    // Runs f before returning, which is why the callers' lambdas may capture their parameters by
    // reference. Only std::bad_alloc is translated; other exceptions pass through. Each lambda
    // must yield an MQLONG, hence the explicit MQLONG(0) after the row calls.
    template <typename F>
    static MQLONG guarded(F f)
    {
        try {
            return f();
        } catch (const std::bad_alloc&) {
            return MQRC_STORAGE_NOT_AVAILABLE;
        }
    }
    // Not owned: the server must outlive this object.
    QsServer* srv_;
};

}  // namespace

std::unique_ptr<QcServices> qs_services_new(QsServer* srv) { return std::make_unique<QsServiceImpl>(srv); }
