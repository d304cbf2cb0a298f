// Compile-time name of the current source file without its directory and extension, as the
// diagnostic line prints it ("put_cmdline" for msgprobe/send/put_cmdline.cpp).
#pragma once

#include <cstddef>

namespace src_name_detail {

// A fixed-size, zero-terminated copy of a name, built at compile time.
template <std::size_t N>
struct NameText {
    char text[N] = {};
};

// Returns the part of path between the last '/' and the last '.' after it. A name that would
// become empty (".hidden") keeps everything after the last '/'.
template <std::size_t N>
consteval NameText<N> base_name(const char (&path)[N])
{
    std::size_t len = 0;
    while (len + 1 < N && path[len] != '\0')
        len++;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < len; i++)
        if (path[i] == '/')
            begin = i + 1;
    std::size_t end = len;
    for (std::size_t i = begin; i < len; i++)
        if (path[i] == '.')
            end = i;
    if (end == begin)
        end = len;
    NameText<N> out{};
    for (std::size_t i = begin; i < end; i++)
        out.text[i - begin] = path[i];
    return out;
}

} // namespace src_name_detail

// The reporting source's name for printf_td/printf_d, e.g.
//   printf_td(p, SRC_NAME, __LINE__, errno, "fopen() failed. file=%s\n", name);
#define SRC_NAME                                                                        \
    ([]() noexcept -> const char* {                                                     \
        static constexpr auto src_name_text_ = ::src_name_detail::base_name(__FILE__); \
        return src_name_text_.text;                                                     \
    }())
