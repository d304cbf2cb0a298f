// The reporting source name: file name without directory and extension.
#include "common/src_name.h"

#include <string_view>

#include <gtest/gtest.h>

namespace {

// A string_view makes == compare characters, not addresses, and constexpr lets the checks below
// run at compile time.
constexpr std::string_view name_of(const char* text)
{
    return std::string_view(text);
}

static_assert(name_of(src_name_detail::base_name("msgprobe/send/put_cmdline.cpp").text) ==
              "put_cmdline");
// The dot in the directory name must not count as the start of an extension.
static_assert(name_of(src_name_detail::base_name("/abs/dir.x/file").text) == "file");
static_assert(name_of(src_name_detail::base_name("a/b/c.d.cpp").text) == "c.d");
static_assert(name_of(src_name_detail::base_name("lock_section").text) == "lock_section");
// A leading dot starts no extension, so the name stays whole.
static_assert(name_of(src_name_detail::base_name("dir/.hidden").text) == ".hidden");
static_assert(name_of(src_name_detail::base_name("").text) == "");

TEST(SrcName, NamesThisFile)
{
    EXPECT_STREQ(SRC_NAME, "src_name_test");
}

} // namespace
