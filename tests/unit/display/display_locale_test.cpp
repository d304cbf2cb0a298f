// The display's locale: taken from the environment for characters only, so that in a
// comma-decimal locale numbers are still read and printed with a decimal point.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "msgprobe/display/display_chars.h"
#include "msgprobe/params/arg_param.h"
#include "msgprobe/send/msg_props.h"

namespace {

// A German locale compiled into a temporary directory (LOCPATH), so the test needs no locale
// installed on the machine. Empty when localedef failed.
std::string make_german_locale(std::string* dir)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "mqlocale.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        return "";
    *dir = tmpl;
    std::string cmd = "localedef -i de_DE -f UTF-8 " + *dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return rc == 0 ? "de_DE.UTF-8" : "";
}

TEST(DisplayLocale, OnlyCharactersFollowTheEnvironment)
{
    std::string dir;
    std::string name = make_german_locale(&dir);
    ASSERT_FALSE(name.empty()) << "localedef could not build de_DE.UTF-8 (package locales)";
    setenv("LOCPATH", dir.c_str(), 1);
    setenv("LC_ALL", name.c_str(), 1);

    display_use_environment_locale();
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), name);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

    // What the program reads and prints after a display: -smp numbers and the elapsed time.
    char text[32];
    snprintf(text, sizeof text, "%f", 0.5);
    EXPECT_STREQ(text, "0.500000");
    ArgParam block = ARGPARAM_TEMPLATE;
    MpScan scan;
    ASSERT_EQ(mp_scan_start(&block, "MQTYPE_FLOAT64:f:2.5,MQTYPE_FLOAT32:g:0.25", &scan), 0);
    MpEntry entry;
    ASSERT_EQ(mp_scan_next(&block, &scan, &entry), 1);
    EXPECT_EQ(entry.number.f64, 2.5);
    ASSERT_EQ(mp_scan_next(&block, &scan, &entry), 1);
    EXPECT_EQ(entry.number.f32, 0.25f);

    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    std::setlocale(LC_ALL, "C");
    std::system(("rm -rf " + dir).c_str());
}

} // namespace
