// Test certificates made with OpenSSL (see tls_pki.h).
#include "tests/support/tls_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <map>
#include <sys/stat.h>

// Makes keys and X.509 certificates with OpenSSL and writes them out as PKCS#12 or PEM
// repositories. pki_new builds a TestPki around a self-signed authority, pki_issue adds
// certificates signed by it under an id, and the repository writers and the serial and subject
// queries find them by that id. The entries hold plain pointers that pki_free releases, so a
// TestPki has to outlive each write that uses it, including those that only list it in trust.
struct PkiEntry {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

struct TestPki {
    PkiEntry ca;
    std::map<std::string, PkiEntry> issued;
    // The next serial number, unique within this authority: its own certificate takes 1 and the
    // first one issued takes 2.
    long serial = 1;
};

static EVP_PKEY* pki_key(int ec) { return ec ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048); }

// Fills a name from "A=v,B=w".
static int pki_name(X509_NAME* name, const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        std::string pair = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t eq = pair.find('=');
        if (eq == std::string::npos)
            return 1;
        std::string attr = pair.substr(0, eq), value = pair.substr(eq + 1);
        if (!X509_NAME_add_entry_by_txt(name, attr.c_str(), MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0))
            return 1;
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return 0;
}

// A null issuer makes the certificate self-signed, with its own subject as issuer and key as
// signing key. The caller owns the result, which is null on failure.
static X509* pki_cert(TestPki* pki, EVP_PKEY* key, const std::string& subject, const PkiEntry* issuer, int isCa,
                      const std::string& ocspUrl = "")
{
    X509* x = X509_new();
    // The value 2 encodes X.509 version 3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), pki->serial++);
    // Valid from an hour ago, so a clock running slightly behind still accepts the certificate.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365);
    X509_set_pubkey(x, key);
    if (pki_name(X509_get_subject_name(x), subject) != 0) {
        X509_free(x);
        return nullptr;
    }
    // The subject has to be filled in by now, as a self-signed certificate copies it.
    X509_set_issuer_name(x, issuer != nullptr ? X509_get_subject_name(issuer->cert) : X509_get_subject_name(x));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer != nullptr ? issuer->cert : x, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints,
                                              isCa ? "critical,CA:TRUE" : "CA:FALSE");
    // X509_add_ext stores a copy, so ext is still ours to free.
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    if (!ocspUrl.empty()) {
        std::string aia = "OCSP;URI:" + ocspUrl;
        ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_info_access, aia.c_str());
        if (ext == nullptr) {
            X509_free(x);
            return nullptr;
        }
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (!X509_sign(x, issuer != nullptr ? issuer->key : key, EVP_sha256())) {
        X509_free(x);
        return nullptr;
    }
    return x;
}

TestPki* pki_new(const std::string& cn)
{
    TestPki* pki = new TestPki();
    pki->ca.key = pki_key(0);
    pki->ca.cert = pki->ca.key != nullptr ? pki_cert(pki, pki->ca.key, "O=Stand-in,CN=" + cn, nullptr, 1) : nullptr;
    if (pki->ca.cert == nullptr) {
        // Works on a half-built PKI, since the OpenSSL free functions accept null.
        pki_free(pki);
        return nullptr;
    }
    return pki;
}

void pki_free(TestPki* pki)
{
    if (pki == nullptr)
        return;
    EVP_PKEY_free(pki->ca.key);
    X509_free(pki->ca.cert);
    for (auto& e : pki->issued) {
        EVP_PKEY_free(e.second.key);
        X509_free(e.second.cert);
    }
    delete pki;
}

int pki_issue(TestPki* pki, const std::string& id, const std::string& subject, const std::string& ocspUrl, int ec)
{
    PkiEntry e;
    e.key = pki_key(ec);
    e.cert = e.key != nullptr ? pki_cert(pki, e.key, subject, &pki->ca, 0, ocspUrl) : nullptr;
    if (e.cert == nullptr) {
        EVP_PKEY_free(e.key);
        return 1;
    }
    // From here the map's entry holds the key and certificate, and pki_free releases them; a
    // failed issue stores nothing.
    pki->issued[id] = e;
    return 0;
}

static int pki_write_file(const std::string& path, const void* data, size_t n)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 1;
    int bad = fwrite(data, 1, n, f) != n;
    // Buffered data may reach the disk only at fclose, so its result counts as a write error too.
    bad |= fclose(f) != 0;
    chmod(path.c_str(), 0600);
    return bad;
}

int pki_write_p12(TestPki* pki, const std::string& stem, const std::string& password, const std::vector<PkiLabel>& personal,
                  const std::vector<TestPki*>& trust, int stash)
{
    STACK_OF(PKCS7)* safes = nullptr;
    STACK_OF(PKCS12_SAFEBAG)* certBags = nullptr;
    STACK_OF(PKCS12_SAFEBAG)* keyBags = nullptr;
    int keyId = 0;
    for (const PkiLabel& p : personal) {
        auto it = pki->issued.find(p.id);
        if (it == pki->issued.end())
            return 1;
        // The same local key id on both bags ties a certificate to its key. The first pair gets 00
        // 00 00 01; the single counting byte keeps ids distinct for 256 pairs.
        unsigned char id[4] = {0, 0, 0, static_cast<unsigned char>(++keyId)};
        PKCS12_SAFEBAG* cb = PKCS12_add_cert(&certBags, it->second.cert);
        // Each key is encrypted on its own here, under the repository's password.
        PKCS12_SAFEBAG* kb = PKCS12_add_key(&keyBags, it->second.key, 0, PKCS12_DEFAULT_ITER,
                                            NID_aes_256_cbc, password.c_str());
        if (cb == nullptr || kb == nullptr)
            return 1;
        PKCS12_add_friendlyname(cb, p.label.c_str(), -1);
        PKCS12_add_friendlyname(kb, p.label.c_str(), -1);
        PKCS12_add_localkeyid(cb, id, sizeof id);
        PKCS12_add_localkeyid(kb, id, sizeof id);
    }
    // Authorities get no friendly name or key id, which sets them apart from the personal
    // certificates.
    for (TestPki* t : trust)
        if (PKCS12_add_cert(&certBags, t->ca.cert) == nullptr)
            return 1;
    // The certificates are encrypted as one safe. The keys' safe is given -1, meaning no further
    // encryption, as each key is already encrypted. A list that stayed empty gets no safe.
    if ((certBags != nullptr && !PKCS12_add_safe(&safes, certBags, NID_aes_256_cbc, PKCS12_DEFAULT_ITER,
                                                 password.c_str())) ||
        (keyBags != nullptr && !PKCS12_add_safe(&safes, keyBags, -1, 0, nullptr)))
        return 1;
    // The safes hold encoded copies, so the bags can go.
    sk_PKCS12_SAFEBAG_pop_free(certBags, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    PKCS12* p12 = PKCS12_add_safes(safes, 0);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    if (p12 == nullptr || !PKCS12_set_mac(p12, password.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER, EVP_sha256())) {
        PKCS12_free(p12);
        return 1;
    }
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer, which is why OPENSSL_free releases it.
    int n = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (n <= 0)
        return 1;
    int bad = pki_write_file(stem + ".p12", der, static_cast<size_t>(n));
    OPENSSL_free(der);
    // The stash is written only after the .p12 succeeded.
    if (!bad && stash) {
        std::string line = password + "\n";
        bad = pki_write_file(stem + ".sth", line.data(), line.size());
    }
    return bad;
}

static std::string pki_pem_cert(X509* x)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    // p points into the BIO's own memory, so the text is copied before BIO_free.
    std::string s(p, static_cast<size_t>(n));
    BIO_free(b);
    return s;
}

static std::string pki_pem_key(EVP_PKEY* k)
{
    BIO* b = BIO_new(BIO_s_mem());
    // The null cipher leaves the key unencrypted, so no password is needed to read it.
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    std::string s(p, static_cast<size_t>(n));
    BIO_free(b);
    return s;
}

int pki_write_pem(TestPki* pki, const std::string& path, const std::vector<PkiLabel>& personal,
                  const std::vector<TestPki*>& trust)
{
    std::string text;
    for (const PkiLabel& p : personal) {
        auto it = pki->issued.find(p.id);
        if (it == pki->issued.end())
            return 1;
        // The label is repeated before the key and before the certificate, so both blocks carry
        // it.
        std::string bag = p.label.empty() ? "" : "Bag Attributes\n    friendlyName: " + p.label + "\n";
        text += bag + pki_pem_key(it->second.key);
        text += bag + pki_pem_cert(it->second.cert);
    }
    for (TestPki* t : trust)
        text += pki_pem_cert(t->ca.cert);
    return pki_write_file(path, text.data(), text.size());
}

int pki_write_ca(TestPki* pki, const std::string& certPath, const std::string& keyPath)
{
    std::string cert = pki_pem_cert(pki->ca.cert), key = pki_pem_key(pki->ca.key);
    // The single | attempts both files even if one fails.
    return pki_write_file(certPath, cert.data(), cert.size()) | pki_write_file(keyPath, key.data(), key.size());
}

std::string pki_serial(TestPki* pki, const std::string& id)
{
    auto it = pki->issued.find(id);
    if (it == pki->issued.end())
        return "";
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(it->second.cert), nullptr);
    char* hex = BN_bn2hex(bn);
    std::string s = hex != nullptr ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    // Keeps two digits to a byte, so serial 2 reads "02".
    return s.size() % 2 != 0 ? "0" + s : s;
}

std::string pki_subject(TestPki* pki, const std::string& id)
{
    auto it = pki->issued.find(id);
    if (it == pki->issued.end())
        return "";
    char buf[512];
    // Writes at most 512 bytes with the terminating NUL; a longer subject is cut.
    X509_NAME_oneline(X509_get_subject_name(it->second.cert), buf, sizeof buf);
    return buf;
}
