// Checks the value-to-name functions: published names for known values, the chosen name of a
// value with an alias, and an empty text for a value no constant has.
#include <cmqstrc.h>

#include <gtest/gtest.h>

#include <string>

#include "c_defaults.h"

namespace {

struct NameRow {
  const char *(*fn)(MQLONG);
  MQLONG value;
  const char *name;
};

const NameRow NAME_ROWS[] = {
    {MQRC_STR, 0, "MQRC_NONE"},
    {MQRC_STR, 2009, "MQRC_CONNECTION_BROKEN"},
    {MQRC_STR, 2033, "MQRC_NO_MSG_AVAILABLE"},
    {MQRC_STR, 2079, "MQRC_TRUNCATED_MSG_ACCEPTED"},
    {MQRC_STR, 2192, "MQRC_STORAGE_MEDIUM_FULL"},
    {MQRC_STR, 2120, "MQRC_CONVERTED_MSG_TOO_BIG"},
    {MQRC_STR, 2548, "MQRC_RECONNECT_FAILED"},
    {MQRC_STR, 1, ""},
    {MQRC_STR, 3008, "MQRCCF_COMMAND_FAILED"},
    {MQIACF_STR, 1008, "MQIACF_MODE"},
    {MQRCCF_STR, 3008, "MQRCCF_COMMAND_FAILED"},
    {MQCC_STR, 0, "MQCC_OK"},
    {MQCC_STR, 1, "MQCC_WARNING"},
    {MQCC_STR, 2, "MQCC_FAILED"},
    {MQCC_STR, -1, "MQCC_UNKNOWN"},
    {MQCC_STR, 7, ""},
    {MQOT_STR, 1, "MQOT_Q"},
    {MQOT_STR, 1012, "MQOT_SAVED_CHANNEL"},
    {MQCMD_STR, 13, "MQCMD_INQUIRE_Q"},
    {MQCMD_STR, 38, "MQCMD_ESCAPE"},
    {MQCFT_STR, 23, "MQCFT_INTEGER64"},
    {MQQT_STR, 1, "MQQT_LOCAL"},
};

}  // namespace

TEST(ConstantNames, KnownAndUnknownValues) {
  for (const NameRow &r : NAME_ROWS)
    EXPECT_EQ(std::string(r.fn(r.value)), r.name) << r.value;
}

TEST(ConstantNames, SameFromC) {
  EXPECT_EQ(std::string(c_reason_name(2033)), "MQRC_NO_MSG_AVAILABLE");
}
