// The MQINQ display tables: every format takes exactly the one argument its row gives it, and
// the lookups take the first matching row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <cmqc.h>

#include "msgprobe/receive/attr_tables.h"

namespace {

// The conversions of format ("%%" aside).
std::string conversions(const char *format)
{
    std::string found;
    for (const char *p = format; *p != '\0'; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        found += *p;
    }
    return found;
}

TEST(AttrTables, EveryFormatTakesTheArgumentItsRowGives)
{
    // A keyword row or a character attribute is printed with a text, an integer row without
    // keywords with an int; any other conversion would read the wrong argument.
    int rows = 0;
    for (const InqFormat *row = prm_to_msg; row->format != nullptr; row++, rows++) {
        int integer = row->selector >= MQIA_FIRST && row->selector <= MQIA_LAST;
        const char *expected = integer && row->keywords == nullptr ? "d" : "s";
        EXPECT_EQ(conversions(row->format), expected) << row->format;
        if (!integer) {
            EXPECT_EQ(row->keywords, nullptr) << row->format;
        }
        if (row->keywords != nullptr) {
            int keywords = 0;
            for (const InqKeyword *k = row->keywords; k->keyword != nullptr; k++)
                keywords++;
            EXPECT_GT(keywords, 0) << row->format;
        }
    }
    EXPECT_EQ(rows, 116);
    EXPECT_EQ(prm_to_msg[rows].selector, 0);
    EXPECT_EQ(prm_to_msg[rows].keywords, nullptr);
}

TEST(AttrTables, Lookups)
{
    struct {
        MQLONG selector;
        MQLONG value;
        const char *format;
        const char *keyword;  // null: no keyword for the value
    } const cases[] = {
        {MQIA_INHIBIT_GET, 0, "GET(%s)", "ENABLED"},
        {MQIA_HARDEN_GET_BACKOUT, 0, "%s", "NOHARDENBO"},
        {MQIA_SYNCPOINT, 0, "%s", ""},
        {MQIA_SYNCPOINT, 1, "%s", "SYNCPT"},
        {MQIA_Q_TYPE, MQQT_MODEL, "TYPE(%s)", nullptr},
        {MQIA_ACCOUNTING_Q, -3, "ACCTQ(%s)", "QMGR"},
        {MQIA_STATISTICS_AUTO_CLUSSDR, 65, "STATACLS(%s)", "HIGH"},
    };
    for (const auto &c : cases) {
        const InqFormat *row = find_inq_format(c.selector, 0);
        ASSERT_NE(row, nullptr) << c.format;
        EXPECT_STREQ(row->format, c.format);
        const char *keyword = find_inq_keyword(row->keywords, c.value);
        if (c.keyword == nullptr) {
            EXPECT_EQ(keyword, nullptr) << c.format;
        } else {
            EXPECT_STREQ(keyword, c.keyword) << c.format;
        }
    }
    // Three descriptions share DESCR(%s); each selector finds its own row.
    for (MQLONG selector : {MQCA_Q_DESC, MQCA_NAMELIST_DESC, MQCA_PROCESS_DESC, MQCA_Q_MGR_DESC})
        EXPECT_STREQ(find_inq_format(selector, 1)->format, "DESCR(%s)");
    EXPECT_STREQ(find_inq_format(MQCA_NAMES, 1)->format, "NAMES(%s)");
    // No row, nothing printed.
    EXPECT_EQ(find_inq_format(MQIA_CLUSTER_WORKLOAD_LENGTH, 0), nullptr);
    EXPECT_EQ(find_inq_format(MQIA_ADOPTNEWMCA_INTERVAL, 0), nullptr);
    EXPECT_EQ(find_inq_format(MQCA_DNS_GROUP, 1), nullptr);
}

} // namespace
