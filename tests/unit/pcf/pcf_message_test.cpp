// The message assembled from a definition: the five descriptor fields always replaced, the
// MQCFH from the record, the structures behind it in file order at their StrucLength, and a
// record whose message would pass the limit refused.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/text_utils.h"
#include "tests/unit/pcf/pcf_test_support.h"

namespace {

// A descriptor with every field make_pcf_message replaces set otherwise, and some it keeps.
MQMD command_line_md()
{
    // Each value set here differs from what the replacement tests expect afterwards, so a field
    // left alone cannot pass by chance. MQMT_REPLY, for one, must turn into MQMT_DATAGRAM.
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_1;
    std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    md.MsgType = MQMT_REPLY;
    strncpy2(md.ReplyToQ, "CMDLINE.Q", MQ_Q_NAME_LENGTH);
    strncpy2(md.ReplyToQMgr, "CMDLINE.QM", MQ_Q_MGR_NAME_LENGTH);
    md.Persistence = MQPER_PERSISTENT;
    md.CodedCharSetId = 437;
    return md;
}

TEST(PcfMessage, DescriptorFieldsAreReplacedWhetherTheFileSetsThemOrNot)
{
    PcfDef def = PCF_DEF_DEFAULT;
    MQMD md = command_line_md();
    int length = -1;
    MQBYTE *m = make_pcf_message(&md, &def, &length);
    ASSERT_NE(m, nullptr);
    std::free(m);
    // Nine 4-byte fields of the MQCFH make 36 bytes; the default record has no structures to add.
    // The -1 stored beforehand would show a call that never set the length.
    EXPECT_EQ(length, 36);
    EXPECT_EQ(md.Version, MQMD_VERSION_2);
    EXPECT_EQ(std::string(md.Format, 8), "        ");
    EXPECT_EQ(md.MsgType, MQMT_DATAGRAM);
    // Comparing all 48 bytes proves the old name is wiped to its end, not merely cut short by a
    // null in the first byte.
    EXPECT_EQ(std::string(md.ReplyToQ, 48), std::string(48, '\0'));
    EXPECT_EQ(std::string(md.ReplyToQMgr, 48), std::string(48, '\0'));
    // The rest of the descriptor stays as the command line made it.
    EXPECT_EQ(md.Persistence, MQPER_PERSISTENT);
    EXPECT_EQ(md.CodedCharSetId, 437);
    EXPECT_EQ(md.Encoding, MQENC_NATIVE);
}

TEST(PcfMessage, FullLengthNamesFillTheirFields)
{
    PcfDef def = PCF_DEF_DEFAULT;
    def.mdVersion = MQMD_VERSION_1;
    std::memcpy(def.mdFormat, MQFMT_EVENT, 9);
    // The name takes all 48 bytes of the descriptor field and leaves no room for a null there. A
    // copy that kept the last byte for a terminator would lose the final letter and fail below.
    std::memset(def.mdReplyToQ, 'R', 48);
    std::memset(def.mdReplyToQMgr, 'M', 48);
    MQMD md = command_line_md();
    int length = -1;
    MQBYTE *m = make_pcf_message(&md, &def, &length);
    ASSERT_NE(m, nullptr);
    std::free(m);
    EXPECT_EQ(md.Version, MQMD_VERSION_1);
    EXPECT_EQ(std::string(md.Format, 8), "MQEVENT ");
    EXPECT_EQ(std::string(md.ReplyToQ, 48), std::string(48, 'R'));
    EXPECT_EQ(std::string(md.ReplyToQMgr, 48), std::string(48, 'M'));
}

TEST(PcfMessage, HeaderComesFromTheRecordWithItsOwnLength)
{
    PcfDef def = PCF_DEF_DEFAULT;
    // The 99 is a wrong StrucLength on purpose: the message must carry 36 (24000000) instead. The
    // other fields pass through unchanged, even a count of 5 with no structures behind it.
    // Integers are expected low byte first, so 3008, or 0x0BC0, reads C00B0000.
    def.cfh = {MQCFT_RESPONSE, 99, MQCFH_VERSION_3, 13, 7, MQCFC_NOT_LAST, 2, 3008, 5};
    MQMD md = {MQMD_DEFAULT};
    int length = -1;
    MQBYTE *m = make_pcf_message(&md, &def, &length);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(hex_groups(m, static_cast<size_t>(length)),
              "02000000 24000000 03000000 0D000000 07000000 00000000 02000000 C00B0000 05000000");
    std::free(m);
}

using PcfMessageFile = PcfFileTest;

TEST_F(PcfMessageFile, StructuresFollowInFileOrderAtTheirStrucLength)
{
    // The header keeps the count of 2 from the file although three structures follow. The
    // one-character string takes 20 + 1 bytes, padded to 24, so the message is 36 + 16 + 24 + 24 =
    // 100 bytes.
    PcfRead r = read_text("MQCFH_PARAMCOUNT=2\n"
                          "MQCFGR=8001,2\n"
                          "MQCFST=3,0,1,x\n"
                          "MQCFIN64=4,0x10\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(hex_groups(r.message.data(), r.message.size()),
              "01000000 24000000 01000000 00000000 01000000 01000000 00000000 00000000 02000000 "
              "14000000 10000000 411F0000 02000000 "
              "04000000 18000000 03000000 00000000 01000000 78000000 "
              "17000000 18000000 04000000 00000000 10000000 00000000");
}

TEST(PcfMessage, RecordBeyondTheLimitIsRefused)
{
    // A record not made by the reader, whose one structure claims the whole limit.
    MQBYTE *structure = static_cast<MQBYTE *>(std::calloc(1, 16));
    ASSERT_NE(structure, nullptr);
    MQLONG big = PCF_MESSAGE_MAX;
    // StrucLength sits at offset 4, behind the 4-byte Type. Only 16 bytes are really allocated, so
    // the length must be refused before the structure is copied.
    std::memcpy(structure + 4, &big, sizeof big);
    PcfParam *node = static_cast<PcfParam *>(std::calloc(1, sizeof(PcfParam)));
    ASSERT_NE(node, nullptr);
    node->structure = structure;
    PcfDef def = PCF_DEF_DEFAULT;
    def.params = node;
    MQMD md = {MQMD_DEFAULT};
    int length = -1;
    testing::internal::CaptureStderr();
    MQBYTE *m = make_pcf_message(&md, &def, &length);
    std::string err = mask_diag_line(testing::internal::GetCapturedStderr());
    EXPECT_EQ(m, nullptr);
    // Refusal gives a null pointer and resets the length to 0. The size reported is 104857600 + 36
    // for the header = 104857636.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(err, "make_pcf_message,<LINE>,0: PCF message too long : 104857636 bytes, at most "
                   "104857600\n");
    free_pcf_params(&def);
    EXPECT_EQ(def.params, nullptr);
}

} // namespace
