// Test helpers of the display tests: standard output captured around a call, a parameter block
// for display, a locale switch, a builder of message bytes in either integer encoding, and the
// time stamp masked out of put lines.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmqc.h>

#include "msgprobe/display/display.h"

// What a call wrote to standard output and standard error.
struct DisplayOutput {
    std::string out;
    std::string err;
};

inline DisplayOutput capture_display(const std::function<void()>& call)
{
    fflush(stdout);
    fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    fflush(stdout);
    fflush(stderr);
    DisplayOutput o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// Standard output of call.
inline std::string stdout_of(const std::function<void()>& call)
{
    return capture_display(call).out;
}

// A block as the get and put workers hand it to the display: unthreaded, text style, native
// encoding, -ds 128.
inline ArgParam display_block()
{
    ArgParam b{};
    b.displaySize = 128;
    b.maxMsgSize = 12000;
    b.dispEncoding = MQENC_NATIVE;
    std::memset(b.dispFormat, ' ', sizeof b.dispFormat);
    b.gmo.Version = MQGMO_VERSION_1;
    return b;
}

inline void set_format(ArgParam* b, const char* format)
{
    std::memcpy(b->dispFormat, format, sizeof b->dispFormat);
}

// The text displays take their locale from the environment on every call: the tests run in
// the "C" locale unless a test names another, whatever the environment they were started in.
inline const bool DISPLAY_TEST_LOCALE_ENV = (setenv("LC_ALL", "C", 1) == 0);

// Switches the locale the environment names (and the process locale) for one test, and back
// to "C" afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const char* name)
    {
        ok_ = std::setlocale(LC_ALL, name) != nullptr && setenv("LC_ALL", name, 1) == 0;
    }
    ~LocaleScope()
    {
        setenv("LC_ALL", "C", 1);
        std::setlocale(LC_ALL, "C");
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// Names a locale in the environment only, leaving the process locale at "C": what a run of
// the program sees before anything has shown message text.
class EnvironmentLocale {
public:
    explicit EnvironmentLocale(const char* name)
    {
        std::setlocale(LC_ALL, "C");
        ok_ = setenv("LC_ALL", name, 1) == 0 && std::setlocale(LC_ALL, name) != nullptr;
        std::setlocale(LC_ALL, "C");
    }
    ~EnvironmentLocale()
    {
        setenv("LC_ALL", "C", 1);
        std::setlocale(LC_ALL, "C");
    }
    EnvironmentLocale(const EnvironmentLocale&) = delete;
    EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// Message bytes built field by field; integers in big-endian order when big is set.
class Bytes {
public:
    explicit Bytes(bool big = false) : big_(big) {}

    Bytes& i32(MQLONG v)
    {
        unsigned u = static_cast<unsigned>(v);
        for (int k = 0; k < 4; k++)
            b_.push_back(static_cast<MQBYTE>(big_ ? u >> (24 - 8 * k) : u >> (8 * k)));
        return *this;
    }
    Bytes& i64(MQINT64 v)
    {
        unsigned long long u = static_cast<unsigned long long>(v);
        for (int k = 0; k < 8; k++)
            b_.push_back(static_cast<MQBYTE>(big_ ? u >> (56 - 8 * k) : u >> (8 * k)));
        return *this;
    }
    // text, then pad bytes up to size (text is cut at size).
    Bytes& chars(const char* text, size_t size, char pad = ' ')
    {
        size_t n = std::strlen(text);
        for (size_t k = 0; k < size; k++)
            b_.push_back(static_cast<MQBYTE>(k < n ? text[k] : pad));
        return *this;
    }
    Bytes& text(const std::string& s)
    {
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    Bytes& raw(const void* p, size_t n)
    {
        const MQBYTE* q = static_cast<const MQBYTE*>(p);
        b_.insert(b_.end(), q, q + n);
        return *this;
    }
    Bytes& append(const Bytes& other)
    {
        b_.insert(b_.end(), other.b_.begin(), other.b_.end());
        return *this;
    }
    // Pads with blanks to a multiple of 4.
    Bytes& align4()
    {
        while (b_.size() % 4 != 0)
            b_.push_back(' ');
        return *this;
    }
    const std::vector<MQBYTE>& vec() const { return b_; }
    const MQBYTE* data() const { return b_.data(); }
    int size() const { return static_cast<int>(b_.size()); }

private:
    bool big_;
    std::vector<MQBYTE> b_;
};

// Replaces the log time stamp of put lines with "[TS] ".
inline std::string mask_stamp(const std::string& text)
{
    static const std::regex stamp(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d{9}( tid=\d+)?\] )");
    return std::regex_replace(text, stamp, "[TS] ");
}
