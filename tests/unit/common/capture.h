// Test helpers: run a call with standard output and standard error captured, or with a memory
// stream, and return what was written.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

struct Captured {
    int rc;
    std::string out;
    std::string err;
};

// Runs call with both standard streams captured.
inline Captured capture_std(const std::function<int()>& call)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = call();
    fflush(stdout);
    fflush(stderr);
    Captured c{rc, "", ""};
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    return c;
}

// Runs call with a memory stream and returns everything written to it.
inline std::string capture_stream(const std::function<void(FILE*)>& call)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (f == nullptr)
        return "<open_memstream failed>";
    call(f);
    fclose(f);
    std::string text(data, size);
    free(data);
    return text;
}
