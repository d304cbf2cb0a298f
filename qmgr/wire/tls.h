// TLS on client and message channels, through OpenSSL: IBM MQ's CipherSpec names, key
// repositories with their stash files, distinguished-name patterns (SSLPEER), and a TLS
// stream that sits behind the frame reader's stream seam (WireStream).
//
// Key repositories, as the queue manager's SSLKEYR and the client's KeyRepository name them:
//   a stem ("/dir/key") means "/dir/key.p12" when that exists, else "/dir/key.pem";
//   a name ending ".p12", ".pfx" or ".pem" is the file itself; a CMS ".kdb" cannot be read.
//   PKCS#12: each private key with its certificate is a personal certificate whose label is
//   its friendlyName; every certificate without a key is trusted (a CA).
//   PEM: the same, the label of a block taken from the "friendlyName:" line of the
//   "Bag Attributes" text in front of it (as openssl pkcs12 writes it).
//   The password: given by the caller, else the first line of the stash file beside the
//   repository ("/dir/key.sth"), which must belong to the user and be readable by nobody
//   else. A PEM repository whose keys are not encrypted needs none.
//
// Streams: the socket is made non-blocking and every OpenSSL call is made under the stream's
// lock, waiting in poll() outside it, so that one thread may write (an event) while another
// waits to read. A receive time-out set with wire_tls_set_timeout bounds every wait for
// input, the handshake included.
#pragma once

#include "qmgr/wire/frame.h"

#include <string>
#include <vector>

// One IBM CipherSpec name and what it allows.
struct WireCipherSpec {
    const char* name;        // IBM's name (SSLCIPH, SSLCipherSpec)
    int minProto;            // TLS1_2_VERSION or TLS1_3_VERSION
    int maxProto;            // the highest protocol the name allows (0: any newer too)
    const char* tls12;       // OpenSSL cipher list for TLS 1.2 (nullptr: none)
    const char* tls13;       // OpenSSL TLS 1.3 ciphersuites (nullptr: none)
};

// Looks up an IBM CipherSpec name (exact, upper case as IBM spells them). Returns the row or
// nullptr when the name is not one the stand-in knows.
const WireCipherSpec* wire_tls_cipher_find(const std::string& name);
// IBM's name of a negotiated cipher (the specific CipherSpec it is), or the OpenSSL name when
// no row names it.
std::string wire_tls_cipher_ibm_name(int protocol, const std::string& opensslName);
// Whether a negotiated connection (protocol version, OpenSSL's name of the cipher)
// satisfies a CipherSpec. Returns 1 or 0.
int wire_tls_cipher_accepts(const WireCipherSpec* cipherSpec, int protocol, const std::string& opensslName);

// Distinguished-name patterns as IBM MQ's SSLPEER takes them: attribute=value pairs separated
// by commas (or semicolons), attribute names CN, T, OU, O, L, ST (SP, S), C, DC, UID, MAIL
// (E, EMAIL), SERIALNUMBER, PC, STREET, DNQ; a value may begin and/or end with '*'; values
// are compared without regard to case and blanks around them; OU and DC may repeat and then
// match the certificate's values of that attribute in order. A pattern matches when every
// pair of it is found in the name. Returns 0 when it matches, 1 when not, 2 when the pattern
// is malformed.
int wire_tls_dn_match(const std::string& pattern, const std::string& dnText);
// Checks a pattern's syntax only. Returns 0 or 2.
int wire_tls_dn_check(const std::string& pattern);
// The distinguished name of a certificate subject in IBM's order and form
// ("CN=QM1,OU=MQ,O=Example,C=GB"), used for matching and for the log.
// (Declared with a void pointer so that the header needs no OpenSSL include.)
std::string wire_tls_dn_text(const void* x509name);

// Results of loading a key repository.
enum WireTlsRepoStatus {
    WIRE_TLS_REPO_OK = 0,
    WIRE_TLS_REPO_MISSING = 1,    // no such file, or a CMS .kdb
    WIRE_TLS_REPO_STASH = 2,      // no password given and the stash is missing or open to others
    WIRE_TLS_REPO_BAD = 3,        // unreadable, wrong password, malformed
    WIRE_TLS_REPO_NO_LABEL = 4    // the label asked for is not in it
};

struct WireTlsRepo;   // opaque: personal certificates by label and trusted certificates

// Loads a repository (password may be empty: then the stash). Returns a WireTlsRepoStatus;
// on success *out is a new repository (free with wire_tls_repo_free). *err says why not,
// never with the password.
int wire_tls_repo_load(const std::string& pathOrStem, const std::string& password, WireTlsRepo** out,
                       std::string* err);
void wire_tls_repo_free(WireTlsRepo* repo);
// The file a repository name resolves to ("" when none exists).
std::string wire_tls_repo_file(const std::string& pathOrStem);
// Whether a repository holds a personal certificate with this label. Returns 1 or 0.
int wire_tls_repo_has_label(const WireTlsRepo* repo, const std::string& label);
// Whether the personal certificates of a repository can be chosen by label: 0 when it holds
// some and none of them has one (PEM files without "friendlyName:" lines), else 1.
int wire_tls_repo_labelled(const WireTlsRepo* repo);

// What one end of a channel asks of the TLS layer.
struct WireTlsConfig {
    const WireCipherSpec* cipher = nullptr;   // the CipherSpec (required)
    std::string label;          // the personal certificate's label ("" : none presented)
    int requireLabel = 0;       // 1: a label that is not in the repository is an error
    int server = 0;             // 1: accepting end
    int askClientCert = 1;      // server: ask the client for a certificate (it may send none)
    std::string serverName;     // client: the name sent in the server-name extension ("": none)
    // Server: chooses the personal certificate by the name the client sent (IBM's per-channel
    // CERTLABL). Returns 1 with *label set to use that label's certificate (when the repository
    // has it), 0 to keep cfg.label's.
    int (*chooseLabel)(void* arg, const std::string& serverName, std::string* label) = nullptr;
    void* chooseArg = nullptr;
};

// The server name through which a TLS client asks for a channel, as IBM MQ forms it: the
// channel name with A-Z in lower case, digits kept and every other byte as two lower-case
// hexadecimal digits and a hyphen, then ".chl.mq.ibm.com" ("TO.QM1" -> "to2e-qm1.chl.mq.ibm.com").
std::string wire_tls_channel_sni(const std::string& channel);
// The channel a server name asks for. Returns 0 with *channel, or 1 when it is not such a name.
int wire_tls_sni_channel(const std::string& serverName, std::string* channel);

struct WireTlsCtx;   // opaque: an OpenSSL context made from a repository and a configuration

// Makes a context. Returns 0, or a WireTlsRepoStatus (WIRE_TLS_REPO_NO_LABEL for a missing
// label that was required; WIRE_TLS_REPO_BAD for anything else) with *err.
int wire_tls_ctx_new(const WireTlsRepo* repo, const WireTlsConfig& cfg, WireTlsCtx** out, std::string* err);
void wire_tls_ctx_free(WireTlsCtx* ctx);

// Handshake results.
enum WireTlsHandshake {
    WIRE_TLS_OK = 0,
    WIRE_TLS_FAILED = 1,       // the handshake failed (alert, no shared cipher, certificate)
    WIRE_TLS_IO = 2,           // the stream ended or timed out before it completed
    WIRE_TLS_REVOKED = 3       // the peer's certificate is revoked
};

// A TLS stream over a connected socket; its first member is the frame reader's seam.
struct WireTls;

// Runs the handshake on fd (which the stream then owns for reads and writes; the caller still
// closes it). timeoutSeconds bounds each wait (0: none). Returns a WireTlsHandshake; on
// WIRE_TLS_OK *out is the stream. *err says why a handshake failed.
int wire_tls_handshake(WireTlsCtx* ctx, int fd, int timeoutSeconds, WireTls** out, std::string* err);
void wire_tls_free(WireTls* t);
// The seam the frame reader and writers use.
WireStream* wire_tls_stream(WireTls* t);
// Sets (seconds > 0) or clears (0) the time-out of every later wait for input.
void wire_tls_set_timeout(WireTls* t, int seconds);
// Writes a whole frame only if it can go at once (an event to a client that may not read).
// Returns WIRE_OK or WIRE_IO_ERROR.
int wire_tls_write_nowait(WireTls* t, std::span<const uint8_t> bytes);

// Whether the stream failed with a TLS error (an alert from the peer, a protocol fault) rather
// than a plain end of the stream. Returns 1 or 0.
int wire_tls_alerted(WireTls* t);

// What the handshake settled.
struct WireTlsPeer {
    int protocol = 0;           // TLS1_2_VERSION, TLS1_3_VERSION
    std::string cipher;         // the negotiated cipher's standard (RFC) name
    int hasCert = 0;            // the peer presented a certificate (verified by the handshake)
    std::string subjectDn;      // its subject in IBM's form
    std::string issuerDn;
    std::string serial;         // hexadecimal
};
void wire_tls_peer(WireTls* t, WireTlsPeer* out);

// The protocol numbers of WireTlsPeer::protocol (OpenSSL's TLS1_2_VERSION and TLS1_3_VERSION).
constexpr int WIRE_TLS_V12 = 0x0303;
constexpr int WIRE_TLS_V13 = 0x0304;

// The first byte of a TLS handshake record: a stream whose first byte is this starts TLS.
constexpr uint8_t WIRE_TLS_RECORD_HANDSHAKE = 0x16;

// OCSP: asks the responders (in order, the first that answers decides) about the peer's
// certificate. useAia: also ask the responder named in the certificate's AIA extension.
// Returns 0 good, 1 revoked, 2 no responder could give an answer (unreachable, malformed).
int wire_tls_ocsp_check(WireTls* t, const std::vector<std::string>& urls, int useAia, int timeoutSeconds,
                        std::string* err);
