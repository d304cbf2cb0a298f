// Distribution-list records built from -or and -mr: object records, put-message records of
// the selected fields, short records, bad values and their messages, and the release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msgprobe/mqi/dist_list.h"

namespace {

// A block with the given -or and -mr texts and PutMsgRecFields.
ArgParam list_block(const char *objects, const char *records, MQLONG fields)
{
    ArgParam p = ARGPARAM_TEMPLATE;
    p.objectRecSpec = objects;
    p.putMsgRecSpec = records;
    p.pmo.PutMsgRecFields = fields;
    return p;
}

// The MQOR array of a built list.
const MQOR *objects_of(const ArgParam *p)
{
    return static_cast<const MQOR *>(p->od.ObjectRecPtr);
}

// The put-message record of destination i.
const MQBYTE *pmr_of(const ArgParam *p, int i)
{
    // Records are packed with no fixed stride: the size depends on the selected fields. With
    // MsgId, CorrelId and AccountingToken a record is 24 + 24 + 32 = 80 bytes, so destination 2
    // starts at byte 160.
    return static_cast<const MQBYTE *>(p->pmo.PutMsgRecPtr) +
           putMsgRecSize(p->pmo.PutMsgRecFields) * static_cast<size_t>(i);
}

// Tells whether size bytes at data are all zero.
bool all_zero(const MQBYTE *data, size_t size)
{
    for (size_t i = 0; i < size; i++)
        if (data[i] != 0)
            return false;
    return true;
}

// Each id takes 24 bytes, the feedback 4 and the accounting token 32, with no padding between
// them. All five fields together give 3 * 24 + 4 + 32 = 108.
TEST(DistList, RecordSizeFollowsTheSelectedFields)
{
    struct {
        MQLONG fields;
        size_t size;
    } const cases[] = {
        {MQPMRF_NONE, 0},
        {MQPMRF_MSG_ID, 24},
        {MQPMRF_MSG_ID | MQPMRF_FEEDBACK, 28},
        {MQPMRF_CORREL_ID | MQPMRF_GROUP_ID, 48},
        {MQPMRF_ACCOUNTING_TOKEN, 32},
        {MQPMRF_MSG_ID | MQPMRF_CORREL_ID | MQPMRF_GROUP_ID | MQPMRF_FEEDBACK |
             MQPMRF_ACCOUNTING_TOKEN,
         108},
    };
    for (const auto &c : cases)
        EXPECT_EQ(putMsgRecSize(c.fields), c.size) << "fields " << c.fields;
}

TEST(DistList, ObjectRecordsAndResponseRecords)
{
    // Empty entries are dropped, both between commas and after the last one, so this text makes
    // two destinations and not four. A colon splits the queue name from its queue manager name.
    ArgParam p = list_block("Q1,,Q2:QM2,", nullptr, MQPMRF_NONE);
    ASSERT_EQ(allocateForDestinationList(&p), 0);
    ASSERT_EQ(p.destCount, 2);
    EXPECT_EQ(p.od.RecsPresent, 2);
    EXPECT_EQ(p.pmo.RecsPresent, 2);
    const MQOR *objects = objects_of(&p);
    EXPECT_EQ(std::string(objects[0].ObjectName, strnlen(objects[0].ObjectName, 48)), "Q1");
    // Without a colon the queue manager name stays zero, which print_responses later shows as
    // empty parentheses.
    EXPECT_EQ(objects[0].ObjectQMgrName[0], '\0');
    EXPECT_EQ(std::string(objects[1].ObjectName, strnlen(objects[1].ObjectName, 48)), "Q2");
    EXPECT_EQ(std::string(objects[1].ObjectQMgrName, strnlen(objects[1].ObjectQMgrName, 48)), "QM2");
    // The response records start at destRecords itself, the same address that the MQOD gets as
    // ResponseRecPtr.
    const MQRR *responses = static_cast<const MQRR *>(p.destRecords);
    EXPECT_EQ(p.od.ResponseRecPtr, p.destRecords);
    EXPECT_EQ(responses[1].CompCode, 0);
    EXPECT_EQ(responses[1].Reason, 0);
    // No field is selected, so a record would have size 0 and no put-message record pointer is
    // set.
    EXPECT_EQ(p.pmo.PutMsgRecPtr, nullptr);

    testing::internal::CaptureStdout();
    print_responses("MQPUT", &p);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MQPUT for Q1() returned CompCode=0, Reason=0\n"
              "MQPUT for Q2(QM2) returned CompCode=0, Reason=0\n");

    freeForDestinationList(&p);
    // The release also clears the pointers in the MQOD and MQPMO, so neither structure is left
    // pointing at freed records.
    EXPECT_EQ(p.destRecords, nullptr);
    EXPECT_EQ(p.destCount, 0);
    EXPECT_EQ(p.od.ObjectRecPtr, nullptr);
    EXPECT_EQ(p.pmo.PutMsgRecPtr, nullptr);
}

TEST(DistList, HexMsgIdAndFeedback)
{
    // After the 0x prefix come 48 hex digits, which make the 24 bytes 1 to 24; that is why byte i
    // is compared with i + 1.
    const std::string hex = "0x" + std::string("0102030405060708090A0B0C0D0E0F101112131415161718");
    const std::string records = hex + ":MQFB_COA";
    ArgParam p = list_block("Q1", records.c_str(), MQPMRF_MSG_ID | MQPMRF_FEEDBACK);
    ASSERT_EQ(allocateForDestinationList(&p), 0);
    const MQBYTE *rec = pmr_of(&p, 0);
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(rec[i], i + 1);
    MQLONG feedback = 0;
    // The feedback follows the 24-byte MsgId directly because CorrelId and GroupId are not
    // selected. It is copied out with memcpy since the record is addressed as plain bytes.
    memcpy(&feedback, rec + 24, sizeof feedback);
    EXPECT_EQ(feedback, MQFB_COA);
    freeForDestinationList(&p);
}

TEST(DistList, MissingAndShortRecordsStayZero)
{
    // Three destinations, MsgId, CorrelId and AccountingToken selected; the first record
    // gives only a MsgId text (the CorrelId slot and the others stay zero); the second record
    // is its own slot; the third destination has no record.
    ArgParam p = list_block("A,B,C", "m1,,c2:c2corr::tok", MQPMRF_MSG_ID | MQPMRF_CORREL_ID |
                                                         MQPMRF_ACCOUNTING_TOKEN);
    ASSERT_EQ(allocateForDestinationList(&p), 0);
    const MQBYTE *r0 = pmr_of(&p, 0);
    EXPECT_EQ(memcmp(r0, "m1", 2), 0);
    EXPECT_TRUE(all_zero(r0 + 2, 80 - 2));
    // The empty entry between "m1" and "c2" is skipped, so "c2" belongs to destination 1.
    const MQBYTE *r1 = pmr_of(&p, 1);
    EXPECT_EQ(memcmp(r1, "c2", 2), 0);
    EXPECT_TRUE(all_zero(r1 + 2, 22));
    EXPECT_EQ(memcmp(r1 + 24, "c2corr", 6), 0);
    // Values fill the selected fields in turn and the empty value in "::" is skipped. "tok" is
    // therefore the third value and lands in the third selected field, at 24 + 24 = 48.
    EXPECT_EQ(memcmp(r1 + 48, "tok", 3), 0);
    EXPECT_TRUE(all_zero(pmr_of(&p, 2), 80));
    freeForDestinationList(&p);
}

TEST(DistList, NoneNamesUnknownFeedbackAndExtraValues)
{
    // MQMI_NONE gives a zero id, an unknown feedback name gives 0 without an error, and the third
    // value is ignored because two fields are selected. All 24 + 4 = 28 bytes stay zero.
    ArgParam p = list_block("A", "MQMI_NONE:MQFB_NO_SUCH:extra", MQPMRF_MSG_ID | MQPMRF_FEEDBACK);
    ASSERT_EQ(allocateForDestinationList(&p), 0);
    EXPECT_TRUE(all_zero(pmr_of(&p, 0), 28));
    freeForDestinationList(&p);
}

// Each case selects a single field, so its one value is checked by the rules of that field.
struct BadValueCase {
    const char *records;
    MQLONG fields;
    const char *err;
};

// Ids hold 24 bytes and the accounting token 32, so texts of 25, 26 and 33 characters are refused.
// For a hex value the reported length counts the prefix too: 25 bytes are 50 digits, plus 2 for
// "0x" gives 52. Three digits as in 0x123 fail for being odd, and ZZ or GG for not being hex
// digits.
const BadValueCase BAD_VALUE_CASES[] = {
    {"ABCDEFGHIJKLMNOPQRSTUVWXY", MQPMRF_MSG_ID, "invalid message id length : 25\n"},
    {"0x0102030405060708090A0B0C0D0E0F10111213141516171819", MQPMRF_MSG_ID,
     "invalid message id length : 52\n"},
    {"0x123", MQPMRF_MSG_ID, "message id include invalid character or odd length : 0x123\n"},
    {"0x12ZZ", MQPMRF_CORREL_ID, "correl id include invalid character or odd length : 0x12ZZ\n"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", MQPMRF_CORREL_ID, "invalid correl id length : 26\n"},
    {"0xGG", MQPMRF_GROUP_ID, "group id include invalid character or odd length : 0xGG\n"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", MQPMRF_GROUP_ID, "invalid group id length : 26\n"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", MQPMRF_ACCOUNTING_TOKEN,
     "invalid accounting token length : 33\n"},
    {"0x1", MQPMRF_ACCOUNTING_TOKEN,
     "accounting token include invalid character or odd length : 0x1\n"},
};

TEST(DistList, BadValuesAreRefusedWithTheirMessage)
{
    for (const BadValueCase &c : BAD_VALUE_CASES) {
        ArgParam p = list_block("A", c.records, c.fields);
        testing::internal::CaptureStderr();
        EXPECT_EQ(allocateForDestinationList(&p), 1) << c.records;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        // A refused list leaves neither records nor a count behind, so this loop needs no release.
        EXPECT_EQ(p.destRecords, nullptr);
        EXPECT_EQ(p.destCount, 0);
    }
}

TEST(DistList, LongNamesAreRefused)
{
    const std::string name49(49, 'Q');
    const std::string qmgr49 = "Q1:" + std::string(49, 'M');
    // Both names have exactly 48 characters and fill their fields whole, with no room for a
    // terminating zero.
    const std::string fits = std::string(48, 'Q') + ":" + std::string(48, 'M');
    struct {
        std::string objects;
        int rc;
        const char *err;
    } const cases[] = {
        {name49, 1, "invalid object name length : 49\n"},
        {qmgr49, 1, "invalid object queue manager name length : 49\n"},
        {fits, 0, ""},
    };
    for (const auto &c : cases) {
        ArgParam p = list_block(c.objects.c_str(), nullptr, MQPMRF_NONE);
        testing::internal::CaptureStderr();
        EXPECT_EQ(allocateForDestinationList(&p), c.rc);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        if (c.rc == 0) {
            const MQOR *o = objects_of(&p);
            EXPECT_EQ(memcmp(o[0].ObjectName, c.objects.data(), 48), 0);
            // Offset 49 skips the 48 characters of the object name and the colon.
            EXPECT_EQ(memcmp(o[0].ObjectQMgrName, c.objects.data() + 49, 48), 0);
        }
        // This runs after the refused lists too, so the release has to cope with a block for which
        // no records were kept.
        freeForDestinationList(&p);
    }
}

} // namespace
