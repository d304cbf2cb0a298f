// The connection texts of client bindings: connection names ("host(port)", comma-separated
// lists), the local address of a client channel, the MQSERVER environment variable, and the
// CHANNELS stanza of a client configuration file (mqclient.ini).
//
// Formats, as IBM MQ's client reads them:
//   ConnectionName  host[(port)][,host[(port)]]...    port 1414 when absent; host a name, an
//                   IPv4 address or an IPv6 address (bare, or in brackets)
//   LocalAddress    [host][(low[,high])]               the address and port range to bind to
//   MQSERVER        ChannelName/TransportType/ConnectionName   (transport TCP only)
//   mqclient.ini    stanzas "NAME:" followed by "Key=Value" lines; from CHANNELS this reads
//                   DefRecon (YES, NO, QMGR, DISABLED), ReconDelay ((delay[,rand])...) and
//                   MQReconnectTimeout (seconds); from SSL: SSLKeyRepository,
//                   SSLKeyRepositoryPassword, CertificateLabel, OCSPCheckExtensions (YES, NO)
//                   and OCSPAuthentication (REQUIRED, WARN, OPTIONAL)
//
// Not part of the frame format: this lives in qmgr/wire because the client library, qmgrd and
// qmgrctl all need it, and qmgr/wire is the only code they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int WIRE_DEFAULT_PORT = 1414;

struct WireHostPort {
    std::string host;
    int port = WIRE_DEFAULT_PORT;
};

// Parses a connection name list. Returns 0 and fills *out (at least one entry), or 1 when an
// entry is empty or its port is not a number from 1 to 65535.
int wire_parse_conname_list(const std::string& text, std::vector<WireHostPort>* out);

// A parsed local address: host empty means any address; ports 0 mean any port.
struct WireLocalAddress {
    std::string host;
    int lowPort = 0;
    int highPort = 0;
};
// Parses a local address. Returns 0, or 1 when it is malformed.
int wire_parse_local_address(const std::string& text, WireLocalAddress* out);

// The three parts of MQSERVER. Returns 0, or 1 when a part is missing, the channel name is
// longer than 20 characters or the transport is not TCP.
int wire_parse_mqserver(const std::string& text, std::string* channel, std::string* conname);

// One step of a reconnection delay schedule: delay plus a random part of up to rand ms.
struct WireReconDelay {
    int delayMs = 0;
    int randMs = 0;
};

// What the SSL stanza of a client configuration file says (absent keys: empty or -1).
struct WireClientIniSsl {
    std::string keyRepository;
    std::string keyRepositoryPassword;
    std::string certificateLabel;
    int ocspCheckExtensions = -1;             // 1 YES, 0 NO
    int ocspAuthentication = -1;              // 0 REQUIRED, 1 WARN, 2 OPTIONAL
};

// What a client configuration file says about reconnection (absent keys keep the defaults).
struct WireClientIni {
    WireClientIniSsl ssl;
    int defRecon = -1;                        // MQRCN_* from DefRecon, -1 when not given
    std::vector<WireReconDelay> reconDelay;   // empty when not given
    int reconnectTimeout = -1;                // seconds, -1 when not given
};

// Parses the text of a client configuration file. Unknown stanzas and keys are ignored, and so
// is a value that does not parse. Returns 0.
int wire_parse_client_ini(const std::string& text, WireClientIni* out);

// IBM MQ's default reconnection delays: (1000,200)(2000,200)(4000,1000).
std::vector<WireReconDelay> wire_default_recon_delay();
