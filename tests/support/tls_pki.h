// Certificates for TLS tests, made with OpenSSL at run time: a certificate authority, personal
// certificates it signs (or that sign themselves), and key repositories written from them as
// PKCS#12 (several labels in one file, with a stash) or PEM (labels as "friendlyName:" lines).
#pragma once

#include <string>
#include <vector>

struct TestPki;

// A new authority with the subject "O=Stand-in,CN=<cn>". Returns null when OpenSSL failed.
TestPki* pki_new(const std::string& cn);
void pki_free(TestPki* pki);
// Issues a personal certificate named id with the subject given as "C=GB,O=Stand-in,CN=QM1"
// (attributes in encoded order; IBM shows them reversed). Returns 0 or 1.
// With ocspUrl, the certificate names that OCSP responder in its authority information access;
// with ec, its key is an elliptic-curve (P-256) key for ECDSA, else RSA.
int pki_issue(TestPki* pki, const std::string& id, const std::string& subject, const std::string& ocspUrl = "",
              int ec = 0);

// One personal certificate of a repository: the id it was issued as and its label.
struct PkiLabel {
    std::string id;
    std::string label;
};

// Writes stem.p12 with the personal certificates and, as trusted certificates, the authority
// of each PKI in trust (the PKI itself is not trusted unless listed), under password. With
// stash, also writes stem.sth (mode 0600). Returns 0 or 1.
int pki_write_p12(TestPki* pki, const std::string& stem, const std::string& password, const std::vector<PkiLabel>& personal,
                  const std::vector<TestPki*>& trust, int stash);
// Writes a PEM repository (keys not encrypted; a personal certificate with an empty label gets
// no "friendlyName:" line). Returns 0 or 1.
int pki_write_pem(TestPki* pki, const std::string& path, const std::vector<PkiLabel>& personal,
                  const std::vector<TestPki*>& trust);

// Writes the authority's certificate and key as PEM files (for an OCSP responder). Returns 0 or 1.
int pki_write_ca(TestPki* pki, const std::string& certPath, const std::string& keyPath);
// The serial number (upper-case hexadecimal) and the one-line subject ("/O=Stand-in/CN=QM1")
// of an issued certificate ("" when there is none of that id).
std::string pki_serial(TestPki* pki, const std::string& id);
std::string pki_subject(TestPki* pki, const std::string& id);
