// admprobe's response layouts, keyword tables and display formats, checked row by row against
// the listing in table_rows.txt (keyword, id, kind, keyword table and key flag of every layout
// row; value and keyword of every keyword-table row), and the command line's tables.
#include <gtest/gtest.h>

#include <cmqcfc.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "admprobe/exec/cmd_execute.h"
#include "admprobe/exec/resp_tables.h"
#include "admprobe/front/getargparam.h"
#include "admprobe/front/usage.h"

namespace {

// The text listing is parsed once into a Listing, and the tests walk the program's tables beside
// it. Small helpers translate between the two forms: a kind letter to a PCF type, a name to a
// layout, and a table address back to its name. The program's tables end in a zero or null row, so
// each walk checks its index against the expected rows while running and compares the totals
// afterwards. That way both a surplus and a lacking row are reported. The command, option and word
// tables are compared with lists written in the tests themselves.
struct LayoutRow {
    std::string keyword;
    MQLONG id;
    char kind;
    std::string table;
    int key;
};

// The maps sort by name, so the two order vectors keep the sequence of the file. keywordOrder is
// later compared position by position with KEYWORD_TABLES.
struct Listing {
    std::map<std::string, std::string> layoutCommand;
    std::map<std::string, int> layoutCount;
    std::map<std::string, std::vector<LayoutRow>> layouts;
    std::vector<std::string> layoutOrder;
    std::map<std::string, std::vector<std::pair<MQLONG, std::string>>> keywords;
    std::vector<std::string> keywordOrder;
};

// Splits at a comma followed by a blank: "a 1, b 2" has its comma at 3, so the next item starts at
// 5. An empty body gives one empty item, not an empty list.
std::vector<std::string> split_items(const std::string& body)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= body.size()) {
        size_t comma = body.find(", ", start);
        if (comma == std::string::npos) {
            items.push_back(body.substr(start));
            break;
        }
        items.push_back(body.substr(start, comma - start));
        start = comma + 2;
    }
    return items;
}

const Listing& listing()
{
    // The static is filled on the first call and shared by all tests afterwards. If the file can't
    // be opened, the loop does not run and the listing stays empty.
    static Listing l = [] {
        Listing out;
        std::ifstream in(MQ_TEST_SOURCE_DIR "/tests/unit/admprobe_tables/table_rows.txt");
        std::string line;
        while (std::getline(in, line)) {
            // Only the first ": " divides head from body; lines without one are skipped.
            const size_t colon = line.find(": ");
            if (colon == std::string::npos)
                continue;
            std::string head = line.substr(0, colon);
            std::string body = line.substr(colon + 2);
            // A head that starts with r_inq_ holds a layout name, its command word and its row
            // count. Any other head is taken whole as the name of a keyword table.
            if (head.rfind("r_inq_", 0) == 0) {
                std::istringstream h(head);
                std::string name, command;
                int count = 0;
                h >> name >> command >> count;
                out.layoutOrder.push_back(name);
                out.layoutCommand[name] = command;
                out.layoutCount[name] = count;
                for (const std::string& item : split_items(body)) {
                    LayoutRow row{};
                    std::istringstream s(item);
                    std::string kind;
                    s >> row.keyword >> row.id >> kind;
                    // The kind is taken apart from its end. For "i/c_qtype!" the mark sets key to
                    // 1 and is removed, the first letter gives kind 'i', and the text after the
                    // slash gives table "c_qtype". A plain "s" leaves key 0 and the table empty.
                    row.key = !kind.empty() && kind.back() == '!';
                    if (row.key)
                        kind.pop_back();
                    // If the kind is missing, kind[0] is the null character, which kind_type turns
                    // into -1.
                    row.kind = kind[0];
                    if (kind.size() > 2 && kind[1] == '/')
                        row.table = kind.substr(2);
                    out.layouts[name].push_back(row);
                }
            } else {
                out.keywordOrder.push_back(head);
                for (const std::string& item : split_items(body)) {
                    // Only the first blank separates value and keyword, because a keyword can
                    // contain blanks itself: "0 NOT RUNNING" gives 0 and "NOT RUNNING".
                    const size_t blank = item.find(' ');
                    out.keywords[head].push_back(
                        {std::stol(item.substr(0, blank)), item.substr(blank + 1)});
                }
            }
        }
        return out;
    }();
    return l;
}

MQLONG kind_type(char kind)
{
    switch (kind) {
    case 'i': return MQCFT_INTEGER;
    case 's': return MQCFT_STRING;
    case 'l': return MQCFT_INTEGER_LIST;
    case 'b': return MQCFT_BYTE_STRING;
    case 'w': return MQCFT_INTEGER64;
    }
    // A letter outside the five gives -1, which is none of the types above, so a mistyped listing
    // row does not pass as one of them.
    return -1;
}

// Returns null for a name that RESPONSE_LAYOUTS lacks, so callers assert the result before they
// index it.
const RespItem* layout_named(const std::string& name)
{
    for (const NamedLayout* n = RESPONSE_LAYOUTS; n->name != nullptr; n++)
        if (name == n->name)
            return n->layout;
    return nullptr;
}

// Tables are recognised by address, not by content. No table gives the empty string, as in a
// listing row without a slash, and a table absent from KEYWORD_TABLES gives "?" so that the
// comparison shows it.
std::string table_name(const KeywordEntry* table)
{
    if (table == nullptr)
        return "";
    for (const NamedKeywordTable* n = KEYWORD_TABLES; n->name != nullptr; n++)
        if (n->table == table)
            return n->name;
    return "?";
}

std::string keyword_of_format(const char* format)
{
    // "CURDEPTH(%d)" gives "CURDEPTH"; a format without a parenthesis is returned whole.
    const char* open = std::strchr(format, '(');
    return open != nullptr ? std::string(format, open - format) : std::string(format);
}

// The fixed totals guard the tests that loop over the listing: with an empty or shortened file
// those loops would check little or nothing and still pass.
TEST(AdmprobeTables, ListingIsComplete)
{
    EXPECT_EQ(listing().layoutOrder.size(), 12u);
    EXPECT_EQ(listing().keywordOrder.size(), 95u);
}

TEST(AdmprobeTables, EveryLayoutMatchesItsListedRows)
{
    for (const std::string& name : listing().layoutOrder) {
        SCOPED_TRACE(name);
        const RespItem* layout = layout_named(name);
        ASSERT_NE(layout, nullptr);
        const std::vector<LayoutRow>& rows = listing().layouts.at(name);
        // The count written in the head must agree with the items actually split from the body,
        // which catches a row lost in the listing itself.
        ASSERT_EQ(static_cast<int>(rows.size()), listing().layoutCount.at(name));
        size_t i = 0;
        for (; layout[i].id != 0; i++) {
            // This must be a fatal check, because the lines below index rows with i and a longer
            // layout would read past its end.
            ASSERT_LT(i, rows.size());
            SCOPED_TRACE(rows[i].keyword);
            EXPECT_EQ(layout[i].id, rows[i].id);
            EXPECT_EQ(layout[i].type, kind_type(rows[i].kind));
            // A row marked as key in the listing must not be selectable.
            EXPECT_EQ(layout[i].selectable, rows[i].key ? 0 : 1);
            EXPECT_EQ(table_name(layout[i].table), rows[i].table);
            // The format is looked up by id alone, so this ties the layout row to the display
            // table and shows that both use the same keyword.
            const char* format = prm_format(layout[i].id);
            ASSERT_NE(format, nullptr);
            EXPECT_EQ(keyword_of_format(format), rows[i].keyword);
        }
        // Catches a layout that ends before the listing does.
        EXPECT_EQ(i, rows.size());
        // The closing row must be zero in its type and table too, not just in its id.
        EXPECT_EQ(layout[i].type, 0);
        EXPECT_EQ(layout[i].table, nullptr);
    }
}

TEST(AdmprobeTables, EscapeLayoutIsOneKeyStringRow)
{
    // The listing reader collects only r_inq_ layouts, so this one is checked by hand. Its format
    // has no keyword and prints the text as it stands.
    ASSERT_EQ(layout_named("r_escape"), r_escape);
    EXPECT_EQ(r_escape[0].type, MQCFT_STRING);
    EXPECT_EQ(r_escape[0].id, MQCACF_ESCAPE_TEXT);
    EXPECT_EQ(r_escape[0].selectable, 0);
    EXPECT_EQ(r_escape[1].id, 0);
    EXPECT_STREQ(prm_format(MQCACF_ESCAPE_TEXT), "%s\n");
}

TEST(AdmprobeTables, EveryKeywordTableMatchesItsListedRows)
{
    size_t tables = 0;
    for (const NamedKeywordTable* n = KEYWORD_TABLES; n->name != nullptr; n++, tables++) {
        SCOPED_TRACE(n->name);
        ASSERT_LT(tables, listing().keywordOrder.size());
        // Position as well as name must match, so a table moved within KEYWORD_TABLES fails here.
        EXPECT_EQ(listing().keywordOrder[tables], n->name);
        const auto& rows = listing().keywords.at(n->name);
        size_t i = 0;
        for (; n->table[i].keyword != nullptr; i++) {
            ASSERT_LT(i, rows.size());
            EXPECT_EQ(n->table[i].value, rows[i].first);
            EXPECT_EQ(n->table[i].keyword, rows[i].second);
        }
        EXPECT_EQ(i, rows.size());
    }
    EXPECT_EQ(tables, listing().keywordOrder.size());
}

TEST(AdmprobeTables, FirstMatchingKeywordWins)
{
    // The value alone does not decide the word: 33 reads MID in one table and MEDIUM in another. A
    // value without a row and a null table both give null.
    EXPECT_STREQ(keyword_of(c_platform, 3), "AIX");
    EXPECT_STREQ(keyword_of(c_monitoring_level, 33), "MID");
    EXPECT_STREQ(keyword_of(c_mon_channel, 33), "MEDIUM");
    EXPECT_STREQ(keyword_of(c_MCAStatus, 0), "NOT RUNNING");
    EXPECT_STREQ(keyword_of(c_chs_substate, 800), "RCVEXIT");
    EXPECT_STREQ(keyword_of(c_chs_substate, 1700), "MQICALL");
    EXPECT_EQ(keyword_of(c_qtype, 4), nullptr);
    EXPECT_EQ(keyword_of(nullptr, 0), nullptr);
}

TEST(AdmprobeTables, DisplayFormats)
{
    int rows = 0;
    std::map<MQLONG, int> seen;
    for (const PrmFormat* p = prm_to_msg; p->id != 0; p++, rows++) {
        ASSERT_NE(p->format, nullptr);
        seen[p->id]++;
        // The escape text is printed without a keyword, so the rule of a name followed by
        // parentheses does not apply to it.
        if (p->id != MQCACF_ESCAPE_TEXT) {
            const std::string f = p->format;
            EXPECT_EQ(f.back(), ')') << f;
            EXPECT_NE(f.find('('), std::string::npos) << f;
        }
    }
    EXPECT_EQ(rows, 372);
    // Two ids have two rows each; every other id must have exactly one. An id that is absent would
    // be counted as 0 and fail.
    EXPECT_EQ(seen[3508], 2);
    EXPECT_EQ(seen[3513], 2);
    for (const auto& [id, count] : seen) {
        if (id != 3508 && id != 3513) {
            EXPECT_EQ(count, 1) << id;
        }
    }
    EXPECT_STREQ(prm_format(7008), "NID(%s)");
    EXPECT_STREQ(prm_format(3564), "CLNTID(%s)");
    // This format takes two numbers, so whoever prints it has to supply both.
    EXPECT_STREQ(prm_format(1226), "QTIME(%d, %d)");
    EXPECT_STREQ(prm_format(3), "CURDEPTH(%d)");
    EXPECT_STREQ(prm_format(2016), "QUEUE(%s)");
    // NID and CLNTID belong to no layout.
    for (const NamedLayout* n = RESPONSE_LAYOUTS; n->name != nullptr; n++)
        for (const RespItem* r = n->layout; r->id != 0; r++) {
            EXPECT_NE(r->id, 7008);
            EXPECT_NE(r->id, 3564);
        }
}

TEST(AdmprobeTables, EachInquireCommandUsesItsLayout)
{
    for (const std::string& name : listing().layoutOrder) {
        const std::string& word = listing().layoutCommand.at(name);
        SCOPED_TRACE(word);
        const CmdEntry* row = cmd_tbl;
        while (row->word != nullptr && word != row->word)
            row++;
        ASSERT_NE(row->word, nullptr);
        // A local record with only the command type set is enough for cmd_plan here, and the
        // global app is not involved.
        AppParam rec{};
        app_param_init(&rec);
        rec.cmdType = row->type;
        CmdPlan plan{};
        std::string success;
        ASSERT_EQ(cmd_plan(&rec, &plan, &success), 0);
        EXPECT_EQ(plan.layout, layout_named(name));
        // An inquiry prints through its layout, so its plan has no success format.
        EXPECT_EQ(plan.successFormat, nullptr);
    }
}

TEST(AdmprobeTables, CommandTablesOfBothFaces)
{
    // The rows are in table order, not in order of type: qms has 23 but stands second. Both faces
    // must have the same words and types.
    static const std::vector<std::pair<std::string, int>> words = {
        {"qmgr", 1}, {"qms", 23}, {"que", 2}, {"cque", 3}, {"ques", 4}, {"queh", 5},
        {"chl", 6}, {"chs", 7}, {"lsnr", 8}, {"lsst", 9}, {"cqmgr", 10}, {"con", 11},
        {"pngm", 12}, {"ping", 13}, {"put", 14}, {"get", 15}, {"clr", 16}, {"rst", 17},
        {"rslv", 18}, {"sta", 19}, {"stp", 20}, {"stalsn", 21}, {"stplsn", 22}, {"mqsc", 24},
    };
    for (const CmdEntry* table : {cmd_tbl, cmd_tbl_c}) {
        size_t i = 0;
        for (; table[i].word != nullptr; i++) {
            ASSERT_LT(i, words.size());
            EXPECT_EQ(table[i].word, words[i].first);
            EXPECT_EQ(table[i].type, words[i].second);
        }
        EXPECT_EQ(i, words.size());
    }
    // The client text is the server text with the client name and the client options.
    for (size_t i = 0; cmd_tbl[i].word != nullptr; i++) {
        std::string server = cmd_tbl[i].usage;
        // Nine characters, the name and its blank, are replaced, which leaves the rest of the
        // usage text unchanged. If the name were absent, replace would throw and the test would
        // fail.
        server.replace(server.find("admprobe "), 9, "admprobec ");
        // The client options go in front of the last two characters of the usage text, so its
        // ending stays the same for both faces.
        server.insert(server.size() - 2, " [-x Connection] [-ch ConnectChannel] [-la LocalAddress]");
        EXPECT_EQ(cmd_tbl_c[i].usage, server);
    }
}

TEST(AdmprobeTables, OptionAndWordTables)
{
    // Each number is the greatest length of the option's value in characters, not a numeric limit:
    // -l with 5 admits 32768.
    static const std::vector<std::pair<std::string, int>> options = {
        {"-qm", 48}, {"-cl", 48}, {"-q", 48}, {"-c", 20}, {"-ln", 48}, {"-cn", 264},
        {"-g", 48}, {"-rm", 48}, {"-f", 512}, {"-s", 2048}, {"-x", 264}, {"-ch", 20},
        {"-l", 5}, {"-n", 9}, {"-ap", 28}, {"-rc", 10}, {"-i", 10}, {"-wi", 4},
        {"-cu", 1024}, {"-cp", 256}, {"-la", 48}, {"-lb", 64}, {"-cs", 32}, {"-er", 1024},
        {"-kr", 256},
    };
    size_t i = 0;
    // Pointers to members can be compared for equality but not ordered, so the fields seen so far
    // are kept in a vector and searched one by one.
    std::vector<const char* AppParam::*> fields;
    for (; opt_tbl[i].option != nullptr; i++) {
        ASSERT_LT(i, options.size());
        EXPECT_EQ(opt_tbl[i].option, options[i].first);
        EXPECT_EQ(opt_tbl[i].maxLength, options[i].second);
        for (const auto field : fields)
            EXPECT_NE(field, opt_tbl[i].field) << opt_tbl[i].option; // one field per option
        fields.push_back(opt_tbl[i].field);
    }
    EXPECT_EQ(i, options.size());

    // Each word has a bit of its own, so several can be combined: force, term, inact and all give
    // 0x40 + 0x80 + 0x100 + 0x8 = 0x1c8.
    static const std::vector<std::pair<std::string, int>> words = {
        {"saved", 0x1}, {"enable", 0x2}, {"disable", 0x4}, {"all", 0x8},
        {"commit", 0x10}, {"backout", 0x20}, {"force", 0x40}, {"term", 0x80},
        {"inact", 0x100}, {"conn", 0x200}, {"handle", 0x400},
    };
    for (i = 0; word_tbl[i].word != nullptr; i++) {
        ASSERT_LT(i, words.size());
        EXPECT_EQ(word_tbl[i].word, words[i].first);
        EXPECT_EQ(word_tbl[i].bit, words[i].second);
    }
    EXPECT_EQ(i, words.size());
}

} // namespace
