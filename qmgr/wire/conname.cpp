// Parsing of connection names, local addresses, MQSERVER and client configuration files.
#include "qmgr/wire/conname.h"

#include <cmqxc.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

// Removes blanks at both ends.
static std::string wire_trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isspace(static_cast<unsigned char>(s[b])))
        b++;
    while (e > b && isspace(static_cast<unsigned char>(s[e - 1])))
        e--;
    return s.substr(b, e - b);
}

// Parses a decimal number from lo to hi. Returns 0 and sets *v, or 1.
static int wire_number(const std::string& text, long lo, long hi, int* v)
{
    // Blanks around the digits are accepted, so "( 1414 )" gives 1414, while a sign, an inner
    // blank or an empty text is refused. *v is written only on success, which lets callers preset
    // a default in it.
    std::string t = wire_trim(text);
    // Ten digits at most keep the text within what a 64-bit long holds; where long is narrower,
    // strtol saturates and the range test below still refuses the value.
    if (t.empty() || t.size() > 10)
        return 1;
    for (char c : t)
        if (!isdigit(static_cast<unsigned char>(c)))
            return 1;
    long n = strtol(t.c_str(), nullptr, 10);
    if (n < lo || n > hi)
        return 1;
    *v = static_cast<int>(n);
    return 0;
}

// Splits "host(port)" into its parts; an IPv6 host may stand in brackets.
static int wire_parse_one(const std::string& entry, WireHostPort* out)
{
    std::string e = wire_trim(entry);
    std::string host = e;
    // The default goes in first, so an entry without parentheses keeps port 1414. Colons are not
    // interpreted, which is why a bare IPv6 address passes through as the host.
    out->port = WIRE_DEFAULT_PORT;
    if (!e.empty() && e.back() == ')') {
        size_t open = e.rfind('(');
        if (open == std::string::npos)
            return 1;
        // The length leaves out both parentheses: for "host(1414)" the size is 10 and open is 4,
        // so four characters from index 5 are taken. "host()" yields an empty text and fails.
        if (wire_number(e.substr(open + 1, e.size() - open - 2), 1, 65535, &out->port) != 0)
            return 1;
        host = wire_trim(e.substr(0, open));
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // This runs after the port and brackets are gone, so it also catches leftovers: "a(1)(2)"
    // leaves the host "a(1)", and "[]" leaves an empty one.
    if (host.empty() || host.find_first_of("() ") != std::string::npos)
        return 1;
    out->host = host;
    return 0;
}

int wire_parse_conname_list(const std::string& text, std::vector<WireHostPort>* out)
{
    // The list is cleared before anything is checked, and entries are added as they parse. After a
    // return of 1 it may therefore hold the entries that came before the bad one.
    out->clear();
    std::string t = wire_trim(text);
    if (t.empty())
        return 1;
    size_t start = 0;
    // The test is <= so that a trailing comma counts: for "a," start reaches 2, equal to the size,
    // and the empty entry found there makes the list fail.
    while (start <= t.size()) {
        // A comma inside parentheses does not end an entry.
        size_t end = start;
        int depth = 0;
        while (end < t.size() && (t[end] != ',' || depth > 0)) {
            depth += t[end] == '(' ? 1 : t[end] == ')' ? -1 : 0;
            end++;
        }
        WireHostPort hp;
        if (wire_parse_one(t.substr(start, end - start), &hp) != 0)
            return 1;
        out->push_back(hp);
        // Steps over the comma. In "hostA(1414),hostB" the first entry ends at index 11 and the
        // next starts at 12; after the last entry start is size + 1, which ends the loop.
        start = end + 1;
    }
    return out->empty() ? 1 : 0;
}

int wire_parse_local_address(const std::string& text, WireLocalAddress* out)
{
    *out = WireLocalAddress();
    std::string t = wire_trim(text);
    // An empty text is valid here, unlike in a connection name list, and leaves the defaults: any
    // address and any port.
    if (t.empty())
        return 0;
    std::string host = t;
    if (t.back() == ')') {
        size_t open = t.rfind('(');
        if (open == std::string::npos)
            return 1;
        std::string ports = t.substr(open + 1, t.size() - open - 2);
        size_t comma = ports.find(',');
        // Without a comma, substr(0, npos) takes the whole text, so one call serves both "(1500)"
        // and "(1500,1600)".
        if (wire_number(ports.substr(0, comma), 1, 65535, &out->lowPort) != 0)
            return 1;
        // A single port becomes a range of one: "(1500)" gives low 1500 and high 1500. A second
        // number then replaces the high end and may not be below the low one.
        out->highPort = out->lowPort;
        if (comma != std::string::npos &&
            (wire_number(ports.substr(comma + 1), 1, 65535, &out->highPort) != 0 || out->highPort < out->lowPort))
            return 1;
        host = wire_trim(t.substr(0, open));
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // An empty host is let through, since "(1500,1600)" restricts only the ports.
    if (host.find_first_of("() ") != std::string::npos)
        return 1;
    out->host = host;
    return 0;
}

int wire_parse_mqserver(const std::string& text, std::string* channel, std::string* conname)
{
    size_t a = text.find('/');
    if (a == std::string::npos)
        return 1;
    // Only the first two slashes separate parts; a later one stays in the connection name.
    // "CH1/tcp/host(1414)" has them at 3 and 7, giving "CH1", "TCP" after upper-casing, and
    // "host(1414)".
    size_t b = text.find('/', a + 1);
    if (b == std::string::npos)
        return 1;
    std::string ch = wire_trim(text.substr(0, a));
    std::string transport = wire_trim(text.substr(a + 1, b - a - 1));
    std::string cn = wire_trim(text.substr(b + 1));
    for (char& c : transport)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The connection name is only checked for being present. Its syntax, including commas and
    // ports, is left to wire_parse_conname_list. The outputs are not touched on failure.
    if (ch.empty() || ch.size() > 20 || transport != "TCP" || cn.empty())
        return 1;
    *channel = ch;
    *conname = cn;
    return 0;
}

std::vector<WireReconDelay> wire_default_recon_delay()
{
    return {{1000, 200}, {2000, 200}, {4000, 1000}};
}

// Parses "(d[,r])(d[,r])...". Returns 0, or 1 when malformed.
static int wire_parse_recon_delay(const std::string& text, std::vector<WireReconDelay>* out)
{
    // Steps are collected locally and copied out only when the whole text parses, so a malformed
    // schedule leaves the caller's list as it was.
    std::vector<WireReconDelay> steps;
    std::string t = wire_trim(text);
    size_t pos = 0;
    while (pos < t.size()) {
        // Blanks and commas between steps are skipped, so "(1000,200), (2000)" reads the same as
        // without the separator.
        if (t[pos] == ' ' || t[pos] == ',') {
            pos++;
            continue;
        }
        if (t[pos] != '(')
            return 1;
        size_t close = t.find(')', pos);
        if (close == std::string::npos)
            return 1;
        std::string inner = t.substr(pos + 1, close - pos - 1);
        size_t comma = inner.find(',');
        WireReconDelay d;
        if (wire_number(inner.substr(0, comma), 0, 3600000, &d.delayMs) != 0)
            return 1;
        // The random part is optional: "(2000)" leaves randMs at its default of 0. Both numbers
        // are in milliseconds and may be at most 3600000, one hour.
        if (comma != std::string::npos && wire_number(inner.substr(comma + 1), 0, 3600000, &d.randMs) != 0)
            return 1;
        steps.push_back(d);
        pos = close + 1;
    }
    if (steps.empty())
        return 1;
    *out = steps;
    return 0;
}

// Maps an upper-case DefRecon word to its MQRCN_* value. The table ends with a null word, which is
// what stops the search loop, so new entries go before it.
struct WireReconWord {
    const char* word;
    int value;
};

static const WireReconWord WIRE_DEFRECON_WORDS[] = {
    {"YES", MQRCN_YES}, {"NO", MQRCN_NO}, {"QMGR", MQRCN_Q_MGR}, {"DISABLED", MQRCN_DISABLED}, {nullptr, 0},
};

// One key of the SSL stanza (key in upper case).
static void wire_parse_ini_ssl(const std::string& key, const std::string& value, WireClientIniSsl* ssl)
{
    // The upper-case copy serves only for comparing keywords. Repository, password and label are
    // stored from value itself, because their case matters.
    std::string word = value;
    for (char& c : word)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (key == "SSLKEYREPOSITORY")
        ssl->keyRepository = value;
    else if (key == "SSLKEYREPOSITORYPASSWORD")
        ssl->keyRepositoryPassword = value;
    else if (key == "CERTIFICATELABEL")
        ssl->certificateLabel = value;
    else if (key == "OCSPCHECKEXTENSIONS" && (word == "YES" || word == "NO"))
        ssl->ocspCheckExtensions = word == "YES";
    else if (key == "OCSPAUTHENTICATION" && (word == "REQUIRED" || word == "WARN" || word == "OPTIONAL"))
        ssl->ocspAuthentication = word == "REQUIRED" ? 0 : word == "WARN" ? 1 : 2;
}

int wire_parse_client_ini(const std::string& text, WireClientIni* out)
{
    *out = WireClientIni();
    std::istringstream in(text);
    std::string line, stanza;
    while (std::getline(in, line)) {
        size_t hash = line.find_first_of("#;");
        if (hash != std::string::npos)
            line.erase(hash);
        // Trimming also removes the carriage return that getline leaves on files with CRLF line
        // ends.
        line = wire_trim(line);
        if (line.empty())
            continue;
        // A line with an equals sign is never taken as a stanza heading, so a setting whose value
        // ends in a colon, such as "Key=C:", does not switch stanzas.
        if (line.back() == ':' && line.find('=') == std::string::npos) {
            stanza = wire_trim(line.substr(0, line.size() - 1));
            for (char& c : stanza)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            continue;
        }
        size_t eq = line.find('=');
        // Lines ahead of the first heading are skipped too, since stanza is still empty there.
        if ((stanza != "CHANNELS" && stanza != "SSL") || eq == std::string::npos)
            continue;
        std::string key = wire_trim(line.substr(0, eq));
        // The split is at the first equals sign, so the value may contain more of them.
        std::string value = wire_trim(line.substr(eq + 1));
        for (char& c : key)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (stanza == "SSL") {
            wire_parse_ini_ssl(key, value, &out->ssl);
            continue;
        }
        if (key == "DEFRECON") {
            for (char& c : value)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            // A word not in the table leaves defRecon unchanged. When a key is repeated, the last
            // value that parses wins.
            for (const WireReconWord* w = WIRE_DEFRECON_WORDS; w->word != nullptr; w++)
                if (value == w->word)
                    out->defRecon = w->value;
        } else if (key == "RECONDELAY") {
            // The result can be ignored because a malformed schedule does not alter reconDelay.
            wire_parse_recon_delay(value, &out->reconDelay);
        } else if (key == "MQRECONNECTTIMEOUT") {
            int v = 0;
            // Accepts 0 up to 31536000 seconds, which is 365 days and fits an int.
            if (wire_number(value, 0, 86400 * 365, &v) == 0)
                out->reconnectTimeout = v;
        }
    }
    return 0;
}
