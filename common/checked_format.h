// printf formats kept in tables, checked against their arguments when the table is compiled.
//
// A message text that lives in a table row reaches printf as a pointer, so the compiler's own
// format check never sees it: a "%s" row printed with an int, or a "%d" row given no argument,
// compiles cleanly and fails at run time. A FormatText<Args...> holds such a text together with
// the argument types it is printed with. Its constructor is consteval: the text is parsed while
// the table is compiled, and a text whose conversions do not take exactly Args, in order, does
// not compile. The table rows stay string literals:
//
//   struct Row { MQLONG reason; FormatText<MQLONG, MQLONG> line; };
//   const Row ROWS[] = {{MQCC_FAILED, "MQCMIT fail : CompCd=%02d ReasonCd=%02d\n"}, {0, nullptr}};
//   fprintf_checked(stderr, row->line, cc, rc);      // or printf_te(block, row->line, cc, rc)
//
// The printing functions take the arguments as exactly Args (converted at the call, so the
// usual conversion warnings apply there), and pass the text to the C library only through the
// funnels below. A null text is allowed (the end row of a table, an optional message); printing
// one prints nothing and returns -1.
//
// Accepted: flags "-+ #0'", a width or precision given as digits or "*" (an int argument),
// the length modifiers hh h l ll z j t L, and the conversions d i o u x X c s p f F e E g G a
// A and "%%". Refused: %n, positional arguments ("%1$d") and wide characters ("%ls", "%lc"),
// which no table of this project needs. Signedness is not compared (as -Wformat does not).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <type_traits>

namespace checked_format {

// The kinds of value a printf conversion reads.
enum ArgKind { ARG_INT, ARG_LONG, ARG_LONG_LONG, ARG_DOUBLE, ARG_LONG_DOUBLE, ARG_TEXT,
               ARG_POINTER, ARG_NONE };

// The kind a value of type T is passed to printf as, after the default promotions; ARG_NONE
// for a type printf cannot take (a class, bool, an enumeration).
template <class T>
consteval ArgKind kind_of()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool> || std::is_enum_v<U>)
        return ARG_NONE;
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, unsigned long>)
        return ARG_LONG;
    else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>)
        return ARG_LONG_LONG;
    else if constexpr (std::is_integral_v<U> && sizeof(U) <= sizeof(int))
        return ARG_INT;
    else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>)
        return ARG_DOUBLE;
    else if constexpr (std::is_same_v<U, long double>)
        return ARG_LONG_DOUBLE;
    else if constexpr (std::is_pointer_v<U> &&
                       std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char>)
        return ARG_TEXT;
    else if constexpr (std::is_pointer_v<U>)
        return ARG_POINTER;
    else
        return ARG_NONE;
}

// A field width or precision: '*' (taken from an int argument) or digits. Returns 1 for '*'.
consteval int read_count(const char* text, std::size_t* i, ArgKind* kinds, int* count)
{
    if (text[*i] == '*') {
        kinds[(*count)++] = ARG_INT;
        (*i)++;
        return 1;
    }
    while (text[*i] >= '0' && text[*i] <= '9')
        (*i)++;
    return 0;
}

// Reads the next conversion of text from *at (just past a '%'), advancing *at past it. Stores
// the kinds it reads (a "*" width or precision first, then the value) in kinds[], their count
// in *count. Returns 1, or 0 for a conversion this checker refuses.
consteval int read_conversion(const char* text, std::size_t* at, ArgKind* kinds, int* count)
{
    std::size_t i = *at;
    *count = 0;
    while (text[i] == '-' || text[i] == '+' || text[i] == ' ' || text[i] == '#' ||
           text[i] == '0' || text[i] == '\'')
        i++;
    // The field width; digits then '$' would be a positional argument, which is refused.
    if (!read_count(text, &i, kinds, count) && text[i] == '$')
        return 0;
    if (text[i] == '.') {
        i++;
        read_count(text, &i, kinds, count);  // the precision
    }
    // Length modifier: 0 none, 1 hh/h, 2 l, 3 ll, 4 z/j/t (long on this platform), 5 L.
    int length = 0;
    if (text[i] == 'h') {
        length = 1;
        i += text[i + 1] == 'h' ? 2 : 1;
    } else if (text[i] == 'l') {
        length = text[i + 1] == 'l' ? 3 : 2;
        i += text[i + 1] == 'l' ? 2 : 1;
    } else if (text[i] == 'z' || text[i] == 'j' || text[i] == 't') {
        length = 4;
        i++;
    } else if (text[i] == 'L') {
        length = 5;
        i++;
    }
    const char c = text[i];
    if (c == '\0')
        return 0;
    *at = i + 1;
    ArgKind value = ARG_NONE;
    switch (c) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        value = length <= 1 ? ARG_INT : length == 3 ? ARG_LONG_LONG : length == 5 ? ARG_NONE
                                                                                : ARG_LONG;
        break;
    case 'c':
        value = length == 0 ? ARG_INT : ARG_NONE;
        break;
    case 's':
        value = length == 0 ? ARG_TEXT : ARG_NONE;
        break;
    case 'p':
        value = length == 0 ? ARG_POINTER : ARG_NONE;
        break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        value = length == 0 || length == 2 ? ARG_DOUBLE : length == 5 ? ARG_LONG_DOUBLE
                                                                        : ARG_NONE;
        break;
    default:
        break;
    }
    if (value == ARG_NONE)
        return 0;
    kinds[(*count)++] = value;
    return 1;
}

// Whether text (a printf format) takes exactly the arguments of kinds want[0..wanted), in
// order. A null text takes any.
consteval int format_fits(const char* text, const ArgKind* want, int wanted)
{
    if (text == nullptr)
        return 1;
    int used = 0;
    for (std::size_t i = 0; text[i] != '\0';) {
        if (text[i++] != '%')
            continue;
        if (text[i] == '%') {
            i++;
            continue;
        }
        ArgKind kinds[3] = {ARG_NONE, ARG_NONE, ARG_NONE};
        int count = 0;
        if (read_conversion(text, &i, kinds, &count) == 0)
            return 0;
        for (int k = 0; k < count; k++, used++)
            if (used >= wanted || want[used] != kinds[k])
                return 0;
    }
    return used == wanted;
}

// Whether text takes exactly arguments of the types Args, in order.
template <class... Args>
consteval int fits(const char* text)
{
    constexpr ArgKind want[sizeof...(Args) + 1] = {kind_of<Args>()..., ARG_NONE};
    return format_fits(text, want, static_cast<int>(sizeof...(Args)));
}

// Not constexpr: reaching it while a FormatText is made stops the compilation there, and the
// compiler names this function in its message.
void format_text_does_not_take_these_arguments();

// The funnels: the only places a FormatText's text reaches the C library. They carry no
// format attribute and silence -Wformat-nonliteral on purpose: the text was matched against
// its arguments when it was made, which the compiler's own check cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
inline int fprint(FILE* stream, const char* checked, ...)
{
    va_list args;
    va_start(args, checked);
    int n = vfprintf(stream, checked, args);
    va_end(args);
    return n;
}

inline int snprint(char* buf, std::size_t size, const char* checked, ...)
{
    va_list args;
    va_start(args, checked);
    int n = vsnprintf(buf, size, checked, args);
    va_end(args);
    return n;
}
#pragma GCC diagnostic pop

} // namespace checked_format

// A printf format checked at compile time against the argument types Args (see the top).
template <class... Args>
class FormatText {
public:
    consteval FormatText(const char* text) : text_(text)
    {
        static_assert(((checked_format::kind_of<Args>() != checked_format::ARG_NONE) && ...),
                      "printf cannot print an argument of this type");
        if (!checked_format::fits<Args...>(text))
            checked_format::format_text_does_not_take_these_arguments();
    }
    consteval FormatText(std::nullptr_t) : text_(nullptr) {}

    // The text; null for a null FormatText.
    constexpr const char* text() const { return text_; }
    constexpr explicit operator bool() const { return text_ != nullptr; }

private:
    const char* text_;
};

// fprintf of a checked text. Returns as fprintf; -1 for a null text.
template <class... Args>
int fprintf_checked(FILE* stream, FormatText<Args...> format, std::type_identity_t<Args>... args)
{
    if (!format || stream == nullptr)
        return -1;
    return checked_format::fprint(stream, format.text(), args...);
}

// snprintf of a checked text. Returns as snprintf; -1 for a null text.
template <class... Args>
int snprintf_checked(char* buf, std::size_t size, FormatText<Args...> format,
                     std::type_identity_t<Args>... args)
{
    if (!format)
        return -1;
    return checked_format::snprint(buf, size, format.text(), args...);
}
