// The locale of the text displays and character lengths in it: how many bytes the character
// at a position takes, read without looking past the bytes that exist.
#pragma once

#include <clocale>
#include <cwchar>
#include <cstdlib>

#include <cmqc.h>

// Sets the process's character locale (LC_CTYPE only) from the environment, so that what the
// text displays treat as printable and as one multibyte character is what the environment
// names; the other categories stay "C", so numbers are read and printed with a decimal point
// whatever the environment says.
// Called by every text conversion and dump, not once at start, so that the environment's
// locale is the one in force whenever message text is shown. The locale is set again only
// when the environment's locale variables changed since the last call (setting it costs
// microseconds per message and must not run while another display thread reads it).
void display_use_environment_locale();

// Returns the number of bytes (2 or more) of the multibyte character that starts at p, or 1
// when p holds a single-byte character, a zero byte, an invalid sequence or a sequence that
// does not end within avail bytes. At most avail bytes (and the locale's longest character)
// are read.
inline int display_char_length(const MQBYTE* p, int avail)
{
    // A byte below 0x80 is one character in every ASCII-based locale (UTF-8, EUC, GB18030,
    // Shift JIS lead bytes, single-byte code pages): no need to ask the locale.
    if (p == nullptr || avail < 2 || *p < 0x80)
        return 1;
    std::size_t longest = MB_CUR_MAX;
    if (longest < 2)
        return 1;
    std::size_t limit = static_cast<std::size_t>(avail) < longest
                            ? static_cast<std::size_t>(avail) : longest;
    std::mbstate_t state{};
    std::size_t n = std::mbrlen(reinterpret_cast<const char*>(p), limit, &state);
    if (n == 0 || n > limit)
        return 1;
    return static_cast<int>(n);
}

// The locale's longest character length (1 in single-byte locales).
inline int display_longest_char()
{
    return static_cast<int>(MB_CUR_MAX);
}
