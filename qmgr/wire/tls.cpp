// TLS for channels through OpenSSL: CipherSpec names, key repositories, SSLPEER patterns,
// the TLS stream, and OCSP. No cryptography of its own: everything is OpenSSL's.
#include "qmgr/wire/tls.h"
#include "qmgr/wire/tcp.h"

#include <openssl/err.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// CipherSpecs

static_assert(WIRE_TLS_V12 == TLS1_2_VERSION && WIRE_TLS_V13 == TLS1_3_VERSION);

// Every TLS 1.2 cipher any row names (what an accepting end offers before it knows the channel).
static const char* WIRE_TLS12_ALL =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
    "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-SHA384:ECDHE-RSA-AES256-SHA384:"
    "ECDHE-ECDSA-AES128-SHA256:ECDHE-RSA-AES128-SHA256:ECDHE-RSA-CHACHA20-POLY1305:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:AES256-GCM-SHA384:AES128-GCM-SHA256:AES256-SHA256:AES128-SHA256";
// TLS 1.3 suites are set through a separate OpenSSL call from the older ciphers, hence a list of
// their own. Servers and the "*" rows for TLS 1.3 use it.
static const char* WIRE_TLS13_ALL =
    "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256:TLS_AES_128_CCM_SHA256:"
    "TLS_AES_128_CCM_8_SHA256";

static const WireCipherSpec WIRE_CIPHER_SPECS[] = {
    {"TLS_RSA_WITH_AES_128_CBC_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "AES128-SHA256", nullptr},
    {"TLS_RSA_WITH_AES_256_CBC_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "AES256-SHA256", nullptr},
    {"TLS_RSA_WITH_AES_128_GCM_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "AES128-GCM-SHA256", nullptr},
    {"TLS_RSA_WITH_AES_256_GCM_SHA384", TLS1_2_VERSION, TLS1_2_VERSION, "AES256-GCM-SHA384", nullptr},
    {"ECDHE_RSA_AES_128_CBC_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA256", nullptr},
    {"ECDHE_RSA_AES_256_CBC_SHA384", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-RSA-AES256-SHA384", nullptr},
    {"ECDHE_RSA_AES_128_GCM_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", nullptr},
    {"ECDHE_RSA_AES_256_GCM_SHA384", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", nullptr},
    {"ECDHE_ECDSA_AES_128_CBC_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA256", nullptr},
    {"ECDHE_ECDSA_AES_256_CBC_SHA384", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-AES256-SHA384", nullptr},
    {"ECDHE_ECDSA_AES_128_GCM_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", nullptr},
    {"ECDHE_ECDSA_AES_256_GCM_SHA384", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-AES256-GCM-SHA384", nullptr},
    {"ECDHE_RSA_CHACHA20_POLY1305_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305", nullptr},
    {"ECDHE_ECDSA_CHACHA20_POLY1305_SHA256", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305",
     nullptr},
    {"TLS_AES_128_GCM_SHA256", TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "TLS_AES_128_GCM_SHA256"},
    {"TLS_AES_256_GCM_SHA384", TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "TLS_AES_256_GCM_SHA384"},
    {"TLS_CHACHA20_POLY1305_SHA256", TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "TLS_CHACHA20_POLY1305_SHA256"},
    {"TLS_AES_128_CCM_SHA256", TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "TLS_AES_128_CCM_SHA256"},
    {"TLS_AES_128_CCM_8_SHA256", TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "TLS_AES_128_CCM_8_SHA256"},
    // The families: any cipher of the protocols they name.
    {"ANY", TLS1_2_VERSION, 0, "*", "*"},
    {"ANY_TLS12", TLS1_2_VERSION, TLS1_2_VERSION, "*", nullptr},
    {"ANY_TLS12_OR_HIGHER", TLS1_2_VERSION, 0, "*", "*"},
    {"ANY_TLS13", TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "*"},
    {"ANY_TLS13_OR_HIGHER", TLS1_3_VERSION, 0, nullptr, "*"},
    {nullptr, 0, 0, nullptr, nullptr},
};

// An exact, case-sensitive lookup. The result points into the static table, so it is not freed;
// nullptr means an unknown name.
const WireCipherSpec* wire_tls_cipher_find(const std::string& name)
{
    for (const WireCipherSpec* c = WIRE_CIPHER_SPECS; c->name != nullptr; c++)
        if (name == c->name)
            return c;
    return nullptr;
}

// The protocol selects the column to search. The families cannot match, since no OpenSSL cipher is
// called "*", so the result is a specific name, or opensslName itself when no row has it.
std::string wire_tls_cipher_ibm_name(int protocol, const std::string& opensslName)
{
    for (const WireCipherSpec* c = WIRE_CIPHER_SPECS; c->name != nullptr; c++) {
        const char* n = protocol >= TLS1_3_VERSION ? c->tls13 : c->tls12;
        if (n != nullptr && opensslName == n)
            return c->name;
    }
    return opensslName;
}

// Judges a negotiated protocol and cipher against one row. ANY_TLS12 with TLS 1.3 fails on
// maxProto; ANY_TLS12_OR_HIGHER has maxProto 0 and takes both. A null row accepts nothing.
int wire_tls_cipher_accepts(const WireCipherSpec* cipherSpec, int protocol, const std::string& opensslName)
{
    if (cipherSpec == nullptr || protocol < cipherSpec->minProto || (cipherSpec->maxProto != 0 && protocol > cipherSpec->maxProto))
        return 0;
    const char* want = protocol >= TLS1_3_VERSION ? cipherSpec->tls13 : cipherSpec->tls12;
    if (want == nullptr)
        return 0;
    return strcmp(want, "*") == 0 || opensslName == want;
}

// ---------------------------------------------------------------------------------------------
// Distinguished names

namespace {

// One attribute of a parsed name. dn_parse stores the spelling from DN_ATTRS, so that attributes
// can be compared with ==.
struct DnPair {
    std::string attr;   // canonical attribute name
    std::string value;
};

// Maps an accepted spelling, in upper case, to the one used for comparison.
struct DnAttrName {
    const char* word;
    const char* canonical;
};

// Synonyms collapse here: SP and S become ST, USERID becomes UID, EMAIL becomes E. A word not
// listed makes the whole name malformed in dn_parse.
const DnAttrName DN_ATTRS[] = {
    {"CN", "CN"},     {"T", "T"},           {"OU", "OU"},         {"O", "O"},       {"L", "L"},
    {"ST", "ST"},     {"SP", "ST"},         {"S", "ST"},          {"C", "C"},       {"DC", "DC"},
    {"UID", "UID"},   {"USERID", "UID"},    {"MAIL", "MAIL"},     {"E", "E"},       {"EMAIL", "E"},
    {"SERIALNUMBER", "SERIALNUMBER"},       {"PC", "PC"},         {"STREET", "STREET"},
    {"DNQ", "DNQ"},   {"UNSTRUCTUREDNAME", "UNSTRUCTUREDNAME"},   {"UNSTRUCTUREDADDRESS", "UNSTRUCTUREDADDRESS"},
    {nullptr, nullptr},
};

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values other than EOF.
std::string dn_upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Removes blanks and tabs only; carriage returns and newlines stay, which wire_load_pem allows
// for.
std::string dn_trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Parses "A=v,B=w" (commas or semicolons; a backslash escapes the next character; a value may
// be quoted). Returns 0, or 2 when malformed.
int dn_parse(const std::string& text, std::vector<DnPair>* out)
{
    out->clear();
    // Blank text is a valid name with no attributes, so an empty pattern parses and
    // wire_tls_dn_match then accepts any name it can parse.
    if (dn_trim(text).empty())
        return 0;
    size_t i = 0;
    while (i <= text.size()) {
        std::string attr, value;
        while (i < text.size() && text[i] != '=' && text[i] != ',' && text[i] != ';')
            attr += text[i++];
        // Reaching a separator or the end before '=' means an attribute without a value, as in
        // "CN,O=x".
        if (i >= text.size() || text[i] != '=')
            return 2;
        i++;
        std::string rawValue;
        int quoted = 0;
        while (i < text.size() && text[i] == ' ')
            i++;
        if (i < text.size() && text[i] == '"') {
            quoted = 1;
            i++;
            // Quoted text is taken as it stands up to the next quote, so separators and '=' need
            // no escape there.
            while (i < text.size() && text[i] != '"')
                rawValue += text[i++];
            if (i >= text.size())
                return 2;
            i++;
            while (i < text.size() && text[i] == ' ')
                i++;
            // Only blanks may stand between the closing quote and the next separator.
            if (i < text.size() && text[i] != ',' && text[i] != ';')
                return 2;
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != ';') {
                // Steps over the backslash, so the append below takes the next character
                // literally, even a separator or '='. A backslash at the very end has nothing to
                // escape and is kept.
                if (text[i] == '\\' && i + 1 < text.size())
                    i++;
                else if (text[i] == '=')
                    return 2;
                rawValue += text[i++];
            }
        }
        std::string a = dn_upper(dn_trim(attr));
        const DnAttrName* n = DN_ATTRS;
        while (n->word != nullptr && a != n->word)
            n++;
        if (n->word == nullptr)
            return 2;
        DnPair p;
        p.attr = n->canonical;
        // Quotes preserve leading and trailing blanks; an unquoted value loses them.
        p.value = quoted ? rawValue : dn_trim(rawValue);
        // Empty values are refused, which also gives dn_value_match the non-empty pattern it needs
        // for front().
        if (p.value.empty())
            return 2;
        out->push_back(p);
        if (i >= text.size())
            break;
        i++;  // the separator
        if (i >= text.size())
            return 2;  // a trailing separator
    }
    return 0;
}

// A value against a pattern value: case-insensitive, '*' at either end matches any text.
int dn_value_match(const std::string& pattern, const std::string& value)
{
    // Both sides are raised to upper case, which makes the comparison case-insensitive.
    std::string p = dn_upper(pattern), v = dn_upper(value);
    if (p == "*")
        return 1;
    // The size test keeps one '*' from counting as both ends. For "*APP*", lead and trail are 1
    // and core is the 3 characters from index 1, "APP".
    int lead = p.front() == '*', trail = p.size() > 1 && p.back() == '*';
    std::string core = p.substr(lead, p.size() - lead - trail);
    // A '*' inside the text matches nothing; wire_tls_dn_check reports such patterns beforehand.
    if (core.find('*') != std::string::npos)
        return 0;
    if (lead && trail)
        return v.find(core) != std::string::npos;
    // The length is tested first, since the subtraction would wrap for a value shorter than the
    // core.
    if (lead)
        return v.size() >= core.size() && v.compare(v.size() - core.size(), core.size(), core) == 0;
    if (trail)
        return v.compare(0, core.size(), core) == 0;
    return v == core;
}

}  // namespace

// Lets a pattern be validated without a certificate: 0 usable, 2 malformed or with a '*' other
// than at the ends of a value. "CN=APP*" passes, "CN=A*B" does not.
int wire_tls_dn_check(const std::string& pattern)
{
    std::vector<DnPair> pairs;
    if (dn_parse(pattern, &pairs) != 0)
        return 2;
    for (const DnPair& p : pairs) {
        std::string core = p.value;
        if (!core.empty() && core.front() == '*')
            core.erase(0, 1);
        if (!core.empty() && core.back() == '*')
            core.pop_back();
        if (core.find('*') != std::string::npos)
            return 2;
    }
    return 0;
}

// Returns 0 match, 1 no match, 2 bad pattern. A dnText that cannot be parsed counts as no match.
// Attributes that the pattern does not mention are ignored.
int wire_tls_dn_match(const std::string& pattern, const std::string& dnText)
{
    std::vector<DnPair> want, have;
    if (wire_tls_dn_check(pattern) != 0 || dn_parse(pattern, &want) != 0)
        return 2;
    if (dn_parse(dnText, &have) != 0)
        return 1;
    // Each attribute of the pattern: its n-th occurrence matches the name's n-th occurrence.
    for (size_t i = 0; i < want.size(); i++) {
        // Counts earlier uses of the same attribute in the pattern. For "OU=A,OU=B" the second
        // entry has nth 1, so it is held against the name's second OU, and a name with a single OU
        // fails.
        size_t nth = 0;
        for (size_t j = 0; j < i; j++)
            if (want[j].attr == want[i].attr)
                nth++;
        size_t seen = 0;
        int found = 0;
        for (const DnPair& h : have) {
            if (h.attr != want[i].attr)
                continue;
            if (seen++ == nth) {
                found = dn_value_match(want[i].value, h.value);
                break;
            }
        }
        if (!found)
            return 1;
    }
    return 0;
}

// x509name is an X509_NAME, passed untyped. The text is in the syntax dn_parse reads, so it can be
// given to wire_tls_dn_match as dnText.
std::string wire_tls_dn_text(const void* x509name)
{
    const X509_NAME* name = static_cast<const X509_NAME*>(x509name);
    static const struct {
        int nid;
        const char* attr;
    } NAMES[] = {
        {NID_commonName, "CN"},         {NID_title, "T"},          {NID_organizationalUnitName, "OU"},
        {NID_organizationName, "O"},    {NID_localityName, "L"},   {NID_stateOrProvinceName, "ST"},
        {NID_countryName, "C"},         {NID_domainComponent, "DC"}, {NID_userId, "UID"},
        {NID_rfc822Mailbox, "MAIL"},    {NID_pkcs9_emailAddress, "E"}, {NID_serialNumber, "SERIALNUMBER"},
        {NID_postalCode, "PC"},         {NID_streetAddress, "STREET"}, {NID_dnQualifier, "DNQ"},
        {NID_pkcs9_unstructuredName, "UNSTRUCTUREDNAME"}, {NID_pkcs9_unstructuredAddress, "UNSTRUCTUREDADDRESS"},
        {NID_undef, nullptr},
    };
    std::string out;
    if (name == nullptr)
        return out;
    // IBM writes the most specific attribute first: the reverse of the encoded order.
    for (int i = X509_NAME_entry_count(name) - 1; i >= 0; i--) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
        int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
        const char* attr = nullptr;
        for (int k = 0; NAMES[k].attr != nullptr; k++)
            if (NAMES[k].nid == nid)
                attr = NAMES[k].attr;
        // Attributes missing from NAMES are left out of the text; dn_parse would reject the whole
        // name on meeting a word it does not know.
        if (attr == nullptr)
            continue;
        unsigned char* utf8 = nullptr;
        // Brings the various ASN.1 string types to UTF-8 in a buffer OpenSSL allocates, freed
        // below once copied. An entry that cannot be converted is skipped.
        int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
        if (n < 0)
            continue;
        std::string v(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
        OPENSSL_free(utf8);
        if (!out.empty())
            out += ',';
        out += attr;
        out += '=';
        for (char c : v) {
            // Escapes what dn_parse treats as syntax, so that a value such as "a,O=b" stays one
            // value instead of adding an attribute to the name.
            if (c == ',' || c == ';' || c == '\\' || c == '=' || c == '"')
                out += '\\';
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Key repositories

struct WireTlsPersonal {
    // The certificate's friendly name if it has one, else the key's; may be empty.
    std::string label;
    // Owned by the list that holds the entry: copying the struct copies only the pointers, so a
    // second list has to take references of its own, as wire_tls_ctx_new does.
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
};

// Owns everything in it; wire_tls_repo_free releases it. Contexts take their own references, so a
// repository may be freed once they are built.
struct WireTlsRepo {
    std::vector<WireTlsPersonal> personal;
    std::vector<X509*> trusted;
};

// Accepts null. The OpenSSL calls drop one reference each, so objects that a context shares live
// on.
void wire_tls_repo_free(WireTlsRepo* repo)
{
    if (repo == nullptr)
        return;
    for (WireTlsPersonal& p : repo->personal) {
        X509_free(p.cert);
        EVP_PKEY_free(p.key);
    }
    for (X509* x : repo->trusted)
        X509_free(x);
    delete repo;
}

// Ignores case, so "KEY.P12" counts as .p12. The size test keeps the pointer arithmetic inside the
// string.
static int wire_ends_with(const std::string& s, const char* tail)
{
    size_t n = strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

static int wire_is_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name with a known extension is taken as it is; otherwise .p12 is tried before .pem. For "key"
// with both files present, "key.p12" wins. Returns "" when no regular file is found.
std::string wire_tls_repo_file(const std::string& pathOrStem)
{
    if (pathOrStem.empty())
        return "";
    if (wire_ends_with(pathOrStem, ".p12") || wire_ends_with(pathOrStem, ".pfx") ||
        wire_ends_with(pathOrStem, ".pem") || wire_ends_with(pathOrStem, ".kdb"))
        return wire_is_file(pathOrStem) ? pathOrStem : "";
    for (const char* ext : {".p12", ".pem"})
        if (wire_is_file(pathOrStem + ext))
            return pathOrStem + ext;
    return "";
}

// Reads a small file whole (at most max bytes). Returns 0, or 1.
static int wire_read_small(const std::string& path, size_t max, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 1;
    out->clear();
    char buf[4096];
    while (in) {
        in.read(buf, sizeof buf);
        out->append(buf, static_cast<size_t>(in.gcount()));
        // Checked after each block of 4096 bytes, so an oversized file is abandoned at most one
        // block past max. *out then holds what was read so far.
        if (out->size() > max)
            return 1;
    }
    return 0;
}

// The password kept in the stash beside a repository file. Returns 0, or 1 with *err.
static int wire_read_stash(const std::string& file, std::string* password, std::string* err)
{
    // Replaces the extension: "key.p12" gives "key.sth".
    std::string stash = file.substr(0, file.rfind('.')) + ".sth";
    struct stat st;
    // lstat does not follow a symbolic link, so a link in the stash's place fails the regular-file
    // test below.
    if (lstat(stash.c_str(), &st) != 0) {
        *err = "no password given and no stash file " + stash;
        return 1;
    }
    // 077 covers all group and other permission bits: mode 0600 leaves 0, while 0640 leaves 040
    // and is refused. The owner must be the effective user.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        *err = "stash file " + stash + " is not a regular file of this user readable by the user alone";
        return 1;
    }
    std::string text;
    if (wire_read_small(stash, 4096, &text) != 0) {
        *err = "stash file " + stash + " cannot be read";
        return 1;
    }
    // Only the first line is the password. Without a line end, nl is npos and substr takes the
    // whole text.
    size_t nl = text.find_first_of("\r\n");
    *password = text.substr(0, nl);
    OPENSSL_cleanse(text.data(), text.size());
    return 0;
}

// Pairs keys with certificates: a key and the certificate whose public key it holds become one
// personal certificate (labelled by the certificate, else by the key); the other certificates
// are trusted.
struct WireBagKey {
    // Owned by the entry until wire_repo_pair moves or frees it; the loaders free it themselves
    // when they fail earlier.
    EVP_PKEY* key;
    std::string label;
};
struct WireBagCert {
    X509* cert;
    std::string label;
};

// Takes over every key and certificate in the two lists: each one ends up in repo or is freed. The
// caller must not free them afterwards.
static void wire_repo_pair(std::vector<WireBagKey>* keys, std::vector<WireBagCert>* certs, WireTlsRepo* repo)
{
    for (WireBagKey& k : *keys) {
        for (WireBagCert& c : *certs) {
            // A certificate that is already paired has a null pointer here, so it is not handed
            // out twice.
            if (c.cert == nullptr || X509_check_private_key(c.cert, k.key) != 1)
                continue;
            WireTlsPersonal p;
            p.label = !c.label.empty() ? c.label : k.label;
            p.cert = c.cert;
            p.key = k.key;
            // Clearing both pointers marks the transfer: the free after the inner loop then does
            // nothing for this key, and the certificate is kept out of the trusted list.
            c.cert = nullptr;
            k.key = nullptr;
            repo->personal.push_back(p);
            break;
        }
        EVP_PKEY_free(k.key);  // a key without its certificate is of no use
        k.key = nullptr;
    }
    for (WireBagCert& c : *certs)
        if (c.cert != nullptr)
            repo->trusted.push_back(c.cert);
    // Each comparison of a key with a certificate that is not its own leaves an error in OpenSSL's
    // queue, which a later call could take for its own failure.
    ERR_clear_error();
}

// Returns "" for a bag without a friendly name. OpenSSL allocates the name, so it is copied and
// freed.
static std::string wire_bag_label(const PKCS12_SAFEBAG* bag)
{
    char* name = PKCS12_get_friendlyname(const_cast<PKCS12_SAFEBAG*>(bag));
    std::string s = name != nullptr ? name : "";
    OPENSSL_free(name);
    return s;
}

// Collects keys and certificates, going into nested bags. On failure the lists keep what was
// gathered so far, and the caller frees it. Other kinds of bag are passed over.
static int wire_p12_bags(const STACK_OF(PKCS12_SAFEBAG) * bags, const std::string& pass, std::vector<WireBagKey>* keys,
                         std::vector<WireBagCert>* certs, int depth)
{
    // The caller starts at 0, so four levels of nesting are read and a fifth fails, which bounds
    // the recursion.
    if (depth > 4)
        return 1;
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); i++) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        int nid = PKCS12_SAFEBAG_get_nid(bag);
        if (nid == NID_keyBag || nid == NID_pkcs8ShroudedKeyBag) {
            // own is the decrypted copy, which must be freed; for a plain key bag p8 is borrowed
            // from the bag, and own stays null so that the free does nothing.
            PKCS8_PRIV_KEY_INFO* own = nid == NID_keyBag
                                           ? nullptr
                                           : PKCS12_decrypt_skey(bag, pass.c_str(), static_cast<int>(pass.size()));
            const PKCS8_PRIV_KEY_INFO* p8 = nid == NID_keyBag ? PKCS12_SAFEBAG_get0_p8inf(bag) : own;
            if (p8 == nullptr)
                return 1;
            EVP_PKEY* k = EVP_PKCS82PKEY(p8);
            PKCS8_PRIV_KEY_INFO_free(own);
            if (k == nullptr)
                return 1;
            keys->push_back({k, wire_bag_label(bag)});
        } else if (nid == NID_certBag && PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
            // get1 returns a reference of our own, so the certificate survives the freeing of the
            // bags in wire_load_p12.
            X509* x = PKCS12_SAFEBAG_get1_cert(bag);
            if (x == nullptr)
                return 1;
            certs->push_back({x, wire_bag_label(bag)});
        } else if (nid == NID_safeContentsBag) {
            if (wire_p12_bags(PKCS12_SAFEBAG_get0_safes(bag), pass, keys, certs, depth + 1) != 0)
                return 1;
        }
    }
    return 0;
}

// The password opens the file as a whole, its encrypted sections and its shrouded keys. repo is
// filled only after everything has been read, so it stays empty on failure.
static int wire_load_p12(const std::string& data, const std::string& pass, WireTlsRepo* repo, std::string* err)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(data.size()));
    if (p12 == nullptr) {
        *err = "not a PKCS#12 file";
        return WIRE_TLS_REPO_BAD;
    }
    // The MAC is checked before any content is unpacked, so a wrong password is reported as such
    // and not as unreadable contents.
    if (!PKCS12_verify_mac(p12, pass.c_str(), static_cast<int>(pass.size()))) {
        PKCS12_free(p12);
        *err = "the password does not open it";
        return WIRE_TLS_REPO_BAD;
    }
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
    std::vector<WireBagKey> keys;
    std::vector<WireBagCert> certs;
    int bad = safes == nullptr;
    for (int i = 0; !bad && i < sk_PKCS7_num(safes); i++) {
        PKCS7* p7 = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        // A section is plain or encrypted with the password. Sections of another type are skipped,
        // and are not an error.
        if (PKCS7_type_is_data(p7))
            bags = PKCS12_unpack_p7data(p7);
        else if (PKCS7_type_is_encrypted(p7))
            bags = PKCS12_unpack_p7encdata(p7, pass.c_str(), static_cast<int>(pass.size()));
        else
            continue;
        bad = bags == nullptr || wire_p12_bags(bags, pass, &keys, &certs, 0) != 0;
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    PKCS12_free(p12);
    if (bad) {
        for (WireBagKey& k : keys)
            EVP_PKEY_free(k.key);
        for (WireBagCert& c : certs)
            X509_free(c.cert);
        *err = "its contents cannot be read";
        return WIRE_TLS_REPO_BAD;
    }
    wire_repo_pair(&keys, &certs, repo);
    return WIRE_TLS_REPO_OK;
}

// OpenSSL's password callback. Returning -1 for an empty or over-long password makes the
// decryption fail. Passing a callback at all also keeps OpenSSL from its default one, which asks
// on the terminal.
static int wire_pem_pass(char* buf, int size, int, void* u)
{
    const std::string* pass = static_cast<const std::string*>(u);
    if (pass == nullptr || pass->empty() || static_cast<int>(pass->size()) >= size)
        return -1;
    memcpy(buf, pass->data(), pass->size());
    return static_cast<int>(pass->size());
}

// A PEM repository: blocks, each with the "friendlyName:" of the text before it as its label.
// *needPassword is set when an encrypted key could not be opened without a password.
static int wire_load_pem(const std::string& data, const std::string& pass, WireTlsRepo* repo, int* needPassword,
                         std::string* err)
{
    std::vector<WireBagKey> keys;
    std::vector<WireBagCert> certs;
    size_t pos = 0;
    int rc = WIRE_TLS_REPO_OK;
    while (rc == WIRE_TLS_REPO_OK) {
        size_t begin = data.find("-----BEGIN ", pos);
        if (begin == std::string::npos)
            break;
        // Only the text since the previous block is searched, so a label cannot carry over from
        // one block to the next.
        std::string before = data.substr(pos, begin - pos);
        std::string label;
        size_t fn = before.find("friendlyName:");
        if (fn != std::string::npos) {
            size_t eol = before.find('\n', fn);
            // 13 is the length of "friendlyName:". From "friendlyName: app1" and a line end, the
            // rest of the line is cut out and trimmed to "app1".
            label = dn_trim(before.substr(fn + 13, eol == std::string::npos ? std::string::npos : eol - fn - 13));
            // Files with CRLF line ends leave a carriage return that dn_trim does not remove; it
            // would keep the label from matching.
            while (!label.empty() && label.back() == '\r')
                label.pop_back();
        }
        // 11 is the length of "-----BEGIN " and, below, 9 that of "-----END ". A search that fails
        // passes npos on, so the one test that follows catches a block cut off at any point.
        size_t typeEnd = data.find("-----", begin + 11);
        size_t end = typeEnd == std::string::npos ? std::string::npos : data.find("-----END ", typeEnd);
        size_t endLine = end == std::string::npos ? std::string::npos : data.find("-----", end + 9);
        if (typeEnd == std::string::npos || endLine == std::string::npos) {
            *err = "a PEM block is not complete";
            rc = WIRE_TLS_REPO_BAD;
            break;
        }
        std::string type = data.substr(begin + 11, typeEnd - begin - 11);
        std::string block = data.substr(begin, endLine + 5 - begin);
        pos = endLine + 5;
        BIO* bio = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
        // The second form carries trust settings after the certificate and needs the _AUX reader.
        // Both kinds go to the same list. Blocks that are neither a certificate nor a private key
        // are skipped.
        if (type == "CERTIFICATE" || type == "TRUSTED CERTIFICATE") {
            X509* x = type == "CERTIFICATE" ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)
                                            : PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr);
            if (x == nullptr) {
                *err = "a certificate in it cannot be read";
                rc = WIRE_TLS_REPO_BAD;
            } else {
                certs.push_back({x, label});
            }
        } else if (type.find("PRIVATE KEY") != std::string::npos) {
            // Two encodings: PKCS#8 says ENCRYPTED in the block type, the traditional form in a
            // Proc-Type header inside the block.
            int encrypted = type.find("ENCRYPTED") != std::string::npos || block.find("Proc-Type: 4,ENCRYPTED") !=
                                                                                   std::string::npos;
            // Stops with WIRE_TLS_REPO_STASH so that wire_tls_repo_load can fetch the stashed
            // password and run the whole parse again.
            if (encrypted && pass.empty()) {
                *needPassword = 1;
                rc = WIRE_TLS_REPO_STASH;
            } else {
                EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, wire_pem_pass, const_cast<std::string*>(&pass));
                if (k == nullptr) {
                    *err = encrypted ? "the password does not open a key in it" : "a key in it cannot be read";
                    rc = WIRE_TLS_REPO_BAD;
                } else {
                    keys.push_back({k, label});
                }
            }
        }
        BIO_free(bio);
        // The block is a separate copy that may hold a private key, so it is overwritten before
        // its memory is released.
        OPENSSL_cleanse(block.data(), block.size());
    }
    if (rc != WIRE_TLS_REPO_OK) {
        for (WireBagKey& k : keys)
            EVP_PKEY_free(k.key);
        for (WireBagCert& c : certs)
            X509_free(c.cert);
        ERR_clear_error();
        return rc;
    }
    wire_repo_pair(&keys, &certs, repo);
    return WIRE_TLS_REPO_OK;
}

// Finds the file, gets a password if one is needed, parses, and wipes its copies of the data and
// the password. On success the caller owns *out and releases it with wire_tls_repo_free; on
// failure *out is null and *err names the file.
int wire_tls_repo_load(const std::string& pathOrStem, const std::string& password, WireTlsRepo** out,
                       std::string* err)
{
    *out = nullptr;
    std::string file = wire_tls_repo_file(pathOrStem);
    if (file.empty()) {
        *err = "key repository " + pathOrStem + " (.p12 or .pem) not found";
        return WIRE_TLS_REPO_MISSING;
    }
    if (wire_ends_with(file, ".kdb")) {
        *err = "key repository " + file + " is a CMS key database, which cannot be read here (use PKCS#12 or PEM)";
        return WIRE_TLS_REPO_MISSING;
    }
    std::string data;
    // The limit is 4 * 2^20 = 4194304 bytes.
    if (wire_read_small(file, 4u << 20, &data) != 0) {
        *err = "key repository " + file + " cannot be read";
        return WIRE_TLS_REPO_BAD;
    }
    int pem = wire_ends_with(file, ".pem");
    std::string pass = password;
    std::string why;
    // Without a password given, PKCS#12 needs the stash before anything can be read. PEM is tried
    // first without one, since its keys may be unencrypted.
    if (pass.empty() && !pem && wire_read_stash(file, &pass, &why) != 0) {
        *err = "key repository " + file + ": " + why;
        OPENSSL_cleanse(data.data(), data.size());
        return WIRE_TLS_REPO_STASH;
    }
    WireTlsRepo* repo = new WireTlsRepo();
    int rc;
    if (pem) {
        int needPassword = 0;
        rc = wire_load_pem(data, pass, repo, &needPassword, &why);
        // The second attempt for PEM, now with the stashed password and a fresh repository. If the
        // stash cannot be used, rc keeps WIRE_TLS_REPO_STASH and why gives the stash's problem.
        if (rc == WIRE_TLS_REPO_STASH && wire_read_stash(file, &pass, &why) == 0) {
            wire_tls_repo_free(repo);
            repo = new WireTlsRepo();
            rc = wire_load_pem(data, pass, repo, &needPassword, &why);
        }
    } else {
        rc = wire_load_p12(data, pass, repo, &why);
    }
    // Done before rc is examined, so that success and failure both wipe the file contents and the
    // password.
    OPENSSL_cleanse(data.data(), data.size());
    OPENSSL_cleanse(pass.data(), pass.size());
    if (rc != WIRE_TLS_REPO_OK) {
        wire_tls_repo_free(repo);
        *err = "key repository " + file + ": " + why;
        return rc;
    }
    *out = repo;
    return WIRE_TLS_REPO_OK;
}

// An exact, case-sensitive comparison over the personal certificates only; trusted ones carry no
// label here.
int wire_tls_repo_has_label(const WireTlsRepo* repo, const std::string& label)
{
    if (repo == nullptr)
        return 0;
    for (const WireTlsPersonal& p : repo->personal)
        if (p.label == label)
            return 1;
    return 0;
}

// Returns 0 only when there are personal certificates and none has a label. A null repository or
// one without personal certificates gives 1, so 1 does not prove that a label exists.
int wire_tls_repo_labelled(const WireTlsRepo* repo)
{
    if (repo == nullptr || repo->personal.empty())
        return 1;
    for (const WireTlsPersonal& p : repo->personal)
        if (!p.label.empty())
            return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Contexts

struct WireTlsCtx {
    // Owned. Each stream made from it holds a reference of its own inside OpenSSL, so freeing the
    // context does not pull it from under a stream.
    SSL_CTX* ctx = nullptr;
    std::string serverName;                      // client: sent in the server-name extension
    std::vector<WireTlsPersonal> personal;       // server: the certificates a name may choose
    // Called with chooseArg and the requested name; returns nonzero when it has stored a label.
    // Null when the server has one certificate for all names.
    int (*chooseLabel)(void*, const std::string&, std::string*) = nullptr;
    void* chooseArg = nullptr;
};

// Accepts null. Releases the references that wire_tls_ctx_new took for personal. The servername
// callback is given this struct as its argument, so it must not be freed while a server handshake
// on it is running.
void wire_tls_ctx_free(WireTlsCtx* ctx)
{
    if (ctx == nullptr)
        return;
    SSL_CTX_free(ctx->ctx);
    for (WireTlsPersonal& p : ctx->personal) {
        X509_free(p.cert);
        EVP_PKEY_free(p.key);
    }
    delete ctx;
}

// Makes a channel name fit a host name: capitals become lower case, digits stay, and any other
// byte becomes two hex digits and '-'. "APP.SVR1" gives "app2e-svr1" before the suffix. A
// lower-case 'a' becomes "61-", which keeps it distinct from 'A'.
std::string wire_tls_channel_sni(const std::string& channel)
{
    std::string out;
    for (unsigned char c : channel) {
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (c >= '0' && c <= '9') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%02x-", c);
            out += hex;
        }
    }
    return out + ".chl.mq.ibm.com";
}

// The inverse of wire_tls_channel_sni. Returns 0 with the name, or 1 when serverName is not of
// that form; *channel may then hold a partial name.
int wire_tls_sni_channel(const std::string& serverName, std::string* channel)
{
    static const std::string SUFFIX = ".chl.mq.ibm.com";
    // <= rather than <, so that the suffix alone, with no channel in front, is refused before the
    // subtraction.
    if (serverName.size() <= SUFFIX.size() ||
        strcasecmp(serverName.c_str() + serverName.size() - SUFFIX.size(), SUFFIX.c_str()) != 0)
        return 1;
    std::string body = serverName.substr(0, serverName.size() - SUFFIX.size());
    channel->clear();
    for (size_t i = 0; i < body.size();) {
        char c = body[i];
        // The hex form is tried first, since its digits would also pass as a letter or digit on
        // their own. In "app2e-svr1" it applies at index 3, where '-' is two places on, and yields
        // '.'.
        if (i + 2 < body.size() && body[i + 2] == '-' && isxdigit(static_cast<unsigned char>(c)) &&
            isxdigit(static_cast<unsigned char>(body[i + 1]))) {
            char hex[3] = {c, body[i + 1], 0};
            *channel += static_cast<char>(strtol(hex, nullptr, 16));
            i += 3;
        } else if (c >= 'a' && c <= 'z') {
            *channel += static_cast<char>(c - 'a' + 'A');
            i++;
        } else if (c >= '0' && c <= '9') {
            *channel += c;
            i++;
        } else {
            return 1;
        }
    }
    // The decoded name must have 1 to 20 characters.
    return channel->empty() || channel->size() > 20 ? 1 : 0;
}

// The server's choice of certificate by the name the client asked for (before the handshake
// goes on): a label the chooser names and the context holds replaces the default certificate.
static int wire_tls_servername(SSL* ssl, int* alert, void* arg)
{
    (void)alert;
    const WireTlsCtx* w = static_cast<const WireTlsCtx*>(arg);
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    std::string label;
    // No name sent, no chooser or no label chosen: the handshake goes on with the context's
    // default certificate. The same happens below when the label is not among personal.
    if (name == nullptr || w->chooseLabel == nullptr || !w->chooseLabel(w->chooseArg, name, &label))
        return SSL_TLSEXT_ERR_OK;
    for (const WireTlsPersonal& p : w->personal)
        if (p.label == label) {
            // Changes only this connection; the context and its other streams keep the default.
            // Certificate and key have to change together, so failure of either ends the
            // handshake.
            if (SSL_use_certificate(ssl, p.cert) != 1 || SSL_use_PrivateKey(ssl, p.key) != 1)
                return SSL_TLSEXT_ERR_ALERT_FATAL;
            break;
        }
    return SSL_TLSEXT_ERR_OK;
}

// Turns the most recent OpenSSL error of this thread into text and empties the queue, so it must
// run before anything else clears it.
static std::string wire_ssl_error()
{
    unsigned long e = ERR_peek_last_error();
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return e != 0 ? std::string(buf) : std::string("unknown TLS error");
}

// Builds a context for one role. Objects from repo are shared by reference, so repo is not needed
// afterwards. On failure *out is null and nothing is kept.
int wire_tls_ctx_new(const WireTlsRepo* repo, const WireTlsConfig& cfg, WireTlsCtx** out, std::string* err)
{
    *out = nullptr;
    const WireTlsPersonal* own = nullptr;
    if (!cfg.label.empty())
        for (const WireTlsPersonal& p : repo->personal)
            if (p.label == cfg.label)
                own = &p;
    // With requireLabel, a missing label is an error; without it, the context is set up with no
    // certificate of its own.
    if (own == nullptr && cfg.requireLabel) {
        *err = "no personal certificate with label '" + cfg.label + "' in the key repository";
        return WIRE_TLS_REPO_NO_LABEL;
    }
    SSL_CTX* c = SSL_CTX_new(cfg.server ? TLS_server_method() : TLS_client_method());
    if (c == nullptr) {
        *err = wire_ssl_error();
        return WIRE_TLS_REPO_BAD;
    }
    // ok chains the steps: after the first failure the rest are skipped, which leaves that step's
    // error as the last in the queue for *err.
    int ok = 1;
    if (cfg.server) {
        // The server sets a lowest protocol and no highest, and offers every listed cipher.
        ok = SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION) && SSL_CTX_set_cipher_list(c, WIRE_TLS12_ALL) &&
             SSL_CTX_set_ciphersuites(c, WIRE_TLS13_ALL);
    } else {
        const WireCipherSpec* s = cfg.cipher;
        // A client must have a row. Its maxProto of 0 means the same to OpenSSL as in the table:
        // up to the highest version supported.
        ok = s != nullptr && SSL_CTX_set_min_proto_version(c, s->minProto) &&
             SSL_CTX_set_max_proto_version(c, s->maxProto);
        // A null column leaves OpenSSL's default list in place, which has no effect because the
        // row's protocol range excludes that version.
        if (ok && s->tls12 != nullptr)
            ok = SSL_CTX_set_cipher_list(c, strcmp(s->tls12, "*") == 0 ? WIRE_TLS12_ALL : s->tls12);
        if (ok && s->tls13 != nullptr)
            ok = SSL_CTX_set_ciphersuites(c, strcmp(s->tls13, "*") == 0 ? WIRE_TLS13_ALL : s->tls13);
    }
    // Turns off session tickets and renegotiation. With the last option, a peer that closes the
    // socket without a close notify is reported as an ordinary end of stream, so wire_tls_read
    // returns 0 for it.
    SSL_CTX_set_options(c, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Needed besides SSL_OP_NO_TICKET: under TLS 1.3 that option only changes the kind of ticket,
    // and a server would still send some after the handshake.
    SSL_CTX_set_num_tickets(c, 0);
    // A write that OpenSSL asks to have repeated may then come from another address, though the
    // bytes must be the same.
    SSL_CTX_set_mode(c, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    X509_STORE* store = SSL_CTX_get_cert_store(c);
    // The store takes its own reference to each certificate.
    for (X509* x : repo->trusted)
        if (ok)
            ok = X509_STORE_add_cert(store, x);
    if (ok && own != nullptr)
        ok = SSL_CTX_use_certificate(c, own->cert) && SSL_CTX_use_PrivateKey(c, own->key) &&
             SSL_CTX_check_private_key(c);
    if (!ok) {
        *err = "the TLS context cannot be set up: " + wire_ssl_error();
        SSL_CTX_free(c);
        return WIRE_TLS_REPO_BAD;
    }
    if (cfg.server) {
        // SSL_VERIFY_PEER alone asks for a certificate and checks one that is sent, but a client
        // that sends none still completes the handshake. wire_tls_peer then does not set hasCert.
        SSL_CTX_set_verify(c, cfg.askClientCert ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
        if (cfg.askClientCert) {
            // The subjects of the trusted certificates go to the client as a hint of which
            // certificate to send. The names are duplicates, and the context takes over the list.
            STACK_OF(X509_NAME)* cas = sk_X509_NAME_new_null();
            for (X509* x : repo->trusted)
                sk_X509_NAME_push(cas, X509_NAME_dup(X509_get_subject_name(x)));
            SSL_CTX_set_client_CA_list(c, cas);
        }
        static const unsigned char SID[] = "qmgr";
        // The length leaves out the terminating NUL, so the context id is the 4 bytes of the name.
        SSL_CTX_set_session_id_context(c, SID, sizeof SID - 1);
        SSL_CTX_set_session_cache_mode(c, SSL_SESS_CACHE_OFF);
    } else {
        // For a client this makes the handshake fail unless the server's certificate leads to a
        // trusted one.
        SSL_CTX_set_verify(c, SSL_VERIFY_PEER, nullptr);
    }
    WireTlsCtx* w = new WireTlsCtx();
    w->ctx = c;
    w->serverName = cfg.server ? std::string() : cfg.serverName;
    if (cfg.server && cfg.chooseLabel != nullptr) {
        for (const WireTlsPersonal& p : repo->personal) {
            WireTlsPersonal copy = p;
            // The copied struct shares its pointers with the repository, so each gets a reference
            // of its own; wire_tls_ctx_free gives it back.
            X509_up_ref(copy.cert);
            EVP_PKEY_up_ref(copy.key);
            w->personal.push_back(copy);
        }
        w->chooseLabel = cfg.chooseLabel;
        w->chooseArg = cfg.chooseArg;
        SSL_CTX_set_tlsext_servername_callback(c, wire_tls_servername);
        // The callback reads w for each handshake, which ties the life of w to that of the
        // handshakes made with c.
        SSL_CTX_set_tlsext_servername_arg(c, w);
    }
    *out = w;
    return WIRE_TLS_REPO_OK;
}

// ---------------------------------------------------------------------------------------------
// Streams

struct WireTls {
    WireStream seam;              // first member: the frame reader's view of this stream
    // Owned, and released by wire_tls_free.
    SSL* ssl = nullptr;
    // Borrowed: SSL_set_fd does not make OpenSSL close it, and neither does wire_tls_free.
    int fd = -1;
    std::mutex lock;              // every OpenSSL call on ssl
    int timeoutMs = -1;           // waits for input (-1: none)
    int alerted = 0;              // a read failed with a TLS error
};

// Waits until fd is ready for events. Returns 1 ready, 0 timed out, -1 failed.
static int wire_tls_wait(int fd, short events, int timeoutMs)
{
    // An error or hang-up also makes poll return 1; the OpenSSL call that follows then finds the
    // cause. After a signal the wait starts again with the full time-out.
    struct pollfd p = {fd, events, 0};
    for (;;) {
        int n = poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : n;
    }
}

// Returns the bytes read, 0 at the end of the stream, or -1 with EIO. The lock covers only the
// SSL_read, not the wait for input, so another thread can write while this one waits. That depends
// on the socket being non-blocking, which wire_tls_handshake sees to.
static long wire_tls_read(WireStream* s, void* buf, size_t n)
{
    WireTls* t = reinterpret_cast<WireTls*>(s);
    int want = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    for (;;) {
        int r, e;
        {
            std::lock_guard<std::mutex> lock(t->lock);
            // SSL_get_error also looks at the thread's error queue, so a leftover error would make
            // a plain "want read" look like a failure.
            ERR_clear_error();
            r = SSL_read(t->ssl, buf, want);
            e = r > 0 ? SSL_ERROR_NONE : SSL_get_error(t->ssl, r);
        }
        if (r > 0)
            return r;
        if (e == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (e == SSL_ERROR_SSL)
            t->alerted = 1;
        // Stays 0 for errors that are not a request to wait, so these take the same exit as a
        // time-out.
        int w = 0;
        // TLS may need input to write or output to read, so the direction to wait for comes from
        // OpenSSL and not from the operation.
        if (e == SSL_ERROR_WANT_READ)
            w = wire_tls_wait(t->fd, POLLIN, t->timeoutMs);
        else if (e == SSL_ERROR_WANT_WRITE)
            w = wire_tls_wait(t->fd, POLLOUT, t->timeoutMs);
        if (w <= 0) {
            ERR_clear_error();
            errno = EIO;
            return -1;
        }
    }
}

static int wire_tls_write_all(WireStream* s, std::span<const uint8_t> bytes)
{
    WireTls* t = reinterpret_cast<WireTls*>(s);
    size_t done = 0;
    while (done < bytes.size()) {
        size_t left = bytes.size() - done;
        // SSL_write takes an int, so larger input goes in pieces of at most 2^30 bytes.
        int len = left > (1u << 30) ? (1 << 30) : static_cast<int>(left);
        int r, e;
        {
            std::lock_guard<std::mutex> lock(t->lock);
            ERR_clear_error();
            r = SSL_write(t->ssl, bytes.data() + done, len);
            e = r > 0 ? SSL_ERROR_NONE : SSL_get_error(t->ssl, r);
        }
        if (r > 0) {
            // Partial writes are not enabled in the context, so a success covers the whole piece.
            // After a wait done is unchanged, and the same bytes are offered again as OpenSSL
            // requires.
            done += static_cast<size_t>(r);
            continue;
        }
        int w = 0;
        // Waiting for the peer to take output has no time limit; timeoutMs applies only when the
        // write needs input first.
        if (e == SSL_ERROR_WANT_WRITE)
            w = wire_tls_wait(t->fd, POLLOUT, -1);
        else if (e == SSL_ERROR_WANT_READ)
            w = wire_tls_wait(t->fd, POLLIN, t->timeoutMs);
        if (w <= 0) {
            ERR_clear_error();
            return WIRE_IO_ERROR;
        }
    }
    return WIRE_OK;
}

// Makes one attempt and does not poll, though it does wait for the lock. If the socket cannot take
// everything now, the result is WIRE_IO_ERROR. bytes must fit an int.
int wire_tls_write_nowait(WireTls* t, std::span<const uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(t->lock);
    ERR_clear_error();
    int r = SSL_write(t->ssl, bytes.data(), static_cast<int>(bytes.size()));
    ERR_clear_error();
    return r == static_cast<int>(bytes.size()) ? WIRE_OK : WIRE_IO_ERROR;
}

// Accepts null. Sends no close notify and leaves the socket open for the caller to close. No other
// thread may still be using the stream.
void wire_tls_free(WireTls* t)
{
    if (t == nullptr)
        return;
    SSL_free(t->ssl);
    delete t;
}

// Tells a TLS failure seen by wire_tls_read from a time-out or a plain loss of the connection,
// which reach the frame reader as the same -1.
int wire_tls_alerted(WireTls* t) { return t != nullptr && t->alerted; }

// The stream is part of t and becomes invalid with it. Null gives null.
WireStream* wire_tls_stream(WireTls* t) { return t != nullptr ? &t->seam : nullptr; }

// 30 becomes 30000 ms; 0 or less removes the limit. A wait that has already begun keeps its old
// time-out.
void wire_tls_set_timeout(WireTls* t, int seconds)
{
    std::lock_guard<std::mutex> lock(t->lock);
    t->timeoutMs = seconds > 0 ? seconds * 1000 : -1;
}

// Runs the handshake on a connected socket, as server or client according to the context. On
// success *out owns the session; on failure it is null. The socket stays the caller's either way.
int wire_tls_handshake(WireTlsCtx* ctx, int fd, int timeoutSeconds, WireTls** out, std::string* err)
{
    *out = nullptr;
    SSL* ssl = SSL_new(ctx->ctx);
    if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1 ||
        (!ctx->serverName.empty() && SSL_set_tlsext_host_name(ssl, ctx->serverName.c_str()) != 1)) {
        SSL_free(ssl);
        *err = wire_ssl_error();
        return WIRE_TLS_FAILED;
    }
    int flags = fcntl(fd, F_GETFL);
    // The descriptor stays non-blocking afterwards, also when the handshake fails; the time-outs
    // of later reads depend on it.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        SSL_free(ssl);
        *err = "the socket cannot be made non-blocking";
        return WIRE_TLS_IO;
    }
    int server = SSL_is_server(ssl);
    // The limit is for each wait, not for the handshake as a whole, which may take several waits.
    int timeoutMs = timeoutSeconds > 0 ? timeoutSeconds * 1000 : -1;
    for (;;) {
        ERR_clear_error();
        int r = server ? SSL_accept(ssl) : SSL_connect(ssl);
        if (r == 1)
            break;
        int e = SSL_get_error(ssl, r);
        // Starts as failed, so an error other than a request to wait leaves the loop. 0 is kept
        // for a time-out.
        int w = -1;
        if (e == SSL_ERROR_WANT_READ)
            w = wire_tls_wait(fd, POLLIN, timeoutMs);
        else if (e == SSL_ERROR_WANT_WRITE)
            w = wire_tls_wait(fd, POLLOUT, timeoutMs);
        if (w > 0)
            continue;
        // Read before the session is freed. When it is not X509_V_OK, it explains the failure
        // better than the error queue, so it is preferred unless the wait timed out.
        long verify = SSL_get_verify_result(ssl);
        int status = WIRE_TLS_FAILED;
        if (w == 0) {
            *err = "the handshake timed out";
            status = WIRE_TLS_IO;
        } else if (verify != X509_V_OK) {
            *err = std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify);
            status = verify == X509_V_ERR_CERT_REVOKED ? WIRE_TLS_REVOKED : WIRE_TLS_FAILED;
        } else if (e == SSL_ERROR_SYSCALL || e == SSL_ERROR_ZERO_RETURN) {
            *err = "the peer ended the stream during the handshake";
            // An empty error queue means that the connection was simply lost (WIRE_TLS_IO); a
            // queued error makes it a TLS failure.
            status = ERR_peek_error() != 0 ? WIRE_TLS_FAILED : WIRE_TLS_IO;
        } else {
            *err = wire_ssl_error();
        }
        ERR_clear_error();
        SSL_free(ssl);
        return status;
    }
    WireTls* t = new WireTls();
    t->seam.read = wire_tls_read;
    t->seam.write_all = wire_tls_write_all;
    t->ssl = ssl;
    t->fd = fd;
    *out = t;
    return WIRE_TLS_OK;
}

// *out is reset first, so nothing from an earlier call remains. Without a peer certificate only
// protocol and cipher are filled in.
void wire_tls_peer(WireTls* t, WireTlsPeer* out)
{
    std::lock_guard<std::mutex> lock(t->lock);
    *out = WireTlsPeer();
    out->protocol = SSL_version(t->ssl);
    const SSL_CIPHER* c = SSL_get_current_cipher(t->ssl);
    out->cipher = c != nullptr ? SSL_CIPHER_get_name(c) : "";
    // get0 returns a borrowed pointer, so x is not freed.
    X509* x = SSL_get0_peer_certificate(t->ssl);
    if (x == nullptr)
        return;
    out->hasCert = 1;
    out->subjectDn = wire_tls_dn_text(X509_get_subject_name(x));
    out->issuerDn = wire_tls_dn_text(X509_get_issuer_name(x));
    // The serial number can be longer than any integer type, so it goes through a BIGNUM to
    // hexadecimal: 255 becomes "FF".
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr);
    char* hex = bn != nullptr ? BN_bn2hex(bn) : nullptr;
    out->serial = hex != nullptr ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
}

// ---------------------------------------------------------------------------------------------
// OCSP

// Asks one responder. Returns 0 good, 1 revoked, 2 no usable answer.
static int wire_ocsp_ask(const std::string& url, X509* cert, X509* issuer, X509_STORE* store,
                         STACK_OF(X509) * chain, int timeoutSeconds, std::string* err)
{
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    int ssl = 0;
    // ssl is set for an https URL, which is refused because the request below goes over a plain
    // socket.
    if (!OCSP_parse_url(url.c_str(), &host, &port, &path, &ssl) || ssl) {
        OPENSSL_free(host), OPENSSL_free(port), OPENSSL_free(path);
        *err = "OCSP responder URL '" + url + "' is not an http URL";
        ERR_clear_error();
        return 2;
    }
    // Stays 2 unless a verified answer says otherwise, so each failure below needs only to set
    // *err.
    int result = 2;
    OCSP_REQUEST* req = OCSP_REQUEST_new();
    OCSP_CERTID* id = OCSP_cert_to_id(nullptr, cert, issuer);
    // The request takes over id, so a copy is kept for finding this certificate in the answer.
    OCSP_CERTID* idCopy = id != nullptr ? OCSP_CERTID_dup(id) : nullptr;
    // A responder that refuses the connection is given up at once; one that accepts has the
    // time-out for each read and write of its exchange.
    BIO* bio = nullptr;
    WireHostPort hp;
    hp.host = host;
    hp.port = atoi(port);
    std::string why;
    int refused = 0;
    // A port outside 1 to 65535 is not tried; without a connection the code below reports that
    // there was no answer.
    int fd = hp.port > 0 && hp.port < 65536 ? wire_connect_tcp(hp, WireLocalAddress(), &why, &refused) : -1;
    if (fd >= 0) {
        struct timeval tv = {timeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // With BIO_CLOSE, freeing the BIO also closes fd. Only when no BIO was made does it have
        // to be closed by hand.
        bio = BIO_new_socket(fd, BIO_CLOSE);
        if (bio == nullptr)
            close(fd);
    }
    OCSP_RESPONSE* resp = nullptr;
    if (req != nullptr && id != nullptr && OCSP_request_add0_id(req, id) != nullptr) {
        // Now owned by req. Cleared so that the free at the end does not release it a second time.
        id = nullptr;
        if (bio != nullptr)
            resp = OCSP_sendreq_bio(bio, path, req);
    }
    if (resp == nullptr) {
        *err = "OCSP responder '" + url + "' gave no answer";
    } else if (OCSP_response_status(resp) != OCSP_RESPONSE_STATUS_SUCCESSFUL) {
        *err = "OCSP responder '" + url + "' refused the request";
    } else {
        OCSP_BASICRESP* basic = OCSP_response_get1_basic(resp);
        int status = -1, reason = 0;
        ASN1_GENERALIZEDTIME *rev = nullptr, *thisUpd = nullptr, *nextUpd = nullptr;
        // The order matters: the signature is verified against the trusted store before any of the
        // content is used, then this certificate's entry is looked up, and last its dates are
        // checked. These allow 300 seconds of clock difference, and -1 sets no limit on the
        // answer's age.
        if (basic != nullptr && OCSP_basic_verify(basic, chain, store, 0) > 0 &&
            OCSP_resp_find_status(basic, idCopy, &status, &reason, &rev, &thisUpd, &nextUpd) &&
            OCSP_check_validity(thisUpd, nextUpd, 300, -1)) {
            if (status == V_OCSP_CERTSTATUS_GOOD)
                result = 0;
            else if (status == V_OCSP_CERTSTATUS_REVOKED)
                result = 1;
            else
                *err = "OCSP responder '" + url + "' does not know the certificate";
        } else {
            *err = "OCSP responder '" + url + "' gave an answer that cannot be verified";
        }
        OCSP_BASICRESP_free(basic);
    }
    // Each of these accepts null, so one exit serves every path, whatever had been created by
    // then.
    OCSP_RESPONSE_free(resp);
    BIO_free_all(bio);
    OCSP_CERTID_free(id);
    OCSP_CERTID_free(idCopy);
    OCSP_REQUEST_free(req);
    OPENSSL_free(host), OPENSSL_free(port), OPENSSL_free(path);
    ERR_clear_error();
    return result;
}

// Returns 0 good, 1 revoked, 2 undecided. The lock is held throughout, responders included, so
// reads and writes on the stream wait until it returns. *err can keep an earlier responder's
// message even when a later one answers.
int wire_tls_ocsp_check(WireTls* t, const std::vector<std::string>& urls, int useAia, int timeoutSeconds,
                        std::string* err)
{
    std::lock_guard<std::mutex> lock(t->lock);
    X509* cert = SSL_get0_peer_certificate(t->ssl);
    STACK_OF(X509)* chain = SSL_get_peer_cert_chain(t->ssl);
    X509_STORE* store = SSL_CTX_get_cert_store(SSL_get_SSL_CTX(t->ssl));
    if (cert == nullptr) {
        *err = "no certificate to check";
        return 2;
    }
    // The issuer: from the chain the peer sent, else from the trusted certificates.
    X509* issuer = nullptr;
    // issuer is borrowed from the chain here. The loop does not stop at a hit, so the last
    // certificate that could have issued this one is used.
    for (int i = 0; chain != nullptr && i < sk_X509_num(chain); i++)
        if (X509_check_issued(sk_X509_value(chain, i), cert) == X509_V_OK)
            issuer = sk_X509_value(chain, i);
    // Serves only to look up an issuer in the store. That lookup returns a reference in found,
    // which is kept apart because only it has to be freed, not a pointer from the chain.
    X509_STORE_CTX* sc = X509_STORE_CTX_new();
    X509* found = nullptr;
    if (issuer == nullptr && sc != nullptr && X509_STORE_CTX_init(sc, store, cert, nullptr) == 1)
        if (X509_STORE_CTX_get1_issuer(&found, sc, cert) == 1)
            issuer = found;
    // The URLs given are asked first, then those named in the certificate itself when useAia is
    // set.
    std::vector<std::string> all = urls;
    if (useAia) {
        STACK_OF(OPENSSL_STRING)* aia = X509_get1_ocsp(cert);
        for (int i = 0; aia != nullptr && i < sk_OPENSSL_STRING_num(aia); i++)
            all.push_back(sk_OPENSSL_STRING_value(aia, i));
        X509_email_free(aia);
    }
    int result = 2;
    if (issuer == nullptr)
        *err = "the issuer of the certificate is not known";
    else if (all.empty())
        *err = "no OCSP responder to ask";
    for (const std::string& url : all) {
        if (issuer == nullptr)
            break;
        result = wire_ocsp_ask(url, cert, issuer, store, chain, timeoutSeconds, err);
        // The first definite answer, good or revoked, ends the search; only an unusable one moves
        // on to the next responder.
        if (result != 2)
            break;
    }
    // Only after the last request, since issuer may be this same certificate.
    X509_free(found);
    X509_STORE_CTX_free(sc);
    ERR_clear_error();
    return result;
}
