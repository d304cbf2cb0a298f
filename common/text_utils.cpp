// Text and byte-text utilities: trimming, fixed-field copy, tokenising, hexadecimal conversion.
#include "common/text_utils.h"

#include <cstring>

int trim(char* text)
{
    if (text == nullptr)
        return -1;
    std::size_t len = strlen(text);
    // Trailing blanks go first, so a text of blanks only ends with end at 0 and the leading scan
    // stops at once. For "  a " len is 4, end 3, begin 2 and keep 1, and 3 is returned.
    std::size_t end = len;
    while (end > 0 && text[end - 1] == ' ')
        end--;
    std::size_t begin = 0;
    while (begin < end && text[begin] == ' ')
        begin++;
    std::size_t keep = end - begin;
    // Source and target overlap here, which memmove allows and memcpy does not.
    if (begin > 0)
        memmove(text, text + begin, keep);
    text[keep] = '\0';
    return static_cast<int>(len - keep);
}

char* strncpy2(char* destination, const char* source, std::size_t n)
{
    if (destination == nullptr)
        return destination;
    // A null source clears the whole field, since strncpy must not be given a null pointer.
    if (source == nullptr) {
        memset(destination, 0, n);
        return destination;
    }
    return strncpy(destination, source, n);
}

char* strtoknn_r(char* text, const char* delimiters, char** cursor)
{
    if (cursor == nullptr)
        return nullptr;
    char* at = text != nullptr ? text : *cursor;
    if (at == nullptr || *at == '\0')
        return nullptr;
    // Without delimiters the whole rest of the text is one token.
    std::size_t len = delimiters != nullptr ? strcspn(at, delimiters) : strlen(at);
    if (at[len] != '\0') {
        // The token is cut inside the caller's buffer, so text must be writable. Only one
        // delimiter is skipped, which is what keeps empty fields.
        at[len] = '\0';
        *cursor = at + len + 1;
    } else {
        *cursor = at + len;
    }
    return at;
}

int hexdigit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Converts digit pairs of hex into out; with limited set, stops after count complete bytes.
int hex_to_bytes(const char* hex, unsigned char* out, bool limited, long count)
{
    if (hex == nullptr || out == nullptr)
        return 1;
    long bytes = 0;
    std::size_t i = 0;
    for (; hex[i] != '\0'; i++) {
        int v = hexdigit_value(hex[i]);
        if (v < 0)
            return 1;
        if (i % 2 == 0) {
            // The high half is assigned, not ORed, so out needs no clearing beforehand: "4F"
            // stores 0x40, then becomes 0x4F.
            out[bytes] = static_cast<unsigned char>(v << 4);
        } else {
            out[bytes] = static_cast<unsigned char>(out[bytes] | v);
            bytes++;
            // Checked only after a complete byte, and what follows is not examined: "41zz" with
            // count 1 returns 0.
            if (limited && bytes >= count)
                return 0;
        }
    }
    return i % 2 != 0 ? 1 : 0;
}

} // namespace

int hexdec2bin(const char* hex, void* out)
{
    return hex_to_bytes(hex, static_cast<unsigned char*>(out), false, 0);
}

int hexdec2binl(const char* hex, void* out, long count)
{
    return hex_to_bytes(hex, static_cast<unsigned char*>(out), true, count);
}

char* bin2hexdec(const void* data, char* out, long length)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    if (out == nullptr)
        return out;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Null data or a length below 1 leaves n at 0, so out becomes an empty string.
    long n = (bytes != nullptr && length > 0) ? length : 0;
    for (long i = 0; i < n; i++) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 0x0F];
    }
    out[2 * n] = '\0';
    return out;
}
