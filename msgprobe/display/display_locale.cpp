// The display's character locale, taken from the environment whenever the environment names
// another one. Only LC_CTYPE (what is printable, what is a multibyte character) follows the
// environment: numbers are read and printed in the C locale everywhere in the program.
#include "msgprobe/display/display_chars.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// The locale variables setlocale(LC_CTYPE, "") reads, in the order it gives them precedence.
const char* const LOCALE_VARIABLES[] = {"LC_ALL", "LC_CTYPE", "LANG", nullptr};

// Appends each variable's value (or a marker when it is not set) to *key.
void environment_locale_key(std::string* key)
{
    for (const char* const* name = LOCALE_VARIABLES; *name != nullptr; name++) {
        const char* value = getenv(*name);
        if (value == nullptr) {
            key->push_back('\x01');
        } else {
            key->append(value);
        }
        key->push_back('\0');
    }
}

// What this thread last saw: the environment's key and the character locale in force. A
// display checks them against the environment without taking the process-wide lock or
// allocating; only a change goes on to the lock and setlocale.
struct SeenLocale {
    int valid = 0;
    std::string key;
    std::string ctype;  // the character locale's name
};

thread_local SeenLocale t_seen;

// Returns 1 when the environment still gives key (as environment_locale_key builds it).
int environment_matches(const std::string& key)
{
    size_t at = 0;
    for (const char* const* name = LOCALE_VARIABLES; *name != nullptr; name++) {
        const char* value = getenv(*name);
        if (value == nullptr) {
            if (at + 2 > key.size() || key[at] != '\x01' || key[at + 1] != '\0')
                return 0;
            at += 2;
            continue;
        }
        size_t n = strlen(value);
        if (at + n + 1 > key.size() || key.compare(at, n, value) != 0 || key[at + n] != '\0')
            return 0;
        at += n + 1;
    }
    return at == key.size();
}

} // namespace

void display_use_environment_locale()
{
    static std::mutex lock;
    static std::string lastKey;
    static std::string appliedCtype;  // the character locale in force after the last setting
    static bool applied = false;
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    if (t_seen.valid && now != nullptr && t_seen.ctype == now && environment_matches(t_seen.key))
        return;
    std::string key;
    environment_locale_key(&key);
    std::lock_guard<std::mutex> guard(lock);
    // Set again when the environment changed or someone else changed the process locale.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (!(applied && key == lastKey && ctype != nullptr && appliedCtype == ctype)) {
        std::setlocale(LC_CTYPE, "");
        ctype = std::setlocale(LC_CTYPE, nullptr);
        appliedCtype = ctype != nullptr ? ctype : "";
        lastKey = key;
        applied = true;
    }
    t_seen.key = key;
    t_seen.ctype = ctype != nullptr ? ctype : "";
    t_seen.valid = ctype != nullptr;
}
