// Paths of a queue manager's files below $QMGR_HOME (layout described in paths.h).
#include "qmgr/wire/paths.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

std::string qmpath_home()
{
    const char* home = getenv("QMGR_HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    const char* user = getenv("HOME");
    std::string base = (user != nullptr && user[0] != '\0') ? user : ".";
    return base + "/.local/share/qmgr";
}

// A queue-manager name may hold '/' and may be "." or "..": the directory name maps '/' to '&'
// and a name of dots only to '!'s, so that no name can reach outside $QMGR_HOME. A name equal
// to one of the files kept beside the queue-manager directories ("default" and its temporary
// copy) gets a '!' appended. Neither '&' nor '!' may appear in a name, so no two names share a
// directory.
static const char* const QMPATH_RESERVED[] = {"default", "default.tmp", nullptr};

static std::string qmpath_dir_name(const std::string& qmName)
{
    std::string out = qmName;
    bool dotsOnly = !out.empty();
    for (char& c : out) {
        if (c == '/')
            c = '&';
        if (c != '.')
            dotsOnly = false;
    }
    if (dotsOnly)
        for (char& c : out)
            c = '!';
    for (const char* const* r = QMPATH_RESERVED; *r != nullptr; r++)
        if (out == *r)
            out += '!';
    return out;
}

std::string qmpath_dir(const std::string& qmName) { return qmpath_home() + "/" + qmpath_dir_name(qmName); }
std::string qmpath_db(const std::string& qmName) { return qmpath_dir(qmName) + "/qmgr.db"; }
std::string qmpath_socket(const std::string& qmName) { return qmpath_dir(qmName) + "/qmgrd.sock"; }
std::string qmpath_pid(const std::string& qmName) { return qmpath_dir(qmName) + "/qmgrd.pid"; }
std::string qmpath_log(const std::string& qmName) { return qmpath_dir(qmName) + "/qmgrd.log"; }
std::string qmpath_default_file() { return qmpath_home() + "/default"; }

int qmpath_default_name(std::string* name)
{
    std::ifstream in(qmpath_default_file());
    std::string line;
    if (!in || !std::getline(in, line))
        return 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (!qmpath_name_valid(line))
        return 1;
    *name = line;
    return 0;
}

std::string qmpath_name_from_field(const char* field, size_t fieldLength)
{
    if (field == nullptr)
        return "";
    size_t n = 0;
    while (n < fieldLength && field[n] != '\0')
        n++;
    while (n > 0 && field[n - 1] == ' ')
        n--;
    return std::string(field, n);
}

int qmpath_name_valid(const std::string& name)
{
    if (name.empty() || name.size() > 48)
        return 0;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '/' || c == '_' || c == '%';
        if (!ok)
            return 0;
    }
    return 1;
}
