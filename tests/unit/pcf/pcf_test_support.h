// Test helpers of the PCF definition file tests: a definition file written to a temporary
// directory, read with both standard streams captured, and the structures it produced as
// hexadecimal text (4-byte groups) for exact comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "msgprobe/pcf/pcf_def.h"

// The text displays take their locale from the environment.
inline const bool PCF_TEST_LOCALE_ENV = (setenv("LC_ALL", "C", 1) == 0);

// bytes as upper-case hexadecimal, a blank after every 4 bytes but the last.
inline std::string hex_groups(const MQBYTE *bytes, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < length; i++) {
        if (i > 0 && i % 4 == 0)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The diagnostic line's source line number masked: "read_pcf_file,<LINE>,34: ...".
inline std::string mask_diag_line(const std::string &text)
{
    static const std::regex line(R"(([a-z_]+),\d+,(-?\d+): )");
    return std::regex_replace(text, line, "$1,<LINE>,$2: ");
}

// What reading one definition file gave.
struct PcfRead {
    int rc = -1;
    std::string out;
    std::string err;                  // diagnostic line numbers masked
    PcfDef def = PCF_DEF_DEFAULT;     // its list already released
    std::vector<std::string> params;  // each structure, StrucLength bytes, as hex_groups
    std::vector<MQBYTE> message;      // make_pcf_message of the record (when rc is 0)
    MQMD md = {MQMD_DEFAULT};         // the descriptor make_pcf_message filled
};

// A temporary directory for the definition files of one test, removed with its files.
class PcfFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::TempDir() + "pcf_test_XXXXXX";
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = name;
    }
    void TearDown() override
    {
        for (const std::string &f : files_)
            unlink(f.c_str());
        rmdir(dir_.c_str());
    }

    // Writes text to a new file of the directory. Returns its path.
    std::string write_file(const std::string &text)
    {
        std::string path = dir_ + "/def" + std::to_string(files_.size()) + ".pcf";
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }

    // Reads the file at path with a block of the given output style (0 text, 1 raw, 2 hex).
    PcfRead read_path(const std::string &path, int outputStyle = 0)
    {
        ArgParam block{};
        block.pcfFile = path.c_str();
        block.outputStyle = outputStyle;
        PcfRead r;
        fflush(stdout);
        fflush(stderr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.rc = read_pcf_file(&block, &r.def);
        fflush(stdout);
        fflush(stderr);
        r.out = testing::internal::GetCapturedStdout();
        r.err = mask_diag_line(testing::internal::GetCapturedStderr());
        for (const PcfParam *p = r.def.params; p != nullptr; p = p->next) {
            MQLONG length = 0;
            std::memcpy(&length, p->structure + 4, sizeof length);
            r.params.push_back(hex_groups(p->structure, static_cast<size_t>(length)));
        }
        if (r.rc == 0) {
            int length = -1;
            MQBYTE *m = make_pcf_message(&r.md, &r.def, &length);
            if (m != nullptr)
                r.message.assign(m, m + length);
            std::free(m);
        }
        free_pcf_params(&r.def);
        return r;
    }

    // Writes text to a file and reads it.
    PcfRead read_text(const std::string &text, int outputStyle = 0)
    {
        return read_path(write_file(text), outputStyle);
    }

    std::string dir_;
    std::vector<std::string> files_;
};
