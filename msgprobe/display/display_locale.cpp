// The display's character locale, taken from the environment whenever the environment names
// another one. Only LC_CTYPE (what is printable, what is a multibyte character) follows the
// environment: numbers are read and printed in the C locale everywhere in the program.
#include "msgprobe/display/display_chars.h"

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

} // namespace

void display_use_environment_locale()
{
    static std::mutex lock;
    static std::string lastKey;
    static std::string appliedCtype;  // the character locale in force after the last setting
    static bool applied = false;
    std::string key;
    environment_locale_key(&key);
    std::lock_guard<std::mutex> guard(lock);
    // Set again when the environment changed or someone else changed the process locale.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (applied && key == lastKey && ctype != nullptr && appliedCtype == ctype)
        return;
    std::setlocale(LC_CTYPE, "");
    ctype = std::setlocale(LC_CTYPE, nullptr);
    appliedCtype = ctype != nullptr ? ctype : "";
    lastKey = key;
    applied = true;
}
